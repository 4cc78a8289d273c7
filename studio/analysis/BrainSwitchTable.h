// The brain-switch table: per data source (BrainSourceIndex 0..9) one record
// of eight switches BS1..BS8, each a power window and a frequency window plus
// an action code and a show flag, and the edit copy the editors work on.
//
// A record is 82 four-byte cells that mix integers and floats (the settings
// records and the drawing inspector address them by number). Each cell is
// kept as its 32-bit pattern in an atomic word and read back through the
// typed accessor of its column, so an editor on the main thread and an
// evaluation on another thread each see a cell either old or new.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace studio {

// Data sources: 0..3 CH1..CH4, then the coherence pairs.
enum BrainSourceIndex : int {
    kSourceCH1 = 0,
    kSourceCH2 = 1,
    kSourceCH3 = 2,
    kSourceCH4 = 3,
    kSourceCH1CH2 = 4,
    kSourceCH3CH4 = 5,
    kSourceCH1CH3 = 6,
    kSourceCH2CH4 = 7,
    kSourceCH1CH4 = 8,
    kSourceCH2CH3 = 9,
};
inline constexpr int kBrainSources = 10;
inline constexpr int kBrainSwitches = 8; // BS1..BS8; BS0 has no settings
// Default frequency windows (Hz) of BS1..BS8, the same for every source.
inline constexpr float kDefaultFL[kBrainSwitches] = {0.29f, 1.957f, 5.0f, 8.333f, 12.246f, 15.87f, 20.072f, 27.464f};
inline constexpr float kDefaultFH[kBrainSwitches] = {1.667f, 4.855f, 8.261f, 12.101f, 15.652f, 19.928f, 27.246f, 29.783f};

// Action code of a switch (also the item index of the mixer's pop-ups).
enum class BrainSwitchAction : int {
    TotalCount = 0,
    PlayWhenMax = 1,
    PlayWhenOverWarning = 2,
    PauseWhenMax = 3,
    PauseWhenOverWarning = 4,
    NextTrackWhenMax = 5,
    NextTrackWhenOverWarning = 6,
};
inline constexpr int kBrainSwitchActions = 7;
// Pop-up title of an action code; null outside 0..6.
const char* brainSwitchActionText(int code);

class BrainSwitchRecord {
public:
    static constexpr int kCells = 82;
    // First cell of each group; switch k (1..8) uses first + k - 1.
    static constexpr int kSourceCell = 0;
    static constexpr int kSelectedSwitchCell = 1;
    static constexpr int kActionCell = 2;
    static constexpr int kShowCell = 10;
    static constexpr int kPLCell = 18;
    static constexpr int kPHCell = 26;
    static constexpr int kFLCell = 34;
    static constexpr int kFHCell = 42;
    static constexpr int kFTLCell = 50;
    static constexpr int kTLCell = 58;
    static constexpr int kFTHCell = 66;
    static constexpr int kTHCell = 74;

    BrainSwitchRecord() = default;
    BrainSwitchRecord(const BrainSwitchRecord& other) { *this = other; }
    // Cell by cell: each cell is copied whole.
    BrainSwitchRecord& operator=(const BrainSwitchRecord& other);

    // True when cell i holds an integer (cells 0..17), false for a float.
    static constexpr bool isIntegerCell(int i) { return i >= 0 && i < kPLCell; }

    // Typed access by cell number; cells outside 0..81 read 0 and ignore writes.
    int32_t intCell(int i) const;
    void setIntCell(int i, int32_t v);
    float floatCell(int i) const;
    void setFloatCell(int i, float v);
    // The cell's 32-bit pattern (saving and restoring records as they are).
    uint32_t rawCell(int i) const;
    void setRawCell(int i, uint32_t bits);

    // Named access to switch k = 1..8 (other k read 0 and ignore writes).
    int32_t source() const { return intCell(kSourceCell); }
    void setSource(int32_t v) { setIntCell(kSourceCell, v); }
    int32_t selectedSwitch() const { return intCell(kSelectedSwitchCell); }
    void setSelectedSwitch(int32_t v) { setIntCell(kSelectedSwitchCell, v); }
    int32_t action(int k) const { return intCell(switchCell(kActionCell, k)); }
    void setAction(int k, int32_t v) { setIntCell(switchCell(kActionCell, k), v); }
    int32_t show(int k) const { return intCell(switchCell(kShowCell, k)); }
    void setShow(int k, int32_t v) { setIntCell(switchCell(kShowCell, k), v); }
    float PL(int k) const { return floatCell(switchCell(kPLCell, k)); }
    float PH(int k) const { return floatCell(switchCell(kPHCell, k)); }
    float FL(int k) const { return floatCell(switchCell(kFLCell, k)); }
    float FH(int k) const { return floatCell(switchCell(kFHCell, k)); }
    float FTL(int k) const { return floatCell(switchCell(kFTLCell, k)); }
    float TL(int k) const { return floatCell(switchCell(kTLCell, k)); }
    float FTH(int k) const { return floatCell(switchCell(kFTHCell, k)); }
    float TH(int k) const { return floatCell(switchCell(kTHCell, k)); }
    void setPL(int k, float v) { setFloatCell(switchCell(kPLCell, k), v); }
    void setPH(int k, float v) { setFloatCell(switchCell(kPHCell, k), v); }
    void setFL(int k, float v) { setFloatCell(switchCell(kFLCell, k), v); }
    void setFH(int k, float v) { setFloatCell(switchCell(kFHCell, k), v); }
    void setFTL(int k, float v) { setFloatCell(switchCell(kFTLCell, k), v); }
    void setTL(int k, float v) { setFloatCell(switchCell(kTLCell, k), v); }
    void setFTH(int k, float v) { setFloatCell(switchCell(kFTHCell, k), v); }
    void setTH(int k, float v) { setFloatCell(switchCell(kTHCell, k), v); }

    // Cell of switch k in the group starting at first; -1 for k outside 1..8.
    static constexpr int switchCell(int first, int k)
    {
        return (k >= 1 && k <= kBrainSwitches) ? first + k - 1 : -1;
    }

private:
    std::array<std::atomic<uint32_t>, kCells> cells_{};
};

// ---- the table (process-wide) ------------------------------------------------
extern BrainSwitchRecord brainSWX[kBrainSources]; // record index = BrainSourceIndex
extern BrainSwitchRecord brainSWZ;                // edit copy: cell 0 source, cell 1 switch
extern std::atomic<int> TargetBrainCH;            // source selected in the mixer / inspector
extern std::atomic<float> WarningValueBS[kBrainSources][kBrainSwitches];
// maxBScount (history rows the counters walk) lives with the analysis settings
// in NQFFT.h; readers take it through validMaxBScount().
inline constexpr int kBrainHistoryRows = 64;
// maxBScount limited to 0..64, the rows a history holds.
int validMaxBScount();

// Writes the default windows of every source and clears every show flag;
// leaves cells 0..9, brainSWZ, TargetBrainCH, WarningValueBS and maxBScount.
void initbrainSWX();

} // namespace studio
