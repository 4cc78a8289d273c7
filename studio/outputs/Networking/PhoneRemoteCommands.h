// What the phone's selections do beyond the window's controls: the levels
// they publish, the switches and modes they set, and the slider values the
// waterfall views read. The window controller calls these from its handlers.
#pragma once

#include <array>
#include <atomic>
#include <functional>

namespace studio {

// Switch mode index (ABCiPhoneX) and rotation mode index (XYZiPhoneX) live
// with the waterfall views that read them, as do the first slider values.
extern std::atomic<float> BSoutGain; // 1.0 with the use-brain-switch switch on, 0.25 off
extern std::atomic<int> UseBSONX, SoundControlX, SpeedControlX;
extern std::atomic<float> ZSlider_valueX, ThetaHSlider_valueX, AlphaLSlider_valueX, AlphaHSlider_valueX,
    BetaLSlider_valueX, BetaHSlider_valueX;
extern int bYXbak, bYYbak, bYZbak;
extern std::atomic<int> PhoneSourceX; // the window's data source 0..9

// The shared slider variable of brain switch k = 1..8 (EyedeltaLSlider_valueX ..).
std::atomic<float>& switchSliderVariable(int k);

// The data source 4A + B of the last frame; outside 0..9 it is 0.
int phoneSource();
// Items 1..8: the slider value (stored), and the level "BS<k>V<s>" when the
// switch mode asks for it and the pair is a brain source. Returns the slider value.
float selectPhoneSwitch(int k);
// The level "BS<k>V<s>" with v, in the switch modes that publish
// (ABCiPhoneX > 2) and only for a brain-source pair (A 0/B 0..3, A 1/B 0..5).
void postSwitchLevel(int k, int v);
// Items 9..12, 14, 15: their levels and stored values (item 9 without a pause).
void selectPhoneLevelItem(int n);
// Item 13, the control command. `toggleDrawer` and `setPush` act on the window.
struct PhoneControlEffects {
    int buttonOn = -1;      // 2 forward, 3 back, 4 play, 6 begin, 7 end; -1 none
    bool toggleDrawer = false;
    int controlPopup = -1;  // index selected in the control pop-up (0..7)
    int sourcePopup = -1;   // 0..9
    int switchModePopup = -1;   // 0..5, also ABCiPhoneX
    int rotationModePopup = -1; // 0..5, also XYZiPhoneX
    int useBSON = -1, volumeControl = -1, push = -1;
};
PhoneControlEffects phoneControlCommand(int v);
// The desktop's own switch counts of the selected source into the items:
// asks for a fresh evaluation, then for each switch k whose count differs
// from item k's value stores it and calls `select(k)`.
extern std::array<int, 16> bYY;
void mirrorDesktopSwitches(const std::function<void(int)>& select);
// Release of item k: true (and the flag cleared) when one was pending.
bool takePhoneRelease(int k);
// setUseBSON: the gain follows the switch.
void setUseBSONX(int on);

} // namespace studio
