// 512-band history rows: 64 columns over spectrum bins 0..255, one bin per
// column at the low end and up to 29 at the top.
#include "studio/analysis/NQ3DSpectrum.h"

#include "studio/analysis/NQFFT.h"
#include "studio/analysis/NQ3DSpectrumInternal.h"

#include <algorithm>

namespace studio {

// Maps the 64 columns of a 512-band row onto spectrum bins and writes single cells of such rows.
// An EEG column takes the largest value of its bin range, a coherence column the larger of at most
// two bins. The two put methods fetch the value first and then lock the grid just to store it;
// they neither shift the history nor refresh surfaces or result blocks. The EEG ranges cover bins
// 0..255 without a gap, and bins 10 and 17 each feed two columns.
const Band512Bins k512BandEEGBins[kBrainGridSide] = {
    {0, 0},     {1, 1},     {2, 2},     {3, 3},     {4, 4},     {5, 5},     {6, 6},     {7, 7},
    {8, 8},     {9, 9},     {10, 10},   {10, 10},   {11, 11},   {12, 12},   {13, 13},   {14, 14},
    {15, 15},   {16, 16},   {17, 17},   {17, 17},   {18, 18},   {19, 19},   {20, 21},   {22, 23},
    {24, 25},   {26, 27},   {28, 29},   {30, 31},   {32, 32},   {33, 33},   {34, 34},   {35, 36},
    {37, 38},   {39, 40},   {41, 42},   {43, 44},   {45, 46},   {47, 48},   {49, 50},   {51, 51},
    {52, 56},   {57, 62},   {63, 68},   {69, 73},   {74, 79},   {80, 85},   {86, 91},   {92, 97},
    {98, 105},  {106, 106}, {107, 115}, {116, 124}, {125, 133}, {134, 142}, {143, 151}, {152, 161},
    {162, 171}, {172, 181}, {182, 191}, {192, 192}, {193, 207}, {208, 223}, {224, 252}, {253, 255},
};

// These are two sample points, not a range: column 40 compares bins 52 and 54 and skips 53.
// Columns 47 and 56 name the higher bin first, so a loop from first to last would miss their
// second bin.
const Band512Bins k512BandCoherenceBins[kBrainGridSide] = {
    {0, -1},    {1, -1},    {2, -1},    {3, -1},    {4, -1},    {5, -1},    {6, -1},    {7, -1},
    {8, -1},    {9, -1},    {10, -1},   {10, -1},   {11, -1},   {12, -1},   {13, -1},   {14, -1},
    {15, -1},   {16, -1},   {17, -1},   {17, -1},   {18, -1},   {19, -1},   {20, -1},   {22, -1},
    {24, -1},   {26, -1},   {28, -1},   {30, -1},   {32, -1},   {33, -1},   {34, -1},   {35, -1},
    {37, -1},   {39, -1},   {41, -1},   {43, -1},   {45, -1},   {47, -1},   {49, -1},   {51, -1},
    {52, 54},   {57, 59},   {64, 65},   {69, 71},   {74, 76},   {80, 82},   {86, 88},   {92, 90},
    {98, 100},  {106, -1},  {107, 111}, {116, 120}, {125, 128}, {134, 138}, {143, 147}, {150, 156},
    {162, 160}, {171, -1},  {182, -1},  {192, -1},  {193, -1},  {208, -1},  {213, -1},  {255, -1},
};

namespace {

// Grid of each coherence pair 0..5 of the 512-band routines.
constexpr int kGridOfPair[6] = {kGridCH1CH2, kGridCH3CH4, kGridCH1CH3, kGridCH2CH4, kGridCH2CH3, kGridCH1CH4};

// Buffers the EEG column builder answers for.
bool answersBuffer(int buffer) { return (buffer >= 0 && buffer <= 9) || buffer == 14 || buffer == 15; }

double eeg512Value(int column, int buffer)
{
    // The column must already be 0..63. Each bin is read under its own lock, so bins of one column
    // may come from different frames, unlike the block copy in fillRowLocked.
    const Band512Bins b = k512BandEEGBins[column];
    const NQFFT& fft = NQFFT::sharedNQFFT();
    double v = fft.getcomplexDoubleFromBuffer(buffer, b.first).x;
    // Column 50, for example, gives the largest of bins 107..115.
    for (int k = b.first + 1; k <= b.last; ++k) v = std::max(v, fft.getcomplexDoubleFromBuffer(buffer, k).x);
    return v;
}

} // namespace

double coherence512Value(int column, int pair)
{
    if (pair < 0 || pair > 5) return 0.0;
    const NQ3DSpectrum& model = NQ3DSpectrum::sharedNQ3DSpectrum();
    // Columns past the end read bin 255, the same as column 63; negative ones fall back to column
    // 0.
    if (column > 63) return model.CoherenceX(255, pair);
    const Band512Bins b = k512BandCoherenceBins[std::max(column, 0)];
    double v = model.CoherenceX(b.first, pair);
    if (b.last >= 0) v = std::max(v, model.CoherenceX(b.last, pair));
    return v;
}

double NQ3DSpectrum::complexDataXB(int bin, int buffer) const
{
    // Buffers 10..13, where NQFFT publishes the complex spectra, are among those that read as 0.
    if (!answersBuffer(buffer)) return 0.0;
    return NQFFT::sharedNQFFT().getcomplexDoubleFromBuffer(buffer, bin).x;
}

double NQ3DSpectrum::CoherenceX(int bin, int pair) const
{
    const NQFFT& f = NQFFT::sharedNQFFT();
    double percent = 0.0;
    switch (pair) {
    // The scale is fixed at 512 here, whereas the linear rows pass the current fftp.
    case 0: percent = f.CoherenceM(512.0, bin); break;
    case 1: percent = f.CoherenceM2(512.0, bin); break;
    case 2: percent = f.CoherenceM3(512.0, bin); break;
    case 3: percent = f.CoherenceM4(512.0, bin); break;
    case 4: percent = f.CoherenceM5(512.0, bin); break;
    case 5: percent = f.CoherenceM6(512.0, bin); break;
    default: return 0.0;
    }
    // Puts 100 percent at 5.0, the same scale as the linear coherence rows, so the counters treat
    // both alike.
    return percent / 20.0;
}

// Rows are limited to the grid's 64: a row past them would write outside it.
void NQ3DSpectrum::putToM512BandComplexData(int row, int column, int m)
{
    row = std::clamp(row, 0, kBrainGridSide - 1);
    column = std::clamp(column, 0, kBrainGridSide - 1);
    // m names both the analysis buffer read and the grid written, and grid 9 is not reachable this
    // way.
    if (m < 0 || m > 8) return;
    const double v = eeg512Value(column, m);
    std::lock_guard lock(gridMutex(m));
    grids_[m][row][column] = v;
}

void NQ3DSpectrum::putToM512BandCoherenceData(int row, int column, int column2, int pair)
{
    row = std::clamp(row, 0, kBrainGridSide - 1);
    column = std::clamp(column, 0, kBrainGridSide - 1);
    if (pair < 0 || pair > 5) return;
    // column2 chooses the bins and column the cell written. column2 needs no clamp because
    // coherence512Value handles any value.
    const double v = coherence512Value(column2, pair);
    // Pairs 4 and 5 cross over: pair 4 goes to grid 9 and pair 5 to grid 8.
    const int g = kGridOfPair[pair];
    std::lock_guard lock(gridMutex(g));
    grids_[g][row][column] = v;
}

} // namespace studio
