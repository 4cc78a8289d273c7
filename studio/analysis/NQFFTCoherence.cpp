// Coherence of the six channel pairs from the complex spectra of the analysis.
#include "studio/analysis/NQFFT.h"

#include "NQSerialFFT/NQSerialPort.h"

#include <algorithm>
#include <cmath>
#include <vector>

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
        std::vector<ComplexBin> a(limit), b(limit);
        copyBuffer(pair.a, 0, limit, a.data());
        copyBuffer(pair.b, 0, limit, b.data());
        const double D2 = static_cast<double>(points) * points;
        double sum = 0.0;
        int count = 0;
        for (; k < limit && static_cast<float>(k) <= highBin; ++k) {
            sum += coherenceScaled(a[k], b[k], D2);
            ++count;
        }
        if (count == 0) count = 1;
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
