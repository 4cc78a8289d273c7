// The cubic tunnel's wave mesh without GL: shapes at the live sizes, the
// spring step, resets, size and time-step changes, normals of a flat grid.
#include "studio/graphs/NQnewave.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace studio {
namespace {

// The mesh is a single shared object, and gridd and dtd are globals, so whatever one test leaves
// behind reaches the next. SetUp therefore brings back a stopped, flat 15-grid with a step of
// 0.008.
class TunnelMesh : public ::testing::Test {
protected:
    void SetUp() override
    {
        mesh.stopdn();
        gridd = 15;
        dtd = 0.008f;
        mesh.resetdn(1);
    }
    // Sizes go up without a reset, so laying out at a size goes through 15.
    void layOut(int sizeIndex, int shape)
    {
        mesh.setdSized(0);
        mesh.setdSized(sizeIndex);
        mesh.resetdn(shape);
    }
    NQnewave& mesh = NQnewave::sharedNQnewave();
};

struct ShapeCase {
    const char* name;
    int sizeIndex, shape;
    std::function<float(int, int)> expected; // height inside the border
};

TEST_F(TunnelMesh, ShapesUseIntegerDivisionsAndKeepTheBorderFlat)
{
    // The spike's index is truncated, its height is not: 15 / 2 gives 7 and 31 / 2 gives 15, with
    // heights 1.5 x 15 = 22.5 and 1.5 x 31 = 46.5. The ridge covers the two diagonals where i + j
    // is g - 2 or g - 1.
    const ShapeCase cases[] = {
        {"spike at 15", 0, 2, [](int i, int j) { return i == 7 && j == 7 ? 22.5f : 0.0f; }},
        {"spike at 31", 1, 2, [](int i, int j) { return i == 15 && j == 15 ? 46.5f : 0.0f; }},
        {"ridge at 31", 1, 3, [](int i, int j) { return i + j == 29 || i + j == 30 ? 5.0f : 0.0f; }},
        {"frame with a hole at 15", 0, 5, [](int i, int j) { return i > 5 && i < 10 && j > 5 && j < 10 ? 0.0f : 3.0f; }},
        {"corner block at 15", 0, 8, [](int i, int j) { return i >= 12 && j >= 12 ? 3.0f : 0.0f; }},
        {"edge line at 63", 3, 4, [](int i, int) { return i == 1 ? 15.0f : 0.0f; }},
    };
    for (const ShapeCase& c : cases) {
        layOut(c.sizeIndex, c.shape);
        // Read after layOut, which changes the global.
        const int g = gridd;
        for (int i = 0; i < g; ++i)
            for (int j = 0; j < g; ++j) {
                // The border wins over the shape: the frame's formula gives 3 at (0, 0) and the
                // corner block's gives 3 at (14, 14), yet both points must be 0.
                const bool border = i == 0 || j == 0 || i == g - 1 || j == g - 1;
                ASSERT_FLOAT_EQ(mesh.positd[i][j], border ? 0.0f : c.expected(i, j))
                    << c.name << " at (" << i << ", " << j << ")";
            }
        // Laying a shape leaves the mesh stopped; godn() has to start it.
        EXPECT_EQ(mesh.wavingd, 0) << c.name;
    }
}

TEST_F(TunnelMesh, StepsMoveTheSpikesNeighboursUpAndLeaveTheBorderAndAFlatGridStill)
{
    mesh.resetdn(2);
    // While wavingd is 0 a step returns the grid unchanged, so the spike keeps its full height
    // until godn().
    mesh.wavedn();
    EXPECT_FLOAT_EQ(mesh.positd[7][7], 22.5f) << "stopped: no step";
    mesh.godn();
    mesh.wavedn();
    for (int di = -1; di <= 1; ++di)
        for (int dj = -1; dj <= 1; ++dj)
            if (di || dj) {
                EXPECT_GT(mesh.positd[7 + di][7 + dj], 0.0f) << di << ", " << dj;
            }
    EXPECT_LT(mesh.positd[7][7], 22.5f);
    // A disturbance travels one cell per step, so a point two cells away is still exactly 0.
    EXPECT_EQ(mesh.positd[7][5], 0.0f) << "two away: not in the first step";
    // Enough steps for the wave to reach the edges many times over; the border must hold at
    // exactly 0 all the while.
    for (int n = 0; n < 300; ++n)
        mesh.wavedn();
    for (int k = 0; k < 15; ++k)
        for (float h : {mesh.positd[0][k], mesh.positd[14][k], mesh.positd[k][0], mesh.positd[k][14]})
            ASSERT_EQ(h, 0.0f) << k;
    // At least one inner point must still be off zero, otherwise the still border would only show
    // that the whole grid had died down.
    bool moved = false;
    for (int i = 1; i < 14; ++i)
        for (int j = 1; j < 14; ++j)
            moved = moved || std::abs(mesh.positd[i][j]) > 1e-3f;
    EXPECT_TRUE(moved);

    // On a flat grid all differences are exactly 0, so exact comparison is right here, without a
    // tolerance.
    mesh.resetdn(1);
    mesh.godn();
    for (int n = 0; n < 100; ++n)
        mesh.wavedn();
    for (int i = 0; i < 15; ++i)
        for (int j = 0; j < 15; ++j)
            ASSERT_EQ(mesh.positd[i][j], 0.0f);
}

TEST_F(TunnelMesh, ResetZeroLaysTheCurrentShapeOrKeepsTheHeights)
{
    // The shared mesh has a shape from SetUp; clearing the mode by hand recreates the state in
    // which reset 0 has nothing to lay.
    mesh.resetdnModed = 0; // as created
    mesh.positd[4][4] = 2.5f;
    mesh.resetdn(0);
    EXPECT_EQ(mesh.positd[4][4], 2.5f);
    EXPECT_EQ(mesh.resetdnModed, 0);

    mesh.resetdn(6);
    mesh.godn();
    // Bends the heights and builds up velocities, so the reset below has both to undo.
    for (int n = 0; n < 20; ++n)
        mesh.wavedn();
    mesh.resetdn(0);
    EXPECT_EQ(mesh.resetdnModed, 6);
    EXPECT_EQ(mesh.wavingd, 0);
    // Shape 6 as freshly laid at 15: 3 in the middle, 0 near the corner.
    EXPECT_EQ(mesh.positd[7][7], 3.0f);
    EXPECT_EQ(mesh.positd[2][2], 0.0f);
    EXPECT_EQ(mesh.velocd[7][7], 0.0f);
}

TEST_F(TunnelMesh, SizeChangesRelayOnlyWhenTheGridShrinks)
{
    // 42 -> 31: the current shape again at 31, stopped.
    mesh.setdSized(2);
    mesh.resetdn(2);
    mesh.godn();
    mesh.setdSized(1);
    EXPECT_EQ(gridd, 31);
    EXPECT_EQ(mesh.wavingd, 0);
    EXPECT_FLOAT_EQ(mesh.positd[15][15], 46.5f);
    // The texture coordinates follow the new size: row 30 is now the last, and 30 / 30 gives 1.
    EXPECT_FLOAT_EQ(mesh.texCoordsd[30][0][1], 1.0f);

    // 15 -> 31: still running, the first 15 rows and columns kept.
    layOut(0, 9);
    mesh.godn();
    // A few steps take the heights away from the plain shape, so keeping them can be told from
    // laying shape 9 again.
    for (int n = 0; n < 5; ++n)
        mesh.wavedn();
    // A copy is needed because the mesh is resized in place.
    float before[15][15];
    for (int i = 0; i < 15; ++i)
        for (int j = 0; j < 15; ++j)
            before[i][j] = mesh.positd[i][j];
    mesh.setdSized(1);
    EXPECT_EQ(mesh.wavingd, 1);
    for (int i = 0; i < 15; ++i)
        for (int j = 0; j < 15; ++j)
            ASSERT_EQ(mesh.positd[i][j], before[i][j]) << i << ", " << j;

    // Indexes out of range keep the size and the step.
    mesh.setSpeeddn(0);
    // The call before this one has moved the step away from SetUp's 0.008, so the check sees the
    // last valid choice being kept.
    mesh.setSpeeddn(3);
    EXPECT_EQ(dtd, 0.001f);
    mesh.setdSized(4);
    EXPECT_EQ(gridd, 31);
}

TEST_F(TunnelMesh, ReverseStartsAStoppedGrid)
{
    // Leaves the mesh stopped with zero velocities, so the first reversal has nothing to negate
    // and only starts it.
    mesh.resetdn(3);
    mesh.reversed();
    EXPECT_EQ(mesh.wavingd, 1);
    EXPECT_EQ(mesh.velocd[5][5], 0.0f);
    // Needed to give the points a velocity; (6, 7) lies on the ridge, as 6 + 7 = 13 = 15 - 2.
    mesh.wavedn();
    const float v = mesh.velocd[6][7];
    // On a running mesh the same call flips the sign of the velocities.
    mesh.reversed();
    EXPECT_EQ(mesh.velocd[6][7], -v);
}

TEST_F(TunnelMesh, FlatGridHasUpNormalsAndUnitSegments)
{
    layOut(3, 1);
    mesh.getFaceNormsd();
    mesh.getVertNormsd();
    mesh.getFaceNormSegsd();
    const int g = gridd;
    for (int i = 0; i < g; ++i)
        for (int j = 0; j < g; ++j) {
            ASSERT_EQ(mesh.vertNormsd[i][j][2], 1.0f) << i << ", " << j;
            // Faces lie between points, so 63 points a side give 62 x 62 cells; the last row and
            // column have vertex normals but no faces.
            if (i == g - 1 || j == g - 1)
                continue;
            // Each cell is split into two triangles, and each has its own normal and segment.
            for (int t = 0; t < 2; ++t) {
                ASSERT_EQ(mesh.faceNormsd[t][i][j][2], 1.0f);
                // The second index picks the segment's ends, 0 and 1; their distance is the length
                // of the drawn normal.
                const float* a = mesh.faceNormSegsd[t][0][i][j];
                const float* b = mesh.faceNormSegsd[t][1][i][j];
                ASSERT_FLOAT_EQ(std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]), 1.0f);
            }
        }
}

} // namespace
} // namespace studio
