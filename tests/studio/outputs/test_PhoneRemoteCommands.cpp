// The phone's selections: switch levels by mode pair and switch mode, the
// gain between item value and slider, rotations only on change, item 9
// without a pause, and the control command's ranges.
#include "LevelRecorder.h"
#include "studio/outputs/Networking/PhoneFrame.h"
#include "studio/outputs/Networking/PhoneRemoteCommands.h"
#include "studio/waterfall/NQ3DSpectrumGLView.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <chrono>
#include <string>
#include <vector>

using namespace studio;

namespace {

// Calls the command functions directly, without a window, and records the levels they post. Their
// state is process-wide, so each test first sets the variables it depends on.
class PhoneCommands : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(recorder.start()); }
    LevelRecorder recorder;
};

} // namespace

TEST_F(PhoneCommands, SwitchLevelsFollowPairModeAndGain)
{
    // a and b are the mode pair, abc the switch mode, and slider the value returned for an item of
    // 40.
    struct Case {
        int a, b, abc;
        float gain;
        float slider;
        std::vector<std::string> posted;
    };
    // The slider is the item divided by the gain, 40 / 0.25 = 160, but the level posted is the
    // item itself. The last three rows still move the slider and only the post is missing: mode 2
    // does not publish, and pairs 2,0 and 3,1 yield no level.
    const std::vector<Case> cases = {
        {0, 2, 3, 1.0f, 40.0f, {"BS1V2=40"}},
        {0, 2, 3, 0.25f, 160.0f, {"BS1V2=40"}},
        {1, 5, 5, 1.0f, 40.0f, {"BS1V9=40"}},
        {0, 2, 2, 1.0f, 40.0f, {}},
        {2, 0, 5, 1.0f, 40.0f, {}},
        {3, 1, 5, 1.0f, 40.0f, {}},
    };
    for (const auto& c : cases) {
        BSModeA = c.a;
        BSModeB = c.b;
        ABCiPhoneX = c.abc;
        BSoutGain = c.gain;
        bY[0] = 40;
        recorder.take();
        EXPECT_FLOAT_EQ(selectPhoneSwitch(1), c.slider);
        EXPECT_FLOAT_EQ(EyedeltaLSlider_valueX.load(), c.slider);
        EXPECT_EQ(recorder.take(), c.posted) << c.a << "," << c.b << " mode " << c.abc;
    }
    BSModeA = 3;
    BSModeB = 1;
    // The source is 4*a+b. 4*3+1 = 13 lies outside 0 to 9 and becomes 0, while 4*2+1 = 9 is the
    // last valid one.
    EXPECT_EQ(phoneSource(), 0) << "13 is no source";
    BSModeA = 2;
    EXPECT_EQ(phoneSource(), 9);
    // The gain is shared by the whole process, so it is put back for later tests.
    BSoutGain = 1.0f;
}

TEST_F(PhoneCommands, LevelItemsAndRotationsOnlyOnChange)
{
    XYZiPhoneX = 3;
    // Makes the last applied value differ from 122, so the first call below counts as a change and
    // posts. The second call posts nothing although the mode has changed in between.
    bYXbak = 0;
    bY[9] = 122;
    selectPhoneLevelItem(10);
    XYZiPhoneX = 5;
    selectPhoneLevelItem(10); // the value last applied: nothing
    EXPECT_FLOAT_EQ(XSlider_valueX.load(), 122.0f);
    bY[8] = 7;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i)
        selectPhoneLevelItem(9);
    // Five calls in under 300 ms leave no room for a pause of 60 ms or more in each. Unlike item
    // 10, item 9 posts every time, even with an unchanged value.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(300)) << "item 9 must not pause";
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"peakRV=122", "peakLV=7", "peakLV=7", "peakLV=7", "peakLV=7", "peakLV=7"}));
}

TEST_F(PhoneCommands, ControlCommandRanges)
{
    // Each field mirrors one of the returned effects; -1 means that control is left alone.
    struct Case {
        int v;
        int control, source, switchMode, rotation, button;
        bool drawer;
    };
    // Values chosen inside and just past each block of 16: 25 - 16 = 9 is the last source and 26
    // is one too many, while 40 - 32 = 8 and 60 - 48 = 12 exceed the six modes.
    const std::vector<Case> cases = {
        {5, 5, -1, -1, -1, -1, true},   {2, 2, -1, -1, -1, 2, false},  {12, -1, -1, -1, -1, -1, false},
        {25, -1, 9, -1, -1, -1, false}, {26, -1, -1, -1, -1, -1, false}, {35, -1, -1, 3, -1, -1, false},
        {40, -1, -1, -1, -1, -1, false}, {53, -1, -1, -1, 5, -1, false}, {60, -1, -1, -1, -1, -1, false},
        {71, 7, -1, -1, -1, -1, false}, {75, -1, -1, -1, -1, -1, false},
    };
    // Both modes start at 1, a value no row sets, so the 3 and 5 found afterwards come from
    // commands 35 and 53.
    ABCiPhoneX = 1;
    XYZiPhoneX = 1;
    for (const auto& c : cases) {
        const PhoneControlEffects e = phoneControlCommand(c.v);
        EXPECT_EQ(e.controlPopup, c.control) << c.v;
        EXPECT_EQ(e.sourcePopup, c.source) << c.v;
        EXPECT_EQ(e.switchModePopup, c.switchMode) << c.v;
        EXPECT_EQ(e.rotationModePopup, c.rotation) << c.v;
        EXPECT_EQ(e.buttonOn, c.button) << c.v;
        EXPECT_EQ(e.toggleDrawer, c.drawer) << c.v;
    }
    EXPECT_EQ(ABCiPhoneX.load(), 3) << "40 leaves the mode";
    EXPECT_EQ(XYZiPhoneX.load(), 5) << "60 leaves the mode";
    phoneControlCommand(80);
    EXPECT_FLOAT_EQ(BSoutGain.load(), 0.25f);
    phoneControlCommand(81);
    EXPECT_FLOAT_EQ(BSoutGain.load(), 1.0f);
    EXPECT_EQ(phoneControlCommand(85).push, 1);
    EXPECT_EQ(phoneControlCommand(84).push, 0);
    const auto levels = recorder.take();
    ASSERT_FALSE(levels.empty());
    // The recorder was not emptied in between, so the first level belongs to the first row,
    // command 5.
    EXPECT_EQ(levels.front(), "peak2LV=5");
}

TEST_F(PhoneCommands, MirrorSelectsOnlyTheSwitchesWhoseCountsChangedAndReleasesOnlyPendingOnes)
{
    BSModeA = 0;
    BSModeB = 1;
    std::vector<int> selected;
    // The first pass may report any switches, depending on what earlier tests left, so its result
    // is dropped.
    mirrorDesktopSwitches([&](int k) { selected.push_back(k); }); // align the items with the counts
    selected.clear();
    mirrorDesktopSwitches([&](int k) { selected.push_back(k); });
    EXPECT_TRUE(selected.empty()) << "counts equal to the items: nothing";
    // Any difference counts, whatever its size: switch 3 is off by 5 and switch 7 by 1.
    bY[2] = bYY[2] + 5;
    bY[6] = bYY[6] + 1;
    mirrorDesktopSwitches([&](int k) { selected.push_back(k); });
    EXPECT_EQ(selected, (std::vector<int>{3, 7}));
    // Mirroring overwrites the item with the count, which is why a further pass would find nothing
    // to do.
    EXPECT_EQ(bY[2].load(), bYY[2]);

    buY[2] = 0;
    EXPECT_FALSE(takePhoneRelease(3)) << "no release pending: nothing changes";
    buY[2] = 1;
    // Taking a release also clears its mark, so each one is handled once.
    EXPECT_TRUE(takePhoneRelease(3));
    EXPECT_EQ(buY[2].load(), 0);
}
