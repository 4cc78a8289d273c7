// Per-frame cost of the BS mix surfaces. Budgets: the normals of the twenty
// surfaces of display 13 within 0.05 of a 1/30 s frame; one smooth-shaded
// surface coloured by power, both passes, at 1280 x 800 on the software
// renderer within 1/20 of the frame.
#include "bench/support/OffscreenGL.h"
#include "studio/shell/SetDisplay.h"
#include "studio/waterfall/NQ3DSpectrumDrawModes.h"
#include "studio/waterfall/NQ3DSpectrumMesh.h"

#include <benchmark/benchmark.h>

#include <GL/freeglut_std.h>

#include <cmath>

namespace {

// The surfaces' offscreen frame, looking down on the mesh.
struct Scene {
    Scene()
    {
        studio::NQ3DSpectrumMesh::shared().mainNewave();
        studio::NQ3DSpectrumMesh::shared().resetn(9);
        glViewport(0, 0, 1280, 800);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glFrustum(-0.364 * 1.6, 0.364 * 1.6, -0.364, 0.364, 1.0, 1000.0); // 40 degrees high
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(0, 0, -120);
        glRotatef(-60, 1, 0, 0);
        glTranslatef(-32, -32, 0);
    }
    velm4bench::OffscreenGL gl{"bench_bsmix_surface", QSize(1280, 800), velm4bench::OffscreenGL::Depth::Buffer};
};

Scene& scene()
{
    static Scene* s = new Scene();
    return *s;
}

void BM_NormalsOfTwentySurfaces(benchmark::State& state)
{
    scene();
    studio::NQ3DSpectrumMesh& mesh = studio::NQ3DSpectrumMesh::shared();
    for (auto _ : state) {
        for (int s = 0; s < 20; ++s) {
            mesh.getFaceNorms(s);
            mesh.getVertNorms();
        }
        benchmark::DoNotOptimize(mesh.vertNorms[10][10][2]);
    }
    state.counters["frame_share"] = benchmark::Counter(
        static_cast<double>(state.iterations()) / 30.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_NormalsOfTwentySurfaces)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SmoothSurfaceBothPasses(benchmark::State& state)
{
    scene();
    studio::NQ3DSpectrumMesh& mesh = studio::NQ3DSpectrumMesh::shared();
    studio::DrawBothside = 1;
    mesh.getFaceNorms(0);
    mesh.getVertNorms();
    for (auto _ : state) {
        state.PauseTiming(); // the view's clear is not the surface's cost
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFinish();
        state.ResumeTiming();
        studio::drawSmoothShaded(0, static_cast<int>(state.range(0)), 0, 2, 1, 1);
        glFinish();
    }
    state.counters["frame_share"] = benchmark::Counter(
        static_cast<double>(state.iterations()) / 30.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Argument: the colour mode (0 by power; 2 no colour calls, for comparison).
BENCHMARK(BM_SmoothSurfaceBothPasses)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    scene();
    velm4bench::initGlut("bench_bsmix_surface");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
