// Set-up shared by the brain-switch evaluator tests: load-time settings,
// empty analysis buffers and cleared histories.
#pragma once

#include "tests/studio/analysis/AnalysisTestSupport.h"

#include "NQSerialFFT/TypeTextHere.h"
#include "studio/analysis/BrainSwitchTable.h"
#include "studio/analysis/NQ3DSpectrum.h"

namespace studio::testkit {

// Every bin of analysis buffer 0..13 that the evaluator reads.
inline void setBins(int buffer, const std::function<double(int)>& f, int bins = 256)
{
    NQFFT& fft = NQFFT::sharedNQFFT();
    for (int k = 0; k < bins; ++k) fft.putcomplexDoubleToBuffer(buffer, k, f(k));
}

inline void resetEvaluator()
{
    resetAnalysis();
    for (int b = 0; b < kAnalysisBufferCount; ++b) setBins(b, [](int) { return 0.0; }, 512);
    initbrainSWX();
    setPauseX = 0;
    NQ3DSpectrum::sharedNQ3DSpectrum().initPosition();
}

// Puts `rows` rows of value v (newest first) into column c of grid g.
inline void fillColumn(int g, int c, int rows, double v)
{
    for (int r = 0; r < rows; ++r) NQ3DSpectrum::sharedNQ3DSpectrum().setGridValue(g, r, c, v);
}

} // namespace studio::testkit
