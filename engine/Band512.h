// 512-band display columns: 64 columns on a fixed scale (single bins at the
// low end, ever wider bands towards 60 Hz), their frequencies, and the row
// builders that put one column of a spectrum or coherence into a row grid.
#pragma once

namespace engine {

inline constexpr int kGridRows = 128;
inline constexpr int kGridColumns = 64;

// History grids [row][column], row 0 the newest.
extern double complexDataA2[kGridRows][kGridColumns];
extern double complexDataB2[kGridRows][kGridColumns];
extern double complexDataC2[kGridRows][kGridColumns];
extern double complexDataD2[kGridRows][kGridColumns];
extern double complexDataE2[kGridRows][kGridColumns];
extern double complexDataF2[kGridRows][kGridColumns];
extern double complexDataG2[kGridRows][kGridColumns];
extern double complexDataH2[kGridRows][kGridColumns];
extern double complexDataI2[kGridRows][kGridColumns];

// Frequency in Hz of a display column (table in 512-band mode, else bins).
double cov512BandToFq(int column);
// 512-band column of a whole frequency in Hz.
int covFFT512Band(int hz);
// 512-band column of a frequency in Hz by the threshold ladder.
int covFFT512BandFtoN(double hz);
// Column c of analysis buffer 0..7 into its grid at [row][c]; bins at or
// above fftp/2 are not part of the spectrum and count as absent (0 when none).
void putToM512BandComplexData(int row, int column, int buffer);
// Column c's coherence of pair 0..4 into its grid at [row][c2].
void putToM512BandCoherenceData(int row, int column, int column2, int pair);

// Spectrum bins [first, last] and coherence bins of a column (fixed table).
struct Band512Column {
    double hz;
    int firstBin;
    int lastBin;
    int coherenceBin1;
    int coherenceBin2; // -1 when the column has one coherence bin
};
extern const Band512Column kBand512Columns[kGridColumns];

} // namespace engine
