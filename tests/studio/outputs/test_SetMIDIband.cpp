// Brain-rhythm MIDI: the band table and its note engine on a private JACK
// server whose probe destination the setups send to.
#include "studio/outputs/SetMIDIband.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "platform/appkit/Controls.h"
#include "studio/analysis/BSrectangle.h"
#include "studio/analysis/BrainSwitchTable.h"
#include "studio/analysis/NQ3DSpectrum.h"
#include "studio/analysis/NQFFT.h"
#include "studio/outputs/MidiOutput.h"
#include "studio/outputs/MidiTickThread.h"
#include "studio/outputs/RhythmMidiSetups.h"
#include "studio/outputs/SetMIDI.h"
#include "tests/studio/outputs/ProbeMidiTest.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using namespace studio;

namespace {

using velmtest::argc;
using velmtest::argv;

class RhythmMidi : public velmtest::ProbeMidiTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(restartWithProbe([] {
            band().setSetToDefault(2);
            band().sendsetMIDIRestart();
        }));
        for (auto& p : MIDIportEX)
            p = probe;
        probe_->drain(200);
    }
    void TearDown() override
    {
        for (auto& on : MIDIoutONEX)
            on = 0;
        setSoloBandX = 1;
        SetupBandNX = 0;
        startToSaveData = 0;
    }
    // Every tick here is the test's own, on this thread: all it sent is
    // before a marker sent after it, however late a loaded server passes the
    // notes on. Waiting for a quiet time instead ended the reading before
    // the first note came on a starved machine.
    std::vector<std::string> sent() { return sentSoFar(); }
    // The engine's tick itself runs on its thread; tests tick by hand.
    static SetMIDIband& band()
    {
        static SetMIDIband b; // a tab instance: no thread of its own
        return b;
    }
};

const std::vector<std::string> kDefaultNotes = {"90 00 00", "91 0A 00", "92 14 00", "93 1E 00",
                                                "94 28 00", "95 32 00", "96 3C 00", "97 46 00"};

} // namespace

TEST_F(RhythmMidi, DefaultSetupPlaysEightNotesEachPeriod)
{
    MIDIoutONEX[0] = 1;
    band().timerUpdate();
    EXPECT_DOUBLE_EQ(tlongEX[0].load(), 0.1) << "the default timing item";
    // Within the period nothing more. The last send is dated from the
    // clock, not from the time between two ticks, which a loaded machine
    // may stretch past any period.
    tsaveEX[0] = mtimeatMIDIs() + 600.0;
    band().timerUpdate();
    EXPECT_EQ(sentSoFar(), kDefaultNotes);
    tsaveEX[0] = mtimeatMIDIs() - 0.1; // a period ago
    band().timerUpdate();
    EXPECT_EQ(sentSoFar(), kDefaultNotes);
}

TEST_F(RhythmMidi, PeriodsOfTheTimingItems)
{
    struct Case {
        int item;
        double period;
    } cases[] = {{0, 0.0}, {1, 0.1}, {2, 0.2}, {3, 0.5}, {4, 1.0}, {5, -1.0}, {-1, -1.0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(rhythmPeriod(c.item), c.period) << c.item;
    // An index outside the table keeps the setup's period, one long enough
    // that no loaded machine gets from one call to the next past it.
    MIDIoutONEX[2] = 1;
    tlongEX[2] = 600.0;
    tsaveEX[2] = mtimeatMIDIs() - 1000.0;
    SendMIDItimingEX[2] = 9;
    band().sendMIDIbandData(2); // last sent long ago: sends
    band().sendMIDIbandData(2); // within its period: nothing
    EXPECT_DOUBLE_EQ(tlongEX[2].load(), 600.0);
    EXPECT_EQ(ons(sentSoFar()).size(), 8u);
    SendMIDItimingEX[2] = 0; // realtime: every tick
    band().sendMIDIbandData(2);
    band().sendMIDIbandData(2);
    EXPECT_EQ(ons(sentSoFar()).size(), 16u);
}

TEST_F(RhythmMidi, NotesOfBandValues)
{
    struct Case {
        float gain, value;
        int note, velocity;
    } cases[] = {{1, 64.25f, 64, 25}, {2, 32.125f, 64, 25}, {1, 0, 0, 0}, {1, 200, 200, 0},
                 {1, std::nanf(""), 0, 0}, {1, INFINITY, 0, 0}, {1e30f, 1e30f, 0, 0}, {1e4f, 1e4f, 1000000, 0}};
    for (const auto& c : cases) {
        int note = -1, velocity = -1;
        SetMIDIband::noteOfBand(c.gain, c.value, note, velocity);
        EXPECT_EQ(note, c.note) << c.gain << " x " << c.value;
        EXPECT_EQ(velocity, c.velocity) << c.gain << " x " << c.value;
    }
    MIDIoutONEX[0] = 1;
    bandOutX[0][0] = 64.25f;
    bandOutX[1][0] = 200.0f;
    band().timerUpdate();
    const auto notes = sent();
    ASSERT_EQ(notes.size(), 8u);
    EXPECT_EQ(notes[0], "90 40 19");
    EXPECT_EQ(notes[1], "91 7F 00") << "200 goes out as 127";
}

TEST_F(RhythmMidi, BrainSwitchModeDoublesTheCounts)
{
    setPauseX = 1; // no evaluation overwrites the block below
    {
        std::lock_guard lock(NQ3DSpectrum::blockMutex(0));
        peakSWfftCount[0].marker[3][0].value = 5;
    }
    MIDIoutONEX[0] = 1;
    ONInputEX[0] = 1;
    UsePeakModeEX[0] = 1;
    band().timerUpdate();
    EXPECT_FLOAT_EQ(bandOutX[2][0].load(), 10.0f);
    const auto lines = sentSoFar();
    ASSERT_GT(lines.size(), 2u);
    EXPECT_EQ(lines[2], "92 0A 00");
    // A source outside 0..9 computes nothing.
    VELMchannelEX[0] = 12;
    bandOutX[2][0] = 33.0f;
    tsaveEX[0] = 0.0;
    band().timerUpdate();
    EXPECT_FLOAT_EQ(bandOutX[2][0].load(), 33.0f);
    VELMchannelEX[0] = 0;
    UsePeakModeEX[0] = 0;
    ONInputEX[0] = 0;
    setPauseX = 0;
}

TEST_F(RhythmMidi, OffThenOnSendsOnlyChangedNotes)
{
    MIDIoutONEX[0] = 1;
    NoteOnOffEX[0] = 0;
    NoteOffOnEX[0] = 1;
    SendMIDItimingEX[0] = 0;
    band().timerUpdate();
    EXPECT_EQ(ons(sent()).size(), 7u) << "band 1's note 0 is the remembered note already";
    band().timerUpdate();
    EXPECT_TRUE(sent().empty());
    bandOutX[3][0] = 31.0f;
    band().timerUpdate();
    EXPECT_EQ(sent(), (std::vector<std::string>{"83 1E 00", "93 1F 00"}));
}

TEST_F(RhythmMidi, WhichSetupsPlay)
{
    band().timerUpdate();
    EXPECT_TRUE(sent().empty()) << "solo with no setup on";
    MIDIoutONEX[5] = 1;
    MIDIchannelBandX[0][5] = 9;
    band().timerUpdate();
    const auto five = sent();
    ASSERT_EQ(five.size(), 8u);
    EXPECT_EQ(five[0], "99 00 00") << "setup 6 plays although setup 1 is current";
    setSoloBandX = 0;
    tsaveEX[5] = 0.0;
    band().timerUpdate();
    EXPECT_TRUE(sent().empty()) << "solo off: only the current setup, which is off";
    MIDIoutONEX[0] = 1;
    band().timerUpdate();
    EXPECT_EQ(sent(), kDefaultNotes);
    MIDIchannelBandX[0][5] = 0;
}

TEST_F(RhythmMidi, DocumentSaveSilencesOnceThenWaits)
{
    MIDIoutONEX[0] = 1;
    band().timerUpdate();
    sent();
    startToSaveData = 1;
    band().timerUpdate();
    EXPECT_EQ(sent().size(), 2u * 8 * 128) << "setup 1 on and current: its 8 channels";
    std::this_thread::sleep_for(std::chrono::milliseconds(110));
    band().timerUpdate();
    EXPECT_TRUE(sent().empty());
}

// The engine thread sleeps while this says no: it must say yes whenever a
// tick would send, or change what a later tick sends.
TEST_F(RhythmMidi, EngineHasWorkOnlyWhenATickWouldDoSomething)
{
    band().timerUpdate(); // nothing on: the all-off of a later save is armed
    expectWork(band(), setSoloBandX, SetupBandNX, MIDIoutONEX,
               {
                   {1, 0, -1, false, "play all, nothing on"},
                   {1, 0, 100, true, "play all, a setup on"},
                   {0, 6, 6, true, "the current setup on"},
                   {0, 6, 2, false, "another setup on: not played"},
                   {0, -1, 2, false, "no current setup"},
               });
    // Nothing on: each save still silences the current setup's 8 channels.
    expectWorkAroundSaves(band(), [this](int save) { EXPECT_EQ(sent().size(), 8u * 128) << save; });
}

TEST_F(RhythmMidi, DisplayGainZeroGivesZero)
{
    const float before = displayGainX[0].load();
    displayGainX[0] = 0.0f;
    EXPECT_EQ(SetMIDIband::FFTband(0, 8, 12, 1), 0.0f);
    EXPECT_EQ(SetMIDIband::FFTband(-1, 8, 12, 1), 0.0f);
    EXPECT_EQ(SetMIDIband::FFTband(10, 8, 12, 1), 0.0f);
    displayGainX[0] = before;
}

TEST_F(RhythmMidi, SetThenCancelChangesNothingAndDefaultsAreRestored)
{
    SetupBandNX = 4;
    gainNoteX[4] = 2.5f;
    band().setSet(1);
    band().setCancel(1);
    EXPECT_FLOAT_EQ(gainNoteX[4].load(), 2.5f);
    gainNoteX[4] = 7.0f;
    band().setCancel(1);
    EXPECT_FLOAT_EQ(gainNoteX[4].load(), 2.5f);
    defaultRhythmSetup(4);
    EXPECT_FLOAT_EQ(gainNoteX[4].load(), 1.0f);
    EXPECT_FLOAT_EQ(gainNoteXZ[4].load(), 1.0f);
    EXPECT_FLOAT_EQ(HighFBandX[7][4].load(), 30.0f);
    struct Range {
        int index;
        float max;
    } ranges[] = {{0, 300}, {1, 200}, {2, 100}, {3, 50}, {4, 25}, {5, 10}, {6, 50}, {-1, 50}};
    for (const auto& r : ranges)
        EXPECT_EQ(rhythmSliderMaximum(r.index), r.max) << r.index;
}

TEST_F(RhythmMidi, EasyPlaySwitchesOnTheFirstTwoSetups)
{
    ::testing::internal::CaptureStdout();
    band().easyplaySetup(1);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(setSoloBandX.load(), 1);
    EXPECT_EQ(MIDIoutONEX[0].load(), 1);
    EXPECT_EQ(MIDIoutONEX[1].load(), 1);
    EXPECT_EQ(ONInputEX[1].load(), 1);
    EXPECT_EQ(VELMchannelEX[0].load(), 0);
    EXPECT_EQ(VELMchannelEX[1].load(), 1);
    ONInputEX[0] = 0;
    ONInputEX[1] = 0;
    VELMchannelEX[1] = 0;
}

TEST_F(RhythmMidi, TabClampsWhatIsTypedOrStepped)
{
    ::testing::internal::CaptureStdout();
    struct Setup {
        const char* typed;
        int setup;
    } typedSetups[] = {{"0", 0}, {"abc", 0}, {"129", 127}, {"5", 4}};
    for (const auto& c : typedSetups) {
        band().sendTextSetupNinputField(QString::fromLatin1(c.typed));
        EXPECT_EQ(SetupBandNX.load(), c.setup) << c.typed;
    }
    struct Step {
        int value, setup;
    } steps[] = {{128, 127}, {500, 127}, {-3, 0}, {7, 7}};
    for (const auto& c : steps) {
        band().SetCount(c.value);
        EXPECT_EQ(SetupBandNX.load(), c.setup) << c.value;
    }
    struct Channel {
        const char* typed;
        int stored;
    } channels[] = {{"0", 0}, {"-5", 0}, {"x", 0}, {"17", 15}, {"99", 15}, {"3", 2}};
    for (const auto& c : channels) {
        band().sendTextMIDIchannelField(2, QString::fromLatin1(c.typed));
        EXPECT_EQ(MIDIchannelBandX[2][7].load(), c.stored) << c.typed;
    }
    band().setMIDIchannelBand(2, 16); // a pop-up index above 15
    EXPECT_EQ(MIDIchannelBandX[2][7].load(), 15);
    ::testing::internal::GetCapturedStdout();
    // A setup name is kept whole, however long, its letters of two bytes too.
    const QString name = QString(510, QLatin1Char('a')) + QStringLiteral("\u00e9\u00e9") + QString(100, QLatin1Char('b'));
    std::string& stored = strEX[size_t(midiSetupIndex(SetupBandNX.load()))];
    const std::string before = stored;
    band().sendTextSetupNstringField(name);
    EXPECT_EQ(stored, name.toStdString());
    stored = before;
}

TEST_F(RhythmMidi, CoherenceSourceFollowsItsBrainSwitchesAndBack)
{
    SetupBandNX = 3;
    brainSWX[4].setFL(2, 6.0f);
    brainSWX[4].setFH(2, 9.0f);
    VELMchannelEX[3] = 4;
    band().setVELMchannel(4); // a coherence source: brain-switch mode
    EXPECT_EQ(UsePeakModeEX[3].load(), 1);
    EXPECT_FLOAT_EQ(LowFBandX[1][3].load(), 6.0f);
    EXPECT_FLOAT_EQ(HighFBandX[1][3].load(), 9.0f);
    band().changeHighFSlider(1, 9.5f); // an edge edit moves the switch's window
    EXPECT_FLOAT_EQ(brainSWX[4].FH(2), 9.5f);
    band().setUsePeakMode(0); // back: the band-power edges return
    EXPECT_FLOAT_EQ(LowFBandX[1][3].load(), 2.0f);
    EXPECT_FLOAT_EQ(HighFBandX[1][3].load(), 3.5f);
    VELMchannelEX[3] = 0;
}

TEST_F(RhythmMidi, ChoosingAPortOrSetupSilencesThePlayingSetups)
{
    constexpr size_t kOffs = 2u * 8 * 128;
    // Every note-off expected, however late a loaded JACK server passes them
    // on, then any more that come.
    auto offs = [this] {
        std::vector<std::string> lines;
        for (std::string l; lines.size() < kOffs && !(l = probe_->readLine(30000)).empty();)
            lines.push_back(l);
        for (auto& l : probe_->drain(300, 300))
            lines.push_back(l);
        return lines;
    };
    MIDIoutONEX[2] = 1;
    ::testing::internal::CaptureStdout();
    band().setMIDIport(probe);
    const auto port = offs();
    band().setSetupN(2);
    const auto setup = offs();
    ::testing::internal::GetCapturedStdout();
    // Setup 3 playing and setup 1 current, then setup 3 both playing and current.
    EXPECT_EQ(port.size(), kOffs);
    EXPECT_EQ(setup.size(), kOffs);
    EXPECT_TRUE(std::all_of(port.begin(), port.end(), [](const std::string& l) { return l[0] == '8'; }));
}

namespace {

// The tab as the nib builds it, and its SetMIDIband; what loading prints is
// dropped.
std::pair<std::unique_ptr<QWidget>, SetMIDIband*> loadTab()
{
    ::testing::internal::CaptureStdout();
    SetMIDIband::sharedSetMIDIband(); // the engine, made at start-up before any tab
    auto [view, pane] = velmtest::loadPaneNib<SetMIDIband>("SetMIDIband");
    ::testing::internal::GetCapturedStdout();
    return {std::unique_ptr<QWidget>(view), pane};
}

} // namespace

TEST_F(RhythmMidi, TheTabsSourceListFollowsTheDeviceLayout)
{
    if (!velmtest::haveDisplay())
        GTEST_SKIP() << "needs a display";
    QApplication app(argc, argv);
    const int layout = DeviceConfig.load();
    struct Case {
        int deviceConfig;
        QStringList items;
    } cases[] = {
        {0, {"CH 1", "-", "CH 1 Play only", "-", "-", "-", "-", "-"}},
        {1, {"CH 1 (L)", "CH 2 (R)", "CH 1 (L) Play only", "CH 2 (R) Play only", "Coherence", "Coherence Play only",
             "---", "---"}},
        {2, {"CH 1", "CH 2", "CH 3", "-", "Coherence CH 1 & CH 2", "--", "Coherence CH 1 & CH 3", "---"}},
        {3, {"CH 1", "CH 2", "CH 3", "CH 4", "Coherence CH 1 & CH 2", "Coherence CH 3 & CH 4", "Coherence CH 1 & CH 3",
             "Coherence CH 2 & CH 4", "Coherence CH 1 & CH 4", "Coherence CH 2 & CH 3"}},
        {9, {"CH 1", "CH 2", "CH 3", "CH 4", "Coherence CH 1 & CH 2", "Coherence CH 3 & CH 4", "Coherence CH 1 & CH 3",
             "Coherence CH 2 & CH 4", "Coherence CH 1 & CH 4", "Coherence CH 2 & CH 3"}},
    };
    for (const auto& c : cases) {
        DeviceConfig = c.deviceConfig;
        auto [view, pane] = loadTab();
        ASSERT_NE(pane, nullptr);
        auto* popup = view->findChild<QComboBox*>("popupVELMchannel");
        QStringList items;
        for (int i = 0; i < popup->count(); ++i)
            items << popup->itemText(i);
        EXPECT_EQ(items, c.items) << c.deviceConfig;
    }
    DeviceConfig = layout;
}

TEST_F(RhythmMidi, NoteFieldsShowTheGainTimesTheBandValue)
{
    if (!velmtest::haveDisplay())
        GTEST_SKIP() << "needs a display";
    QApplication app(argc, argv);
    auto [view, pane] = loadTab();
    ASSERT_NE(pane, nullptr);
    struct Case {
        float gain, value;
        const char* note;
    } cases[] = {{2.0f, 30.7f, "61"}, {1.0f, -2.7f, "-2"}, {0.5f, 9.0f, "4"}};
    for (const auto& c : cases) {
        pane->GainNoteSlider(1.0f);
        pane->bandSlider(2, c.value);
        pane->GainNoteSlider(c.gain);
        EXPECT_EQ(view->findChild<QLabel*>("bandNoteField3")->text(), QString::fromLatin1(c.note)) << c.value;
    }
}

TEST_F(RhythmMidi, EdgeSlidersStoreTheEdgeAndMoveTheBrainSwitchBox)
{
    if (!velmtest::haveDisplay())
        GTEST_SKIP() << "needs a display";
    QApplication app(argc, argv);
    auto [view, pane] = loadTab();
    ASSERT_NE(pane, nullptr);
    struct Box {
        int box;
        float PL, PH, FL, FH;
    };
    std::vector<Box> boxes;
    auto& handler = setBSrectangleHandler();
    const auto productHandler = handler;
    handler = [&](int box, float PL, float PH, float FL, float FH) { boxes.push_back({box, PL, PH, FL, FH}); };

    auto* low3 = view->findChild<QSlider*>("setLowFSlider3");
    auto* high3 = view->findChild<QSlider*>("setHighFSlider3");
    ASSERT_TRUE(low3 && high3);
    pane->setBSMaxFsliderpopup(3); // 50 Hz
    EXPECT_EQ(low3->maximum(), 5000);
    EXPECT_FLOAT_EQ(platform::appkit::floatValue(low3), LowFBandX[2][0].load()); // the slider shows the edge

    // Band-power mode: the slider stores the edge and shows it; no switch moves.
    const BrainSwitchRecord before = brainSWX[0];
    low3->setValue(725); // 7.25 Hz, as a drag sends it
    EXPECT_FLOAT_EQ(LowFBandX[2][0].load(), 7.25f);
    EXPECT_FLOAT_EQ(view->findChild<QLabel*>("displayHereLowFSlider3")->text().toFloat(), 7.25f);
    EXPECT_EQ(brainSWX[0].FL(3), before.FL(3));
    EXPECT_TRUE(boxes.empty());

    // Brain-switch mode on a coherence source: switch BS3 of that record
    // takes the edge and box 6 moves to the switch's window.
    VELMchannelEX[0] = 5;
    UsePeakModeEX[0] = 1;
    brainSWX[5].setPL(3, 10.0f);
    brainSWX[5].setPH(3, 60.0f);
    brainSWX[5].setFL(3, 4.0f);
    high3->setValue(1250);
    EXPECT_FLOAT_EQ(brainSWX[5].FH(3), 12.5f);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].box, 6);
    EXPECT_FLOAT_EQ(boxes[0].PL, 10.0f);
    EXPECT_FLOAT_EQ(boxes[0].PH, 60.0f);
    EXPECT_FLOAT_EQ(boxes[0].FL, 4.0f);
    EXPECT_FLOAT_EQ(boxes[0].FH, 12.5f);

    // Typed edges show with three decimals; letters are 0 Hz.
    auto* field = view->findChild<QLineEdit*>("LowFSliderField3");
    struct Typed {
        const char* text;
        float stored;
        const char* shown;
    } typed[] = {{"7.25", 7.25f, "7.250"}, {"abc", 0.0f, "0.000"}, {"12", 12.0f, "12.000"}};
    for (const auto& t : typed) {
        field->setText(QString::fromLatin1(t.text));
        emit field->editingFinished();
        EXPECT_FLOAT_EQ(LowFBandX[2][0].load(), t.stored) << t.text;
        EXPECT_EQ(field->text(), QString::fromLatin1(t.shown)) << t.text;
    }
    EXPECT_EQ(boxes.size(), 4u); // each typed edge moved the box too
    EXPECT_FLOAT_EQ(boxes.back().FL, 12.0f);

    // A narrower range leaves a wider edge as it is, the knob at its end.
    pane->setBSMaxFsliderpopup(5); // 10 Hz
    EXPECT_EQ(high3->maximum(), 1000);
    EXPECT_EQ(high3->value(), 1000);
    EXPECT_FLOAT_EQ(HighFBandX[2][0].load(), 12.5f);
    EXPECT_EQ(boxes.size(), 4u); // showing moves nothing

    pane->setBSMaxFsliderpopup(3);
    VELMchannelEX[0] = 0;
    UsePeakModeEX[0] = 0;
    handler = productHandler;
    defaultRhythmSetup(0);
}

// Choosing a setup in the tab by any of its ways leaves only that setup
// playing; a typed number is one of them.
TEST_F(RhythmMidi, ATypedSetupNumberEndsPlayAll)
{
    if (!velmtest::haveDisplay())
        GTEST_SKIP() << "needs a display";
    QApplication app(argc, argv);
    auto [view, pane] = loadTab();
    ASSERT_NE(pane, nullptr);
    auto* solo = view->findChild<QAbstractButton*>("setSolo");
    auto* field = view->findChild<QLineEdit*>("SetupNinputField");
    ASSERT_NE(solo, nullptr);
    ASSERT_NE(field, nullptr);
    ::testing::internal::CaptureStdout();
    pane->setSolo(1);
    ASSERT_EQ(setSoloBandX.load(), 1);
    ASSERT_TRUE(solo->isChecked());
    field->setText(QStringLiteral("3"));
    emit field->editingFinished();
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(SetupBandNX.load(), 2);
    EXPECT_EQ(setSoloBandX.load(), 0);
    EXPECT_FALSE(solo->isChecked());
}

// The setup pop-up shows its longest name whole, also in a tab as narrow as
// its layout lets it be.
TEST_F(RhythmMidi, TheSetupPopUpKeepsItsLongestNameWhole)
{
    if (!velmtest::haveDisplay())
        GTEST_SKIP() << "needs a display";
    QApplication app(argc, argv);
    auto [view, pane] = loadTab();
    ASSERT_NE(pane, nullptr);
    auto* name = view->findChild<QLineEdit*>("SetupNstringField");
    auto* setups = view->findChild<QComboBox*>("popupSetupN");
    ASSERT_NE(name, nullptr);
    ASSERT_NE(setups, nullptr);
    const std::string before = strEX[size_t(midiSetupIndex(SetupBandNX.load()))];
    view->show();
    ::testing::internal::CaptureStdout();
    name->setText(QStringLiteral("Alpha and theta waves setup"));
    emit name->editingFinished();
    ::testing::internal::GetCapturedStdout();
    // Laid out as narrow as its layout lets it be, by the layout itself: the
    // window system answers a resize of a shown window when it likes.
    QApplication::processEvents();
    QLayout* layout = view->layout();
    ASSERT_NE(layout, nullptr);
    layout->activate();
    layout->setGeometry(QRect(0, 0, layout->minimumSize().width(), view->height()));
    QStyleOptionComboBox option;
    option.initFrom(setups);
    const QRect field =
        setups->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, setups);
    const int textWidth = setups->fontMetrics().horizontalAdvance(QStringLiteral("Alpha and theta waves setup"));
    EXPECT_GE(field.width(), textWidth) << "a field " << field.width() << " wide";
    strEX[size_t(midiSetupIndex(SetupBandNX.load()))] = before;
}

// A tab whose init comes before the shared instance's (no start-up in this
// process) does not become the engine: the tab goes with its window, and the
// engine thread plays on. Its memory is written over to show a thread still
// reading it.
TEST_F(RhythmMidi, TheEngineOutlivesATabLoadedBeforeIt)
{
    if (!velmtest::haveDisplay())
        GTEST_SKIP() << "needs a display";
    QApplication app(argc, argv);
    {
        ::testing::internal::CaptureStdout();
        auto [view, pane] = velmtest::loadPaneNib<SetMIDIband>("SetMIDIband");
        ::testing::internal::GetCapturedStdout();
        ASSERT_NE(pane, nullptr);
        delete view;
    }
    std::vector<std::unique_ptr<char[]>> reuse;
    for (int i = 0; i < 4096; ++i) { // more than the whole window's widgets took
        reuse.emplace_back(new char[sizeof(SetMIDIband)]);
        std::memset(reuse.back().get(), 0xA5, sizeof(SetMIDIband));
    }
    for (auto& p : MIDIportEX)
        p = probe;
    setSoloBandX = 1;
    MIDIoutONEX[0] = 1;
    MidiTickThread::wakeAll();
    // The engine plays every tenth of a second: its first period's notes.
    std::vector<std::string> notes;
    for (std::string l; notes.size() < kDefaultNotes.size() && !(l = probe_->readLine(20000)).empty();)
        if (l[0] == '9')
            notes.push_back(l);
    MIDIoutONEX[0] = 0;
    EXPECT_EQ(notes, kDefaultNotes);
}
