// Value types shared by the engine's analysis routines and their readers.
#pragma once

namespace engine {

// One entry of an analysis buffer: a windowed sample in x before a transform,
// (re, im) of a bin after a complex transform, (magnitude, 0) after a
// magnitude transform.
struct ComplexBin {
    double x;
    double y;
};

// A spectral peak as the patches read it.
struct PeakPair {
    float value;
    float frequency; // Hz
};

// A spectral peak as the waterfall displays mark it: five four-byte cells.
struct PeakMarker {
    float value;
    float frequency; // Hz
    int column;      // bin, or the 512-band column in 512-band mode
    int row;         // display row
    float level;
};

// The engine's largest FFT size: every analysis buffer holds this many entries.
inline constexpr int kMaxFFTPoints = 8192;
inline constexpr int kAnalysisBuffers = 14;

} // namespace engine
