// Pieces the evaluator's source files share.
#pragma once

#include "studio/analysis/NQ3DSpectrum.h"

namespace studio {

// One reading of the settings the counters use, taken once per evaluation.
struct NQ3DSpectrum::CounterSettings {
    int rows = 0;         // maxBScount limited to 0..64
    bool band512 = false; // fftp512Band
    float res = 0.0f;     // Hz per linear column; not above 0 when unusable
    int sampleSpeed = 0;
    int points = 0;
    double gain[4] = {1.0, 1.0, 1.0, 1.0}; // usable display gains of CH1..CH4
    static CounterSettings read();
};

// Coherence (percent / 20) of 512-band column 0..63 of pair 0..5; 0 otherwise.
double coherence512Value(int column, int pair);

} // namespace studio
