// Hertz <-> display-column conversions of the 64-column history rows, in
// linear mode (one FFT bin per column) and in 512-band mode (64 columns over
// bins 0..255 of a 0.234375 Hz spectrum).
#pragma once

namespace studio {

// Hertz of a display column (column limited to 0..63).
double cov512BandToFq(int column);
// 512-band column 0..63 of a frequency (column 32 is never returned).
int covFFT512BandFtoN(double hz);
// The frequency shifted for a waterfall label, by FFT size and display mode.
double frequencyAjustForDisplay(double hz);

// First spectrum bin of each 512-band column.
extern const int k512BandFirstBin[64];

} // namespace studio
