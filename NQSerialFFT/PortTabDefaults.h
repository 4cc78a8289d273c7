// The Port tab's copies of the line-command output options: per brain
// channel (12) and per send switch BS0..BS8, the switch, its command string,
// compare value and condition, plus the tab's single settings. The port pane
// puts the defaults in once, at its first start-up.
#pragma once

#include <atomic>
#include <functional>
#include <string>

namespace studio {

inline constexpr int kBrainChannels = 12;
inline constexpr int kSendSwitches = 9;

// OptionOutputSendBS0PX..OptionOutputSendBS8PX[i] as [switch][channel].
extern std::atomic<int> OptionOutputSendBSPX[kSendSwitches][kBrainChannels];
extern std::atomic<int> sendCharZ[kBrainChannels];
// OptionOutputSendBS0PPXint..BS8 and BS0ConditionPX..BS8 as [switch][channel].
extern std::atomic<int> OptionOutputSendBSPPXint[kSendSwitches][kBrainChannels];
extern std::atomic<int> BSConditionPX[kSendSwitches][kBrainChannels];
// OptionOutputSendBS0PPXstr..BS8 (guarded; use the accessors).
std::string optionOutputSendBSPPXstr(int sendSwitch, int channel);
void setOptionOutputSendBSPPXstr(int sendSwitch, int channel, const std::string& s);

extern std::atomic<int> SerialOutPX, setReturnCharPX, setNewLineCharPX, SerialOutTimingPX, brainChannelPX;

// The output options' setters (setSerialOutputON:, setReturnChar:,
// setNewLineChar:, setpopupSerialOutputTiming:, setpopupBrainChannel:), in
// that order, with the tab's single settings; nothing when unset.
extern std::function<void(int, int, int, int, int)> portTabSettersHook;

void applyPortTabDefaults();

} // namespace studio
