// The Brain Wave Waterfall feed: each new spectrum or coherence row of the
// engine enters the history grids at row 0, the older rows move back, and the
// history is copied into a mesh's heights (newest row at the front, lowest
// frequency in the last mesh column).
#pragma once

#include "plugins/solid/SpringMesh.h"

#include <memory>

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

    // Sample index of the last row entered into these grids: the clock
    // belongs with the history it moves.
    int ppointZ = 0;
};

// One patch instance's waterfall over the bundle's engine: its own history
// grids and row clock, so that patches of one bundle never move each other's
// rows whatever channels they show. The engine's grids still receive the
// 512-band rows its builders make; each value is taken over from there.
class OwnHistoryFeed final : public FeedEngine {
public:
    explicit OwnHistoryFeed(FeedEngine& engine);
    FeedEngine& engine() { return engine_; }

    int ploop() override { return engine_.ploop(); }
    int fftp() override { return engine_.fftp(); }
    int fftp512Band() override { return engine_.fftp512Band(); }
    HistoryGrid* grid(char letter) override;
    double spectrumBin(int buffer, int k) override { return engine_.spectrumBin(buffer, k); }
    double coherence(int pair, double n, int k) override { return engine_.coherence(pair, n, k); }
    void putToM512BandComplexData(int row, int column, int buffer) override;
    void putToM512BandCoherenceData(int row, int column, int column2, int pair) override;
    void analyse(int channel, int sampleIndex, int coherenceFlag) override
    {
        engine_.analyse(channel, sampleIndex, coherenceFlag);
    }

private:
    FeedEngine& engine_;
    std::unique_ptr<HistoryGrid[]> grids_; // 'A'..'I'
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

struct FeedSettings {
    int rowSpacing = 2;   // S: rows at least S + 2 samples apart
    double gain = 1.0;    // spectrum height gain (solid edition only)
    int ploopX = 0;       // sample index the draw step analysed at
};

// One call of the feed for `source` into the meshes of `surface`, with the
// grids and row clock of `engine`. The image edition analyses CH1 itself and
// does not scale heights. Returns true when a row was due (the clock moved).
bool getpositionBrain(MeshSurface& surface, FeedEngine& engine, int source,
                      const FeedSettings& settings);

// The history grids of `source` as they stand, copied into the meshes of
// `surface` (heights scaled by `gain` in the solid edition) without entering
// a row: a new surface over a history shows it before its first row.
void showHistory(MeshSurface& surface, FeedEngine& engine, int source, double gain);

// Clears rows 0..63 of the nine history grids.
void clearHistory(FeedEngine& engine);

} // namespace velmsolid
