#include "studio/glkit/GlkitVec.h"

#include <gtest/gtest.h>

namespace {

TEST(GlkitVec, NormGivesUnitLength)
{
    struct Case { float in[3]; float out[3]; };
    const Case cases[] = {
        {{3, 0, 4}, {0.6f, 0, 0.8f}},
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
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[1], 2);
    EXPECT_EQ(v[2], 3);
    // A divisor too small for a float is zero too: no infinities.
    studio::scalDiv(v, 1e-60);
    EXPECT_EQ(v[2], 3);
    float z[3] = {0, 0, 0};
    studio::norm(z);
    EXPECT_EQ(z[0], 0);
    studio::scalDiv(v, 2.0);
    EXPECT_FLOAT_EQ(v[1], 1.0f);
}

} // namespace
