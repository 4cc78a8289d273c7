/*
 * Turns spectrum and coherence bins into a scrolling height field. getpositionBrain decides from
 * the sample index whether a new row is due, looks up the source's targets and lets feedTarget
 * push the row into a history grid and copy that grid to a mesh. The history holds values without
 * gain, which is applied only on the copy, so a new gain rescales old rows too. OwnHistoryFeed
 * puts private grids in front of a shared engine.
 */
#include "plugins/solid/WaterfallFeed.h"

#include <algorithm>

namespace velmsolid {

namespace {

// The engine's grid that a 512-band row builder writes for a spectrum buffer
// or a coherence pair.
char spectrumGridLetter(int buffer)
{
    return buffer >= 0 && buffer <= 7 ? "ABCDEFGH"[buffer] : 0;
}

char coherenceGridLetter(int pair)
{
    return pair >= 0 && pair <= 4 ? "CFGHI"[pair] : 0;
}

// Copies the one cell the engine has just written; a letter of 0 or a cell outside the grid
// changes nothing.
void takeOver(FeedEngine& from, HistoryGrid* to, char letter, int row, int column)
{
    HistoryGrid* src = letter ? from.grid(letter) : nullptr;
    if (!src || !to || row < 0 || row >= kHistoryRows || column < 0 || column >= kHistoryColumns)
        return;
    (*to)[row][column] = (*src)[row][column];
}

using K = FeedKind;

// Grids C and F take coherence here, so CH3 and CH4 use D and E. Where a source has both kinds,
// coherence stands last, after the spectrum rows have been taken.
constexpr FeedSource kSources[10] = {
    {1, {{'A', K::Spectrum, 0, 0}}, {-1, -1}},
    {1, {{'B', K::Spectrum, 1, 0}}, {-1, -1}},
    {1, {{'D', K::Spectrum, 3, 0}}, {-1, -1}},
    {1, {{'E', K::Spectrum, 4, 0}}, {-1, -1}},
    {2, {{'B', K::Spectrum, 1, 1}, {'A', K::Spectrum, 0, 0}}, {-1, -1}},
    {2, {{'E', K::Spectrum, 4, 1}, {'D', K::Spectrum, 3, 0}}, {-1, -1}},
    {1, {{'C', K::Coherence, 0, 2}}, {-1, -1}},
    {1, {{'F', K::Coherence, 1, 2}}, {-1, -1}},
    {3, {{'B', K::Spectrum, 1, 1}, {'A', K::Spectrum, 0, 0}, {'C', K::Coherence, 0, 2}}, {0, 1}},
    {3, {{'E', K::Spectrum, 4, 1}, {'D', K::Spectrum, 3, 0}, {'F', K::Coherence, 1, 2}}, {2, 3}},
};

// The history's rows 0..63 as the mesh's heights, newest row at the front,
// lowest frequency in the last column.
void copyHistory(const HistoryGrid& H, SpringMesh& mesh, double G)
{
    const int g = griddb;
    // Bin 0 goes to column 63 on a 64 grid and to column 41 on a 42 grid. All 64 rows are written
    // whatever the grid size.
    for (int k = 0; k < g && k < kHistoryColumns; ++k)
        for (int r = 0; r < 64; ++r)
            mesh.positdb[r][g - 1 - k] = static_cast<float>(G * std::max(0.0, H[r][k]));
}

// Coherence heights ignore the gain.
double heightGain(const FeedTarget& t, double gain, bool scaleSpectrum)
{
    return t.kind == K::Spectrum && scaleSpectrum ? gain : 1.0;
}

void feedTarget(const FeedTarget& t, SpringMesh& mesh, FeedEngine& engine, double gain,
                bool scaleSpectrum)
{
    HistoryGrid* hp = engine.grid(t.grid);
    if (!hp)
        return;
    HistoryGrid& H = *hp;
    const int g = griddb;
    const bool band512 = engine.fftp512Band() != 0;
    const int top = t.kind == K::Spectrum ? 64 : 63;
    const double G = heightGain(t, gain, scaleSpectrum);
    for (int k = 0; k < g && k < kHistoryColumns; ++k) {
        // Runs from the far end so that each row is read before it is overwritten. Row 0 is not
        // shifted, as row 1 already repeats it: rows 5, 5, 3 and a new 7 give 7, 7, 5, 3.
        for (int r = top; r >= 2; --r)
            H[r][k] = H[r - 1][k];
        if (band512) {
            if (t.kind == K::Spectrum)
                engine.putToM512BandComplexData(0, k, t.index);
            else
                engine.putToM512BandCoherenceData(0, k, k, t.index);
            H[1][k] = H[0][k];
        } else {
            double v = t.kind == K::Spectrum
                           ? engine.spectrumBin(t.index, k)
                           : engine.coherence(t.index, static_cast<float>(engine.fftp()), k) / 20.0;
            // Negative values are cut to 0 before they are stored; in 512-band mode the cut is
            // left to copyHistory.
            v = std::max(0.0, v);
            H[0][k] = v;
            H[1][k] = v;
        }
    }
    copyHistory(H, mesh, G);
}

} // namespace

// The nine grids, A to I, start zeroed, so a new feed shows a flat surface.
OwnHistoryFeed::OwnHistoryFeed(FeedEngine& engine)
    : engine_(engine), grids_(std::make_unique<HistoryGrid[]>(9))
{
}

HistoryGrid* OwnHistoryFeed::grid(char letter)
{
    return letter >= 'A' && letter <= 'I' ? &grids_[letter - 'A'] : nullptr;
}

// The engine writes into its own grid first; the cell is then copied at once, before another
// feed's call can replace it.
void OwnHistoryFeed::putToM512BandComplexData(int row, int column, int buffer)
{
    engine_.putToM512BandComplexData(row, column, buffer);
    const char letter = spectrumGridLetter(buffer);
    takeOver(engine_, letter ? grid(letter) : nullptr, letter, row, column);
}

void OwnHistoryFeed::putToM512BandCoherenceData(int row, int column, int column2, int pair)
{
    engine_.putToM512BandCoherenceData(row, column, column2, pair);
    const char letter = coherenceGridLetter(pair);
    takeOver(engine_, letter ? grid(letter) : nullptr, letter, row, column2);
}

const FeedSource* feedSource(int source)
{
    return source >= 0 && source < 10 ? &kSources[source] : nullptr;
}

// Returns true when the row clock moved, even if the source is unknown and nothing was fed.
bool getpositionBrain(MeshSurface& surface, FeedEngine& engine, int source,
                      const FeedSettings& settings)
{
    const bool solid = surface.edition() == MeshSurface::Edition::Solid;
    const double gain = std::max(settings.gain, 0.1);
    const int now = engine.ploop();
    int& ppointZ = engine.ppointZ;
    // A rewind restarts the clock. Any step back counts, not only one to the
    // first samples: a jump back past them would otherwise stall the
    // waterfall until the index caught up again.
    if (now <= 9 || now < ppointZ)
        ppointZ = 0;
    // With the clock at 100 and a spacing of 2, index 103 is still too early and 104 adds a row. A
    // call adds one row at most, however far the index has jumped.
    if (now <= ppointZ + settings.rowSpacing + 1)
        return false;
    ppointZ = now;
    const FeedSource* src = feedSource(source);
    if (!src)
        return true;
    if (!solid) {
        // The image provider has one mesh and takes mesh A's target.
        if (source == 0)
            engine.analyse(0, now, 0);
        for (int n = 0; n < src->targetCount; ++n)
            if (src->targets[n].mesh == 0)
                feedTarget(src->targets[n], surface.mesh(0), engine, 1.0, false);
        return true;
    }
    for (int n = 0; n < src->targetCount; ++n) {
        const FeedTarget& t = src->targets[n];
        // For sources 8 and 9 the draw step analyses these channels with flag 0, so they are
        // analysed with flag 1 before their coherence is read.
        if (t.kind == K::Coherence && src->coherenceChannels[0] >= 0) {
            engine.analyse(src->coherenceChannels[0], settings.ploopX, 1);
            engine.analyse(src->coherenceChannels[1], settings.ploopX, 1);
        }
        if (t.mesh < surface.meshCount())
            feedTarget(t, surface.mesh(t.mesh), engine, gain, true);
    }
    return true;
}

// Repaints the meshes from the stored rows without shifting them or moving the clock.
void showHistory(MeshSurface& surface, FeedEngine& engine, int source, double gain)
{
    const FeedSource* src = feedSource(source);
    if (!src)
        return;
    const bool solid = surface.edition() == MeshSurface::Edition::Solid;
    for (int n = 0; n < src->targetCount; ++n) {
        const FeedTarget& t = src->targets[n];
        HistoryGrid* hp = engine.grid(t.grid);
        if (!hp || t.mesh >= surface.meshCount() || (!solid && t.mesh != 0))
            continue;
        copyHistory(*hp, surface.mesh(t.mesh), heightGain(t, std::max(gain, 0.1), solid));
    }
}

// Leaves ppointZ alone, so clearing does not bring the next row forward.
void clearHistory(FeedEngine& engine)
{
    for (char c = 'A'; c <= 'I'; ++c)
        if (HistoryGrid* h = engine.grid(c))
            for (int r = 0; r < 64; ++r)
                std::fill((*h)[r], (*h)[r] + kHistoryColumns, 0.0);
}

} // namespace velmsolid
