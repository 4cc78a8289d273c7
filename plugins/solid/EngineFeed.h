// The waterfall feed's view of the bundle's own engine.
#pragma once

#include "plugins/solid/WaterfallFeed.h"

namespace velmsolid {

// Puts the bundle's engine behind the FeedEngine interface, so the feed needs no engine headers.
// It has no data members, and the pointers from grid() refer to engine-wide storage that no
// instance owns.
class EngineFeed final : public FeedEngine {
public:
    int ploop() override;
    int fftp() override;
    int fftp512Band() override;
    HistoryGrid* grid(char letter) override;
    double spectrumBin(int buffer, int k) override;
    double coherence(int pair, double n, int k) override;
    void putToM512BandComplexData(int row, int column, int buffer) override;
    void putToM512BandCoherenceData(int row, int column, int column2, int pair) override;
    void analyse(int channel, int sampleIndex, int coherenceFlag) override;
};

} // namespace velmsolid
