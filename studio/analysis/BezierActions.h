// The brain-switch mixer's logic that needs no window: the editing ranges and
// saved pop-up indexes, the pop-up tables, the source lists, the defaults of
// one record, and the media-player actions with their latches.
#pragma once

#include "studio/analysis/BrainSwitchTable.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace studio {

// ---- editing ranges and saved indexes (value at load in brackets) ----------
extern std::atomic<float> VSlider_Min_value, VSlider_Max_value;         // power sliders (0, 20)
extern std::atomic<float> VSlider_Max_valuePower;                        // EEG sources (20)
extern std::atomic<float> VSlider_Max_valueCoherence;                    // coherence sources (10)
extern std::atomic<float> FSlider_Min_value, FSlider_Max_value;         // frequency sliders, Hz (0, 50)
extern std::atomic<int> setBSMaxVsliderSaveX;      // power-maximum pop-up (3)
extern std::atomic<int> setsetBSMaxFsliderSaveX;   // frequency-maximum pop-up (3)
extern std::atomic<int> setmaxBScountSaveX;        // history-length pop-up (0)
extern std::atomic<int> setcoherenceSWoffsetSaveX; // coherence-offset pop-up (0)

// Pop-up tables by item index; an index outside the table gives the last column.
int maxBScountOfIndex(int index);
float coherenceSWoffsetOfIndex(int index);
float VSliderMaxOfIndex(int index);
float FSliderMaxOfIndex(int index);
inline constexpr int kHistoryLengthItems = 12; // items of the history-length pop-up

// A source number as stored in a record, made safe to index with: 0 outside 0..9.
int validBrainSource(int source);
inline bool isCoherenceSource(int source) { return source > kSourceCH4; }

// Items of the source pop-up for a channel layout (3 and unknown layouts: all ten).
std::vector<std::string> brainChannelItems(int deviceConfig);

// Power, frequency and inspector cells of one record back to their defaults
// (coherence windows for a coherence record); cells 0..17 stay.
void setDefaultSwitchWindows(BrainSwitchRecord& record, bool coherence);

// ---- player actions ----------------------------------------------------------
enum class PlayerCommand { None, Play, Pause, NextTrack, PreviousTrack, BackTrack };

// Script text that a command sends to the media player.
const char* playerScript(PlayerCommand command);
// What an action code does, and whether it fires for count c and warning w:
// "when max" is a count of exactly 64, "over" strictly above the warning.
PlayerCommand commandOfAction(int action);
bool brainSwitchActionFires(int action, float count, float warning);

// The player commands of one mixer with their latches: play and pause are sent
// only when the player state changes; track commands every time.
class BrainSwitchPlayer {
public:
    using Runner = std::function<int(const std::string& script)>;
    explicit BrainSwitchPlayer(Runner runner);

    void PlayiTune();
    void PauseiTune();
    void NextTrackiTune();
    void PreviousTrackiTune();
    void BackTrackiTune();
    void run(PlayerCommand command);

    // counts[s][k-1] and warnings[s][k-1]: every source's own values; the
    // action codes come from the selected record and apply to every source.
    using Table = float[kBrainSources][kBrainSwitches];
    void applyActions(const BrainSwitchRecord& selected, const Table& counts, const Table& warnings);

    int PlayiTuneX = 0, PauseiTuneX = 0, NextTrackiTuneX = 0, PreviousTrackiTuneX = 0, BackTrackiTuneX = 0;

private:
    void clearLatches();
    Runner runner_;
};

} // namespace studio
