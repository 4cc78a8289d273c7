/*
 * Checks the float[3] helpers on small numbers whose results can be worked by hand, with stress on
 * zero lengths, zero divisors and outputs that share storage with inputs.
 */
#include "studio/glkit/GlkitVec.h"

#include <gtest/gtest.h>

namespace {

TEST(GlkitVec, NormGivesUnitLength)
{
    struct Case { float in[3]; float out[3]; };
    // The lengths are 5, 5, 2 and the square root of 3; the last gives 1 / 1.73205 = 0.57735.
    const Case cases[] = {
        {{3, 0, 4}, {0.6f, 0, 0.8f}},
        {{3, 4, 0}, {0.6f, 0.8f, 0}},
        {{0, 0, 2}, {0, 0, 1}},
        {{-1, -1, 1}, {-0.57735f, -0.57735f, 0.57735f}},
    };
    for (const Case& c : cases) {
        float v[3] = {c.in[0], c.in[1], c.in[2]};
        studio::norm(v);
        for (int n = 0; n < 3; ++n)
            EXPECT_NEAR(v[n], c.out[n], 1e-5);
    }
}

TEST(GlkitVec, ZeroDivisorLeavesVector)
{
    float v[3] = {1, 2, 3};
    studio::scalDiv(v, 0.0);
    studio::scalDiv(v, -0.0);
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[1], 2);
    EXPECT_EQ(v[2], 3);
    // A divisor too small for a float is zero too: no infinities.
    studio::scalDiv(v, 1e-60);
    EXPECT_EQ(v[2], 3);
    // A zero vector has no direction, so it must stay zero instead of turning into NaN.
    float z[3] = {0, 0, 0};
    studio::norm(z);
    EXPECT_EQ(z[0], 0);
    EXPECT_EQ(z[1], 0);
    EXPECT_EQ(z[2], 0);
    // The ignored divisors left 1, 2, 3 in place, so the middle value is now 2 / 2 = 1.
    studio::scalDiv(v, 2.0);
    EXPECT_FLOAT_EQ(v[1], 1.0f);
}

TEST(GlkitVec, CrossFollowsTheRightHandRule)
{
    struct Case { float a[3]; float b[3]; float out[3]; };
    // Swapping the inputs flips the sign, and parallel inputs give zero. In the last row x is 2 *
    // 6 - 3 * 5 = -3.
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{2, 3, 4}, {2, 3, 4}, {0, 0, 0}},
        {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},
    };
    for (const Case& c : cases) {
        float out[3];
        studio::cross(out, c.a, c.b);
        for (int n = 0; n < 3; ++n)
            EXPECT_EQ(out[n], c.out[n]);
    }
}

TEST(GlkitVec, SumAndDifferenceMayWriteOverTheirFirstInput)
{
    float a[3];
    studio::set(a, 1, 2, 3);
    const float b[3] = {10, 20, 30};
    studio::add(a, a, b);
    EXPECT_EQ(a[0], 11);
    EXPECT_EQ(a[2], 33);
    studio::sub(a, a, b);
    EXPECT_EQ(a[1], 2);
    float c[3];
    studio::copy(c, b);
    // Here the output is both inputs at once.
    studio::sub(c, c, c);
    EXPECT_EQ(c[0], 0);
    EXPECT_EQ(c[2], 0);
}

} // namespace
