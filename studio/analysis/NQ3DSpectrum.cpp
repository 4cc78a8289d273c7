// History grids, their shift and row fill, and the evaluation passes.
#include "studio/analysis/NQ3DSpectrum.h"

#include "studio/analysis/NQFFT.h"
#include "studio/analysis/NQ3DSpectrumInternal.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace studio {

// Keeps a rolling history of 64 spectrum or coherence rows for ten data sources and has it counted
// against the switch limits as rows arrive. getposition chooses the sources to step, and
// stepSource holds the grid locks while it moves the peak markers, fills row 0 and publishes the
// counts. Grids, surfaces, result blocks and peak markers are guarded by separate mutexes, taken
// in that order. The readers copy data out under one of these locks, so a thread that already
// holds it must not call them.
BrainSwitchResultBlock peakSWfftCount[kBrainSources];
BrainSwitchResultBlock peakSWcoherenceCount[kBrainSources];
float positAX[kBrainGridSide][kBrainGridSide]{};
int timeRec[kBrainGridSide + 1]{};

namespace {

// Sources list the four channels first, while grids keep each first pair beside its channels:
// source 2 (CH3) lives on grid 3 and source 4 (CH1-CH2) on grid 2.
constexpr int kGridOfSource[kBrainSources] = {0, 1, 3, 4, 2, 5, 6, 7, 8, 9};

// The BS0 coherence counter the band query asks for (a history column 0..63).
double bs0CoherenceCounter(long bin, int mSet, int channel, int grid)
{
    // Checked as a long, before the narrowing cast could wrap a huge bin into 0..63. The call
    // below locks the grid's mutex, so the caller must not hold it.
    if (bin < 0 || bin >= kBrainGridSide) return 0.0;
    return NQ3DSpectrum::sharedNQ3DSpectrum().coherenceMFout(static_cast<int>(bin), mSet, channel, grid);
}

// Registered at load so the band query finds it before the first evaluation.
const bool counterRegistered = (NQFFT::setCoherenceCounter(&bs0CoherenceCounter), true);

// Coherence of a source 4..9 at bin k with scale D, in percent.
double coherenceOfSource(int source, double D, long k)
{
    const NQFFT& f = NQFFT::sharedNQFFT();
    switch (source) {
    case kSourceCH1CH2: return f.CoherenceM(D, k);
    case kSourceCH3CH4: return f.CoherenceM2(D, k);
    case kSourceCH1CH3: return f.CoherenceM3(D, k);
    case kSourceCH2CH4: return f.CoherenceM4(D, k);
    // Routines 5 and 6 run against the source order; the last two entries of kPairOfSource (5, 4)
    // mirror this swap and must change with it.
    case kSourceCH1CH4: return f.CoherenceM6(D, k);
    case kSourceCH2CH3: return f.CoherenceM5(D, k);
    default: return 0.0;
    }
}

// Pair number of the 512-band coherence routines for a source 4..9.
constexpr int kPairOfSource[kBrainSources] = {-1, -1, -1, -1, 0, 1, 2, 3, 5, 4};

} // namespace

int gridOfSource(int source)
{
    return (source >= 0 && source < kBrainSources) ? kGridOfSource[source] : -1;
}

NQ3DSpectrum::NQ3DSpectrum()
{
    (void)counterRegistered;
    // Registers again in case the instance is created during static initialization, before this
    // file's own initializer has run. Repeating it stores the same pointer.
    NQFFT::setCoherenceCounter(&bs0CoherenceCounter);
}

NQ3DSpectrum& NQ3DSpectrum::sharedNQ3DSpectrum()
{
    static NQ3DSpectrum* instance = new NQ3DSpectrum(); // lives for the process
    return *instance;
}

std::mutex& NQ3DSpectrum::gridMutex(int g)
{
    static std::mutex mutexes[kBrainGrids];
    // The clamp gives a bad index a real mutex (12 locks grid 9's), so locking does not validate
    // g; whoever indexes the grids must still check it.
    return mutexes[std::clamp(g, 0, kBrainGrids - 1)];
}

std::mutex& NQ3DSpectrum::surfacesMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::mutex& NQ3DSpectrum::blockMutex(int source)
{
    static std::mutex mutexes[kBrainSources];
    return mutexes[std::clamp(source, 0, kBrainSources - 1)];
}

void NQ3DSpectrum::initPosition()
{
    std::array<std::unique_lock<std::mutex>, kBrainGrids> grids;
    // Ascending order matches stepSource, so the two cannot deadlock. All ten locks are held until
    // return, which keeps any evaluation from running halfway through the reset.
    for (int g = 0; g < kBrainGrids; ++g) grids[g] = std::unique_lock(gridMutex(g));
    {
        std::lock_guard surfaces(surfacesMutex());
        for (int n = 0; n < kBrainGrids; ++n) std::memset(posit_[n], 0, sizeof(Surface));
        std::memset(force_, 0, sizeof(Surface));
        std::memset(veloc_, 0, sizeof(Surface));
        std::memset(posit0_, 0, sizeof(Surface));
        std::memset(positAX, 0, sizeof(positAX));
        std::memset(timeRec, 0, sizeof(timeRec));
    }
    for (int g = 0; g < kBrainGrids; ++g)
        for (auto& row : grids_[g]) std::fill(std::begin(row), std::end(row), 0.0);
    for (int s = 0; s < kBrainSources; ++s) {
        std::lock_guard block(blockMutex(s));
        peakSWfftCount[s] = BrainSwitchResultBlock{};
        peakSWcoherenceCount[s] = BrainSwitchResultBlock{};
    }
    {
        std::lock_guard results(NQFFT::resultsMutex());
        for (auto& block : PeakfftPowerFV)
            for (auto& row : block)
                for (PeakMarker& m : row) m = PeakMarker{};
    }
    for (auto& gain : displayGainX) gain.store(1.0f);
}

void NQ3DSpectrum::movePeakfftPowerFV(int c)
{
    if (c < 0 || c >= 8) return;
    std::lock_guard results(NQFFT::resultsMutex());
    auto& block = PeakfftPowerFV[c];
    // Runs from the bottom up so each row is read before it is overwritten; going down would smear
    // row 0 over the whole block. Row 63 drops out, and row 0 keeps its old markers until
    // NQFFT::publish replaces them.
    for (int r = kBrainGridSide - 2; r >= 0; --r)
        for (int i = 0; i < 3; ++i) block[r + 1][i] = block[r][i];
    // The copied markers still carry their old row number: one moved from row 5 to row 6 says 5
    // until this loop corrects it.
    for (int r = 0; r < kBrainGridSide; ++r)
        for (int i = 0; i < 3; ++i) block[r][i].row = r;
}

// ---- row fill ---------------------------------------------------------------

void NQ3DSpectrum::writeRowLocked(int g, int n, const double* values, bool eeg)
{
    // The caller holds gridMutex(g) and passes a valid g and 64 values; none of this is checked
    // here.
    Grid& grid = grids_[g];
    // Source and destination overlap, so this has to be memmove. Rows 0..62 become 1..63 and the
    // oldest row is lost.
    std::memmove(&grid[1][0], &grid[0][0], sizeof(double) * kBrainGridSide * (kBrainGridSide - 1));
    std::copy(values, values + kBrainGridSide, grid[0]);
    if (n < 0 || n >= kBrainGrids) return;
    // The display surface is the grid as floats with its columns mirrored.
    std::lock_guard surfaces(surfacesMutex());
    // The whole surface is rebuilt, not just shifted, because different grids can take turns on
    // one surface: surface 0 shows CH1 for shapeC 0 and CH3 for shapeC 1. Column 10 lands at 53.
    for (int r = 0; r < kBrainGridSide; ++r)
        for (int c = 0; c < kBrainGridSide; ++c) posit_[n][r][kBrainGridSide - 1 - c] = static_cast<float>(grid[r][c]);
    if (eeg)
        for (auto& row : posit0_) std::fill(std::begin(row), std::end(row), 0.1f);
}

void NQ3DSpectrum::fillRowLocked(int source, int g, int n, int startFrequency)
{
    std::array<double, kBrainGridSide> values{};
    const bool eeg = source < kSourceCH1CH2;
    const NQFFT& fft = NQFFT::sharedNQFFT();
    if (fftp512Band.load() != 0) {
        if (eeg) {
            // One consistent copy of the spectrum's first 256 bins.
            std::array<ComplexBin, 256> bins{};
            // The grid number of an EEG source doubles as its analysis buffer number (CH3 is 3 in
            // both). 256 bins are enough because the band table ends at bin 255.
            fft.copyBuffer(g, 0, 256, bins.data());
            for (int c = 0; c < kBrainGridSide; ++c) {
                const Band512Bins b = k512BandEEGBins[c];
                double v = bins[b.first].x;
                for (int k = b.first + 1; k <= b.last; ++k) v = std::max(v, bins[k].x);
                values[c] = v;
            }
        } else {
            for (int c = 0; c < kBrainGridSide; ++c) values[c] = coherence512Value(c, kPairOfSource[source]);
        }
    } else if (eeg) {
        // startFrequency is used as a bin offset, not as hertz: column c shows bin startFrequency
        // + c.
        const long first = startFrequency;
        std::array<ComplexBin, kBrainGridSide> bins{};
        if (first >= 0 && first + kBrainGridSide <= kFFTBins && fft.copyBuffer(g, first, kBrainGridSide, bins.data())) {
            for (int c = 0; c < kBrainGridSide; ++c) values[c] = bins[c].x;
        } else {
            // Reached when the 64 bins do not all lie inside the spectrum. The getter clamps bins
            // below 0 to bin 0 and gives 0 past the end, so an offset of -3 shows bin 0 in columns
            // 0..3 and bin 1 in column 4.
            for (int c = 0; c < kBrainGridSide; ++c) values[c] = fft.getcomplexDoubleFromBuffer(g, first + c).x;
        }
    } else {
        // Read once so that all columns of the row use the same scale. Dividing by 20 stores 80
        // percent as 4.0, which the counters double to 8.
        const double D = fftp.load();
        for (int c = 0; c < kBrainGridSide; ++c)
            values[c] = static_cast<float>(coherenceOfSource(source, D, static_cast<long>(startFrequency) + c)) / 20.0f;
    }
    writeRowLocked(g, n, values.data(), eeg);
}

// ---- evaluation passes ---------------------------------------------------------

void NQ3DSpectrum::stepSource(int source, int g, int n, bool moveMarkers, int record, int evalGrid, int N,
                              int startFrequency)
{
    // Both locks last until return, so the shift, the fill and the count see one unbroken state of
    // the history.
    std::unique_lock<std::mutex> first, second;
    // A std::mutex cannot be locked twice by one thread, so a shared grid takes a single lock; two
    // grids are locked lower number first.
    if (evalGrid == g) {
        first = std::unique_lock(gridMutex(g));
    } else {
        first = std::unique_lock(gridMutex(std::min(g, evalGrid)));
        second = std::unique_lock(gridMutex(std::max(g, evalGrid)));
    }
    if (moveMarkers) movePeakfftPowerFV(source);
    fillRowLocked(source, g, n, startFrequency);
    const CounterSettings cs = CounterSettings::read();
    // The record, not the source, decides the kind of count, the switch limits, the display gain
    // and the block that is published.
    buildBlockLocked(record >= kSourceCH1CH2, record, evalGrid, N, cs);
}

void NQ3DSpectrum::waven(int oneBrain, int towBrain, int shapeC, int startFrequency)
{
    getposition(oneBrain, towBrain, shapeC, startFrequency);
}

void NQ3DSpectrum::getposition(int oneBrain, int towBrain, int shapeC, int startFrequency)
{
    // One source on its own grid and surfaces.
    auto own = [&](int s, int n) {
        const int g = kGridOfSource[s];
        stepSource(s, g, n, s < kSourceCH1CH2, s, g, n, startFrequency);
    };

    if (shapeC >= 2 && shapeC <= 11) {
        const int s = shapeC - 2;
        // For example, shapeC 4 is source 2, which uses grid 3 and surface 3.
        own(s, kGridOfSource[s]);
        return;
    }
    if (shapeC == 0) {
        // The combined displays always draw on surfaces 0..2, while each history stays on its
        // source's own grid.
        own(kSourceCH1, 0);
        own(kSourceCH2, 1);
        own(kSourceCH1CH2, 2);
    } else if (shapeC == 1) {
        own(kSourceCH3, 0);
        own(kSourceCH4, 1);
        own(kSourceCH3CH4, 2);
    } else {
        return;
    }
    // A nonzero oneBrain ends the step after these three sources, whatever towBrain says.
    if (oneBrain != 0) return;
    if (towBrain != 0) {
        own(kSourceCH3, 3);
        own(kSourceCH4, 4);
        // With shapeC 0 this completes the set: all ten sources have advanced by one row.
        for (int s = kSourceCH3CH4; s <= kSourceCH2CH3; ++s) own(s, kGridOfSource[s]);
        return;
    }
    // Brain, heart and coherence: the CH1-CH3 pair, the CH2-CH3 rows counted
    // with record 7 on grid 8, and the CH3 rows counted with record 3.
    stepSource(kSourceCH1CH3, kGridCH1CH3, 3, false, kSourceCH1CH3, kGridCH1CH3, 3, startFrequency);
    // Only grid 9 gets a new row; grid 8 is counted as it stands, so mutex 8 is taken and then 9.
    stepSource(kSourceCH2CH3, kGridCH2CH3, 4, false, kSourceCH2CH4, kGridCH1CH4, 4, startFrequency);
    stepSource(kSourceCH3, kGridCH3, 5, true, kSourceCH4, kGridCH3, 5, startFrequency);
}

// ---- readers -----------------------------------------------------------------

BrainSwitchResultBlock NQ3DSpectrum::resultBlock(int source)
{
    if (source < 0 || source >= kBrainSources) return {};
    // The block is copied into the return value before the lock is released, so the caller gets
    // one complete evaluation.
    std::lock_guard block(blockMutex(source));
    return source < kSourceCH1CH2 ? peakSWfftCount[source] : peakSWcoherenceCount[source];
}

double NQ3DSpectrum::gridValue(int g, int row, int column) const
{
    if (g < 0 || g >= kBrainGrids || row < 0 || row >= kBrainGridSide || column < 0 || column >= kBrainGridSide)
        return 0.0;
    std::lock_guard lock(gridMutex(g));
    return grids_[g][row][column];
}

void NQ3DSpectrum::setGridValue(int g, int row, int column, double v)
{
    if (g < 0 || g >= kBrainGrids || row < 0 || row >= kBrainGridSide || column < 0 || column >= kBrainGridSide)
        return;
    std::lock_guard lock(gridMutex(g));
    // Only the history cell changes. The display surface and the result block follow when the next
    // row is written and evaluated.
    grids_[g][row][column] = v;
}

void NQ3DSpectrum::copyGrid(int g, Grid& out) const
{
    if (g < 0 || g >= kBrainGrids) {
        std::memset(out, 0, sizeof(Grid));
        return;
    }
    std::lock_guard lock(gridMutex(g));
    std::memcpy(out, grids_[g], sizeof(Grid));
}

void NQ3DSpectrum::copyDisplaySurface(int n, Surface& out) const
{
    std::lock_guard lock(surfacesMutex());
    if (n < 0 || n >= kBrainGrids) std::memset(out, 0, sizeof(Surface));
    else std::memcpy(out, posit_[n], sizeof(Surface));
}

void NQ3DSpectrum::copySwitchSurface(int n, Surface& out) const
{
    std::lock_guard lock(surfacesMutex());
    if (n < 0 || n >= kBrainGrids) std::memset(out, 0, sizeof(Surface));
    else std::memcpy(out, positX_[n], sizeof(Surface));
}

void NQ3DSpectrum::copyMotion(Surface& force, Surface& veloc) const
{
    // One lock covers both copies, so force and velocity belong to the same moment of writeMesh.
    std::lock_guard lock(surfacesMutex());
    std::memcpy(force, force_, sizeof(Surface));
    std::memcpy(veloc, veloc_, sizeof(Surface));
}

void NQ3DSpectrum::copyBaseSurface(Surface& out) const
{
    // Holds 0 after initPosition and 0.1 once an EEG row has been drawn.
    std::lock_guard lock(surfacesMutex());
    std::memcpy(out, posit0_, sizeof(Surface));
}

} // namespace studio
