// The phone-link window's own controls, operated as a user does, and the
// phone's items as the window shows them: levels read back from the session
// bus, controls read from the loaded window. No network: the server's start
// fails quietly (reconnection mode on), which the controls do not need.
#include "LevelRecorder.h"

#include "platform/appkit/Controls.h"
#include "platform/appkit/Drawer.h"
#include "platform/appkit/Nib.h"
#include "platform/foundation/NotificationCenter.h"
#include "studio/outputs/Networking/NQDrawerSoundControllerX.h"
#include "studio/outputs/Networking/NQSoundControllerX.h"
#include "studio/outputs/Networking/PhoneFrame.h"
#include "studio/outputs/Networking/PhoneRemoteCommands.h"
#include "studio/outputs/RhythmMidiSetups.h"
#include "studio/outputs/SetMIDIband.h"
#include "studio/waterfall/NQ3DSpectrumGLView.h"
#include "tests/support/DrawerContents.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QTableWidget>

#include <string>
#include <vector>

using namespace studio;
namespace ak = platform::appkit;

namespace {

// Entry k-1 belongs to switch k. boxesOn() and the phone's item numbers 1 to 8 rely on this order,
// and the strings must match the nib's object names letter for letter.
const char* const kBoxes[8] = {"setFrameEyeBS", "setFrameDeltaBS", "setFrameThetaBS", "setFrameAplhaBS",
                               "setFrameSMRBS", "setFrameBetaMBS", "setFrameBetaBS",  "setFrameGammaBS"};
// Runs parallel to kBoxes: moving slider k-1 must light box k, so reordering one table means
// reordering the other.
const char* const kSwitchSliders[8] = {"setEyedeltaLSlider", "setEyedeltaHSlider", "setThetaLSlider",
                                       "setThetaHSlider",    "setAlphaLSlider",    "setAlphaHSlider",
                                       "setBetaLSlider",     "setBetaHSlider"};
// lit() reports names in this order. stopButton is left out because a click on it shows on
// goToEndButton instead.
const char* const kTransport[5] = {"goToBeginningButton", "goToEndButton", "playButton", "stepBackButton",
                                   "stepForwardButton"};

// Gives each test a freshly loaded window and a level recorder. The modes, gain and items are
// process-wide variables, so values from one test reach the next unless TearDown or the test
// itself sets them.
class PhoneLinkControls : public ::testing::Test {
protected:
    // Runs once, before the first SetUp loads the nib; SetUp then looks for an instance of the
    // registered class among the window's children.
    static void SetUpTestSuite() { NQSoundControllerX::registerNibClass(); }
    void SetUp() override
    {
        iPhoneAutoReconnect = 1; // a failed start raises no alert
        // An ASSERT here ends SetUp early with window still null, which is why TearDown checks the
        // pointer.
        ASSERT_TRUE(recorder.start());
        // Loading is captured because a control that finds no action is reported in the printed
        // text; the first test searches loadOutput for that message.
        testing::internal::CaptureStdout();
        window = ak::loadNibNamed(QStringLiteral("NQDrawerSoundX"), nullptr);
        loadOutput = testing::internal::GetCapturedStdout();
        ASSERT_NE(window, nullptr);
        // Only direct children of the window are searched, and the cast picks the controller by
        // its C++ type, whatever its object name is.
        for (QObject* o : window->children())
            if (auto* c = dynamic_cast<NQSoundControllerX*>(o))
                link = c;
        ASSERT_NE(link, nullptr);
        // Throws away levels posted during loading, so that a test's first take() holds only what
        // the test caused.
        recorder.take();
    }
    void TearDown() override
    {
        if (window)
            window->close();
        // Closing may still post levels; they are dropped before the shared variables go back to
        // their start values.
        recorder.take();
        BSModeA = BSModeB = 0;
        sendToIphoneX = 0;
        PlaymodeX = 1;
    }

    // Finds a control by its nib object name. The check is an EXPECT because gtest's fatal
    // assertions need a function returning void; a missing name is reported with the name itself.
    template <class T>
    T* control(const char* name)
    {
        T* c = window->findChild<T*>(name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Moves a slider as a drag does: its action runs.
    void drag(const char* name, int position)
    {
        // QSlider signals only a changed value, so the reset to 0 makes a drag to the position
        // already held count as a move. The reset itself must stay silent: the tests expect one
        // post per drag, with no extra level of 0.
        QSlider* s = control<QSlider>(name);
        ak::setIntegerValue(s, 0);
        s->setValue(position);
    }
    // Picks a pop-up item by title as a user would. A title that is not there gives index -1 and
    // stops here instead of clearing the selection.
    void choose(const char* popup, const char* title)
    {
        QComboBox* p = control<QComboBox>(popup);
        const int i = p->findText(QString::fromLatin1(title));
        ASSERT_GE(i, 0) << title;
        p->setCurrentIndex(i);
        // Qt emits activated only for a user's choice, not for setCurrentIndex, so the signal is
        // sent by hand.
        emit p->activated(i);
    }
    // Returns the switch numbers, counted from 1 and ascending, of the boxes that are on, so a
    // test can compare the whole row at once.
    std::vector<int> boxesOn()
    {
        std::vector<int> on;
        for (int k = 1; k <= 8; ++k)
            if (control<QAbstractButton>(kBoxes[k - 1])->isChecked())
                on.push_back(k);
        return on;
    }
    // Returns the names of the transport buttons that are on; comparing the whole list also proves
    // that the others are off.
    std::vector<std::string> lit()
    {
        std::vector<std::string> on;
        for (const char* b : kTransport)
            if (control<QAbstractButton>(b)->isChecked())
                on.push_back(b);
        return on;
    }
    QString shown(const char* popup) { return control<QComboBox>(popup)->currentText(); }
    // Plays the phone's part: item numbers count from 1 while bY counts from 0, so item 13 is
    // bY[12]. The value is stored before the post because the handlers read it from there, and the
    // tests check the controls as soon as this returns.
    void phoneSelects(int item, int value)
    {
        bY[size_t(item - 1)] = value;
        platform::foundation::NotificationCenter::defaultCenter().postNotificationName(phoneSelectNotification(item));
    }

    LevelRecorder recorder;
    std::string loadOutput; // what loading the nib printed
    QWidget* window = nullptr;
    NQSoundControllerX* link = nullptr;
};

} // namespace

TEST_F(PhoneLinkControls, FirstDisplayFillsThePopupsAndAlignsTheSwitches)
{
    // One row per pop-up: its number of items and the title it must show right after loading.
    struct Case {
        const char* popup;
        int count;
        const char* selected;
    };
    const std::vector<Case> cases = {
        {"SelectSound", 3, "By Mouse click"}, {"SoundBrain", 10, "CH 1"},      {"SpeedBrain", 10, "CH 1"},
        {"VolumeBrain", 10, "CH 1"},          {"SoundPFC", 6, "QC iPhone : X, Y, Z Rotation"},
        {"VolumePFC", 6, "QC iPhone BS1..8"}, {"TimePFC", 9, "BS0"},         {"SpeedPFC", 8, "Volume Up"},
        {"TimeBrain", 4, "CH 1"}, // the nib's items
    };
    for (const auto& c : cases) {
        EXPECT_EQ(control<QComboBox>(c.popup)->count(), c.count) << c.popup;
        EXPECT_EQ(shown(c.popup), QString::fromLatin1(c.selected)) << c.popup;
    }
    // Both modes start at 5, the last index of their six-item pop-ups.
    EXPECT_EQ(XYZiPhoneX.load(), 5);
    EXPECT_EQ(ABCiPhoneX.load(), 5);
    EXPECT_TRUE(control<QAbstractButton>("setUseBSON")->isChecked());
    EXPECT_FLOAT_EQ(BSoutGain.load(), 1.0f);
    EXPECT_TRUE(control<QRadioButton>("playmodeCell1")->isChecked()) << "spectrum frames, the start value";
    // The slider works in tenths, so the phone's largest value 255 needs a maximum of at least
    // 2550.
    EXPECT_EQ(control<QSlider>("setXSlider")->maximum() / 10, 255) << "the phone's values fit";
    EXPECT_EQ(loadOutput.find("Could not connect"), std::string::npos) << "every control reaches its action\n"
                                                                         << loadOutput;
}

TEST_F(PhoneLinkControls, SwitchSlidersLightTheirBoxStoreTheItemAndPostInPublishingModes)
{
    // k is the switch, a and b the mode pair, mode the switch mode and useBS the gain switch. item
    // is what bY must hold afterwards.
    struct Case {
        int k, position, a, b, mode, useBS;
        int item;
        std::vector<std::string> posted;
    };
    // The number after V fits 4*a+b: pair 0,3 gives 3 and pair 1,5 gives 9. Mode 2 and the pairs
    // 2,0 and 0,-1 post nothing, yet the item is stored all the same. With useBS at 0 the item is
    // 40 * 0.25 = 10.
    const std::vector<Case> cases = {
        {2, 40, 0, 3, 5, 1, 40, {"BS2V3=40"}},
        {2, 40, 0, 3, 5, 0, 10, {"BS2V3=10"}}, // gain 0.25
        {2, 40, 0, 3, 2, 1, 40, {}},
        {8, 40, 1, 5, 5, 1, 40, {"BS8V9=40"}},
        {8, 40, 2, 0, 5, 1, 40, {}},
        {1, 40, 0, -1, 5, 1, 40, {}},
    };
    for (const auto& c : cases) {
        BSModeA = c.a;
        BSModeB = c.b;
        link->setVolumePFCNumber(c.mode);
        link->setUseBSON(c.useBS);
        // Index k % 8 is the box after box k, wrapping from 8 to box 1, so it is always a
        // different one. The drag must then turn it off.
        control<QAbstractButton>(kBoxes[(c.k % 8)])->setChecked(true); // another box was on
        // Changing the modes and boxes may post levels of its own; emptying the recorder leaves
        // only the drag's.
        recorder.take();
        drag(kSwitchSliders[c.k - 1], c.position);
        EXPECT_EQ(boxesOn(), std::vector<int>{c.k}) << c.k;
        // The gain applies to the item alone; the slider's variable and the controller's copy keep
        // the raw position.
        EXPECT_EQ(bY[size_t(c.k - 1)].load(), c.item);
        EXPECT_FLOAT_EQ(switchSliderVariable(c.k).load(), float(c.position));
        EXPECT_FLOAT_EQ(link->switchSliderValue[size_t(c.k - 1)], float(c.position));
        EXPECT_EQ(recorder.take(), c.posted) << "switch " << c.k << " pair " << c.a << "," << c.b << " mode " << c.mode;
    }
    // A box's own click leaves the others and writes its slider's value again.
    EyedeltaHSlider_valueX = 0;
    // The last case left box 1 on, and slider 2 still stands at 40 from the third case. With the
    // variable just zeroed, a 40 in it can only come from this click.
    control<QAbstractButton>("setFrameDeltaBS")->click();
    EXPECT_EQ(boxesOn(), (std::vector<int>{1, 2}));
    EXPECT_FLOAT_EQ(EyedeltaHSlider_valueX.load(), 40.0f);
    EXPECT_EQ(link->frameBSX[1], 1);
}

TEST_F(PhoneLinkControls, FurtherSlidersStoreTheirItemAndPostInAnyMode)
{
    struct Case {
        const char* slider;
        int position;
        int entry, item; // entry of bY, -1 for none
        std::vector<std::string> posted;
    };
    // X, Y and Z positions are tenths and lose their fraction: 1227 is 122.7 and becomes item 122,
    // not 123. Speed and volume go through unscaled, and the time slider has neither an item nor a
    // level.
    const std::vector<Case> cases = {
        {"setXSlider", 1227, 9, 122, {"peakRV=122"}}, // 122.7
        {"setYSlider", 50, 10, 5, {"peakLF=5"}},
        {"setZSlider", 2550, 11, 255, {"peakRF=255"}},
        {"setSpeedSlider", 200, 13, 200, {"peak2LF=200"}},
        {"setVolumeSlider", 33, 14, 33, {"peak2RV=33"}},
        {"setTimeSlider", 500, -1, 0, {}},
    };
    // With the rotation mode at 0 the expected posts must still appear, so the window's own
    // sliders do not depend on that mode.
    link->setSoundPFCNumber(0); // rotation mode "Non"
    for (const auto& c : cases) {
        drag(c.slider, c.position);
        // Entry -1 must be skipped, since as size_t it would index far outside bY.
        if (c.entry >= 0) {
            EXPECT_EQ(bY[size_t(c.entry)].load(), c.item) << c.slider;
        }
        EXPECT_EQ(recorder.take(), c.posted) << c.slider;
    }
    // The variable keeps the fraction that the item drops. The tolerance is there because 122.7
    // has no exact binary value.
    EXPECT_NEAR(XSlider_valueX.load(), 122.7f, 1e-4);
    EXPECT_FLOAT_EQ(ZSlider_valueX.load(), 255.0f);
    EXPECT_FLOAT_EQ(link->sliderValue[NQSoundControllerX::TimeSlider], 500.0f);
}

TEST_F(PhoneLinkControls, RateStoresAFloorAndShowsOnlyWhileTheRateSwitchIsOn)
{
    auto* field = control<QLabel>("displayHereRate");
    // A rate of 0 is stored as 0.01, so the stored rate never reaches zero from this position,
    // while the label keeps 1.00 because the switch is off.
    link->setRateSlider(0);
    EXPECT_FLOAT_EQ(link->sliderValue[NQSoundControllerX::SpeedSlider], 0.01f);
    EXPECT_EQ(field->text(), QStringLiteral("1.00")) << "rate switch off: nothing shown";
    control<QAbstractButton>("setRateON")->click();
    EXPECT_EQ(link->switchX[NQSoundControllerX::RateON], 1);
    // Positions are hundredths, so 250 shows as 2.50.
    drag("setRateSlider", 250);
    EXPECT_EQ(field->text(), QStringLiteral("2.50"));
    // Switching off returns both the label and the slider to the neutral rate, 1.00 and position
    // 100.
    control<QAbstractButton>("setRateON")->click();
    EXPECT_EQ(field->text(), QStringLiteral("1.00"));
    EXPECT_EQ(control<QSlider>("setRateSlider")->value(), 100);
}

TEST_F(PhoneLinkControls, TransportButtonsLightOneButtonSendTheirCodeAndShowIt)
{
    // clicked is the button pressed, lit the single one that must be on afterwards, code the item
    // value sent, and control the title SpeedPFC must show.
    struct Case {
        const char* clicked;
        const char* lit;
        int code;
        const char* control;
    };
    // A code is also an index into SpeedPFC, counted from 0: 4 selects Play, 6 Begin and 7 Stop.
    // Stop and end share code 7 and therefore one light.
    const std::vector<Case> cases = {
        {"stopButton", "goToEndButton", 7, "Stop"},
        {"goToBeginningButton", "goToBeginningButton", 6, "Begin"},
        {"goToEndButton", "goToEndButton", 7, "Stop"},
        {"stepForwardButton", "stepForwardButton", 2, "Previous"},
        {"stepBackButton", "stepBackButton", 3, "Next"},
        {"playButton", "playButton", 4, "Play"},
    };
    for (const auto& c : cases) {
        control<QAbstractButton>(c.clicked)->click();
        EXPECT_EQ(lit(), std::vector<std::string>{c.lit}) << c.clicked;
        EXPECT_EQ(bY[12].load(), c.code);
        EXPECT_EQ(shown("SpeedPFC"), QString::fromLatin1(c.control));
        // Each click posts exactly one level, carrying the same code that went into bY[12].
        EXPECT_EQ(recorder.take(), std::vector<std::string>{"peak2LV=" + std::to_string(c.code)}) << c.clicked;
    }
}

TEST_F(PhoneLinkControls, AutoNextTurnsToBandNotesAndRunsTheEasyPlayOncePerProcess)
{
    // The flag lasts for the whole process, so it is set here to make the result independent of
    // tests that ran earlier.
    firstTimeeasyplaySetupMIDIband = 1;
    setSoloBandX = 0;
    // The easy play leaves its mark by setting setSoloBandX to 1 and clearing the first-time flag;
    // both are checked below.
    choose("SelectSound", "Auto Next");
    EXPECT_EQ(PlaymodeX.load(), 0);
    EXPECT_TRUE(control<QRadioButton>("playmodeCell0")->isChecked());
    EXPECT_EQ(setSoloBandX.load(), 1) << "the brain-rhythm engine's easy play ran";
    EXPECT_EQ(firstTimeeasyplaySetupMIDIband.load(), 0);

    // Clearing the mark again shows whether the second automatic choice repeats the easy play. The
    // play mode is also put back to 1, so that the change to 0 is visible.
    setSoloBandX = 0;
    control<QRadioButton>("playmodeCell1")->click();
    EXPECT_EQ(PlaymodeX.load(), 1);
    choose("SelectSound", "Random select");
    EXPECT_EQ(PlaymodeX.load(), 0);
    EXPECT_EQ(setSoloBandX.load(), 0) << "not a second time";

    link->setPlaymodeMatrix(2);
    EXPECT_EQ(PlaymodeX.load(), 0) << "no such play mode";
    // Returning to the mouse choice does not bring back the earlier play mode; it stays at 0.
    choose("SelectSound", "By Mouse click");
    EXPECT_EQ(PlaymodeX.load(), 0);
}

TEST_F(PhoneLinkControls, ThePhonesItemsMoveTheWindowsControls)
{
    // Pair 0,2 gives source 2, hence V2 in the posted names, and mode 3 is one that posts.
    BSModeA = 0;
    BSModeB = 2;
    link->setVolumePFCNumber(3);
    phoneSelects(1, 40);
    EXPECT_EQ(boxesOn(), std::vector<int>{1});
    EXPECT_EQ(control<QSlider>("setEyedeltaLSlider")->value(), 40);
    EXPECT_EQ(recorder.take(), std::vector<std::string>{"BS1V2=40"});
    // The gain is now 0.25, so the slider goes to 40 / 0.25 = 160, while the posted level stays
    // the phone's own 40.
    link->setUseBSON(0);
    phoneSelects(2, 40);
    EXPECT_EQ(boxesOn(), std::vector<int>{2});
    EXPECT_EQ(control<QSlider>("setEyedeltaHSlider")->value(), 160);
    EXPECT_EQ(recorder.take(), std::vector<std::string>{"BS2V2=40"});

    // Releases: only a pending one acts, and it leaves no box on, not even
    // one the user turned on beside the item's own.
    platform::foundation::NotificationCenter::defaultCenter().postNotificationName(phoneReleaseNotification(3));
    // Switch 3 has no release waiting, so the box of switch 2 must stay on.
    EXPECT_EQ(boxesOn(), std::vector<int>{2});
    control<QAbstractButton>("setFrameSMRBS")->click();
    ASSERT_EQ(boxesOn(), (std::vector<int>{2, 5}));
    // Marks a release of switch 2 as pending. Handling it must clear the mark too, or a later
    // notification would act a second time.
    buY[1] = 1;
    platform::foundation::NotificationCenter::defaultCenter().postNotificationName(phoneReleaseNotification(2));
    EXPECT_TRUE(boxesOn().empty());
    EXPECT_EQ(buY[1].load(), 0);

    // The source pop-up follows the phone's pair; 10 and above is source 0.
    for (auto [a, b, source] : {std::tuple{2, 1, "CH 2 & CH 3 Coherence"}, {1, 0, "CH 1 & CH 2 Coherence"},
                                {3, 1, "CH 1"}}) {
        // 4*a+b again: 2,1 gives 9 and 1,0 gives 4, both indexes into SoundBrain, whereas 3,1
        // gives 13, beyond its ten items, and falls back to 0.
        BSModeA = a;
        BSModeB = b;
        platform::foundation::NotificationCenter::defaultCenter().postNotificationName(
            needUpdateselectChannelNotification);
        EXPECT_EQ(shown("SoundBrain"), QString::fromLatin1(source)) << a << "," << b;
    }

    // Rotations move their slider only when the value changed.
    phoneSelects(10, 77);
    // The slider counts tenths, so the phone's 77 becomes position 770.
    EXPECT_EQ(control<QSlider>("setXSlider")->value(), 770);
    // Moves the slider away behind the handler's back. If it is still at 0 after the same value
    // arrives again, the handler compared the value and skipped it.
    ak::setIntegerValue(control<QSlider>("setXSlider"), 0);
    phoneSelects(10, 77);
    EXPECT_EQ(control<QSlider>("setXSlider")->value(), 0);
    // Items 14 and 15 have no factor: the slider takes the phone's value as it is.
    phoneSelects(14, 99);
    EXPECT_EQ(control<QSlider>("setSpeedSlider")->value(), 99);
    phoneSelects(15, 12);
    EXPECT_EQ(control<QSlider>("setVolumeSlider")->value(), 12);
}

TEST_F(PhoneLinkControls, TheControlCommandActsOnButtonsPopupsAndSwitches)
{
    struct Case {
        int v;
        const char* lit;       // transport button on, or none
        const char* popup;     // pop-up that must show `title`
        const char* title;
    };
    // Commands come in blocks of 16, and the remainder is the index: 20 - 16 = 4 in SoundBrain, 35
    // - 32 = 3 in VolumePFC, 50 - 48 = 2 in SoundPFC and 70 - 64 = 6 in SpeedPFC. 75 gives 11,
    // past the eight items, so SpeedPFC still shows what 70 chose. The rows build on each other
    // and must keep their order.
    const std::vector<Case> cases = {
        {2, "stepForwardButton", "SpeedPFC", "Previous"},
        {7, "goToEndButton", "SpeedPFC", "Stop"},
        {0, nullptr, "SpeedPFC", "Volume Up"},
        {5, nullptr, "SpeedPFC", "Menu"}, // also toggles the left drawer
        {20, nullptr, "SoundBrain", "CH 1 & CH 2 Coherence"},
        {26, nullptr, "SoundBrain", "CH 1 & CH 2 Coherence"}, // past the items: nothing selected
        {35, nullptr, "VolumePFC", "Waterfall + QC iPhone BS1..8"},
        {50, nullptr, "SoundPFC", "WaterfallBS X, Y Rotation"},
        {70, nullptr, "SpeedPFC", "Begin"},
        {75, nullptr, "SpeedPFC", "Begin"},
    };
    // Lights a button first, so the first command has something to turn off.
    control<QAbstractButton>("playButton")->click();
    for (const auto& c : cases) {
        phoneSelects(13, c.v);
        EXPECT_EQ(lit(), c.lit ? std::vector<std::string>{c.lit} : std::vector<std::string>{}) << c.v;
        EXPECT_EQ(shown(c.popup), QString::fromLatin1(c.title)) << c.v;
    }
    // Left by 35 and 50; the later commands must not disturb the two modes.
    EXPECT_EQ(ABCiPhoneX.load(), 3);
    EXPECT_EQ(XYZiPhoneX.load(), 2);
    auto* drawer = window->findChild<platform::appkit::Drawer*>("leftDrawer");
    ASSERT_NE(drawer, nullptr);
    // Only command 5 toggled the drawer, so it must be open or on its way. Testing for not Closed
    // avoids waiting for the movement to end.
    EXPECT_NE(drawer->state(), platform::appkit::Drawer::Closed);

    struct Switch {
        int v;
        const char* check;
        bool on;
    };
    // Even commands switch off and odd ones on. The order makes each step a visible change and
    // ends with the gain back at 1 and sendToIphoneX at 0.
    for (const auto& s : std::vector<Switch>{{80, "setUseBSON", false},
                                             {81, "setUseBSON", true},
                                             {83, "setVolumeControl", true},
                                             {82, "setVolumeControl", false},
                                             {85, "setVolumeTimeSpeedControl", true},
                                             {84, "setVolumeTimeSpeedControl", false}}) {
        phoneSelects(13, s.v);
        EXPECT_EQ(control<QAbstractButton>(s.check)->isChecked(), s.on) << s.v;
    }
    EXPECT_FLOAT_EQ(BSoutGain.load(), 1.0f);
    EXPECT_EQ(sendToIphoneX.load(), 0);
}

TEST_F(PhoneLinkControls, TheTableRefusesRowsOutsideItsEmptyList)
{
    EXPECT_EQ(link->numberOfRowsInTableView(), 0);
    EXPECT_EQ(control<QTableWidget>("soundName")->rowCount(), 0);
    // A refused row is reported on stderr and not thrown, so the text is captured to prove that
    // the refusal was noticed.
    testing::internal::CaptureStderr();
    EXPECT_EQ(link->objectValueForRow(0), nullptr);
    EXPECT_EQ(link->objectValueForRow(-1), nullptr);
    EXPECT_FALSE(link->setObjectValue("x", "Sound", 0));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Invalid parameter not satisfying: row >= 0"), std::string::npos) << err;
    EXPECT_EQ(link->numberOfRowsInTableView(), 0);

    // 7 is a value that a click on column 0 cannot leave, so the 0 below must come from the
    // header's signal.
    link->selectedColumnX = 7;
    emit control<QTableWidget>("soundName")->horizontalHeader()->sectionClicked(0);
    EXPECT_EQ(link->selectedColumnX, 0);
}

// The window's drawers are the nib's: its left drawer opens from the Menu
// button and shows every control it holds (or scrolls to it); the bottom and
// right drawer actions find no drawer and make none.
TEST_F(PhoneLinkControls, OnlyTheNibsDrawersOpen)
{
    // The drawer controller is found by type among the window's children, as the fixture finds its
    // own.
    NQDrawerSoundControllerX* m = nullptr;
    for (QObject* o : window->children())
        if (auto* c = dynamic_cast<NQDrawerSoundControllerX*>(o))
            m = c;
    ASSERT_NE(m, nullptr);
    // Counts the drawers afresh at each call, so that one created by an action would show up.
    const auto drawers = [this] {
        std::vector<ak::Drawer*> found;
        for (QObject* o : window->children())
            if (auto* d = dynamic_cast<ak::Drawer*>(o))
                found.push_back(d);
        return found;
    };
    ASSERT_EQ(drawers().size(), 1u);
    // The actions are declared in the base class and called through member pointers on the derived
    // controller. The close actions are included because they too must cope with a drawer pointer
    // that is null.
    for (void (NQDrawerSoundController::*action)() :
         {&NQDrawerSoundController::openBottomDrawer, &NQDrawerSoundController::toggleBottomDrawer,
          &NQDrawerSoundController::openUpperRightDrawer, &NQDrawerSoundController::toggleUpperRightDrawer,
          &NQDrawerSoundController::openLowerRightDrawer, &NQDrawerSoundController::toggleLowerRightDrawer,
          &NQDrawerSoundController::closeBottomDrawer, &NQDrawerSoundController::closeLowerRightDrawer})
        (m->*action)();
    EXPECT_EQ(m->bottomDrawer, nullptr);
    EXPECT_EQ(m->upperRightDrawer, nullptr);
    EXPECT_EQ(m->lowerRightDrawer, nullptr);
    EXPECT_EQ(drawers().size(), 1u);

    control<QAbstractButton>("toggleLeftDrawerButton")->click();
    // The window's single drawer must be the very one the controller holds, not another of the
    // same kind.
    ASSERT_EQ(drawers().front(), m->leftDrawer);
    // The drawer takes time to open, so its contents can be judged only after it is fully shown.
    ASSERT_TRUE(velmtest::waitUntilShown(m->leftDrawer));
    EXPECT_TRUE(velmtest::showsWholeContents(m->leftDrawer));
}
