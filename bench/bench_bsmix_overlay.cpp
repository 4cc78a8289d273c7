// Building and drawing the overlays of display 2 with the switch info on (20
// switch texts, the peak line, the band legend) at 859 x 594. Budget: 0.2 of a
// 1/30 s tick per frame (frame_share <= 0.2).
#include "bench/support/OffscreenGL.h"
#include "studio/analysis/BrainSwitchTable.h"
#include "studio/analysis/NQ3DSpectrum.h"
#include "studio/waterfall/NQ3DSpectrumGLView.h"
#include "studio/waterfall/NQ3DSpectrumOverlays.h"

#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <mutex>

namespace {

// Display 2's offscreen frame, with the switch table the texts are read from.
struct Surface {
    Surface()
    {
        glViewport(0, 0, 859, 594);
        studio::initbrainSWX();
    }
    velm4bench::OffscreenGL gl{"bench_bsmix_overlay", QSize(859, 594)};
};

void BM_OverlaysOfDisplay2(benchmark::State& state)
{
    static Surface* s = new Surface(); // lives for the process
    (void)s;
    studio::NQ3DSpectrumGLView view;
    view.shapeChange = 2;
    view.setshowBSinfoX = 1;
    studio::NQ3DSpectrumOverlays o;
    int frame = 0;
    for (auto _ : state) {
        // A new count every frame, as the evaluator gives.
        {
            std::lock_guard lock(studio::NQ3DSpectrum::blockMutex(0));
            studio::peakSWfftCount[0].marker[1][0].value = static_cast<float>(frame++ % 64);
        }
        o.updateBSString(0);
        o.updateBSNString(0, 2);
        o.updatePeak1String(0);
        o.updateBrainString();
        o.drawInfo(view, 859, 594);
        glFinish();
    }
    state.counters["frame_share"] = benchmark::Counter(
        static_cast<double>(state.iterations()) / 30.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OverlaysOfDisplay2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
