/*
 * Keeps the Port tab's output options for the whole process: numbers as atomics, command strings
 * in a private table behind stringsMutex. applyPortTabDefaults copies one table of defaults over
 * every channel, then hands the tab's single settings to portTabSettersHook. Those single settings
 * keep their current values.
 */
#include "NQSerialFFT/PortTabDefaults.h"

#include <mutex>

namespace studio {

std::atomic<int> OptionOutputSendBSPX[kSendSwitches][kBrainChannels]{};
std::atomic<int> sendCharZ[kBrainChannels]{};
std::atomic<int> OptionOutputSendBSPPXint[kSendSwitches][kBrainChannels]{};
std::atomic<int> BSConditionPX[kSendSwitches][kBrainChannels]{};
std::atomic<int> SerialOutPX{0}, setReturnCharPX{1}, setNewLineCharPX{0}, SerialOutTimingPX{1}, brainChannelPX{0};
std::function<void(int, int, int, int, int)> portTabSettersHook;

namespace {

std::mutex stringsMutex;
std::string strings[kSendSwitches][kBrainChannels];

struct SwitchDefault {
    const char* text;
    int compare;
    int condition;
};
constexpr SwitchDefault defaults[kSendSwitches] = {
    {"AHB, ALB", 50, 2},
    {"AHB, ALB", 13, 0},
    {"AHC50000, AHD50000", 13, 0},
    {"AHB50000, AHC50000, AHD50000", 5, 0},
    {"AHF50000", 5, 0},
    {"AHB50000, AHC50000, AHD50000", 5, 0},
    {"AHF50000, AHB50000", 5, 0},
    {"AHC50000, AHD50000", 5, 0},
    {"AHB, AHC, AHD", 5, 0},
};

// Both string accessors test their indexes here first, so a bad switch or channel reads as an
// empty string and a write to it does nothing.
bool inRange(int s, int c) { return s >= 0 && s < kSendSwitches && c >= 0 && c < kBrainChannels; }

} // namespace

std::string optionOutputSendBSPPXstr(int sendSwitch, int channel)
{
    if (!inRange(sendSwitch, channel))
        return {};
    std::lock_guard lock(stringsMutex);
    return strings[sendSwitch][channel];
}

void setOptionOutputSendBSPPXstr(int sendSwitch, int channel, const std::string& s)
{
    if (!inRange(sendSwitch, channel))
        return;
    std::lock_guard lock(stringsMutex);
    strings[sendSwitch][channel] = s;
}

void applyPortTabDefaults()
{
    for (int i = 0; i < kBrainChannels; ++i) {
        sendCharZ[i] = 0;
        // Every channel gets the same rows: for n = 0 that is "AHB, ALB", compare value 50 and
        // condition 2. The string setter locks per call, so a concurrent reader can meet old and
        // default values side by side.
        for (int n = 0; n < kSendSwitches; ++n) {
            OptionOutputSendBSPX[n][i] = 0;
            setOptionOutputSendBSPPXstr(n, i, defaults[n].text);
            OptionOutputSendBSPPXint[n][i] = defaults[n].compare;
            BSConditionPX[n][i] = defaults[n].condition;
        }
    }
    if (portTabSettersHook)
        portTabSettersHook(SerialOutPX, setReturnCharPX, setNewLineCharPX, SerialOutTimingPX, brainChannelPX);
}

} // namespace studio
