// The wave mesh core: shapes, sizes and the spring step.
#include "studio/glkit/WaveMesh.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace studio;

namespace {

WaveMesh sized(int s)
{
    WaveMesh m;
    m.setSize(s);
    return m;
}

} // namespace

TEST(WaveMesh, Shapes)
{
    // Shape 2 is one spike at the truncated middle, 1.5 times the grid side high: for 31 points,
    // index 15 and height 46.5. Shape 3 is a ridge where i + j is 29 or 30 at that size, so (14,
    // 14) stays 0, and so does (0, 29), which lies on the border.
    struct Case {
        int size, shape, i, j;
        float height;
    } cases[] = {
        {0, 2, 7, 7, 22.5f},  {1, 2, 15, 15, 46.5f}, {2, 2, 21, 21, 63.0f}, {0, 2, 7, 8, 0.0f},
        {1, 3, 14, 15, 5.0f}, {1, 3, 15, 15, 5.0f},  {1, 3, 0, 29, 0.0f},   {1, 3, 14, 14, 0.0f},
        {0, 5, 7, 7, 0.0f},   {0, 5, 2, 7, 3.0f},    {0, 8, 12, 13, 3.0f},  {0, 8, 11, 13, 0.0f},
        {2, 7, 20, 20, 7.0f}, {2, 7, 20, 19, 0.0f},  {2, 7, 41, 5, 0.0f},   {2, 4, 1, 9, 10.0f},
        {2, 6, 21, 21, 10.0f}, {2, 6, 5, 5, 0.0f},
    };
    for (const Case& c : cases) {
        WaveMesh m = sized(c.size);
        m.reset(c.shape);
        EXPECT_FLOAT_EQ(m.posit[c.i][c.j], c.height) << "size " << c.size << " shape " << c.shape << " at " << c.i
                                                     << "," << c.j;
    }
    // Shape 10 adds one sine period along each axis. The loops leave out rows and columns 0 and
    // 41, the border.
    WaveMesh m = sized(2);
    m.reset(10);
    for (int i = 1; i < 41; ++i)
        for (int j = 1; j < 41; ++j)
            EXPECT_NEAR(m.posit[i][j], (std::sin(2 * M_PI * i / 42) + std::sin(2 * M_PI * j / 42)) * 7, 1e-4);
}

TEST(WaveMesh, ResetKeepsOrLaysAgain)
{
    WaveMesh m = sized(2);
    // A height set by hand shows whether a reset kept the grid or laid it again.
    m.posit[10][10] = 3.0f;
    m.reset(0);  // no shape yet: heights kept
    EXPECT_FLOAT_EQ(m.posit[10][10], 3.0f);
    m.reset(6);
    m.posit[21][21] = 1.0f;
    m.reset(0);  // the current shape again
    EXPECT_FLOAT_EQ(m.posit[21][21], 10.0f);
    // Any other value keeps the heights, clears the motion and zeroes the border.
    m.posit[0][5] = 4.0f;
    m.veloc[9][9] = 2.0f;
    m.waving = true;
    m.reset(12);
    EXPECT_FALSE(m.waving);
    // The number is stored as the current shape even though it lays nothing.
    EXPECT_EQ(m.shape, 12);
    EXPECT_FLOAT_EQ(m.posit[21][21], 10.0f);
    EXPECT_FLOAT_EQ(m.posit[0][5], 0.0f);
    EXPECT_FLOAT_EQ(m.veloc[9][9], 0.0f);
}

TEST(WaveMesh, SpringsAndSizes)
{
    // Equal heights give the springs nothing to pull on, so even 50 steps must not drift.
    WaveMesh flat = sized(1);
    flat.reset(1);
    flat.waving = true;
    for (int n = 0; n < 50; ++n)
        flat.step();
    for (int i = 0; i < 31; ++i)
        for (int j = 0; j < 31; ++j)
            ASSERT_FLOAT_EQ(flat.posit[i][j], 0.0f);

    WaveMesh m = sized(2);
    m.reset(2);
    m.step();  // stopped: nothing moves
    EXPECT_FLOAT_EQ(m.posit[21][22], 0.0f);
    m.waving = true;
    m.step();
    // One step lifts all eight neighbours, diagonals included, while the spike itself sinks.
    for (int di = -1; di <= 1; ++di)
        for (int dj = -1; dj <= 1; ++dj)
            if (di || dj) {
                EXPECT_GT(m.posit[21 + di][21 + dj], 0.0f) << di << "," << dj;
            }
    EXPECT_LT(m.posit[21][21], 63.0f);

    // Smaller: the shape laid again and stopped; larger: the state kept.
    m.setSize(1);
    EXPECT_EQ(m.grid, 31);
    EXPECT_FALSE(m.waving);
    // 1.5 times 31, the spike of the new grid, not the 63 of the old one.
    EXPECT_FLOAT_EQ(m.posit[15][15], 46.5f);
    // Set again because the shrink stopped the mesh; only then can the growth show that it keeps
    // the motion.
    m.waving = true;
    m.setSize(3);
    EXPECT_TRUE(m.waving);
    EXPECT_FLOAT_EQ(m.posit[15][15], 46.5f);
    m.setSize(4);
    EXPECT_EQ(m.grid, 63);
    // Coordinates are the index over grid - 1, with the column in [0] and the row in [1]: 31 / 62
    // is 0.5 and 62 / 62 is 1.
    EXPECT_FLOAT_EQ(m.texCoords[62][31][0], 31.0f / 62.0f);
    EXPECT_FLOAT_EQ(m.texCoords[62][31][1], 1.0f);
}
