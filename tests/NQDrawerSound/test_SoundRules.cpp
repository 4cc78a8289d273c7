/*
 * Pins the sound window's pure rules and the reset of the slot table, without opening a window.
 * The rule tests feed in edge values and compare the results with fixed numbers, and the table
 * test fills some global slots, runs the reset and checks which values change and which stay.
 */
#include "studio/mediastate/NQDrawerSoundController.h"
#include "NQDrawerSound/SoundSelection.h"
#include "studio/mediastate/SoundSlotTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace studio;

TEST(SoundRules, PinnedValues)
{
    // NaN compares false with every limit, so it must end in band 0 like a frequency outside the
    // bands.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float hz;
        int band;
    } bands[] = {{1.99f, 0}, {2.0f, 1},  {3.99f, 1},  {4.0f, 2},  {11.99f, 3}, {12.0f, 4}, {14.99f, 4}, {15.0f, 5},
                 {19.99f, 5}, {20.0f, 6}, {29.99f, 6}, {30.0f, 7}, {39.99f, 7}, {40.0f, 0}, {0.0f, 0},   {-3.0f, 0},
                 {nan, 0}};
    for (const auto& c : bands)
        EXPECT_EQ(rhythmBandOfFrequency(c.hz), c.band) << c.hz;

    // Auto next: 12 rows in 3 banks, bank 2 is rows 4..7.
    const SoundBank b = soundBank(12, 3, 2);
    std::vector<int> rows;
    // Each result is fed back in as the next row, so the walk shows the wrap from row 7 to row 4.
    for (int r = 4, i = 0; i < 5; ++i)
        rows.push_back(r = autoNextRow(r, b));
    EXPECT_EQ(rows, (std::vector<int>{5, 6, 7, 4, 5}));

    const struct {
        float count, rate;
    } rates[] = {{32, 0.01f}, {64, 1.0f}, {96, 2.0f}, {0, -1.0f}};
    // The rate is count / 32 - 1, so 96 gives 2 and 0 gives -1. At 32 it would be 0, and 0.01 is
    // used instead.
    for (const auto& c : rates)
        EXPECT_FLOAT_EQ(brainRate(c.count, 32.0f), c.rate) << c.count;
    EXPECT_EQ(brainVolume(10, 2.0f), 20);
    EXPECT_EQ(brainVolume(100, 2.0f), 128);

    const struct {
        double requested;
        int width;
    } widths[] = {{123, 130}, {41, 50}, {260, 250}, {250, 250}, {0, 50}};
    // Widths go up to the next ten and stay within 50 to 250.
    for (const auto& c : widths)
        EXPECT_EQ(drawerContentWidth(c.requested), c.width) << c.requested;
    // 501 is odd, so its half is cut to 250.
    const RightDrawerOffsets o = rightDrawerOffsets(501);
    EXPECT_EQ(o.upperLeading, 50);
    EXPECT_EQ(o.upperTrailing, 250);
    EXPECT_EQ(o.lowerLeading, 250);
    EXPECT_EQ(o.lowerTrailing, 51);
    EXPECT_EQ(bottomDrawerTrailingOffset(900), 200);
    // The offset is the width less 700 and may be negative.
    EXPECT_EQ(bottomDrawerTrailingOffset(600), -100);
}

TEST(SoundRules, BanksAndRandomStayInsideTheList)
{
    const SoundBank b = soundBank(10, 3, 1);
    EXPECT_EQ(b.perBank, 3);
    EXPECT_EQ(soundBank(10, 3, 3).base, 6);
    EXPECT_EQ(soundBank(10, 3, 3).last, 8); // row 9 belongs to no bank
    // In C++ the remainder of a negative number is not positive (-7 % 10 is -7), so negative
    // random values need care to give a row from 0 to 9.
    for (int r : {-32768, -7, -1, 0, 1, 5, 32767}) {
        const int row = randomRow(4, r, soundBank(10, 1, 1));
        EXPECT_GE(row, 0);
        EXPECT_LE(row, 9);
    }
    // Fewer rows than banks: no sound per bank, the selection stays.
    EXPECT_EQ(randomRow(4, 123, soundBank(2, 3, 1)), 4);
    // Bank values outside 1..12 and row counts above 128 as a document may hold them.
    const struct {
        int rows, blocks, block, perBank, base;
    } clamped[] = {{12, 0, 1, 12, 0}, {12, -4, 0, 12, 0}, {24, 13, 1, 2, 0}, {500, 1, 1, 128, 0}, {-5, 1, 1, 0, 0}};
    // 13 blocks count as 12, so 24 rows give 2 per bank; 0 or fewer count as 1, 500 rows as 128
    // and -5 as none.
    for (const auto& c : clamped) {
        const SoundBank k = soundBank(c.rows, c.blocks, c.block);
        EXPECT_EQ(k.perBank, c.perBank) << c.rows << " " << c.blocks;
        EXPECT_EQ(k.base, c.base);
    }
}

TEST(SoundSlotTable, ResetGivesTheDefaultsAndKeepsPersistedOnlyValues)
{
    // Values other than the defaults are set first, so the checks can tell a slot that was reset
    // from one left alone.
    UseBSSlider_valueA[3] = 7.5f;
    RowsCountA[3] = 9;
    SendSoundCstr[5] = "/x.wav";
    SoundBlockX = 4;
    initSoundSlotTable();
    for (int s = 0; s < kSoundSlots; ++s) {
        EXPECT_EQ(PlaymodeA[s], 1);
        EXPECT_FLOAT_EQ(VolumeSlider_valueA[s], 2.0f);
        EXPECT_FLOAT_EQ(SpeedSlider_valueA[s], 32.0f);
        EXPECT_EQ(RowsCountA[s], 0);
        // In each slot, band b starts with offset b.
        for (int b = 0; b < 8; ++b)
            EXPECT_FLOAT_EQ((*bandOffsetArraysA[b])[s], float(b));
    }
    EXPECT_FLOAT_EQ(UseBSSlider_valueA[3], 7.5f);
    for (int w = 0; w < kSoundWindows; ++w)
        for (const auto& p : *soundPathList(w))
            EXPECT_EQ(p, " ");
    EXPECT_EQ(SoundBlockX, 4);
    SoundBlockX = 1;
    // An index past the last window gives null, so callers must check before using the list.
    EXPECT_EQ(soundPathList(10), nullptr);
}
