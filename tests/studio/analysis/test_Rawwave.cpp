#include "AnalysisTestSupport.h"
#include "studio/analysis/Rawwave.h"

#include <gtest/gtest.h>

#include <vector>

namespace studio {
namespace {

using namespace studio::testkit;

// The last fftp samples before kIndex hold `values` cyclically.
void fillLast(int buffer, const std::vector<int>& values)
{
    fillChannel(buffer, [&](long i) { return values[static_cast<size_t>(i) % values.size()]; });
}

std::vector<int32_t> display(const int32_t* array, int n)
{
    std::lock_guard lock(rawwaveMutex());
    return std::vector<int32_t>(array, array + n);
}

TEST(Rawwave, GainAndTruncationWithoutWindow)
{
    resetAnalysis();
    DCcutONed = 0;
    rawwaveWindowing = 0;
    autoGainRawData = 0;
    fillLast(1, {1000, -3});
    getARawwave(kIndex);
    const auto d = display(datarawA, 256);
    // kIndex - 256 is even, so the row starts with 1000.
    EXPECT_EQ(d[0], 250);
    EXPECT_EQ(d[1], 0);
    EXPECT_NEAR(ARawwavePP.load(), (250.0 - -0.75) / 2.55, 1e-9);
    setGain2Number = 0; // x10
    fillLast(2, {1000});
    getBRawwave(kIndex);
    EXPECT_EQ(display(datarawB, 1)[0], 2500);
}

TEST(Rawwave, AllNegativeSamples)
{
    resetAnalysis();
    DCcutONed = 0;
    fillLast(3, {-400, -100});
    getDRawwave(kIndex);
    EXPECT_NEAR(DRawwavePP.load(), 100.0 / 2.55, 1e-9);
}

TEST(Rawwave, WindowOnlyWhileAPortIsOpen)
{
    resetAnalysis();
    DCcutONed = 0;
    rawwaveWindowing = 1;
    fillLast(4, {1000});
    getERawwave(kIndex);
    EXPECT_EQ(display(datarawE, 1)[0], 250); // playback: bare wave
    openPort4 = 1;                            // the channel's own port
    getERawwave(kIndex);
    const auto d = display(datarawE, 256);
    EXPECT_EQ(d[0], 0); // Hanning starts at 0
    EXPECT_GT(d[128], 240);
    rawwaveWindowing = 0;
    openPort4 = 0;
}

TEST(Rawwave, DcShiftAndAutomaticGain)
{
    resetAnalysis();
    fillLast(1, {1000, 200});
    DCcutONed = 1;
    DCoffsetA = 40.0;
    getARawwave(kIndex);
    auto d = display(datarawA, 2);
    EXPECT_EQ(d[0], 230);
    EXPECT_EQ(d[1], 30);
    // All zero: the offset is added instead.
    fillLast(1, {0});
    getARawwave(kIndex);
    EXPECT_EQ(display(datarawA, 1)[0], 20);

    DCcutONed = 0;
    autoGainRawData = 1;
    fillLast(1, {1000, 200});
    getARawwave(kIndex);
    d = display(datarawA, 2);
    EXPECT_EQ(d[0], 50);
    EXPECT_EQ(d[1], 10);
    // Nothing positive to scale to: the wave stays as it is.
    fillLast(1, {-1000, -200});
    getARawwave(kIndex);
    d = display(datarawA, 2);
    EXPECT_EQ(d[0], -250);
    EXPECT_EQ(d[1], -50);
    autoGainRawData = 0;
}

TEST(Rawwave, EarlyIndexAndHugeSamplesStayInRange)
{
    resetAnalysis(8192);
    DCcutONed = 0;
    setGain1Number = 0; // x10 * 0.25
    fillLast(1, {2147483647, -2147483647 - 1});
    getARawwave(10); // before the first fftp samples: starts at 0
    const auto d = display(datarawA, 8192);
    EXPECT_EQ(d[0], 2147483647);
    EXPECT_EQ(d[1], -2147483647 - 1);
}

} // namespace
} // namespace studio
