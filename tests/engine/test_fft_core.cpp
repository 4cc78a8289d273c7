/*
 * Checks the engine's spectrum code against references worked out here: a slow DFT in long double,
 * fixed window, bit-reversal and fixed-point values, and the plain path for the vector ones. The
 * tests of the engine's global state share a fixture that resets settings, window and samples;
 * they then fill recBufferP1, load or transform it, and read the complexData arrays. The remaining
 * tests mostly hand their own arrays to the functions and compare the result. Vector levels are
 * switched through a cap that outlives a single call, so a test that changes it has to put it
 * back.
 */
#include "engine/ChannelAnalysis.h"
#include "engine/EngineStore.h"
#include "engine/FFTCore.h"
#include "engine/VectorLevel.h"
#include "tests/support/VectorPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>
#include <random>
#include <vector>

using namespace engine;

namespace {

// Positive-exponent DFT, not normalised.
std::vector<std::complex<double>> naiveDFT(const std::vector<std::complex<double>>& x)
{
    // Cosine and sine are tabulated once per angle, so the double loop costs only multiplications
    // and the reference stays accurate at 8192 points.
    const size_t n = x.size();
    std::vector<long double> c(n), s(n);
    for (size_t m = 0; m < n; ++m) {
        const long double a = 2.0L * 3.141592653589793238462643383279L * static_cast<long double>(m) / n;
        c[m] = std::cos(a);
        s[m] = std::sin(a);
    }
    std::vector<std::complex<double>> out(n);
    for (size_t k = 0; k < n; ++k) {
        long double re = 0, im = 0;
        // m is j * k modulo n, kept by addition: with n = 8 and k = 3 it runs 0, 3, 6, 1, 4. Whole
        // turns do not change the angle, so the table needs only n entries.
        for (size_t j = 0, m = 0; j < n; ++j, m = (m + k) % n) {
            // This is (a + bi)(c + is) split into its parts. The plus sign on s in the imaginary
            // part is what makes the exponent positive.
            re += x[j].real() * c[m] - x[j].imag() * s[m];
            im += x[j].real() * s[m] + x[j].imag() * c[m];
        }
        out[k] = {static_cast<double>(re), static_cast<double>(im)};
    }
    return out;
}

// The engine's settings are globals, so without this reset a window, gain or filter chosen by one
// test would carry into the next.
class EngineDefaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The size and its exponent must agree: 512 is 2 to the 9th, and the same 9 goes to
        // fftinit below.
        fftp = 512;
        fftpX = 9;
        windSape = 'n';
        SampleSpeed = 120;
        // The expected spectrum values below contain this factor as a literal 1.575, so a change
        // here must be repeated there.
        scalerX = 1.575;
        LOGpowerONed = DCcutONed = ACcutONed = 0;
        setDCNumber = 0;
        setACNumber = 1;
        // Gain index 5 stands for a factor of 1.0, as the loading test shows.
        setGain1Number = setGain2Number = setGain3Number = setGain4Number = 5;
        fftinit(9, 'n');
        std::memset(recBufferP1, 0, sizeof recBufferP1);
    }
};

} // namespace

TEST(FFTJ, MatchesPositiveExponentDFTAtEverySize)
{
    // A fixed seed gives the same input on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-1000.0, 1000.0);
    for (int nn = 128; nn <= 8192; nn *= 2) {
        std::vector<std::complex<double>> x(nn);
        // FFTJ takes real and imaginary parts interleaved, hence two doubles per point.
        std::vector<double> d(2 * nn);
        for (int i = 0; i < nn; ++i) {
            x[i] = {u(rng), u(rng)};
            d[2 * i] = x[i].real();
            d[2 * i + 1] = x[i].imag();
        }
        const auto want = naiveDFT(x);
        // The transform overwrites its input, so the reference is computed from the separate copy
        // in x.
        FFTJ(d.data(), nn);
        double worst = 0;
        for (int k = 0; k < nn; ++k)
            worst = std::max(worst, std::abs(std::complex<double>(d[2 * k], d[2 * k + 1]) - want[k]));
        // The bound grows with the input range of 1000 and with the nn terms summed in a bin:
        // about 1.3e-7 at 128 points and 8.2e-6 at 8192.
        EXPECT_LT(worst, 1e-12 * 1000 * nn) << "nn=" << nn;
    }
}

TEST(FFTJ, UnalignedArrayGivesTheSameResult)
{
    // One spare double leaves room for 512 values starting at element 1.
    std::vector<double> store(2 * 256 + 1);
    double* d = store.data() + 1; // 8-byte aligned only
    std::vector<double> ref(2 * 256);
    for (int i = 0; i < 512; ++i)
        ref[i] = d[i] = std::sin(i * 0.37) * 100;
    FFTJ(ref.data(), 256);
    FFTJ(d, 256);
    for (int i = 0; i < 512; ++i)
        EXPECT_DOUBLE_EQ(d[i], ref[i]);
}

TEST(RealFFT, PacksDCAndNyquistAndMatchesDFTAtEverySize)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-1000.0, 1000.0);
    for (int n = 128; n <= 8192; n *= 2) {
        std::vector<std::complex<double>> x(n);
        std::vector<double> d(n), mag(n);
        for (int i = 0; i < n; ++i) {
            d[i] = u(rng);
            x[i] = d[i];
        }
        mag = d;
        const auto want = naiveDFT(x);
        // The size argument is n / 2, the number of complex pairs that n reals fill. Mode 1 leaves
        // the complex spectrum, mode 0 leaves magnitudes divided by n.
        RealFFT(d.data(), n / 2, 1);
        RealFFT(mag.data(), n / 2, 0);
        const double tol = 1e-12 * 1000 * n;
        // For real input, bins 0 and n / 2 have no imaginary part, so the two real values share
        // the first pair.
        EXPECT_NEAR(d[0], want[0].real(), tol) << n;
        EXPECT_NEAR(d[1], want[n / 2].real(), tol) << n;
        // Mode 0 takes the magnitude of that shared pair as if it were one complex number, so
        // entry 0 mixes both bins: values 3 and 4 would give 5 / n.
        EXPECT_NEAR(mag[0], std::hypot(want[0].real(), want[n / 2].real()) / n, tol / n) << n;
        // Bins above n / 2 mirror those below for real input and are not stored. ASSERT stops at
        // the first wrong bin instead of reporting thousands.
        for (int k = 1; k < n / 2; ++k) {
            ASSERT_NEAR(d[2 * k], want[k].real(), tol) << n << " bin " << k;
            ASSERT_NEAR(d[2 * k + 1], want[k].imag(), tol) << n << " bin " << k;
            ASSERT_NEAR(mag[2 * k], std::abs(want[k]) / n, tol / n) << n << " bin " << k;
            ASSERT_EQ(mag[2 * k + 1], 0.0);
        }
    }
}

// A worker stopped by an exit handler (as the MIDI engines' tick threads
// are) transforms until that handler has run. The handler is registered
// before the first transform ever made, so the exit handlers registered by
// what that transform set up have already run when it transforms again.
TEST(RealFFT, StillWorksWhileTheProcessExits)
{
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process: nothing transformed in it yet
    // The exit code tells where it failed: 2 for the transform before exit, 3 for the one inside
    // the handler. Code 0 can only come from the handler, which ends the process itself. The
    // checking lambda is static so that the handler, which may not capture anything, can still
    // call it.
    EXPECT_EXIT(
        {
            static const auto transformMatches = [] {
                constexpr int n = 512;
                std::vector<double> d(n);
                std::vector<std::complex<double>> x(n);
                for (int i = 0; i < n; ++i)
                    x[i] = d[i] = std::sin(i * 0.37) * 100 + (i % 7);
                const auto want = naiveDFT(x);
                RealFFT(d.data(), n / 2, 1);
                // Bin 0 is left out because its pair also carries the Nyquist value.
                for (int k = 1; k < n / 2; ++k)
                    if (std::abs(d[2 * k] - want[k].real()) > 1e-6 || std::abs(d[2 * k + 1] - want[k].imag()) > 1e-6)
                        return false;
                return true;
            };
            std::atexit([] { std::_Exit(transformMatches() ? 0 : 3); });
            if (!transformMatches())
                std::_Exit(2);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

// Every vector path the processor has against the plain one, for the real
// transform (both modes) and the complex one: the pinned results of the
// transforms hold on all paths because they are the same numbers.
class VectorPath : public ::testing::TestWithParam<VectorLevel> {};

TEST_P(VectorPath, AgreesBitForBitWithThePlainPath)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-1000.0, 1000.0);
    // The cap lasts for one transform. The level is checked first, because a cap that did not take
    // effect would compare a path with itself and pass.
    const auto run = [](VectorLevel level, auto transform) {
        const vectorpaths::Cap cap(level);
        ASSERT_EQ(vectorLevel(), level);
        transform();
    };
    // Sizes start at 4, fewer doubles than the eight an AVX-512 register holds, so short
    // transforms are covered too.
    for (int n = 4; n <= 8192; n *= 2) {
        // The complex transform of n points needs all 2 * n values; the real one uses the first n.
        std::vector<double> input(2 * n);
        for (double& v : input)
            v = u(rng);
        for (int mode : {0, 1}) {
            std::vector<double> a(input.begin(), input.begin() + n), b = a;
            run(VectorLevel::None, [&] { RealFFT(a.data(), n / 2, mode); });
            run(GetParam(), [&] { RealFFT(b.data(), n / 2, mode); });
            // Comparing bytes is stricter than ==, since it also tells 0.0 from -0.0.
            ASSERT_EQ(std::memcmp(a.data(), b.data(), sizeof(double) * n), 0) << n << " mode " << mode;
        }
        std::vector<double> a = input, b = input;
        run(VectorLevel::None, [&] { FFTJ(a.data(), n); });
        run(GetParam(), [&] { FFTJ(b.data(), n); });
        ASSERT_EQ(std::memcmp(a.data(), b.data(), sizeof(double) * 2 * n), 0) << "complex " << n;
        // The magnitudes on their own (from 2 bins, fewer than a vector holds).
        std::vector<double> m1(n), m2(n);
        run(VectorLevel::None, [&] { packedMagnitudes(input.data(), m1.data(), n / 2); });
        run(GetParam(), [&] { packedMagnitudes(input.data(), m2.data(), n / 2); });
        ASSERT_EQ(std::memcmp(m1.data(), m2.data(), sizeof(double) * n), 0) << "magnitudes " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPath, VectorPath, vectorpaths::every(), vectorpaths::name);

// VELM4_SIMD's values: a cap never raises the level above the processor's,
// and an unknown value says so and lifts the cap.
TEST(VectorSetting, ValuesCapTheLevel)
{
    // setVectorCap returns the cap it replaces, which is kept to be restored at the end.
    const VectorLevel before = setVectorCap(VectorLevel::AVX512);
    const VectorLevel cpu = cpuVectorLevel();
    struct Case {
        const char* value;
        bool understood;
        VectorLevel want;
    };
    // The expected level is the lower of cap and processor: on an AVX processor "avx2" gives AVX.
    // Names are case sensitive, so "AVX2" counts as unknown.
    const Case cases[] = {{"none", true, VectorLevel::None},
                          {"avx", true, std::min(cpu, VectorLevel::AVX)},
                          {"avx2", true, std::min(cpu, VectorLevel::AVX2)},
                          {"", true, cpu},
                          {nullptr, true, cpu},
                          {"AVX2", false, cpu},
                          {"sse9", false, cpu}};
    for (const Case& c : cases) {
        // Starting from the lowest cap makes a lifted cap visible; a setting that did nothing
        // would leave None in force.
        setVectorCap(VectorLevel::None);
        testing::internal::CaptureStderr();
        EXPECT_EQ(applyVectorSetting(c.value), c.understood) << (c.value ? c.value : "unset");
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(vectorLevel(), c.want) << (c.value ? c.value : "unset");
        if (c.understood)
            EXPECT_EQ(said, "");
        else
            EXPECT_NE(said.find(std::string("VELM4_SIMD=") + c.value + " is not one of"), std::string::npos) << said;
    }
    setVectorCap(before);
}

TEST(WindowTable, GainEntriesAndShape)
{
    struct Case {
        char letter;
        int n;
        int gain;
    };
    // The listed gains for 'r' fit 4096 / n cut to an integer, 8 at 512 and 0 at 8192. Those for
    // 'n' are twice as large before the cut, 16 at 512 and 64 at 128.
    const Case cases[] = {{'n', 512, 16}, {'r', 512, 8}, {'b', 512, 19}, {'m', 512, 14}, {'t', 512, 16},
                          {'n', 128, 64}, {'b', 8192, 1}, {'r', 8192, 0}};
    for (const Case& c : cases) {
        const TableHandle w = windtbl(c.n, c.letter);
        ASSERT_TRUE(w) << c.letter;
        // The table has one entry more than the window has points; the last one holds the gain and
        // takes no part in the symmetry check.
        ASSERT_EQ(static_cast<int>(w->size()), c.n + 1);
        EXPECT_EQ((*w)[c.n], c.gain) << c.letter << " " << c.n;
        for (int i = 0; i < c.n; ++i)
            ASSERT_EQ((*w)[i], (*w)[c.n - 1 - i]) << c.letter << " symmetric at " << i;
    }
    const TableHandle hann = windtbl(512, 'n');
    EXPECT_EQ((*hann)[0], 0);
    EXPECT_EQ((*hann)[511], 0);
    // Dividing by 511 puts the peak between entries 255 and 256, so this comes to about 32766.69
    // and is cut to 32766.
    EXPECT_EQ((*hann)[255], static_cast<int>((1 - std::cos(255 * (6.283185307 / 511))) * 0.5 * 32767));
    const TableHandle rect = windtbl(512, 'r');
    EXPECT_EQ((*rect)[100], 32767);
    // An unknown letter gives an empty handle, which must be tested before it is dereferenced.
    EXPECT_FALSE(windtbl(512, 'x'));
}

TEST(Tables, SineAndBitReversal)
{
    const TableHandle s = sintbl(9);
    ASSERT_EQ(s->size(), 512u);
    EXPECT_EQ((*s)[0], 0);
    EXPECT_EQ((*s)[128], -32767); // entry k = trunc(-sin(2 pi k / N) * 32767)
    EXPECT_EQ((*s)[384], 32767);
    // A quarter of the way to the peak's far side is 45 degrees: 0.70711 * 32767 is about 23169.8,
    // cut towards zero to -23169.
    EXPECT_EQ((*s)[64], -static_cast<int>(std::sin(64 * 3.1415926535 / 256) * 32767));

    const TableHandle full = brevtbl(8, 0);
    ASSERT_EQ(full->size(), 256u);
    // Eight bits are reversed: 00000001 becomes 10000000, which is 128, while 0xa5 reads the same
    // both ways.
    EXPECT_EQ((*full)[1], 128);
    EXPECT_EQ((*full)[0x0f], 0xf0);
    EXPECT_EQ((*full)[0xa5], 0xa5);

    const TableHandle pairs = brevtbl(3, 1); // 0 4 2 6 1 5 3 7 -> only k > rev(k) keep it
    // Index 4 pairs with 1 and index 6 with 3. Entries 1 and 3 stay 0, so a swap loop that skips
    // zeros exchanges each pair once and does not undo it.
    const std::vector<int32_t> want = {0, 0, 0, 0, 1, 0, 3, 0};
    EXPECT_EQ(std::vector<int32_t>(pairs->begin(), pairs->end()), want);
}

TEST(FixedPoint, Products)
{
    // The product is divided by 32768: 32767 * 32767 / 32768 is just above 32766 and loses its
    // fraction.
    EXPECT_EQ(imul(32767, 32767), 32766);
    EXPECT_EQ(imul(-32768, 32767), -32767);
    EXPECT_EQ(imuls(3, 4, 1), 6);
    EXPECT_EQ(imuls(3, 4, 33), 6); // shift taken modulo 32
    EXPECT_EQ(imulD(32768, 1), 1.0);
    // imulD applies the same divisor but keeps the fraction: -49152 / 32768 is -1.5.
    EXPECT_EQ(imulD(-16384, 3), -1.5);
}

TEST_F(EngineDefaults, UnknownWindowLetterKeepsTheLastValidShape)
{
    fftinit(9, 'r');
    // There is no table for 'q', yet the new size has to take effect: 2 to the 10th points plus
    // the gain entry make 1025.
    fftinit(10, 'q');
    const TableHandle w = wind.load();
    ASSERT_TRUE(w);
    ASSERT_EQ(w->size(), 1025u);
    EXPECT_EQ((*w)[0], 32767); // still rectangular, now at 1024 points
    EXPECT_EQ((*w)[1024], 4);
}

TEST_F(EngineDefaults, LoadingWindowsAndScalesTheSamplesBeforeTheIndex)
{
    fftinit(9, 'r');
    // Each sample equals its own index, so a loaded value reveals which sample it came from.
    for (int i = 0; i < 2000; ++i)
        recBufferP1[i] = i;
    struct Case {
        int index;
        int gainIndex;
        int firstSample;
        double factor;
    };
    // The load covers the 512 samples before the index, so 1000 starts at 488, and 100 is held at
    // 0 instead of going negative. Gain indices 9 and -1 lie outside the table and act as a factor
    // of 1.
    const Case cases[] = {{1000, 5, 488, 1.0}, {100, 5, 0, 1.0}, {1000, 0, 488, 10.0},
                          {1000, 9, 488, 1.0}, {1000, -1, 488, 1.0}, {1000, 8, 488, 0.1}};
    for (const Case& c : cases) {
        setGain1Number = c.gainIndex;
        getDataToBuffer(0, c.index);
        for (int j : {0, 1, 511}) {
            // Window weight, gain and a fixed 0.25 multiply the sample: 488 at factor 1 gives
            // about 121.996.
            const double v = (c.firstSample + j) * 32767.0 / 32768.0 * (c.factor * 0.25);
            EXPECT_NEAR(complexDataA[j].x, v, 1e-9) << c.index << " gain " << c.gainIndex;
            EXPECT_EQ(complexDataAX[j].x, complexDataA[j].x);
            EXPECT_EQ(complexDataA[j].y, 0.0);
        }
    }
    // The last case left gain index 8 behind, so it is set back before the two loaders are
    // compared.
    setGain1Number = 5;
    getDataToBuffer(0, 1000);
    getDataToBufferX(0, 1000);
    EXPECT_EQ(complexData0[0].x, complexDataA[0].x);
}

TEST_F(EngineDefaults, LoadingNeverReadsPastTheStore)
{
    fftinit(9, 'r');
    recBufferP1[kStoreEntries - 1] = 42;
    // An index far beyond the store is pulled back so that the last window point falls on the last
    // entry, the only one that is not zero.
    getDataToBuffer(0, 1 << 30);
    EXPECT_NEAR(complexDataA[511].x, 42 * 32767.0 / 32768.0 * 0.25, 1e-12);
}

TEST_F(EngineDefaults, CosineAmplitudeAndConstantLevel)
{
    fftinit(9, 'r');
    // cos(2 pi 128 j / 512) is exactly 1, 0, -1, 0.
    static const int pattern[4] = {1000, 0, -1000, 0};
    for (int j = 0; j < 512; ++j)
        recBufferP1[j] = pattern[j % 4];
    // Index 512 loads samples 0 to 511, and the final 0 asks for magnitudes.
    getAndfftA(512, 0);
    const double unit = (32767.0 / 32768.0) * 0.25 * 1.575;
    // A cosine splits evenly between a bin and its mirror, hence the half: about 196.87 here. A
    // whole number of cycles fits the window, so the neighbouring bin stays empty.
    EXPECT_NEAR(complexDataA[128].x, 1000 * 0.5 * unit, 1e-9);
    EXPECT_NEAR(complexDataA[127].x, 0.0, 1e-9);

    for (int j = 0; j < 512; ++j)
        recBufferP1[j] = -300;
    getAndfftA(512, 0);
    // A magnitude has no sign, so a level of -300 shows as +300 * unit, about 118.12.
    EXPECT_NEAR(complexDataA[0].x, 300 * unit, 1e-9);
    EXPECT_EQ(DCoffsetA, complexDataA[0].x);
}

TEST_F(EngineDefaults, CoherenceModeKeepsTheComplexSpectrumWithPositiveExponent)
{
    fftinit(9, 'r');
    for (int j = 0; j < 512; ++j)
        recBufferP1[j] = static_cast<int>(std::lround(10000 * std::sin(2 * std::numbers::pi * 20 * j / 512)));
    getAndfftA(512, 1);
    // A sine summed against a positive exponent gives a positive imaginary part and almost no real
    // part; a negative exponent would flip the sign.
    EXPECT_GT(complexDataAX[20].y, 1000.0);
    EXPECT_NEAR(complexDataAX[20].x, 0.0, 1e-6 * complexDataAX[20].y);
    // Entry 0 packs the plain sum and the alternating sum.
    double sum = 0, alt = 0;
    for (int j = 0; j < 512; ++j) {
        // complexDataA still holds the loaded samples in this mode, without the 1.575, so the
        // factor is applied here.
        sum += complexDataA[j].x * 1.575;
        alt += (j % 2 ? -1 : 1) * complexDataA[j].x * 1.575;
    }
    EXPECT_NEAR(complexDataAX[0].x, sum, 1e-6);
    EXPECT_NEAR(complexDataAX[0].y, alt, 1e-6);
}

TEST_F(EngineDefaults, LogPower)
{
    struct Case {
        double in;
        double out;
    };
    // The outputs follow 10 * log10(10 * v) with a floor of 0: 1.0 gives 10, and 0.05, which would
    // give about -3, gives 0.
    for (const Case c : {Case{0.05, 0.0}, Case{1.0, 10.0}, Case{10.0, 20.0}, Case{0.1, 0.0}}) {
        // A constant sample level c gives |c| * unit in bin 0 (window 'r').
        fftinit(9, 'r');
        LOGpowerONed = 1;
        std::vector<ComplexBin> a(512, ComplexBin{0, 0});
        // Real FFT of a constant v: bin 0 magnitude = v * 1.575.
        for (auto& e : a)
            e.x = c.in / 1.575;
        // The transform multiplies by 1.575, so the division above makes bin 0 equal to the case's
        // input before the logarithm.
        dofftJon(a.data(), 0, 0);
        EXPECT_NEAR(a[0].x, c.out, 1e-9) << c.in;
    }
}

TEST(BinCuts, DCAndMainsBands)
{
    struct Case {
        int dcOn, dcNumber, acOn, acNumber, rate, size;
        int firstCut, endCut; // cut bins [firstCut, endCut); all others keep 1
        // The second range is empty by default, so only the case with both filters on has to fill
        // it in.
        int firstCut2 = 0, endCut2 = 0;
    };
    // A bin is rate / size wide, 0.234375 Hz for 120 and 512. The 59 Hz edge is 251.7, cut to 251,
    // and 61 Hz would be 260, so the end stops at 256. At 128 points a bin is 0.9375 Hz, which
    // puts 45 Hz at bin 48.
    const Case cases[] = {
        {1, 3, 0, 0, 120, 512, 0, 4},
        {1, 0, 0, 0, 120, 512, 0, 1},
        {1, 6, 0, 0, 120, 512, 0, 17},
        {1, 7, 0, 0, 120, 512, 0, 0},       // no such cut
        {0, 0, 1, 0, 120, 512, 209, 217},
        {0, 0, 1, 1, 120, 512, 251, 256},   // 59-61 Hz: clamped at the Nyquist bin
        {0, 0, 1, 2, 120, 128, 48, 64},     // 45-65 Hz at 128 points stays in the spectrum
        {0, 0, 1, 9, 120, 512, 0, 0},
        {1, 3, 1, 0, 120, 512, 0, 4, 209, 217},
    };
    for (const Case& c : cases) {
        std::vector<ComplexBin> a(c.size, ComplexBin{1, 1});
        ACDCfilter(a.data(), c.dcOn, c.dcNumber, c.acOn, c.acNumber, c.rate, c.size);
        // The whole array is checked, so a write above the Nyquist bin is caught as well.
        for (int k = 0; k < c.size; ++k) {
            const bool cut = (k >= c.firstCut && k < c.endCut) || (k >= c.firstCut2 && k < c.endCut2);
            ASSERT_EQ(a[k].x, cut ? 0.0 : 1.0) << "dc " << c.dcNumber << " ac " << c.acNumber << " bin " << k;
            ASSERT_EQ(a[k].y, cut ? 0.0 : 1.0);
        }
    }
}

TEST_F(EngineDefaults, Readers)
{
    complexDataC[0] = {3, 4};
    complexDataC[5] = {6, 7};
    complexDataEX[9] = {8, 9};
    // A negative index reads entry 0, while an index or buffer number beyond the end reads as
    // zero.
    EXPECT_EQ(getcomplexDoubleFromBuffer(2, -4).x, 3);
    EXPECT_EQ(getcomplexDoubleFromBuffer(2, 5).y, 7);
    EXPECT_EQ(getcomplexDoubleFromBuffer(13, 9).x, 8);
    EXPECT_EQ(getcomplexDoubleFromBuffer(14, 9).x, 0);
    EXPECT_EQ(getcomplexDoubleFromBuffer(2, 8192).x, 0);
    // The arguments are the other way round here: index first, then buffer.
    EXPECT_EQ(complexDataX(5, 2), 6);
    EXPECT_EQ(complexDataX(9, 13), 0.0); // only buffers 0..7
}
