// Both MIDI tabs' port control on a private JACK server whose destinations
// are two listeners, "A" and "DLSMusicDevice", and our own "VELM".
#include "studio/outputs/MidiPortControl.h"

#include "studio/outputs/MidiOutput.h"
#include "studio/outputs/RhythmMidiSetups.h"
#include "studio/outputs/SetMIDI.h"
#include "studio/outputs/SetMIDIband.h"
#include "studio/shell/MidiWiring.h"
#include "studio/shell/NQAppController.h"
#include "tests/support/MidiTestKit.h"

#include <QApplication>
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include "tests/studio/outputs/ProbeMidiTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <future>
#include <map>
#include <thread>

using namespace studio;

namespace {

class PortControl : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(jack_.running()) << jack_.log();
        a_ = std::make_unique<velmtest::MidiListener>("--virtual", "A");
        ASSERT_TRUE(a_->ready());
        dls_ = std::make_unique<velmtest::MidiListener>("--virtual", "DLSMusicDevice");
        ASSERT_TRUE(dls_->ready());
        for (int s = 0; s < kMidiSetups; ++s) {
            MIDIoutONX[size_t(s)] = 0;
            MIDIoutONEX[size_t(s)] = 0;
        }
        SetMIDI::sharedSetMIDI()->sendsetMIDIRestart();
        ASSERT_EQ(findPortCountE.load(), 3);
    }

    velmtest::JackServer jack_;
    velmtest::MidiClientOfThisServer client_;
    std::unique_ptr<velmtest::MidiListener> a_, dls_;
};

} // namespace

TEST_F(PortControl, DestinationNamesAndStoredNamesBecomeIndexes)
{
    auto names = strMIDIport();
    ASSERT_EQ(names.size(), 24u);
    EXPECT_EQ(names[0], "A");
    EXPECT_EQ(names[1], "DLSMusicDevice:1");
    for (size_t i = 2; i < 24; ++i)
        EXPECT_EQ(names[i], "VELM") << i;

    MIDIportXstr[0] = "DLSMusicDevice:1";
    MIDIportXstr[1] = "nowhere";
    MIDIportXstr[2] = "A";
    MIDIportEXstr[7] = "A";
    SetMIDI::sharedSetMIDI()->convertPortNameToInt();
    SetMIDIband::sharedSetMIDIband()->convertPortNameToInt();
    EXPECT_EQ(MIDIportX[0].load(), 1);
    EXPECT_EQ(MIDIportX[1].load(), 2) << "an unmatched name takes the last destination";
    EXPECT_EQ(MIDIportX[2].load(), 0);
    EXPECT_EQ(MIDIportX[3].load(), 2) << "\"VELM\" is our destination, listed last";
    EXPECT_EQ(MIDIportEX[7].load(), 0);

    MIDIportX[9] = 5;
    EXPECT_EQ(SetMIDI::sharedSetMIDI()->midiPortReturn(9), 0) << "a stored port past the list sends to 0";
    EXPECT_EQ(SetMIDI::sharedSetMIDI()->midiPortReturn(-1), 0);
}

// A restart from either tab builds again the engine both share, which
// forgets the first setups' ports: the setups of both tabs find their stored
// ports again by name (the destinations A, "DLSMusicDevice:1", "VELM").
TEST_F(PortControl, ARestartFromEitherTabFindsEveryTabsPortsByName)
{
    MIDIportXstr[0] = "VELM";
    MIDIportXstr[1] = "DLSMusicDevice:1";
    MIDIportEXstr[0] = "DLSMusicDevice:1";
    MIDIportEXstr[1] = "VELM";
    struct Case {
        const char* tab;
        MidiPortControl* control;
    } cases[] = {{"brain peak", SetMIDI::sharedSetMIDI()}, {"brain rhythm", SetMIDIband::sharedSetMIDIband()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        ::testing::internal::CaptureStdout();
        c.control->sendsetMIDIRestart();
        ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(findPortCountE.load(), 3);
        EXPECT_EQ(MIDIportX[0].load(), 2);
        EXPECT_EQ(MIDIportX[1].load(), 1);
        EXPECT_EQ(MIDIportEX[0].load(), 1);
        EXPECT_EQ(MIDIportEX[1].load(), 2);
    }
}

TEST_F(PortControl, PopupsListDestinationsAndSetups)
{
    if (!velmtest::haveDisplay())
        GTEST_SKIP() << "needs a display";
    QApplication app(velmtest::argc, velmtest::argv);
    SetMIDI& tab = *SetMIDI::sharedSetMIDI();
    QComboBox ports, setups;
    tab.popupMIDIport = &ports;
    tab.popupSetupN = &setups;
    tab.setGetOutMIDIPort();
    ASSERT_EQ(ports.count(), 3);
    EXPECT_EQ(ports.itemText(1), "DLSMusicDevice:1");
    EXPECT_EQ(ports.itemText(2), "VELM");
    SetupNX = 41;
    tab.setGetSetup();
    ASSERT_EQ(setups.count(), 128);
    EXPECT_EQ(setups.itemText(0), "1");
    EXPECT_EQ(setups.itemText(127), "128");
    EXPECT_EQ(setups.currentIndex(), 41);
    SetupNX = 0;
    tab.popupMIDIport = nullptr;
    tab.popupSetupN = nullptr;
}

TEST_F(PortControl, PeakShutdownSilencesSetupsThatAreOnAndTheCurrentOne)
{
    MIDIoutONX[2] = 1;
    MIDIchannelX[2] = 3;
    MIDIportX[2] = 0; // A
    SetupNX = 6;
    MIDIchannelX[6] = 4;
    MIDIportX[6] = 5; // past the list: port 0 as well
    SetMIDI::sharedSetMIDI()->sendMidiShutDown();
    std::map<std::string, int> counts;
    for (const auto& l : a_->drain(500))
        ++counts[l.substr(0, 2)];
    EXPECT_EQ(counts["83"], 128);
    EXPECT_EQ(counts["84"], 128);
    EXPECT_EQ(counts.size(), 2u);
    EXPECT_TRUE(dls_->drain(200).empty());

    ::testing::internal::CaptureStdout();
    SetMIDI::sharedSetMIDI()->sendMidiShutDownALL();
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(a_->drain(500).size(), 128u) << "only the setups that are on";
    SetupNX = 0;
    MIDIoutONX[2] = 0;
}

TEST_F(PortControl, RhythmShutdownSilencesEveryBandChannel)
{
    MIDIoutONEX[3] = 1;
    MIDIportEX[3] = 1; // DLSMusicDevice
    SetupBandNX = 9;
    MIDIportEX[9] = 1;
    for (int b = 0; b < kRhythmBands; ++b) {
        MIDIchannelBandX[size_t(b)][3] = b;
        MIDIchannelBandX[size_t(b)][9] = 8 + b;
    }
    SetMIDIband::sharedSetMIDIband()->sendMidiShutDown();
    std::map<std::string, int> perChannel;
    size_t total = 0;
    for (const auto& l : dls_->drain(800)) {
        ++perChannel[l.substr(0, 2)];
        ++total;
    }
    EXPECT_EQ(total, 2u * 8 * 128);
    EXPECT_EQ(perChannel.size(), 16u);
    EXPECT_EQ(perChannel["80"], 128);
    EXPECT_EQ(perChannel["8F"], 128);
    MIDIoutONEX[3] = 0;
    SetupBandNX = 0;
}

TEST_F(PortControl, TemporaryOffsKeepTheFirstOnFlags)
{
    SetMIDI& tab = *SetMIDI::sharedSetMIDI();
    MIDIoutONX[1] = 1;
    MIDIoutONX[5] = 1;
    tab.sendMidiTemporalyOFF();
    EXPECT_EQ(setToOff.load(), 1);
    EXPECT_EQ(MIDIoutONX[1].load(), 0);
    MIDIoutONX[7] = 1; // switched on while off: kept by the back-on
    tab.sendMidiTemporalyOFF();
    tab.sendMidiBackON();
    EXPECT_EQ(setToOff.load(), 0);
    for (int s = 0; s < kMidiSetups; ++s)
        EXPECT_EQ(MIDIoutONX[size_t(s)].load(), (s == 1 || s == 5 || s == 7) ? 1 : 0) << s;
    a_->drain(300);
    for (int s = 0; s < kMidiSetups; ++s)
        MIDIoutONX[size_t(s)] = 0;
}

TEST_F(PortControl, RhythmEngineEndsTheNotesOfASetupThatStopsPlaying)
{
    SetMIDIband& tab = *SetMIDIband::sharedSetMIDIband(); // its engine runs
    const int solo = setSoloBandX.load();
    struct Case {
        const char* how;
        int playAll;
        void (*stop)();
    } cases[] = {
        {"output switched off", 1, [] { MIDIoutONEX[3] = 0; }},
        {"moved to another destination", 1, [] { MIDIportEX[3] = 1; }},
        {"no longer the one current setup", 0, [] { SetupBandNX = 4; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        setSoloBandX = c.playAll;
        SetupBandNX = 3;
        MIDIportEX[3] = 0; // A
        MIDIoutONEX[3] = 1;
        tab.sendMidiOutOn(60, 50, 3, 2, 0, 0);
        tab.sendMidiOutOn(61, 50, 3, 2, 0, 0);
        tab.sendMidiOutOn(62, 50, 3, 9, 0, 0);
        tab.sendMidiOutOff(61, 3, 2, 0, 0); // ended already: not again
        EXPECT_EQ(a_->drain(300).size(), 4u) << "nothing ends while the setup plays";
        c.stop();
        auto ended = a_->drain(300); // on the destination they sound on
        std::sort(ended.begin(), ended.end());
        EXPECT_EQ(ended, (std::vector<std::string>{"82 3C 00", "89 3E 00"}));
    }
    MIDIoutONEX[3] = 0;
    SetupBandNX = 0;
    setSoloBandX = solo;
}

TEST_F(PortControl, EachEngineEndsOnlyItsOwnNotesAndQuittingEndsAll)
{
    SetMIDIband::sharedSetMIDIband(); // its engine runs; its setup 3 is off
    // The peak tab's setup 3 leaves a note sounding on A.
    SetMIDI::sharedSetMIDI()->sendMidiOutOn(70, 40, 3, 5, 0, 0);
    EXPECT_EQ(a_->drain(300), std::vector<std::string>{"95 46 28"});
    releaseAllMidiNotes();
    EXPECT_EQ(a_->drain(300), std::vector<std::string>{"85 46 00"});
    EXPECT_EQ(releaseAllMidiNotes(), 0);
}

TEST_F(PortControl, AServerThatStopsAnsweringLeavesMidiOffAndTheCallerFree)
{
    if (!velmtest::haveDisplay())
        GTEST_SKIP() << "needs a display";
    QApplication app(velmtest::argc, velmtest::argv);
    SetMIDI& tab = *SetMIDI::sharedSetMIDI();
    QComboBox ports;
    tab.popupMIDIport = &ports;
    // The restart and the listing talk to the server; a hang shows as a
    // restart that never returns (far past the layer's own deadline).
    jack_.pause();
    auto restart = std::async(std::launch::async, [&tab] {
        ::testing::internal::CaptureStdout();
        tab.sendsetMIDIRestart();
        return ::testing::internal::GetCapturedStdout();
    });
    ASSERT_EQ(restart.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "the restart hangs";
    const std::string printed = restart.get();
    EXPECT_EQ(findPortCountE.load(), 0);
    EXPECT_NE(printed.find(kMidiServerStalled), std::string::npos) << printed;
    // Said in place of a port, never listed as one that could be chosen.
    EXPECT_EQ(ports.count(), 0);
    EXPECT_EQ(ports.placeholderText().toStdString(), kPortsWhileMidiOff);
    EXPECT_EQ(ports.toolTip().toStdString(), kMidiServerStalled);
    MidiOutOn(60, 64, 0, 0, 0, 0); // goes nowhere, holds nothing
    releaseAllMidiNotes();

    // Once the server answers again, a restart brings MIDI back.
    jack_.resume();
    ::testing::internal::CaptureStdout();
    for (int i = 0; i < 100 && findPortCountE.load() != 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the stalled calls end first
        tab.sendsetMIDIRestart();
    }
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(findPortCountE.load(), 3);
    EXPECT_EQ(ports.itemText(0).toStdString(), "A");
    EXPECT_STREQ(midiServerProblem(), "");
    MidiOutOn(60, 64, 0, 0, 0, 0);
    EXPECT_EQ(a_->readLine(), "90 3C 40");
    tab.popupMIDIport = nullptr;
}

// Waits, the event loop running, until done() holds (30 s at most).
template <class Done>
bool waitFor(Done done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

namespace {

// A MIDI pane as the user sees it: its port list, output switch and port line.
struct Pane {
    const char* name;
    QWidget* view;
    QComboBox* ports() const { return view->findChild<QComboBox*>("popupMIDIport"); }
    QAbstractButton* on() const { return view->findChild<QAbstractButton*>("setMIDIoutON"); }
    std::string display() const { return view->findChild<QLabel*>("displayHereMIDIoutPort")->text().toStdString(); }
    bool saysOff() const
    {
        return ports()->count() == 0 && ports()->placeholderText() == kPortsWhileMidiOff &&
               ports()->toolTip() == kMidiServerGone && !on()->isEnabled() && display() == kMidiServerGone;
    }
    // MIDI runs on a server where a destination named name is listed.
    bool lists(const char* destination) const
    {
        return on()->isEnabled() && ports()->findText(destination) >= 0 && display() != kMidiServerGone;
    }
};

// Both MIDI panes as the preferences open them, with the outputs wired;
// what the opening printed is kept for the tests that read it.
struct BothPanes {
    QWidget* peakView;
    SetMIDI* peak;
    QWidget* bandView;
    SetMIDIband* band;
    std::string printed;
};
BothPanes openBothPanes()
{
    ::testing::internal::CaptureStdout();
    auto [peakView, peak] = velmtest::loadPaneNib<SetMIDI>("SetMIDI");
    auto [bandView, band] = velmtest::loadPaneNib<SetMIDIband>("SetMIDIband");
    wireMidiOutputs();
    return {peakView, peak, bandView, band, ::testing::internal::GetCapturedStdout()};
}

// A way a user brings MIDI back: the MIDI menu's MIDI Out ON, or a pane's Reset MIDI.
struct Way {
    const char* name;
    const char* id; // the test's name for it
    std::function<void(QWidget* peakView)> bringBack;
};
const Way kWaysBack[] = {
    {"MIDI Out ON of the MIDI menu", "MidiOutOnOfTheMidiMenu", [](QWidget*) { NQAppController::sharedNQAppController().setONMIDIout(); }},
    {"Reset MIDI of the pane", "ResetMidiOfThePane", [](QWidget* peakView) { peakView->findChild<QAbstractButton*>("setResetMIDI")->click(); }},
};
void PrintTo(const Way& way, std::ostream* out) { *out << way.name; }

// Brings MIDI back the way given; then both panes list the listener's
// destination "B" and a note played there reaches it.
void bringBackAndPlayTo(const Way& way, QWidget* peakView, const Pane (&panes)[2], velmtest::MidiListener& b)
{
    ::testing::internal::CaptureStdout();
    way.bringBack(peakView);
    ::testing::internal::GetCapturedStdout();
    EXPECT_STREQ(midiServerProblem(), "");
    for (const Pane& p : panes)
        EXPECT_TRUE(waitFor([&] { return p.lists("B"); })) << p.name;
    const auto names = strMIDIport();
    const int index = int(std::find(names.begin(), names.end(), "B") - names.begin());
    ASSERT_LT(index, findPortCountE.load());
    MidiOutOn(60, 64, 0, 0, index, 0);
    EXPECT_EQ(b.readLine(), "90 3C 40");
}

} // namespace

// The server ends: MIDI is off and the panes say what brings it back. Once
// another server runs, either way a user would take brings MIDI back onto
// it; each way is tried after a server of its own ended.
TEST_F(PortControl, AServerThatEndsLeavesMidiOffUntilBroughtBackOnAServerAgain)
{
    if (!velmtest::haveDisplay())
        GTEST_SKIP() << "needs a display";
    QApplication app(velmtest::argc, velmtest::argv);
    const auto [peakView, peak, bandView, band, printed] = openBothPanes();
    ASSERT_NE(peak, nullptr);
    ASSERT_NE(band, nullptr);
    const Pane panes[] = {{"brain peak", peakView}, {"brain rhythm", bandView}};
    for (const Pane& p : panes)
        ASSERT_TRUE(p.on()->isEnabled()) << p.name;
    QAbstractButton* reset = peakView->findChild<QAbstractButton*>("setResetMIDI");
    ASSERT_NE(reset, nullptr);

    std::unique_ptr<velmtest::JackServer> again; // the server that runs after the first
    std::unique_ptr<velmtest::MidiListener> b;
    int round = 0;
    for (const Way& way : kWaysBack) {
        SCOPED_TRACE(way.name);
        // The server ends: MIDI is off, said once on standard output and on both panes.
        ::testing::internal::CaptureStdout();
        a_.reset();
        dls_.reset();
        b.reset();
        if (again)
            again->kill();
        else
            jack_.kill();
        const bool off = waitFor([] { return std::string(midiServerProblem()) == kMidiServerGone; });
        MidiOutOn(60, 64, 0, 0, 0, 0); // goes nowhere at once
        const std::string printed = ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(off);
        EXPECT_NE(printed.find(std::string("MIDI: ") + kMidiServerGone), std::string::npos) << printed;
        EXPECT_EQ(printed.find("some are lost"), std::string::npos) << printed;
        for (const Pane& p : panes)
            EXPECT_TRUE(waitFor([&] { return p.saysOff(); })) << p.name;
        // What is said names both ways back by the titles the user sees.
        EXPECT_TRUE(QString::fromUtf8(kMidiServerGone).contains("MIDI Out ON in the MIDI menu"));
        EXPECT_TRUE(QString::fromUtf8(kMidiServerGone).contains(reset->text()));

        // A server runs again: the way brings MIDI back onto it.
        again = std::make_unique<velmtest::JackServer>("velm-test-again-" + std::to_string(::getpid()) + "-" +
                                                       std::to_string(round++));
        ASSERT_TRUE(again->running()) << again->log();
        b = std::make_unique<velmtest::MidiListener>("--virtual", "B");
        ASSERT_TRUE(b->ready());
        bringBackAndPlayTo(way, peakView, panes, *b);
    }
    // The client leaves this server before it ends.
    disposeMidiClient();
    b.reset();
    delete peakView;
    delete bandView;
}

// A pane first opened after its server ended needs no more width than one
// opened while MIDI ran: the port pop-up says MIDI is off in place of a port
// and the reason is said whole beside it, in as many lines as it takes, so
// the preferences' scroller shows the pane without a sideways scroll bar.
TEST_F(PortControl, APaneFirstOpenedAfterItsServerEndedReadsWhole)
{
    if (!velmtest::haveDisplay())
        GTEST_SKIP() << "needs a display";
    QApplication app(velmtest::argc, velmtest::argv);
    const char* const nibs[] = {"SetMIDI", "SetMIDIband"};
    std::map<std::string, int> widthWhileOn;
    ::testing::internal::CaptureStdout();
    for (const char* nib : nibs) {
        std::unique_ptr<QWidget> view(platform::appkit::loadNibNamed(QString::fromLatin1(nib), nullptr));
        ASSERT_NE(view, nullptr) << nib;
        widthWhileOn[nib] = view->minimumSizeHint().width();
    }
    ::testing::internal::GetCapturedStdout();
    a_.reset();
    dls_.reset();
    jack_.kill();
    ASSERT_TRUE(waitFor([] { return std::string(midiServerProblem()) == kMidiServerGone; }));

    for (const char* nib : nibs) {
        SCOPED_TRACE(nib);
        ::testing::internal::CaptureStdout();
        QScrollArea scroller;
        scroller.setWidgetResizable(true);
        scroller.setWidget(platform::appkit::loadNibNamed(QString::fromLatin1(nib), nullptr));
        ::testing::internal::GetCapturedStdout();
        ASSERT_NE(scroller.widget(), nullptr);
        const Pane pane{nib, scroller.widget()};
        EXPECT_TRUE(waitFor([&] { return pane.saysOff(); }));
        EXPECT_LE(pane.view->minimumSizeHint().width(), widthWhileOn[nib]);
        // Shown as wide as the pane needed with MIDI on.
        scroller.resize(widthWhileOn[nib] + scroller.verticalScrollBar()->sizeHint().width() +
                            2 * scroller.frameWidth(),
                        400);
        scroller.show();
        QApplication::processEvents();
        EXPECT_FALSE(scroller.horizontalScrollBar()->isVisible());
        EXPECT_LE(pane.ports()->geometry().right(), pane.view->width());
        auto* why = pane.view->findChild<QLabel*>("displayHereMIDIoutPort");
        EXPECT_LE(why->mapTo(pane.view, QPoint(why->width(), 0)).x(), pane.view->width());
        EXPECT_GE(why->height(), why->heightForWidth(why->width())) << "the reason is cut";
    }
}

// A user restarts the one server they have, under its own name, again and
// again: after each start MIDI Out ON brings MIDI back and a note is heard.
// The JACK library drops every client of the process at each new server, so
// each restart must build on a clean slate, however many came before.
TEST_F(PortControl, MidiOutOnBringsMidiBackAfterEachOfTenServerRestarts)
{
    if (!velmtest::haveDisplay())
        GTEST_SKIP() << "needs a display";
    QApplication app(velmtest::argc, velmtest::argv);
    const auto [peakView, peak, bandView, band, printed] = openBothPanes();
    ASSERT_NE(peak, nullptr);
    ASSERT_NE(band, nullptr);
    const Pane panes[] = {{"brain peak", peakView}, {"brain rhythm", bandView}};
    const std::string name = jack_.name();
    std::unique_ptr<velmtest::JackServer> server;
    std::unique_ptr<velmtest::MidiListener> b;
    for (int restart = 1; restart <= 10; ++restart) {
        SCOPED_TRACE("restart " + std::to_string(restart));
        a_.reset();
        dls_.reset();
        b.reset();
        // The ended server's object goes before the next one of its name
        // starts: where the tests share /dev/shm it removes its files by name.
        if (server) {
            server->kill();
            server.reset();
        } else {
            jack_.kill();
        }
        ASSERT_TRUE(waitFor([] { return std::string(midiServerProblem()) == kMidiServerGone; }));
        server = std::make_unique<velmtest::JackServer>(name);
        ASSERT_TRUE(server->running()) << server->log();
        b = std::make_unique<velmtest::MidiListener>("--virtual", "B");
        ASSERT_TRUE(b->ready());
        ASSERT_NO_FATAL_FAILURE(bringBackAndPlayTo(kWaysBack[0], peakView, panes, *b));
        if (HasFailure())
            break;
    }
    disposeMidiClient();
    b.reset();
    delete peakView;
    delete bandView;
}

// No server runs as MIDI starts: MIDI is off. Once a server runs, either way
// a user would take builds MIDI on it, as after a server ended. Each way in a
// process of its own, whose first MIDI start finds no server.
class PortControlWithNoServerAtStart : public ::testing::TestWithParam<Way> {};

TEST_P(PortControlWithNoServerAtStart, MidiComesUpOnceAServerRuns)
{
    if (!velmtest::haveDisplay())
        GTEST_SKIP() << "needs a display";
    if (runMIDI.load() != 0)
        GTEST_SKIP() << "needs a process whose MIDI has not started yet";
    velmtest::privateJackWorld(); // while the process has one thread
    const std::string server = "velm-test-later-" + std::to_string(::getpid());
    ::setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
    ::setenv("JACK_NO_START_SERVER", "1", 1);
    QApplication app(velmtest::argc, velmtest::argv);
    const auto [peakView, peak, bandView, band, printed] = openBothPanes();
    ASSERT_NE(peak, nullptr);
    ASSERT_NE(band, nullptr);
    ASSERT_EQ(runMIDI.load(), 1) << "the panes' first opening starts MIDI";
    EXPECT_EQ(findPortCountE.load(), 0);
    EXPECT_NE(printed.find("no MIDI backend"), std::string::npos) << printed;
    const Pane panes[] = {{"brain peak", peakView}, {"brain rhythm", bandView}};

    // While still no server runs, the way changes nothing and breaks nothing.
    ::testing::internal::CaptureStdout();
    GetParam().bringBack(peakView);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(findPortCountE.load(), 0);
    MidiOutOn(60, 64, 0, 0, 0, 0); // goes nowhere

    velmtest::JackServer jack(server);
    ASSERT_TRUE(jack.running()) << jack.log();
    velmtest::MidiClientOfThisServer client; // leaves the server before it ends
    velmtest::MidiListener b("--virtual", "B");
    ASSERT_TRUE(b.ready());
    bringBackAndPlayTo(GetParam(), peakView, panes, b);
    disposeMidiClient();
    delete peakView;
    delete bandView;
}

INSTANTIATE_TEST_SUITE_P(Ways, PortControlWithNoServerAtStart, ::testing::ValuesIn(kWaysBack),
                         [](const ::testing::TestParamInfo<Way>& info) { return std::string(info.param.id); });

TEST(PortControlBeforeMidi, PeakShutdownWaitsForTheLayer)
{
    ASSERT_EQ(runMIDI.load(), 0);
    MIDIoutONX[0] = 1;
    SetMIDI::sharedSetMIDI()->sendMidiShutDown(); // nothing built: nothing to do, nothing breaks
    SetMIDIband::sharedSetMIDIband()->sendMidiShutDown();
    MIDIoutONX[0] = 0;
    EXPECT_EQ(MidiPortControl::outputCFStringFromC("VELM"), "VELM");
    EXPECT_EQ(MidiPortControl::outputCFStringFromC(std::string(600, 'x').c_str()).size(), 600u);
}
