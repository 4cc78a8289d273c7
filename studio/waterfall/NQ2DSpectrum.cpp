/*
 * Each call of getpositionZ adds one row to the histories and height surfaces of the sources that
 * a display choice names. The new cells come from the FFT buffers or the coherence routines. They
 * enter row 0, older rows move down, and the history is then copied, mirrored, into the surface to
 * be drawn. rowDue is the gate that tells a caller when such a row is due. The mesh part works on
 * these surfaces: gridZ sets the bands in use, and getFaceNormsZ has to run before getVertNormsZ,
 * which reads its result.
 */
#include "studio/waterfall/NQ2DSpectrum.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/TypeTextHere.h"
#include "studio/analysis/NQ3DSpectrum.h"
#include "studio/analysis/NQ3DSpectrumInternal.h"
#include "studio/analysis/NQFFT.h"
#include "studio/waterfall/NQ3DSpectrumGLView.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

namespace studio {

int gridZ = kWaterfallBands;
long timeRecZ[129] = {};
float peakAmpLR[4] = {};
float dtZ = 0.004f;
int wavingZ = 0, editingZ = 0;
WaterfallGrid complexData2B[10] = {};

namespace {

enum class Kind { Spectrum, Coherence };

// The same index picks the surface in posit and the history in complexData2B or complexData3B, so
// a new source needs its slot in each of them.
struct Source {
    int surface; // and history grid
    Kind kind;
    int index;   // buffer of a spectrum, coherence pair 0..5 (M, M2, .., M6)
};

// Only the first count entries of sources are read. A single-source choice leaves the second one
// zeroed, which would otherwise pass for spectrum 0.
struct Choice {
    int blocks[2];
    Source sources[2];
    int count;
};

// Display choices 1..12: peak blocks shifted (-1 none) and the sources.
constexpr Choice kChoices[12] = {
    {{0, 1}, {{0, Kind::Spectrum, 0}, {1, Kind::Spectrum, 1}}, 2},
    {{2, 3}, {{3, Kind::Spectrum, 3}, {4, Kind::Spectrum, 4}}, 2},
    {{0, -1}, {{0, Kind::Spectrum, 0}}, 1},
    {{1, -1}, {{1, Kind::Spectrum, 1}}, 1},
    {{2, -1}, {{3, Kind::Spectrum, 3}}, 1},
    {{3, -1}, {{4, Kind::Spectrum, 4}}, 1},
    {{-1, -1}, {{2, Kind::Coherence, 0}}, 1},
    {{-1, -1}, {{5, Kind::Coherence, 1}}, 1},
    {{-1, -1}, {{6, Kind::Coherence, 2}}, 1},
    {{-1, -1}, {{7, Kind::Coherence, 3}}, 1},
    {{-1, -1}, {{8, Kind::Coherence, 5}}, 1},
    {{-1, -1}, {{9, Kind::Coherence, 4}}, 1},
};

double coherencePercent(int pair, long bin)
{
    const NQFFT& f = NQFFT::sharedNQFFT();
    const double D = static_cast<double>(fftp.load());
    switch (pair) {
    case 0: return f.CoherenceM(D, bin);
    case 1: return f.CoherenceM2(D, bin);
    case 2: return f.CoherenceM3(D, bin);
    case 3: return f.CoherenceM4(D, bin);
    case 4: return f.CoherenceM5(D, bin);
    case 5: return f.CoherenceM6(D, bin);
    default: return 0.0;
    }
}

// count bins of a buffer from first, read under one lock where the range
// is inside the buffer, bin by bin (zeros outside) where it is not.
void readBins(int buffer, long first, long count, std::vector<ComplexBin>& out)
{
    // The vector is resized and zeroed first, because copyBuffer writes through the raw pointer
    // and needs room for count bins.
    out.assign(static_cast<size_t>(count), ComplexBin{});
    const NQFFT& f = NQFFT::sharedNQFFT();
    if (f.copyBuffer(buffer, first, count, out.data()))
        return;
    for (long k = 0; k < count; ++k)
        out[static_cast<size_t>(k)] = f.getcomplexDoubleFromBuffer(buffer, first + k);
}

// 512-band grid of spectral buffer m (A..I) and of coherence pair p.
constexpr int kGridOfPair[6] = {2, 5, 6, 7, 9, 8};

} // namespace

double NQ2DSpectrum::complexDataXB(int bin, int m)
{
    if (m < 0 || m > 9)
        return 0.0;
    return NQFFT::sharedNQFFT().getcomplexDoubleFromBuffer(m, bin).x;
}

void NQ2DSpectrum::putToM512BandComplexDataB(int row, int column, int m)
{
    row = std::clamp(row, 0, kWaterfallRows - 1);
    column = std::clamp(column, 0, kWaterfallBands - 1);
    // The top column reads the top bins 253..255, not bin 234 of the column
    // below it first.
    const Band512Bins b = k512BandEEGBins[column];
    // The maximum starts from the first bin and not from 0.0, so a column of negative values keeps
    // its own largest one.
    double v = complexDataXB(b.first, m);
    for (int bin = b.first + 1; bin <= b.last; ++bin)
        v = std::max(v, complexDataXB(bin, m));
    if (m >= 0 && m <= 8)
        complexData2B[m][row][column] = v;
}

void putToM512BandCoherenceDataB(int row, int column, int, int p)
{
    row = std::clamp(row, 0, kWaterfallRows - 1);
    column = std::clamp(column, 0, kWaterfallBands - 1);
    const double v = coherence512Value(column, p);
    // The test also keeps p inside kGridOfPair, whose order differs from the pair order at the
    // end: pair 4 goes to grid 9 and pair 5 to grid 8.
    if (p >= 0 && p <= 5)
        complexData2B[kGridOfPair[p]][row][column] = v;
}

void setSpeednZ(int n)
{
    static constexpr float kSteps[3] = {0.001f, 0.004f, 0.008f};
    if (n >= 0 && n < 3)
        dtZ = kSteps[n];
}

int colourLevel(double v)
{
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(v))
        return 0;
    // The limits are compared as doubles before the cast, since converting a value outside int's
    // range is undefined.
    if (v >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

bool rowDue(std::atomic<int>& mark)
{
    if (setRecX.load() != 0) {
        // With the mark at 1000 and tploop at 64, sample 1050 is not due, while sample 1064 is and
        // becomes the new mark.
        const int now = ploop.load();
        if (now - mark.load() < tploop.load())
            return false;
        mark.store(now);
        return openPort.load() != 0 && setPauseX.load() == 0;
    }
    return setPauseX.load() == 0;
}

NQ2DSpectrum& NQ2DSpectrum::sharedNQ2DSpectrum()
{
    static NQ2DSpectrum* shared = new NQ2DSpectrum(); // lives for the process
    return *shared;
}

WaterfallSurface* NQ2DSpectrum::surface(int s)
{
    return s >= 0 && s < 20 ? &posit[s] : nullptr;
}

void NQ2DSpectrum::initPositionZ()
{
    // gridZ is a writable global, so it is clamped to keep the fills inside a row of 64.
    const int g = std::clamp(gridZ, 0, kWaterfallBands);
    const auto clearFloat = [g](WaterfallSurface& a) {
        for (auto& row : a)
            std::fill(row, row + g, 0.0f);
    };
    const auto clearDouble = [g](WaterfallGrid& a) {
        for (auto& row : a)
            std::fill(row, row + g, 0.0);
    };
    clearFloat(forceZ);
    clearFloat(velocZ);
    for (int s = 0; s < 10; ++s) {
        clearFloat(posit[s]);
        clearDouble(complexData2B[s]);
        clearDouble(complexData3B[s]);
    }
    std::fill(std::begin(timeRecZ), std::end(timeRecZ), 0L);
    {
        std::lock_guard lock(NQFFT::resultsMutex());
        std::memset(PeakfftPower, 0, sizeof PeakfftPower);
    }
    for (int k = 0; k < 4; ++k) {
        displayGainX[k] = 1.0f;
        peakAmpLR[k] = 1.0f;
    }
}

void NQ2DSpectrum::wavenZ(int oneBrain, int shapeC, int startFrequency, int coherenceHigh)
{
    getpositionZ(oneBrain, shapeC, startFrequency, coherenceHigh);
}

void NQ2DSpectrum::movePeakfftPowerFV(int n)
{
    if (n < 0 || n >= 8)
        return;
    std::lock_guard lock(NQFFT::resultsMutex());
    auto& block = PeakfftPower[n];
    // The copy runs from the bottom up. From the top down, row 0 would be carried into every row
    // below it.
    for (int r = kWaterfallRows - 2; r >= 0; --r)
        for (int i = 0; i < 3; ++i)
            block[r + 1][i] = block[r][i];
    // The copied entries still carry the number of the row they came from, so the row field is
    // stamped again.
    for (int r = 0; r < kWaterfallRows; ++r)
        for (int i = 0; i < 3; ++i)
            block[r][i].row = r;
}

void NQ2DSpectrum::getpositionZ(int d, int, int s, int h)
{
    const bool band512 = fftp512Band.load() != 0;
    // F works two ways. In FFT mode it divides the coherence, so 80 is stored as 4 with h at 0 and
    // as 8 otherwise. In 512-band mode it multiplies the surface height by 1 or 2 and leaves the
    // history unscaled.
    const float F = band512 ? (h != 0 ? 2.0f : 1.0f) : (h != 0 ? 10.0f : 20.0f);
    if (d < 1 || d > 12)
        return;
    const Choice& choice = kChoices[d - 1];
    // The peak blocks move once per new row, which keeps their rows in step with the history rows
    // below.
    for (int b : choice.blocks)
        if (b >= 0)
            movePeakfftPowerFV(b);
    const int g = std::clamp(gridZ, 0, kWaterfallBands);
    // A start bin left from a larger FFT must not read past the bins.
    s = std::clamp(s, 0, std::max(0, fftp.load() / 2 - g));

    std::vector<ComplexBin> bins;
    for (int k = 0; k < choice.count; ++k) {
        const Source& src = choice.sources[k];
        WaterfallGrid& grid = band512 ? complexData2B[src.surface] : complexData3B[src.surface];
        WaterfallSurface& surf = posit[src.surface];
        double row0[kWaterfallBands] = {};
        if (band512) {
            // The 512-band cells are built in row 0 of the process-wide grid.
            for (int c = 0; c < g; ++c) {
                if (src.kind == Kind::Spectrum)
                    putToM512BandComplexDataB(0, c, src.index);
                else
                    putToM512BandCoherenceDataB(0, c, c, src.index);
                // The two put functions choose their grid from the buffer or pair index. For the
                // sources in kChoices that is the same grid as src.surface, so the cell just
                // written can be read back here.
                row0[c] = grid[0][c];
            }
        } else if (src.kind == Kind::Spectrum) {
            readBins(src.index, s, g, bins);
            for (int c = 0; c < g; ++c)
                row0[c] = bins[static_cast<size_t>(c)].x;
        } else {
            for (int c = 0; c < g; ++c)
                row0[c] = static_cast<double>(static_cast<float>(coherencePercent(src.index, s + c)) / F);
        }
        const float surfaceScale = band512 && src.kind == Kind::Coherence ? F : 1.0f;
        for (int c = 0; c < g; ++c) {
            // The shift follows the write, so rows 0 and 1 both hold the new value afterwards.
            // After a row a and then a row b, the column reads b, b, a, and the next call
            // overwrites row 0.
            grid[0][c] = row0[c];
            for (int r = kWaterfallRows - 2; r >= 0; --r)
                grid[r + 1][c] = grid[r][c];
            // The whole column is copied again because every row has moved. With g at 64, band 0
            // lands in surface column 63 and band 63 in column 0.
            for (int r = 0; r < kWaterfallRows; ++r)
                surf[r][g - 1 - c] = static_cast<float>(grid[r][c]) * surfaceScale;
        }
    }
}

void NQ2DSpectrum::setupTimeNumberZ(long t)
{
    timeRecZ[0] = t;
    // As in the histories, the newest time stands in entries 0 and 1 after the shift, and entry
    // 128 is the oldest.
    for (int k = 127; k >= 0; --k)
        timeRecZ[k + 1] = timeRecZ[k];
}

// ---- mesh ---------------------------------------------------------------------------

float normZ(float v[3])
{
    // Returns the length from before the division. A zero vector is left as it is, which avoids
    // dividing by zero.
    const float len = std::sqrt((v[0] * v[0] + v[1] * v[1]) + v[2] * v[2]);
    if (len != 0.0f)
        for (int k = 0; k < 3; ++k)
            v[k] /= len;
    return len;
}

void NQ2DSpectrum::getFaceNormsZ(int s)
{
    // An index without a surface leaves the face normals of the previous call in place.
    if (WaterfallSurface* h = surface(s))
        meshFaceNormalsRows<kWaterfallRows>(*h, kWaterfallRows, gridZ, faceNormsZ);
}

void NQ2DSpectrum::getVertNormsZ()
{
    meshVertexNormalsRows<kWaterfallRows>(faceNormsZ, kWaterfallRows, gridZ, vertNormsZ);
}

void NQ2DSpectrum::setSizenZ(int n)
{
    static constexpr int kSizes[4] = {16, 32, 42, 64};
    if (n >= 0 && n < 4)
        gridZ = kSizes[n];
    // The coordinates depend on gridZ, so they are rebuilt whenever the size may have changed.
    getTexCoordsZ();
}

void NQ2DSpectrum::getTexCoordsZ()
{
    // Both directions share this divisor to keep the texture's proportions: with 64 bands, column
    // 63 gets 1.0 and row 127 gets 127/63, about 2.02.
    const float d = static_cast<float>(gridZ - 1);
    for (int i = 0; i < kWaterfallRows; ++i)
        for (int j = 0; j < gridZ && j < kWaterfallBands; ++j) {
            texCoordsZ[i][j][0] = static_cast<float>(j) / d;
            texCoordsZ[i][j][1] = static_cast<float>(i) / d;
        }
}

void NQ2DSpectrum::reverseZ()
{
    const int g = std::min(gridZ, kWaterfallBands);
    // The first and last columns in use and the last row keep their velocity.
    for (int r = 0; r < kWaterfallRows - 1; ++r)
        for (int c = 1; c < g - 1; ++c)
            velocZ[r][c] = -velocZ[r][c];
    if (wavingZ == 0)
        gonZ();
}

void NQ2DSpectrum::gonZ()
{
    wavingZ = 1;
    editingZ = 0;
}

void NQ2DSpectrum::setMainZ(int item)
{
    switch (item) {
    // Editing and waving exclude each other here: item 1 stops the waving, and gonZ ends the
    // editing. Item 3 stops the waving but leaves editingZ as it was.
    case 1: wavingZ = 0; editingZ = 1; break;
    case 2: gonZ(); break;
    case 3: wavingZ = 0; break;
    case 4: reverseZ(); break;
    default: break;
    }
}

} // namespace studio
