/*
 * Maps frequencies to the 64 display columns and fills the history grids one cell at a time. A
 * column number selects a row of kBand512Columns, whose bins are read from an analysis buffer or
 * through CoherenceX, and the largest value goes into the grid. Both row builders depend on the
 * current fftp, which decides how many of the table's bins exist. Spectrum and coherence share
 * some grids, so the last writer of a cell wins.
 */
#include "engine/Band512.h"

#include "engine/BandPower.h"
#include "engine/ChannelAnalysis.h"
#include "engine/EngineStore.h"
#include "engine/FFTCore.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Static storage, so a cell reads 0 until it is first written. The row builders below overwrite
// single cells and move no rows.
double complexDataA2[kGridRows][kGridColumns];
double complexDataB2[kGridRows][kGridColumns];
double complexDataC2[kGridRows][kGridColumns];
double complexDataD2[kGridRows][kGridColumns];
double complexDataE2[kGridRows][kGridColumns];
double complexDataF2[kGridRows][kGridColumns];
double complexDataG2[kGridRows][kGridColumns];
double complexDataH2[kGridRows][kGridColumns];
double complexDataI2[kGridRows][kGridColumns];

// Bins of a 512-point spectrum at 120 samples per second (0.234375 Hz each).
const Band512Column kBand512Columns[kGridColumns] = {
    {0, 0, 0, 0, -1},
    {0.234375, 1, 1, 1, -1},
    {0.46875, 2, 2, 2, -1},
    {0.703125, 3, 3, 3, -1},
    {0.9375, 4, 4, 4, -1},
    {1.171875, 5, 5, 5, -1},
    {1.40625, 6, 6, 6, -1},
    {1.640625, 7, 7, 7, -1},
    {1.875, 8, 8, 8, -1},
    {2.109375, 9, 9, 9, -1},
    {2.34375, 10, 10, 10, -1},
    {2.34375, 10, 10, 10, -1},
    {2.578125, 11, 11, 11, -1},
    {2.8125, 12, 12, 12, -1},
    {3.046875, 13, 13, 13, -1},
    {3.28125, 14, 14, 14, -1},
    {3.515625, 15, 15, 15, -1},
    {3.75, 16, 16, 16, -1},
    {3.984375, 17, 17, 17, -1},
    {3.984375, 17, 17, 17, -1},
    {4.21875, 18, 18, 18, -1},
    {4.453125, 19, 19, 19, -1},
    {4.6875, 20, 21, 20, -1},
    {5.15625, 22, 23, 22, -1},
    {5.625, 24, 25, 24, -1},
    {6.09375, 26, 27, 26, -1},
    {6.5625, 28, 29, 28, -1},
    {7.03125, 30, 31, 30, -1},
    {7.5, 32, 32, 32, -1},
    {7.734375, 33, 33, 33, -1},
    {7.96875, 34, 34, 34, -1},
    {8.203125, 35, 36, 35, -1},
    {8.671875, 37, 38, 37, -1},
    {9.140625, 39, 40, 39, -1},
    {9.609375, 41, 42, 41, -1},
    {10.078125, 43, 44, 43, -1},
    {10.546875, 45, 46, 45, -1},
    {11.015625, 47, 48, 47, -1},
    {11.484375, 49, 50, 49, -1},
    {11.953125, 51, 51, 51, -1},
    {12.1875, 52, 56, 52, 54},
    {13.359375, 57, 62, 57, 59},
    {14.765625, 63, 68, 64, 65},
    {16.171875, 69, 73, 69, 71},
    {17.34375, 74, 79, 74, 76},
    {18.75, 80, 85, 80, 82},
    {20.15625, 86, 91, 86, 88},
    {21.5625, 92, 97, 92, 90},
    {22.96875, 98, 105, 98, 100},
    {24.84375, 106, 106, 106, -1},
    {25.078125, 107, 115, 107, 111},
    {27.1875, 116, 124, 116, 120},
    {29.296875, 125, 133, 125, 128},
    {31.40625, 134, 142, 134, 138},
    {33.515625, 143, 151, 143, 147},
    {35.625, 152, 161, 150, 156},
    {37.96875, 162, 171, 162, 160},
    {40.3125, 172, 181, 171, -1},
    {42.65625, 182, 191, 182, -1},
    {45, 192, 192, 192, -1},
    {45.234375, 193, 207, 193, -1},
    {48.75, 208, 223, 208, -1},
    {52.5, 224, 252, 213, -1},
    {59.765625, 253, 255, 255, -1},
};

namespace {

// Returns a pointer to the first row, so the result is indexed as grid[row][column]. An unknown
// buffer gives nullptr, which the caller must test before indexing.
double (*spectrumGrid(int buffer))[kGridColumns]
{
    switch (buffer) {
    case 0: return complexDataA2;
    case 1: return complexDataB2;
    case 2: return complexDataC2;
    case 3: return complexDataD2;
    case 4: return complexDataE2;
    case 5: return complexDataF2;
    case 6: return complexDataG2;
    case 7: return complexDataH2;
    default: return nullptr;
    }
}

// Pairs 0 to 3 land in the same grids as spectrum buffers 2, 5, 6 and 7; only pair 4 has a grid
// that no spectrum buffer uses.
double (*coherenceGrid(int pair))[kGridColumns]
{
    switch (pair) {
    case 0: return complexDataC2;
    case 1: return complexDataF2;
    case 2: return complexDataG2;
    case 3: return complexDataH2;
    case 4: return complexDataI2;
    default: return nullptr;
    }
}

// Out-of-range rows and columns go to the nearest edge cell instead of past the array, so a wrong
// index overwrites real edge data.
int clampColumn(int c) { return std::clamp(c, 0, kGridColumns - 1); }
int clampRow(int r) { return std::clamp(r, 0, kGridRows - 1); }

// Column of a whole frequency 0..63.
constexpr int kWholeHzColumn[64] = {
    0,  4,  9,  14, 17, 23, 25, 27, 30, 33, 35, 37, 39, 41, 41, 42, //  0..15
    43, 44, 44, 45, 46, 47, 47, 48, 49, 50, 51, 51, 51, 52, 52, 53, // 16..31
    53, 54, 54, 55, 55, 55, 56, 56, 57, 57, 58, 58, 59, 59, 59, 60, // 32..47
    60, 61, 61, 61, 62, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, // 48..63
};

// One rung: frequencies up to and including upTo, and above the rung before, belong to column.
struct Step {
    double upTo;
    int column;
};
// Must stay in ascending order, because the search takes the first rung that fits: 2.3 Hz fails
// 2.2, passes 2.4 and gives column 11.
constexpr Step kLadder[] = {
    {0.2, 0},  {0.4, 1},  {0.7, 2},  {1.0, 3},  {1.2, 4},   {1.4, 5},   {1.6, 6},   {1.7, 7},   {1.8, 8},
    {1.9, 9},  {2.2, 10}, {2.4, 11}, {2.6, 12}, {2.9, 13},  {3.1, 14},  {3.2, 15},  {3.3, 16},  {3.5, 17},
    {3.7, 18}, {3.9, 19}, {4.4, 20}, {4.6, 21}, {5.1, 22},  {5.5, 23},  {6.0, 24},  {6.5, 25},  {7.0, 26},
    {7.3, 27}, {7.6, 28}, {7.9, 29}, {8.5, 30}, {9.0, 31},  {9.5, 33},  {10.0, 34}, {10.5, 35}, {11.0, 36},
    {11.4, 37}, {11.8, 38}, {12.0, 39}, {12.2, 40}, {12.8, 41},
};

} // namespace

double cov512BandToFq(int column)
{
    const int c = clampColumn(column);
    if (fftp512Band)
        return kBand512Columns[c].hz;
    // The cast comes before the division, which would otherwise drop the fraction: 120 samples per
    // second and 512 points give 0.234375 Hz a bin, so column 10 is 2.34375 Hz.
    return static_cast<double>(SampleSpeed) / static_cast<double>(fftp) * c;
}

int covFFT512Band(int hz)
{
    if (hz < 0)
        return 0;
    if (hz > 63)
        return 63;
    return kWholeHzColumn[hz];
}

int covFFT512BandFtoN(double hz)
{
    // NaN needs its own test: it fails every comparison below and would reach the conversion to
    // int, which is undefined for it.
    if (std::isnan(hz) || hz < 0)
        hz = 0;
    // The cap also keeps infinite or huge values away from the int conversion.
    if (hz > 60)
        hz = 60;
    for (const Step& s : kLadder)
        if (hz <= s.upTo)
            return s.column;
    // Only frequencies above the last rung, 12.8 Hz, get here. From 15 Hz on the fraction is
    // dropped and the whole-Hz table decides: 20.7 becomes 20, column 46.
    const int whole = static_cast<int>(hz);
    if (whole <= 12)
        return 40;
    if (whole <= 14)
        return 41;
    return covFFT512Band(whole);
}

void putToM512BandComplexData(int row, int column, int buffer)
{
    // Looked up first, so that analysisBuffer is only asked for buffers 0 to 7.
    auto grid = spectrumGrid(buffer);
    if (!grid)
        return;
    const int r = clampRow(row);
    const int c = clampColumn(column);
    const ComplexBin* data = analysisBuffer(buffer);
    const Band512Column& col = kBand512Columns[c];
    // Bins at or above fftp/2 are not part of the spectrum (128 and 256 points).
    const int last = std::min(col.lastBin, fftp / 2 - 1);
    double value = 0.0;
    // With 128 points the last bin is 63: column 42 (bins 63 to 68) keeps bin 63 alone, and column
    // 43 (from bin 69) has none and stores 0. The test also keeps the first read inside the
    // spectrum.
    if (col.firstBin <= last) {
        value = data[col.firstBin].x;
        for (int k = col.firstBin + 1; k <= last; ++k)
            value = std::max(value, data[k].x);
    }
    grid[r][c] = value;
}

// Column chooses the bins to read and column2 the cell to write, so a value can be shown at
// another place than its own frequency.
void putToM512BandCoherenceData(int row, int column, int column2, int pair)
{
    auto grid = coherenceGrid(pair);
    if (!grid)
        return;
    const int r = clampRow(row);
    const int c = clampColumn(column);
    const int c2 = clampColumn(column2);
    const Band512Column& col = kBand512Columns[c];
    const int limit = fftp / 2;
    // Bins beyond the spectrum count as 0 without asking CoherenceX, whose own check is against
    // the buffer size and not against fftp.
    auto at = [&](int bin) { return bin < limit ? CoherenceX(bin, pair) : 0.0; };
    double value = at(col.coherenceBin1);
    // Column 40, for example, stores the larger coherence of bins 52 and 54; a second bin of -1 is
    // skipped.
    if (col.coherenceBin2 >= 0)
        value = std::max(value, at(col.coherenceBin2));
    grid[r][c2] = value;
}

} // namespace engine
