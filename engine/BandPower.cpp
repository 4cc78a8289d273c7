/*
 * Turns samples into magnitude spectra and reads band sums, peaks and shares from them, and
 * computes coherence between pairs of stored spectra. The functions that take samples remove the
 * mean in the caller's own buffer, scale a copy, run RealFFT and hand the magnitudes to the
 * matching Numbers or Peak function. bandBins converts Hz to bins for all of these, so they agree
 * on band edges. Coherence takes no samples: it reads the shared complexData buffers as they
 * stand, so they must already hold spectra.
 */
#include "engine/BandPower.h"

#include "engine/EngineStore.h"
#include "engine/FFTCore.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Second result of peakFFTband, kept for peakFFTbandF. Each accepted call overwrites it; a call
// with a bad source or mode leaves the earlier value.
float peakFrequencyX = 0.0f;
// Floor for the product of the two magnitudes, compared after both are divided by s. With s = 512
// the undivided product must exceed 0.05 * 512 * 512 = 13107.2.
double CoherenceLevel = 0.05;
alignas(16) double complexDataPackA[kMaxFFTPoints];
alignas(16) double complexDataPackB[kMaxFFTPoints];

// Limits in Hz, low included and high excluded. Nothing covers 12 to 13 Hz: with 512 points at 120
// samples per second, bins 52 to 55 belong to no band.
const PowerBand PowerBandTable[8] = {
    {0, 2}, {2, 4}, {4, 7}, {7, 12}, {13, 25}, {25, 35}, {35, 50}, {50, 60},
};

namespace {

// A power of two shares no bit with the number below it: 512 & 511 is 0, 384 & 383 is 256. The
// upper limit keeps the fixed-size work arrays from overflowing.
bool validCount(int n) { return n >= 4 && n <= kMaxFFTPoints && (n & (n - 1)) == 0; }

// Both halves are whole numbers: 120 and 512 give 60 / 256 = 0.234375 Hz, while a rate of 125
// counts as 62 / 256. Fewer than two points give 0, which bandBins treats as no spectrum.
double binWidth(int n, int samplesPerSecond)
{
    const int num = samplesPerSecond / 2;
    const int den = n / 2;
    return den > 0 ? static_cast<double>(num) / static_cast<double>(den) : 0.0;
}

// Smallest k >= 0 with k >= q, limited to `limit` (NaN counts as 0).
int firstBinAtOrAbove(double q, int limit)
{
    if (!(q > 0.0))
        return 0;
    // Tested before the cast, since a huge or infinite q does not fit an int.
    if (q >= limit)
        return limit;
    return static_cast<int>(std::ceil(q));
}

// Mean removal in place, scaling, and a magnitude FFT: magnitudes[k] for k < n/2.
template <typename Get, typename Set>
void magnitudeSpectrum(int n, double scale, Get get, Set set, double* work)
{
    // The mean is taken out so that a constant offset does not dominate bin 0 and leak into the
    // results. It is removed through set, so the caller's data stays changed afterwards.
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += get(i);
    const double mean = sum / n;
    if (mean != 0.0) { // NaN counts as not 0
        for (int i = 0; i < n; ++i)
            set(i, get(i) - mean);
    }
    for (int i = 0; i < n; ++i)
        work[i] = scale * get(i);
    RealFFT(work, n / 2, 0);
    // Keeps the first value of each pair, in place. Going upwards is essential: slot k is filled
    // from slot 2k, which has not been overwritten yet (slot 3 reads slot 6).
    for (int k = 0; k < n / 2; ++k)
        work[k] = work[2 * k];
}

// Works on the x parts only; the y parts are neither read nor changed.
void magnitudesOf(ComplexBin* buffer, int n, double scale, double* work)
{
    magnitudeSpectrum(
        n, scale, [&](int i) { return buffer[i].x; }, [&](int i, double v) { buffer[i].x = v; }, work);
}

void magnitudesOf(double* samples, int n, double scale, double* work)
{
    magnitudeSpectrum(
        n, scale, [&](int i) { return samples[i]; }, [&](int i, double v) { samples[i] = v; }, work);
}

} // namespace

// Gives the half-open range [first, end). For 4 to 7 Hz at 512 points and 120 samples per second,
// 17.07 and 29.87 round up to 18 and 30, so bins 18 to 29 count. A band starting at 7 Hz begins at
// bin 30, so neighbours never share a bin.
void bandBins(int n, int samplesPerSecond, double low, double high, int& first, int& end)
{
    first = end = 0;
    const double b = binWidth(n, samplesPerSecond);
    if (!(b > 0.0))
        return;
    const int limit = n / 2;
    first = firstBinAtOrAbove(low / b, limit);
    end = firstBinAtOrAbove(high / b, limit);
    // Reversed limits become an empty range.
    if (end < first)
        end = first;
}

void bandBins(int n, double low, double high, int& first, int& end)
{
    bandBins(n, SampleSpeed, low, high, first, end);
}

void Peak(const double* magnitudes, int n, int samplesPerSecond, double low, double high, double& frequency,
          double& value)
{
    value = 0.0;
    frequency = 0.0;
    int first, end;
    bandBins(n, samplesPerSecond, low, high, first, end);
    // Stays 0 when the band is empty or holds nothing above 0, so both results are then 0.
    int noted = 0;
    for (int k = first; k < end; ++k) {
        // Strictly greater, so the lowest of several equal peaks wins and NaN is passed over.
        if (magnitudes[k] > value) {
            value = magnitudes[k];
            noted = k;
        }
    }
    frequency = binWidth(n, samplesPerSecond) * noted;
}

void Peak(const double* magnitudes, int n, double low, double high, double& frequency, double& value)
{
    Peak(magnitudes, n, SampleSpeed, low, high, frequency, value);
}

void PowerNumbers(const double* magnitudes, int n, int samplesPerSecond, double low, double high, double& band,
                  double& percent, double& total)
{
    band = percent = total = 0.0;
    int first, end;
    bandBins(n, samplesPerSecond, low, high, first, end);
    for (int k = first; k < end; ++k)
        band += magnitudes[k];
    // The total runs over the whole spectrum, bin 0 included, and not just over the named bands as
    // in MultiPowerNumbers.
    for (int k = 0; k < n / 2; ++k)
        total += magnitudes[k];
    // A share from 0 to 100, whereas MultiPowerPercentNumbers gives fractions of 1.
    percent = total > 0 ? band / total * 100 : 0.0;
}

void PowerNumbers(const double* magnitudes, int n, double low, double high, double& band, double& percent,
                  double& total)
{
    PowerNumbers(magnitudes, n, SampleSpeed, low, high, band, percent, total);
}

// Scales by scalerX where Power uses scalerY, so values from the two are not on a common scale.
// The results are zeroed before the checks, so a null buffer or bad count reads as 0.
void SpectrumPeak(ComplexBin* buffer, int n, double low, double high, double& frequency, double& value)
{
    frequency = value = 0.0;
    if (!buffer || !validCount(n))
        return;
    alignas(16) double work[kMaxFFTPoints];
    magnitudesOf(buffer, n, scalerX, work);
    Peak(work, n, low, high, frequency, value);
}

void Power(ComplexBin* buffer, int n, double low, double high, double& band, double& percent, double& total)
{
    band = percent = total = 0.0;
    if (!buffer || !validCount(n))
        return;
    alignas(16) double work[kMaxFFTPoints];
    magnitudesOf(buffer, n, scalerY, work);
    PowerNumbers(work, n, low, high, band, percent, total);
}

// Mode 1 returns the peak value, mode 0 the band sum; both note the peak's frequency. Sources 0 to
// 3 are loaded into a scratch buffer first, while 4 to 9 use analysis buffers directly, whose x
// parts lose their mean here.
float peakFFTband(int source, float low, float high, int mode)
{
    if (source < 0 || source > 9 || (mode != 0 && mode != 1))
        return 0.0f;
    ComplexBin* buffer;
    if (source <= 3) {
        getDataToBufferX(source, ploop);
        buffer = bandScratchBuffer(source);
    } else {
        // Source 4 is buffer 2; sources 5 to 9 keep their number.
        static constexpr int numbers[6] = {2, 5, 6, 7, 8, 9};
        buffer = analysisBuffer(numbers[source - 4]);
    }
    double frequency = 0.0, value = 0.0;
    if (mode == 1) {
        SpectrumPeak(buffer, fftp, low, high, frequency, value);
        peakFrequencyX = static_cast<float>(frequency);
        return static_cast<float>(value);
    }
    double band, percent, total;
    Power(buffer, fftp, low, high, band, percent, total);
    // Run in mode 0 only for the frequency; its value is dropped. It needs a transform of its own
    // because Power keeps its magnitudes to itself.
    SpectrumPeak(buffer, fftp, low, high, frequency, value);
    peakFrequencyX = static_cast<float>(frequency);
    return static_cast<float>(band);
}

float peakFFTbandF() { return peakFrequencyX; }

// ---- coherence ------------------------------------------------------------------

namespace {

double coherenceOf(const ComplexBin* bufA, const ComplexBin* bufB, double s, int k)
{
    if (k < 0 || k >= kMaxFFTPoints || s == 0.0)
        return 0.0;
    const double ar = bufA[k].x / s, ai = bufA[k].y / s;
    const double br = bufB[k].x / s, bi = bufB[k].y / s;
    // Real plus imaginary part of A times the conjugate of B. Swapping A and B flips the sign of
    // the second bracket, so the order of the buffers matters.
    const double numerator = (ar * br + ai * bi) + (ai * br - ar * bi);
    const double pa = ar * ar + ai * ai;
    const double pb = br * br + bi * bi;
    const double level = std::sqrt(pa * pb);
    // Written as a negation so that NaN also gives 0. With a level of 0 or more it also keeps zero
    // magnitudes out of the division.
    if (!(level > CoherenceLevel))
        return 0.0;
    const double c = numerator / (std::sqrt(pa) * std::sqrt(pb));
    // The cap is needed because the two parts add up: A = (1, 1) and B = (1, 0) give 2 / 1.414,
    // about 141 before it.
    return std::min(std::fabs(100.0 * c), 100.0);
}

} // namespace

double CoherenceM(double s, int k) { return coherenceOf(complexDataAX, complexDataBX, s, k); }
double CoherenceM2(double s, int k) { return coherenceOf(complexDataDX, complexDataEX, s, k); }
double CoherenceM3(double s, int k) { return coherenceOf(complexDataDX, complexDataAX, s, k); }
double CoherenceM4(double s, int k) { return coherenceOf(complexDataBX, complexDataEX, s, k); }
double CoherenceM5(double s, int k) { return coherenceOf(complexDataDX, complexDataBX, s, k); }
double CoherenceM6(double s, int k) { return coherenceOf(complexDataEX, complexDataAX, s, k); }

double CoherenceX(int k, int pair)
{
    // Fixed whatever fftp is. It cancels out of the ratio and so only affects the CoherenceLevel
    // test.
    constexpr double s = 512.0;
    switch (pair) {
    // Dividing by 20 turns 0 to 100 into 0 to 5.
    case 0: return CoherenceM(s, k) / 20.0;
    case 1: return CoherenceM2(s, k) / 20.0;
    case 2: return CoherenceM3(s, k) / 20.0;
    case 3: return CoherenceM4(s, k) / 20.0;
    case 4: return CoherenceM5(s, k) / 20.0;
    case 5: return CoherenceM6(s, k) / 20.0;
    default: return 0.0;
    }
}

// ---- eight-band helpers -------------------------------------------------------------

namespace {

// Folds each band's bins into out[0] to out[7], beginning at start, which is also the result for
// an empty band. out[8] is left to the caller.
template <typename Reduce>
void perBand(const double* magnitudes, int n, double out[9], double start, Reduce reduce)
{
    for (int i = 0; i < 8; ++i) {
        int first, end;
        bandBins(n, PowerBandTable[i].low, PowerBandTable[i].high, first, end);
        double acc = start;
        for (int k = first; k < end; ++k)
            acc = reduce(acc, magnitudes[k]);
        out[i] = acc;
    }
}

double sumOf(double a, double b) { return a + b; }
double maxOf(double a, double b) { return b > a ? b : a; }

} // namespace

void MultiPowerNumbers(const double* magnitudes, int n, double out[9])
{
    // out[8] becomes the sum of the eight bands, so bins outside them are missing from it.
    perBand(magnitudes, n, out, 0.0, sumOf);
    out[8] = 0.0;
    for (int i = 0; i < 8; ++i)
        out[8] += out[i];
}

void MultiPowerPercentNumbers(const double* magnitudes, int n, double out[9])
{
    // Must come first, as the loop divides by out[8]. That slot keeps the absolute sum: a band of
    // 3 in a sum of 12 becomes 0.25 and out[8] stays 12.
    MultiPowerNumbers(magnitudes, n, out);
    for (int i = 0; i < 8; ++i)
        out[i] = out[8] > 0 ? out[i] / out[8] : 0.0;
}

void MultiPowerPeakNumbers(const double* magnitudes, int n, double out[9])
{
    perBand(magnitudes, n, out, 0.0, maxOf);
    out[8] = 0.0;
    for (int i = 0; i < 8; ++i)
        out[8] = maxOf(out[8], out[i]);
}

namespace {

// Zeroes all nine results before checking, so bad input never leaves old numbers in out. As in
// Power, samples lose their mean in place.
template <typename F>
void multiFromSamples(double* samples, int n, double out[9], F f)
{
    std::fill(out, out + 9, 0.0);
    if (!samples || !validCount(n))
        return;
    alignas(16) double work[kMaxFFTPoints];
    magnitudesOf(samples, n, scalerY, work);
    f(work, n, out);
}

// Keeps the full RealFFT output, n values, instead of reducing it to one magnitude per bin. Bad
// input leaves target as it was, so an earlier spectrum remains; a smaller n likewise leaves the
// old values beyond n.
void pack(double* samples, int n, double* target)
{
    if (!samples || !validCount(n))
        return;
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += samples[i];
    const double mean = sum / n;
    if (mean != 0.0)
        for (int i = 0; i < n; ++i)
            samples[i] -= mean;
    for (int i = 0; i < n; ++i)
        target[i] = scalerX * samples[i];
    RealFFT(target, n / 2, 0);
}

} // namespace

void MultiPower(double* samples, int n, double out[9]) { multiFromSamples(samples, n, out, MultiPowerNumbers); }
void MultiPowerPercent(double* samples, int n, double out[9])
{
    multiFromSamples(samples, n, out, MultiPowerPercentNumbers);
}
void MultiPowerPeak(double* samples, int n, double out[9]) { multiFromSamples(samples, n, out, MultiPowerPeakNumbers); }

// Separate targets, so two packed spectra can be held at the same time.
void FFTpackA(double* samples, int n) { pack(samples, n, complexDataPackA); }
void FFTpackB(double* samples, int n) { pack(samples, n, complexDataPackB); }

} // namespace engine
