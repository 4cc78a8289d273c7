// Coherence of the six channel pairs from the complex spectra of the analysis.
#include "studio/analysis/NQFFT.h"

#include "NQSerialFFT/NQSerialPort.h"

#include "engine/FFTCore.h"
#include "engine/VectorLevel.h"

#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#pragma GCC diagnostic pop
#endif

namespace studio {

namespace {

std::atomic<NQFFT::CoherenceCounter> coherenceCounter{nullptr};

// Pair of data source 4..9: buffers (a, b) and the coherence history grid.
struct Pair {
    int a, b, grid;
};
constexpr Pair kPairs[6] = {
    {10, 11, 2}, // 4 CH1-CH2
    {12, 13, 5}, // 5 CH3-CH4
    {12, 10, 6}, // 6 CH1-CH3
    {11, 13, 7}, // 7 CH2-CH4
    {13, 10, 8}, // 8 CH1-CH4
    {12, 11, 9}, // 9 CH2-CH3
};

} // namespace

namespace {

// Coherence percent with D2 = D * D of a finite, non-zero D.
inline double coherenceScaled(ComplexBin a, ComplexBin b, double D2)
{
    const double im = (a.y * b.x - a.x * b.y) / D2;
    if (im > 0.0) return 0.0;
    // max(re, 0) is 0 (or NaN) here, which gives 0 whatever den is: skip the root.
    const double re = (a.x * b.x + a.y * b.y) / D2;
    if (!(re > 0.0)) return 0.0;
    const double den = std::sqrt((a.x * a.x + a.y * a.y) / D2 * ((b.x * b.x + b.y * b.y) / D2));
    double result = 0.0;
    if (den > 0.01) result = 100.0 * re / den;
    if (!(result >= 0.0)) result = 0.0;
    return std::min(result, 100.0);
}

bool usableScale(double D) { return D != 0.0 && std::isfinite(D); }

#if defined(__x86_64__) && defined(__GNUC__)
#define VELM_COHERENCE_AVX512 1
// The vector sums run in two steps over blocks of bins. The first keeps, in
// bin order, re and the product of the powers of the bins that pass the
// phase and sign tests; only those take the root and division of the second,
// and only they are added: every other bin adds 0.0, which leaves the sum (never
// -0.0) as it is. The operations per bin are those of coherenceScaled
// (division and root are exactly rounded; with D2 a power of two, x / D2 and
// x * (1 / D2) are the same number).
constexpr int kCoherenceBlock = 256;

// Sum of coherenceScaled over n kept bins (re, product), in order; the arrays
// hold up to three more entries, which it pads with bins that give 0.0.
__attribute__((target("avx2"))) void addKeptAVX2(double* re, double* prod, int n, double& sum)
{
    for (int i = n; i % 4 != 0; ++i) {
        re[i] = 0.0;
        prod[i] = 1.0;
    }
    const __m256d zero = _mm256_setzero_pd(), hundred = _mm256_set1_pd(100.0), floor = _mm256_set1_pd(0.01);
    alignas(32) double lanes[4];
    for (int i = 0; i < n; i += 4) {
        const __m256d r = _mm256_loadu_pd(re + i);
        const __m256d den = _mm256_sqrt_pd(_mm256_loadu_pd(prod + i));
        const __m256d raw = _mm256_div_pd(_mm256_mul_pd(hundred, r), den);
        const __m256d keep = _mm256_and_pd(_mm256_cmp_pd(den, floor, _CMP_GT_OQ), _mm256_cmp_pd(raw, zero, _CMP_GE_OQ));
        _mm256_store_pd(lanes, _mm256_min_pd(_mm256_and_pd(keep, raw), hundred));
        for (double v : lanes) sum += v;
    }
}

__attribute__((target("avx512f"))) void addKeptAVX512(double* re, double* prod, int n, double& sum)
{
    for (int i = n; i % 8 != 0; ++i) {
        re[i] = 0.0;
        prod[i] = 1.0;
    }
    const __m512d zero = _mm512_setzero_pd(), hundred = _mm512_set1_pd(100.0), floor = _mm512_set1_pd(0.01);
    alignas(64) double lanes[8];
    for (int i = 0; i < n; i += 8) {
        const __m512d r = _mm512_loadu_pd(re + i);
        const __m512d den = _mm512_sqrt_pd(_mm512_loadu_pd(prod + i));
        const __m512d raw = _mm512_div_pd(_mm512_mul_pd(hundred, r), den);
        const __mmask8 keep = _mm512_cmp_pd_mask(den, floor, _CMP_GT_OQ) & _mm512_cmp_pd_mask(raw, zero, _CMP_GE_OQ);
        _mm512_store_pd(lanes, _mm512_min_pd(_mm512_maskz_mov_pd(keep, raw), hundred));
        for (double v : lanes) sum += v;
    }
}

// Adds coherenceScaled of bins from.. to sum in bin order, eight bins at a
// time. Returns the first bin left to do.
__attribute__((target("avx512f"))) int coherenceSumAVX512(const ComplexBin* a, const ComplexBin* b, int from, int to,
                                                          double D2, double& sum)
{
    static_assert(sizeof(ComplexBin) == 2 * sizeof(double));
    const __m512i evens = _mm512_set_epi64(14, 12, 10, 8, 6, 4, 2, 0);
    const __m512i odds = _mm512_set_epi64(15, 13, 11, 9, 7, 5, 3, 1);
    const __m512d inv = _mm512_set1_pd(1.0 / D2), zero = _mm512_setzero_pd();
    alignas(64) double keptRe[kCoherenceBlock + 8], keptProd[kCoherenceBlock + 8];
    int k = from;
    while (k + 8 <= to) {
        const int end = std::min(to, k + kCoherenceBlock);
        int n = 0;
        for (; k + 8 <= end; k += 8) {
            const double* pa = &a[k].x;
            const double* pb = &b[k].x;
            const __m512d a0 = _mm512_loadu_pd(pa), a1 = _mm512_loadu_pd(pa + 8);
            const __m512d b0 = _mm512_loadu_pd(pb), b1 = _mm512_loadu_pd(pb + 8);
            const __m512d ax = _mm512_permutex2var_pd(a0, evens, a1), ay = _mm512_permutex2var_pd(a0, odds, a1);
            const __m512d bx = _mm512_permutex2var_pd(b0, evens, b1), by = _mm512_permutex2var_pd(b0, odds, b1);
            const __m512d im = _mm512_mul_pd(_mm512_sub_pd(_mm512_mul_pd(ay, bx), _mm512_mul_pd(ax, by)), inv);
            const __m512d re = _mm512_mul_pd(_mm512_add_pd(_mm512_mul_pd(ax, bx), _mm512_mul_pd(ay, by)), inv);
            const __m512d pa2 = _mm512_mul_pd(_mm512_add_pd(_mm512_mul_pd(ax, ax), _mm512_mul_pd(ay, ay)), inv);
            const __m512d pb2 = _mm512_mul_pd(_mm512_add_pd(_mm512_mul_pd(bx, bx), _mm512_mul_pd(by, by)), inv);
            const __mmask8 pass = _mm512_cmp_pd_mask(im, zero, _CMP_NGT_UQ) & _mm512_cmp_pd_mask(re, zero, _CMP_GT_OQ);
            _mm512_storeu_pd(keptRe + n, _mm512_maskz_compress_pd(pass, re));
            _mm512_storeu_pd(keptProd + n, _mm512_maskz_compress_pd(pass, _mm512_mul_pd(pa2, pb2)));
            n += __builtin_popcount(pass);
        }
        addKeptAVX512(keptRe, keptProd, n, sum);
    }
    return k;
}

// Per mask of passing lanes (lanes hold bins k, k + 2, k + 1, k + 3): the
// 32-bit moves that pack the passing lanes' doubles to the front in bin order.
struct PackTable {
    alignas(32) int32_t index[16][8];
    PackTable()
    {
        static constexpr int laneOfBin[4] = {0, 2, 1, 3};
        for (int m = 0; m < 16; ++m) {
            int j = 0;
            for (int bin = 0; bin < 4; ++bin) {
                const int lane = laneOfBin[bin];
                if (m & (1 << lane)) {
                    index[m][2 * j] = 2 * lane;
                    index[m][2 * j + 1] = 2 * lane + 1;
                    ++j;
                }
            }
            for (; j < 4; ++j) {
                index[m][2 * j] = 0;
                index[m][2 * j + 1] = 1;
            }
        }
    }
};
const PackTable packTable;

// coherenceSumAVX512 four bins at a time.
__attribute__((target("avx2"))) int coherenceSumAVX2(const ComplexBin* a, const ComplexBin* b, int from, int to,
                                                     double D2, double& sum)
{
    const __m256d inv = _mm256_set1_pd(1.0 / D2), zero = _mm256_setzero_pd();
    alignas(32) double keptRe[kCoherenceBlock + 4], keptProd[kCoherenceBlock + 4];
    int k = from;
    while (k + 4 <= to) {
        const int end = std::min(to, k + kCoherenceBlock);
        int n = 0;
        for (; k + 4 <= end; k += 4) {
            const double* pa = &a[k].x;
            const double* pb = &b[k].x;
            const __m256d a0 = _mm256_loadu_pd(pa), a1 = _mm256_loadu_pd(pa + 4);
            const __m256d b0 = _mm256_loadu_pd(pb), b1 = _mm256_loadu_pd(pb + 4);
            const __m256d ax = _mm256_unpacklo_pd(a0, a1), ay = _mm256_unpackhi_pd(a0, a1);
            const __m256d bx = _mm256_unpacklo_pd(b0, b1), by = _mm256_unpackhi_pd(b0, b1);
            const __m256d im = _mm256_mul_pd(_mm256_sub_pd(_mm256_mul_pd(ay, bx), _mm256_mul_pd(ax, by)), inv);
            const __m256d re = _mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(ax, bx), _mm256_mul_pd(ay, by)), inv);
            const __m256d pa2 = _mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(ax, ax), _mm256_mul_pd(ay, ay)), inv);
            const __m256d pb2 = _mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(bx, bx), _mm256_mul_pd(by, by)), inv);
            const int pass = _mm256_movemask_pd(
                _mm256_and_pd(_mm256_cmp_pd(im, zero, _CMP_NGT_UQ), _mm256_cmp_pd(re, zero, _CMP_GT_OQ)));
            const __m256i move = _mm256_load_si256(reinterpret_cast<const __m256i*>(packTable.index[pass]));
            const __m256d prod = _mm256_mul_pd(pa2, pb2);
            _mm256_storeu_ps(reinterpret_cast<float*>(keptRe + n), _mm256_permutevar8x32_ps(_mm256_castpd_ps(re), move));
            _mm256_storeu_ps(reinterpret_cast<float*>(keptProd + n),
                             _mm256_permutevar8x32_ps(_mm256_castpd_ps(prod), move));
            n += __builtin_popcount(pass);
        }
        addKeptAVX2(keptRe, keptProd, n, sum);
    }
    return k;
}
#endif

// Sum of coherenceScaled over bins [from, to), in bin order.
double coherenceSum(const ComplexBin* a, const ComplexBin* b, int from, int to, double D2)
{
    double sum = 0.0;
    int k = from;
#ifdef VELM_COHERENCE_AVX512
    int exponent = 0;
    const bool powerOfTwo = std::frexp(D2, &exponent) == 0.5;
    const engine::VectorLevel level = engine::vectorLevel();
    if (powerOfTwo && level >= engine::VectorLevel::AVX512)
        k = coherenceSumAVX512(a, b, from, to, D2, sum);
    else if (powerOfTwo && level >= engine::VectorLevel::AVX2)
        k = coherenceSumAVX2(a, b, from, to, D2, sum);
#endif
    for (; k < to; ++k) sum += coherenceScaled(a[k], b[k], D2);
    return sum;
}

} // namespace

double coherencePercent(ComplexBin a, ComplexBin b, double D)
{
    if (!usableScale(D)) return 0.0;
    return coherenceScaled(a, b, D * D);
}

double NQFFT::coherenceOf(int a, int b, double D, long k) const
{
    if (k < 0) k = 0;
    if (k >= kFFTBins) return 0.0;
    ComplexBin va, vb;
    {
        std::lock_guard lock(resultsMutex()); // both bins from the same tick
        va = buffers_[a][k];
        vb = buffers_[b][k];
    }
    return coherencePercent(va, vb, D);
}

double NQFFT::CoherenceM(double D, long k) const { return coherenceOf(10, 11, D, k); }
double NQFFT::CoherenceM2(double D, long k) const { return coherenceOf(12, 13, D, k); }
double NQFFT::CoherenceM3(double D, long k) const { return coherenceOf(12, 10, D, k); }
double NQFFT::CoherenceM4(double D, long k) const { return coherenceOf(11, 13, D, k); }
double NQFFT::CoherenceM5(double D, long k) const { return coherenceOf(12, 11, D, k); }
double NQFFT::CoherenceM6(double D, long k) const { return coherenceOf(13, 10, D, k); }

void NQFFT::setCoherenceCounter(CoherenceCounter counter)
{
    coherenceCounter.store(counter);
}

float NQFFT::peakAVCoherenceBand(int source, float lowF, float highF, int mode) const
{
    if (source < 4 || source > 9 || (mode != 0 && mode != 1)) return 0.0f;
    const Pair pair = kPairs[source - 4];
    const int points = fftp.load();
    if (!isAnalysisSize(points)) return 0.0f;
    const float w = static_cast<float>(SampleSpeed.load()) / static_cast<float>(points);
    if (!(w > 0.0f)) return 0.0f;
    // Bins above Nyquist hold no spectrum, and mode 0 counts history
    // columns, of which there are 64.
    const int limit = (mode == 1) ? points / 2 : std::min(points / 2, 64);
    const float lowBin = lowF / w;
    const float highBin = highF / w;
    if (std::isnan(lowBin) || std::isnan(highBin)) return 0.0f;
    int k = (lowBin > 0.0f) ? static_cast<int>(std::min(lowBin, static_cast<float>(limit))) : 0;

    if (mode == 1) {
        // Bins k.. while float(bin) <= highBin (bins are exact in a float).
        int end = k;
        if (!(highBin < static_cast<float>(k)))
            end = highBin >= static_cast<float>(limit) ? limit : static_cast<int>(std::floor(highBin)) + 1;
        double sum;
        {
            // Both spectra from the same tick; reading them in place costs
            // less lock time than copying them out.
            std::lock_guard lock(resultsMutex());
            sum = coherenceSum(buffers_[pair.a], buffers_[pair.b], k, end, static_cast<double>(points) * points);
        }
        const int count = std::max(end - k, 1);
        return static_cast<float>(sum) / static_cast<float>(count);
    }

    const CoherenceCounter counter = coherenceCounter.load();
    const float divisor = static_cast<float>(maxBScount.load()) - coherenceSWoffset.load();
    if (!counter || !(divisor > 0.0f)) return 0.0f;
    double best = 0.0;
    for (; k < limit && static_cast<float>(k) <= highBin; ++k)
        best = std::max(best, counter(k, 0, source, pair.grid));
    const float result = static_cast<float>(best) / divisor * 100.0f;
    return std::min(result, 100.0f);
}

void NQFFT::doCoherence(int channel)
{
    if (channel < 0 || channel > 3) return;
    static constexpr int kComplex[4] = {10, 11, 12, 13};
    const Settings s = Settings::read();
    if (!isAnalysisSize(s.points)) return;
    std::vector<double> work(static_cast<size_t>(s.points) + 2);
    std::lock_guard lock(resultsMutex());
    ComplexBin* x = buffers_[kComplex[channel]];
    transform(s, x, x, 1, channel, work.data());
    dirtyBins_[kComplex[channel]] = std::max(dirtyBins_[kComplex[channel]], s.points);
}

} // namespace studio
