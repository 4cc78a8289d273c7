// Band power and band peak queries: each reloads the channel's last fftp
// samples and transforms them on the caller's thread.
#include "studio/analysis/NQFFT.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "engine/BandPower.h"
#include "engine/FFTCore.h"

#include <algorithm>
#include <memory>
#include <mutex>

namespace studio {

namespace {

bool validCount(int n) { return n >= 4 && n <= kFFTBins && (n & (n - 1)) == 0; }

ComplexBin* queryBuffer(int channel)
{
    static ComplexBin* const buffers[4] = {complexData0, complexData1, complexData2, complexData3};
    return buffers[channel];
}

// Per-thread scratch of the queries: the host, MIDI and output threads each
// query on their own thread and never share an input or a work array.
// Allocated on first use (too large for the stack of every thread).
struct QueryScratch {
    ComplexBin input[kFFTBins];
    alignas(16) double work[kFFTBins + 2];
};

QueryScratch& queryScratch()
{
    thread_local std::unique_ptr<QueryScratch> scratch;
    if (!scratch) scratch = std::make_unique<QueryScratch>();
    return *scratch;
}

// Mean removal (kept in the caller's buffer), scaling, magnitude transform:
// magnitudes[k] for k < n/2.
void magnitudes(ComplexBin* buffer, int n, double scale, double* work)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += buffer[i].x;
    const double mean = sum / n;
    if (mean != 0.0)
        for (int i = 0; i < n; ++i) buffer[i].x -= mean;
    for (int i = 0; i < n; ++i) work[i] = scale * buffer[i].x;
    engine::RealFFT(work, n / 2, 0);
    for (int k = 0; k < n / 2; ++k) work[k] = work[2 * k];
}

// The bin width comes from the store's rate, passed to the engine routines.
void spectrumPeakAt(ComplexBin* buffer, int n, int rate, double lowF, double highF, double& peakF,
                    double& peakV, double* work)
{
    peakF = peakV = 0.0;
    if (!buffer || !validCount(n)) return;
    magnitudes(buffer, n, scalerX.load(), work);
    engine::Peak(work, n, rate, lowF, highF, peakF, peakV);
}

void powerAt(ComplexBin* buffer, int n, int rate, double lowF, double highF, double& bandP,
             double& percentP, double& totalP, double* work)
{
    bandP = percentP = totalP = 0.0;
    if (!buffer || !validCount(n)) return;
    magnitudes(buffer, n, scalerY.load(), work);
    engine::PowerNumbers(work, n, rate, lowF, highF, bandP, percentP, totalP);
}

} // namespace

void NQFFT::getDataToBufferX(int channel, long index)
{
    if (channel < 0 || channel > 3) return;
    if (!loadWindowedInput(channel, index, fftp.load(), queryBuffer(channel)))
        std::fill(queryBuffer(channel), queryBuffer(channel) + kFFTBins, ComplexBin{0.0, 0.0});
}

void NQFFT::SpectrumPeak(ComplexBin* buffer, int n, double lowF, double highF, double& peakF,
                         double& peakV) const
{
    spectrumPeakAt(buffer, n, SampleSpeed.load(), lowF, highF, peakF, peakV, queryScratch().work);
}

void NQFFT::Power(ComplexBin* buffer, int n, double lowF, double highF, double& bandP,
                  double& percentP, double& totalP) const
{
    powerAt(buffer, n, SampleSpeed.load(), lowF, highF, bandP, percentP, totalP,
            queryScratch().work);
}

NQFFT::BandResult NQFFT::peakFFTbandResult(int source, float lowF, float highF, int mode)
{
    BandResult r{0.0f, 0.0f};
    bandResults(source, mode, {&lowF, 1}, {&highF, 1}, {&r, 1});
    return r;
}

void NQFFT::bandResults(int source, int mode, std::span<const float> lowF, std::span<const float> highF,
                        std::span<BandResult> out)
{
    std::fill(out.begin(), out.end(), BandResult{0.0f, 0.0f});
    if (source < 0 || source > 9 || (mode != 0 && mode != 1)) return;
    const int n = fftp.load();
    if (!isAnalysisSize(n)) return;
    const int rate = SampleSpeed.load(); // one rate for all transforms of the call

    QueryScratch& scratch = queryScratch();
    ComplexBin* input = scratch.input;
    if (source <= 3) {
        if (!loadWindowedInput(source, ploop.load(), n, input))
            std::fill(input, input + n, ComplexBin{0.0, 0.0});
    } else {
        static constexpr int kSourceBuffer[6] = {2, 5, 6, 7, 8, 9};
        copyBuffer(kSourceBuffer[source - 4], 0, n, input);
    }

    // The band edges only pick from the magnitudes: every band reads the same
    // transforms, made as a single band's query makes them (the power's mean
    // removal changes the input the peak's transform sees).
    if (validCount(n)) {
        if (mode == 0) {
            magnitudes(input, n, scalerY.load(), scratch.work);
            for (std::size_t b = 0; b < out.size(); ++b) {
                double band = 0.0, percent = 0.0, total = 0.0;
                engine::PowerNumbers(scratch.work, n, rate, lowF[b], highF[b], band, percent, total);
                out[b].value = static_cast<float>(band);
            }
        }
        magnitudes(input, n, scalerX.load(), scratch.work);
        for (std::size_t b = 0; b < out.size(); ++b) {
            double frequency = 0.0, value = 0.0;
            engine::Peak(scratch.work, n, rate, lowF[b], highF[b], frequency, value);
            if (mode == 1) out[b].value = static_cast<float>(value);
            out[b].frequency = static_cast<float>(frequency);
        }
    }

    if (source <= 3) {
        // The channel's query buffer shows the last query's (mean-free) input.
        std::lock_guard lock(queryMutex(source));
        std::copy(input, input + n, queryBuffer(source));
    }
}

void NQFFT::peakFFTbands(int source, int mode, std::span<const float> lowF, std::span<const float> highF,
                         std::span<BandResult> out)
{
    bandResults(source, mode, lowF, highF, out);
    if (!out.empty() && source >= 0 && source <= 9 && (mode == 0 || mode == 1) && isAnalysisSize(fftp.load()))
        peakFrequencyX.store(out.back().frequency);
}

float NQFFT::peakFFTband(int source, float lowF, float highF, int mode)
{
    if (source < 0 || source > 9 || (mode != 0 && mode != 1) || !isAnalysisSize(fftp.load()))
        return 0.0f;
    const BandResult r = peakFFTbandResult(source, lowF, highF, mode);
    peakFrequencyX.store(r.frequency);
    return r.value;
}

} // namespace studio
