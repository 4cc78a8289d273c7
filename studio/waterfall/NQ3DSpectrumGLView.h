// The view of the BS mix waterfall window. Its window-less shared instance
// carries the brain-switch evaluation request that every consumer of switch
// results sends: a request for a data source advances that source's history
// by one row and refreshes its result block, unless the BS mix window is
// shown (its own frame evaluates then) or the transport is paused.
#pragma once

#include "studio/glkit/FrameRateMeter.h"

#include <atomic>

namespace studio {

// 1 while the BS mix window is shown (written by its window controller).
extern std::atomic<int> ShowWindow3DWaterFallBS;
// Samples per waterfall row in record mode (4).
extern std::atomic<int> tploop;

// The row gate of the BS mix history: in record mode a row is due every
// tploop samples (taken only with port 1 open and not paused, tploopBB
// following ploop either way); in play mode every call while not paused.
void takeRowWhenDue(int oneBrain, int towBrain, int shapeC, int startFrequency);

class NQ3DSpectrumGLView {
public:
    // The window-less shared view; it never gets a window and never draws.
    static NQ3DSpectrumGLView& sharedNQ3DSpectrumGLView();

    // The evaluation request for data source m (0..9); callable from any
    // thread. Does nothing while the BS mix window is shown, while paused, or
    // for another m. Read the result with NQ3DSpectrum::resultBlock(m).
    void waven3DBSQC(int m);
    // The same evaluation for the view's own display, gated by the row clock
    // in record mode.
    void waven3DBS();

    // Display flags and first frequency column handed to the evaluator; on the
    // shared view nothing sets them, so they stay 0.
    std::atomic<int> oneBrainwave{0};
    std::atomic<int> towBrainwave{0};
    std::atomic<int> shapeChange{0};
    std::atomic<int> StartFrequencyXX{0};

    // Smoothed frames per second, measured between this view's frames.
    double displayFPSnewwave() { return fpsMeter_.measure(); }

    NQ3DSpectrumGLView() = default;
    NQ3DSpectrumGLView(const NQ3DSpectrumGLView&) = delete;
    NQ3DSpectrumGLView& operator=(const NQ3DSpectrumGLView&) = delete;

private:
    FrameRateMeter fpsMeter_;
};

} // namespace studio
