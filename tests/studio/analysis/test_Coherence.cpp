#include "AnalysisTestSupport.h"
#include "tests/support/VectorPaths.h"

#include "engine/FFTCore.h"

#include <gtest/gtest.h>

#include <cmath>

#include <random>

namespace studio {
namespace {

using namespace studio::testkit;

struct FormulaCase {
    const char* name;
    ComplexBin a, b;
    double D;
    double expected;
};

class CoherenceFormula : public ::testing::TestWithParam<FormulaCase> {};

TEST_P(CoherenceFormula, MatchesThePhaseRule)
{
    const FormulaCase c = GetParam();
    EXPECT_NEAR(coherencePercent(c.a, c.b, c.D), c.expected, 0.01);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CoherenceFormula,
    ::testing::Values(FormulaCase{"same", {3, 4}, {3, 4}, 1, 100.0},
                      FormulaCase{"sameBelowLevel", {0.05, 0}, {0.05, 0}, 1, 0.0},
                      FormulaCase{"aLagsB90", {1, 0}, {0, 1}, 1, 0.0},
                      FormulaCase{"aLeadsB90", {0, 1}, {1, 0}, 1, 0.0},
                      FormulaCase{"aLeads45", {1, 1}, {1, 0}, 1, 0.0},
                      FormulaCase{"aLags45", {1, -1}, {1, 0}, 1, 70.71},
                      FormulaCase{"aLags45Scaled", {1, -1}, {1, 0}, 256, 0.0},
                      FormulaCase{"opposite", {1, 0}, {-1, 0}, 1, 0.0},
                      FormulaCase{"zero", {0, 0}, {0, 0}, 1, 0.0},
                      FormulaCase{"noScale", {1, 0}, {1, 0}, 0, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

// CH1..CH4 get sines of one frequency; phases per channel.
void fillPhases(double hz, const double phase[4])
{
    for (int c = 0; c < 4; ++c) fillChannel(c + 1, sine(hz, 1000, phase[c]));
}

TEST(Coherence, IdenticalChannelsAreFullyCoherentInEveryPair)
{
    resetAnalysis();
    const double phase[4] = {0, 0, 0, 0};
    fillPhases(20 * binWidth(), phase);
    NQFFT& fft = NQFFT::sharedNQFFT();
    fft.timerUpdate();
    const double D = fftp.load();
    EXPECT_DOUBLE_EQ(fft.CoherenceM(D, 20), 100.0);
    EXPECT_DOUBLE_EQ(fft.CoherenceM2(D, 20), 100.0);
    EXPECT_DOUBLE_EQ(fft.CoherenceM3(D, 20), 100.0);
    EXPECT_DOUBLE_EQ(fft.CoherenceM4(D, 20), 100.0);
    EXPECT_DOUBLE_EQ(fft.CoherenceM5(D, 20), 100.0);
    EXPECT_DOUBLE_EQ(fft.CoherenceM6(D, 20), 100.0);
    for (int source = 4; source <= 9; ++source)
        EXPECT_FLOAT_EQ(fft.peakAVCoherenceBand(source, 9.375f, 9.375f, 1), 100.0f) << source;
}

TEST(Coherence, PairOrderDecidesTheSignOfThePhaseTest)
{
    resetAnalysis();
    // CH2 lags CH1 by 45 degrees (its phase is 45 degrees earlier in the
    // positive-exponent transform's sense): one order of the pair sees
    // cos 45, the other sees nothing.
    const double phase[4] = {0, -M_PI / 4, 0, 0};
    fillPhases(20 * binWidth(), phase);
    NQFFT& fft = NQFFT::sharedNQFFT();
    fft.timerUpdate();
    const double D = fftp.load();
    const double m = fft.CoherenceM(D, 20);   // (CH1, CH2)
    const double m5 = fft.CoherenceM5(D, 20); // (CH3, CH2): CH3 = CH1
    EXPECT_NEAR(m, m5, 1e-9);
    const double m4 = fft.CoherenceM4(D, 20); // (CH2, CH4): reversed order
    EXPECT_TRUE((m > 70.0 && m4 == 0.0) || (m == 0.0 && m4 > 70.0)) << m << " " << m4;
    EXPECT_NEAR(std::max(m, m4), 70.71, 0.5);
}

TEST(Coherence, UnrelatedNoiseIsLow)
{
    resetAnalysis();
    std::mt19937 gen(7);
    std::normal_distribution<double> noise(0.0, 1000.0);
    for (int b = 1; b <= 4; ++b) fillChannel(b, [&](long) { return noise(gen); });
    NQFFT& fft = NQFFT::sharedNQFFT();
    double total = 0.0;
    for (int frame = 0; frame < 20; ++frame) {
        ploop = kIndex + frame * 256;
        fft.timerUpdate();
        total += fft.peakAVCoherenceBand(4, 1.0f, 59.0f, 1);
    }
    // Random phases: the mean of the rule is 100 / (2 pi), about 16.
    EXPECT_LT(total / 20, 30.0);
    EXPECT_GT(total / 20, 5.0);
}

// The band mean is the mean of the per-bin rule taken in bin order, on every
// vector path, at a size whose bins the vector paths do not divide evenly
// once the band starts at bin 3.
class CoherenceBandPath : public ::testing::TestWithParam<engine::VectorLevel> {};

TEST_P(CoherenceBandPath, MeanIsThePerBinRule)
{
    static constexpr int kPairBuffers[6][2] = {{10, 11}, {12, 13}, {12, 10}, {11, 13}, {13, 10}, {12, 11}};
    resetAnalysis(1024);
    std::mt19937 gen(3);
    std::normal_distribution<double> noise(0.0, 1000.0);
    for (int b = 1; b <= 4; ++b) fillChannel(b, [&](long i) { return noise(gen) + 500.0 * std::sin(0.3 * i + b); });
    NQFFT& fft = NQFFT::sharedNQFFT();
    const vectorpaths::Cap cap(GetParam());
    fft.timerUpdate();
    const float w = 120.0f / 1024.0f;
    for (int source = 4; source <= 9; ++source) {
        double sum = 0.0;
        for (int k = 3; k < 512; ++k)
            sum += coherencePercent(fft.getcomplexDoubleFromBuffer(kPairBuffers[source - 4][0], k),
                                    fft.getcomplexDoubleFromBuffer(kPairBuffers[source - 4][1], k), 1024.0);
        const float want = static_cast<float>(sum) / 509.0f;
        EXPECT_EQ(fft.peakAVCoherenceBand(source, 3 * w, 60.0f, 1), want) << source;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPath, CoherenceBandPath, vectorpaths::every(), vectorpaths::name);

TEST(CoherenceBand, BandEdgesAndTheRangeAboveNyquist)
{
    resetAnalysis();
    NQFFT& fft = NQFFT::sharedNQFFT();
    for (int k = 0; k < 8192; ++k) {
        fft.putcomplexDoubleToBuffer(10, k, 0.0);
        fft.putcomplexDoubleToBuffer(11, k, 0.0);
    }
    // Only bin 21 carries equal values in the pair.
    fft.putcomplexDoubleToBuffer(10, 21, 1000.0);
    fft.putcomplexDoubleToBuffer(11, 21, 1000.0);
    // 10.1..10.2 Hz lies inside bin 21 (21.55..21.76 bins): one bin, 100 %.
    EXPECT_FLOAT_EQ(fft.peakAVCoherenceBand(4, 10.1f, 10.2f, 1), 100.0f);
    // 9.4..10.3 Hz covers bins 20, 21: half.
    EXPECT_FLOAT_EQ(fft.peakAVCoherenceBand(4, 9.4f, 10.3f, 1), 50.0f);
    // Bins past Nyquist are not counted: 0..1000 Hz averages bins 0..127.
    EXPECT_FLOAT_EQ(fft.peakAVCoherenceBand(4, 0.0f, 1000.0f, 1), 100.0f / 128.0f);
    EXPECT_EQ(fft.peakAVCoherenceBand(3, 0.0f, 10.0f, 1), 0.0f);
    EXPECT_EQ(fft.peakAVCoherenceBand(10, 0.0f, 10.0f, 1), 0.0f);
    EXPECT_EQ(fft.peakAVCoherenceBand(4, 0.0f, 10.0f, 2), 0.0f);
}

double gCount = 0.0;
int gLastGrid = -1;
double fixedCounter(long bin, int mSet, int, int grid)
{
    gLastGrid = grid;
    EXPECT_EQ(mSet, 0);
    return bin == 5 ? gCount : 0.0;
}

TEST(CoherenceBand, SwitchPercentageFromTheBrainSwitchCounter)
{
    resetAnalysis();
    NQFFT& fft = NQFFT::sharedNQFFT();
    NQFFT::setCoherenceCounter(nullptr);
    EXPECT_EQ(fft.peakAVCoherenceBand(4, 0.0f, 10.0f, 0), 0.0f);
    NQFFT::setCoherenceCounter(fixedCounter);
    gCount = 59;
    EXPECT_FLOAT_EQ(fft.peakAVCoherenceBand(4, 0.0f, 10.0f, 0), 100.0f);
    EXPECT_EQ(gLastGrid, 2);
    gCount = 30;
    EXPECT_NEAR(fft.peakAVCoherenceBand(8, 0.0f, 10.0f, 0), 50.85f, 0.01f);
    EXPECT_EQ(gLastGrid, 8);
    // A divisor of zero or less gives nothing rather than a division by zero.
    coherenceSWoffset = 64.0f;
    EXPECT_EQ(fft.peakAVCoherenceBand(4, 0.0f, 10.0f, 0), 0.0f);
    NQFFT::setCoherenceCounter(nullptr);
}

TEST(CoherenceBand, ExportedSamplesTransformedInPlace)
{
    resetAnalysis();
    NQFFT& fft = NQFFT::sharedNQFFT();
    const auto s = sine(20 * binWidth(), 1000);
    for (int k = 0; k < 256; ++k) {
        fft.putcomplexDoubleToBuffer(10, k, s(k));
        fft.putcomplexDoubleToBuffer(11, k, s(k));
    }
    fft.doCoherence(0);
    fft.doCoherence(1);
    fft.doCoherence(7); // no such channel
    EXPECT_DOUBLE_EQ(fft.CoherenceM(256, 20), 100.0);
    const ComplexBin z = fft.getcomplexDoubleFromBuffer(10, 20);
    EXPECT_GT(std::hypot(z.x, z.y), 1000.0);
}

} // namespace
} // namespace studio
