/*
 * Turns pop-up indexes into slider ranges, history lengths and source lists, and brain-switch
 * counts into media-player scripts. applyActions tests each source's counts against the action
 * codes of one record; a code that fires becomes a command, and run passes it to the matching
 * method. Latches in the player remember the last play or pause, so a state that keeps firing is
 * sent once. The ranges and saved indexes are process-wide atomics, each loaded and stored on its
 * own.
 */
#include "studio/analysis/BezierActions.h"

#include "studio/analysis/BrainSourceNames.h"

#include <cstdio>
#include <iterator>

namespace studio {

std::atomic<float> VSlider_Min_value{0.0f}, VSlider_Max_value{20.0f};
std::atomic<float> VSlider_Max_valuePower{20.0f};
std::atomic<float> VSlider_Max_valueCoherence{10.0f};
std::atomic<float> FSlider_Min_value{0.0f}, FSlider_Max_value{50.0f};
// The saved indexes agree with the ranges above at load: index 3 is 20 in the power table and 50
// in the frequency table.
std::atomic<int> setBSMaxVsliderSaveX{3};
std::atomic<int> setsetBSMaxFsliderSaveX{3};
std::atomic<int> setmaxBScountSaveX{0};
std::atomic<int> setcoherenceSWoffsetSaveX{0};

namespace {

constexpr int kMaxCount[] = {64, 60, 56, 52, 48, 44, 40, 36, 32, 24, 16, 8};
constexpr float kCoherenceOffset[] = {5.0f, 4.0f, 3.0f, 2.0f, 1.0f, 0.0f};
constexpr float kVSliderMax[] = {200.0f, 100.0f, 50.0f, 20.0f, 10.0f, 5.0f};
constexpr float kFSliderMax[] = {300.0f, 200.0f, 100.0f, 50.0f, 25.0f, 10.0f};

// A negative index or one past the end gives the caller's fallback, which need not be the last
// entry: the frequency table falls back to 50, its entry at index 3, and the history length to 64,
// its first.
template <class T, std::size_t N>
T pick(const T (&table)[N], int index, T other)
{
    return (index >= 0 && index < static_cast<int>(N)) ? table[index] : other;
}

} // namespace

int maxBScountOfIndex(int index) { return pick(kMaxCount, index, 64); }
float coherenceSWoffsetOfIndex(int index) { return pick(kCoherenceOffset, index, 5.0f); }
float VSliderMaxOfIndex(int index) { return pick(kVSliderMax, index, 5.0f); }
float FSliderMaxOfIndex(int index) { return pick(kFSliderMax, index, 50.0f); }

int validBrainSource(int source) { return (source >= 0 && source < kBrainSources) ? source : 0; }

std::vector<std::string> brainChannelItems(int deviceConfig)
{
    switch (deviceConfig) {
    case 0:
        return {"CH 1", "-", "CH 1 Play only", "-", "-", "-", "-", "-"};
    case 1:
        return {"CH 1 (L)", "CH 2 (R)", "CH 1 (L) Play only", "CH 2 (R) Play only",
                "Coherence", "Coherence Play only", "---", "---"};
    // Here an item's position is its source number, so the dashes hold the places of sources 3, 5
    // and 7.
    case 2:
        return {"CH 1 (L)", "CH 2 (R)", "CH 3", "-", "CH 1 & CH 2 Coherence", "--", "CH 1 & CH 3 Coherence", "---"};
    default: return std::vector<std::string>(std::begin(kSourceNamesCoherenceLast), std::end(kSourceNamesCoherenceLast));
    }
}

void setDefaultSwitchWindows(BrainSwitchRecord& r, bool coherence)
{
    for (int k = 1; k <= kBrainSwitches; ++k) {
        r.setPL(k, coherence ? 8.6486f : 2.52f);
        r.setPH(k, coherence ? 10.0f : 15.05f);
        r.setFL(k, kDefaultFL[k - 1]);
        r.setFH(k, kDefaultFH[k - 1]);
    }
    // Zeroes the last four groups, cells 50 to 81, in one run, which relies on their lying
    // together at the end of the record.
    for (int i = BrainSwitchRecord::kFTLCell; i < BrainSwitchRecord::kCells; ++i) r.setFloatCell(i, 0.0f);
}

const char* playerScript(PlayerCommand command)
{
    switch (command) {
    case PlayerCommand::Play:
        return "tell application \"itunes\"\nplay\nend tell";
    case PlayerCommand::Pause:
        return "tell application \"itunes\"\npause\nend tell";
    case PlayerCommand::NextTrack:
        return "tell application \"itunes\"\n next track \nend tell";
    case PlayerCommand::PreviousTrack:
        return "tell application \"itunes\"\n previous track \nend tell";
    case PlayerCommand::BackTrack:
        return "tell application \"itunes\"\n back track \nend tell";
    case PlayerCommand::None:
        break;
    }
    // A std::string must not be built from null, so run() drops None before any script is looked
    // up.
    return nullptr;
}

PlayerCommand commandOfAction(int action)
{
    switch (static_cast<BrainSwitchAction>(action)) {
    case BrainSwitchAction::PlayWhenMax:
    case BrainSwitchAction::PlayWhenOverWarning:
        return PlayerCommand::Play;
    case BrainSwitchAction::PauseWhenMax:
    case BrainSwitchAction::PauseWhenOverWarning:
        return PlayerCommand::Pause;
    case BrainSwitchAction::NextTrackWhenMax:
    case BrainSwitchAction::NextTrackWhenOverWarning:
        return PlayerCommand::NextTrack;
    default:
        return PlayerCommand::None;
    }
}

bool brainSwitchActionFires(int action, float count, float warning)
{
    switch (static_cast<BrainSwitchAction>(action)) {
    case BrainSwitchAction::PlayWhenMax:
    case BrainSwitchAction::PauseWhenMax:
    case BrainSwitchAction::NextTrackWhenMax:
        // The full history of 64 rows, whatever the history length is set to.
        return count == 64.0f;
    case BrainSwitchAction::PlayWhenOverWarning:
    case BrainSwitchAction::PauseWhenOverWarning:
    case BrainSwitchAction::NextTrackWhenOverWarning:
        // Strict, so with a warning of 40 a count of 40 stays quiet and 41 fires.
        return count > warning;
    default:
        return false;
    }
}

BrainSwitchPlayer::BrainSwitchPlayer(Runner runner)
    : runner_(std::move(runner))
{
}

// Clearing all five before a method sets its own leaves at most one latch set after a command.
void BrainSwitchPlayer::clearLatches()
{
    PlayiTuneX = PauseiTuneX = NextTrackiTuneX = PreviousTrackiTuneX = BackTrackiTuneX = 0;
}

void BrainSwitchPlayer::PlayiTune()
{
    if (PlayiTuneX != 1 && runner_)
        runner_(playerScript(PlayerCommand::Play));
    clearLatches();
    PlayiTuneX = 1;
}

void BrainSwitchPlayer::PauseiTune()
{
    if (PauseiTuneX != 1 && runner_)
        runner_(playerScript(PlayerCommand::Pause));
    clearLatches();
    PauseiTuneX = 1;
}

void BrainSwitchPlayer::NextTrackiTune()
{
    if (NextTrackiTuneX != 1 && runner_)
        runner_(playerScript(PlayerCommand::NextTrack));
    // No latch is set after the clearing, so the next call sends again, and so does a play or
    // pause that was latched before.
    clearLatches();
}

void BrainSwitchPlayer::PreviousTrackiTune()
{
    if (PreviousTrackiTuneX != 1 && runner_)
        runner_(playerScript(PlayerCommand::PreviousTrack));
    clearLatches();
}

void BrainSwitchPlayer::BackTrackiTune()
{
    if (BackTrackiTuneX != 1 && runner_)
        runner_(playerScript(PlayerCommand::BackTrack));
    clearLatches();
    std::printf("BackTrackiTune\n");
}

void BrainSwitchPlayer::run(PlayerCommand command)
{
    switch (command) {
    case PlayerCommand::Play: PlayiTune(); break;
    case PlayerCommand::Pause: PauseiTune(); break;
    case PlayerCommand::NextTrack: NextTrackiTune(); break;
    case PlayerCommand::PreviousTrack: PreviousTrackiTune(); break;
    case PlayerCommand::BackTrack: BackTrackiTune(); break;
    case PlayerCommand::None: break;
    }
}

void BrainSwitchPlayer::applyActions(const BrainSwitchRecord& selected, const Table& counts, const Table& warnings)
{
    // The codes are read once, so an edit during the pass cannot change a switch's action between
    // its test and its command.
    int action[kBrainSwitches];
    for (int k = 1; k <= kBrainSwitches; ++k) action[k - 1] = selected.action(k);
    // Commands go out source by source, then switch by switch. If switch 1 plays, switch 2 pauses
    // and both fire, each clears the other's latch, so both scripts are sent again on the next
    // pass.
    for (int s = 0; s < kBrainSources; ++s)
        for (int k = 0; k < kBrainSwitches; ++k)
            if (brainSwitchActionFires(action[k], counts[s][k], warnings[s][k]))
                run(commandOfAction(action[k]));
}

} // namespace studio
