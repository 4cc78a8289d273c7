/*
 * Passes each request of the waterfall feed straight to the engine of the same bundle, one engine
 * call or global per method. No state is kept here, so every instance sees the same counters and
 * history grids.
 */
#include "plugins/solid/EngineFeed.h"

#include "engine/Band512.h"
#include "engine/BandPower.h"
#include "engine/ChannelAnalysis.h"
#include "engine/EngineStore.h"
#include "engine/FFTCore.h"

namespace velmsolid {

// The engine's grids are handed out as HistoryGrid pointers, so differing dimensions must stop the
// build rather than lead to indexing outside a grid.
static_assert(engine::kGridRows == kHistoryRows && engine::kGridColumns == kHistoryColumns);

int EngineFeed::ploop() { return engine::ploop; }
int EngineFeed::fftp() { return engine::fftp; }
int EngineFeed::fftp512Band() { return engine::fftp512Band; }

HistoryGrid* EngineFeed::grid(char letter)
{
    // Only capital letters match: 'a' or 'J' gives nullptr, which a caller has to test for.
    switch (letter) {
    case 'A': return &engine::complexDataA2;
    case 'B': return &engine::complexDataB2;
    case 'C': return &engine::complexDataC2;
    case 'D': return &engine::complexDataD2;
    case 'E': return &engine::complexDataE2;
    case 'F': return &engine::complexDataF2;
    case 'G': return &engine::complexDataG2;
    case 'H': return &engine::complexDataH2;
    case 'I': return &engine::complexDataI2;
    default: return nullptr;
    }
}

double EngineFeed::spectrumBin(int buffer, int k)
{
    return engine::getcomplexDoubleFromBuffer(buffer, k).x;
}

double EngineFeed::coherence(int pair, double n, int k)
{
    // Every pair other than 0 reads the second coherence.
    return pair == 0 ? engine::CoherenceM(n, k) : engine::CoherenceM2(n, k);
}

void EngineFeed::putToM512BandComplexData(int row, int column, int buffer)
{
    engine::putToM512BandComplexData(row, column, buffer);
}

void EngineFeed::putToM512BandCoherenceData(int row, int column, int column2, int pair)
{
    engine::putToM512BandCoherenceData(row, column, column2, pair);
}

void EngineFeed::analyse(int channel, int sampleIndex, int coherenceFlag)
{
    engine::getAndfftChannel(channel, sampleIndex, coherenceFlag);
}

} // namespace velmsolid
