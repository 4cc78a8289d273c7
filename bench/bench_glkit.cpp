// Set-up of the colour-map editions. The budget is a quarter of one 1/30 s
// frame for X, XZ and N together, since the BS mix view builds X inside its
// first frame. Also the trackball composition the view runs per axis and
// frame.
#include "studio/glkit/ColourMapEditions.h"
#include "studio/glkit/Trackball.h"

#include <benchmark/benchmark.h>

namespace {

void BM_BuildEditionsXXZN(benchmark::State& state)
{
    for (auto _ : state) {
        studio::reInitColorX();
        studio::reInitColorXZZ();
        studio::reInitColorXZN();
        benchmark::DoNotOptimize(studio::colourMapN().table(5)[255][100][0]);
    }
    state.counters["frame_share"] = benchmark::Counter(
        static_cast<double>(state.iterations()) / 30.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BuildEditionsXXZN)->Unit(benchmark::kMillisecond);

void BM_BuildOneEdition(benchmark::State& state)
{
    for (auto _ : state) {
        studio::reInitColorX();
        benchmark::DoNotOptimize(studio::colourMapX().table(5)[255][100][0]);
    }
}
BENCHMARK(BM_BuildOneEdition)->Unit(benchmark::kMillisecond);

void BM_TrackballCompose(benchmark::State& state)
{
    float a[4] = {0, 1, 0, 0};
    const float step[4] = {0.7f, 0, 1, 0};
    for (auto _ : state) {
        studio::addToRotationTrackball(step, a);
        benchmark::DoNotOptimize(a[0]);
    }
}
BENCHMARK(BM_TrackballCompose);

} // namespace

BENCHMARK_MAIN();
