// Real FFT of the engine against FFTW (real-to-complex, FFTW_MEASURE) at every
// FFT size, and one full channel analysis step at the largest size.
// VELM4_SIMD=avx2 (or avx, none) measures a narrower vector path; the label
// of our transform names the path measured.
#include "engine/ChannelAnalysis.h"
#include "engine/EngineStore.h"
#include "engine/FFTCore.h"
#include "engine/VectorLevel.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

std::vector<double> randomSamples(int n)
{
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> u(-500.0, 500.0);
    std::vector<double> v(n);
    for (double& x : v)
        x = u(rng);
    return v;
}

// Both sides copy the input each iteration: our transform works in place.
void BM_RealFFT(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> input = randomSamples(n);
    alignas(64) static double work[engine::kMaxFFTPoints];
    for (auto _ : state) {
        std::memcpy(work, input.data(), sizeof(double) * n);
        engine::RealFFT(work, n / 2, 1);
        benchmark::DoNotOptimize(work[1]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetLabel(engine::vectorLevelName(engine::vectorLevel())); // as VELM4_SIMD caps it
}

void BM_FFTW(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> input = randomSamples(n);
    double* in = fftw_alloc_real(n);
    fftw_complex* out = fftw_alloc_complex(n / 2 + 1);
    fftw_plan plan = fftw_plan_dft_r2c_1d(n, in, out, FFTW_MEASURE);
    for (auto _ : state) {
        std::memcpy(in, input.data(), sizeof(double) * n);
        fftw_execute(plan);
        benchmark::DoNotOptimize(out[1][0]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
    fftw_destroy_plan(plan);
    fftw_free(out);
    fftw_free(in);
}

void BM_ChannelStep(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    int bits = 0;
    while ((1 << bits) < n)
        ++bits;
    engine::fftp = n;
    engine::fftpX = bits;
    engine::fftinit(bits, 'n');
    std::mt19937 rng(2);
    std::uniform_int_distribution<int> u(-2048, 2047);
    for (int i = 0; i < 2 * n; ++i)
        engine::recBufferP1[i] = u(rng);
    for (auto _ : state) {
        engine::getAndfftA(2 * n, 0);
        benchmark::DoNotOptimize(engine::peakFFTA[0].value);
    }
}

} // namespace

// Sizes interleaved, so both transforms of a size run under the same machine load.
BENCHMARK(BM_RealFFT)->Arg(128);
BENCHMARK(BM_FFTW)->Arg(128);
BENCHMARK(BM_RealFFT)->Arg(256);
BENCHMARK(BM_FFTW)->Arg(256);
BENCHMARK(BM_RealFFT)->Arg(512);
BENCHMARK(BM_FFTW)->Arg(512);
BENCHMARK(BM_RealFFT)->Arg(1024);
BENCHMARK(BM_FFTW)->Arg(1024);
BENCHMARK(BM_RealFFT)->Arg(2048);
BENCHMARK(BM_FFTW)->Arg(2048);
BENCHMARK(BM_RealFFT)->Arg(4096);
BENCHMARK(BM_FFTW)->Arg(4096);
BENCHMARK(BM_RealFFT)->Arg(8192);
BENCHMARK(BM_FFTW)->Arg(8192);
BENCHMARK(BM_ChannelStep)->Arg(8192);

BENCHMARK_MAIN();
