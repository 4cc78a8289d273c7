#include "engine/BandPower.h"
#include "engine/EngineStore.h"
#include "engine/FFTCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

using namespace engine;

namespace {

class BandQueries : public ::testing::Test {
protected:
    void SetUp() override
    {
        fftp = 512;
        fftpX = 9;
        SampleSpeed = 120;
        setGain1Number = 5;
        CoherenceLevel = 0.05;
        fftinit(9, 'n');
        std::memset(recBufferP1, 0, sizeof recBufferP1);
        ploop = 600;
    }
};

} // namespace

TEST(BandBins, RangesAtTheGivenOrTheEngineRate)
{
    struct Case {
        int n, rate;
        double low, high;
        int first, end;
    };
    const Case cases[] = {
        {512, 120, 8.0, 11.9, 35, 51},
        {256, 120, 8.0, 11.9, 18, 26}, // alpha: bins 18..25
        {256, 120, 9.0, 9.2, 20, 20},  // both edges in one bin interval: empty
        {512, 120, 0.0, 1.9, 0, 9},
        {512, 120, 46.0, 61.0, 197, 256}, // 257..260 would lie past the 256-bin spectrum
        {256, 120, 46.0, 61.0, 99, 128},
        {128, 120, 46.0, 61.0, 50, 64},
        {512, 120, 10.0, 10.0, 43, 43},
        {512, 120, 12.0, 8.0, 52, 52}, // reversed edges: empty
        {512, 120, -3.0, 1.0, 0, 5},
        {512, 120, 0.0, 1e30, 0, 256},
        {256, 256, 8.0, 12.0, 8, 12}, // 1 Hz bins
        {256, 121, 8.0, 11.9, 18, 26}, // integer halves: 60 / 128 as at 120
        {256, 0, 8.0, 11.9, 0, 0},    // no rate: no bins
    };
    for (const Case& c : cases) {
        int first, end;
        bandBins(c.n, c.rate, c.low, c.high, first, end);
        EXPECT_EQ(first, c.first) << c.n << " @" << c.rate << " " << c.low << "-" << c.high;
        EXPECT_EQ(end, c.end) << c.n << " @" << c.rate << " " << c.low << "-" << c.high;
        // Without a rate the engine's own SampleSpeed is used.
        SampleSpeed = c.rate;
        int first2, end2;
        bandBins(c.n, c.low, c.high, first2, end2);
        EXPECT_EQ(first2, first);
        EXPECT_EQ(end2, end);
    }
    SampleSpeed = 120;
}

TEST(BandSums, PowerAndPeakOfAMagnitudeSpectrum)
{
    SampleSpeed = 120;
    std::vector<double> m(256, 1.0);
    m[40] = 5.0;
    m[45] = 5.0;
    double band, percent, total, f, v;
    PowerNumbers(m.data(), 512, 8.0, 11.9, band, percent, total); // bins 35..50
    EXPECT_EQ(band, 16 + 8.0);
    EXPECT_EQ(total, 256 + 8.0);
    EXPECT_DOUBLE_EQ(percent, 24.0 / 264.0 * 100);
    Peak(m.data(), 512, 8.0, 11.9, f, v);
    EXPECT_EQ(v, 5.0);
    EXPECT_EQ(f, 40 * 0.234375); // the lower of equal bins
    Peak(m.data(), 512, 10.0, 10.0, f, v);
    EXPECT_EQ(v, 0.0);
    EXPECT_EQ(f, 0.0);
    std::vector<double> zero(256, 0.0);
    PowerNumbers(zero.data(), 512, 0, 60, band, percent, total);
    EXPECT_EQ(percent, 0.0);
    // An explicit rate wins over the engine's: at 240/s bins are twice as wide.
    PowerNumbers(m.data(), 512, 240, 16.0, 23.8, band, percent, total);
    EXPECT_EQ(band, 16 + 8.0);
    Peak(m.data(), 512, 240, 16.0, 23.8, f, v);
    EXPECT_EQ(v, 5.0);
    EXPECT_EQ(f, 40 * 0.46875);
    EXPECT_EQ(SampleSpeed, 120);
}

TEST_F(BandQueries, PeakAndPowerOfAChannel)
{
    for (int j = 0; j < 600; ++j)
        recBufferP1[j] = 500 + static_cast<int>(std::lround(2000 * std::cos(2 * std::numbers::pi * 43 * (j - 88) / 512)));
    const float peak = peakFFTband(0, 8.0f, 11.9f, 1);
    EXPECT_GT(peak, 10.0f);
    EXPECT_EQ(peakFFTbandF(), static_cast<float>(43 * 0.234375));

    const float power = peakFFTband(0, 8.0f, 11.9f, 0);
    EXPECT_GT(power, 0.0f);
    EXPECT_EQ(peakFrequencyX, static_cast<float>(43 * 0.234375));
    double mean = 0;
    for (int j = 0; j < 512; ++j)
        mean += complexData0[j].x;
    EXPECT_NEAR(mean / 512, 0.0, 1e-9); // the power query removed the mean in place

    // The AC band at 256 points reaches past 60 Hz: it reads only the spectrum.
    fftp = 256;
    fftinit(8, 'n');
    const float ac = peakFFTband(0, 46.0f, 61.0f, 0);
    EXPECT_EQ(ac, peakFFTband(0, 46.0f, 200.0f, 0)); // both end at the last bin

    fftp = 512;
    fftinit(9, 'n');
    EXPECT_EQ(peakFFTband(0, 10.0f, 10.0f, 0), 0.0f);
    EXPECT_EQ(peakFrequencyX, 0.0f);
}

TEST_F(BandQueries, UnfilledSourcesAndBadArgumentsGiveZero)
{
    // Sources 4..9 read analysis buffers 2 and 5..9; other tests in this
    // process may have filled them.
    for (int n : {2, 5, 6, 7, 8, 9})
        std::fill_n(analysisBuffer(n), kMaxFFTPoints, ComplexBin{});
    for (int source = 4; source <= 9; ++source) {
        peakFrequencyX = 99.0f;
        EXPECT_EQ(peakFFTband(source, 0.0f, 60.0f, 1), 0.0f) << source;
        EXPECT_EQ(peakFrequencyX, 0.0f) << source;
    }
    EXPECT_EQ(peakFFTband(10, 0.0f, 60.0f, 1), 0.0f);
    EXPECT_EQ(peakFFTband(0, 0.0f, 60.0f, 2), 0.0f);
}

TEST(Coherence, PairCases)
{
    CoherenceLevel = 0.05;
    struct Case {
        ComplexBin a, b;
        double want;
    };
    const Case cases[] = {
        {{512, 0}, {512, 0}, 100},
        {{300, 400}, {300, 400}, 100},
        {{512, 0}, {0, 512}, 100}, // c = -1
        {{512, 0}, {512, 512}, 0},
        {{114, 0}, {114, 0}, 0},   // |a||b| = 12996 <= 13107.2
        {{115, 0}, {115, 0}, 100}, // 13225 > 13107.2
        {{0, 0}, {0, 0}, 0},
    };
    for (const Case& c : cases) {
        complexDataAX[7] = c.a;
        complexDataBX[7] = c.b;
        EXPECT_NEAR(CoherenceM(512.0, 7), c.want, 1e-9) << c.a.x << "," << c.a.y << " / " << c.b.x << "," << c.b.y;
        EXPECT_NEAR(CoherenceX(7, 0), c.want / 20.0, 1e-9);
    }
    // Order matters: swapping a and b changes the sign of the imaginary term.
    complexDataAX[3] = {512, 0};
    complexDataBX[3] = {512, -512};
    EXPECT_EQ(CoherenceM(512.0, 3), 100.0); // c = sqrt 2, limited
    complexDataAX[3] = {512, 512};
    complexDataBX[3] = {512, 0};
    EXPECT_NEAR(CoherenceM(512.0, 3), 100.0, 1e-9); // (1 + 1)/sqrt2 = 1.41 -> limited
    complexDataAX[3] = {512, 0};
    complexDataBX[3] = {512, 512};
    EXPECT_NEAR(CoherenceM(512.0, 3), 0.0, 1e-9);

    // Pair table: each operation reads its own buffers in its own order.
    struct Pair {
        int pair;
        ComplexBin* first;
        ComplexBin* second;
    };
    const Pair pairs[] = {{0, complexDataAX, complexDataBX}, {1, complexDataDX, complexDataEX},
                          {2, complexDataDX, complexDataAX}, {3, complexDataBX, complexDataEX},
                          {4, complexDataDX, complexDataBX}, {5, complexDataEX, complexDataAX}};
    for (const Pair& p : pairs) {
        for (ComplexBin* b : {complexDataAX, complexDataBX, complexDataDX, complexDataEX})
            b[9] = {0, 0};
        p.first[9] = {512, 0};
        p.second[9] = {512, 512}; // 0 in this order
        EXPECT_NEAR(CoherenceX(9, p.pair), 0.0, 1e-9) << p.pair;
        p.first[9] = {512, 512};
        p.second[9] = {512, 0}; // limited to 100 in the other order
        EXPECT_NEAR(CoherenceX(9, p.pair), 5.0, 1e-9) << p.pair;
    }
    EXPECT_EQ(CoherenceX(9, 6), 0.0);
}

TEST(EightBands, SumsSharesAndPeaks)
{
    SampleSpeed = 120;
    std::vector<double> m(256, 0.0);
    m[4] = 2;   // eye (0..8)
    m[30] = 3;  // alpha
    m[53] = 7;  // 12.4 Hz: in no band
    m[220] = 5; // AC (50-60 Hz: bins 214..255)
    double out[9];
    MultiPowerNumbers(m.data(), 512, out);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[3], 3);
    EXPECT_EQ(out[7], 5);
    EXPECT_EQ(out[8], 10);
    MultiPowerPercentNumbers(m.data(), 512, out);
    EXPECT_DOUBLE_EQ(out[0], 0.2);
    EXPECT_EQ(out[8], 10);
    MultiPowerPeakNumbers(m.data(), 512, out);
    EXPECT_EQ(out[7], 5);
    EXPECT_EQ(out[8], 5);

    std::vector<double> samples(512);
    for (int j = 0; j < 512; ++j)
        samples[j] = 100 + 1000 * std::cos(2 * std::numbers::pi * 30 * j / 512);
    MultiPower(samples.data(), 512, out);
    EXPECT_NEAR(out[3], 1000 * 0.5 * 0.390625, 1e-6);
    FFTpackA(samples.data(), 512);
    EXPECT_NEAR(complexDataPackA[60], 1000 * 0.5 * 1.575, 1e-6);
    EXPECT_NEAR(complexDataPackA[0], 0.0, 1e-9);
}
