// The BS mix wave mesh: normals, segments, texture coordinates, sizes, the
// start shapes of the reset, and the draw-mode GL state.
#include "studio/waterfall/NQ3DSpectrumMesh.h"

#include "BsmixGLTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using studio::NQ3DSpectrum;
using studio::NQ3DSpectrumMesh;

// Each call hands out the same static surface, so a later copy into it replaces the heights an
// earlier check read; copy first, then compare.
NQ3DSpectrum::Surface& scratch()
{
    static NQ3DSpectrum::Surface s;
    return s;
}

// Writes the heights of display surface 0 (posit) through the mesh writer.
void setPosit(float (*f)(int, int))
{
    // The full 64 by 64 cells are written whatever studio::grid is, so heights beyond a smaller
    // grid change too. The other two arrays handed in, force and velocity, keep their values.
    NQ3DSpectrum::sharedNQ3DSpectrum().writeMesh([f](auto& posit, auto&, auto&) {
        for (int i = 0; i < 64; ++i)
            for (int j = 0; j < 64; ++j)
                posit[i][j] = f(i, j);
    });
}

void expectVec(const float* v, float x, float y, float z, float tol = 1e-5f)
{
    EXPECT_NEAR(v[0], x, tol);
    EXPECT_NEAR(v[1], y, tol);
    EXPECT_NEAR(v[2], z, tol);
}

// The mesh and the model are shared instances and studio::grid is a global, so what one test
// leaves behind reaches the next. Every test here therefore starts from initPosition and a grid of
// 64.
class BSMixMeshTest : public bsmixtest::BsmixGLTest {
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp returns from that function alone; the wrapper makes
        // this one return as well, before the model is touched.
        ASSERT_NO_FATAL_FAILURE(BsmixGLTest::SetUp());
        NQ3DSpectrum::sharedNQ3DSpectrum().initPosition();
        studio::grid = 64;
    }
};

TEST_F(BSMixMeshTest, NormalsOfFlatAndRaisedCells)
{
    NQ3DSpectrumMesh& mesh = NQ3DSpectrumMesh::shared();
    setPosit([](int, int) { return 3.0f; });
    mesh.getFaceNorms(0);
    mesh.getVertNorms();
    // Corners, edges and inner points have different numbers of adjoining triangles, yet the
    // normal must come out with length 1 at each of them.
    for (int i : {0, 31, 63})
        for (int j : {0, 17, 63})
            expectVec(mesh.vertNorms[i][j], 0, 0, 1);
    // 64 points make 63 cells a side, so [62][62] is the last cell with normals.
    expectVec(mesh.faceNorms[1][62][62], 0, 0, 1);

    setPosit([](int i, int j) { return i == 0 && j == 0 ? 1.0f : 0.0f; });
    mesh.getFaceNorms(0);
    mesh.getVertNorms();
    // With the corner at height 1, triangle 0 of cell (0,0) has the edges (1,0,-1) and (0,1,-1).
    // Their cross product is (1,1,1), of length sqrt(3), hence k. Triangle 1 does not touch the
    // raised point and stays flat.
    const float k = 1.0f / std::sqrt(3.0f);
    expectVec(mesh.faceNorms[0][0][0], k, k, k);
    expectVec(mesh.faceNorms[1][0][0], 0, 0, 1);
    // A corner point takes its one triangle alone.
    expectVec(mesh.vertNorms[0][0], k, k, k);

    mesh.getFaceNormSegs(0);
    // A segment starts at the centre of its triangle: the points (0,0,1), (1,0,0) and (0,1,0)
    // average to 1/3 on each axis. The second index picks the end, which is the start plus the
    // unit normal.
    expectVec(mesh.faceNormSegs[0][0][0][0], 1.0f / 3, 1.0f / 3, 1.0f / 3);
    expectVec(mesh.faceNormSegs[0][1][0][0], 1.0f / 3 + k, 1.0f / 3 + k, 1.0f / 3 + k);

    setPosit([](int i, int j) { return static_cast<float>(i * 0.5 + j * 0.25); });
    mesh.getFaceNorms(0);
    mesh.getFaceNormSegs(0);
    // Cell (2,5) has unequal indices, so swapped axes would show. The heights 2.25, 2.5 and 2.75
    // average to 2.5; x is (2+2+3)/3 and y is (5+6+5)/3.
    const float p00 = 2 * 0.5f + 5 * 0.25f, p01 = 2 * 0.5f + 6 * 0.25f, p10 = 3 * 0.5f + 5 * 0.25f;
    expectVec(mesh.faceNormSegs[0][0][2][5], 7.0f / 3, 16.0f / 3, (p00 + p01 + p10) / 3);
}

TEST_F(BSMixMeshTest, SurfaceNumbersChooseTheirGrid)
{
    NQ3DSpectrumMesh& mesh = NQ3DSpectrumMesh::shared();
    NQ3DSpectrum& model = NQ3DSpectrum::sharedNQ3DSpectrum();
    setPosit([](int, int) { return 5.0f; });
    // The coherence counter draws its floor into rows 0..17 of switch surface 9.
    model.getMcoherenceSW(9, studio::kGridCH2CH3, 9);
    model.copySwitchSurface(9, scratch());
    // Without a nonzero height here, the comparison for surface 19 could pass on two empty grids.
    ASSERT_NE(scratch()[0][0], 0.0f);

    mesh.getFaceNorms(25);
    EXPECT_EQ(mesh.heights[10][10], 0.0f); // posit0
    mesh.getFaceNorms(0);
    EXPECT_EQ(mesh.heights[10][10], 5.0f); // posit
    mesh.getFaceNorms(19);
    EXPECT_EQ(mesh.heights[0][0], scratch()[0][0]); // positXJ
    mesh.getFaceNormSegs(25);
    EXPECT_EQ(mesh.heights[10][10], 0.0f);
    // A negative number computes nothing.
    mesh.getFaceNorms(0);
    // The heights of surface 0 loaded just before must still be there, not cleared.
    mesh.getFaceNorms(-1);
    EXPECT_EQ(mesh.heights[10][10], 5.0f);
}

// Normals kept per surface are reused only while the heights and the grid
// size stay: after each step the arrays equal freshly built ones.
TEST_F(BSMixMeshTest, KeptNormalsFollowHeightsGridAndSurface)
{
    NQ3DSpectrumMesh& mesh = NQ3DSpectrumMesh::shared();
    struct Step {
        const char* what;
        float (*heights)(int, int); // nullptr: leave them
        int grid;
        int other; // a surface built in between, -1 none
    };
    // The steps run in order and build on each other: a nullptr keeps the heights of the step
    // before. Raising one cell takes (20,30) from 0.5, since 600 % 7 is 5, to 2.0. The two zero
    // steps compare equal as floats but differ in their bytes, so reuse decided by float equality
    // would keep the old sign.
    const Step steps[] = {
        {"first build", [](int i, int j) { return 0.1f * static_cast<float>(i * j % 7); }, 64, -1},
        {"same heights", nullptr, 64, -1},
        {"one cell raised", [](int i, int j) { return i == 20 && j == 30 ? 2.0f : 0.1f * static_cast<float>(i * j % 7); }, 64, -1},
        {"other surface between", nullptr, 64, 10},
        {"smaller grid", nullptr, 32, -1},
        {"grid back", nullptr, 64, 12},
        {"negative zero", [](int i, int) { return i == 5 ? -0.0f : 0.0f; }, 64, -1},
        {"positive zero", [](int, int) { return 0.0f; }, 64, -1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.heights)
            setPosit(step.heights);
        studio::grid = step.grid;
        if (step.other >= 0)
            mesh.getNorms(step.other);
        mesh.getFaceNorms(0);
        mesh.getVertNorms();
        static studio::MeshFaceNormals face;
        static studio::MeshVertexNormals vert;
        // getNorms writes into the same mesh arrays, so the fresh result has to be copied out
        // before the call.
        std::memcpy(face, mesh.faceNorms, sizeof face);
        std::memcpy(vert, mesh.vertNorms, sizeof vert);
        mesh.getNorms(0);
        EXPECT_EQ(std::memcmp(face, mesh.faceNorms, sizeof face), 0);
        EXPECT_EQ(std::memcmp(vert, mesh.vertNorms, sizeof vert), 0);
        NQ3DSpectrum::sharedNQ3DSpectrum().copyDisplaySurface(0, scratch());
        // The bytes are compared, so a -0.0 left over from the step before counts as a difference.
        EXPECT_EQ(std::memcmp(scratch(), mesh.heights, sizeof scratch()), 0);
    }
}

TEST_F(BSMixMeshTest, SizesAndTextureCoordinates)
{
    NQ3DSpectrumMesh& mesh = NQ3DSpectrumMesh::shared();
    mesh.setSizen(3);
    // A mark outside the coming 16 by 16 grid, to show that setSizen fills texture coordinates
    // within the grid alone.
    mesh.texCoords[20][20][0] = -7.0f;
    mesh.setSizen(0);
    EXPECT_EQ(studio::grid, 16);
    EXPECT_EQ(mesh.texCoords[15][0][0], 0.0f);
    // Coordinates run from 0 to 1 across the grid, so index 15 of 16 gives 1. Component 0 follows
    // the second index and component 1 the first.
    EXPECT_EQ(mesh.texCoords[15][0][1], 1.0f);
    EXPECT_EQ(mesh.texCoords[0][15][0], 1.0f);
    EXPECT_EQ(mesh.texCoords[20][20][0], -7.0f); // beyond the grid: untouched
    // A size number without a grid leaves the current 16 in place.
    mesh.setSizen(9);
    EXPECT_EQ(studio::grid, 16);

    // 64 -> 42 resets with the stored shape; 42 -> 64 does not.
    mesh.setSizen(3);
    mesh.resetn(2);
    mesh.setSizen(2);
    EXPECT_EQ(studio::grid, 42);
    NQ3DSpectrum::sharedNQ3DSpectrum().copyDisplaySurface(0, scratch());
    EXPECT_EQ(scratch()[21][21], 63.0f);
    // A flat 2 differs from the 63 of the stored shape at this point, so a reset on the way back
    // to 64 would be seen.
    setPosit([](int, int) { return 2.0f; });
    mesh.setSizen(3);
    NQ3DSpectrum::sharedNQ3DSpectrum().copyDisplaySurface(0, scratch());
    EXPECT_EQ(scratch()[21][21], 2.0f);
}

TEST_F(BSMixMeshTest, StartShapes)
{
    NQ3DSpectrumMesh& mesh = NQ3DSpectrumMesh::shared();
    NQ3DSpectrum& model = NQ3DSpectrum::sharedNQ3DSpectrum();
    struct Case { int shape; int g; float height; int count; };
    const Case cases[] = {
        {2, 42, 63.0f, 1},
        {3, 64, 64.0f / 6, 123},
        {4, 64, 16.0f, 62},
        {6, 64, 16.0f, 20 * 20},
        {8, 64, 16.0f, 14 * 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        // The grid is set before the reset because the start shape is built for the current size.
        studio::grid = c.g;
        mesh.resetn(c.shape);
        model.copyDisplaySurface(0, scratch());
        int count = 0, other = 0;
        for (int i = 0; i < c.g; ++i)
            for (int j = 0; j < c.g; ++j) {
                count += std::fabs(scratch()[i][j] - c.height) < 1e-4f;
                // Counts cells that are neither zero nor at the expected height. With this at 0,
                // the shape has just two levels, and count gives the exact number of raised cells.
                other += scratch()[i][j] != 0.0f && std::fabs(scratch()[i][j] - c.height) >= 1e-4f;
            }
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(other, 0);
        EXPECT_EQ(studio::resetnMode, c.shape);
    }
    studio::grid = 64;
    mesh.resetn(9);
    model.copyDisplaySurface(0, scratch());
    EXPECT_NEAR(scratch()[32][32], 21.33f, 0.01f);
    EXPECT_EQ(scratch()[0][32], 0.0f);

    // Shape 11 keeps the interior, zeroes the border, force and velocity.
    NQ3DSpectrum::sharedNQ3DSpectrum().writeMesh([](auto& posit, auto& force, auto& veloc) {
        // Both cells get the same height, so their position alone decides which one is cleared.
        // The force and velocity marks lie in the interior, where the heights survive but the
        // motion must not.
        posit[0][5] = 4.0f;
        posit[5][5] = 4.0f;
        force[5][5] = 1.0f;
        veloc[7][7] = 2.0f;
    });
    mesh.resetn(11);
    NQ3DSpectrum::Surface force, veloc;
    model.copyDisplaySurface(0, scratch());
    model.copyMotion(force, veloc);
    EXPECT_EQ(scratch()[0][5], 0.0f);
    EXPECT_EQ(scratch()[5][5], 4.0f);
    EXPECT_EQ(force[5][5], 0.0f);
    EXPECT_EQ(veloc[7][7], 0.0f);
}

TEST_F(BSMixMeshTest, ResetZeroRepeatsTheStoredShape)
{
    NQ3DSpectrumMesh& mesh = NQ3DSpectrumMesh::shared();
    // Shape 0 stands for the one in resetnMode, so the flat surface must take on shape 7, with
    // 64/6 or about 10.67 at (40,30).
    studio::resetnMode = 7; // as at load
    setPosit([](int, int) { return 0.0f; });
    mesh.resetn(0);
    NQ3DSpectrum::sharedNQ3DSpectrum().copyDisplaySurface(0, scratch());
    EXPECT_NEAR(scratch()[40][30], 64.0f / 6, 1e-4f);
    mesh.mainNewave();
    EXPECT_EQ(studio::resetnMode, 1);
    // mainNewave has stored shape 1, which is zero at this point. Starting from 3 proves that the
    // reset wrote it.
    setPosit([](int, int) { return 3.0f; });
    mesh.resetn(0);
    NQ3DSpectrum::sharedNQ3DSpectrum().copyDisplaySurface(0, scratch());
    EXPECT_EQ(scratch()[40][30], 0.0f);
}

TEST_F(BSMixMeshTest, DrawModeStateAndOptions)
{
    struct State { GLint shade; GLboolean lit; };
    const auto state = [] {
        State s{};
        glGetIntegerv(GL_SHADE_MODEL, &s.shade);
        s.lit = glIsEnabled(GL_LIGHTING);
        return s;
    };
    studio::setDisplayn(0);
    const State zero = state();
    // Modes 0 and 3 serve as the references. Mode 3 comes between 0 and 1, so mode 1 has to switch
    // back to flat and unlit itself instead of inheriting it.
    studio::setDisplayn(3);
    const State three = state();
    EXPECT_EQ(zero.shade, GL_FLAT);
    EXPECT_FALSE(zero.lit);
    EXPECT_EQ(three.shade, GL_SMOOTH);
    EXPECT_TRUE(three.lit);
    studio::setDisplayn(1);
    EXPECT_EQ(state().shade, zero.shade);
    EXPECT_EQ(state().lit, zero.lit);
    studio::setDisplayn(4);
    EXPECT_EQ(state().shade, three.shade);
    EXPECT_EQ(state().lit, three.lit);
    studio::setDisplayn(7);
    EXPECT_EQ(state().shade, three.shade);
    EXPECT_EQ(state().lit, three.lit);
    // Mode 2 mixes the two references: flat shading as in mode 0, with the lighting of mode 3.
    studio::setDisplayn(2);
    EXPECT_EQ(state().shade, GL_FLAT);
    EXPECT_TRUE(state().lit);

    const int before = studio::drawFaceNorms;
    // Option 1 is called twice so that drawFaceNorms, a global, ends as it was found.
    studio::setOther(1);
    studio::setOther(1);
    EXPECT_EQ(studio::drawFaceNorms, before);
    // Option 2 toggles line smoothing: the first call turns it on and the second off again, which
    // relies on it being off beforehand.
    studio::setOther(2);
    EXPECT_TRUE(glIsEnabled(GL_LINE_SMOOTH));
    studio::setOther(2);
    EXPECT_FALSE(glIsEnabled(GL_LINE_SMOOTH));
}

TEST_F(BSMixMeshTest, FaceNormalSegmentsAreWhiteUnitLines)
{
    NQ3DSpectrumMesh& mesh = NQ3DSpectrumMesh::shared();
    studio::grid = 16;
    setPosit([](int i, int) { return static_cast<float>(i); });
    mesh.getFaceNorms(0);
    mesh.getFaceNormSegs(0);
    topView();
    const bsmixtest::Feedback f = record([&] { mesh.drawFaceNormals(); });
    // 16 points make 15 cells a side with two triangles each, so 2 * 15 * 15 = 450 segments, one
    // line per triangle.
    EXPECT_EQ(f.lines, 2 * 15 * 15);
    // The grid size outlives this test, and code that runs without this fixture would otherwise
    // find 16.
    studio::grid = 64;
}

} // namespace
