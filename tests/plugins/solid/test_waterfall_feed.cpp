#include "plugins/solid/WaterfallFeed.h"

#include "FakeFeedEngine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace velmsolid;

namespace {

class FeedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        griddb = 64;
    }
    bool feed(int ploop, int source, int spacing = 2, double gain = 1.0)
    {
        eng.ploopValue = ploop;
        FeedSettings fs;
        fs.rowSpacing = spacing;
        fs.gain = gain;
        fs.ploopX = ploop;
        return getpositionBrain(*solid, eng, source, fs);
    }
    FakeFeedEngine eng;
    std::unique_ptr<MeshSurface> solid = std::make_unique<MeshSurface>(MeshSurface::Edition::Solid, 3);
    std::unique_ptr<MeshSurface> image = std::make_unique<MeshSurface>(MeshSurface::Edition::Image, 1);
};

TEST_F(FeedTest, RowClock)
{
    struct Step { int ploop; bool row; int clockAfter; };
    // S = 2: rows at least S + 2 samples apart; a rewind restarts the clock.
    const Step steps[] = {
        {3, false, 0}, {4, true, 4},
        {5, true, 5},      // up to sample 9 the clock restarts on every call
        {10, true, 10}, {12, false, 10}, {13, false, 10}, {14, true, 14},
        {100, true, 100}, {101, false, 100}, {102, false, 100}, {103, false, 100},
        {104, true, 104},
        {5, true, 5},      // rewind to 9 or below
        {200, true, 200},
        {150, true, 150},  // any step back restarts the clock
    };
    for (const Step& s : steps) {
        EXPECT_EQ(feed(s.ploop, 0), s.row) << "ploop " << s.ploop;
        EXPECT_EQ(eng.ppointZ, s.clockAfter) << "ploop " << s.ploop;
    }
}

TEST_F(FeedTest, EachPatchHasItsOwnClockAndHistoryOverTheBundlesEngine)
{
    // Two patches of one bundle over one engine, on different channels and
    // on the same one: each enters every row due on its own clock, into its
    // own grids, whatever the other did in the same frame.
    struct Case { int sourceA, sourceB; const char* gridA; const char* gridB; };
    const Case cases[] = {{0, 1, "A", "B"}, {1, 0, "B", "A"}, {0, 0, "A", "A"}, {4, 5, "A", "D"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sourceA << "/" << c.sourceB);
        FakeFeedEngine bundle;
        OwnHistoryFeed a(bundle), b(bundle);
        auto meshesA = std::make_unique<MeshSurface>(MeshSurface::Edition::Solid, 3);
        auto meshesB = std::make_unique<MeshSurface>(MeshSurface::Edition::Solid, 3);
        int rows = 0;
        for (int at = 10; at <= 40; at += 5) {
            bundle.ploopValue = at;
            bundle.spectrumOffset = at; // each row names its sample index
            FeedSettings fs;
            fs.ploopX = at;
            EXPECT_TRUE(getpositionBrain(*meshesA, a, c.sourceA, fs)) << at;
            EXPECT_TRUE(getpositionBrain(*meshesB, b, c.sourceB, fs)) << at;
            ++rows;
        }
        EXPECT_EQ(a.ppointZ, 40);
        EXPECT_EQ(b.ppointZ, 40);
        // Row r of each history is the row of sample 40 - 5 (r - 1); nothing
        // entered twice, nothing skipped.
        for (auto [feed, letter] : {std::pair{&a, c.gridA[0]}, std::pair{&b, c.gridB[0]}}) {
            const HistoryGrid& H = *feed->grid(letter);
            const int buffer = letter == 'A' ? 0 : letter == 'B' ? 1 : 3;
            EXPECT_EQ(H[0][0], 100.0 * buffer + 40) << letter;
            for (int r = 2; r <= rows; ++r)
                EXPECT_EQ(H[r][0], 100.0 * buffer + 40 - 5 * (r - 1)) << letter << " row " << r;
        }
        // The bundle's grids are not the patches' history.
        EXPECT_EQ(bundle.grids[0][0][0], 0.0);
        EXPECT_EQ(meshesA->mesh(0).positdb[0][63], static_cast<float>(a.grid(c.gridA[0])[0][0][0]));
        EXPECT_EQ(meshesB->mesh(0).positdb[0][63], static_cast<float>(b.grid(c.gridB[0])[0][0][0]));
    }
}

TEST_F(FeedTest, NewSurfacesOverOneHistoryKeepItsClock)
{
    // The image patch makes a provider with a new mesh each frame: the rows
    // go on at the clock of the patch's history, and a provider whose frame
    // brings no row shows the history as it stands.
    OwnHistoryFeed history(eng);
    eng.ploopValue = 50;
    ASSERT_TRUE(getpositionBrain(*image, history, 0, FeedSettings{}));
    for (int frame = 0; frame < 3; ++frame) {
        auto fresh = std::make_unique<MeshSurface>(MeshSurface::Edition::Image, 1);
        eng.ploopValue = 51 + frame;
        EXPECT_FALSE(getpositionBrain(*fresh, history, 0, FeedSettings{}));
        showHistory(*fresh, history, 0, 1.0);
        EXPECT_EQ(fresh->mesh(0).positdb[0][0], 63.0f);
    }
    eng.ploopValue = 54;
    auto fresh = std::make_unique<MeshSurface>(MeshSurface::Edition::Image, 1);
    EXPECT_TRUE(getpositionBrain(*fresh, history, 0, FeedSettings{}));
    EXPECT_EQ(fresh->mesh(0).positdb[0][63], 0.0f); // CH1 bin 0 = 0
    EXPECT_EQ(fresh->mesh(0).positdb[0][0], 63.0f); // bin 63 in column 0
    EXPECT_EQ(fresh->mesh(0).positdb[2][0], 63.0f); // the row before
    // Another patch's history starts its own clock.
    OwnHistoryFeed other(eng);
    EXPECT_TRUE(getpositionBrain(*fresh, other, 0, FeedSettings{}));
}

TEST_F(FeedTest, ColumnOrderAndHistoryRows)
{
    ASSERT_TRUE(feed(10, 0));
    const auto& p = solid->mesh(0).positdb;
    for (int k : {0, 1, 40, 63}) {
        EXPECT_EQ(p[0][63 - k], static_cast<float>(k)) << k;
        EXPECT_EQ(p[1][63 - k], static_cast<float>(k)) << k;
        EXPECT_EQ(p[2][63 - k], 0.0f);
        EXPECT_EQ(p[63][63 - k], 0.0f);
    }
    eng.spectrumOffset = 0.5;
    ASSERT_TRUE(feed(20, 0));
    EXPECT_EQ(p[0][63], 0.5f);
    EXPECT_EQ(p[1][63], 0.5f);
    EXPECT_EQ(p[2][63], 0.0f);  // row 1 of the first feed
    EXPECT_EQ(p[2][60], 3.0f);
    EXPECT_EQ(p[3][60], 0.0f);
    EXPECT_EQ(eng.grids[0][2][3], 3.0);
}

TEST_F(FeedTest, HistoryMovesUpToRow64ForSpectraAnd63ForCoherence)
{
    for (int r = 0; r < 128; ++r) {
        eng.grids['A' - 'A'][r][0] = r;
        eng.grids['C' - 'A'][r][0] = r;
    }
    feed(10, 0);
    EXPECT_EQ(eng.grids[0][64][0], 63.0);
    EXPECT_EQ(eng.grids[0][65][0], 65.0);
    eng.ppointZ = 0;
    feed(10, 6);
    EXPECT_EQ(eng.grids[2][63][0], 62.0);
    EXPECT_EQ(eng.grids[2][64][0], 64.0);
}

TEST_F(FeedTest, GainScalesSpectraOnlyAndNegativesGiveZero)
{
    eng.spectrumOffset = -10.0; // bins 0..9 negative
    feed(10, 4, 2, 0.05);       // gain below 0.1 counts as 0.1
    const auto& a = solid->mesh(0).positdb;
    EXPECT_EQ(a[0][63], 0.0f);
    EXPECT_EQ(a[0][63 - 20], static_cast<float>(0.1 * 10.0));
    const auto& b = solid->mesh(1).positdb;
    EXPECT_EQ(b[0][63 - 20], static_cast<float>(0.1 * 110.0));
    EXPECT_EQ(eng.grids[1][0][20], 110.0); // history unscaled

    eng.coherenceValue = 100.0;
    eng.ppointZ = 0;
    feed(10, 6, 2, 3.0);
    const auto& c = solid->mesh(2).positdb;
    EXPECT_EQ(c[0][63], 5.0f); // 100 percent -> 5, never scaled
    EXPECT_EQ(eng.lastCoherenceN, 512.0);
}

struct SourceCase {
    int source;
    const char* grids;   // target grids in feed order
    const char* meshes;  // their meshes
    std::vector<std::string> analyses;
};

TEST_F(FeedTest, SourcesFeedTheirTargets)
{
    const SourceCase cases[] = {
        {0, "A", "0", {}}, {1, "B", "0", {}}, {2, "D", "0", {}}, {3, "E", "0", {}},
        {4, "BA", "10", {}}, {5, "ED", "10", {}}, {6, "C", "2", {}}, {7, "F", "2", {}},
        {8, "BAC", "102", {"ch0@30/1", "ch1@30/1"}},
        {9, "EDF", "102", {"ch2@30/1", "ch3@30/1"}},
    };
    for (const SourceCase& c : cases) {
        SCOPED_TRACE(c.source);
        const FeedSource* s = feedSource(c.source);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->targetCount, static_cast<int>(std::strlen(c.grids)));
        for (int n = 0; n < s->targetCount; ++n) {
            EXPECT_EQ(s->targets[n].grid, c.grids[n]);
            EXPECT_EQ(s->targets[n].mesh, c.meshes[n] - '0');
        }
        // Run it: the meshes named get the grid's values, the others stay 0.
        FakeFeedEngine e;
        auto surf = std::make_unique<MeshSurface>(MeshSurface::Edition::Solid, 3);
        e.ploopValue = 30;
        FeedSettings fs;
        fs.ploopX = 30;
        ASSERT_TRUE(getpositionBrain(*surf, e, c.source, fs));
        EXPECT_EQ(e.calls, c.analyses);
        for (int m = 0; m < 3; ++m) {
            const bool fed = std::strchr(c.meshes, '0' + m) != nullptr;
            EXPECT_EQ(surf->mesh(m).positdb[0][0] != 0.0f, fed) << "mesh " << m;
        }
    }
    EXPECT_EQ(feedSource(10), nullptr);
    // A source without targets still moves the clock.
    eng.ppointZ = 0;
    EXPECT_TRUE(feed(40, 12));
    EXPECT_EQ(eng.ppointZ, 40);
}

TEST_F(FeedTest, Band512RowsComeFromTheRowBuilders)
{
    eng.band512 = 1;
    feed(10, 7); // CH3-CH4 coherence into F2 and mesh C
    EXPECT_EQ(eng.grids['F' - 'A'][0][5], 2005.0);
    EXPECT_EQ(eng.grids['F' - 'A'][1][5], 2005.0);
    EXPECT_EQ(solid->mesh(2).positdb[1][63 - 5], 2005.0f);
    eng.ppointZ = 0;
    feed(10, 2);
    EXPECT_EQ(solid->mesh(0).positdb[0][63 - 7], 1007.0f);

    // A patch's own history takes the builders' values over from the
    // engine's grids, where the builders write them.
    OwnHistoryFeed own(eng);
    auto meshes = std::make_unique<MeshSurface>(MeshSurface::Edition::Solid, 3);
    eng.ploopValue = 30;
    for (int source : {7, 2}) {
        SCOPED_TRACE(source);
        own.ppointZ = 0;
        ASSERT_TRUE(getpositionBrain(*meshes, own, source, FeedSettings{}));
    }
    EXPECT_EQ((*own.grid('F'))[1][5], 2005.0);
    EXPECT_EQ((*own.grid('D'))[0][7], 1007.0);
    EXPECT_EQ(meshes->mesh(2).positdb[1][63 - 5], 2005.0f);
}

TEST_F(FeedTest, ImageEditionAnalysesCh1AndFillsItsOneMesh)
{
    eng.ploopValue = 30;
    FeedSettings fs;
    fs.gain = 5.0; // not used by the image edition
    ASSERT_TRUE(getpositionBrain(*image, eng, 0, fs));
    EXPECT_EQ(eng.calls, std::vector<std::string>{"ch0@30/0"});
    EXPECT_EQ(image->mesh(0).positdb[0][0], 63.0f);
}

TEST_F(FeedTest, SmallerGridFeedsOnlyItsColumns)
{
    griddb = 16;
    solid->mesh(0).positdb[0][20] = 7.0f;
    feed(10, 0);
    EXPECT_EQ(solid->mesh(0).positdb[0][15], 0.0f);
    EXPECT_EQ(solid->mesh(0).positdb[0][0], 15.0f);
    EXPECT_EQ(solid->mesh(0).positdb[0][20], 7.0f);
    EXPECT_EQ(eng.grids[0][0][16], 0.0);
}

TEST_F(FeedTest, ClearHistoryEmptiesRows0To63)
{
    for (auto& g : eng.grids)
        for (auto& row : g)
            for (double& v : row)
                v = 1.0;
    clearHistory(eng);
    for (auto& g : eng.grids) {
        EXPECT_EQ(g[0][0], 0.0);
        EXPECT_EQ(g[63][63], 0.0);
        EXPECT_EQ(g[64][0], 1.0);
    }
}

} // namespace
