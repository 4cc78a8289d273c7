// One frame of the underwater floor's mesh work at 42 points a side: a
// physics step, then the face and vertex normals twice (the floor pass and
// the caustic pass). It should take at most a twentieth of the scene's 10 ms
// tick.
#include "studio/glkit/WaveMesh.h"

#include <benchmark/benchmark.h>

namespace {

void BM_UnderwaterMeshFrame(benchmark::State& state)
{
    studio::WaveMesh m;
    m.setSize(static_cast<int>(state.range(0)));
    m.reset(2);
    m.waving = true;
    for (auto _ : state) {
        m.step();
        for (int pass = 0; pass < 2; ++pass) {
            m.computeFaceNormals();
            m.computeVertexNormals();
        }
        benchmark::DoNotOptimize(m.vertNorms[20][20][2]);
    }
}

} // namespace

// Size 2 is 42 points a side; 3 is the largest, 63.
BENCHMARK(BM_UnderwaterMeshFrame)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
