// One analysis tick as the 10 ms timer runs it (CH1..CH4 at the current
// ploop), followed by what the coherence consumers read every tick: the mean
// coherence of each of the six pairs over the whole half spectrum. The store
// holds a different mix of sines and noise on every channel.
#include "NQSerialFFT/NQSerialPort.h"
#include "engine/VectorLevel.h"
#include "studio/analysis/NQFFT.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

constexpr long kStoreSamples = 20000;
constexpr long kIndex = 12000;

void prepare(int points)
{
    using namespace studio;
    SampleSpeed = 120;
    int bits = 0;
    while ((1 << bits) < points) ++bits;
    fftp = points;
    fftpX = bits;
    windSape = 'n';
    calculationSelectX = 0;
    calculatePeakSelectX = 1;
    DCcutONed = 1;
    NQFFT::sharedNQFFT();
    NQFFT::fftinit(bits, 'n');

    NQSerialPort& store = NQSerialPort::sharedNQSerialPort();
    if (store.bufferEntries(1) < kStoreSamples + 1) store.initMalloc(kStoreSamples);
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 40.0);
    for (int b = 1; b <= 4; ++b) {
        const double f1 = 4.0 + 2.5 * b, f2 = 20.0 + 3.0 * b;
        for (long i = 0; i <= kStoreSamples; ++i) {
            const double t = static_cast<double>(i) / 120.0;
            const double v = 800.0 * std::sin(2 * M_PI * f1 * t + b) +
                             300.0 * std::sin(2 * M_PI * f2 * t) + noise(rng);
            store.putIntToBuffer(b, i, static_cast<int32_t>(v));
        }
    }
    ploop = kIndex;
}

void BM_AnalysisTick(benchmark::State& state)
{
    const int points = static_cast<int>(state.range(0));
    prepare(points);
    studio::NQFFT& fft = studio::NQFFT::sharedNQFFT();
    const float nyquist = studio::SampleSpeed.load() / 2.0f;
    for (auto _ : state) {
        fft.timerUpdate();
        float sum = 0.0f;
        for (int source = 4; source <= 9; ++source)
            sum += fft.peakAVCoherenceBand(source, 0.0f, nyquist, 1);
        benchmark::DoNotOptimize(sum);
    }
    const auto peaks = fft.peaks(0);
    state.counters["CH1peakHz"] = peaks[0].frequency;
    state.SetLabel(engine::vectorLevelName(engine::vectorLevel())); // as VELM4_SIMD caps it
}

BENCHMARK(BM_AnalysisTick)->Arg(256)->Arg(1024)->Arg(8192)->Unit(benchmark::kMicrosecond);

// The coherence means of the six pairs alone, over the spectra of one tick:
// the part of the tick the coherence kernels take.
void BM_CoherenceMeans(benchmark::State& state)
{
    const int points = static_cast<int>(state.range(0));
    prepare(points);
    studio::NQFFT& fft = studio::NQFFT::sharedNQFFT();
    fft.timerUpdate();
    const float nyquist = studio::SampleSpeed.load() / 2.0f;
    for (auto _ : state) {
        float sum = 0.0f;
        for (int source = 4; source <= 9; ++source)
            sum += fft.peakAVCoherenceBand(source, 0.0f, nyquist, 1);
        benchmark::DoNotOptimize(sum);
    }
    state.SetLabel(engine::vectorLevelName(engine::vectorLevel()));
}

BENCHMARK(BM_CoherenceMeans)->Arg(256)->Arg(1024)->Arg(8192)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
