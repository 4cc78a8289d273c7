// The movement-command output's options: process-wide, so the window-less
// shared controller, a window's controller, the worker thread and the
// settings records see the same values. Per-pair arrays are [switch][pair].
#pragma once

#include "NQSerialFFT/NQSerialPort.h"  // setReturnCharPXZ, setNewLineCharPXZ
#include "NQSerialFFT/PortTabDefaults.h"

#include <atomic>
#include <string>

namespace studio {

extern std::atomic<int> SerialOutPXZ;            // output on
extern std::atomic<int> SerialOutTimingPXZ;      // worker rate index (3)
extern std::atomic<int> brainChannelPXZ;         // the pair edited and evaluated
extern std::atomic<int> openfromFileOutputPortPXZ; // restored from settings: keep them

// OptionOutputSendBS0PXZ.., OptionOutputSendBS0PPXintZ.., BS0ConditionPXZ..,
// OptionOutputElse0PXZ.. as [switch][pair].
extern std::atomic<int> OptionOutputSendBSPXZ[kSendSwitches][kBrainChannels];
extern std::atomic<int> OptionOutputSendBSPPXintZ[kSendSwitches][kBrainChannels];
extern std::atomic<int> BSConditionPXZ[kSendSwitches][kBrainChannels];
extern std::atomic<int> OptionOutputElsePXZ[kSendSwitches][kBrainChannels];
// OptionOutputSendBS0PPXstrZ.. (guarded; use the accessors). Texts are kept
// whole, as typed.
std::string optionOutputSendBSPPXstrZ(int sendSwitch, int pair);
void setOptionOutputSendBSPPXstrZ(int sendSwitch, int pair, const std::string& s);

// brainChannelPXZ held to an array index (0..11).
int movementPair();

// The default command texts, values and conditions into every pair, every
// send switch off, and the evaluation's edge states and histories cleared.
void applyMovementDefaults();

} // namespace studio
