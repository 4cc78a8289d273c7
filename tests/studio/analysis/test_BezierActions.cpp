// The mixer's window-free logic: pop-up tables, source lists, defaults of a
// record, and the player actions with their latches.
#include "studio/analysis/BezierActions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace studio {
namespace {

// Checks the mixer rules from the bottom up: first the pure lookups and the record defaults, then
// the rule deciding whether an action code fires, and last the player that applies this rule. In
// the player tests a record supplies the action codes while two tables, indexed by source and then
// by switch, supply counts and warning values. applyActions turns these into scripts, which a
// callback collects in a list, so both the number and the order of commands can be compared.
struct PopupRow {
    int index;
    int maxCount;
    float offset, vMax, fMax;
};

TEST(BezierActions, PopupTables)
{
    // The maximum count is no straight line: it drops 4 per index from 0 to 6 (64 to 40), but 16
    // between 6 and 9. The last two rows, 12 and -1, lie outside the table and pin the fallback
    // values.
    const PopupRow rows[] = {
        {0, 64, 5.0f, 200.0f, 300.0f}, {1, 60, 4.0f, 100.0f, 200.0f}, {3, 52, 2.0f, 20.0f, 50.0f},
        {5, 44, 0.0f, 5.0f, 10.0f},    {6, 40, 5.0f, 5.0f, 50.0f},    {9, 24, 5.0f, 5.0f, 50.0f},
        {11, 8, 5.0f, 5.0f, 50.0f},    {12, 64, 5.0f, 5.0f, 50.0f},   {-1, 64, 5.0f, 5.0f, 50.0f},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.index);
        EXPECT_EQ(maxBScountOfIndex(r.index), r.maxCount);
        EXPECT_EQ(coherenceSWoffsetOfIndex(r.index), r.offset);
        EXPECT_EQ(VSliderMaxOfIndex(r.index), r.vMax);
        EXPECT_EQ(FSliderMaxOfIndex(r.index), r.fMax);
    }
}

TEST(BezierActions, SourceNumbersOutsideTheTenFallBackToZero)
{
    // INT_MIN is spelled as a subtraction because 2147483648 does not fit an int literal.
    for (int n : {-1, 10, 42, -2147483647 - 1}) EXPECT_EQ(validBrainSource(n), 0) << n;
    for (int n = 0; n < kBrainSources; ++n) EXPECT_EQ(validBrainSource(n), n);
}

TEST(BezierActions, SourceListsFollowTheChannelLayout)
{
    EXPECT_EQ(brainChannelItems(0).size(), 8u);
    EXPECT_EQ(brainChannelItems(1)[2], "CH 1 (L) Play only");
    EXPECT_EQ(brainChannelItems(2)[6], "CH 1 & CH 3 Coherence");
    // Layouts 7 and -1 are expected to give the same length and last entry as layout 3. The size
    // is asserted first because items[9] would otherwise read past the end.
    for (int config : {3, 7, -1}) {
        const auto items = brainChannelItems(config);
        ASSERT_EQ(items.size(), 10u);
        EXPECT_EQ(items[9], "CH 2 & CH 3 Coherence");
    }
}

TEST(BezierActions, DefaultWindowsKeepTheSettingsCells)
{
    BrainSwitchRecord r;
    // Marks every cell with 7, so that cells the defaults leave alone can be told from those they
    // write: below kPLCell the mark must survive, from kFTLCell on the cells must become zero.
    for (int i = 0; i < BrainSwitchRecord::kCells; ++i) r.setIntCell(i, 7);
    setDefaultSwitchWindows(r, true);
    for (int i = 0; i < BrainSwitchRecord::kPLCell; ++i) EXPECT_EQ(r.intCell(i), 7) << i;
    EXPECT_FLOAT_EQ(r.PL(1), 8.6486f);
    EXPECT_FLOAT_EQ(r.PH(8), 10.0f);
    EXPECT_FLOAT_EQ(r.FL(3), 5.0f);
    EXPECT_FLOAT_EQ(r.FH(8), 29.783f);
    for (int i = BrainSwitchRecord::kFTLCell; i < BrainSwitchRecord::kCells; ++i) EXPECT_EQ(r.floatCell(i), 0.0f) << i;
    setDefaultSwitchWindows(r, false);
    EXPECT_FLOAT_EQ(r.PL(4), 2.52f);
    EXPECT_FLOAT_EQ(r.PH(4), 15.05f);
}

struct FireRow {
    int action;
    float count, warning;
    bool fires;
};

// Codes 1, 3 and 5 fire on a full count of 64 whatever the warning is; codes 2, 4 and 6 fire when
// the count is greater than the warning. The second test is a bare comparison, so a count of 0
// fires over a warning of -1.
TEST(BezierActions, WhenMaxMeansSixtyFourAndOverIsStrict)
{
    const FireRow rows[] = {
        {0, 64.0f, 0.0f, false},   // total count only
        {1, 64.0f, 99.0f, true},   // max ignores the warning
        {1, 60.0f, 0.0f, false},   // a history of 60 rows is never "max"
        {3, 63.9f, 0.0f, false},
        {5, 64.0f, 0.0f, true},
        {2, 40.0f, 32.0f, true},
        {2, 32.0f, 32.0f, false},  // equal is not over
        {4, 32.5f, 32.0f, true},
        {6, 0.0f, -1.0f, true},
        {7, 64.0f, 0.0f, false},   // unknown codes do nothing
        {-1, 64.0f, 0.0f, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.action << " " << r.count << " " << r.warning);
        EXPECT_EQ(brainSwitchActionFires(r.action, r.count, r.warning), r.fires);
    }
}

// Fixture whose player hands its scripts to a recording callback. The callback returns -50 every
// time, and the latches are expected to engage regardless of that result. The list is declared
// before the player, so it is built first and destroyed last.
class BezierPlayer : public ::testing::Test {
protected:
    std::vector<std::string> sent;
    BrainSwitchPlayer player{[this](const std::string& s) {
        sent.push_back(s);
        return -50;
    }};
    // Zeroed tables keep untouched sources silent: 0 is neither 64 nor strictly over a warning of
    // 0.
    BrainSwitchPlayer::Table counts{}, warnings{};
    BrainSwitchRecord record;
};

// Play and pause each release the other's latch. Next track has no latch of its own and releases
// the one of play, which is why the final play is sent again.
TEST_F(BezierPlayer, PlayAndPauseAreSentOnlyWhenTheStateChanges)
{
    const std::string play = "tell application \"itunes\"\nplay\nend tell";
    const std::string pause = "tell application \"itunes\"\npause\nend tell";
    // Compared byte for byte, including the spaces around the command.
    const std::string next = "tell application \"itunes\"\n next track \nend tell";
    player.PlayiTune();
    player.PlayiTune();
    player.PauseiTune();
    player.PauseiTune();
    player.PlayiTune();
    player.NextTrackiTune();
    player.NextTrackiTune();
    player.PlayiTune();
    EXPECT_EQ(sent, (std::vector<std::string>{play, pause, play, next, next, play}));
    EXPECT_EQ(player.PlayiTuneX, 1);
    EXPECT_EQ(player.PauseiTuneX, 0);
}

TEST_F(BezierPlayer, OverWarningOfAnySourceFiresTheSelectedRecordsAction)
{
    record.setAction(1, 2); // BS1: play when over the warning value
    // The second index is the switch number less one, so BS1 reads column 0.
    counts[5][0] = 40.0f;
    warnings[5][0] = 32.0f;
    // The condition holds on all three ticks, but the play latch lets only the first one through.
    for (int tick = 0; tick < 3; ++tick) player.applyActions(record, counts, warnings);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], playerScript(PlayerCommand::Play));

    // Another record's codes do nothing: only the selected one is consulted.
    record.setAction(1, 0);
    sent.clear();
    player.applyActions(record, counts, warnings);
    EXPECT_TRUE(sent.empty());
}

TEST_F(BezierPlayer, NextTrackRepeatsEveryTickAndPauseWaitsForMax)
{
    record.setAction(2, 6); // BS2 next track when over
    record.setAction(3, 3); // BS3 pause when max
    counts[0][1] = 50.0f;
    warnings[0][1] = 10.0f;
    // 63 is over the zero warning here, but code 3 looks only for 64, so the three ticks send
    // nothing but next track.
    counts[1][2] = 63.0f;
    for (int tick = 0; tick < 3; ++tick) player.applyActions(record, counts, warnings);
    EXPECT_EQ(sent.size(), 3u);
    counts[1][2] = 64.0f;
    sent.clear();
    player.applyActions(record, counts, warnings);
    // Source 0's next track comes before source 1's pause.
    EXPECT_EQ(sent, (std::vector<std::string>{playerScript(PlayerCommand::NextTrack), playerScript(PlayerCommand::Pause)}));
}

} // namespace
} // namespace studio
