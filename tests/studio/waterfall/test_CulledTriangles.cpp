// The cull prediction of the smooth surfaces: only triangles GL surely culls
// count as culled; edge-on, clipped, behind-the-eye and broken ones are drawn.
#include "studio/waterfall/CulledTriangles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

using studio::CulledTriangles;
using studio::kMeshSide;
using Points = float[kMeshSide][kMeshSide][3];

// Point (i, j) at x = i, y = j, z = 0. The view maps x and y onto a 400 x
// 400 viewport, 5 pixels to the unit (-8..72 inside at z = 0), takes
// w = 1 + z / 1000 (behind the eye below z = -1000) and z / 100 for depth
// (beyond the far plane above z = 111).
void flatGrid(Points& p)
{
    for (int i = 0; i < kMeshSide; ++i)
        for (int j = 0; j < kMeshSide; ++j) {
            p[i][j][0] = static_cast<float>(i);
            p[i][j][1] = static_cast<float>(j);
            p[i][j][2] = 0.0f;
        }
}

const double kView[16] = {1.0 / 40, 0, 0, 0, 0, 1.0 / 40, 0, 0, 0, 0, 1.0 / 100, 1.0 / 1000, -32.0 / 40, -32.0 / 40, 0, 1};

struct Case {
    const char* what;
    std::function<void(Points&)> change;
    bool cullBack, ccwFront;
    // Triangle 0 of the strip of rows 0, 1 (counter-clockwise seen from +z
    // on the flat grid) and of the reversed strip of rows 1, 0.
    bool forwardCulled, reversedCulled;
};

TEST(CulledTriangles, OnlySureCasesCountAsCulled)
{
    const auto none = [](Points&) {};
    // Triangle 0 forward is (0,0), (1,0), (0,1); reversed (1,0), (0,0), (1,1).
    const auto corner01 = [](float x, float y, float z) {
        return [=](Points& p) {
            p[0][1][0] = x;
            p[0][1][1] = y;
            p[0][1][2] = z;
        };
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"back faces culled, ccw front", none, true, true, false, true},
        {"front faces culled", none, false, true, true, false},
        {"clockwise front", none, true, false, true, false},
        // (0,1) moved next to the edge (0,0)-(1,0): the forward triangle
        // turns clockwise, by 0.025 square pixels (edge-on) or by 12.5.
        {"edge-on, just past the edge", corner01(0.5f, -0.001f, 0.0f), true, true, false, true},
        {"well past the edge", corner01(0.5f, -0.5f, 0.0f), true, true, true, true},
        {"corner behind the eye", [](Points& p) { p[0][0][2] = -2000.0f; }, true, true, false, false},
        {"corner beyond the far plane", [](Points& p) { p[0][0][2] = 150.0f; }, true, true, false, false},
        {"corner right of the view", [](Points& p) { p[1][0][0] = 120.0f; }, true, true, false, false},
        {"corner on the view's edge", [](Points& p) { p[1][0][0] = 72.0f; }, true, true, false, false},
        {"NaN height", [=](Points& p) { p[1][1][2] = nan; }, true, true, false, false},
        {"infinite height", [](Points& p) { p[1][0][2] = std::numeric_limits<float>::infinity(); }, true, true,
         false, false},
    };
    static Points points;
    for (const Case& c : cases) {
        flatGrid(points);
        c.change(points);
        CulledTriangles culled;
        culled.setState(kView, 400, 400, c.cullBack, c.ccwFront);
        culled.project(points);
        EXPECT_EQ(culled.culledInStrip(0, 1)[0] != 0, c.forwardCulled) << c.what;
        EXPECT_EQ(culled.culledInStrip(1, 0)[0] != 0, c.reversedCulled) << c.what;
    }
}

// Every triangle of a strip is flagged at its place: even ones from the
// strip's own corners, odd ones turned to the strip's winding; the last
// column's neighbour beyond the grid never counts.
TEST(CulledTriangles, StripFlagsFollowTheStripsTriangles)
{
    static Points points;
    flatGrid(points);
    CulledTriangles culled;
    culled.setState(kView, 400, 400, true, true);
    culled.project(points);
    const CulledTriangles::StripFlags forward = culled.culledInStrip(5, 6), reversed = culled.culledInStrip(6, 5);
    for (int t = 0; t < 2 * kMeshSide - 2; ++t) {
        EXPECT_EQ(forward[static_cast<size_t>(t)], 0) << t;
        EXPECT_EQ(reversed[static_cast<size_t>(t)], 1) << t;
    }
    EXPECT_EQ(reversed[2 * kMeshSide - 2], 0);
    EXPECT_EQ(reversed[2 * kMeshSide - 1], 0);

    // Moving (5, 10) beyond row 6 folds the two triangles of the forward
    // strip after (5,9), (6,9), (5,10) over to clockwise: the odd one
    // (5,10), (6,9), (6,10) and the even one (5,10), (6,10), (5,11).
    points[5][10][0] = 7.0f;
    culled.project(points);
    const CulledTriangles::StripFlags folded = culled.culledInStrip(5, 6);
    for (int t = 0; t < 2 * kMeshSide - 2; ++t)
        EXPECT_EQ(folded[static_cast<size_t>(t)] != 0, t == 19 || t == 20) << t;
}

// A strip's rows count as inside only when every point up to the drawn
// columns is inside the view volume with the margin, whichever row is first:
// anything the driver may clip keeps its strip out of shared draws.
TEST(CulledTriangles, RowsInsideOnlyWithEveryDrawnPointInside)
{
    struct Row {
        const char* what;
        std::function<void(Points&)> change;
        int first, second, columns;
        bool inside;
    };
    const auto none = [](Points&) {};
    const auto point = [](int i, int j, float x, float z) {
        return [=](Points& p) {
            p[i][j][0] = x;
            p[i][j][2] = z;
        };
    };
    const Row rows[] = {
        {"flat grid", none, 0, 1, 64, true},
        {"reversed strip", none, 63, 62, 64, true},
        {"point right of the view", point(1, 40, 120.0f, 0.0f), 0, 1, 64, false},
        {"same, other strip of the row", point(1, 40, 120.0f, 0.0f), 2, 1, 64, false},
        {"same, strip without that row", point(1, 40, 120.0f, 0.0f), 2, 3, 64, true},
        {"same, beyond the drawn columns", point(1, 40, 120.0f, 0.0f), 0, 1, 40, true},
        {"same, the last drawn column", point(1, 40, 120.0f, 0.0f), 0, 1, 41, false},
        {"point on the view's edge", point(7, 0, 72.0f, 0.0f), 7, 8, 64, false},
        {"point behind the eye", point(7, 63, 7.0f, -2000.0f), 6, 7, 64, false},
        {"point beyond the far plane", point(7, 5, 7.0f, 150.0f), 7, 8, 64, false},
        {"NaN height", point(30, 30, 30.0f, std::numeric_limits<float>::quiet_NaN()), 29, 30, 64, false},
    };
    static Points points;
    for (const Row& r : rows) {
        flatGrid(points);
        r.change(points);
        CulledTriangles culled;
        culled.setState(kView, 400, 400, true, true);
        culled.project(points);
        EXPECT_EQ(culled.rowsInside(r.first, r.second, r.columns), r.inside) << r.what;
    }
}

} // namespace
