// The switch table: cell layout, typed cells, defaults and the history length.
#include "studio/analysis/BrainSwitchTable.h"
#include "studio/analysis/NQFFT.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

namespace studio {
namespace {

// A cell number is the group's first cell plus k - 1, with k counted from 1: show 1 is cell 10,
// and TH 8 is 74 + 7 = 81. A k of 0 or 9 must give -1, because the plain sum would land in a
// neighbouring group.
TEST(BrainSwitchRecord, GroupsSitAtTheirCells)
{
    struct Case {
        int first, k, cell;
    };
    const Case cases[] = {{BrainSwitchRecord::kActionCell, 1, 2},  {BrainSwitchRecord::kActionCell, 8, 9},
                          {BrainSwitchRecord::kShowCell, 1, 10},   {BrainSwitchRecord::kPLCell, 4, 21},
                          {BrainSwitchRecord::kPHCell, 4, 29},     {BrainSwitchRecord::kFLCell, 4, 37},
                          {BrainSwitchRecord::kFHCell, 4, 45},     {BrainSwitchRecord::kFTLCell, 1, 50},
                          {BrainSwitchRecord::kTLCell, 1, 58},     {BrainSwitchRecord::kFTHCell, 1, 66},
                          {BrainSwitchRecord::kTHCell, 8, 81},     {BrainSwitchRecord::kPLCell, 0, -1},
                          {BrainSwitchRecord::kPLCell, 9, -1}};
    for (const Case& c : cases) EXPECT_EQ(BrainSwitchRecord::switchCell(c.first, c.k), c.cell) << c.first << " " << c.k;
    // Show 8 sits at cell 17 and PL 1 at cell 18, so these two checks pin the border between
    // integer and float cells.
    EXPECT_TRUE(BrainSwitchRecord::isIntegerCell(17));
    EXPECT_FALSE(BrainSwitchRecord::isIntegerCell(18));
}

TEST(BrainSwitchRecord, CellsKeepTheirTypesAndBits)
{
    BrainSwitchRecord r;
    r.setAction(3, 5);
    r.setShow(2, -7);
    r.setPL(4, 2.52f);
    r.setFH(8, -1.5f);
    // Values set by switch number are read back by cell number, so the setters and the layout have
    // to agree: action 3 is 2 + 3 - 1 = cell 4, show 2 is cell 11.
    EXPECT_EQ(r.intCell(4), 5);
    EXPECT_EQ(r.intCell(11), -7);
    EXPECT_EQ(r.floatCell(21), 2.52f);
    EXPECT_EQ(r.rawCell(21), std::bit_cast<uint32_t>(2.52f)); // stored as its 32-bit pattern
    EXPECT_EQ(r.FH(8), -1.5f);

    // Outside the record: reads 0, writes are ignored.
    r.setIntCell(82, 9);
    r.setFloatCell(-1, 3.0f);
    r.setPL(9, 1.0f);
    // Cell 82 is one past TH 8 at 81, -1 is one before the first cell, and switch 9 has no cell at
    // all.
    EXPECT_EQ(r.intCell(82), 0);
    EXPECT_EQ(r.floatCell(-1), 0.0f);
    EXPECT_EQ(r.PL(9), 0.0f);

    BrainSwitchRecord copy(r);
    // Comparing raw patterns covers integer and float cells alike, without converting either.
    for (int i = 0; i < BrainSwitchRecord::kCells; ++i) EXPECT_EQ(copy.rawCell(i), r.rawCell(i)) << i;
}

TEST(BrainSwitchTable, DefaultsFillWindowsAndLeaveTheRest)
{
    // The table is global, so it is emptied first; the values set next are a mix of ones the
    // defaults must replace and ones they must keep.
    for (BrainSwitchRecord& r : brainSWX) r = BrainSwitchRecord{};
    brainSWX[2].setSource(2);
    brainSWX[2].setSelectedSwitch(6);
    brainSWX[2].setAction(4, 3);
    brainSWX[5].setShow(1, 2);
    brainSWX[5].setFTL(3, 9.0f);
    brainSWZ.setPL(1, 42.0f);
    TargetBrainCH = 7;
    WarningValueBS[1][1] = 12.0f;
    maxBScount = 32;

    initbrainSWX();

    const float FL[8] = {0.29f, 1.957f, 5.0f, 8.333f, 12.246f, 15.87f, 20.072f, 27.464f};
    const float FH[8] = {1.667f, 4.855f, 8.261f, 12.101f, 15.652f, 19.928f, 27.246f, 29.783f};
    for (int s = 0; s < kBrainSources; ++s) {
        for (int k = 1; k <= 8; ++k) {
            const BrainSwitchRecord& r = brainSWX[s];
            // Records 0 to 3 share one value window and the later records another, while the
            // frequency windows are the same for all.
            EXPECT_EQ(r.PL(k), s < 4 ? 2.52f : 8.6486f);
            EXPECT_EQ(r.PH(k), s < 4 ? 15.05f : 10.0f);
            EXPECT_EQ(r.FL(k), FL[k - 1]);
            EXPECT_EQ(r.FH(k), FH[k - 1]);
            EXPECT_EQ(r.FTL(k), 0.0f);
            EXPECT_EQ(r.TL(k), 0.0f);
            EXPECT_EQ(r.FTH(k), 0.0f);
            EXPECT_EQ(r.TH(k), 0.0f);
            EXPECT_EQ(r.show(k), 0);
        }
    }
    // Source, selected switch and actions survive the defaults, whereas the show and FTL values
    // set on record 5 were zeroed above.
    EXPECT_EQ(brainSWX[2].source(), 2);
    EXPECT_EQ(brainSWX[2].selectedSwitch(), 6);
    EXPECT_EQ(brainSWX[2].action(4), 3);
    EXPECT_EQ(brainSWZ.PL(1), 42.0f);
    EXPECT_EQ(TargetBrainCH.load(), 7);
    EXPECT_EQ(WarningValueBS[1][1].load(), 12.0f);
    EXPECT_EQ(maxBScount.load(), 32);
    // Puts back the full history length, which later tests in the same process read.
    maxBScount = 64;
}

TEST(BrainSwitchTable, ActionTexts)
{
    EXPECT_STREQ(brainSwitchActionText(0), "Total Count");
    EXPECT_STREQ(brainSwitchActionText(2), "Play iTunes when over WarningValue");
    EXPECT_STREQ(brainSwitchActionText(6), "Next Track when over WarningValue");
    // Only 0 to 6 have a text, so a caller must test for null before using the result as a string.
    EXPECT_EQ(brainSwitchActionText(7), nullptr);
    EXPECT_EQ(brainSwitchActionText(-1), nullptr);
}

TEST(BrainSwitchTable, HistoryLengthStaysWithinTheRows)
{
    // Each pair is the raw setting and the length to use: negatives become 0, and anything above
    // the 64 history rows becomes 64.
    const int cases[][2] = {{-5, 0}, {0, 0}, {8, 8}, {64, 64}, {65, 64}, {100000, 64}};
    for (const auto& c : cases) {
        maxBScount = c[0];
        EXPECT_EQ(validMaxBScount(), c[1]) << c[0];
    }
    maxBScount = 64;
}

} // namespace
} // namespace studio
