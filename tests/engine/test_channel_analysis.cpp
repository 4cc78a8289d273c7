/*
 * Runs one analysis step per channel on synthetic record buffers and checks the spectrum, the
 * peaks, the averaging, the automatic gain and the coherence path, then the small statistics and
 * the raw wave array. Samples go into a channel's record buffer, getAndfftA transforms them under
 * the global settings, and spectrum, peaks and peak markers are read back from globals. Averaging
 * rows and counters persist from step to step, so a test that needs a fresh history calls fftinit
 * first.
 */
#include "engine/Band512.h"
#include "engine/ChannelAnalysis.h"
#include "engine/EngineStore.h"
#include "engine/FFTCore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

using namespace engine;

namespace {

// Puts the engine in a plain state: 512 points at 120 samples per second, no filters, averaging or
// gain, peak search running downwards. Settings not listed in SetUp, such as the raw wave
// switches, keep their last value and must be set by the test that uses them.
class ChannelStep : public ::testing::Test {
protected:
    void SetUp() override
    {
        fftp = 512;
        fftpX = 9;
        SampleSpeed = 120;
        LOGpowerONed = DCcutONed = ACcutONed = 0;
        setGain1Number = setGain2Number = setGain3Number = setGain4Number = 5;
        calculationSelectX = 0;
        AverageTime = 1;
        AutoGain = 0;
        calculatePeakSelectX = 1;
        std::fill(std::begin(UsePeakModeX), std::end(UsePeakModeX), 0);
        fftp512Band = 0;
        fftinit(9, 'n');
        std::memset(recBufferP1, 0, sizeof recBufferP1);
        // The peak history behind the automatic gain outlives a test, and old peaks would change
        // the mean it divides by.
        std::memset(peakFFTAav, 0, sizeof peakFFTAav);
    }
    // A cosine of the given amplitude centred on a bin, in CH1's record buffer.
    static void cosineAt(int bin, double amplitude, int n = 512)
    {
        // A whole number of cycles in n samples puts the tone exactly on one bin. The buffer holds
        // integers, hence the rounding.
        for (int j = 0; j < n; ++j)
            recBufferP1[j] = static_cast<int>(std::lround(amplitude * std::cos(2 * std::numbers::pi * bin * j / n)));
    }
};

// One spectrum, zero except for the listed bins, with its three expected peaks; places that find
// no peak expect value 0 and 0 Hz.
struct PeakCase {
    const char* name;
    std::vector<std::pair<int, double>> bins; // nonzero bins
    int selector;
    float want[3][2]; // value, Hz
};

} // namespace

TEST(PeakSearch, OrderTiesAndEmptySpectrum)
{
    // The bin width, 0.234375, is exact in binary, so the frequencies can be compared for
    // equality.
    const float b = 120.0f / 512.0f;
    // A displaced peak is dropped, not moved down a place. Searching down, 7 at bin 40 leads until
    // 9 at bin 30 replaces it; then 3 at bin 20 is second until 5 at bin 10 replaces it, and third
    // place stays empty. On a tie the bin met first keeps its place.
    const PeakCase cases[] = {
        {"down", {{10, 5}, {20, 3}, {30, 9}, {40, 7}}, 1, {{9, 30 * b}, {5, 10 * b}, {0, 0}}},
        {"up", {{10, 5}, {20, 3}, {30, 9}, {40, 7}}, 2, {{9, 30 * b}, {7, 40 * b}, {0, 0}}},
        {"tie down keeps the higher bin first", {{12, 4}, {50, 4}}, 1, {{4, 50 * b}, {4, 12 * b}, {0, 0}}},
        {"tie up keeps the lower bin first", {{12, 4}, {50, 4}}, 2, {{4, 12 * b}, {4, 50 * b}, {0, 0}}},
        {"all zero", {}, 1, {{0, 0}, {0, 0}, {0, 0}}},
        {"no search", {{10, 5}}, 0, {{0, 0}, {0, 0}, {0, 0}}},
    };
    for (const PeakCase& c : cases) {
        std::vector<ComplexBin> s(512, ComplexBin{0, 0});
        for (auto [k, v] : c.bins)
            s[k].x = v;
        // Left uninitialised on purpose of the check below: searchPeaks has to write all three
        // places, even with selector 0.
        float value[3];
        int bin[3];
        searchPeaks(s.data(), 0, 256, c.selector, value, bin);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(value[i], c.want[i][0]) << c.name << " peak " << i;
            EXPECT_EQ(static_cast<float>(bin[i]) * b, c.want[i][1]) << c.name << " peak " << i;
        }
    }
}

TEST_F(ChannelStep, DefaultStepFindsTheLargestBinAndMarksIt)
{
    cosineAt(43, 2000);
    getAndfftA(512, 0);
    const float b = 120.0f / 512.0f;
    EXPECT_EQ(peakFFTA[0].frequency, 43 * b);
    // The peak is kept as a float while the spectrum is double, hence the tolerance.
    EXPECT_NEAR(peakFFTA[0].value, complexDataA[43].x, 1e-3);
    EXPECT_EQ(PeakfftPower[0][0][0].column, 43);
    EXPECT_EQ(PeakfftPower[0][0][0].row, 0);
    EXPECT_EQ(PeakfftPower[0][0][0].level, peakFFTA[0].value);
    EXPECT_EQ(peakFFTAav[0], static_cast<double>(peakFFTA[0].value));

    fftp512Band = 1; // 10.078125 Hz lies in the 512-band column 35
    getAndfftA(512, 0);
    EXPECT_EQ(PeakfftPower[0][0][0].column, 35);
}

TEST_F(ChannelStep, PeakRangeModesAndClampAboveNyquist)
{
    cosineAt(20, 3000); // 4.6875 Hz
    // The second tone is weaker, so it can win only when the range shuts out bin 20.
    for (int j = 0; j < 512; ++j)
        recBufferP1[j] += static_cast<int>(std::lround(1000 * std::cos(2 * std::numbers::pi * 200 * j / 512))); // 46.875 Hz
    struct Case {
        int mode;
        float low, high;
        float wantHz;
    };
    const float b = 120.0f / 512.0f;
    // Mode 0 ignores the edges and searches the whole spectrum; mode 1 uses them. A negative or
    // NaN low edge still finds bin 20, so it must act as the bottom of the spectrum.
    const Case cases[] = {
        {0, 0, 0, 20 * b},
        {1, 30.0f, 500.0f, 200 * b}, // high edge far above 60 Hz: clamped to the spectrum
        {1, -5.0f, 10.0f, 20 * b},
        {1, NAN, 10.0f, 20 * b},
        {7, 0, 60, 0.0f}, // unknown mode: empty range
    };
    for (const Case& c : cases) {
        UsePeakModeX[0] = c.mode;
        LowFX[0] = c.low;
        HighFX[0] = c.high;
        getAndfftA(512, 0);
        EXPECT_EQ(peakFFTA[0].frequency, c.wantHz) << "mode " << c.mode << " " << c.low << ".." << c.high;
    }
}

TEST_F(ChannelStep, AveragingUsesAllRowsAndFftinitClearsThem)
{
    cosineAt(43, 2000);
    getAndfftA(512, 0);
    const double full = complexDataA[43].x;

    calculationSelectX = 1;
    AverageTime = 4;
    fftinit(9, 'n');
    for (int step = 1; step <= 5; ++step) {
        getAndfftA(512, 0);
        // The sum is divided by the full length even while rows are empty: step 2 of 4 gives half
        // the level. Step 5 overwrites the oldest row with the same signal, so the level stays
        // full.
        const int filled = std::min(step, 4);
        EXPECT_NEAR(complexDataA[43].x, full * filled / 4, 1e-9) << "step " << step;
    }
    // A new size starts from empty rows: nothing of the old spectrum mixes in.
    fftp = 1024;
    fftinit(10, 'n');
    std::memset(recBufferP1, 0, sizeof recBufferP1);
    getAndfftA(1024, 0);
    for (int k = 0; k < 512; ++k)
        ASSERT_EQ(complexDataA[k].x, 0.0) << k;
    // Five steps at length 4 had left the counter at 1; a value of 1 here, not 2, shows that
    // fftinit restarted it.
    EXPECT_EQ(avCount[0], 1);
}

// Averaging rows and gain slots: the counter wraps when it reaches the length
// (at most the 64 rows) and restarts at 0 when the length changes.
TEST_F(ChannelStep, CountersWrapAtTheirLengthAndRestartOnANewOne)
{
    struct Case {
        const char* name;
        int select;
        int* length;
        int* counter;
    };
    const Case cases[] = {{"averaging", 1, &AverageTime, &avCount[0]},
                          {"automatic gain", 2, &AutoGain, &avPeakCount[0]}};
    struct Phase {
        int length, steps, counter;
    };
    // Length 10 gives 1 after one step because the counter restarts instead of going on from 2.
    // Length 200 is limited to 64, so 70 steps end at 6. Going from 200 to 64 restarts it again,
    // although both use 64 rows: without that the last phase would end at 6, not 0.
    const Phase phases[] = {{3, 3, 0}, {3, 2, 2}, {10, 1, 1}, {10, 3, 4}, {200, 70, 6}, {64, 64, 0}};
    cosineAt(43, 2000);
    for (const Case& c : cases) {
        calculationSelectX = c.select;
        fftinit(9, 'n');
        for (const Phase& p : phases) {
            *c.length = p.length;
            for (int i = 0; i < p.steps; ++i) {
                getAndfftA(512, 0);
                // Checked after every step, since an excursion past the rows could be hidden by a
                // later wrap.
                ASSERT_GE(*c.counter, 0) << c.name;
                ASSERT_LT(*c.counter, kAverageRows) << c.name;
            }
            EXPECT_EQ(*c.counter, p.counter) << c.name << " length " << p.length;
        }
        *c.length = c.select == 1 ? 1 : 0;
    }
}

TEST_F(ChannelStep, AutomaticGainDividesByTheBestPeakMean)
{
    cosineAt(43, 2000);
    getAndfftA(512, 0);
    const double plain = complexDataA[43].x;
    const double best = peakFFTA[0].value;

    calculationSelectX = 2;
    AutoGain = 2;
    fftinit(9, 'n');
    // The plain step above already stored its peak, which would make the first mean best instead
    // of best / 2.
    std::memset(peakFFTAav, 0, sizeof peakFFTAav);
    getAndfftA(512, 0); // history: best, 0 -> mean best/2
    EXPECT_NEAR(complexDataA[43].x, plain * 10.0 / (best / 2), 1e-6);
    EXPECT_EQ(avPeakCount[0], 1);
    // The second slot also receives best, so the history takes the peak before the gain is
    // applied; otherwise the gain would feed back on itself.
    getAndfftA(512, 0); // history: best, best
    EXPECT_NEAR(complexDataA[43].x, plain * 10.0 / best, 1e-6);
    EXPECT_EQ(avPeakCount[0], 0);

    std::memset(recBufferP1, 0, sizeof recBufferP1); // zero history mean: divide by 0.01
    std::memset(peakFFTAav, 0, sizeof peakFFTAav);
    // With the search off the stored peak is 0, so the mean stays 0 although the tone is back in
    // the buffer; 10 / 0.01 gives the factor 1000.
    calculatePeakSelectX = 0;
    cosineAt(43, 2000);
    getAndfftA(512, 0);
    EXPECT_NEAR(complexDataA[43].x, plain * 1000.0, 1e-6);
}

TEST_F(ChannelStep, CoherenceModeLeavesSpectrumAndPeaksAlone)
{
    cosineAt(43, 2000);
    getAndfftA(512, 0);
    const PeakPair before = peakFFTA[0];
    // The tone moves to another bin, so a peak updated by the coherence step would show a
    // different frequency.
    cosineAt(10, 2000);
    getAndfftA(512, 1);
    EXPECT_EQ(peakFFTA[0].value, before.value);
    EXPECT_EQ(peakFFTA[0].frequency, before.frequency);
    // complexDataA keeps the windowed samples of this load.
    const TableHandle w = wind.load();
    // Window entries are scaled by 32768, and gain setting 5 multiplies by 0.25.
    EXPECT_NEAR(complexDataA[5].x, recBufferP1[5] * (*w)[5] / 32768.0 * 0.25, 1e-9);
    EXPECT_GT(std::hypot(complexDataAX[10].x, complexDataAX[10].y), 1000.0);
}

// The fourth record buffer goes with the E names and with index 3 of the marker table.
TEST_F(ChannelStep, FamilyWritesItsOwnChannel)
{
    std::memset(recBufferP4, 0, sizeof recBufferP4);
    for (int j = 0; j < 512; ++j)
        recBufferP4[j] = static_cast<int>(std::lround(2000 * std::cos(2 * std::numbers::pi * 30 * j / 512)));
    getAndfftE(512, 0);
    EXPECT_EQ(peakFFTE[0].frequency, 30 * (120.0f / 512.0f));
    EXPECT_EQ(PeakfftPower[3][0][0].column, 30);
}

TEST(Statistics, AverageAndRMSInSinglePrecision)
{
    // Both results are cut to whole numbers, not rounded: 1.725 gives 1 and 3.53 gives 3. A count
    // of 0 gives 0 instead of a division by zero.
    const double v[] = {1.5, 2.5, 3.9, -1.0};
    EXPECT_EQ(AverageA(v, 4), 1); // 6.9 / 4 = 1.725
    const double r[] = {3, 4, 3, 4};
    EXPECT_EQ(RMS(r, 4), 3); // sqrt(12.5) = 3.53
    EXPECT_EQ(AverageA(v, 0), 0);
}

TEST_F(ChannelStep, RawWaveArray)
{
    // -102 * 0.25 is -25.5, a half that tells truncation towards zero from rounding down.
    for (int j = 0; j < 512; ++j)
        recBufferP1[j] = (j % 2) ? 400 : -102;
    rawwaveWindowing = 0;
    autoGainRawData = 0;
    DCcutONed = 0;
    getARawwave(512);
    EXPECT_EQ(datarawA[0], -25); // trunc(-102 * 0.25)
    EXPECT_EQ(datarawA[1], 100);
    // The peak-to-peak figure uses the untruncated -25.5, not the stored -25.
    EXPECT_DOUBLE_EQ(ARawwavePP, (100 - -25.5) / 2.55);

    // Scaling brings the largest positive entry, 100, to 50 and works on the truncated entries:
    // -25 becomes -12.5, stored as -12.
    autoGainRawData = 1;
    getARawwave(512);
    EXPECT_EQ(datarawA[1], 50);
    EXPECT_EQ(datarawA[0], -12); // trunc(-25 * 50 / 100)

    for (int j = 0; j < 512; ++j)
        recBufferP1[j] = -8;
    getARawwave(512); // no positive entry: left unscaled rather than divided by 0
    EXPECT_EQ(datarawA[0], -2);
    autoGainRawData = 0;
}
