/*
 * Checks the arithmetic of the spring surface on plain arrays, with no GL context set up. A reset
 * writes a starting shape into the heights. A spring step turns height differences between
 * neighbours into forces, adds them to the velocities scaled by the time step, and then adds the
 * velocities to the heights. Normals are derived from the heights in a fixed order: faces first,
 * then vertices, which sum the faces around them. Grid size and time step are globals shared by
 * all surfaces, so the fixture sets both before each test.
 */
#include "plugins/solid/SpringMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace velmsolid;

namespace {

class SpringMeshTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        griddb = 64;
        dtdb = 0.004f;
    }
    // The solid edition has three meshes and counts shapes from 0. The image edition has one mesh
    // and counts from 1, so the same number means different shapes to the two.
    std::unique_ptr<MeshSurface> solid = std::make_unique<MeshSurface>(MeshSurface::Edition::Solid, 3);
    std::unique_ptr<MeshSurface> image = std::make_unique<MeshSurface>(MeshSurface::Edition::Image, 1);
};

// True on the outermost ring of a g by g grid. For g = 16 that is rows and columns 0 and 15, 60
// vertices in all.
bool onBorder(int i, int j, int g) { return i == 0 || j == 0 || i == g - 1 || j == g - 1; }

struct ShapeCase {
    const char* name;
    // Index 0 is a 16 grid, 1 is 32, 2 is 42 and 3 is 64.
    int grid;      // size index
    int shape;     // velmsolid numbering
    int i, j;
    float height;
};

// Heights of the reset shapes at telling vertices.
const ShapeCase kShapes[] = {
    {"spike peak", 3, 1, 32, 32, 96.0f},
    {"spike elsewhere", 3, 1, 32, 31, 0.0f},
    {"hole i+j=62", 3, 2, 30, 32, 10.0f},
    {"hole i+j=63", 3, 2, 31, 32, 10.0f},
    {"hole i+j=64", 3, 2, 32, 32, 0.0f},
    {"diagonal wall row 1", 3, 3, 1, 20, 16.0f},
    {"diagonal wall row 2", 3, 3, 2, 20, 0.0f},
    {"side wall box 42", 2, 4, 15, 27, 0.0f},
    {"side wall edge 42", 2, 4, 14, 20, 10.0f},
    {"side wall border", 2, 4, 0, 20, 0.0f},
    {"diagonal block inside", 3, 5, 30, 30, 16.0f},
    {"diagonal block edge", 3, 5, 21, 30, 0.0f},
    {"middle block far corner", 3, 6, 62, 62, 10.0f},
    {"middle block border", 3, 6, 63, 1, 0.0f},
    {"middle block far triangle", 3, 6, 61, 1, 10.0f},
    {"middle block near", 3, 6, 40, 20, 0.0f},
    {"corner block", 3, 7, 49, 49, 16.0f},
    {"corner block edge", 3, 7, 48, 49, 0.0f},
    {"hill", 3, 8, 32, 16, static_cast<float>((std::sin(3.141592653589793 * 0.5) +
                                               std::sin(3.141592653589793 * 0.25)) * 64 / 6.0)},
    {"hill four", 3, 9, 16, 16, static_cast<float>(2.0 * 64 / 6.0)},
    {"flat", 3, 0, 20, 20, 0.0f},
};

TEST_F(SpringMeshTest, ResetShapesTable)
{
    for (const ShapeCase& c : kShapes) {
        SCOPED_TRACE(c.name);
        griddb = 64;
        // Hill four leaves heights such as 21.3 at (16, 16), so a shape that failed to write its
        // zeros would be caught.
        solid->resetdnb(9); // start from a raised surface
        solid->setdSizedb(c.grid);
        solid->resetdnb(c.shape);
        EXPECT_FLOAT_EQ(solid->mesh(0).positdb[c.i][c.j], c.height);
        // Samples row 0 and the last column; the border test below walks the entire ring.
        for (int k = 0; k < griddb; ++k) {
            EXPECT_EQ(solid->mesh(0).positdb[0][k], 0.0f);
            EXPECT_EQ(solid->mesh(0).positdb[k][griddb - 1], 0.0f);
        }
    }
}

TEST_F(SpringMeshTest, ImageEditionCountsShapesFromOneAndKeepsForZero)
{
    // Shape 2 here is the solid edition's shape 1. The peak is 1.5 times the grid size: 1.5 * 64 =
    // 96.
    image->resetdnb(2); // spike
    EXPECT_EQ(image->mesh(0).positdb[32][32], 96.0f);
    EXPECT_EQ(image->resetdnModedb, 2);
    image->resetdnb(0); // keeps the stored spike
    EXPECT_EQ(image->resetdnModedb, 2);
    EXPECT_EQ(image->mesh(0).positdb[32][32], 96.0f);
    // The solid edition stores every value; 10 is no shape and keeps heights.
    solid->resetdnb(1);
    solid->resetdnb(10);
    EXPECT_EQ(solid->resetdnModedb, 10);
    EXPECT_EQ(solid->mesh(0).positdb[32][32], 96.0f);
}

TEST_F(SpringMeshTest, ResetStopsWavingAndClearsMotion)
{
    solid->resetdnb(1);
    solid->godnb();
    solid->springStep();
    // Makes sure there is motion to clear; otherwise the zero velocity after the reset would prove
    // nothing.
    ASSERT_NE(solid->mesh(0).velocdb[32][33], 0.0f);
    solid->resetdnb(0);
    EXPECT_EQ(solid->wavingdb, 0);
    EXPECT_EQ(solid->mesh(0).velocdb[32][33], 0.0f);
    EXPECT_EQ(solid->mesh(0).positdb[32][32], 0.0f);
}

TEST_F(SpringMeshTest, SpikeSendsForceToItsNeighbours)
{
    solid->resetdnb(1);
    solid->getforcedb();
    // The peak is pulled by four straight neighbours at 96 and four diagonal ones at 96 / 1.414 =
    // 67.9. That sums to about 655.5, and counting each spring twice gives -1311.
    const auto& f = solid->mesh(0).forcedb;
    // Each inner spring is visited from both ends.
    EXPECT_FLOAT_EQ(f[32][32], -2.0f * (4 * 96.0f + 4 * static_cast<float>(96.0 / 1.414213562)));
    EXPECT_FLOAT_EQ(f[32][31], 2 * 96.0f);
    EXPECT_FLOAT_EQ(f[31][32], 2 * 96.0f);
    EXPECT_FLOAT_EQ(f[33][33], 2 * static_cast<float>(96.0 / 1.414213562));
    // Springs reach just the eight surrounding vertices, so two columns from the peak there is no
    // force yet.
    EXPECT_EQ(f[32][34], 0.0f);

    solid->springStep();
    const auto& p = solid->mesh(0).positdb;
    EXPECT_GT(p[32][31], 0.0f);
    EXPECT_GT(p[33][33], 0.0f);
    EXPECT_LT(p[33][33], p[32][33]);
    EXPECT_LT(p[32][32], 96.0f);
    // Velocity becomes 192 * 0.004 = 0.768 and is added to the height unscaled. The earlier
    // getforcedb call must not count twice, or this would be 1.536.
    EXPECT_FLOAT_EQ(p[32][33], 2 * 96.0f * 0.004f);
}

TEST_F(SpringMeshTest, BorderStaysZeroThroughSpringSteps)
{
    for (int gridIndex : {0, 3}) {
        solid->setdSizedb(gridIndex);
        for (int shape = 0; shape < 10; ++shape) {
            // Each reset also clears the velocities, so no shape inherits motion from the one
            // before it.
            solid->resetdnb(shape);
            for (int step = 0; step < 50; ++step)
                solid->springStep();
            const int g = griddb;
            for (int i = 0; i < g; ++i)
                for (int j = 0; j < g; ++j)
                    if (onBorder(i, j, g)) {
                        ASSERT_EQ(solid->mesh(0).positdb[i][j], 0.0f) << shape << " " << i << "," << j;
                    }
        }
    }
}

TEST_F(SpringMeshTest, FlatAtRestStaysAtRestAndOnlyMeshAMoves)
{
    solid->resetdnb(0);
    solid->mesh(1).positdb[10][10] = 5.0f;
    // Mesh C gets a velocity but no height, mesh B a height but no velocity. After one step B is
    // unchanged, as no springs act on it, while C has risen by its whole velocity, 0 + 1 = 1.
    solid->mesh(2).velocdb[10][10] = 1.0f;
    solid->springStep();
    for (int i = 0; i < 64; ++i)
        for (int j = 0; j < 64; ++j)
            ASSERT_EQ(solid->mesh(0).positdb[i][j], 0.0f);
    EXPECT_EQ(solid->mesh(1).positdb[10][10], 5.0f); // no force on B
    EXPECT_EQ(solid->mesh(1).positdb[10][11], 0.0f);
    EXPECT_EQ(solid->mesh(2).positdb[10][10], 1.0f); // C keeps its velocity
}

TEST_F(SpringMeshTest, SizeShrinkReappliesShapeGrowKeepsHeights)
{
    solid->resetdnb(1);
    // Shrinking applies the stored spike again for the new size: the peak moves to (16, 16) with
    // height 1.5 * 32 = 48.
    solid->setdSizedb(1); // 32
    EXPECT_EQ(griddb, 32);
    EXPECT_EQ(solid->mesh(0).positdb[16][16], 48.0f);
    // The peak stays at (16, 16) although the middle of a 42 grid is (21, 21), which shows that no
    // shape was applied again.
    solid->setdSizedb(2); // 42: grow keeps heights
    EXPECT_EQ(griddb, 42);
    EXPECT_EQ(solid->mesh(0).positdb[16][16], 48.0f);
    solid->setdSizedb(7); // ignored
    EXPECT_EQ(griddb, 42);
    // The result equals the fixture's own 0.004, so it is the calls with 0 and 2 that show the
    // time step changing.
    solid->setSpeeddnb(3);
    EXPECT_EQ(dtdb, 0.004f);
    solid->setSpeeddnb(0);
    EXPECT_EQ(dtdb, 0.001f);
    solid->setSpeeddnb(2);
    EXPECT_EQ(dtdb, 0.008f);
}

TEST_F(SpringMeshTest, TextureCoordinatesSpanTheGrid)
{
    solid->setdSizedb(0);
    for (int n = 0; n < 3; ++n) {
        const auto& t = solid->mesh(n).texCoordsdb;
        EXPECT_EQ(t[0][0][0], 0.0f);
        EXPECT_EQ(t[15][15][0], 1.0f);
        EXPECT_EQ(t[15][0][1], 1.0f);
        // The first coordinate follows the column and the second the row. Both divide by grid size
        // minus one, so the last vertex reaches exactly 1.
        EXPECT_FLOAT_EQ(t[3][5][0], 5.0f / 15.0f);
        EXPECT_FLOAT_EQ(t[3][5][1], 3.0f / 15.0f);
    }
}

TEST_F(SpringMeshTest, NormalsOfFlatAndTiltedMeshes)
{
    SpringMesh& m = solid->mesh(0);
    // Flat: everything points up.
    getFaceNormsdb(m);
    getVertNormsdb(m);
    // A 64 grid has 63 cells per side, so face normals are indexed 0 to 62; the strides take a
    // sample of them.
    for (int i = 0; i < 63; i += 7)
        for (int j = 0; j < 63; j += 5) {
            EXPECT_EQ(m.faceNormsdb[0][i][j][2], 1.0f);
            EXPECT_EQ(m.faceNormsdb[1][i][j][2], 1.0f);
            EXPECT_EQ(m.vertNormsdb[i][j][0], 0.0f);
            EXPECT_EQ(m.vertNormsdb[i][j][2], 1.0f);
        }
    // A plane rising along the rows: h = i. Every normal is norm(-1, 0, 1).
    for (int i = 0; i < 64; ++i)
        for (int j = 0; j < 64; ++j)
            m.positdb[i][j] = static_cast<float>(i);
    getFaceNormsdb(m);
    getVertNormsdb(m);
    const float r = 1.0f / std::sqrt(2.0f);
    // Rows and columns 0 and 63 have fewer faces around them, yet on a plane their normals must
    // match the interior ones.
    for (int i : {0, 20, 63})
        for (int j : {0, 31, 63}) {
            EXPECT_NEAR(m.vertNormsdb[i][j][0], -r, 1e-6);
            EXPECT_NEAR(m.vertNormsdb[i][j][1], 0.0f, 1e-6);
            EXPECT_NEAR(m.vertNormsdb[i][j][2], r, 1e-6);
        }
    EXPECT_NEAR(m.faceNormsdb[1][5][5][0], -r, 1e-6);
    // A plane rising along the columns tilts the other way.
    for (int i = 0; i < 64; ++i)
        for (int j = 0; j < 64; ++j)
            m.positdb[i][j] = 0.5f * static_cast<float>(j);
    getFaceNormsdb(m);
    getVertNormsdb(m);
    // A slope of 0.5 gives norm(0, -0.5, 1). Its length before scaling is sqrt(1.25) = 1.118, so y
    // is -0.447.
    EXPECT_NEAR(m.vertNormsdb[10][10][1], -0.5f / std::sqrt(1.25f), 1e-6);
    EXPECT_NEAR(m.vertNormsdb[10][10][0], 0.0f, 1e-6);
}

TEST_F(SpringMeshTest, RaisedVertexKeepsItsNormalNeighboursTiltAway)
{
    SpringMesh& m = solid->mesh(0);
    m.positdb[10][10] = 3.0f;
    getFaceNormsdb(m);
    getVertNormsdb(m);
    // The faces around the raised vertex lean outward symmetrically. Their sideways parts cancel,
    // leaving a normal that points straight up.
    EXPECT_NEAR(m.vertNormsdb[10][10][0], 0.0f, 1e-6);
    EXPECT_NEAR(m.vertNormsdb[10][10][1], 0.0f, 1e-6);
    EXPECT_NEAR(m.vertNormsdb[10][10][2], 1.0f, 1e-6);
    // Its neighbours tilt away from it.
    EXPECT_GT(m.vertNormsdb[11][10][0], 0.0f);
    EXPECT_LT(m.vertNormsdb[9][10][0], 0.0f);
    EXPECT_GT(m.vertNormsdb[10][11][1], 0.0f);
    EXPECT_LT(m.vertNormsdb[10][9][1], 0.0f);
    // Corners sum a single face normal.
    EXPECT_EQ(m.vertNormsdb[0][0][2], m.faceNormsdb[0][0][0][2]);
    getFaceNormSegsdb(m);
    // Triangle 1 of cell (9, 9) has the raised corner D: centroid height 1.
    EXPECT_FLOAT_EQ(m.faceNormSegsdb[1][0][9][9][2], 1.0f);
    // End 1 of a segment is the centroid plus the face normal, so the drawn line is one unit long.
    EXPECT_FLOAT_EQ(m.faceNormSegsdb[1][1][9][9][2], 1.0f + m.faceNormsdb[1][9][9][2]);
    // Component 0 is the row: triangle 0 has two corners in row 9 and one in row 10, so its
    // centroid is at (9 + 9 + 10) / 3 = 28 / 3.
    EXPECT_FLOAT_EQ(m.faceNormSegsdb[0][0][9][9][0], 28.0f / 3.0f);
}

} // namespace
