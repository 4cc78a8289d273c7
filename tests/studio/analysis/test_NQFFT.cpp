/*
 * Feeds synthetic signals through the shared spectrum engine and checks what one or more ticks
 * leave behind. A typical test calls resetAnalysis, fills the sample store, sets the global
 * switches it needs, calls timerUpdate or getAndfftA by hand, then reads peaks, spectrum buffers
 * or marker tables. Settings, buffers and counters are process-wide, so the order reset, fill,
 * switch, tick matters. The marker tables are read under resultsMutex and the averaging counters
 * under tickMutex. The cut filter and the buffer accessors are called directly, without a tick.
 */
#include "AnalysisTestSupport.h"
#include "tests/support/VectorPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <random>
#include <tuple>
#include <vector>

namespace studio {
namespace {

using namespace studio::testkit;

// Buffer number of each channel's power spectrum. The numbers have a gap: channel index 2 reads
// buffer 3 and index 3 reads buffer 4.
constexpr int kSpectrum[4] = {0, 1, 3, 4};

void fillAll(const std::function<double(long)>& f)
{
    // Store channels count from 1 while results count from 0, so the signal written to channel 4
    // comes back as peaks(3).
    for (int b = 1; b <= 4; ++b) fillChannel(b, f);
}

struct SineCase {
    int points;
    int rate;
    // Must stay below points / 2, or the sine lies at or above Nyquist. 63 of 128 points is the
    // last bin that qualifies.
    int bin;
};

// Each case on every vector path the processor has.
class SinePeak : public ::testing::TestWithParam<std::tuple<SineCase, engine::VectorLevel>> {};

TEST_P(SinePeak, PeakLandsOnTheSineBinInEveryChannel)
{
    const SineCase c = std::get<0>(GetParam());
    // Constructed before the reset and kept until the test ends, so the reset, the tick and the
    // checks all run under the same cap.
    const vectorpaths::Cap cap(std::get<1>(GetParam()));
    resetAnalysis(c.points, 'n', c.rate);
    fillAll(sine(c.bin * binWidth(), 1000.0));
    NQFFT& fft = NQFFT::sharedNQFFT();
    fft.timerUpdate();
    // Width of one bin in Hz. For 120 samples per second and 256 points it is 0.46875, so bin 20
    // must be reported as 9.375 Hz.
    const float w = static_cast<float>(c.rate) / static_cast<float>(c.points);
    for (int ch = 0; ch < 4; ++ch) {
        const auto peaks = fft.peaks(ch);
        EXPECT_FLOAT_EQ(peaks[0].frequency, w * c.bin) << "channel " << ch;
        EXPECT_FLOAT_EQ(peaks[0].value, static_cast<float>(bin(kSpectrum[ch], c.bin).x));
        std::lock_guard lock(NQFFT::resultsMutex());
        // Both marker tables must name the same bin as the peak list. Here the column is the plain
        // bin number; band mode, tested further down, gives a different one.
        EXPECT_EQ(PeakfftPowerFV[ch][0][0].column, c.bin);
        EXPECT_EQ(PeakfftPower[ch][0][0].column, c.bin);
        EXPECT_EQ(PeakfftPower[ch][0][0].row, 0);
    }
    // The default DC cut clears bin 0; the upper half holds no spectrum.
    EXPECT_EQ(bin(0, 0).x, 0.0);
    // points / 2 is the first entry of the upper half, so an off-by-one in the spectrum length
    // shows here.
    EXPECT_EQ(bin(0, c.points / 2).x, 0.0);
    // Buffer 10 is the complex spectrum of channel index 0; its last entry must be cleared as
    // well.
    EXPECT_EQ(bin(10, c.points - 1).x, 0.0);
}

// Combine runs each size on each vector path. The name generator puts both into the test name
// because names within a suite must be unique.
INSTANTIATE_TEST_SUITE_P(Sizes, SinePeak,
                         ::testing::Combine(::testing::Values(SineCase{256, 120, 20}, SineCase{128, 120, 10},
                                                              SineCase{1024, 256, 100}, SineCase{8192, 120, 3000},
                                                              SineCase{128, 1920, 63}),
                                            vectorpaths::every()),
                         [](const auto& info) {
                             const SineCase& c = std::get<0>(info.param);
                             return "points" + std::to_string(c.points) + "rate" + std::to_string(c.rate) +
                                    "bin" + std::to_string(c.bin) + "_" +
                                    engine::vectorLevelName(std::get<1>(info.param));
                         });

// A whole tick (four channel steps, the complex spectra and the six coherence
// bands) gives the same numbers on every vector path as on the plain one, at
// every size, with log power on so its loop runs over the vector results too.
class TickOnEveryPath : public ::testing::TestWithParam<engine::VectorLevel> {};

TEST_P(TickOnEveryPath, GivesThePlainPathsNumbers)
{
    struct Tick {
        std::vector<ComplexBin> buffers;
        std::vector<float> values;
    };
    // Runs one complete tick from a fresh reset and copies out the results. The cap is local to
    // the lambda, so the plain run's cap is gone before the vector run sets its own.
    const auto tick = [](int points, bool logPower, engine::VectorLevel level) {
        const vectorpaths::Cap cap(level);
        resetAnalysis(points, 'b', 120);
        LOGpowerONed = logPower ? 1 : 0;
        // Seeding with the size gives the plain and the vector run of that size the same noise. A
        // seed that differed between the two runs would make the exact comparison fail.
        std::mt19937 gen(points);
        std::normal_distribution<double> noise(0.0, 300.0);
        // One generator runs on through all four channels, and b changes the sine's frequency and
        // phase, so every channel gets its own signal and swapped channels would show.
        for (int b = 1; b <= 4; ++b)
            fillChannel(b, [&](long i) { return noise(gen) + 900.0 * std::sin(0.21 * b * i + b); });
        NQFFT& fft = NQFFT::sharedNQFFT();
        fft.timerUpdate();
        Tick t;
        // Four power spectra followed by the four complex spectra, copied over the full length so
        // the upper half is compared too.
        for (int buffer : {0, 1, 3, 4, 10, 11, 12, 13})
            for (int k = 0; k < points; ++k) t.buffers.push_back(bin(buffer, k));
        for (int ch = 0; ch < 4; ++ch)
            for (const auto& p : fft.peaks(ch)) t.values.insert(t.values.end(), {p.value, p.frequency});
        for (int source = 4; source <= 9; ++source) {
            t.values.push_back(fft.peakAVCoherenceBand(source, 0.0f, 60.0f, 1));
            // 1.3 and 17 Hz fall between two bins at every size tested, so the rounding of band
            // edges is compared as well. The call before it covers 0 Hz up to Nyquist.
            t.values.push_back(fft.peakAVCoherenceBand(source, 1.3f, 17.0f, 1));
        }
        return t;
    };
    for (int points = 128; points <= 8192; points *= 2) {
        for (bool logPower : {false, true}) {
            const Tick plain = tick(points, logPower, engine::VectorLevel::None);
            const Tick vector = tick(points, logPower, GetParam());
            // The byte count below comes from the plain run, so the sizes must agree before memcmp
            // reads the other vector.
            ASSERT_EQ(plain.buffers.size(), vector.buffers.size());
            // Compares bits, not values within a tolerance: a difference in the last digit, or
            // -0.0 against 0.0, already fails.
            ASSERT_EQ(std::memcmp(plain.buffers.data(), vector.buffers.data(),
                                  plain.buffers.size() * sizeof(ComplexBin)), 0)
                << points << " points, log " << logPower;
            EXPECT_EQ(plain.values, vector.values) << points << " points, log " << logPower;
            // values[0] is the strongest peak of channel index 0. Without this check two all-zero
            // runs would count as equal.
            EXPECT_GT(plain.values[0], 0.0f); // a real spectrum was compared
        }
    }
    // The last pass leaves this global at 1.
    LOGpowerONed = 0;
}

INSTANTIATE_TEST_SUITE_P(EveryPath, TickOnEveryPath, vectorpaths::every(), vectorpaths::name);

// Rectangular window: a sine of amplitude A centred on a bin gives
// A/2 * 32767/32768 * 0.25 * scalerX there.
double rectangularPeak(double amplitude) { return amplitude * 0.5 * (32767.0 / 32768.0) * 0.25 * 1.575; }

// The search keeps a short list and overwrites an entry when it meets a stronger peak, without
// moving the old one down. With amplitudes 1000, 600 and 800 at bins 10, 20 and 30, the expected
// values are about 197, 118 and 157, so the direction of the search decides which peak is lost.
TEST(PeakSearch, OrderDecidesWhichPeaksSurviveWithoutDemotion)
{
    // The sines sit on whole bins, so under the rectangular window they do not leak into
    // neighbouring bins and each peak's height can be calculated.
    resetAnalysis(256, 'r');
    const double w = binWidth();
    fillAll(sum(sum(sine(10 * w, 1000), sine(20 * w, 600)), sine(30 * w, 800)));
    NQFFT& fft = NQFFT::sharedNQFFT();

    // Descending meets 30, 20, then 10, which replaces 30 outright.
    calculatePeakSelectX = 1;
    fft.timerUpdate();
    for (int ch : {0, 1}) {
        const auto p = fft.peaks(ch);
        EXPECT_FLOAT_EQ(p[0].frequency, 10 * w);
        EXPECT_NEAR(p[0].value, rectangularPeak(1000), 0.4);
        EXPECT_FLOAT_EQ(p[1].frequency, 20 * w);
        EXPECT_NEAR(p[1].value, rectangularPeak(600), 0.4);
        // The peak at bin 30, about 157, was overwritten and not moved to third place, so next to
        // nothing is left here.
        EXPECT_LT(p[2].value, 1.0f);
    }
    // Ascending meets 10, 20, then 30, which replaces 20.
    calculatePeakSelectX = 2;
    fft.timerUpdate();
    for (int ch : {0, 1}) {
        const auto p = fft.peaks(ch);
        EXPECT_FLOAT_EQ(p[0].frequency, 10 * w);
        EXPECT_FLOAT_EQ(p[1].frequency, 30 * w);
    }
}

TEST(PeakSearch, EmptyBandZeroesChannelOneAndKeepsTheOthers)
{
    resetAnalysis();
    fillAll(sine(20 * binWidth(), 1000));
    NQFFT& fft = NQFFT::sharedNQFFT();
    fft.timerUpdate();
    const auto before = fft.peaks(1);
    // A zero here would make a kept result look the same as a cleared one.
    ASSERT_GT(before[0].value, 0.0f);
    // Band mode with the lower edge above the upper one leaves no bin to search. Only channel
    // index 0 then reports zeros; index 1 must still show the previous tick's peak.
    for (int c = 0; c < 4; ++c) {
        UsePeakModeX[c] = 1;
        LowFX[c] = 20.0f;
        HighFX[c] = 10.0f;
    }
    fft.timerUpdate();
    for (const PeakPair& p : fft.peaks(0)) {
        EXPECT_EQ(p.value, 0.0f);
        EXPECT_EQ(p.frequency, 0.0f);
    }
    const auto after = fft.peaks(1);
    EXPECT_EQ(after[0].value, before[0].value);
    EXPECT_EQ(after[0].frequency, before[0].frequency);
}

TEST(PeakSearch, BandReachingPastNyquistStopsAtTheSpectrumEnd)
{
    resetAnalysis(128);
    fillAll(sine(20 * binWidth(), 1000));
    for (int c = 0; c < 4; ++c) {
        UsePeakModeX[c] = 1;
        LowFX[c] = -50.0f;
        HighFX[c] = 1.0e9f;
    }
    NQFFT& fft = NQFFT::sharedNQFFT();
    // The descending search starts from the upper edge, so an unlimited 1e9 Hz would start it far
    // outside the spectrum. The ascending search meets the same edge at its end.
    for (int select : {1, 2}) {
        calculatePeakSelectX = select;
        fft.timerUpdate();
        for (int ch = 0; ch < 4; ++ch) EXPECT_FLOAT_EQ(fft.peaks(ch)[0].frequency, 20 * binWidth());
    }
}

double binValue(int buffer, int k) { return bin(buffer, k).x; }

TEST(Averaging, RampsUpThenHoldsTheMeanAndSurvivesAShorterAverage)
{
    resetAnalysis();
    fillAll(sine(20 * binWidth(), 1000));
    NQFFT& fft = NQFFT::sharedNQFFT();
    fft.timerUpdate();
    const double plain = binValue(0, 20);
    ASSERT_GT(plain, 0.0);

    NQFFT::fftinit(8, 'n'); // clears the counters and rows
    calculationSelectX = 1;
    AverageTime = 5;
    for (int step = 1; step <= 7; ++step) {
        fft.timerUpdate();
        // The sum is divided by the full length from the first tick, with missing rows counting as
        // zero: step 1 gives a fifth of the plain value, step 3 gives 0.6 of it, and from step 5
        // on it stays level.
        EXPECT_NEAR(binValue(0, 20), plain * std::min(step, 5) / 5.0, plain * 1e-12) << "step " << step;
    }
    // The counter ran far beyond the new length before it shrank.
    AverageTime = 64;
    for (int i = 0; i < 30; ++i) fft.timerUpdate();
    AverageTime = 5;
    for (int i = 0; i < 40; ++i) {
        fft.timerUpdate();
        // The lock lives for one pass of the loop, so it is released before the next timerUpdate.
        std::lock_guard tick(NQFFT::tickMutex());
        ASSERT_GE(avCount[0], 0);
        ASSERT_LT(avCount[0], 5);
    }
    // 40 ticks are far more than the five rows, so every row holds the same spectrum again and the
    // mean equals the single result.
    EXPECT_NEAR(binValue(0, 20), plain, plain * 1e-12);
}

// Rows averaged at one size must not leak into the average at the next: a
// 9.375 Hz peak (bin 20 at 256 points) would show at half the frequency.
TEST(Averaging, ANewSizeNeverAveragesRowsOfTheOldOne)
{
    resetAnalysis(256);
    fillAll(sine(20 * binWidth(), 1000));
    NQFFT& fft = NQFFT::sharedNQFFT();
    calculationSelectX = 1;
    AverageTime = 5;
    // Five ticks fill all five rows at the old size, so a leak would carry full weight.
    for (int i = 0; i < 5; ++i) fft.timerUpdate();
    ASSERT_FLOAT_EQ(fft.peaks(0)[0].frequency, 9.375f);

    // fftp is the size and fftpX its power of two (1024 is 2 to the 10th). They change together,
    // and fftinit then rebuilds the tables for the new size.
    fftp = 1024;
    fftpX = 10;
    NQFFT::fftinit(10, 'n');
    fft.timerUpdate();
    // At 1024 points a bin is 0.1171875 Hz wide, so the unchanged signal now peaks at bin 80. One
    // tick is enough, as a partly filled average lowers the level but not the frequency.
    EXPECT_FLOAT_EQ(fft.peaks(0)[0].frequency, 9.375f);
}

// Averaging rows and gain slots: each counter wraps when it reaches its
// length (at most the 64 rows) and restarts at 0 when the length changes.
TEST(Counters, WrapAtTheirLengthAndRestartOnANewOne)
{
    struct Case {
        const char* name;
        int select;
        std::atomic<int>* length;
        // Plain int, unlike the atomic length, so it is read only while tickMutex is held.
        int* counter;
    };
    const Case cases[] = {{"averaging", 1, &AverageTime, &avCount[2]},
                          {"automatic gain", 2, &AutoGain, &avPeakCount[2]}};
    struct Phase {
        int length, steps, counter;
    };
    // Each phase continues from the one before. Length 3 counts 1, 2, 0 and two more steps give 2;
    // length 10 restarts and gives 1, then 4. Length 200 is cut to 64 rows, so 70 steps end at 6.
    // Going from 200 to 64 must restart too, although both use 64 rows: carrying on from 6 would
    // end at 6, not 0.
    const Phase phases[] = {{3, 3, 0}, {3, 2, 2}, {10, 1, 1}, {10, 3, 4}, {200, 70, 6}, {64, 64, 0}};
    NQFFT& fft = NQFFT::sharedNQFFT();
    for (const Case& c : cases) {
        resetAnalysis();
        fillAll(sine(20 * binWidth(), 1000));
        calculationSelectX = c.select;
        for (const Phase& p : phases) {
            *c.length = p.length;
            // The range is checked after every tick, because a counter that left it for a moment
            // could still end on the expected number.
            for (int i = 0; i < p.steps; ++i) {
                fft.timerUpdate();
                std::lock_guard tick(NQFFT::tickMutex());
                ASSERT_GE(*c.counter, 0) << c.name;
                ASSERT_LT(*c.counter, kAverageRows) << c.name;
            }
            std::lock_guard tick(NQFFT::tickMutex());
            EXPECT_EQ(*c.counter, p.counter) << c.name << " length " << p.length;
        }
    }
    resetAnalysis();
}

// Input scaling: gain table value x 0.25 (1.0 outside the table) times the
// window; reads past the end of the store repeat its last sample.
TEST(Input, GainTableAndStoreEdges)
{
    struct Case {
        int gainIndex;
        double factor;
    };
    const Case cases[] = {{0, 10.0}, {1, 5.0}, {2, 3.0}, {3, 2.0}, {4, 1.5}, {5, 1.0},
                          {6, 0.5},  {7, 0.2}, {8, 0.1}, {9, 1.0}, {-1, 1.0}, {1000, 1.0}};
    resetAnalysis(256, 'r');
    // Runs from -300 to 699, so both signs occur and neighbouring samples differ; a start that is
    // off by one changes the result.
    fillAll([](long i) { return static_cast<double>(i % 1000) - 300.0; });
    const long end = maxploop.load();
    std::vector<ComplexBin> out(256);
    for (int channel = 0; channel < 4; ++channel) {
        for (const Case& c : cases) {
            (channel == 0 ? setGain1Number : channel == 1 ? setGain2Number
                                         : channel == 2 ? setGain3Number
                                                        : setGain4Number) = c.gainIndex;
            // Four positions: an ordinary one, one with fewer than 256 samples before it, the end
            // of the store, and one beyond it. With end + 100 the block starts at end - 156, so k
            // = 200 and 255 read past the end.
            for (long index : {kIndex, 100L, end, end + 100}) {
                ASSERT_TRUE(loadWindowedInput(channel, index, 256, out.data()));
                // The block ends at index and is moved to begin at 0 when too few samples precede
                // it: index 100 reads from 0, not from -156.
                const long start = std::max(index - 256, 0L);
                for (int k : {0, 1, 200, 255}) {
                    const double v = NQSerialPort::sharedNQSerialPort().getIntFromBuffer(channel + 1, start + k);
                    // The rectangular window is 32767/32768, not 1. With gain index 5 a sample of
                    // -300 becomes 0.25 * -300 * 32767/32768, about -74.998.
                    EXPECT_DOUBLE_EQ(out[k].x, c.factor * 0.25 * (v * 32767 / 32768.0))
                        << "channel " << channel << " gain " << c.gainIndex << " index " << index << " k " << k;
                    EXPECT_EQ(out[k].y, 0.0);
                }
            }
        }
    }
    EXPECT_FALSE(loadWindowedInput(4, kIndex, 256, out.data()));
    // out has room for 256 entries only, so the call has to refuse before it writes anything.
    EXPECT_FALSE(loadWindowedInput(0, kIndex, 512, out.data())); // no window of that size
    resetAnalysis();
}

TEST(AutomaticGain, ScalesToTwentyForChannelOneAndTenForTheOthers)
{
    resetAnalysis();
    fillAll(sine(20 * binWidth(), 1000));
    calculationSelectX = 2;
    // A history of one tick makes the gain depend on the current peak alone, so the target is
    // reached on the first tick.
    AutoGain = 1;
    NQFFT& fft = NQFFT::sharedNQFFT();
    fft.timerUpdate();
    EXPECT_NEAR(binValue(0, 20), 20.0, 1e-4);
    EXPECT_NEAR(binValue(1, 20), 10.0, 1e-4);
    EXPECT_NEAR(binValue(4, 20), 10.0, 1e-4);
    // The peak list keeps the value found before scaling.
    EXPECT_GT(fft.peaks(0)[0].value, 50.0f);
    // A gain history longer than the store is cut to it.
    AutoGain = 1000;
    for (int i = 0; i < 70; ++i) fft.timerUpdate();
    std::lock_guard tick(NQFFT::tickMutex());
    EXPECT_LT(avPeakCount[0], kAverageRows);
}

TEST(Transform, LogarithmicScale)
{
    resetAnalysis();
    fillAll(sine(20 * binWidth(), 1000));
    NQFFT& fft = NQFFT::sharedNQFFT();
    fft.timerUpdate();
    std::vector<double> linear(128);
    for (int k = 0; k < 128; ++k) linear[k] = binValue(0, k);
    LOGpowerONed = 1;
    fft.timerUpdate();
    for (int k = 1; k < 128; ++k) {
        // The curve starts at 0 for 0.1, so the switch to 0 below that makes no jump: 1 gives 10
        // and 100 gives 30.
        const double expected = linear[k] >= 0.1 ? (std::log10(linear[k]) + 1.0) * 10.0 : 0.0;
        EXPECT_NEAR(binValue(0, k), expected, 1e-9) << "bin " << k;
    }
}

TEST(Transform, ComplexOnlyStepKeepsTheInputAndThePeaks)
{
    resetAnalysis();
    fillAll(sine(20 * binWidth(), 1000));
    NQFFT& fft = NQFFT::sharedNQFFT();
    fft.timerUpdate();
    const auto peaks = fft.peaks(0);
    // The 1 selects the step that yields only the complex spectrum. Buffer 0 is then left with the
    // windowed input instead of a power spectrum.
    fft.getAndfftA(kIndex + 37, 1, 0);
    EXPECT_EQ(fft.peaks(0)[0].value, peaks[0].value);
    // Hanning starts at 0, so the first loaded sample is 0; later ones are not.
    EXPECT_EQ(binValue(0, 0), 0.0);
    EXPECT_NE(binValue(0, 100), 0.0);
    // The X buffer now holds the complex spectrum: energy at bin 20.
    const ComplexBin z = bin(10, 20);
    // The sine's phase decides how the energy is split between x and y, so only the magnitude is
    // tested.
    EXPECT_GT(std::hypot(z.x, z.y), 1000.0);
}

TEST(Markers, BandModeColumnsAndTheBrainSwitchOnlyStep)
{
    resetAnalysis();
    fillAll(sine(22 * binWidth(), 1000)); // 10.3125 Hz
    fftp512Band = 1;
    NQFFT& fft = NQFFT::sharedNQFFT();
    {
        std::lock_guard lock(NQFFT::resultsMutex());
        // Cleared first, so that a write by the next step would show.
        PeakfftPower[0][0][0] = {};
    }
    fft.getAndfftA(kIndex, 0, 1);
    {
        std::lock_guard lock(NQFFT::resultsMutex());
        EXPECT_EQ(PeakfftPowerFV[0][0][0].column, 35);
        EXPECT_FLOAT_EQ(PeakfftPowerFV[0][0][0].level, PeakfftPowerFV[0][0][0].value);
        EXPECT_EQ(PeakfftPower[0][0][0].value, 0.0f); // BS 1 leaves the 3D table alone
    }
    // The same step with a last argument of 0 fills the 3D table as well.
    fft.getAndfftA(kIndex, 0, 0);
    std::lock_guard lock(NQFFT::resultsMutex());
    EXPECT_EQ(PeakfftPower[0][0][0].column, 35);
}

TEST(Transform, WindowOfAnotherSizeIsNeverRead)
{
    resetAnalysis(256);
    fillAll(sine(20 * binWidth(), 1000));
    NQFFT& fft = NQFFT::sharedNQFFT();
    fft.timerUpdate();
    const auto before = fft.peaks(0);
    fftp = 8192; // size changed, tables not yet rebuilt
    fftpX = 13;
    fft.timerUpdate();
    // The window still has 256 entries, so a tick at 8192 points has to leave the old peaks in
    // place instead of reading past it.
    EXPECT_EQ(fft.peaks(0)[0].frequency, before[0].frequency);
    NQFFT::fftinit(13, 'n');
    fft.timerUpdate();
    // The signal was made for 256 points, so its frequency is written out with that size. It is
    // still 9.375 Hz, now at bin 640.
    EXPECT_FLOAT_EQ(fft.peaks(0)[0].frequency, 20 * 120.0f / 256.0f);
}

struct CutCase {
    const char* name;
    // dcNumber and acNumber select a table entry; they are not frequencies. Entry 3 of the DC cut,
    // for example, is the 1 Hz one.
    int dcOn, dcNumber, acOn, acNumber, rate, points;
    std::vector<int> cleared; // every other bin keeps its value
};

class Cuts : public ::testing::TestWithParam<CutCase> {};

// Both ends are included; the result is empty when to is below from.
std::vector<int> range(int from, int to)
{
    std::vector<int> v;
    for (int k = from; k <= to; ++k) v.push_back(k);
    return v;
}

TEST_P(Cuts, ClearsExactlyTheseBins)
{
    const CutCase c = GetParam();
    // Non-zero everywhere, so each cleared bin shows, and different in the two arrays, which the
    // filter changes in place.
    std::vector<ComplexBin> s(c.points, ComplexBin{1.0, 1.0}), z(c.points, ComplexBin{2.0, 2.0});
    NQFFT::ACDCfilter(s.data(), z.data(), c.dcOn, c.dcNumber, c.acOn, c.acNumber, c.rate, c.points);
    std::vector<int> cleared;
    for (int k = 0; k < c.points; ++k) {
        if (s[k].x == 0.0) {
            cleared.push_back(k);
            EXPECT_EQ(z[k].x, 0.0);
            EXPECT_EQ(z[k].y, 0.0);
        }
    }
    // The bins were collected in ascending order, so the expected lists must be ascending too.
    EXPECT_EQ(cleared, c.cleared);
}

// At 120 Hz and 256 points a bin is 0.46875 Hz wide. The 1 Hz cut clears bins 0 and 1 and keeps
// bin 2 at 0.9375 Hz; the 50 Hz cut clears 48.75 to 50.625 Hz. Cuts that reach past Nyquist stop
// at points / 2 - 1. Numbers without a cut and a rate of 0 clear nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, Cuts,
    ::testing::Values(CutCase{"dc0", 1, 0, 0, 0, 120, 256, {0}},
                      CutCase{"dc01Hz", 1, 1, 0, 0, 120, 256, {}},
                      CutCase{"dc1Hz", 1, 3, 0, 0, 120, 256, {0, 1}},
                      CutCase{"dcOff", 0, 3, 0, 0, 120, 256, {}},
                      CutCase{"dcNone", 1, 11, 0, 0, 120, 256, {}},
                      CutCase{"dc64HzPastNyquist", 1, 10, 0, 0, 120, 128, range(0, 63)},
                      CutCase{"mains50", 0, 0, 1, 0, 120, 256, range(104, 108)},
                      CutCase{"mains60PastNyquist", 0, 0, 1, 1, 120, 256, range(125, 127)},
                      CutCase{"mainsNone", 0, 0, 1, 7, 120, 256, {}},
                      CutCase{"noRate", 1, 0, 1, 0, 0, 256, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Buffers, ReadsAndWritesStayInsideTheBuffers)
{
    NQFFT& fft = NQFFT::sharedNQFFT();
    // A negative position is moved to 0, for writing as for reading, while one past the end is
    // dropped on writing and reads as 0.
    fft.putcomplexDoubleToBuffer(5, -3, 7.5);
    EXPECT_EQ(fft.getcomplexDoubleFromBuffer(5, 0).x, 7.5);
    EXPECT_EQ(fft.getcomplexDoubleFromBuffer(5, -100).x, 7.5);
    fft.putcomplexDoubleToBuffer(5, 8191, 3.0);
    EXPECT_EQ(fft.getcomplexDoubleFromBuffer(5, 8191).x, 3.0);
    fft.putcomplexDoubleToBuffer(5, 8192, 4.0);   // past the end: ignored
    fft.putcomplexDoubleToBuffer(14, 0, 4.0);     // no such buffer
    fft.putcomplexDoubleToBuffer(-1, 0, 4.0);
    EXPECT_EQ(fft.getcomplexDoubleFromBuffer(5, 8192).x, 0.0);
    EXPECT_EQ(fft.getcomplexDoubleFromBuffer(14, 0).x, 0.0);
    EXPECT_EQ(fft.getcomplexDoubleFromBuffer(-1, 0).x, 0.0);
    ComplexBin out[2];
    // 8191 + 2 passes the 8192 entries, so the whole copy is refused; from 8190 the two entries
    // just fit.
    EXPECT_FALSE(fft.copyBuffer(5, 8191, 2, out));
    EXPECT_TRUE(fft.copyBuffer(5, 8190, 2, out));
    EXPECT_EQ(out[1].x, 3.0);
    // The buffers belong to the shared engine, so the two entries written here are set back to 0.
    fft.putcomplexDoubleToBuffer(5, 0, 0.0);
    fft.putcomplexDoubleToBuffer(5, 8191, 0.0);
}

} // namespace
} // namespace studio

namespace studio {
namespace {

using namespace studio::testkit;

// The outputs send from the tick's end: by then every channel's result of
// that tick is published, and a removed listener is called no more.
TEST(TickListeners, RunAfterTheTicksResultsAndStopWhenRemoved)
{
    resetAnalysis();
    fillChannel(1, sine(20 * binWidth(), 1000));
    fillChannel(4, sine(30 * binWidth(), 1000));
    NQFFT& fft = NQFFT::sharedNQFFT();
    std::vector<std::pair<float, float>> seen;
    int removedCalls = 0;
    // The listener calls peaks() from inside the tick, so this must be possible there. It also
    // holds references to locals and has to be removed before they go out of scope.
    const int kept = NQFFT::addTickListener(
        [&] { seen.emplace_back(fft.peaks(0)[0].frequency, fft.peaks(3)[0].frequency); });
    const int removed = NQFFT::addTickListener([&] { ++removedCalls; });
    NQFFT::removeTickListener(removed);
    fft.timerUpdate();
    NQFFT::removeTickListener(kept);
    fft.timerUpdate();
    // One entry from the first tick and none from the second, which ran after the removal. It must
    // hold before seen[0] is read.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FLOAT_EQ(seen[0].first, static_cast<float>(20 * binWidth()));
    EXPECT_FLOAT_EQ(seen[0].second, static_cast<float>(30 * binWidth()));
    EXPECT_EQ(fft.lastTickIndex(), ploop.load());
    EXPECT_EQ(removedCalls, 0);
}

} // namespace
} // namespace studio
