// One frame of the BS mix scene in display 13 (all twenty surfaces, smooth
// shading, power colours, default toggles) at 1280 x 800 on the software
// renderer. Budget: one 1/30 s tick (frame_share <= 1.0).
#include "bench/support/OffscreenGL.h"
#include "studio/glkit/ColourMapEditions.h"
#include "studio/shell/SetDisplay.h"
#include "studio/waterfall/NQ3DSpectrumMesh.h"
#include "studio/waterfall/NQ3DSpectrumScene.h"

#include <benchmark/benchmark.h>

#include <GL/freeglut_std.h>

namespace {

// The scene's offscreen frame, with the mesh and colours it draws from.
struct Frame {
    Frame()
    {
        glViewport(0, 0, 1280, 800);
        studio::setColorX();
        studio::NQ3DSpectrumMesh::shared().mainNewave();
        studio::myReshapeXn(1280, 800);
    }
    velm4bench::OffscreenGL gl{"bench_bsmix_frame", QSize(1280, 800), velm4bench::OffscreenGL::Depth::Buffer};
};

Frame& frame()
{
    static Frame* f = new Frame();
    return *f;
}

void BM_SceneDisplay13(benchmark::State& state)
{
    frame();
    studio::BSMixSceneArgs a;
    a.oneBrain = 0;
    a.towBrain = 1;
    a.shapeC = 0;
    a.displayMode = 3;
    a.texture = 0;
    a.sph = 90;
    a.sthet = 45;
    a.Yposi = -40;
    a.sdept = 300;
    a.Viwe_Mode = 16;
    for (auto _ : state) {
        a.ImageNX = studio::displayUnn(a);
        glFinish();
    }
    state.counters["frame_share"] = benchmark::Counter(
        static_cast<double>(state.iterations()) / 30.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SceneDisplay13)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    frame();
    velm4bench::initGlut("bench_bsmix_frame");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
