// The brain-switch evaluator, the data side of the BS mix waterfall's model:
// ten 64 x 64 history grids (one per data source), their display and switch
// surfaces, the switch counters, the result blocks with the three best
// columns of every switch, and the 512-band row builders.
//
// One evaluation of a source shifts its grid down a row (row 0 the newest),
// fills row 0 from the analysis engine, counts every switch at every column
// and publishes the source's result block.
//
// Threads: requests come from many threads at once. Each history grid has
// its own mutex, held for a whole evaluation of that grid, so concurrent
// requests for one source run one after the other and each advances the
// history by exactly one row. A result block is built in scratch and
// published whole under blockMutex(source): read it through resultBlock()
// (or hold that mutex). Lock order: grid mutexes (ascending), surfacesMutex,
// blockMutex, NQFFT::resultsMutex.
#pragma once

#include "engine/EngineTypes.h"
#include "studio/analysis/BrainSwitchTable.h"

#include <mutex>

namespace studio {

using engine::PeakMarker;

// History grids and switch surfaces, in this order.
enum BrainGridIndex : int {
    kGridCH1 = 0,
    kGridCH2 = 1,
    kGridCH1CH2 = 2,
    kGridCH3 = 3,
    kGridCH4 = 4,
    kGridCH3CH4 = 5,
    kGridCH1CH3 = 6,
    kGridCH2CH4 = 7,
    kGridCH1CH4 = 8,
    kGridCH2CH3 = 9,
};
inline constexpr int kBrainGrids = 10;
inline constexpr int kBrainGridSide = 64; // rows and columns of a grid

// History grid of a data source 0..9; -1 for another number.
int gridOfSource(int source);

// Per source: slot 0 BS0, slots 1..8 BS1..BS8 (9..11 only cleared), each the
// three best columns. The count of switch s is cell 15 s, its Hz cell 15 s + 1.
struct BrainSwitchResultBlock {
    static constexpr int kSlots = 12;
    static constexpr int kEntries = 3;
    PeakMarker marker[kSlots][kEntries]{};

    float count(int s) const { return (s >= 0 && s < kSlots) ? marker[s][0].value : 0.0f; }
    float frequency(int s) const { return (s >= 0 && s < kSlots) ? marker[s][0].frequency : 0.0f; }
};

// Guarded by NQ3DSpectrum::blockMutex(source). Blocks 0..3 of the first and
// 4..9 of the second are the ones the evaluator writes.
extern BrainSwitchResultBlock peakSWfftCount[kBrainSources];
extern BrainSwitchResultBlock peakSWcoherenceCount[kBrainSources];

// Drawing-side state cleared with the history.
extern float positAX[kBrainGridSide][kBrainGridSide]; // guarded by surfacesMutex()
extern int timeRec[kBrainGridSide + 1];             // guarded by surfacesMutex()

// Separator levels of the switch pictures.
inline constexpr float kSeparatorEEG = 0.6666667f;
inline constexpr float kSeparatorCoherence = 0.6349206f;

// Spectrum bins of a 512-band EEG column (first..last, the value is the
// largest) and the one or two bins of a coherence column (second -1 if one).
struct Band512Bins {
    int first, last;
};
extern const Band512Bins k512BandEEGBins[kBrainGridSide];
extern const Band512Bins k512BandCoherenceBins[kBrainGridSide];
// 512-band column of a whole hertz (below 0: column 0, 64 and up: 63).
int switchColumn512OfHertz(int hz);

class NQ3DSpectrum {
public:
    using Grid = double[kBrainGridSide][kBrainGridSide];
    using Surface = float[kBrainGridSide][kBrainGridSide];

    static NQ3DSpectrum& sharedNQ3DSpectrum();

    // Clears every history, display surface, result block, peak-marker block
    // and drawing cell; display gains back to 1.0. Switch surfaces keep their
    // pictures.
    void initPosition();
    // Moves marker block c (0..7) of PeakfftPowerFV down a row.
    void movePeakfftPowerFV(int c);

    // One evaluation step (shapeC 2..11: source shapeC - 2; 0 and 1 the
    // combined displays of the BS mix window).
    void waven(int oneBrain, int towBrain, int shapeC, int startFrequency);
    void getposition(int oneBrain, int towBrain, int shapeC, int startFrequency);

    // Rows (of the last maxBScount) in which switch mSet (1..8, 0 = BS0) of
    // record `channel` holds at `column` of grid MC.
    int fftMCountFout(int column, int mSet, int channel, int MC) const;
    int coherenceMFout(int column, int mSet, int channel, int MC) const;

    // Counts every switch of record s on grid M and publishes block s; draws
    // the switch picture into switch surface N (0..9, other N draw nothing).
    void getMSW(int s, int M, int N);
    void getMcoherenceSW(int s, int M, int N);

    // 512-band rows.
    double complexDataXB(int bin, int buffer) const;
    void putToM512BandComplexData(int row, int column, int m);
    void putToM512BandCoherenceData(int row, int column, int column2, int pair);
    double CoherenceX(int bin, int pair) const;

    // ---- readers (each takes its lock) ----
    // Block of source 0..9 from the array its evaluation writes (zeros outside).
    static BrainSwitchResultBlock resultBlock(int source);
    double gridValue(int g, int row, int column) const;
    // Writes one history cell (restoring a saved history); ignored outside the grids.
    void setGridValue(int g, int row, int column, double v);
    void copyGrid(int g, Grid& out) const;
    void copyDisplaySurface(int n, Surface& out) const;
    void copySwitchSurface(int n, Surface& out) const;
    void copyBaseSurface(Surface& out) const; // posit0
    void copyMotion(Surface& force, Surface& veloc) const;

    // The mesh reset's writer: f(posit, force, veloc) under surfacesMutex.
    template <class F>
    void writeMesh(F&& f)
    {
        std::lock_guard lock(surfacesMutex());
        f(posit_[kGridCH1], force_, veloc_);
    }

    static std::mutex& gridMutex(int g);
    static std::mutex& surfacesMutex();
    static std::mutex& blockMutex(int source);

    NQ3DSpectrum(const NQ3DSpectrum&) = delete;
    NQ3DSpectrum& operator=(const NQ3DSpectrum&) = delete;

private:
    NQ3DSpectrum();

    struct CounterSettings;
    int countLocked(bool coherence, int column, int mSet, int channel, int MC, const CounterSettings& s) const;
    void buildBlockLocked(bool coherence, int s, int M, int N, const CounterSettings& cs);
    // Fills one row of source `source` into grid g and display surface n,
    // then evaluates record `record` on grid evalGrid into switch surface N.
    void stepSource(int source, int g, int n, bool moveMarkers, int record, int evalGrid, int N, int startFrequency);
    void fillRowLocked(int source, int g, int n, int startFrequency);
    void writeRowLocked(int g, int n, const double* values, bool eeg);

    Grid grids_[kBrainGrids]{};        // complexDataA3 .. complexDataJ3, by grid mutex
    Surface posit_[kBrainGrids]{};     // display surfaces, by surfacesMutex
    Surface positX_[kBrainGrids]{};    // switch surfaces, by surfacesMutex
    Surface posit0_{};                 // base surface, by surfacesMutex
    Surface force_{}, veloc_{};        // drawing side, by surfacesMutex
};

} // namespace studio
