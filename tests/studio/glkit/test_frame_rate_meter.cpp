/*
 * Runs the meter on a clock the tests set by hand, so expected rates follow from exact time steps,
 * and once on the real clock. The meter turns the time since its last call into a rate, 1 /
 * interval, and smooths that input with a first-order filter.
 */
#include "studio/glkit/FrameRateMeter.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

double gNow = 0.0;
double fakeClock() { return gNow; }

TEST(FrameRateMeter, SettlesAtASteadyRate)
{
    gNow = 1000.0;
    studio::FrameRateMeter meter(&fakeClock);
    double y = 0;
    // Each call keeps 0.9 of the old output, so after 400 calls the starting error has shrunk by
    // about 0.9^400, roughly 5e-19.
    for (int i = 0; i < 400; ++i) {
        gNow += 1.0 / 30.0;
        y = meter.measure();
    }
    EXPECT_NEAR(y, 30.0, 1e-6);
    EXPECT_NEAR(meter.lastInput(), 30.0, 1e-6);
}

TEST(FrameRateMeter, TinyIntervalIsTakenAsIs)
{
    gNow = 5.0;
    studio::FrameRateMeter meter(&fakeClock);
    meter.measure();
    gNow += 0.00005;
    const double y = meter.measure();
    EXPECT_NEAR(meter.lastInput(), 0.00005, 1e-12);
    // The filter still sees the previous call's input (1/5 s from load time).
    EXPECT_NEAR(y, 0.9 * 0.01 + 0.05 * (0.00005 + 0.2), 1e-9);
}

TEST(FrameRateMeter, MetersAreIndependent)
{
    gNow = 10.0;
    studio::FrameRateMeter a(&fakeClock), b(&fakeClock);
    a.measure();
    b.measure();
    gNow += 0.5;
    a.measure();
    EXPECT_NEAR(a.lastInput(), 2.0, 1e-9);
    gNow += 0.5;
    b.measure();
    EXPECT_NEAR(b.lastInput(), 1.0, 1e-9);
}

TEST(FrameRateMeter, RealClockGoesForward)
{
    studio::FrameRateMeter meter;
    meter.measure();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // A sleep of at least 20 ms bounds the rate by 1 / 0.02 = 50.
    meter.measure();
    EXPECT_GT(meter.lastInput(), 0.0);
    EXPECT_LT(meter.lastInput(), 50.0);
}

} // namespace
