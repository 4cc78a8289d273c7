// The brain-switch evaluator: history shift and fill, switch counters,
// result blocks with their ranking, switch pictures and 512-band rows.
#include "tests/studio/analysis/BrainSwitchTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace studio {
namespace {

using testkit::fillColumn;
using testkit::setBins;

// The model is a shared instance and its settings are globals, so each test starts from a reset
// and TearDown puts back the band mode, history length and gains that tests change.
class Evaluator : public ::testing::Test {
protected:
    void SetUp() override { testkit::resetEvaluator(); }
    void TearDown() override
    {
        fftp512Band = 0;
        maxBScount = 64;
        for (auto& g : displayGainX) g = 1.0f;
    }
    NQ3DSpectrum& model = NQ3DSpectrum::sharedNQ3DSpectrum();
    // Evaluates source s as a request does.
    void evaluate(int s, int start = 0) { model.getposition(0, 0, s + 2, start); }
    // Opens every switch of record s over all columns and values 0..100.
    static void openAllSwitches(int s)
    {
        for (int k = 1; k <= 8; ++k) {
            brainSWX[s].setFL(k, 0.0f);
            brainSWX[s].setFH(k, 63.0f);
            brainSWX[s].setPL(k, 0.0f);
            brainSWX[s].setPH(k, 100.0f);
        }
    }
};

// ---- history ----------------------------------------------------------------

TEST_F(Evaluator, RowsShiftDownNewestAtZeroAndSurfaceMirrored)
{
    // The two evaluations use different values in each bin, so a missed shift, a swapped row or a
    // shifted column would show up as a wrong number.
    setBins(0, [](int k) { return 100.0 + k; });
    evaluate(kSourceCH1);
    setBins(0, [](int k) { return 200.0 + k; });
    evaluate(kSourceCH1);

    NQ3DSpectrum::Grid grid;
    NQ3DSpectrum::Surface surface, base;
    model.copyGrid(kGridCH1, grid);
    model.copyDisplaySurface(kGridCH1, surface);
    model.copyBaseSurface(base);
    for (int c = 0; c < 64; ++c) {
        EXPECT_EQ(grid[0][c], 200.0 + c);
        EXPECT_EQ(grid[1][c], 100.0 + c);
        EXPECT_EQ(grid[2][c], 0.0);
        for (int r = 0; r < 64; ++r) {
            // The surface holds the columns in reverse: the newest value of column 0, 200.0, is
            // found at surface column 63.
            EXPECT_EQ(surface[r][63 - c], static_cast<float>(grid[r][c]));
            EXPECT_EQ(base[r][c], 0.1f);
        }
    }
}

TEST_F(Evaluator, LinearRowStartsAtTheStartFrequency)
{
    // Each bin holds its own number, so the grid value names the bin it came from: with start 10,
    // column 0 reads bin 10 and column 63 reads bin 73.
    setBins(0, [](int k) { return k; });
    evaluate(kSourceCH1, 10);
    for (int c = 0; c < 64; ++c) EXPECT_EQ(model.gridValue(kGridCH1, 0, c), 10.0 + c);
}

TEST_F(Evaluator, CH3WritesGridThreeAndMovesMarkerBlockTwo)
{
    setBins(3, [](int) { return 4.0; });
    {
        // The marker array is shared and guarded by this mutex. The inner block releases it before
        // the evaluation starts.
        std::lock_guard lock(NQFFT::resultsMutex());
        PeakfftPowerFV[2][0][0] = PeakMarker{7.0f, 8.0f, 9, 0, 1.0f};
    }
    evaluate(kSourceCH3);
    EXPECT_EQ(model.gridValue(kGridCH3, 0, 5), 4.0);
    EXPECT_EQ(model.gridValue(kGridCH1CH2, 0, 5), 0.0); // grid 2 is the CH1-CH2 coherence
    {
        std::lock_guard lock(NQFFT::resultsMutex());
        // The marker moves from row 0 to row 1 and its row field is rewritten to the new position.
        // Block 2 follows the source number, while the history of the same source goes to grid 3.
        EXPECT_EQ(PeakfftPowerFV[2][1][0].value, 7.0f);
        EXPECT_EQ(PeakfftPowerFV[2][1][0].row, 1);
        EXPECT_EQ(PeakfftPowerFV[2][0][0].value, 7.0f); // row 0 stays as it was
        EXPECT_EQ(PeakfftPowerFV[2][5][2].row, 5);
    }
    // Record 2 counted on grid 3: 4.0 lies in BS1's 2.52..15.05 at its columns 0..3.
    EXPECT_EQ(NQ3DSpectrum::resultBlock(kSourceCH3).count(1), 1.0f);
}

TEST_F(Evaluator, CoherenceIsStoredAsPercentOverTwenty)
{
    // Buffers 10 and 11 form the CH1-CH2 pair. Equal values give 100 %, stored as 100 / 20 = 5.0,
    // and opposite signs give 0.
    setBins(10, [](int) { return 100.0; });
    setBins(11, [](int k) { return k < 32 ? 100.0 : -100.0; }); // in phase, then opposed
    evaluate(kSourceCH1CH2);
    EXPECT_EQ(model.gridValue(kGridCH1CH2, 0, 0), 5.0);
    EXPECT_EQ(model.gridValue(kGridCH1CH2, 0, 31), 5.0);
    EXPECT_EQ(model.gridValue(kGridCH1CH2, 0, 32), 0.0);
    // The coherence BS0 counts rows of at least 95 %.
    EXPECT_EQ(NQ3DSpectrum::resultBlock(kSourceCH1CH2).count(0), 1.0f);
}

TEST_F(Evaluator, InitPositionClearsAllButTheSwitchSurfaces)
{
    setBins(0, [](int) { return 5.0; });
    evaluate(kSourceCH1);
    displayGainX[2] = 3.0f;
    NQ3DSpectrum::Surface before, after, display;
    model.copySwitchSurface(kGridCH1, before);
    model.initPosition();
    model.copySwitchSurface(kGridCH1, after);
    model.copyDisplaySurface(kGridCH1, display);
    // The switch surface must keep its last picture bit for bit, while the history, display
    // surface, result block and gains go back to their start values.
    EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
    EXPECT_EQ(display[0][0], 0.0f);
    EXPECT_EQ(model.gridValue(kGridCH1, 0, 0), 0.0);
    EXPECT_EQ(NQ3DSpectrum::resultBlock(kSourceCH1).count(0), 0.0f);
    EXPECT_EQ(displayGainX[2].load(), 1.0f);
}

TEST_F(Evaluator, CombinedDisplaysAdvanceTheirSources)
{
    // Every channel and every coherence pair gets a non-zero result, so a zero in row 0 later
    // means that the grid was not advanced.
    for (int b : {0, 1, 3, 4}) setBins(b, [](int) { return 5.0; });
    for (int b : {10, 11, 12, 13}) setBins(b, [](int) { return 100.0; });
    struct Case {
        const char* name;
        int oneBrain, towBrain, shapeC;
        std::vector<int> grids; // grids advanced by one row
    };
    // Shapes 0 and 1 are combined displays and single sources follow from shape 2, as evaluate()
    // passes s + 2. The ten sources therefore end at shape 11, and 12 is the first number without
    // a display.
    const Case cases[] = {
        {"1 LR brain", 1, 0, 0, {0, 1, 2}},
        {"2 LR brain", 1, 0, 1, {3, 4, 5}},
        {"2 sets", 0, 1, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"brain, heart", 0, 0, 0, {0, 1, 2, 3, 6, 9}},
        {"no such display", 0, 0, 12, {}},
    };
    for (const Case& c : cases) {
        // Clearing before each case lets row 1 prove that no grid advanced twice, even where a
        // display uses several sources.
        model.initPosition();
        model.getposition(c.oneBrain, c.towBrain, c.shapeC, 0);
        for (int g = 0; g < kBrainGrids; ++g) {
            const bool advanced = std::find(c.grids.begin(), c.grids.end(), g) != c.grids.end();
            EXPECT_EQ(model.gridValue(g, 0, 0) != 0.0, advanced) << c.name << " grid " << g;
            EXPECT_EQ(model.gridValue(g, 1, 0), 0.0) << c.name << " grid " << g;
        }
    }
    // "2 LR brain" shows CH3 on display surface 0.
    setBins(3, [](int) { return 7.0; });
    model.initPosition();
    model.getposition(1, 0, 1, 0);
    NQ3DSpectrum::Surface surface;
    model.copyDisplaySurface(0, surface);
    // Column 0 of the newest row is drawn at surface column 63, so this is the first CH3 bin.
    EXPECT_EQ(surface[0][63], 7.0f);
    EXPECT_EQ(NQ3DSpectrum::resultBlock(kSourceCH3).count(0), 1.0f);
}

// ---- counters ---------------------------------------------------------------

TEST_F(Evaluator, SwitchWindowColumns)
{
    // BS4 defaults, 8.333..12.101 Hz at 120 samples/s and 256 points.
    struct Case {
        int band512, lo, hi;
    };
    // A linear column is 120 / 256 = 0.46875 Hz wide, so 8.333 / 0.46875 = 17.8 and 12.101 /
    // 0.46875 = 25.8 are cut to 17 and 25. In the 512-band mode whole hertz are looked up instead:
    // 8 gives 30 and 12 gives 39.
    for (const Case c : {Case{0, 17, 25}, Case{1, 30, 39}}) {
        fftp512Band = c.band512;
        for (int col = 0; col < 64; ++col) fillColumn(kGridCH1, col, 64, 5.0);
        for (int col = 0; col < 64; ++col) {
            const int expected = (col >= c.lo && col <= c.hi) ? 64 : 0;
            EXPECT_EQ(model.fftMCountFout(col, 4, kSourceCH1, kGridCH1), expected) << c.band512 << " " << col;
        }
    }
}

TEST_F(Evaluator, SwappedBoundsCountAsOrdered)
{
    // The rows hold 0 to 15.75 in steps of 0.25. The default window 2.52..15.05 takes rows 11 to
    // 60, which makes 50, and column 20 lies inside the frequency window of BS4.
    for (int r = 0; r < 64; ++r) model.setGridValue(kGridCH1, r, 20, r * 0.25);
    const int ordered = model.fftMCountFout(20, 4, kSourceCH1, kGridCH1);
    brainSWX[0].setFL(4, 12.101f);
    brainSWX[0].setFH(4, 8.333f);
    brainSWX[0].setPL(4, 15.05f);
    brainSWX[0].setPH(4, 2.52f);
    EXPECT_EQ(model.fftMCountFout(20, 4, kSourceCH1, kGridCH1), ordered);
    EXPECT_EQ(ordered, 50); // values 2.75 .. 15.0
}

TEST_F(Evaluator, GainScalesTheTestedValue)
{
    // The stored value is divided by the gain before the test: 10.0 / 2 = 5.0 falls into 4.9..5.1,
    // and a window around the stored 10.0 then finds nothing.
    fillColumn(kGridCH1, 20, 64, 10.0);
    displayGainX[0] = 2.0f;
    brainSWX[0].setPL(4, 4.9f);
    brainSWX[0].setPH(4, 5.1f);
    EXPECT_EQ(model.fftMCountFout(20, 4, kSourceCH1, kGridCH1), 64);
    brainSWX[0].setPL(4, 9.9f);
    brainSWX[0].setPH(4, 10.1f);
    EXPECT_EQ(model.fftMCountFout(20, 4, kSourceCH1, kGridCH1), 0);
}

TEST_F(Evaluator, UnusableGainNeverDivides)
{
    fillColumn(kGridCH1, 0, 64, 2.0); // below the BS0 threshold unscaled
    // The BS0 limit is 3.0 x gain. Taken as they stand, a gain of 0 or -1 would lower it to 0 or
    // -3 and let the value 2.0 through, so a count of 0 shows that such gains are not applied.
    for (float g : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        displayGainX[0] = g;
        EXPECT_EQ(model.fftMCountFout(0, 0, kSourceCH1, kGridCH1), 0) << g;
    }
}

TEST_F(Evaluator, FixedSwitchBounds)
{
    struct Case {
        bool coherence;
        double v;
        int expected;
    };
    // EEG: strictly above 3.0 x gain; coherence: 95 % .. 100 % inclusive (v = percent / 20).
    const Case cases[] = {{false, 3.0, 0}, {false, 3.0000001, 64}, {true, 4.75, 64},
                          {true, 5.0, 64}, {true, 4.7, 0},          {true, 5.01, 0}};
    // 3.0000001 differs from 3.0 only in double precision; rounded to float both are 3.0, so the
    // comparison has to stay in double for the second case to count.
    for (const Case& c : cases) {
        fillColumn(kGridCH1CH2, 7, 64, c.v);
        fillColumn(kGridCH1, 7, 64, c.v);
        const int n = c.coherence ? model.coherenceMFout(7, 0, kSourceCH1CH2, kGridCH1CH2)
                                  : model.fftMCountFout(7, 0, kSourceCH1, kGridCH1);
        EXPECT_EQ(n, c.expected) << c.coherence << " " << c.v;
    }
}

TEST_F(Evaluator, EmptySwitchCountsZerosAtColumnZero)
{
    for (int k = 1; k <= 8; ++k) {
        brainSWX[0].setPL(k, 0.0f), brainSWX[0].setPH(k, 0.0f);
        brainSWX[0].setFL(k, 0.0f), brainSWX[0].setFH(k, 0.0f);
    }
    // A switch with all bounds at 0 is not switched off: its window is column 0 and value 0, and
    // an empty history holds 0 in all 64 rows. Column 1 lies outside that window.
    EXPECT_EQ(model.fftMCountFout(0, 3, kSourceCH1, kGridCH1), 64);
    EXPECT_EQ(model.fftMCountFout(1, 3, kSourceCH1, kGridCH1), 0);
}

TEST_F(Evaluator, RowsWalkedFollowTheValidatedHistoryLength)
{
    fillColumn(kGridCH1, 0, 64, 5.0);
    // The column is full, so the count equals the number of rows walked. Lengths beyond 64 must
    // stop at the last row of the grid.
    const int cases[][2] = {{8, 8}, {64, 64}, {65, 64}, {1 << 20, 64}, {0, 0}, {-4, 0}};
    for (const auto& c : cases) {
        maxBScount = c[0];
        EXPECT_EQ(model.fftMCountFout(0, 0, kSourceCH1, kGridCH1), c[1]) << c[0];
    }
}

TEST_F(Evaluator, CounterRefusesBadArguments)
{
    // The filled column would be counted if a call were accepted, so each 0 below comes from the
    // refusal. Valid are switches 0 to 8, grids and records 0 to 9, and columns 0 to 63.
    fillColumn(kGridCH1, 0, 64, 5.0);
    EXPECT_EQ(model.fftMCountFout(0, 9, kSourceCH1, kGridCH1), 0);
    EXPECT_EQ(model.fftMCountFout(0, -1, kSourceCH1, kGridCH1), 0);
    EXPECT_EQ(model.fftMCountFout(0, 0, kSourceCH1, 10), 0);
    EXPECT_EQ(model.fftMCountFout(64, 0, kSourceCH1, kGridCH1), 0);
    EXPECT_EQ(model.fftMCountFout(0, 1, 10, kGridCH1), 0);
    fftp = 64; // too small for a column width
    EXPECT_EQ(model.fftMCountFout(0, 1, kSourceCH1, kGridCH1), 0);
    // TearDown does not restore the FFT size, so it is put back here.
    fftp = 256;
}

TEST_F(Evaluator, BandQueryUsesTheFixedCoherenceSwitch)
{
    // The value 5.0 lies outside the default 8.6486..10.0 window of the coherence records, so a
    // full result can only come from the fixed 95..100 % bounds.
    for (int c = 0; c < 64; ++c) fillColumn(kGridCH1CH2, c, 59, 5.0); // 59 of 64 rows at 100 %
    // best 59 / (64 - 5) x 100
    EXPECT_FLOAT_EQ(NQFFT::sharedNQFFT().peakAVCoherenceBand(kSourceCH1CH2, 0.0f, 20.0f, 0), 100.0f);
    for (int c = 0; c < 64; ++c) fillColumn(kGridCH1CH2, c, 64, 0.0);
    EXPECT_EQ(NQFFT::sharedNQFFT().peakAVCoherenceBand(kSourceCH1CH2, 0.0f, 20.0f, 0), 0.0f);
}

// ---- result blocks ------------------------------------------------------------

TEST_F(Evaluator, ThreeBestRanking)
{
    struct Case {
        const char* name;
        std::vector<int> counts; // BS0 rows per column from column 0
        int count[3], column[3];
    };
    std::vector<int> rising(64);
    for (int c = 0; c < 64; ++c) rising[c] = c + 1;
    std::vector<int> three(13, 0), one(11, 0);
    three[10] = three[11] = three[12] = 64;
    one[10] = 64;
    // After the largest count, each further place is taken from columns to the right of the one
    // before. Counts 4, 6, 5 give 6 at column 1 and 5 at column 2, and the 4 to the left is not
    // listed. In the rising case the largest count is at column 63, so the other places stay 0.
    // Equal counts are listed from left to right.
    const Case cases[] = {
        {"not a sort", {4, 6, 5}, {6, 5, 0}, {1, 2, 0}},
        {"three full columns", three, {64, 64, 64}, {10, 11, 12}},
        {"one full column", one, {64, 0, 0}, {10, 0, 0}},
        {"rising", rising, {64, 0, 0}, {63, 0, 0}},
        {"nothing", {}, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        model.initPosition();
        for (size_t col = 0; col < c.counts.size(); ++col) fillColumn(kGridCH1, static_cast<int>(col), c.counts[col], 5.0);
        model.getMSW(kSourceCH1, kGridCH1, kGridCH1);
        const BrainSwitchResultBlock b = NQ3DSpectrum::resultBlock(kSourceCH1);
        // The first marker index is the switch and the second the rank. The level is a third of
        // the count, while the value carries the count itself.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(b.marker[0][i].value, static_cast<float>(c.count[i])) << c.name << " " << i; // exact
            EXPECT_EQ(b.marker[0][i].column, c.column[i]) << c.name << " " << i;
            EXPECT_EQ(b.marker[0][i].level, static_cast<float>(c.count[i]) / 3.0f) << c.name << " " << i;
            EXPECT_EQ(b.marker[0][i].row, 59);
        }
    }
}

TEST_F(Evaluator, EveryCountRoundTripsExactly)
{
    // Every possible count from 0 to 64 is compared for equality, so any scaling that loses
    // precision on the way into the block would be noticed.
    for (int n = 0; n <= 64; ++n) {
        model.initPosition();
        fillColumn(kGridCH1, 0, n, 5.0);
        // Surface number -1 is no picture, yet the result block is still filled.
        model.getMSW(kSourceCH1, kGridCH1, -1);
        EXPECT_EQ(NQ3DSpectrum::resultBlock(kSourceCH1).count(0), static_cast<float>(n));
    }
}

TEST_F(Evaluator, SlotsRowsAndFrequencies)
{
    fillColumn(kGridCH1, 17, 64, 5.0);
    model.getMSW(kSourceCH1, kGridCH1, -1);
    BrainSwitchResultBlock b = NQ3DSpectrum::resultBlock(kSourceCH1);
    EXPECT_EQ(b.count(4), 64.0f); // BS4 holds at column 17 only
    EXPECT_EQ(b.marker[4][0].column, 17);
    // The frequency is that of the column, 17 x 0.46875 = 7.96875 Hz. It may lie below the 8.333
    // Hz bound because the bound is cut down to column 17.
    EXPECT_EQ(b.frequency(4), 7.96875f);
    // Each switch owns a strip of five rows and its marker sits at a fixed row: BS1 at 19, BS4 at
    // 34, BS8 at 54, with BS0 following at 59.
    for (int k = 1; k <= 8; ++k) EXPECT_EQ(b.marker[k][0].row, 19 + 5 * (k - 1));
    EXPECT_EQ(b.marker[0][0].row, 59);

    // In this mode the BS4 window moves to columns 30..39 and no longer holds column 17, so BS0 is
    // read instead. The column stays the same, but it now stands for 3.75 Hz.
    fftp512Band = 1;
    model.getMSW(kSourceCH1, kGridCH1, -1);
    b = NQ3DSpectrum::resultBlock(kSourceCH1);
    EXPECT_EQ(b.marker[0][0].column, 17);
    EXPECT_EQ(b.frequency(0), 3.75f);
}

TEST_F(Evaluator, SwitchPictures)
{
    fillColumn(kGridCH1, 17, 64, 5.0);
    fillColumn(kGridCH1CH2, 0, 3, 5.0);
    // The last argument picks the surface to draw on; the checks below read surfaces 0 and 2 back.
    model.getMSW(kSourceCH1, kGridCH1, 0);
    model.getMcoherenceSW(kSourceCH1CH2, kGridCH1CH2, 2);
    NQ3DSpectrum::Surface eeg, coh;
    model.copySwitchSurface(0, eeg);
    model.copySwitchSurface(2, coh);
    for (int x = 0; x < 64; ++x) {
        for (int r = 0; r < 18; ++r) {
            EXPECT_EQ(eeg[r][x], kSeparatorCoherence);
            EXPECT_EQ(coh[r][x], kSeparatorCoherence);
        }
        // BS1 is drawn on rows 18..20, so rows 21 and 22 are the gap before BS2. Here the two
        // kinds of picture use different separator values.
        EXPECT_EQ(eeg[21][x], kSeparatorEEG);
        EXPECT_EQ(eeg[22][x], kSeparatorEEG);
        EXPECT_EQ(coh[21][x], kSeparatorCoherence);
        EXPECT_EQ(coh[63][x], kSeparatorCoherence);
    }
    // BS4 (rows 33..35) and BS0 (rows 58..60) at column 17, drawn mirrored.
    EXPECT_EQ(eeg[34][63 - 17], 64.0f / 3.0f);
    // The middle row of a switch shows count / 3, about 21.33 for 64 rows, and the row beside it
    // is lower by the factor 1.05.
    EXPECT_EQ(eeg[33][63 - 17], 64.0f / 1.05f / 3.0f);
    EXPECT_EQ(eeg[59][63 - 17], 64.0f / 3.0f);
    EXPECT_EQ(eeg[34][63 - 16], 0.0f);
    EXPECT_EQ(coh[59][63], 1.0f); // 3 rows at 100 %
}

// ---- 512-band rows -------------------------------------------------------------

TEST(Band512, ColumnTables)
{
    struct Eeg {
        int column, first, last;
    };
    // An entry is the range of bins that a column covers, both ends included. Low columns hold a
    // single bin, while column 62 spans 224 to 252.
    const Eeg eeg[] = {{0, 0, 0},     {10, 10, 10},   {11, 10, 10},   {12, 11, 11},   {19, 17, 17},
                       {22, 20, 21},  {28, 32, 32},   {31, 35, 36},   {39, 51, 51},   {40, 52, 56},
                       {48, 98, 105}, {49, 106, 106}, {55, 152, 161}, {62, 224, 252}, {63, 253, 255}};
    for (const Eeg& e : eeg) {
        EXPECT_EQ(k512BandEEGBins[e.column].first, e.first) << e.column;
        EXPECT_EQ(k512BandEEGBins[e.column].last, e.last) << e.column;
    }
    // Coherence entries name at most two single bins, not a range: -1 means there is no second
    // bin, and the second may be the smaller one, as with 92 and 90 at column 47.
    const Eeg coh[] = {{11, 10, -1},  {21, 19, -1},  {22, 20, -1},   {39, 51, -1},   {40, 52, 54},
                       {47, 92, 90},  {49, 106, -1}, {56, 162, 160}, {57, 171, -1},  {62, 213, -1},
                       {63, 255, -1}};
    for (const Eeg& e : coh) {
        EXPECT_EQ(k512BandCoherenceBins[e.column].first, e.first) << e.column;
        EXPECT_EQ(k512BandCoherenceBins[e.column].last, e.last) << e.column;
    }
    // Frequencies below 0 go to column 0 and those from 53 Hz up to column 63. Both 13 and 14 Hz
    // share column 41.
    const int hertz[][2] = {{-1, 0}, {0, 0}, {1, 4},   {8, 30},  {12, 39}, {13, 41}, {14, 41},
                            {28, 51}, {52, 62}, {53, 63}, {63, 63}, {64, 63}, {1000, 63}};
    for (const auto& h : hertz) EXPECT_EQ(switchColumn512OfHertz(h[0]), h[1]) << h[0];
}

TEST_F(Evaluator, Band512RowsTakeTheLargestBin)
{
    fftp512Band = 1;
    // The peaks sit inside ranges rather than at their first bin: 54 lies in 52..56 of column 40
    // and 254 in 253..255 of column 63. Taking only the first bin would give 1.0 in both.
    setBins(0, [](int k) { return k == 54 ? 9.0 : (k == 254 ? 7.0 : 1.0); });
    setBins(10, [](int) { return 100.0; });
    setBins(11, [](int k) { return (k == 90) ? 100.0 : -100.0; }); // 100 % at bin 90 only
    evaluate(kSourceCH1);
    evaluate(kSourceCH1CH2);
    EXPECT_EQ(model.gridValue(kGridCH1, 0, 40), 9.0);
    EXPECT_EQ(model.gridValue(kGridCH1, 0, 63), 7.0);
    EXPECT_EQ(model.gridValue(kGridCH1, 0, 39), 1.0);
    EXPECT_EQ(model.gridValue(kGridCH1CH2, 0, 47), 5.0); // larger of bins 92 and 90
    EXPECT_EQ(model.gridValue(kGridCH1CH2, 0, 46), 0.0);
    // The lookup takes a bin and a pair number and returns the stored scale, so 100 % reads as
    // 5.0. Pairs run from 0 to 5, and 6 gives 0.
    EXPECT_EQ(model.CoherenceX(90, 0), 5.0);
    EXPECT_EQ(model.CoherenceX(90, 6), 0.0);
}

TEST_F(Evaluator, Band512RowsStayInsideTheGrid)
{
    setBins(0, [](int) { return 2.0; });
    setBins(4, [](int) { return 3.0; });
    // The arguments are row, column and grid. Row and column are clamped into 0..63, whereas an
    // unknown grid number is ignored.
    model.putToM512BandComplexData(100, 5, 0); // past the 64 rows: the last row
    model.putToM512BandComplexData(-3, 70, 4); // first row, last column
    model.putToM512BandComplexData(0, 0, 9);   // no such grid: nothing
    EXPECT_EQ(model.gridValue(kGridCH1, 63, 5), 2.0);
    EXPECT_EQ(model.gridValue(kGridCH4, 0, 63), 3.0);
    EXPECT_EQ(model.gridValue(kGridCH2CH3, 0, 0), 0.0);

    setBins(12, [](int) { return 100.0; });
    setBins(11, [](int) { return 100.0; });
    // Buffers 12 and 11 hold this pair with equal values, which gives 100 % or 5.0. Row 90 is
    // clamped to 63 as for the channel rows.
    model.putToM512BandCoherenceData(90, 3, 3, 4); // pair 4 is CH2-CH3, grid 9
    EXPECT_EQ(model.gridValue(kGridCH2CH3, 63, 3), 5.0);
    EXPECT_EQ(model.complexDataXB(5, 0), 2.0);
    EXPECT_EQ(model.complexDataXB(5, 12), 0.0); // not a buffer it answers for
}

} // namespace
} // namespace studio
