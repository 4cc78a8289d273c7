/*
 * Stores the movement output's options and fills in their defaults. The numbers are atomics that
 * other code reads and writes directly, while the texts sit behind a mutex and are reached through
 * two accessors that check the indexes. applyMovementDefaults writes every switch of every pair
 * and then resets the evaluation, so edge states from the old conditions do not carry over.
 */
#include "studio/outputs/MovementOptions.h"

#include "studio/outputs/MovementEvaluation.h"
#include "studio/shell/StringHelpers.h"

#include <algorithm>
#include <mutex>

namespace studio {

std::atomic<int> SerialOutPXZ{0}, SerialOutTimingPXZ{3}, brainChannelPXZ{0}, openfromFileOutputPortPXZ{0};
std::atomic<int> OptionOutputSendBSPXZ[kSendSwitches][kBrainChannels]{};
std::atomic<int> OptionOutputSendBSPPXintZ[kSendSwitches][kBrainChannels]{};
std::atomic<int> BSConditionPXZ[kSendSwitches][kBrainChannels]{};
std::atomic<int> OptionOutputElsePXZ[kSendSwitches][kBrainChannels]{};

namespace {

std::mutex stringsMutex;
std::string strings[kSendSwitches][kBrainChannels];

struct SwitchDefault {
    const char* text;
    int value;
    int condition;
};
// One row per switch, with the value and condition code read together. Row 1 (6, 11) asks for six
// beta peak differences below 1 Hz; row 8 (55, 13) asks for a second count above 55.
constexpr SwitchDefault kDefaults[kSendSwitches] = {
    {"AHB, ALB", 55, 2},
    {"AHB, ALB", 6, 11},
    {"AHC, ALC, AHD, ALD", 0, 3},
    {"AHB50000, AHC50000, AHD50000", 9, 3},
    {"AHF50000", 20, 2},
    {"AHB50000, AHC50000, AHD50000", 20, 2},
    {"AHF50000, AHB50000", 20, 2},
    {"AHC50000, AHD50000", 20, 2},
    {"AHB, ALB", 55, 13},
};

bool inRange(int n, int k) { return n >= 0 && n < kSendSwitches && k >= 0 && k < kBrainChannels; }

} // namespace

std::string optionOutputSendBSPPXstrZ(int sendSwitch, int pair)
{
    // Indexes out of range read as an empty text, and the setter ignores them.
    if (!inRange(sendSwitch, pair))
        return {};
    std::lock_guard lock(stringsMutex);
    return strings[sendSwitch][pair];
}

void setOptionOutputSendBSPPXstrZ(int sendSwitch, int pair, const std::string& s)
{
    if (!inRange(sendSwitch, pair))
        return;
    // Converted before the lock is taken, so the mutex is held just for the move. Passing c_str()
    // ends the text at its first NUL.
    std::string text = outputCFStringFromC(s.c_str());
    std::lock_guard lock(stringsMutex);
    strings[sendSwitch][pair] = std::move(text);
}

int movementPair() { return std::clamp(brainChannelPXZ.load(), 0, kBrainChannels - 1); }

void applyMovementDefaults()
{
    // The release options, the output switch and the current pair are left as they are.
    for (int k = 0; k < kBrainChannels; ++k)
        for (int n = 0; n < kSendSwitches; ++n) {
            OptionOutputSendBSPXZ[n][k] = 0;
            setOptionOutputSendBSPPXstrZ(n, k, kDefaults[n].text);
            OptionOutputSendBSPPXintZ[n][k] = kDefaults[n].value;
            BSConditionPXZ[n][k] = kDefaults[n].condition;
        }
    resetMovementEvaluation();
}

} // namespace studio
