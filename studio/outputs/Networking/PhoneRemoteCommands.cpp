/*
 * Turns the item values that decodePhoneFrame left in bY into slider values, level notifications
 * and mode settings. Items 1 to 8 go through selectPhoneSwitch, item 13 through
 * phoneControlCommand, and the remaining level items through selectPhoneLevelItem.
 * mirrorDesktopSwitches works the other way, writing the desktop's counts into the same bY slots.
 * Modes set by the control command decide whether later selections publish their levels.
 */
#include "studio/outputs/Networking/PhoneRemoteCommands.h"

#include "studio/analysis/NQ3DSpectrum.h"
#include "studio/outputs/Networking/PhoneFrame.h"
#include "studio/outputs/VelmNotification.h"
#include "studio/waterfall/NQ3DSpectrumGLView.h"

#include <cstdio>
#include <string>

namespace studio {

std::atomic<float> BSoutGain{1.0f};
std::atomic<int> UseBSONX{0}, SoundControlX{0}, SpeedControlX{0};
std::atomic<float> ZSlider_valueX{0}, ThetaHSlider_valueX{0}, AlphaLSlider_valueX{0}, AlphaHSlider_valueX{0},
    BetaLSlider_valueX{0}, BetaHSlider_valueX{0};
int bYXbak = 0, bYYbak = 0, bYZbak = 0;
std::atomic<int> PhoneSourceX{0};
std::array<int, 16> bYY{};

namespace {

std::atomic<float>* const switchSliders[8] = {&EyedeltaLSlider_valueX, &EyedeltaHSlider_valueX, &ThetaLSlider_valueX,
                                              &ThetaHSlider_valueX,    &AlphaLSlider_valueX,    &AlphaHSlider_valueX,
                                              &BetaLSlider_valueX,     &BetaHSlider_valueX};

int item(int n)
{
    return bY[size_t(n - 1)].load();
}

} // namespace

std::atomic<float>& switchSliderVariable(int k)
{
    return *switchSliders[k - 1];
}

int phoneSource()
{
    // A frame with h 0 gives -1 and one with h 11 gives 10; both fall back to source 0.
    const int s = 4 * BSModeA + BSModeB;
    return s >= 0 && s <= 9 ? s : 0;
}

float selectPhoneSwitch(int k)
{
    const int v = item(k);
    // A smaller gain enlarges the slider value: v 10 is stored as 10 at gain 1.0 and as 40 at gain
    // 0.25. The published level stays the raw v.
    const float w = static_cast<float>(v) / BSoutGain.load();
    switchSliders[k - 1]->store(w);
    postSwitchLevel(k, v);
    return w;
}

void postSwitchLevel(int k, int v)
{
    const bool brainPair = (BSModeA == 0 && BSModeB >= 0 && BSModeB <= 3) || (BSModeA == 1 && BSModeB >= 0 && BSModeB <= 5);
    // For switch 3 with A 1 and B 1 the symbol is "BS3V5".
    if (ABCiPhoneX.load() > 2 && brainPair)
        SendNotification("BS" + std::to_string(k) + "V" + std::to_string(4 * BSModeA + BSModeB), v);
}

void selectPhoneLevelItem(int n)
{
    const int v = item(n);
    auto rotation = [v](int& bak, std::atomic<float>& slider, const char* symbol) {
        if (v == bak)
            return;
        slider = static_cast<float>(v);
        if (XYZiPhoneX.load() > 2)
            SendNotification(symbol, v);
        // Remembered even when the mode kept the level from being sent, so raising the mode later
        // sends nothing until the value changes. The stored values start at 0, so a first 0 is
        // ignored as well.
        bak = v;
    };
    switch (n) {
    case 9:
        // Each frame's level goes out at once; no pause on the main thread.
        SendNotification("peakLV", v);
        std::printf("SendNotification peakLV =%d\n", v);
        std::fflush(stdout);
        break;
    case 10: rotation(bYXbak, XSlider_valueX, "peakRV"); break;
    case 11: rotation(bYYbak, YSlider_valueX, "peakLF"); break;
    case 12: rotation(bYZbak, ZSlider_valueX, "peakRF"); break;
    case 14: SendNotification("peak2LF", v); break;
    case 15: SendNotification("peak2RV", v); break;
    default: break;
    }
}

void mirrorDesktopSwitches(const std::function<void(int)>& select)
{
    const int s = phoneSource();
    NQ3DSpectrumGLView::sharedNQ3DSpectrumGLView().waven3DBSQC(s);
    // One block is taken for all eight switches, so the counts compared below come from the same
    // result.
    const BrainSwitchResultBlock block = NQ3DSpectrum::resultBlock(s);
    for (int k = 1; k <= 8; ++k)
        bYY[size_t(k - 1)] = static_cast<int>(block.count(k));
    for (int k = 1; k <= 8; ++k)
        if (bY[size_t(k - 1)].load() != bYY[size_t(k - 1)]) {
            // Stored before the call because selectPhoneSwitch reads the value back from bY. A
            // later phone frame with this same value then counts as unchanged.
            bY[size_t(k - 1)] = bYY[size_t(k - 1)];
            select(k);
        }
}

bool takePhoneRelease(int k)
{
    if (k < 1 || k > 8 || buY[size_t(k - 1)].load() != 1)
        return false;
    // Clearing the flag makes each pending release count once; decodePhoneFrame sets it again on
    // the next one.
    buY[size_t(k - 1)] = 0;
    return true;
}

void setUseBSONX(int on)
{
    UseBSONX = on;
    BSoutGain = on ? 1.0f : 0.25f;
}

PhoneControlEffects phoneControlCommand(int v)
{
    PhoneControlEffects e;
    // Published for every v, also for those above 95, which match no range below.
    SendNotification("peak2LV", v);
    if (v == 2 || v == 3 || v == 4 || v == 6 || v == 7)
        e.buttonOn = v;
    // Value 5 also passes the first range below, so it toggles the drawer and selects control
    // pop-up item 5.
    e.toggleDrawer = v == 5;
    // Values past the items of the target pop-up select nothing.
    if (v <= 15) {
        std::printf("set Control popup %d\n", v);
        if (v <= 7)
            e.controlPopup = v;
    } else if (v <= 31) {
        if (v - 16 <= 9)
            e.sourcePopup = v - 16;
    } else if (v <= 47) {
        if (v - 32 <= 5)
            ABCiPhoneX = e.switchModePopup = v - 32;
    } else if (v <= 63) {
        if (v - 48 <= 5)
            XYZiPhoneX = e.rotationModePopup = v - 48;
    } else if (v <= 79) {
        if (v - 64 <= 7)
            e.controlPopup = v - 64;
    } else if (v <= 95) {
        std::printf("set control switch %d\n", v);
        switch (v) {
        case 80: e.useBSON = 0; break;
        case 81: e.useBSON = 1; break;
        case 82: e.volumeControl = 0; break;
        case 83: e.volumeControl = 1; break;
        case 84: e.push = 0; break;
        case 85: e.push = 1; break;
        default: break;
        }
    }
    std::fflush(stdout);
    // A field still at -1 means no command, so the shared setting keeps its value.
    if (e.useBSON >= 0)
        setUseBSONX(e.useBSON);
    if (e.volumeControl >= 0)
        SoundControlX = e.volumeControl;
    if (e.sourcePopup >= 0)
        PhoneSourceX = e.sourcePopup;
    return e;
}

} // namespace studio
