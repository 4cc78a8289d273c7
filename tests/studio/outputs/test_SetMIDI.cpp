// Brain-peak MIDI: the setups, their engine and presets, on a private JACK
// server whose probe destination every setup sends to.
#include "studio/outputs/SetMIDI.h"

#include "platform/foundation/NotificationCenter.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "studio/outputs/MidiOutput.h"
#include "studio/outputs/PeakMidiSetups.h"
#include "tests/studio/analysis/AnalysisTestSupport.h"
#include "tests/studio/outputs/ProbeMidiTest.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <thread>

using namespace studio;

namespace {

using velmtest::argc;
using velmtest::argv;

class PeakMidi : public velmtest::ProbeMidiTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(restartWithProbe(
            [] {
                tab().setSetToDefault(2);
                tab().initPortStr();
                tab().sendsetMIDIRestart();
            },
            &startup_));
        for (int s = 0; s < kMidiSetups; ++s) {
            MIDIportX[size_t(s)] = probe;
            MIDIportXstr[size_t(s)] = "probe";
        }
        probe_->drain(200);
    }
    void TearDown() override
    {
        for (auto& on : MIDIoutONX)
            on = 0;
        SetupNX = 0;
        setSoloX = 1;
        startToSaveData = 0;
    }
    static SetMIDI& tab() { return *SetMIDI::sharedSetMIDI(); }
    // Reads the probe until a line starting with each head has come (30 s
    // for each line at most: a loaded JACK server passes them on late);
    // returns the heads that never came.
    std::vector<std::string> missing(std::vector<std::string> heads)
    {
        while (!heads.empty()) {
            const std::string l = probe_->readLine(30000);
            if (l.empty())
                break;
            heads.erase(std::remove_if(heads.begin(), heads.end(),
                                       [&](const std::string& h) { return l.rfind(h, 0) == 0; }),
                        heads.end());
        }
        return heads;
    }
    bool heard(const std::string& head) { return missing({head}).empty(); }

    std::string startup_;
};

} // namespace

TEST_F(PeakMidi, DefaultsAfterStartUp)
{
    EXPECT_NE(startup_.find("SetToDefault MIDI peak\n"), std::string::npos);
    for (size_t s : {size_t(0), size_t(77), size_t(127)}) {
        EXPECT_EQ(MIDIoutONX[s].load(), 0) << s;
        EXPECT_EQ(MIDIchannelX[s].load(), 0);
        EXPECT_EQ(ProgramChangeXXX[s].load(), 0);
        EXPECT_EQ(MIDIportXstrZ[s], "VELM");
        EXPECT_EQ(LowFX[s].load(), 0.0f);
        EXPECT_EQ(HighFX[s].load(), 40.0f);
        EXPECT_EQ(LowFNX[s].load(), 30.0f);
        EXPECT_EQ(HighFNX[s].load(), 90.0f);
        EXPECT_EQ(HighVX[s].load(), 20.0f);
        EXPECT_EQ(HighVNX[s].load(), 127.0f);
        EXPECT_EQ(NoteOffOnX[s].load(), 1);
        EXPECT_EQ(SendMIDItimingX[s].load(), 3);
        EXPECT_EQ(tlongX[s].load(), 0.0) << "every pass until a period is chosen";
    }
    EXPECT_FLOAT_EQ(OutputFX[0].load(), 45.0f) << "setup 1 was shown: 10 Hz mapped";
    EXPECT_FLOAT_EQ(OutputFX[1].load(), 43.333f);
}

TEST_F(PeakMidi, DefaultSetupSwitchedOnPlaysEveryTick)
{
    tab().setMIDIoutON(1); // setup 1, shown: notes off, then its program
    const auto switched = sentSoFar();
    ASSERT_FALSE(switched.empty());
    EXPECT_EQ(switched.back(), "C0 00");
    tab().timerUpdate();
    tab().timerUpdate();
    // Each tick: the F side's note, then the V side's, every time (off, then
    // on). Showing the setup started its value input at 50, above its 0..20
    // window: the highest velocity.
    const auto lines = sent();
    EXPECT_EQ(ons(lines), (std::vector<std::string>{"90 2D 7F", "90 2D 7F", "90 2D 7F", "90 2D 7F"}));

    PlayOnlyNoteChangedX[0] = 1;
    tab().timerUpdate();
    tab().timerUpdate();
    EXPECT_TRUE(ons(sent()).empty()) << "the changed-only slot already holds note 45";

    InputFX[0] = 45.0f; // outside 0..40 Hz
    PlayOnlyNoteChangedX[0] = 0;
    tab().timerUpdate();
    tab().timerUpdate();
    EXPECT_EQ(sent(), std::vector<std::string>{"80 2D 00"}) << "one note-off, then silence";

    InputFX[0] = 10.0f;
    startToSaveData = 1; // a document saves: one all-off, then the engine waits
    tab().timerUpdate();
    const auto offs = sent();
    EXPECT_EQ(offs.size(), 128u);
    tab().timerUpdate();
    EXPECT_TRUE(sent().empty());
}

// Switched off and on again, a changed-notes-only setup plays its note
// again although the note did not change: switching off ended it.
TEST_F(PeakMidi, ASetupSwitchedOffAndOnPlaysItsUnchangedNoteAgain)
{
    tlongX[0] = 1000.0; // the engine's own thread stays quiet: the ticks are the test's
    PlayOnlyNoteChangedX[0] = 1;
    tab().setMIDIoutON(1);
    tsaveX[0] = mtimeatMIDIs() - 2000.0;
    tab().timerUpdate();
    ASSERT_EQ(ons(sentSoFar()), (std::vector<std::string>{"90 2D 7F"}));
    tab().setMIDIoutON(0);
    tab().setMIDIoutON(1);
    sentSoFar();
    tsaveX[0] = mtimeatMIDIs() - 2000.0;
    tab().timerUpdate();
    EXPECT_EQ(ons(sentSoFar()), (std::vector<std::string>{"90 2D 7F"}));
    PlayOnlyNoteChangedX[0] = 0;
    tlongX[0] = 0.0;
}

// The engine thread sleeps while this says no: it must say yes whenever a
// tick would send, or change what a later tick sends.
TEST_F(PeakMidi, EngineHasWorkOnlyWhenATickWouldDoSomething)
{
    tab().timerUpdate(); // nothing on: the all-off of a later save is armed
    expectWork(tab(), setSoloX, SetupNX, MIDIoutONX,
               {
                   {1, 0, -1, false, "play all, nothing on"},
                   {1, 0, 77, true, "play all, a setup on"},
                   {0, 3, 3, true, "the current setup on"},
                   {0, 3, 5, false, "another setup on: not played"},
                   {0, 128, 5, false, "no current setup"},
               });
    expectWorkAroundSaves(tab(), [](int) {});
}

TEST_F(PeakMidi, EnginePlaysWithItsOwnIndexAndKeepsSwitches)
{
    MIDIoutONX[5] = 1;
    MIDIoutONX[9] = 1;
    MIDIchannelX[9] = 1;
    SetupNX = 3;
    tab().timerUpdate();
    EXPECT_EQ(SetupNX.load(), 3) << "the pane's setup is not stepped";
    EXPECT_EQ(ons(sent()).size(), 4u) << "two setups, two notes each";
    // Each setup its own sounding flag: leaving the window silences only it.
    InputFX[5] = 50.0f;
    tab().timerUpdate();
    const auto lines = sent();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "80 2B 00"), 1) << "43.333, never shown";
    EXPECT_EQ(ons(lines), (std::vector<std::string>{"91 2B 3F", "91 2B 3F"}));
    InputFX[5] = 10.0f;
    MIDIchannelX[9] = 0;
}

TEST_F(PeakMidi, TimingItemsAndThreePeaks)
{
    struct Case {
        int item;
        float tempo;
        double period;
    } cases[] = {{0, 120, 0.0}, {3, 120, 0.5}, {9, 30, 1.0}, {13, 120, 0.5}, {13, 0.5f, 60.0}, {13, 300, 0.25},
                 {14, 120, 0.0}, {-1, 120, 0.0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(SetMIDItiming(c.item, c.tempo), c.period) << c.item << " " << c.tempo;
    // A load recomputes every period from its own item and tempo.
    SendMIDItimingX[4] = 9;
    TempoX[4] = 120;
    SendMIDItimingX[6] = 13;
    TempoX[6] = 60;
    tab().initTempo();
    EXPECT_DOUBLE_EQ(tlongX[4].load(), 1.0);
    EXPECT_DOUBLE_EQ(tlongX[6].load(), 1.0);
    for (size_t s : {size_t(4), size_t(6)}) {
        SendMIDItimingX[s] = 3;
        tlongX[s] = 0.0;
    }

    // Three peaks, changed notes only: slots 0, 1 and 2 each remember the note.
    MIDIoutONX[2] = 1;
    Play3PeaksX[2] = 1;
    PlayOnlyNoteChangedX[2] = 1;
    tab().timerUpdate();
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(lastMidiNote(2, 0, probe, k), 43) << k; // 43.333 truncated
    Play3PeaksX[2] = 0;
    PlayOnlyNoteChangedX[2] = 0;
}

TEST_F(PeakMidi, MappingOfTheInputs)
{
    struct Case {
        float input, lo, hi, outLo, outHi, keep, out;
    } cases[] = {
        {20, 0, 40, 30, 90, 0, 60}, {50, 0, 40, 30, 90, 0, 90}, {-5, 0, 40, 30, 90, 0, 30},
        {10, 0, 40, 90, 30, 0, 75}, {0, 0, 40, 90, 30, 0, 90},
        {12, 10, 10, 30, 90, 44, 44}, // empty window keeps the output
        {12, 10, 10, 30, 90, 0, 30},  // the display-only form: 0, clamped
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(SetMIDI::mapOutput(c.input, c.lo, c.hi, c.outLo, c.outHi, c.keep), c.out)
            << c.input << " over " << c.lo << ".." << c.hi << " onto " << c.outLo << ".." << c.outHi;

    // The output setters invert; an empty output window keeps the input.
    tab().setOutputFSlider(60);
    EXPECT_FLOAT_EQ(InputFX[0].load(), 20.0f);
    LowFNX[0] = 50;
    HighFNX[0] = 50;
    tab().setOutputFSlider(70);
    EXPECT_FLOAT_EQ(InputFX[0].load(), 20.0f);
    EXPECT_TRUE(std::isfinite(InputFX[0].load()));
    LowFNX[0] = 30;
    HighFNX[0] = 90;
}

TEST_F(PeakMidi, WindowPresetsAndInputModes)
{
    if (!velmtest::haveDisplay())
        GTEST_SKIP() << "needs a display";
    QApplication app(argc, argv);
    struct Case {
        int tag;
        float low, high;
    } cases[] = {{7, 21, 30}, {4, 8, 12}, {10, 8, 12}, {11, 0, 40}, {-3, 0, 40}};
    for (const auto& c : cases) {
        tab().setInputFrequencyRange(c.tag);
        EXPECT_EQ(LowFX[0].load(), c.low) << c.tag;
        EXPECT_EQ(HighFX[0].load(), c.high) << c.tag;
    }
    // The pane as the nib builds it.
    auto [view, pane] = velmtest::loadPaneNib<SetMIDI>("SetMIDI");
    ASSERT_NE(view, nullptr);
    ASSERT_NE(pane, nullptr);
    // Every choice of a mode starts the value input at 50, the mode already
    // chosen included.
    for (int mode : {2, 2, 0, 0}) {
        InputVX[0] = 7.0f;
        pane->setUsePeakMode(mode);
        EXPECT_EQ(UsePeakModeX[0].load(), mode);
        EXPECT_FLOAT_EQ(InputVX[0].load(), 50.0f) << "mode " << mode;
    }
    pane->setUsePeakMode(2);
    EXPECT_EQ(view->findChild<QLabel*>("displayHereName")->text(), "Peak Total Count");
    EXPECT_EQ(view->findChild<QLabel*>("displayHereMaxInput")->text(), "64");
    pane->selectVELMchannel(4); // a coherence pair switches to the BS0 mode
    EXPECT_EQ(UsePeakModeX[0].load(), 3);
    delete view;
}

TEST_F(PeakMidi, TypedValuesAreClamped)
{
    struct Channel {
        int typed, stored;
    } channels[] = {{0, 0}, {1, 0}, {-4, 0}, {17, 15}, {16, 15}};
    for (const auto& c : channels) {
        tab().sendTextMIDIchannelField(c.typed);
        EXPECT_EQ(MIDIchannelX[0].load(), c.stored) << c.typed;
    }
    struct Setup {
        int typed, stored;
    } setups[] = {{200, 127}, {0, 0}, {5, 4}};
    for (const auto& c : setups) {
        tab().sendTextSetupNinputField(c.typed);
        EXPECT_EQ(SetupNX.load(), c.stored) << c.typed;
    }
    SetupNX = 0;
    struct Tempo {
        float typed, tempo;
        double period;
    } tempos[] = {{0.5f, 1, 60.0}, {300, 240, 0.25}, {120, 120, 0.5}, {std::nanf(""), 1, 60.0}};
    for (const auto& c : tempos) {
        tab().sendTextTempoField(c.typed);
        EXPECT_EQ(TempoX[0].load(), c.tempo) << c.typed;
        EXPECT_EQ(SendMIDItimingX[0].load(), 13);
        EXPECT_DOUBLE_EQ(tlongX[0].load(), c.period);
    }
    tlongX[0] = 0.0;
    SendMIDItimingX[0] = 3;
}

TEST_F(PeakMidi, PresetTwoThenOff)
{
    int notified = 0;
    const int token = platform::foundation::NotificationCenter::defaultCenter().addObserver(
        "needUpdateSetupNotification", [&] { ++notified; });
    tab().easyplaySetup(2);
    EXPECT_EQ(setSoloX.load(), 1);
    EXPECT_EQ(SetupNX.load(), 1);
    EXPECT_GE(notified, 1);
    struct Expect {
        size_t s;
        int source, channel, program;
    } ex[] = {{0, 0, 0, 40}, {1, 1, 1, 98}};
    for (const auto& e : ex) {
        EXPECT_EQ(MIDIoutONX[e.s].load(), 1);
        EXPECT_EQ(VELMchannelX[e.s].load(), e.source);
        EXPECT_EQ(MIDIchannelX[e.s].load(), e.channel);
        EXPECT_EQ(ProgramChangeXXX[e.s].load(), e.program);
        EXPECT_EQ(UsePeakModeX[e.s].load(), 1);
        EXPECT_EQ(LowFX[e.s].load(), 13.0f);
        EXPECT_EQ(HighFX[e.s].load(), 30.0f);
        EXPECT_EQ(LowVX[e.s].load(), 0.0f);
        EXPECT_EQ(HighVX[e.s].load(), 3.0f);
        EXPECT_EQ(UseQTMIDIX[e.s].load(), 1);
        EXPECT_EQ(tlongX[e.s].load(), 0.0);
    }
    const auto programs = sent();
    EXPECT_NE(std::find(programs.begin(), programs.end(), "C0 28"), programs.end());
    EXPECT_NE(std::find(programs.begin(), programs.end(), "C1 62"), programs.end());

    notified = 0;
    tab().easyplaySetup(0);
    EXPECT_EQ(MIDIoutONX[0].load(), 0);
    EXPECT_EQ(MIDIoutONX[1].load(), 0);
    EXPECT_EQ(ProgramChangeXXX[1].load(), 98) << "other fields kept";
    EXPECT_EQ(SetupNX.load(), 0);
    EXPECT_EQ(notified, 0);
    platform::foundation::NotificationCenter::defaultCenter().removeObserver(token);
}

// The engine's thread and a pane on the main thread play the same slot at
// once: each swap's note-off and note-on go out together, so every off
// silences the note the on before it started and none is left sounding.
TEST_F(PeakMidi, TwoThreadsPlayingOneSlotLeaveNoNoteSounding)
{
    MidiOutOffOn(5, 64, 0, 0, probe, 0, 0);
    for (std::string l; (l = probe_->readLine(30000)) != "90 05 40";)
        ASSERT_FALSE(l.empty()) << "the first note never came";
    // 2000 messages: what a JACK output holds between two cycles.
    constexpr int kSwaps = 500;
    std::atomic<int> ready{0};
    auto play = [this, &ready](int a, int b) {
        ++ready;
        while (ready.load() < 2) {
        }
        // A thread never plays its own last note again: every call swaps.
        for (int k = 0; k < kSwaps; ++k)
            MidiOutOffOn(k % 2 ? b : a, 64, 0, 0, probe, 0, 0);
    };
    std::thread engine(play, 10, 11);
    play(20, 21);
    engine.join();
    std::string sounding = "05";
    for (int k = 0; k < 2 * kSwaps; ++k) {
        const std::string off = probe_->readLine(30000), on = probe_->readLine(30000);
        ASSERT_EQ(off, "80 " + sounding + " 00") << "swap " << k;
        ASSERT_EQ(on.substr(0, 3), "90 ") << "swap " << k;
        sounding = on.substr(3, 2);
    }
    EXPECT_EQ(lastMidiNote(0, 0, probe, 0), std::stoi(sounding, nullptr, 16));
}

TEST_F(PeakMidi, SetAndCancel)
{
    SetupNX = 5;
    MIDIportX[5] = 0;
    MIDIcontrolchangeNVX[5] = 1;
    tab().setSet(1);
    MIDIportX[5] = 2;
    MIDIportXstr[5] = "elsewhere";
    MIDIcontrolchangeNVX[5] = 0;
    tab().setCancel(1);
    EXPECT_EQ(MIDIportX[5].load(), 0);
    EXPECT_EQ(MIDIportXstr[5], "VELM") << "the name comes back from its own copy";
    EXPECT_EQ(MIDIcontrolchangeNVX[5].load(), 1);
    SetupNX = 0;
}

TEST_F(PeakMidi, PaneSlidersAndSteppersDriveTheSetup)
{
    if (!velmtest::haveDisplay())
        GTEST_SKIP() << "needs a display";
    QApplication app(argc, argv);
    const int config = DeviceConfig.exchange(1);
    // Setup 1 as the defaults leave it, whatever the tests before did.
    SetupNX = 0;
    SetupPopupX = 0;
    LowFX[0] = 0.0f;
    HighFX[0] = 40.0f;
    LowFNX[0] = 30.0f;
    HighFNX[0] = 90.0f;
    MIDIchannelX[0] = 0;
    ProgramChangeXXX[0] = 0;
    VELMchannelX[0] = 0;
    UsePeakModeX[0] = 0;
    InputFrequencyRangeX[0] = 0;
    // Plain names, not a structured binding: the lambdas below capture view (Clang 14 refuses a binding there).
    const auto nib = velmtest::loadPaneNib<SetMIDI>("SetMIDI");
    QWidget* const view = nib.first;
    SetMIDI* const pane = nib.second;
    ASSERT_NE(pane, nullptr);
    auto slider = [&](const char* name) { return view->findChild<QSlider*>(name); };
    auto stepper = [&](const char* name) { return view->findChild<QSpinBox*>(name); };
    auto label = [&](const char* name) { return view->findChild<QLabel*>(name)->text(); };
    for (const char* name : {"setLowFSlider", "setHighFSlider", "setLowFNSlider", "setHighFNSlider", "setInputFSlider",
                             "setOutputFSlider", "setLowVSlider", "setHighVSlider", "setLowVNSlider", "setHighVNSlider",
                             "setInputVSlider", "setOutputVSlider", "setTempoSlider"})
        ASSERT_NE(slider(name), nullptr) << name;

    // A mapping slider moves the note range: input 20 Hz of 0..40 onto 30..50 gives note 40.
    tlongX[0] = 1000.0; // the engine stays quiet: only the pane sends
    MIDIoutONX[0] = 1;
    InputFX[0] = 20.0f;
    probe_->drain(200);
    slider("setHighFNSlider")->setValue(50);
    EXPECT_FLOAT_EQ(HighFNX[0].load(), 50.0f);
    EXPECT_FLOAT_EQ(OutputFX[0].load(), 40.0f);
    EXPECT_FLOAT_EQ(label("displayHereHighFNSlider").toFloat(), 50.0f);
    EXPECT_TRUE(heard("90 28")) << "note 40 on channel 1";
    // A window bound moved by hand makes the window the user's own.
    slider("setLowFSlider")->setValue(105); // scale 10: 10.5 Hz
    EXPECT_FLOAT_EQ(LowFX[0].load(), 10.5f);
    EXPECT_EQ(InputFrequencyRangeX[0].load(), 10);

    // The channel stepper moves the status byte's channel and re-sends the program.
    stepper("setSetMIDIchannel")->setValue(3);
    EXPECT_EQ(MIDIchannelX[0].load(), 3);
    EXPECT_EQ(view->findChild<QComboBox*>("popupMIDIchannel")->currentIndex(), 3);
    EXPECT_EQ(label("displayHereMIDIchannel"), "4");
    EXPECT_TRUE(heard("C3 00"));
    stepper("setSetMIDIprogramC")->setValue(5);
    EXPECT_EQ(ProgramChangeXXX[0].load(), 5);
    EXPECT_TRUE(heard("C3 05"));
    slider("setInputFSlider")->setValue(300);
    EXPECT_TRUE(heard("93")) << "notes now go out on channel 4";

    slider("setTempoSlider")->setValue(100);
    EXPECT_FLOAT_EQ(TempoX[0].load(), 100.0f);
    EXPECT_EQ(SendMIDItimingX[0].load(), 13);
    EXPECT_EQ(label("displayHereTempo"), "100");

    // The frequency input spans the window in mode 1, 0..60 otherwise; the value sliders 0..100 or 0..64.
    pane->setInputFrequencyRange(4);
    pane->setUsePeakMode(1);
    EXPECT_EQ(slider("setInputFSlider")->minimum(), 80);
    EXPECT_EQ(slider("setInputFSlider")->maximum(), 120);
    EXPECT_EQ(label("displayHereMaxFInput"), "12.0");
    EXPECT_EQ(label("displayHereMiniFInput"), "8.0");
    EXPECT_EQ(slider("setInputVSlider")->maximum(), 1000);
    pane->setUsePeakMode(2);
    for (const char* name : {"setInputVSlider", "setLowVSlider", "setHighVSlider"})
        EXPECT_EQ(slider(name)->maximum(), 640) << name;
    pane->setUsePeakMode(0);
    EXPECT_EQ(slider("setInputFSlider")->maximum(), 600);
    // The labels at the slider's ends are its own span; the window shows in its own fields.
    EXPECT_EQ(label("displayHereMaxFInput"), "60");
    EXPECT_EQ(label("displayHereMiniFInput"), "0");
    EXPECT_EQ(label("displayHereHighFSlider"), "12.000");
    EXPECT_EQ(label("displayHereLowFSlider"), "8.000");

    // Choosing a data source shows its own title beside the pop-up.
    auto* source = view->findChild<QComboBox*>("popupVELMchannel");
    source->setCurrentIndex(1);
    emit source->activated(1);
    EXPECT_EQ(label("displayHereVELMdataChannel"), "CH 2 (R)");

    // The setup stepper shows another setup in all three displays.
    ::testing::internal::CaptureStdout();
    stepper("setSetCountX")->setValue(4);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("NSStepper 4\n"), std::string::npos);
    EXPECT_EQ(SetupNX.load(), 4);
    for (const char* name : {"displayHereSetupN", "displayHereSetupNinput", "displayHereSetupNstring"})
        EXPECT_EQ(label(name), "5") << name;
    pane->setSetupN(0);
    EXPECT_EQ(stepper("setSetCountX")->value(), 0);
    EXPECT_EQ(stepper("setSetMIDIchannel")->value(), 3);
    delete view;
    DeviceConfig = config;
    tlongX[0] = 0.0;
    MIDIchannelX[0] = 0;
    ProgramChangeXXX[0] = 0;
    VELMchannelX[0] = 0;
    UsePeakModeX[0] = 0;
}

TEST_F(PeakMidi, EveryPresetFollowsBothChannelsAcrossItsWindow)
{
    using namespace studio::testkit;
    resetAnalysis(256, 'r'); // 0.46875 Hz bins: a sine on a bin keeps its energy there
    struct Preset {
        int n;
        float low, high;
    } presets[] = {{1, 13, 30}, {2, 13, 30}, {3, 2, 12}, {4, 2, 12}, {5, 2, 40}, {6, 2, 40}};
    for (const Preset& p : presets) {
        tab().easyplaySetup(p.n);
        for (size_t s : {size_t(0), size_t(1)})
            tlongX[s] = 1000.0; // between two fills the engine waits
        ASSERT_FLOAT_EQ(LowFX[0].load(), p.low) << p.n;
        ASSERT_FLOAT_EQ(HighFX[1].load(), p.high) << p.n;
        // Near the low edge, in the middle and near the high edge, CH1 and CH2 apart.
        const int first = int(std::ceil(p.low / binWidth())) + 1, last = int(p.high / binWidth()) - 1;
        const int bins[3][2] = {{first, last}, {(first + last) / 2, first}, {last, (first + last) / 2}};
        for (const auto& b : bins) {
            fillChannel(1, sine(b[0] * binWidth(), 1000));
            fillChannel(2, sine(b[1] * binWidth(), 1000));
            // The setups play once more now that the new peaks are whole; the
            // engine's own thread may be the one to do it.
            for (size_t s : {size_t(0), size_t(1)})
                tsaveX[s] = mtimeatMIDIs() - 2000.0;
            tab().timerUpdate();
            std::vector<std::string> ons;
            for (int s = 0; s < 2; ++s) {
                const float f = float(b[s] * binWidth());
                EXPECT_FLOAT_EQ(InputFX[size_t(s)].load(), f) << "preset " << p.n << " setup " << s + 1;
                char on[8];
                std::snprintf(on, sizeof on, "9%d %02X", s,
                              int(SetMIDI::mapOutput(f, p.low, p.high, LowFNX[size_t(s)], HighFNX[size_t(s)], 0.0f)));
                ons.push_back(on);
            }
            EXPECT_EQ(missing(ons), std::vector<std::string>{})
                << "preset " << p.n << ": " << b[0] * binWidth() << " Hz on CH1, " << b[1] * binWidth() << " Hz on CH2";
        }
    }
    tab().easyplaySetup(0);
    resetAnalysis();
}

// The pane's steppers, typed names and the fields beside its read-outs, as
// a user operates them.
TEST_F(PeakMidi, PaneFieldsAndSteppersFollowTheShownSetup)
{
    if (!velmtest::haveDisplay())
        GTEST_SKIP() << "needs a display";
    QApplication app(argc, argv);
    const int config = DeviceConfig.exchange(3);
    SetupNX = 0;
    SetupPopupX = 0;
    const std::string name0 = strX[0];
    ::testing::internal::CaptureStdout();
    // Plain names, not a structured binding: the lambdas below capture view (Clang 14 refuses a binding there).
    const auto nib = velmtest::loadPaneNib<SetMIDI>("SetMIDI");
    QWidget* const view = nib.first;
    SetMIDI* const pane = nib.second;
    ::testing::internal::GetCapturedStdout();
    ASSERT_NE(pane, nullptr);
    MIDIchannelX[0] = 0;
    MIDIchannelX[1] = 5;
    auto stepper = [&](const char* name) { return view->findChild<QSpinBox*>(name); };
    auto label = [&](const char* name) { return view->findChild<QLabel*>(name)->text(); };
    auto type = [&](const char* name, const char* text) {
        auto* field = view->findChild<QLineEdit*>(name);
        ASSERT_NE(field, nullptr) << name;
        field->setText(QString::fromLatin1(text));
        emit field->editingFinished();
    };

    // Every setup shown moves the channel stepper to its own channel.
    stepper("setSetCountX")->setValue(1);
    EXPECT_EQ(stepper("setSetMIDIchannel")->value(), 5);
    stepper("setSetCountX")->setValue(0);
    EXPECT_EQ(SetupNX.load(), 0);
    EXPECT_EQ(stepper("setSetMIDIchannel")->value(), 0);
    EXPECT_EQ(label("displayHereMIDIchannel"), "1");

    // A typed name titles the setup and shows beside its field.
    type("SetupNstringField", "Drums");
    EXPECT_EQ(label("displayHereSetupNstring"), "Drums");
    EXPECT_EQ(view->findChild<QComboBox*>("popupSetupN")->itemText(0), "Drums");
    EXPECT_EQ(strX[0], "Drums");

    // The setup pop-up shows its longest name whole, also in a pane as
    // narrow as its layout lets it be.
    view->show();
    type("SetupNstringField", "Alpha waves setup");
    // Laid out as narrow as its layout lets it be, by the layout itself: the
    // window system answers a resize of a shown window when it likes.
    QApplication::processEvents();
    QLayout* layout = view->layout();
    ASSERT_NE(layout, nullptr);
    layout->activate();
    layout->setGeometry(QRect(0, 0, layout->minimumSize().width(), view->height()));
    auto* setups = view->findChild<QComboBox*>("popupSetupN");
    QStyleOptionComboBox option;
    option.initFrom(setups);
    const QRect field =
        setups->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, setups);
    const int textWidth = setups->fontMetrics().horizontalAdvance(QStringLiteral("Alpha waves setup"));
    EXPECT_GE(field.width(), textWidth) << "\"Alpha waves setup\" in a field " << field.width() << " wide";
    type("SetupNstringField", "Drums");

    // The brain-switch pop-up keeps the title it chose.
    auto* bs = view->findChild<QComboBox*>("popupBSchannel");
    bs->setCurrentIndex(3);
    emit bs->activated(3);
    EXPECT_EQ(BSchannelX[0].load(), 3);
    EXPECT_EQ(BSchannelXstr[0], "3");
    EXPECT_EQ(stepper("setSetBSCH")->value(), 3);

    // The fields beside the read-outs take what their pop-up offers.
    ProgramChangeXXX[0] = 0;
    struct Typed {
        const char* field;
        const char* text;
        std::function<bool()> holds;
    } typed[] = {
        {"InstrumentField", "violin", [] { return ProgramChangeXXX[0].load() == 40; }},
        {"InstrumentField", "no such instrument", [] { return ProgramChangeXXX[0].load() == 40; }},
        {"InstrumentField", "98", [] { return ProgramChangeXXX[0].load() == 98; }},
        {"VELMdataChannelField", "coherence ch 1 & ch 2",
         [] { return VELMchannelX[0].load() == 4 && UsePeakModeX[0].load() == 3; }},
        {"VELMdataChannelField", "2",
         [&] { return VELMchannelX[0].load() == 1 && label("displayHereVELMdataChannel") == "CH 2"; }},
        {"MaxFInputField", "33.37", [] { return HighFX[0].load() == 33.37f && InputFrequencyRangeX[0].load() == 10; }},
        {"MiniFInputField", "abc", [] { return LowFX[0].load() == 0.0f; }},
        {"SetupNField", "5", [] { return SetupNX.load() == 4 && setSoloX.load() == 0; }},
    };
    for (const auto& t : typed) {
        type(t.field, t.text);
        EXPECT_TRUE(t.holds()) << t.field << " = " << t.text;
    }
    EXPECT_EQ(view->findChild<QLineEdit*>("MaxFInputField")->text(), "33.4");
    EXPECT_EQ(view->findChild<QLineEdit*>("MiniFInputField")->text(), "0.0");

    // A typed bound of the frequency window is what the setup plays by in
    // every use-peak mode, and shows in the window's own fields; the labels
    // at the input slider's ends are the slider's span: the window in mode 1,
    // 0..60 otherwise.
    struct Ends {
        int mode;
        const char *high, *low;
    } ends[] = {{0, "60", "0"}, {1, "27.5", "3.3"}, {2, "60", "0"}, {3, "60", "0"}};
    for (const Ends& e : ends) {
        SCOPED_TRACE(e.mode);
        pane->setUsePeakMode(e.mode);
        type("MaxFInputField", "27.5");
        type("MiniFInputField", "3.3");
        EXPECT_EQ(HighFX[4].load(), 27.5f);
        EXPECT_EQ(LowFX[4].load(), 3.3f);
        EXPECT_EQ(label("displayHereHighFSlider"), "27.500");
        EXPECT_EQ(label("displayHereLowFSlider"), "3.300");
        EXPECT_EQ(view->findChild<QLineEdit*>("MaxFInputField")->text(), "27.5");
        EXPECT_EQ(label("displayHereMaxFInput"), e.high);
        EXPECT_EQ(label("displayHereMiniFInput"), e.low);
        auto* input = view->findChild<QSlider*>("setInputFSlider");
        EXPECT_EQ(input->maximum(), e.mode == 1 ? 275 : 600);
        EXPECT_EQ(input->minimum(), e.mode == 1 ? 33 : 0);
    }

    // A port by its title, in any case.
    auto* ports = view->findChild<QComboBox*>("popupMIDIport");
    ASSERT_GT(ports->count(), 0);
    const QString last = ports->itemText(ports->count() - 1);
    MIDIportXstr[4] = "none";
    type("MIDIoutPortField", last.toUpper().toLatin1().constData());
    EXPECT_EQ(MIDIportX[4].load(), ports->count() - 1);
    EXPECT_EQ(QString::fromStdString(MIDIportXstr[4]), last);

    delete view;
    DeviceConfig = config;
    for (int s : {0, 4}) {
        MIDIportX[size_t(s)] = probe;
        MIDIportXstr[size_t(s)] = "probe";
        UsePeakModeX[size_t(s)] = 0;
        LowFX[size_t(s)] = 0.0f;
        HighFX[size_t(s)] = 40.0f;
    }
    MIDIchannelX[1] = 0;
    ProgramChangeXXX[0] = 0;
    VELMchannelX[0] = 0;
    UsePeakModeX[0] = 0;
    BSchannelX[0] = 0;
    InputFrequencyRangeX[0] = 0;
    LowFX[0] = 0.0f;
    HighFX[0] = 40.0f;
    strX[0] = name0;
}
