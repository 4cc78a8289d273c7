// Per-frame mesh work of the cubic tunnel at grid 63: one spring step, then
// face and vertex normals once per wall (four walls). Budget: 1/10 of the
// 1/30 s frame; the counter frame_share reports the fraction.
#include "studio/graphs/NQnewave.h"

#include <benchmark/benchmark.h>

namespace {

void BM_TunnelStepAndFourWalls(benchmark::State& state)
{
    studio::NQnewave& mesh = studio::NQnewave::sharedNQnewave();
    mesh.setdSized(3);
    mesh.resetdn(9);
    mesh.godn();
    for (auto _ : state) {
        mesh.wavedn();
        for (int wall = 0; wall < 4; ++wall) {
            mesh.getFaceNormsd();
            mesh.getVertNormsd();
        }
        benchmark::DoNotOptimize(mesh.vertNormsd[31][31][2]);
    }
    state.counters["frame_share"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / 30.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TunnelStepAndFourWalls)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
