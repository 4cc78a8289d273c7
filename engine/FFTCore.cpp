#include "engine/FFTCore.h"

#include "engine/ChannelAnalysis.h"
#include "engine/EngineStore.h"
#include "engine/VectorLevel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
// GCC 12's AVX-512 headers read _mm512_undefined_pd() and warn about it.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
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

TableSlot wind;
TableSlot revs;
TableSlot sine;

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
// the same operations per element (no fused multiply-add), so the SSE2, AVX,
// AVX2 and AVX-512 paths agree bit for bit.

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
    // The same twiddles for the split passes of the AVX2 path: cos and sin of
    // exp(+i pi j / h) (sr, si) and of exp(+3 i pi j / h) (sr3, si3), each
    // group of four in the order 0, 2, 1, 3 (see radix4PassSplitAVX2).
    alignas(64) double sr[kMaxFFTPoints];
    alignas(64) double si[kMaxFFTPoints];
    alignas(64) double sr3[kMaxFFTPoints];
    alignas(64) double si3[kMaxFFTPoints];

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
        for (int m = 0; m < kMaxFFTPoints; ++m) {
            const int from = (m & ~3) | ((m & 1) << 1) | ((m & 2) >> 1);
            sr[m] = r[2 * from];
            si[m] = i[2 * from + 1];
            sr3[m] = r3[2 * from];
            si3[m] = i3[2 * from + 1];
        }
    }
};

// The widest vector path the kernels may take (engine/VectorLevel.h).
int fftLevel() { return static_cast<int>(engine::vectorLevel()); }
constexpr int kAVX = static_cast<int>(VectorLevel::AVX);
constexpr int kAVX2 = static_cast<int>(VectorLevel::AVX2);
constexpr int kAVX512 = static_cast<int>(VectorLevel::AVX512);

const Plan& plan()
{
    // Never destroyed: worker threads (the MIDI engines' ticks) transform
    // until their own exit handlers stop them, which may run after the exit
    // handler that would free these tables.
    static const Plan* const p = new Plan;
    return *p;
}

int log2Of(int n)
{
    int b = 0;
    while ((1 << b) < n)
        ++b;
    return b;
}

// The kernels are written once over GCC/Clang vector extensions of W doubles
// (W / 2 complex values, re then im); thin entry points compile them for
// SSE2, AVX and AVX-512. Everything below is inlined into those entry points,
// so no wide vector crosses a call (engine/CMakeLists.txt silences the ABI
// notes about wide vector arguments). Intrinsics would not do here: they
// refuse to inline into a function compiled without their instruction set.
// Only the AVX-512 first passes use them, for their gathers and regrouping.

#define VELM_KERNEL inline __attribute__((always_inline))

template <int W>
struct Lanes {
    typedef double V __attribute__((vector_size(8 * W), __may_alias__));
    typedef int64_t I __attribute__((vector_size(8 * W), __may_alias__));
    using Index = std::make_index_sequence<W>;

    static VELM_KERNEL V load(const double* p) { return *reinterpret_cast<const V*>(p); } // aligned
    static VELM_KERNEL void store(double* p, V a) { *reinterpret_cast<V*>(p) = a; }
    static VELM_KERNEL V loadu(const double* p)
    {
        V a;
        std::memcpy(&a, p, sizeof a);
        return a;
    }
    static VELM_KERNEL void storeu(double* p, V a) { std::memcpy(p, &a, sizeof a); }
    // o[0], o[1] .. one after another from p (aligned). Written out rather
    // than looped so the compiler keeps o in registers.
    template <size_t... M>
    static VELM_KERNEL void storeRun(double* p, const V* o, std::index_sequence<M...>)
    {
        (store(p + W * M, o[M]), ...);
    }

    // e in the re lanes, o in the im lanes.
    template <size_t... L>
    static VELM_KERNEL V alternate(double e, double o, std::index_sequence<L...>)
    {
        return V{((L & 1) ? o : e)...};
    }
    static VELM_KERNEL V alternate(double e, double o) { return alternate(e, o, Index{}); }
    template <size_t... L>
    static VELM_KERNEL I signBits(bool im, std::index_sequence<L...>)
    {
        return I{(((L & 1) != 0) == im ? INT64_MIN : int64_t{0})...};
    }
    // Sign flips as an integer xor, so they are exact.
    static VELM_KERNEL V negateRe(V a) { return reinterpret_cast<V>(reinterpret_cast<I>(a) ^ signBits(false, Index{})); }
    static VELM_KERNEL V conj(V a) { return reinterpret_cast<V>(reinterpret_cast<I>(a) ^ signBits(true, Index{})); }

    // (re, im) -> (im, re) in every complex value.
    template <size_t... L>
    static VELM_KERNEL V swap(V a, std::index_sequence<L...>)
    {
        return __builtin_shufflevector(a, a, (L ^ 1)...);
    }
    static VELM_KERNEL V swap(V a) { return swap(a, Index{}); }
    // The complex values in reverse order.
    template <size_t... L>
    static VELM_KERNEL V reverse(V a, std::index_sequence<L...>)
    {
        return __builtin_shufflevector(a, a, (W - 2 - (L & ~size_t{1}) + (L & 1))...);
    }
    static VELM_KERNEL V reverse(V a) { return reverse(a, Index{}); }

    static VELM_KERNEL V mulI(V a) { return negateRe(swap(a)); }
    // a * w with w given as (wr, wr) in r and (-wi, wi) in i.
    static VELM_KERNEL V cmul(V a, V r, V i) { return a * r + swap(a) * i; }
    static VELM_KERNEL V cmul(V a, const double* r, const double* i) { return cmul(a, load(r), load(i)); }

    // First-pass butterflies with trivial twiddles over four values.
    static VELM_KERNEL void first4(const V* a, V* o)
    {
        const V s01 = a[0] + a[1], d01 = a[0] - a[1];
        const V s23 = a[2] + a[3], d23 = mulI(a[2] - a[3]);
        o[0] = s01 + s23;
        o[1] = d01 + d23;
        o[2] = s01 - s23;
        o[3] = d01 - d23;
    }

    // First-pass radix-8 butterflies over a[0..7] (the values 0, 4, 2, 6, 1,
    // 5, 3, 7 eighths of the size on); w holds exp(i pi / 4) as r and i, then exp(3 i pi / 4).
    static VELM_KERNEL void first8(const V* a, const V* w, V* o)
    {
        const V b0 = a[0] + a[1], b1 = a[0] - a[1], b2 = a[2] + a[3], b3 = a[2] - a[3];
        const V b4 = a[4] + a[5], b5 = a[4] - a[5], b6 = a[6] + a[7], b7 = a[6] - a[7];
        const V ib3 = mulI(b3), ib7 = mulI(b7);
        const V c0 = b0 + b2, c2 = b0 - b2, c1 = b1 + ib3, c3 = b1 - ib3;
        const V c4 = b4 + b6, c6 = b4 - b6, c5 = b5 + ib7, c7 = b5 - ib7;
        const V t5 = cmul(c5, w[0], w[1]), t6 = mulI(c6), t7 = cmul(c7, w[2], w[3]);
        o[0] = c0 + c4;
        o[1] = c1 + t5;
        o[2] = c2 + t6;
        o[3] = c3 + t7;
        o[4] = c0 - c4;
        o[5] = c1 - t5;
        o[6] = c2 - t6;
        o[7] = c3 - t7;
    }

    // One butterfly of the radix-4 pass with quarter size q: a[0..3] are the
    // values at offset j of the block's quarters, written back to x.
    static VELM_KERNEL void butterfly4(double* x, int q, int j, const V* a, const Plan& p)
    {
        const V u0 = a[0];
        const V u2 = cmul(a[1], p.r + 2 * q + j, p.i + 2 * q + j);   // w^2 = exp(i pi j / q)
        const V u1 = cmul(a[2], p.r + 4 * q + j, p.i + 4 * q + j);   // w = exp(i pi j / 2q)
        const V u3 = cmul(a[3], p.r3 + 4 * q + j, p.i3 + 4 * q + j); // w^3
        const V s02 = u0 + u2, d02 = u0 - u2;
        const V s13 = u1 + u3, d13 = mulI(u1 - u3);
        store(x + j, s02 + s13);
        store(x + 4 * q + j, s02 - s13);
        store(x + 2 * q + j, d02 + d13);
        store(x + 6 * q + j, d02 - d13);
    }

    // Radix-4 pass over blocks of 4q: positions j, j+q, j+2q, j+3q hold the
    // q-point transforms of the sample classes 0, 2, 1, 3 (mod 4). Needs 2q >= W.
    static VELM_KERNEL void radix4Pass(double* d, int nn, int q, const Plan& p)
    {
        for (int blk = 0; blk < nn; blk += 4 * q) {
            double* x = d + 2 * blk;
            for (int j = 0; j < 2 * q; j += W) {
                const V a[4] = {load(x + j), load(x + 2 * q + j), load(x + 4 * q + j), load(x + 6 * q + j)};
                butterfly4(x, q, j, a, p);
            }
        }
    }

    // The real-FFT separation of RealFFT for W / 2 bins at a time from bin k,
    // from z into data; returns the first bin left to do.
    static VELM_KERNEL int separate(const double* z, double* data, int M, const Plan& p, int k)
    {
        constexpr int step = W / 2;
        const double* wr = p.r + 2 * M;
        const double* wi = p.i + 2 * M;
        const V half = alternate(0.5, 0.5);
        const V halfSplit = alternate(0.5, -0.5), splitHalf = alternate(-0.5, 0.5);
        for (; k + step - 1 < M / 2; k += step) {
            const V a = loadu(z + 2 * k);
            const V bc = conj(reverse(loadu(z + 2 * (M - k - step + 1))));
            const V h1 = half * (a + bc);
            const V dd = a - bc; // (ar - br, ai + bi)
            const V h2 = swap(dd) * halfSplit;
            // cmul(h2, w) with swap(h2) formed as dd * splitHalf, the same
            // numbers for one shuffle less.
            const V t = h2 * loadu(wr + 2 * k) + (dd * splitHalf) * loadu(wi + 2 * k);
            storeu(data + 2 * k, h1 + t);
            storeu(data + 2 * (M - k - step + 1), reverse(conj(h1 - t)));
        }
        return k;
    }
};

using L2 = Lanes<2>;
using V2 = L2::V;

// First pass from `in` (bit-reversed reads) into `out`: radix-4 with trivial
// twiddles for an even number of bits, radix-8 for an odd one (radix-2 for 2
// points). Returns the quarter size of the first radix-4 pass to follow.
int firstPass(const double* in, double* out, int nn, int bits, const Plan& p)
{
    const uint16_t* rv = p.rev[bits].data();
    if (bits == 1) {
        const V2 a = L2::loadu(in), b = L2::loadu(in + 2);
        L2::store(out, a + b);
        L2::store(out + 2, a - b);
        return 2;
    }
    if (bits % 2) {
        const int e = nn / 8;
        for (int k = 0; k < nn; k += 8) {
            // exp(i pi / 4) and exp(3 i pi / 4), read in the loop: SSE2 has
            // too few registers to keep them.
            const V2 w[4] = {L2::load(p.r + 2 * 5), L2::load(p.i + 2 * 5), L2::load(p.r + 2 * 7), L2::load(p.i + 2 * 7)};
            const double* x = in + 2 * rv[k];
            const V2 a[8] = {L2::loadu(x),         L2::loadu(x + 8 * e), L2::loadu(x + 4 * e), L2::loadu(x + 12 * e),
                             L2::loadu(x + 2 * e), L2::loadu(x + 10 * e), L2::loadu(x + 6 * e), L2::loadu(x + 14 * e)};
            V2 o[8];
            L2::first8(a, w, o);
            L2::storeRun(out + 2 * k, o, std::make_index_sequence<8>{});
        }
        return 8;
    }
    const int q1 = nn / 2, q2 = nn / 4, q3 = 3 * nn / 4;
    for (int k = 0; k < nn; k += 4) {
        const int s = rv[k];
        const V2 a[4] = {L2::loadu(in + 2 * s), L2::loadu(in + 2 * (s + q1)), L2::loadu(in + 2 * (s + q2)),
                         L2::loadu(in + 2 * (s + q3))};
        V2 o[4];
        L2::first4(a, o);
        L2::storeRun(out + 2 * k, o, std::make_index_sequence<4>{});
    }
    return 4;
}

void radix4Pass(double* d, int nn, int q, const Plan& p) { L2::radix4Pass(d, nn, q, p); }

#if defined(__x86_64__) && defined(__GNUC__) && defined(__SSE2__)
#define VELM_HAVE_AVX 1
using L8 = Lanes<8>;

__attribute__((target("avx"))) void radix4PassAVX(double* d, int nn, int q, const Plan& p)
{
    Lanes<4>::radix4Pass(d, nn, q, p);
}

__attribute__((target("avx512f"))) void radix4PassAVX512(double* d, int nn, int q, const Plan& p)
{
    L8::radix4Pass(d, nn, q, p);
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
// The butterflies take their vectors by pointer: Clang refuses wide vectors
// passed by value from here into a function compiled without AVX-512.
__attribute__((target("avx512f"))) int firstPassesAVX512(const double* in, double* out, int nn, int bits,
                                                           const Plan& p)
{
    const uint16_t* rv = p.rev[bits].data();
    int s[4];
    if (bits % 2) {
        const int e = nn / 8;
        // exp(i pi / 4) and exp(3 i pi / 4) in every lane
        const double* r1 = p.r + 2 * 5;
        const double* i1 = p.i + 2 * 5;
        const double* r3 = p.r + 2 * 7;
        const double* i3 = p.i + 2 * 7;
        const __m512d w[4] = {_mm512_set_pd(r1[1], r1[0], r1[1], r1[0], r1[1], r1[0], r1[1], r1[0]),
                              _mm512_set_pd(i1[1], i1[0], i1[1], i1[0], i1[1], i1[0], i1[1], i1[0]),
                              _mm512_set_pd(r3[1], r3[0], r3[1], r3[0], r3[1], r3[0], r3[1], r3[0]),
                              _mm512_set_pd(i3[1], i3[0], i3[1], i3[0], i3[1], i3[0], i3[1], i3[0])};
        for (int k = 0; k < nn; k += 32) {
            for (int l = 0; l < 4; ++l)
                s[l] = rv[k + 8 * l];
            const __m512d a[8] = {gather4(in, s),         gather4(in + 8 * e, s), gather4(in + 4 * e, s),
                                  gather4(in + 12 * e, s), gather4(in + 2 * e, s), gather4(in + 10 * e, s),
                                  gather4(in + 6 * e, s),  gather4(in + 14 * e, s)};
            __m512d o[8];
            L8::first8(a, w, o);
            // g: values 0..3 of the four groups, h: values 4..7.
            __m512d g[4], h[4];
            transpose4(o[0], o[1], o[2], o[3], g);
            transpose4(o[4], o[5], o[6], o[7], h);
            double* x = out + 2 * k;
            L8::butterfly4(x, 8, 0, g, p);
            L8::butterfly4(x, 8, 8, h, p);
        }
        return 32;
    }
    const int q1 = nn / 2, q2 = nn / 4, q3 = 3 * nn / 4;
    for (int k = 0; k < nn; k += 16) {
        for (int l = 0; l < 4; ++l)
            s[l] = rv[k + 4 * l];
        const __m512d a[4] = {gather4(in, s), gather4(in + 2 * q1, s), gather4(in + 2 * q2, s), gather4(in + 2 * q3, s)};
        __m512d o[4], g[4];
        L8::first4(a, o);
        transpose4(o[0], o[1], o[2], o[3], g);
        L8::butterfly4(out + 2 * k, 4, 0, g, p);
    }
    return 16;
}

// The radix-4 pass of Lanes::radix4Pass on a split layout: each run of four
// complex values (8 doubles) holds their real parts in the order 0, 2, 1, 3,
// then their imaginary parts in that order, which is what two in-lane unpacks
// make of two interleaved vectors. Without the swaps of the interleaved
// layout's complex products this takes some 20 % fewer instructions. The
// operations per value are those of Lanes::butterfly4: re = ar wr + ai (-wi)
// there is ar wr - ai wi here, the same number. SplitIn reads and SplitOut
// writes the split layout, otherwise the interleaved one. Needs q >= 4.
__attribute__((target("avx2"), always_inline)) inline void cmulSplit(__m256d ar, __m256d ai, const double* wr,
                                                                     const double* wi, __m256d& outR, __m256d& outI)
{
    const __m256d r = _mm256_load_pd(wr), i = _mm256_load_pd(wi);
    outR = _mm256_sub_pd(_mm256_mul_pd(ar, r), _mm256_mul_pd(ai, i));
    outI = _mm256_add_pd(_mm256_mul_pd(ai, r), _mm256_mul_pd(ar, i));
}

template <bool SplitIn>
__attribute__((target("avx2"), always_inline)) inline void loadSplit(const double* c, __m256d& re, __m256d& im)
{
    const __m256d v0 = _mm256_load_pd(c), v1 = _mm256_load_pd(c + 4);
    re = SplitIn ? v0 : _mm256_unpacklo_pd(v0, v1);
    im = SplitIn ? v1 : _mm256_unpackhi_pd(v0, v1);
    // Keeps each value in a register: folded into both of its products, it
    // was loaded twice, and the passes ran some 3 % slower.
    __asm__("" : "+x"(re), "+x"(im));
}

template <bool SplitOut>
__attribute__((target("avx2"), always_inline)) inline void storeSplit(double* c, __m256d re, __m256d im)
{
    _mm256_store_pd(c, SplitOut ? re : _mm256_unpacklo_pd(re, im));
    _mm256_store_pd(c + 4, SplitOut ? im : _mm256_unpackhi_pd(re, im));
}

// One radix-4 butterfly over the four values j.. j + 3 of each quarter of a
// block of quarter size q starting at x (a0.. a3: those of quarters 0..3).
template <bool SplitOut>
__attribute__((target("avx2"), always_inline)) inline void butterflySplit(double* x, int q, int j, __m256d a0r,
                                                                         __m256d a0i, __m256d a1r, __m256d a1i,
                                                                         __m256d a2r, __m256d a2i, __m256d a3r,
                                                                         __m256d a3i, const Plan& p)
{
    __m256d u1r, u1i, u2r, u2i, u3r, u3i;
    cmulSplit(a1r, a1i, p.sr + q + j, p.si + q + j, u2r, u2i);           // w^2 = exp(i pi j / q)
    cmulSplit(a2r, a2i, p.sr + 2 * q + j, p.si + 2 * q + j, u1r, u1i);   // w = exp(i pi j / 2q)
    cmulSplit(a3r, a3i, p.sr3 + 2 * q + j, p.si3 + 2 * q + j, u3r, u3i); // w^3
    const __m256d s02r = _mm256_add_pd(a0r, u2r), s02i = _mm256_add_pd(a0i, u2i);
    const __m256d d02r = _mm256_sub_pd(a0r, u2r), d02i = _mm256_sub_pd(a0i, u2i);
    const __m256d s13r = _mm256_add_pd(u1r, u3r), s13i = _mm256_add_pd(u1i, u3i);
    const __m256d tr = _mm256_sub_pd(u1r, u3r), ti = _mm256_sub_pd(u1i, u3i); // d13 = i t
    double* c0 = x + 2 * j;
    storeSplit<SplitOut>(c0, _mm256_add_pd(s02r, s13r), _mm256_add_pd(s02i, s13i));
    storeSplit<SplitOut>(c0 + 2 * q, _mm256_sub_pd(d02r, ti), _mm256_add_pd(d02i, tr));
    storeSplit<SplitOut>(c0 + 4 * q, _mm256_sub_pd(s02r, s13r), _mm256_sub_pd(s02i, s13i));
    storeSplit<SplitOut>(c0 + 6 * q, _mm256_add_pd(d02r, ti), _mm256_sub_pd(d02i, tr));
}

template <bool SplitIn, bool SplitOut>
__attribute__((target("avx2"))) void radix4PassSplitAVX2(double* d, int nn, int q, const Plan& p)
{
    // Written out value by value: arrays of vectors went through the stack.
    for (int blk = 0; blk < nn; blk += 4 * q) {
        double* x = d + 2 * blk;
        for (int j = 0; j < q; j += 4) {
            const double* c0 = x + 2 * j;
            __m256d a0r, a0i, a1r, a1i, a2r, a2i, a3r, a3i;
            loadSplit<SplitIn>(c0, a0r, a0i);
            loadSplit<SplitIn>(c0 + 2 * q, a1r, a1i);
            loadSplit<SplitIn>(c0 + 4 * q, a2r, a2i);
            loadSplit<SplitIn>(c0 + 6 * q, a3r, a3i);
            butterflySplit<SplitOut>(x, q, j, a0r, a0i, a1r, a1i, a2r, a2i, a3r, a3i, p);
        }
    }
}

// The passes from quarter size q on over nn values in the split layout,
// the last writing the interleaved one unless lastSplit.
__attribute__((target("avx2"))) void splitPassesAVX2(double* out, int nn, int q, const Plan& p, bool lastSplit)
{
    const auto pass = [&](double* d, int n, int qq) {
        if (4 * qq < nn || lastSplit)
            radix4PassSplitAVX2<true, true>(d, n, qq, p);
        else
            radix4PassSplitAVX2<true, false>(d, n, qq, p);
    };
    // As in complexFFT: passes whose blocks fit in the first-level cache block
    // by block (never the last pass, whose block is the whole array).
    constexpr int kBlock = 1024;
    if (nn > kBlock) {
        int qb = q;
        for (int b = 0; b < nn; b += kBlock)
            for (qb = q; 4 * qb <= kBlock; qb *= 4)
                pass(out + 2 * b, kBlock, qb);
        q = qb;
    }
    for (; q < nn; q *= 4)
        pass(out, nn, q);
}

// From o[0..3], each holding value v of two blocks' groups (the first block
// in the low half), the runs of the split layout: values 0..3 of the first
// block's group (r0, i0) and of the second's (r1, i1).
__attribute__((target("avx2"), always_inline)) inline void splitRuns(const __m256d* o, __m256d& r0, __m256d& i0,
                                                                     __m256d& r1, __m256d& i1)
{
    const __m256d re02 = _mm256_unpacklo_pd(o[0], o[2]), re13 = _mm256_unpacklo_pd(o[1], o[3]);
    const __m256d im02 = _mm256_unpackhi_pd(o[0], o[2]), im13 = _mm256_unpackhi_pd(o[1], o[3]);
    r0 = _mm256_permute2f128_pd(re02, re13, 0x20);
    r1 = _mm256_permute2f128_pd(re02, re13, 0x31);
    i0 = _mm256_permute2f128_pd(im02, im13, 0x20);
    i1 = _mm256_permute2f128_pd(im02, im13, 0x31);
}

// The first pass (firstPass) and the radix-4 pass after it in one sweep, two
// blocks at a time: the blocks whose groups start at neighbouring input
// values, so that one load reads a value of both (no gathering), in the order
// that reads the input front to back; the results go to whole cache lines at
// bit-reversed places. Each group's values are then regrouped into runs of
// the split layout of radix4PassSplitAVX2 for the radix-4 butterflies, which
// write that layout when SplitOut is set. The operations per value are those
// of the two passes. Needs nn >= 64.
template <bool SplitOut>
__attribute__((target("avx2"))) int firstPassesAVX2(const double* in, double* out, int nn, int bits, const Plan& p)
{
    using L4 = Lanes<4>;
    const uint16_t* rv = p.rev[bits].data();
    if (bits % 2) {
        const int e = nn / 8;
        const __m256d w[4] = {_mm256_broadcast_pd(reinterpret_cast<const __m128d*>(p.r + 2 * 5)),
                              _mm256_broadcast_pd(reinterpret_cast<const __m128d*>(p.i + 2 * 5)),
                              _mm256_broadcast_pd(reinterpret_cast<const __m128d*>(p.r + 2 * 7)),
                              _mm256_broadcast_pd(reinterpret_cast<const __m128d*>(p.i + 2 * 7))};
        const uint16_t* order = p.rev[bits - 5].data();
        for (int t = 0; t < nn / 32; t += 2) {
            // [block][run][group]
            __m256d re[2][2][4], im[2][2][4];
#pragma GCC unroll 4
            for (int g = 0; g < 4; ++g) {
                const double* c = in + 2 * rv[32 * order[t] + 8 * g];
                // Intrinsics, not the lanes' loads: clang refuses a wide value
                // returned from a function compiled without AVX.
                const __m256d a[8] = {_mm256_loadu_pd(c),          _mm256_loadu_pd(c + 8 * e),
                                      _mm256_loadu_pd(c + 4 * e),  _mm256_loadu_pd(c + 12 * e),
                                      _mm256_loadu_pd(c + 2 * e),  _mm256_loadu_pd(c + 10 * e),
                                      _mm256_loadu_pd(c + 6 * e),  _mm256_loadu_pd(c + 14 * e)};
                __m256d o[8];
                L4::first8(a, w, o);
                splitRuns(o, re[0][0][g], im[0][0][g], re[1][0][g], im[1][0][g]);
                splitRuns(o + 4, re[0][1][g], im[0][1][g], re[1][1][g], im[1][1][g]);
            }
#pragma GCC unroll 2
            for (int b = 0; b < 2; ++b) {
                double* x = out + 2 * 32 * order[t + b];
#pragma GCC unroll 2
                for (int r = 0; r < 2; ++r)
                    butterflySplit<SplitOut>(x, 8, 4 * r, re[b][r][0], im[b][r][0], re[b][r][1], im[b][r][1],
                                             re[b][r][2], im[b][r][2], re[b][r][3], im[b][r][3], p);
            }
        }
        return 32;
    }
    const int q1 = nn / 2, q2 = nn / 4, q3 = 3 * nn / 4;
    const uint16_t* order = p.rev[bits - 4].data();
    for (int t = 0; t < nn / 16; t += 2) {
        __m256d re[2][4], im[2][4]; // [block][group]
#pragma GCC unroll 4
        for (int g = 0; g < 4; ++g) {
            const double* c = in + 2 * rv[16 * order[t] + 4 * g];
            const __m256d a[4] = {_mm256_loadu_pd(c), _mm256_loadu_pd(c + 2 * q1), _mm256_loadu_pd(c + 2 * q2),
                                  _mm256_loadu_pd(c + 2 * q3)};
            __m256d o[4];
            L4::first4(a, o);
            splitRuns(o, re[0][g], im[0][g], re[1][g], im[1][g]);
        }
#pragma GCC unroll 2
        for (int b = 0; b < 2; ++b)
            butterflySplit<SplitOut>(out + 2 * 16 * order[t + b], 4, 0, re[b][0], im[b][0], re[b][1], im[b][1],
                                     re[b][2], im[b][2], re[b][3], im[b][3], p);
    }
    return 16;
}

// RealFFT's separation from a z in the split layout of radix4PassSplitAVX2,
// all of data (bins 0 and M / 2 included). Bins k = j + 0, 2, 1, 3 in the
// lanes pair with M - k, which straddle the runs at M - j - 4 and M - j: the
// lower run of one step is the upper of the next. The operations per value
// are those of Lanes::separate (its swapped products are the split ones here).
__attribute__((target("avx2"))) void separateSplitAVX2(const double* z, double* data, int M, const Plan& p)
{
    const auto at = [z](int k, int part) { // part 0: re, 4: im
        const int o = k & 3;
        return z[2 * (k & ~3) + part + ((o & 1) << 1 | (o >> 1))];
    };
    for (int k = 1; k < 4; ++k) {
        const double ar = at(k, 0), ai = at(k, 4), br = at(M - k, 0), bci = -at(M - k, 4);
        const double h1r = 0.5 * (ar + br), h1i = 0.5 * (ai + bci);
        const double ddr = ar - br, ddi = ai - bci;
        const double h2r = ddi * 0.5, h2i = ddr * -0.5;
        const double tr = h2r * p.r[2 * (M + k)] + (ddr * -0.5) * p.i[2 * (M + k)];
        const double ti = h2i * p.r[2 * (M + k) + 1] + (ddi * 0.5) * p.i[2 * (M + k) + 1];
        data[2 * k] = h1r + tr;
        data[2 * k + 1] = h1i + ti;
        data[2 * (M - k)] = h1r - tr;
        data[2 * (M - k) + 1] = -(h1i - ti);
    }
    const __m256d half = _mm256_set1_pd(0.5), minusHalf = _mm256_set1_pd(-0.5), sign = _mm256_set1_pd(-0.0);
    __m256d upR = _mm256_load_pd(z + 2 * (M - 4)), upI = _mm256_load_pd(z + 2 * (M - 4) + 4);
    for (int j = 4; j < M / 2; j += 4) {
        const __m256d lowR = _mm256_load_pd(z + 2 * (M - j - 4)), lowI = _mm256_load_pd(z + 2 * (M - j - 4) + 4);
        // M - j - 0, 2, 1, 3: lane 0 of the upper run, lanes 1, 3, 2 of the lower.
        const __m256d br = _mm256_blend_pd(_mm256_permute_pd(lowR, 6), upR, 1);
        const __m256d bi = _mm256_blend_pd(_mm256_permute_pd(lowI, 6), upI, 1);
        upR = lowR;
        upI = lowI;
        const __m256d ar = _mm256_load_pd(z + 2 * j), ai = _mm256_load_pd(z + 2 * j + 4);
        const __m256d h1r = _mm256_mul_pd(half, _mm256_add_pd(ar, br));
        const __m256d h1i = _mm256_mul_pd(half, _mm256_sub_pd(ai, bi));
        const __m256d ddr = _mm256_sub_pd(ar, br), ddi = _mm256_add_pd(ai, bi);
        __m256d tr, ti;
        cmulSplit(_mm256_mul_pd(ddi, half), _mm256_mul_pd(ddr, minusHalf), p.sr + M + j, p.si + M + j, tr, ti);
        const __m256d kr = _mm256_add_pd(h1r, tr), ki = _mm256_add_pd(h1i, ti);
        const __m256d mr = _mm256_sub_pd(h1r, tr), mi = _mm256_xor_pd(_mm256_sub_pd(h1i, ti), sign);
        _mm256_storeu_pd(data + 2 * j, _mm256_unpacklo_pd(kr, ki));     // j, j + 1
        _mm256_storeu_pd(data + 2 * j + 4, _mm256_unpackhi_pd(kr, ki)); // j + 2, j + 3
        // M - j, M - j - 1 and M - j - 2, M - j - 3, each pair turned round.
        _mm256_storeu_pd(data + 2 * (M - j - 1), _mm256_permute4x64_pd(_mm256_unpacklo_pd(mr, mi), 0x4E));
        _mm256_storeu_pd(data + 2 * (M - j - 3), _mm256_permute4x64_pd(_mm256_unpackhi_pd(mr, mi), 0x4E));
    }
    data[0] = z[0] + z[4]; // X_0
    data[1] = z[0] - z[4]; // X_N/2
    data[M] = z[M];        // X_M/2 needs no separation
    data[M + 1] = z[M + 4];
}

__attribute__((target("avx"))) int separateAVX(const double* z, double* data, int M, const Plan& p)
{
    return Lanes<4>::separate(z, data, M, p, 1);
}

__attribute__((target("avx2"))) int separateAVX2(const double* z, double* data, int M, const Plan& p)
{
    return Lanes<4>::separate(z, data, M, p, 1);
}

__attribute__((target("avx512f"))) int separateAVX512(const double* z, double* data, int M, const Plan& p)
{
    return L8::separate(z, data, M, p, 1);
}
#endif

#undef VELM_KERNEL

// The AVX2 path's transform in the split layout (RealFFT separates from there).
bool splitFFT(int level, int nn) { return level == kAVX2 && nn >= 64; }

// Transform of nn complex values from `in` into the aligned array `out`
// (in the split layout of radix4PassSplitAVX2 when split and splitFFT).
void complexFFT(const double* in, double* out, int nn, const Plan& p, [[maybe_unused]] int level,
                [[maybe_unused]] bool split = false)
{
    const int bits = log2Of(nn);
    int q;
#ifdef VELM_HAVE_AVX
    if (splitFFT(level, nn)) {
        splitPassesAVX2(out, nn, firstPassesAVX2<true>(in, out, nn, bits, p), p, split);
        return;
    }
    if (level >= kAVX512 && nn >= 32) {
        q = firstPassesAVX512(in, out, nn, bits, p);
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
    q = firstPass(in, out, nn, bits, p);
    for (; q < nn; q *= 4) {
#ifdef VELM_HAVE_AVX
        if (level >= kAVX) {
            radix4PassAVX(out, nn, q, p);
            continue;
        }
#endif
        radix4Pass(out, nn, q, p);
    }
}

} // namespace

void FFTJ(double* data, int nn)
{
    if (!data || nn < 2 || nn > kMaxFFTPoints || !isPowerOfTwo(nn))
        return;
    alignas(64) double scratch[2 * kMaxFFTPoints];
    complexFFT(data, scratch, nn, plan(), fftLevel());
    std::memcpy(data, scratch, sizeof(double) * 2 * nn);
}

void RealFFT(double* data, int M, int mode)
{
    if (!data || M < 2 || 2 * M > kMaxFFTPoints || !isPowerOfTwo(M))
        return;
    const Plan& p = plan();
    const int level = fftLevel();
    alignas(64) double z[kMaxFFTPoints];
#ifdef VELM_HAVE_AVX
    if (splitFFT(level, M)) {
        complexFFT(data, z, M, p, level, true);
        separateSplitAVX2(z, data, M, p);
        if (mode == 0)
            packedMagnitudes(data, data, M);
        return;
    }
#endif
    complexFFT(data, z, M, p, level);
    // Two-for-one separation with w = exp(i pi k / M):
    // X_k = H1 + w H2, X_{M-k} = conj(H1 - w H2),
    // H1 = (Z_k + conj Z_{M-k}) / 2, H2 = -i (Z_k - conj Z_{M-k}) / 2.
    int k = 1;
#ifdef VELM_HAVE_AVX
    if (level >= kAVX512)
        k = separateAVX512(z, data, M, p);
    else if (level >= kAVX2)
        k = separateAVX2(z, data, M, p);
    else if (level >= kAVX)
        k = separateAVX(z, data, M, p);
#endif
    L2::separate(z, data, M, p, k);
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

// packedMagnitudes four bins at a time, the lanes holding bins k, k + 2, k + 1, k + 3.
__attribute__((target("avx2"))) int packedMagnitudesAVX2(const double* data, double* out, int M)
{
    const __m256d inv = _mm256_set1_pd(1.0 / (2.0 * M)), zero = _mm256_setzero_pd();
    int k = 0;
    for (; k + 4 <= M; k += 4) {
        const __m256d a = _mm256_loadu_pd(data + 2 * k), b = _mm256_loadu_pd(data + 2 * k + 4);
        const __m256d re = _mm256_unpacklo_pd(a, b), im = _mm256_unpackhi_pd(a, b);
        const __m256d m =
            _mm256_mul_pd(_mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(re, re), _mm256_mul_pd(im, im))), inv);
        _mm256_storeu_pd(out + 2 * k, _mm256_unpacklo_pd(m, zero));
        _mm256_storeu_pd(out + 2 * k + 4, _mm256_unpackhi_pd(m, zero));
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
        const int level = fftLevel();
        if (level >= kAVX512)
            k = packedMagnitudesAVX512(data, out, M);
        else if (level >= kAVX2)
            k = packedMagnitudesAVX2(data, out, M);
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

// Aligned so its copy and spectrum loops keep their place on the cache line
// whatever the size of the code above: unaligned, they ran the channel step
// some 6 % slower.
__attribute__((aligned(64))) void dofftJon(ComplexBin* array, int mode, int channel)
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
