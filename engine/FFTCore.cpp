#include "engine/FFTCore.h"

#include "engine/ChannelAnalysis.h"
#include "engine/EngineStore.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
// GCC 12's AVX-512 headers read _mm512_undefined_pd() and warn about it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#endif

namespace engine {

int fftp = 512;
int fftpX = 9;
char windSape = 'n';
double scalerX = 1.575;
double scalerY = 0.390625;
int LOGpowerONed = 0;
int DCcutONed = 0;
int setDCNumber = 0;
int ACcutONed = 0;
int setACNumber = 1;
int setGain1Number = 5, setGain2Number = 5, setGain3Number = 5, setGain4Number = 5;
double DCoffsetA = 0, DCoffsetB = 0, DCoffsetD = 0, DCoffsetE = 0;

std::atomic<TableHandle> wind;
std::atomic<TableHandle> revs;
std::atomic<TableHandle> sine;

alignas(16) ComplexBin complexDataA[kMaxFFTPoints];
alignas(16) ComplexBin complexDataB[kMaxFFTPoints];
alignas(16) ComplexBin complexDataC[kMaxFFTPoints];
alignas(16) ComplexBin complexDataD[kMaxFFTPoints];
alignas(16) ComplexBin complexDataE[kMaxFFTPoints];
alignas(16) ComplexBin complexDataF[kMaxFFTPoints];
alignas(16) ComplexBin complexDataG[kMaxFFTPoints];
alignas(16) ComplexBin complexDataH[kMaxFFTPoints];
alignas(16) ComplexBin complexDataI[kMaxFFTPoints];
alignas(16) ComplexBin complexDataJ[kMaxFFTPoints];
alignas(16) ComplexBin complexDataAX[kMaxFFTPoints];
alignas(16) ComplexBin complexDataBX[kMaxFFTPoints];
alignas(16) ComplexBin complexDataDX[kMaxFFTPoints];
alignas(16) ComplexBin complexDataEX[kMaxFFTPoints];
alignas(16) ComplexBin complexData0[kMaxFFTPoints];
alignas(16) ComplexBin complexData1[kMaxFFTPoints];
alignas(16) ComplexBin complexData2[kMaxFFTPoints];
alignas(16) ComplexBin complexData3[kMaxFFTPoints];

namespace {

// Window letter of the last table built, used when an unknown letter arrives,
// so loading never runs without a window.
std::atomic<char> lastValidWindow{'n'};

bool isPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

} // namespace

// ---- tables -------------------------------------------------------------------

TableHandle windtbl(int n, char letter)
{
    if (n < 2 || n > kMaxFFTPoints * 2)
        return nullptr;
    auto t = std::make_shared<Table>(static_cast<size_t>(n) + 1, 0);
    Table& w = *t;
    const double theta = 6.283185307 / (n - 1);
    const int half = (n - 1) / 2;
    auto mirror = [&](auto value) {
        for (int i = 0; i <= half; ++i) {
            const int v = static_cast<int>(value(static_cast<double>(i)));
            w[i] = v;
            w[n - 1 - i] = v;
        }
    };
    switch (letter) {
    case 'b':
        mirror([&](double i) { return (0.42 - 0.5 * std::cos(i * theta) + 0.08 * std::cos(2 * i * theta)) * 32767; });
        w[n] = static_cast<int>(9752.38094848 / n);
        break;
    case 'm':
        mirror([&](double i) { return (0.54 - 0.46 * std::cos(i * theta)) * 32767; });
        w[n] = static_cast<int>(7585.185185185178 / n);
        break;
    case 'n':
        mirror([&](double i) { return (1 - std::cos(i * theta)) * 0.5 * 32767; });
        w[n] = static_cast<int>(8192.0 / n);
        break;
    case 't':
        mirror([&](double i) { return (2 * i / (n - 1)) * 32767; });
        w[n] = static_cast<int>(8192.0 / n);
        break;
    case 'r':
        std::fill(w.begin(), w.begin() + n, 32767);
        w[n] = 4096 / n;
        break;
    default:
        return nullptr;
    }
    return t;
}

TableHandle sintbl(int bits)
{
    if (bits < 1 || bits > 16)
        return nullptr;
    const int n = 1 << bits;
    const int half = n / 2;
    auto t = std::make_shared<Table>(static_cast<size_t>(n), 0);
    for (int i = 0; i < half; ++i) {
        const int s = static_cast<int>(std::sin(i * 3.1415926535 / half) * 32767);
        (*t)[half + i] = s;
        (*t)[i] = -s;
    }
    return t;
}

TableHandle brevtbl(int bits, int pairsOnly)
{
    if (bits < 1 || bits > 16)
        return nullptr;
    const int n = 1 << bits;
    auto t = std::make_shared<Table>();
    Table& r = *t;
    r.reserve(n);
    r.push_back(0);
    r.push_back(1);
    for (int d = 1; d < bits; ++d) {
        const size_t count = r.size();
        for (size_t k = 0; k < count; ++k)
            r[k] *= 2;
        for (size_t k = 0; k < count; ++k)
            r.push_back(r[k] + 1);
    }
    if (pairsOnly) {
        for (int k = n - 1; k >= 0; --k)
            if (r[k] != 0)
                r[r[k]] = 0;
    }
    return t;
}

void fftinit(int bits, char letter)
{
    bits = std::clamp(bits, 7, 13);
    const int n = 1 << bits;
    revs.store(brevtbl(bits, 1));
    sine.store(sintbl(bits));
    TableHandle w = windtbl(n, letter);
    if (w)
        lastValidWindow = letter;
    else
        w = windtbl(n, lastValidWindow);
    wind.store(std::move(w));
    for (int c = 0; c < 4; ++c) {
        avCount[c] = 0;
        avPeakCount[c] = 0;
    }
    clearAveragingRows();
}

int imul(int a, int b) { return imuls(a, b, 15); }

int imuls(int a, int b, int s)
{
    // Wrapping 32-bit product, then an arithmetic shift.
    const auto p = static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
    return p >> (s & 31);
}

double imulD(int a, int b) { return static_cast<double>(a) * static_cast<double>(b) * 3.0517578125e-05; }

double gainFactor(int index)
{
    static constexpr double factors[9] = {10, 5, 3, 2, 1.5, 1, 0.5, 0.2, 0.1};
    return (index >= 0 && index <= 8) ? factors[index] : 1.0;
}

// ---- buffers ----------------------------------------------------------------

ComplexBin* analysisBuffer(int n)
{
    static ComplexBin* const buffers[kAnalysisBuffers] = {
        complexDataA, complexDataB, complexDataC, complexDataD, complexDataE,
        complexDataF, complexDataG, complexDataH, complexDataI, complexDataJ,
        complexDataAX, complexDataBX, complexDataDX, complexDataEX};
    return (n >= 0 && n < kAnalysisBuffers) ? buffers[n] : nullptr;
}

ComplexBin* bandScratchBuffer(int channel)
{
    static ComplexBin* const buffers[4] = {complexData0, complexData1, complexData2, complexData3};
    return (channel >= 0 && channel < 4) ? buffers[channel] : nullptr;
}

namespace {

int gainIndexOf(int channel)
{
    switch (channel) {
    case 0: return setGain1Number;
    case 1: return setGain2Number;
    case 2: return setGain3Number;
    default: return setGain4Number;
    }
}

// Loads channel's windowed samples into up to two buffers. Returns false when
// nothing could be loaded (bad channel, size or no window of this size).
bool loadWindowed(int channel, int index, ComplexBin* first, ComplexBin* second)
{
    if (channel < 0 || channel > 3 || !isPowerOfTwo(fftp) || fftp > kMaxFFTPoints)
        return false;
    const TableHandle w = wind.load();
    if (!w || static_cast<int>(w->size()) < fftp + 1)
        return false;
    const int32_t* samples = recBuffer(channel + 1);
    const double g = gainFactor(gainIndexOf(channel)) * 0.25;
    int start = index - fftp;
    if (start < 0)
        start = 0;
    if (start > kStoreEntries - fftp) // never read past the store
        start = kStoreEntries - fftp;
    const int32_t* win = w->data();
    for (int j = 0; j < fftp; ++j) {
        const double v = static_cast<double>(samples[start + j]) * static_cast<double>(win[j]) * (1.0 / 32768.0) * g;
        first[j] = {v, 0.0};
        if (second)
            second[j] = {v, 0.0};
    }
    return true;
}

ComplexBin* spectrumBufferOf(int channel)
{
    static ComplexBin* const b[4] = {complexDataA, complexDataB, complexDataD, complexDataE};
    return b[channel];
}

ComplexBin* coherenceBufferOf(int channel)
{
    static ComplexBin* const b[4] = {complexDataAX, complexDataBX, complexDataDX, complexDataEX};
    return b[channel];
}

} // namespace

void getDataToBuffer(int channel, int index)
{
    if (channel < 0 || channel > 3)
        return;
    loadWindowed(channel, index, spectrumBufferOf(channel), coherenceBufferOf(channel));
}

void getDataToBufferX(int channel, int index)
{
    if (channel < 0 || channel > 3)
        return;
    loadWindowed(channel, index, bandScratchBuffer(channel), nullptr);
}

// ---- FFT ----------------------------------------------------------------------
// Iterative decimation in time. The first pass reads the input in bit-reversed
// order straight into an aligned scratch array; radix-4 passes (three twiddle
// products per four points) follow over precomputed twiddles. Every path does
// the same operations per element, so the SSE2, AVX and AVX-512 paths agree bit
// for bit.

namespace {

constexpr int kMaxBits = 13;

struct Plan {
    // Twiddle m = h + j stands for exp(+i pi j / h), h = 1, 2 .. 4096, j < h,
    // stored as (wr, wr) in r[2m..2m+1] and (-wi, wi) in i[2m..2m+1];
    // r3/i3 hold exp(+3 i pi j / h) at the same index.
    alignas(64) double r[2 * kMaxFFTPoints];
    alignas(64) double i[2 * kMaxFFTPoints];
    alignas(64) double r3[2 * kMaxFFTPoints];
    alignas(64) double i3[2 * kMaxFFTPoints];
    // Bit reversal per size.
    std::vector<uint16_t> rev[kMaxBits + 1];

    Plan()
    {
        auto put = [](double* re, double* im, int m, double a) {
            re[2 * m] = re[2 * m + 1] = std::cos(a);
            im[2 * m] = -std::sin(a);
            im[2 * m + 1] = std::sin(a);
        };
        put(r, i, 0, 0.0);
        put(r3, i3, 0, 0.0);
        for (int h = 1; h < kMaxFFTPoints; h *= 2) {
            for (int j = 0; j < h; ++j) {
                put(r, i, h + j, 3.141592653589793 * j / h);
                put(r3, i3, h + j, 3.0 * 3.141592653589793 * j / h);
            }
        }
        for (int bits = 0; bits <= kMaxBits; ++bits) {
            const int n = 1 << bits;
            rev[bits].resize(n);
            for (int k = 0; k < n; ++k) {
                int v = 0;
                for (int b = 0; b < bits; ++b)
                    if (k & (1 << b))
                        v |= 1 << (bits - 1 - b);
                rev[bits][k] = static_cast<uint16_t>(v);
            }
        }
    }
};

// Widest vector unit of the CPU: 0 none beyond SSE2, 1 AVX, 2 AVX-512F.
int cpuVectorLevel()
{
#if defined(__x86_64__) && defined(__GNUC__)
    static const int level = __builtin_cpu_supports("avx512f") ? 2 : __builtin_cpu_supports("avx") ? 1 : 0;
    return level;
#else
    return 0;
#endif
}

std::atomic<bool> allowAVX{true};

int vectorLevel() { return allowAVX.load(std::memory_order_relaxed) ? cpuVectorLevel() : 0; }

const Plan& plan()
{
    static const Plan p;
    return p;
}

int log2Of(int n)
{
    int b = 0;
    while ((1 << b) < n)
        ++b;
    return b;
}

#if defined(__SSE2__)
using V2 = __m128d;
inline V2 cmul2(V2 a, const double* r, const double* i)
{
    const V2 swapped = _mm_shuffle_pd(a, a, 1);
    return _mm_add_pd(_mm_mul_pd(a, _mm_load_pd(r)), _mm_mul_pd(swapped, _mm_load_pd(i)));
}
inline V2 mulI2(V2 a) { return _mm_xor_pd(_mm_shuffle_pd(a, a, 1), _mm_set_pd(0.0, -0.0)); }
inline V2 conj2(V2 a) { return _mm_xor_pd(a, _mm_set_pd(-0.0, 0.0)); }
inline V2 loadu2(const double* p) { return _mm_loadu_pd(p); }
inline void storeu2(double* p, V2 a) { _mm_storeu_pd(p, a); }
#else
struct V2 {
    double re, im;
};
inline V2 _mm_load_pd(const double* p) { return {p[0], p[1]}; }
inline void _mm_store_pd(double* p, V2 a)
{
    p[0] = a.re;
    p[1] = a.im;
}
inline V2 _mm_add_pd(V2 a, V2 b) { return {a.re + b.re, a.im + b.im}; }
inline V2 _mm_sub_pd(V2 a, V2 b) { return {a.re - b.re, a.im - b.im}; }
inline V2 _mm_mul_pd(V2 a, V2 b) { return {a.re * b.re, a.im * b.im}; }
inline V2 _mm_set1_pd(double v) { return {v, v}; }
inline V2 cmul2(V2 a, const double* r, const double* i) { return {a.re * r[0] + a.im * i[0], a.im * r[1] + a.re * i[1]}; }
inline V2 mulI2(V2 a) { return {-a.im, a.re}; }
inline V2 conj2(V2 a) { return {a.re, -a.im}; }
inline V2 loadu2(const double* p) { return {p[0], p[1]}; }
inline void storeu2(double* p, V2 a) { _mm_store_pd(p, a); }
#endif

// First pass from `in` (bit-reversed reads) into `out`: radix-4 with trivial
// twiddles for an even number of bits, radix-8 for an odd one (radix-2 for 2
// points). Returns the quarter size of the first radix-4 pass to follow.
int firstPass(const double* in, double* out, int nn, int bits, const Plan& p)
{
    const uint16_t* rv = p.rev[bits].data();
    if (bits == 1) {
        const V2 a = loadu2(in), b = loadu2(in + 2);
        _mm_store_pd(out, _mm_add_pd(a, b));
        _mm_store_pd(out + 2, _mm_sub_pd(a, b));
        return 2;
    }
    if (bits % 2) {
        const int e = nn / 8;
        const double* r1 = p.r + 2 * 5; // exp(i pi / 4)
        const double* i1 = p.i + 2 * 5;
        const double* r3 = p.r + 2 * 7; // exp(3 i pi / 4)
        const double* i3 = p.i + 2 * 7;
        for (int k = 0; k < nn; k += 8) {
            const double* x = in + 2 * rv[k];
            const V2 a0 = loadu2(x), a1 = loadu2(x + 2 * 4 * e), a2 = loadu2(x + 2 * 2 * e), a3 = loadu2(x + 2 * 6 * e);
            const V2 a4 = loadu2(x + 2 * e), a5 = loadu2(x + 2 * 5 * e), a6 = loadu2(x + 2 * 3 * e), a7 = loadu2(x + 2 * 7 * e);
            const V2 b0 = _mm_add_pd(a0, a1), b1 = _mm_sub_pd(a0, a1), b2 = _mm_add_pd(a2, a3), b3 = _mm_sub_pd(a2, a3);
            const V2 b4 = _mm_add_pd(a4, a5), b5 = _mm_sub_pd(a4, a5), b6 = _mm_add_pd(a6, a7), b7 = _mm_sub_pd(a6, a7);
            const V2 ib3 = mulI2(b3), ib7 = mulI2(b7);
            const V2 c0 = _mm_add_pd(b0, b2), c2 = _mm_sub_pd(b0, b2), c1 = _mm_add_pd(b1, ib3), c3 = _mm_sub_pd(b1, ib3);
            const V2 c4 = _mm_add_pd(b4, b6), c6 = _mm_sub_pd(b4, b6), c5 = _mm_add_pd(b5, ib7), c7 = _mm_sub_pd(b5, ib7);
            const V2 t5 = cmul2(c5, r1, i1), t6 = mulI2(c6), t7 = cmul2(c7, r3, i3);
            double* o = out + 2 * k;
            _mm_store_pd(o, _mm_add_pd(c0, c4));
            _mm_store_pd(o + 8, _mm_sub_pd(c0, c4));
            _mm_store_pd(o + 2, _mm_add_pd(c1, t5));
            _mm_store_pd(o + 10, _mm_sub_pd(c1, t5));
            _mm_store_pd(o + 4, _mm_add_pd(c2, t6));
            _mm_store_pd(o + 12, _mm_sub_pd(c2, t6));
            _mm_store_pd(o + 6, _mm_add_pd(c3, t7));
            _mm_store_pd(o + 14, _mm_sub_pd(c3, t7));
        }
        return 8;
    }
    const int q1 = nn / 2, q2 = nn / 4, q3 = 3 * nn / 4;
    for (int k = 0; k < nn; k += 4) {
        const int s = rv[k];
        const V2 a0 = loadu2(in + 2 * s);
        const V2 a1 = loadu2(in + 2 * (s + q1));
        const V2 a2 = loadu2(in + 2 * (s + q2));
        const V2 a3 = loadu2(in + 2 * (s + q3));
        const V2 s01 = _mm_add_pd(a0, a1), d01 = _mm_sub_pd(a0, a1);
        const V2 s23 = _mm_add_pd(a2, a3), d23 = mulI2(_mm_sub_pd(a2, a3));
        double* x = out + 2 * k;
        _mm_store_pd(x, _mm_add_pd(s01, s23));
        _mm_store_pd(x + 4, _mm_sub_pd(s01, s23));
        _mm_store_pd(x + 2, _mm_add_pd(d01, d23));
        _mm_store_pd(x + 6, _mm_sub_pd(d01, d23));
    }
    return 4;
}

// Radix-4 pass over blocks of 4q: positions j, j+q, j+2q, j+3q hold the
// q-point transforms of the sample classes 0, 2, 1, 3 (mod 4).
void radix4Pass(double* d, int nn, int q, const Plan& p)
{
    const double* r1 = p.r + 2 * q; // w^2 = exp(i pi j / q)
    const double* i1 = p.i + 2 * q;
    const double* r2 = p.r + 4 * q; // w = exp(i pi j / 2q)
    const double* i2 = p.i + 4 * q;
    const double* r3 = p.r3 + 4 * q; // w^3
    const double* i3 = p.i3 + 4 * q;
    for (int blk = 0; blk < nn; blk += 4 * q) {
        double* x0 = d + 2 * blk;
        double* x1 = x0 + 2 * q;
        double* x2 = x1 + 2 * q;
        double* x3 = x2 + 2 * q;
        for (int j = 0; j < 2 * q; j += 2) {
            const V2 u0 = _mm_load_pd(x0 + j);
            const V2 u2 = cmul2(_mm_load_pd(x1 + j), r1 + j, i1 + j);
            const V2 u1 = cmul2(_mm_load_pd(x2 + j), r2 + j, i2 + j);
            const V2 u3 = cmul2(_mm_load_pd(x3 + j), r3 + j, i3 + j);
            const V2 s02 = _mm_add_pd(u0, u2), d02 = _mm_sub_pd(u0, u2);
            const V2 s13 = _mm_add_pd(u1, u3), d13 = mulI2(_mm_sub_pd(u1, u3));
            _mm_store_pd(x0 + j, _mm_add_pd(s02, s13));
            _mm_store_pd(x2 + j, _mm_sub_pd(s02, s13));
            _mm_store_pd(x1 + j, _mm_add_pd(d02, d13));
            _mm_store_pd(x3 + j, _mm_sub_pd(d02, d13));
        }
    }
}

#if defined(__x86_64__) && defined(__GNUC__) && defined(__SSE2__)
#define VELM_HAVE_AVX 1
// The same pass two complex values at a time.
__attribute__((target("avx"))) void radix4PassAVX(double* d, int nn, int q, const Plan& p)
{
    const double* r1 = p.r + 2 * q;
    const double* i1 = p.i + 2 * q;
    const double* r2 = p.r + 4 * q;
    const double* i2 = p.i + 4 * q;
    const double* r3 = p.r3 + 4 * q;
    const double* i3 = p.i3 + 4 * q;
    const __m256d sign = _mm256_set_pd(0.0, -0.0, 0.0, -0.0);
#define CMUL4(a, rr, ii)                                                                                               \
    _mm256_add_pd(_mm256_mul_pd((a), _mm256_load_pd(rr)), _mm256_mul_pd(_mm256_permute_pd((a), 5), _mm256_load_pd(ii)))
    for (int blk = 0; blk < nn; blk += 4 * q) {
        double* x0 = d + 2 * blk;
        double* x1 = x0 + 2 * q;
        double* x2 = x1 + 2 * q;
        double* x3 = x2 + 2 * q;
        for (int j = 0; j < 2 * q; j += 4) {
            const __m256d a1 = _mm256_load_pd(x1 + j);
            const __m256d a2 = _mm256_load_pd(x2 + j);
            const __m256d a3 = _mm256_load_pd(x3 + j);
            const __m256d u0 = _mm256_load_pd(x0 + j);
            const __m256d u2 = CMUL4(a1, r1 + j, i1 + j);
            const __m256d u1 = CMUL4(a2, r2 + j, i2 + j);
            const __m256d u3 = CMUL4(a3, r3 + j, i3 + j);
            const __m256d s02 = _mm256_add_pd(u0, u2), d02 = _mm256_sub_pd(u0, u2);
            const __m256d s13 = _mm256_add_pd(u1, u3);
            const __m256d t13 = _mm256_sub_pd(u1, u3);
            const __m256d d13 = _mm256_xor_pd(_mm256_permute_pd(t13, 5), sign);
            _mm256_store_pd(x0 + j, _mm256_add_pd(s02, s13));
            _mm256_store_pd(x2 + j, _mm256_sub_pd(s02, s13));
            _mm256_store_pd(x1 + j, _mm256_add_pd(d02, d13));
            _mm256_store_pd(x3 + j, _mm256_sub_pd(d02, d13));
        }
    }
#undef CMUL4
}

// The same pass four complex values at a time.
__attribute__((target("avx512f"))) void radix4PassAVX512(double* d, int nn, int q, const Plan& p)
{
    const double* r1 = p.r + 2 * q;
    const double* i1 = p.i + 2 * q;
    const double* r2 = p.r + 4 * q;
    const double* i2 = p.i + 4 * q;
    const double* r3 = p.r3 + 4 * q;
    const double* i3 = p.i3 + 4 * q;
    const __m512i sign = _mm512_set_epi64(0, INT64_MIN, 0, INT64_MIN, 0, INT64_MIN, 0, INT64_MIN);
#define CMUL8(a, rr, ii)                                                                                               \
    _mm512_add_pd(_mm512_mul_pd((a), _mm512_load_pd(rr)), _mm512_mul_pd(_mm512_shuffle_pd((a), (a), 0x55), _mm512_load_pd(ii)))
    for (int blk = 0; blk < nn; blk += 4 * q) {
        double* x0 = d + 2 * blk;
        double* x1 = x0 + 2 * q;
        double* x2 = x1 + 2 * q;
        double* x3 = x2 + 2 * q;
        for (int j = 0; j < 2 * q; j += 8) {
            const __m512d u0 = _mm512_load_pd(x0 + j);
            const __m512d u2 = CMUL8(_mm512_load_pd(x1 + j), r1 + j, i1 + j);
            const __m512d u1 = CMUL8(_mm512_load_pd(x2 + j), r2 + j, i2 + j);
            const __m512d u3 = CMUL8(_mm512_load_pd(x3 + j), r3 + j, i3 + j);
            const __m512d s02 = _mm512_add_pd(u0, u2), d02 = _mm512_sub_pd(u0, u2);
            const __m512d s13 = _mm512_add_pd(u1, u3);
            const __m512d t13 = _mm512_sub_pd(u1, u3);
            const __m512d d13 = _mm512_castsi512_pd(
                _mm512_xor_si512(_mm512_castpd_si512(_mm512_shuffle_pd(t13, t13, 0x55)), sign));
            _mm512_store_pd(x0 + j, _mm512_add_pd(s02, s13));
            _mm512_store_pd(x2 + j, _mm512_sub_pd(s02, s13));
            _mm512_store_pd(x1 + j, _mm512_add_pd(d02, d13));
            _mm512_store_pd(x3 + j, _mm512_sub_pd(d02, d13));
        }
    }
#undef CMUL8
}
// Four complex values (one per lane of each input) regrouped: out[l] holds
// lane l of a, b, c and d in that order.
__attribute__((target("avx512f"))) inline void transpose4(__m512d a, __m512d b, __m512d c, __m512d d, __m512d* out)
{
    const __m512d t0 = _mm512_shuffle_f64x2(a, b, 0x44), t1 = _mm512_shuffle_f64x2(a, b, 0xEE);
    const __m512d t2 = _mm512_shuffle_f64x2(c, d, 0x44), t3 = _mm512_shuffle_f64x2(c, d, 0xEE);
    out[0] = _mm512_shuffle_f64x2(t0, t2, 0x88);
    out[1] = _mm512_shuffle_f64x2(t0, t2, 0xDD);
    out[2] = _mm512_shuffle_f64x2(t1, t3, 0x88);
    out[3] = _mm512_shuffle_f64x2(t1, t3, 0xDD);
}

// Complex values at p + 2 * s[l] in lane l.
__attribute__((target("avx512f"))) inline __m512d gather4(const double* p, const int* s)
{
    const __m256d lo = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(p + 2 * s[0])), _mm_loadu_pd(p + 2 * s[1]), 1);
    const __m256d hi = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(p + 2 * s[2])), _mm_loadu_pd(p + 2 * s[3]), 1);
    return _mm512_insertf64x4(_mm512_castpd256_pd512(lo), hi, 1);
}

// firstPass and the radix-4 pass after it in one sweep: each step gathers
// four first-pass groups (one per lane), runs their butterflies, regroups
// them and runs the next pass over the four groups, writing 4 * G values in
// order. The operations per element are those of the two passes. Needs nn >= 32.
__attribute__((target("avx512f"))) int firstPassesAVX512(const double* in, double* out, int nn, int bits,
                                                           const Plan& p)
{
    const uint16_t* rv = p.rev[bits].data();
    const __m512i sign = _mm512_set_epi64(0, INT64_MIN, 0, INT64_MIN, 0, INT64_MIN, 0, INT64_MIN);
#define MULI8(a) _mm512_castsi512_pd(_mm512_xor_si512(_mm512_castpd_si512(_mm512_shuffle_pd((a), (a), 0x55)), sign))
#define CMUL8(a, rr, ii)                                                                                               \
    _mm512_add_pd(_mm512_mul_pd((a), _mm512_load_pd(rr)), _mm512_mul_pd(_mm512_shuffle_pd((a), (a), 0x55), _mm512_load_pd(ii)))
    // Radix-4 butterfly of the second pass over x0..x3 with twiddles at offset j.
#define PASS2(x0, x1, x2, x3, q, j, o)                                                                                 \
    do {                                                                                                               \
        const __m512d u0 = (x0);                                                                                       \
        const __m512d u2 = CMUL8((x1), p.r + 2 * (q) + (j), p.i + 2 * (q) + (j));                                      \
        const __m512d u1 = CMUL8((x2), p.r + 4 * (q) + (j), p.i + 4 * (q) + (j));                                      \
        const __m512d u3 = CMUL8((x3), p.r3 + 4 * (q) + (j), p.i3 + 4 * (q) + (j));                                    \
        const __m512d s02 = _mm512_add_pd(u0, u2), d02 = _mm512_sub_pd(u0, u2);                                        \
        const __m512d s13 = _mm512_add_pd(u1, u3), d13 = MULI8(_mm512_sub_pd(u1, u3));                                 \
        _mm512_store_pd((o) + (j), _mm512_add_pd(s02, s13));                                                           \
        _mm512_store_pd((o) + 4 * (q) + (j), _mm512_sub_pd(s02, s13));                                                 \
        _mm512_store_pd((o) + 2 * (q) + (j), _mm512_add_pd(d02, d13));                                                 \
        _mm512_store_pd((o) + 6 * (q) + (j), _mm512_sub_pd(d02, d13));                                                 \
    } while (0)
    __m512d g[8];
    int s[4];
    if (bits % 2) {
        const int e = nn / 8;
        const double* rr1 = p.r + 2 * 5; // exp(i pi / 4)
        const double* ii1 = p.i + 2 * 5;
        const double* rr3 = p.r + 2 * 7; // exp(3 i pi / 4)
        const double* ii3 = p.i + 2 * 7;
        const __m512d r1 = _mm512_set_pd(rr1[1], rr1[0], rr1[1], rr1[0], rr1[1], rr1[0], rr1[1], rr1[0]);
        const __m512d i1 = _mm512_set_pd(ii1[1], ii1[0], ii1[1], ii1[0], ii1[1], ii1[0], ii1[1], ii1[0]);
        const __m512d r3 = _mm512_set_pd(rr3[1], rr3[0], rr3[1], rr3[0], rr3[1], rr3[0], rr3[1], rr3[0]);
        const __m512d i3 = _mm512_set_pd(ii3[1], ii3[0], ii3[1], ii3[0], ii3[1], ii3[0], ii3[1], ii3[0]);
        for (int k = 0; k < nn; k += 32) {
            for (int l = 0; l < 4; ++l)
                s[l] = rv[k + 8 * l];
            const __m512d a0 = gather4(in, s), a1 = gather4(in + 2 * 4 * e, s);
            const __m512d a2 = gather4(in + 2 * 2 * e, s), a3 = gather4(in + 2 * 6 * e, s);
            const __m512d a4 = gather4(in + 2 * e, s), a5 = gather4(in + 2 * 5 * e, s);
            const __m512d a6 = gather4(in + 2 * 3 * e, s), a7 = gather4(in + 2 * 7 * e, s);
            const __m512d b0 = _mm512_add_pd(a0, a1), b1 = _mm512_sub_pd(a0, a1);
            const __m512d b2 = _mm512_add_pd(a2, a3), b3 = _mm512_sub_pd(a2, a3);
            const __m512d b4 = _mm512_add_pd(a4, a5), b5 = _mm512_sub_pd(a4, a5);
            const __m512d b6 = _mm512_add_pd(a6, a7), b7 = _mm512_sub_pd(a6, a7);
            const __m512d ib3 = MULI8(b3), ib7 = MULI8(b7);
            const __m512d c0 = _mm512_add_pd(b0, b2), c2 = _mm512_sub_pd(b0, b2);
            const __m512d c1 = _mm512_add_pd(b1, ib3), c3 = _mm512_sub_pd(b1, ib3);
            const __m512d c4 = _mm512_add_pd(b4, b6), c6 = _mm512_sub_pd(b4, b6);
            const __m512d c5 = _mm512_add_pd(b5, ib7), c7 = _mm512_sub_pd(b5, ib7);
            const __m512d t5 = _mm512_add_pd(_mm512_mul_pd(c5, r1), _mm512_mul_pd(_mm512_shuffle_pd(c5, c5, 0x55), i1));
            const __m512d t6 = MULI8(c6);
            const __m512d t7 = _mm512_add_pd(_mm512_mul_pd(c7, r3), _mm512_mul_pd(_mm512_shuffle_pd(c7, c7, 0x55), i3));
            // g[2l] and g[2l + 1]: values 0..3 and 4..7 of group l.
            __m512d lo[4], hi[4];
            transpose4(_mm512_add_pd(c0, c4), _mm512_add_pd(c1, t5), _mm512_add_pd(c2, t6), _mm512_add_pd(c3, t7), lo);
            transpose4(_mm512_sub_pd(c0, c4), _mm512_sub_pd(c1, t5), _mm512_sub_pd(c2, t6), _mm512_sub_pd(c3, t7), hi);
            double* o = out + 2 * k;
            PASS2(lo[0], lo[1], lo[2], lo[3], 8, 0, o);
            PASS2(hi[0], hi[1], hi[2], hi[3], 8, 8, o);
        }
        return 32;
    }
    const int q1 = nn / 2, q2 = nn / 4, q3 = 3 * nn / 4;
    for (int k = 0; k < nn; k += 16) {
        for (int l = 0; l < 4; ++l)
            s[l] = rv[k + 4 * l];
        const __m512d a0 = gather4(in, s), a1 = gather4(in + 2 * q1, s);
        const __m512d a2 = gather4(in + 2 * q2, s), a3 = gather4(in + 2 * q3, s);
        const __m512d s01 = _mm512_add_pd(a0, a1), d01 = _mm512_sub_pd(a0, a1);
        const __m512d s23 = _mm512_add_pd(a2, a3), d23 = MULI8(_mm512_sub_pd(a2, a3));
        transpose4(_mm512_add_pd(s01, s23), _mm512_add_pd(d01, d23), _mm512_sub_pd(s01, s23), _mm512_sub_pd(d01, d23), g);
        PASS2(g[0], g[1], g[2], g[3], 4, 0, out + 2 * k);
    }
#undef PASS2
#undef CMUL8
#undef MULI8
    return 16;
}

#endif

#ifdef VELM_HAVE_AVX
// The real-FFT separation of RealFFT for bins k, k+1 at a time, from z into
// data; returns the first bin left to do.
__attribute__((target("avx"))) int separateAVX(const double* z, double* data, int M, const Plan& p)
{
    const double* wr = p.r + 2 * M;
    const double* wi = p.i + 2 * M;
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256d halfSplit = _mm256_set_pd(-0.5, 0.5, -0.5, 0.5);
    const __m256d conjSign = _mm256_set_pd(-0.0, 0.0, -0.0, 0.0);
    int k = 1;
    for (; k + 1 < M / 2; k += 2) {
        const __m256d a = _mm256_loadu_pd(z + 2 * k);
        const __m256d bm = _mm256_loadu_pd(z + 2 * (M - k - 1));
        const __m256d bc = _mm256_xor_pd(_mm256_permute2f128_pd(bm, bm, 1), conjSign);
        const __m256d h1 = _mm256_mul_pd(half, _mm256_add_pd(a, bc));
        const __m256d dd = _mm256_sub_pd(a, bc);
        const __m256d h2 = _mm256_mul_pd(_mm256_permute_pd(dd, 5), halfSplit);
        const __m256d t = _mm256_add_pd(_mm256_mul_pd(h2, _mm256_loadu_pd(wr + 2 * k)),
                                        _mm256_mul_pd(_mm256_permute_pd(h2, 5), _mm256_loadu_pd(wi + 2 * k)));
        _mm256_storeu_pd(data + 2 * k, _mm256_add_pd(h1, t));
        const __m256d om = _mm256_xor_pd(_mm256_sub_pd(h1, t), conjSign);
        _mm256_storeu_pd(data + 2 * (M - k - 1), _mm256_permute2f128_pd(om, om, 1));
    }
    return k;
}

// separateAVX for four bins at a time.
__attribute__((target("avx512f"))) int separateAVX512(const double* z, double* data, int M, const Plan& p)
{
    const double* wr = p.r + 2 * M;
    const double* wi = p.i + 2 * M;
    const __m512d half = _mm512_set1_pd(0.5);
    const __m512d halfSplit = _mm512_set_pd(-0.5, 0.5, -0.5, 0.5, -0.5, 0.5, -0.5, 0.5);
    const __m512i conjSign = _mm512_set_epi64(INT64_MIN, 0, INT64_MIN, 0, INT64_MIN, 0, INT64_MIN, 0);
#define CONJ8(a) _mm512_castsi512_pd(_mm512_xor_si512(_mm512_castpd_si512(a), conjSign))
    int k = 1;
    for (; k + 3 < M / 2; k += 4) {
        const __m512d a = _mm512_loadu_pd(z + 2 * k);
        const __m512d bm = _mm512_loadu_pd(z + 2 * (M - k - 3));
        const __m512d bc = CONJ8(_mm512_shuffle_f64x2(bm, bm, 0x1B));
        const __m512d h1 = _mm512_mul_pd(half, _mm512_add_pd(a, bc));
        const __m512d dd = _mm512_sub_pd(a, bc);
        const __m512d h2 = _mm512_mul_pd(_mm512_shuffle_pd(dd, dd, 0x55), halfSplit);
        const __m512d t = _mm512_add_pd(_mm512_mul_pd(h2, _mm512_loadu_pd(wr + 2 * k)),
                                        _mm512_mul_pd(_mm512_shuffle_pd(h2, h2, 0x55), _mm512_loadu_pd(wi + 2 * k)));
        _mm512_storeu_pd(data + 2 * k, _mm512_add_pd(h1, t));
        const __m512d om = CONJ8(_mm512_sub_pd(h1, t));
        _mm512_storeu_pd(data + 2 * (M - k - 3), _mm512_shuffle_f64x2(om, om, 0x1B));
    }
#undef CONJ8
    return k;
}
#endif

// Transform of nn complex values from `in` into the aligned array `out`.
void complexFFT(const double* in, double* out, int nn, const Plan& p)
{
    const int bits = log2Of(nn);
    [[maybe_unused]] const int level = vectorLevel();
    int first;
#ifdef VELM_HAVE_AVX
    if (level >= 2 && nn >= 32)
        first = firstPassesAVX512(in, out, nn, bits, p);
    else
#endif
        first = firstPass(in, out, nn, bits, p);
    int q = first;
#ifdef VELM_HAVE_AVX
    if (level >= 2) {
        // Passes whose blocks fit in the first-level cache run block by block
        // (the same operations in another order), the rest over the whole array.
        constexpr int kBlock = 1024;
        if (nn > kBlock) {
            int qb = q;
            for (int b = 0; b < nn; b += kBlock)
                for (qb = q; 4 * qb <= kBlock; qb *= 4)
                    radix4PassAVX512(out + 2 * b, kBlock, qb, p);
            q = qb;
        }
        for (; q < nn; q *= 4)
            radix4PassAVX512(out, nn, q, p);
        return;
    }
#endif
    for (; q < nn; q *= 4) {
#ifdef VELM_HAVE_AVX
        if (level >= 1) {
            radix4PassAVX(out, nn, q, p);
            continue;
        }
#endif
        radix4Pass(out, nn, q, p);
    }
}

} // namespace

bool allowFFTVectorExtensions(bool allow) { return allowAVX.exchange(allow); }

bool vectorExtensionsAllowed() { return allowAVX.load(std::memory_order_relaxed); }

void FFTJ(double* data, int nn)
{
    if (!data || nn < 2 || nn > kMaxFFTPoints || !isPowerOfTwo(nn))
        return;
    alignas(64) double scratch[2 * kMaxFFTPoints];
    complexFFT(data, scratch, nn, plan());
    std::memcpy(data, scratch, sizeof(double) * 2 * nn);
}

void RealFFT(double* data, int M, int mode)
{
    if (!data || M < 2 || 2 * M > kMaxFFTPoints || !isPowerOfTwo(M))
        return;
    const Plan& p = plan();
    alignas(64) double z[kMaxFFTPoints];
    complexFFT(data, z, M, p);
    // Two-for-one separation with w = exp(i pi k / M):
    // X_k = H1 + w H2, X_{M-k} = conj(H1 - w H2),
    // H1 = (Z_k + conj Z_{M-k}) / 2, H2 = -i (Z_k - conj Z_{M-k}) / 2.
    const double* wr = p.r + 2 * M;
    const double* wi = p.i + 2 * M;
    const V2 halfPos = _mm_set1_pd(0.5);
#if defined(__SSE2__)
    const V2 halfSplit = _mm_set_pd(-0.5, 0.5);
#endif
    int k = 1;
#ifdef VELM_HAVE_AVX
    const int level = vectorLevel();
    if (level >= 2)
        k = separateAVX512(z, data, M, p);
    else if (level >= 1)
        k = separateAVX(z, data, M, p);
#endif
    for (; k < M / 2; ++k) {
        const V2 a = _mm_load_pd(z + 2 * k);
        const V2 bc = conj2(_mm_load_pd(z + 2 * (M - k)));
        const V2 h1 = _mm_mul_pd(halfPos, _mm_add_pd(a, bc));
        const V2 dd = _mm_sub_pd(a, bc); // (ar - br, ai + bi)
#if defined(__SSE2__)
        const V2 h2 = _mm_mul_pd(_mm_shuffle_pd(dd, dd, 1), halfSplit);
#else
        const V2 h2 = {dd.im * 0.5, dd.re * -0.5};
#endif
        const V2 t = cmul2(h2, wr + 2 * k, wi + 2 * k);
        storeu2(data + 2 * k, _mm_add_pd(h1, t));
        storeu2(data + 2 * (M - k), conj2(_mm_sub_pd(h1, t)));
    }
    data[0] = z[0] + z[1]; // X_0
    data[1] = z[0] - z[1]; // X_N/2
    data[M] = z[M];        // X_M/2 needs no separation
    data[M + 1] = z[M + 1];
    if (mode == 0)
        packedMagnitudes(data, data, M);
}

#ifdef VELM_HAVE_AVX
namespace {
// packedMagnitudes eight bins at a time; returns the first bin left to do.
// 2M is a power of two, so multiplying by its reciprocal is the division.
__attribute__((target("avx512f"))) int packedMagnitudesAVX512(const double* data, double* out, int M)
{
    const __m512i evens = _mm512_set_epi64(14, 12, 10, 8, 6, 4, 2, 0);
    const __m512i odds = _mm512_set_epi64(15, 13, 11, 9, 7, 5, 3, 1);
    const __m512i lowHalf = _mm512_set_epi64(11, 3, 10, 2, 9, 1, 8, 0);
    const __m512i highHalf = _mm512_set_epi64(15, 7, 14, 6, 13, 5, 12, 4);
    const __m512d inv = _mm512_set1_pd(1.0 / (2.0 * M)), zero = _mm512_setzero_pd();
    int k = 0;
    for (; k + 8 <= M; k += 8) {
        const __m512d a = _mm512_loadu_pd(data + 2 * k), b = _mm512_loadu_pd(data + 2 * k + 8);
        const __m512d re = _mm512_permutex2var_pd(a, evens, b), im = _mm512_permutex2var_pd(a, odds, b);
        const __m512d m =
            _mm512_mul_pd(_mm512_sqrt_pd(_mm512_add_pd(_mm512_mul_pd(re, re), _mm512_mul_pd(im, im))), inv);
        _mm512_storeu_pd(out + 2 * k, _mm512_permutex2var_pd(m, lowHalf, zero));
        _mm512_storeu_pd(out + 2 * k + 8, _mm512_permutex2var_pd(m, highHalf, zero));
    }
    return k;
}
} // namespace
#endif

void packedMagnitudes(const double* data, double* out, int M)
{
    {
        const double n = 2.0 * M;
        int k = 0;
#ifdef VELM_HAVE_AVX
        if (vectorLevel() >= 2)
            k = packedMagnitudesAVX512(data, out, M);
#endif
#if defined(__SSE2__)
        // Two bins at a time; sqrt and division are exact-rounded, as in the scalar loop.
        const __m128d vn = _mm_set1_pd(n);
        const __m128d zero = _mm_setzero_pd();
        for (; k + 1 < M; k += 2) {
            const __m128d a = _mm_loadu_pd(data + 2 * k);
            const __m128d b = _mm_loadu_pd(data + 2 * k + 2);
            const __m128d sa = _mm_mul_pd(a, a), sb = _mm_mul_pd(b, b);
            const __m128d sum = _mm_add_pd(_mm_unpacklo_pd(sa, sb), _mm_unpackhi_pd(sa, sb));
            const __m128d m = _mm_div_pd(_mm_sqrt_pd(sum), vn);
            _mm_storeu_pd(out + 2 * k, _mm_unpacklo_pd(m, zero));
            _mm_storeu_pd(out + 2 * k + 2, _mm_unpackhi_pd(m, zero));
        }
#endif
        for (; k < M; ++k) {
            const double re = data[2 * k], im = data[2 * k + 1];
            out[2 * k] = std::sqrt(re * re + im * im) / n;
            out[2 * k + 1] = 0.0;
        }
    }
}

void dofftJon(ComplexBin* array, int mode, int channel)
{
    if (!array || !isPowerOfTwo(fftp) || fftp < 4 || fftp > kMaxFFTPoints)
        return;
    const int n = fftp;
    alignas(16) double work[kMaxFFTPoints];
    for (int i = 0; i < n; ++i)
        work[i] = scalerX * array[i].x;
    RealFFT(work, n / 2, mode);
    for (int k = 0; k < n / 2; ++k) {
        double x = work[2 * k];
        if (mode == 0 && LOGpowerONed)
            x = (x < 0.1) ? 0.0 : (std::log10(x) + 1) * 10;
        array[k] = {x, work[2 * k + 1]};
    }
    // The upper half is not part of the spectrum: leave no stale samples there.
    std::fill(array + n / 2, array + n, ComplexBin{0.0, 0.0});
    if (mode == 0) {
        switch (channel) {
        case 0: DCoffsetA = array[0].x; break;
        case 1: DCoffsetB = array[0].x; break;
        case 2: DCoffsetD = array[0].x; break;
        case 3: DCoffsetE = array[0].x; break;
        default: break;
        }
    }
    ACDCfilter(array, DCcutONed, setDCNumber, ACcutONed, setACNumber, SampleSpeed, n);
}

void ACDCfilter(ComplexBin* array, int dcOn, int dcNumber, int acOn, int acNumber, int samplesPerSecond,
                int fftSize)
{
    if (!array || samplesPerSecond <= 0 || fftSize <= 0)
        return;
    const double b = static_cast<double>(samplesPerSecond) / static_cast<double>(fftSize);
    const int limit = fftSize / 2;
    auto zero = [&](int from, int to) { // bins [from, to), within the spectrum
        from = std::max(from, 0);
        to = std::min(to, limit);
        for (int k = from; k < to; ++k)
            array[k] = {0.0, 0.0};
    };
    if (dcOn && dcNumber >= 0 && dcNumber <= 6) {
        static constexpr double cuts[7] = {0, 0.1, 0.5, 1.0, 2.0, 3.0, 4.0};
        if (dcNumber == 0)
            zero(0, 1);
        else
            zero(0, static_cast<int>(cuts[dcNumber] / b));
    }
    if (acOn && acNumber >= 0 && acNumber <= 6) {
        static constexpr double lo[7] = {49, 59, 45, 48, 45, 58, 55};
        static constexpr double hi[7] = {51, 61, 65, 52, 55, 62, 65};
        zero(static_cast<int>(lo[acNumber] / b), static_cast<int>(hi[acNumber] / b));
    }
}

ComplexBin getcomplexDoubleFromBuffer(int buffer, int index)
{
    const ComplexBin* b = analysisBuffer(buffer);
    if (!b || index >= kMaxFFTPoints)
        return {0.0, 0.0};
    return b[index < 0 ? 0 : index];
}

double complexDataX(int index, int buffer)
{
    if (buffer < 0 || buffer > 7 || index < 0 || index >= kMaxFFTPoints)
        return 0.0;
    return analysisBuffer(buffer)[index].x;
}

} // namespace engine
