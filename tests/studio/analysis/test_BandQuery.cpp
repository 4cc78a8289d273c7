#include "AnalysisTestSupport.h"
#include "engine/EngineStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace studio {
namespace {

using namespace studio::testkit;

struct EdgeCase {
    const char* name;
    int sineBin; // rectangular window: the sine's energy stays in this bin
    float low, high;
    bool inside;
};

class BandEdges : public ::testing::TestWithParam<EdgeCase> {};

// At 120 samples per second and 256 points a bin is 0.46875 Hz; a band runs
// from ceil(low / b) to ceil(high / b) - 1: alpha 8.0..11.9 Hz is bins 18..25.
TEST_P(BandEdges, PeakQueryFindsTheSineOnlyInsideTheBand)
{
    const EdgeCase c = GetParam();
    resetAnalysis(256, 'r');
    fillChannel(1, sine(c.sineBin * binWidth(), 1000));
    NQFFT& fft = NQFFT::sharedNQFFT();
    const float value = fft.peakFFTband(0, c.low, c.high, 1);
    if (c.inside) {
        EXPECT_NEAR(value, 1000 * 0.5 * 0.25 * 1.575, 0.5);
        EXPECT_FLOAT_EQ(peakFFTbandF(), c.sineBin * 0.46875f);
    } else {
        EXPECT_LT(value, 0.5f);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BandEdges,
                         ::testing::Values(EdgeCase{"firstBin", 18, 8.0f, 11.9f, true},
                                           EdgeCase{"lastBin", 25, 8.0f, 11.9f, true},
                                           EdgeCase{"belowBand", 17, 8.0f, 11.9f, false},
                                           EdgeCase{"aboveBand", 26, 8.0f, 11.9f, false},
                                           EdgeCase{"upperEdgeExcluded", 20, 8.0f, 9.375f, false},
                                           EdgeCase{"lowerEdgeIncluded", 20, 9.375f, 9.8f, true},
                                           EdgeCase{"pastNyquist", 120, 46.0f, 500.0f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BandQuery, PowerLandsInTheSineBand)
{
    resetAnalysis();
    fillChannel(2, sine(20 * binWidth(), 1000)); // 9.375 Hz on CH2
    NQFFT& fft = NQFFT::sharedNQFFT();
    const float alpha = fft.peakFFTband(1, 8.0f, 11.9f, 0);
    EXPECT_FLOAT_EQ(peakFFTbandF(), 9.375f);
    const float theta = fft.peakFFTband(1, 4.0f, 7.9f, 0);
    const float beta = fft.peakFFTband(1, 15.0f, 19.9f, 0);
    EXPECT_GT(alpha, 20.0f);
    EXPECT_LT(theta, alpha * 0.01f);
    EXPECT_LT(beta, alpha * 0.01f);
    // Power is computed with scalerY, the peak with scalerX.
    scalerY = 2 * 0.390625;
    EXPECT_NEAR(fft.peakFFTband(1, 8.0f, 11.9f, 0), 2 * alpha, alpha * 1e-5);
    // The band query runs on the store, not on the analysis timer's spectra.
    EXPECT_EQ(fft.peaks(1)[0].value, 0.0f);
    // Its input buffer is left mean-free.
    std::lock_guard lock(NQFFT::queryMutex(1));
    double sum = 0.0;
    for (int i = 0; i < 256; ++i) sum += complexData1[i].x;
    EXPECT_NEAR(sum, 0.0, 1e-6);
}

TEST(BandQuery, FollowsTheStoreSampleRate)
{
    resetAnalysis(256, 'n', 256); // 1 Hz bins
    fillChannel(4, sine(10.0, 1000));
    engine::SampleSpeed = 120; // the engine's own rate plays no part
    NQFFT& fft = NQFFT::sharedNQFFT();
    EXPECT_GT(fft.peakFFTband(3, 8.0f, 12.0f, 1), 50.0f);
    EXPECT_FLOAT_EQ(peakFFTbandF(), 10.0f);
    EXPECT_EQ(engine::SampleSpeed, 120);
}

// Queries of several threads (host, MIDI, outputs) each get their own value
// with the frequency of that same query, whatever runs beside them.
TEST(BandQuery, ThreadsKeepTheirOwnValueAndFrequency)
{
    resetAnalysis(1024, 'n');
    const int bins[4] = {40, 90, 150, 300};
    for (int ch = 0; ch < 4; ++ch) fillChannel(ch + 1, sine(bins[ch] * binWidth(), 500.0 + 300 * ch));
    NQFFT& fft = NQFFT::sharedNQFFT();
    struct Query {
        int source;
        float low, high;
        int mode;
    };
    std::vector<Query> queries;
    for (int ch = 0; ch < 4; ++ch)
        for (int mode : {0, 1}) {
            queries.push_back({ch, 0.0f, 60.0f, mode});
            queries.push_back({(ch + 1) % 4, 5.0f, 50.0f, mode});
        }
    std::vector<NQFFT::BandResult> expected;
    for (const Query& q : queries) expected.push_back(fft.peakFFTbandResult(q.source, q.low, q.high, q.mode));
    for (const NQFFT::BandResult& r : expected) ASSERT_GT(r.value, 0.0f);

    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (size_t t = 0; t < queries.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                const size_t q = (t + i) % queries.size();
                const NQFFT::BandResult r =
                    fft.peakFFTbandResult(queries[q].source, queries[q].low, queries[q].high, queries[q].mode);
                if (r.value != expected[q].value || r.frequency != expected[q].frequency) ++mismatches;
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(mismatches.load(), 0);
}

// The nine-band query of the outputs: each band as its own query gives it,
// to the bit, with the same frequency left behind and the same input left in
// the channel's query buffer (an offset makes the second mean removal count).
TEST(BandQuery, SeveralBandsOfOneQueryAsSingleQueries)
{
    const float low[] = {0.0f, 1.0f, 4.0f, 8.0f, 9.0f, 12.0f, 20.0f, 30.0f, 46.0f};
    const float high[] = {1.0f, 4.0f, 7.9f, 11.9f, 9.2f, 15.0f, 29.9f, 60.0f, 500.0f};
    struct Case {
        int points;
        char window;
        int source, mode;
    };
    const Case cases[] = {{256, 'n', 0, 0}, {256, 'n', 0, 1}, {512, 'r', 2, 0}, {1024, 'n', 3, 1},
                          {256, 'n', 5, 0}, {256, 'n', 1, 2}, {256, 'n', 10, 1}};
    NQFFT& fft = NQFFT::sharedNQFFT();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.points << c.window << " source " << c.source << " mode " << c.mode);
        resetAnalysis(c.points, c.window);
        for (int ch = 1; ch <= 4; ++ch) {
            const auto wave = sine((10 + 7 * ch) * binWidth(), 300.0 * ch);
            fillChannel(ch, [&](long i) { return wave(i) + 0.1 * std::sin(i * 0.37) * i + 123.25 * ch; });
        }
        ComplexBin* const buffers[4] = {complexData0, complexData1, complexData2, complexData3};
        const ComplexBin* left = buffers[c.source >= 0 && c.source <= 3 ? c.source : 0];
        peakFrequencyX.store(-1.0f);
        std::vector<float> single;
        for (int b = 0; b < 9; ++b) single.push_back(fft.peakFFTband(c.source, low[b], high[b], c.mode));
        const float singleF = peakFFTbandF();
        const std::vector<ComplexBin> singleInput(left, left + c.points);

        peakFrequencyX.store(-1.0f);
        NQFFT::BandResult all[9];
        fft.peakFFTbands(c.source, c.mode, low, high, all);
        for (int b = 0; b < 9; ++b) {
            EXPECT_EQ(all[b].value, single[b]) << "band " << b;
            EXPECT_EQ(all[b].value, fft.peakFFTbandResult(c.source, low[b], high[b], c.mode).value) << "band " << b;
        }
        EXPECT_EQ(peakFFTbandF(), singleF);
        for (int i = 0; i < c.points; ++i) ASSERT_EQ(left[i].x, singleInput[i].x) << "sample " << i;
    }
}

TEST(BandQuery, EmptyBandsConstantsAndOtherSources)
{
    resetAnalysis();
    fillChannel(1, sine(20 * binWidth(), 1000));
    NQFFT& fft = NQFFT::sharedNQFFT();
    // 9.0..9.2 Hz falls between two bin edges: nothing.
    EXPECT_EQ(fft.peakFFTband(0, 9.0f, 9.2f, 0), 0.0f);
    EXPECT_EQ(peakFFTbandF(), 0.0f);
    EXPECT_EQ(fft.peakFFTband(0, 9.0f, 9.2f, 1), 0.0f);
    // Sources 4..9 read their (empty) buffers.
    fft.peakFFTband(0, 8.0f, 11.9f, 1);
    for (int source = 4; source <= 9; ++source) {
        EXPECT_EQ(fft.peakFFTband(source, 0.0f, 60.0f, 0), 0.0f);
        EXPECT_EQ(peakFFTbandF(), 0.0f);
    }
    EXPECT_EQ(fft.peakFFTband(0, 8.0f, 11.9f, 2), 0.0f);
    EXPECT_EQ(fft.peakFFTband(10, 8.0f, 11.9f, 1), 0.0f);
    EXPECT_EQ(fft.peakFFTband(-1, 8.0f, 11.9f, 1), 0.0f);
    // A constant under the rectangular window is removed as the mean.
    resetAnalysis(256, 'r');
    fillChannel(1, [](long) { return 500.0; });
    EXPECT_EQ(fft.peakFFTband(0, 0.0f, 60.0f, 0), 0.0f);
    EXPECT_EQ(fft.peakFFTband(0, 0.0f, 60.0f, 1), 0.0f);
}

TEST(BandQuery, SmallestSizeWithAWholeBandAboveNyquist)
{
    resetAnalysis(128, 'n', 120);
    fillChannel(1, sine(60 * binWidth(), 1000)); // 56.25 Hz, bin 60 of 64
    NQFFT& fft = NQFFT::sharedNQFFT();
    const float inRange = fft.peakFFTband(0, 46.0f, 59.9f, 0);
    EXPECT_GT(inRange, 10.0f);
    EXPECT_FLOAT_EQ(fft.peakFFTband(0, 46.0f, 10000.0f, 0), fft.peakFFTband(0, 46.0f, 60.0f, 0));
    EXPECT_EQ(fft.peakFFTband(0, 70.0f, 90.0f, 0), 0.0f);
}

} // namespace
} // namespace studio
