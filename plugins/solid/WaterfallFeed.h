// The Brain Wave Waterfall feed: each new spectrum or coherence row of the
// engine enters the history grids at row 0, the older rows move back, and the
// history is copied into a mesh's heights (newest row at the front, lowest
// frequency in the last mesh column).
#pragma once

#include "plugins/solid/SpringMesh.h"

namespace velmsolid {

inline constexpr int kHistoryRows = 128;
inline constexpr int kHistoryColumns = 64;
using HistoryGrid = double[kHistoryRows][kHistoryColumns];

// The engine services the feed reads. EngineFeed binds them to the bundle's
// engine; tests give their own.
class FeedEngine {
public:
    virtual ~FeedEngine() = default;
    virtual int ploop() = 0;
    virtual int fftp() = 0;
    virtual int fftp512Band() = 0;
    // History grid by letter 'A'..'I' (complexDataA2 .. complexDataI2).
    virtual HistoryGrid* grid(char letter) = 0;
    // x of getcomplexDoubleFromBuffer(buffer, k).
    virtual double spectrumBin(int buffer, int k) = 0;
    // CoherenceM (pair 0) or CoherenceM2 (pair 1) of (n, k), percent.
    virtual double coherence(int pair, double n, int k) = 0;
    virtual void putToM512BandComplexData(int row, int column, int buffer) = 0;
    virtual void putToM512BandCoherenceData(int row, int column, int column2, int pair) = 0;
    // getAndfftA / B / D / E for channel 0..3 (CH1..CH4).
    virtual void analyse(int channel, int sampleIndex, int coherenceFlag) = 0;
};

enum class FeedKind { Spectrum, Coherence };

struct FeedTarget {
    char grid;     // 'A'..'F'
    FeedKind kind;
    int index;     // analysis buffer (spectrum) or coherence pair
    int mesh;      // 0, 1, 2 for mesh A, B, C
};

// What one source (the Set Brain Channel value) feeds, in order. When
// coherenceChannels is set, those two channels are analysed in coherence mode
// at ploopX before the coherence target (the last one).
struct FeedSource {
    int targetCount;
    FeedTarget targets[3];
    int coherenceChannels[2]; // -1 when none
};

// Source 0..9; nullptr for any other value.
const FeedSource* feedSource(int source);

// Sample index of the last row entered. Process-wide: every surface of the
// bundle shares the history grids, so they share the clock that moves them.
extern int ppointZ;

// Rows entered into the history grids by every surface of the bundle.
extern unsigned historyRowsEntered;

struct FeedSettings {
    int rowSpacing = 2;   // S: rows at least S + 2 samples apart
    double gain = 1.0;    // spectrum height gain (solid edition only)
    int ploopX = 0;       // sample index the draw step analysed at
};

// One call of the feed for `source` into the meshes of `surface`. The image
// edition analyses CH1 itself and does not scale heights. Returns true when a
// row was due (the clock moved).
bool getpositionBrain(MeshSurface& surface, FeedEngine& engine, int source,
                      const FeedSettings& settings);

// The history grids of `source` as they stand, copied into the meshes of
// `surface` (heights scaled by `gain` in the solid edition) without entering
// a row: a surface whose frame brings no row shows what another surface of
// the bundle entered.
void showHistory(MeshSurface& surface, FeedEngine& engine, int source, double gain);

// Clears rows 0..63 of the nine history grids.
void clearHistory(FeedEngine& engine);

} // namespace velmsolid
