#include "studio/glkit/Trackball.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

using Rot = std::array<float, 4>;

void expectRot(const Rot& r, float angle, float x, float y, float z, float tol = 1e-4f)
{
    EXPECT_NEAR(r[0], angle, tol);
    EXPECT_NEAR(r[1], x, 1e-5f);
    EXPECT_NEAR(r[2], y, 1e-5f);
    EXPECT_NEAR(r[3], z, 1e-5f);
}

TEST(Trackball, SphereFitsTheSmallerSide)
{
    struct Case { int w, h; float radius; int cx, cy; };
    const Case cases[] = {{300, 200, 100, 150, 100}, {200, 200, 100, 100, 100}, {201, 400, 100.5f, 100, 200}};
    for (const Case& c : cases) {
        studio::startTrackball(0, 0, 0, 0, c.w, c.h);
        EXPECT_EQ(studio::gRadiusTrackball, c.radius);
        EXPECT_EQ(studio::gXCenterTrackball, c.cx);
        EXPECT_EQ(studio::gYCenterTrackball, c.cy);
    }
    // A press at the centre lies on top of the sphere; one beyond the rim on it.
    studio::startTrackball(160, 110, 10, 10, 300, 200);
    EXPECT_EQ(studio::gStartPtTrackball[2], 100.0f);
    studio::startTrackball(400, 110, 10, 10, 300, 200);
    EXPECT_EQ(studio::gStartPtTrackball[2], 0.0f);
}

TEST(Trackball, RollGivesTheWholeDragOrLeavesTheRotation)
{
    studio::startTrackball(150, 100, 0, 0, 300, 200); // press at the centre
    Rot rot{7, 0, 0, 1};
    studio::rollToTrackball(150, 100, rot.data());
    expectRot(rot, 7, 0, 0, 1);

    // From the top of the sphere to the rim along +x: a quarter turn about +y.
    studio::rollToTrackball(250, 100, rot.data());
    expectRot(rot, 90, 0, 1, 0);
    EXPECT_EQ(studio::gEndPtTrackball[0], 100.0f);

    // Press and drag on one ray from the centre, both beyond the rim: no axis.
    studio::startTrackball(300, 100, 0, 0, 300, 200);
    rot = {7, 0, 0, 1};
    studio::rollToTrackball(290, 100, rot.data());
    expectRot(rot, 7, 0, 0, 1);
    EXPECT_TRUE(std::isfinite(rot[1]));

    // A sphere of radius 0, pressed at its centre.
    studio::startTrackball(0, 0, 0, 0, 0, 0);
    studio::rollToTrackball(5, 5, rot.data());
    expectRot(rot, 7, 0, 0, 1);
}

TEST(Trackball, AddComposesRotations)
{
    struct Case { Rot add; Rot to; Rot want; };
    const Case cases[] = {
        {{90, 0, 0, 1}, {0, 1, 0, 0}, {90, 0, 0, 1}},
        {{90, 0, 0, 1}, {90, 0, 0, 1}, {180, 0, 0, 1}},
        {{-30, 0, 0, 1}, {0, 1, 0, 0}, {30, 0, 0, -1}},
        {{90, 1, 0, 0}, {0, 1, 0, 0}, {90, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        Rot a = c.to;
        studio::addToRotationTrackball(c.add.data(), a.data());
        expectRot(a, c.want[0], c.want[1], c.want[2], c.want[3]);
        EXPECT_GE(a[0], 0.0f);
    }
    // Undoing a quarter turn gives exactly no rotation.
    Rot a{90, 0, 0, 1};
    const Rot back{-90, 0, 0, 1};
    studio::addToRotationTrackball(back.data(), a.data());
    EXPECT_EQ(a, (Rot{0, 1, 0, 0}));
}

TEST(Trackball, AFullTurnIsNoRotationNotADivisionByZero)
{
    Rot a{180, 0, 0, 1};
    const Rot half{180, 0, 0, 1};
    studio::addToRotationTrackball(half.data(), a.data());
    for (float v : a)
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_EQ(a, (Rot{0, 1, 0, 0}));
    // Rounding beyond 1 in the scalar part: no NaN either.
    Rot b{0.0001f, 0, 0, 1};
    const Rot tiny{-0.0001f, 0, 0, 1};
    studio::addToRotationTrackball(tiny.data(), b.data());
    for (float v : b)
        EXPECT_TRUE(std::isfinite(v));
}

} // namespace
