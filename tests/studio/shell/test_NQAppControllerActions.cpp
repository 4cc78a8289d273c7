// The menu controller's transport, recording-length, clearing, grab, timed
// saving, box-preset, dated-name and dialog actions, and its menus; the store
// resized and cleared while eegsim streams and the analysis runs.
#include "studio/mediastate/GrabState.h"
#include "studio/shell/NQAppController.h"

#include "NQSerialFFT/BackupFiles.h"
#include "NQSerialFFT/NQInputStream.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/PortSettings.h"
#include "NQSerialFFT/TypeTextHere.h"
#include "platform/appkit/Alert.h"
#include "platform/foundation/NotificationCenter.h"
#include "studio/analysis/NQFFT.h"
#include "studio/shell/WindowOpeners.h"

#include "../../NQSerialFFT/EegsimProcess.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QTimer>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <thread>
#include <vector>

using namespace studio;
using namespace std::chrono_literals;
namespace appkit = platform::appkit;

namespace {

// Handles Qt events for about d, so that timers and queued calls run on this thread while a test
// waits. The short sleep leaves processor time to the worker threads. The deadline is checked only
// between passes, so the wait can run a little over.
void spin(std::chrono::milliseconds d)
{
    const auto until = std::chrono::steady_clock::now() + d;
    while (std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(2ms);
    }
}

// Puts the shared store, the transport globals and the alert recorder into one known state before
// each test. They belong to the whole process, so without this a recording length or pause flag
// left by one test would reach the next.
class Actions : public ::testing::Test {
protected:
    void SetUp() override
    {
        SampleSpeed = 120;
        // One hour at 120 samples per second, 3600 * 120 = 432000, which agrees with item 4 set in
        // MaxTimeActionX below.
        store.initMalloc(432000);
        store.recCleare();
        ploop = 0;
        setPauseX = 0;
        setRecModeX = 1;
        setLoopModeX = 0;
        MaxTimeActionX = 4;
        for (auto& a : actions)
            a = std::make_unique<QAction>();
        for (int i = 0; i < 10; ++i)
            c.maxTimeMenuItems[i] = actions[i].get();
        // In record mode an alert is noted and answered with the given button, so no dialog waits
        // for a user.
        appkit::setAlertRecordMode(true, appkit::AlertDefaultReturn);
        appkit::clearRecordedAlerts();
        scripts.clear();
        // The runner is a static member and outlives the fixture, while the lambda holds this;
        // TearDown therefore has to clear it.
        NQAppController::scriptRunner = [this](const std::string& s) {
            scripts.push_back(s);
            return -50;
        };
    }
    void TearDown() override
    {
        NQAppController::scriptRunner = nullptr;
        appkit::setAlertRecordMode(true, appkit::AlertDefaultReturn);
        SampleSpeed = 120;
        // Tests change the rate and grow the store up to 6912000 samples, so both are brought back
        // to the one-hour state.
        store.initMalloc(432000);
    }
    // Gives each slot a value that tells its place: entry 10 of buffer 3 gets 10 * 5 + 3 + 1 = 54.
    // No two slots share a value, so data copied to a wrong index or buffer is noticed. Buffer 0
    // gets 1, 6, 11 and so on, never 49, and no slot gets 0, so the pattern cannot pass for
    // cleared data.
    void fillPattern(long n)
    {
        for (long i = 0; i < n; ++i)
            for (int b = 0; b < 5; ++b)
                store.putIntToBuffer(b, i, static_cast<int32_t>(i * 5 + b + 1));
    }
    // The cleared value depends on the buffer: 49 in integer buffer 0, 0 in a channel and 32 in a
    // character buffer. One of each kind is sampled.
    static bool cleared(NQSerialPort& s, long i)
    {
        return s.getIntFromBuffer(0, i) == 49 && s.getIntFromBuffer(3, i) == 0 && s.getCharFromBuffer(2, i) == 32;
    }

    NQSerialPort& store = NQSerialPort::sharedNQSerialPort();
    NQAppController c; // a menu's controller, outlets set here
    std::unique_ptr<QAction> actions[10];
    std::vector<std::string> scripts;
};

// ---------------------------------------------------------------------------
// Recording length.

TEST_F(Actions, MaxTimeItemsGiveTheStoreLengthCappedAndTickOneItem)
{
    // The expected length is seconds times rate, cut at 6912000. At 120 per second item 0 means
    // 180 s and gives 21600, while item 9 means 24 hours, whose 10368000 is cut. At 256 per second
    // item 1 means 300 s and gives 76800.
    struct Case {
        int rate, item;
        long expected;
    } cases[] = {
        {120, 0, 21600}, {120, 4, 432000}, {120, 8, 6912000}, {120, 9, 6912000},
        {240, 8, 6912000}, {240, 9, 6912000}, {256, 1, 76800},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.rate << "/s item " << k.item);
        SampleSpeed = k.rate;
        c.setMaxTimeItemAction(k.item);
        EXPECT_EQ(maxploop.load(), k.expected);
        // The allocation has to reach at least 2000 entries beyond the recording length.
        EXPECT_GE(store.bufferEntries(4), k.expected + 2000);
        EXPECT_EQ(MaxTimeActionX.load(), k.item);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(c.maxTimeMenuItems[i]->isChecked(), i == k.item) << i;
    }
}

TEST_F(Actions, ShrinkKeepsTheSamplesAndGrowingClearsOnlyTheNewTail)
{
    fillPattern(432000);
    // Shrinks the store from one hour to three minutes, so 21599 is the last index whose pattern
    // must survive.
    c.setMaxTime3mAction();
    ASSERT_EQ(maxploop.load(), 21600);
    for (long i : {0L, 1L, 21599L})
        EXPECT_EQ(store.getIntFromBuffer(2, i), i * 5 + 3) << i;
    c.setMaxTime1hAction();
    ASSERT_EQ(maxploop.load(), 432000);
    for (long i : {0L, 21599L})
        EXPECT_EQ(store.getIntFromBuffer(1, i), i * 5 + 2) << i;
    // These slots held the pattern before the shrink. Finding them cleared shows that growing does
    // not bring old samples back.
    for (long i : {21600L, 100000L, 431999L})
        EXPECT_TRUE(cleared(store, i)) << i;
}

TEST_F(Actions, AFailedAllocationIsReportedAndChangesNothing)
{
    fillPattern(100);
    c.setMaxTime1hAction();
    // Makes the allocation fail as an exhausted memory would. The length, the item number and the
    // tick may therefore change only after an allocation has succeeded; the checks below find all
    // of them, and the samples, as the one-hour item left them.
    c.initMallocHook = [](long) { throw std::bad_alloc(); };
    c.setMaxTime24hAction();
    EXPECT_EQ(maxploop.load(), 432000);
    EXPECT_EQ(MaxTimeActionX.load(), 4);
    EXPECT_TRUE(c.maxTimeMenuItems[4]->isChecked());
    EXPECT_FALSE(c.maxTimeMenuItems[9]->isChecked());
    EXPECT_EQ(store.getIntFromBuffer(1, 99), 99 * 5 + 2);
    const auto alerts = appkit::recordedAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, QStringLiteral("Not enough memory"));
}

TEST(RecordingLength, SamplesForSecondsIsClampedWithoutOverflow)
{
    // The result stays between 1 and the cap, and a zero or negative time or rate gives 1. In the
    // last two rows the product does not fit 64 bits, so a plain multiplication would overflow
    // before the cap could be applied.
    struct Case {
        long long seconds, rate;
        long cap, expected;
    } cases[] = {
        {180, 120, 6912000, 21600},
        {86400, 120, 6912000, 6912000},
        {0, 120, 6912000, 1},
        {-5, 120, 6912000, 1},
        {90, -3, 6912000, 1},
        {std::numeric_limits<long long>::max(), 120, 6912000, 6912000},
        {std::numeric_limits<long long>::max() / 2, std::numeric_limits<long long>::max() / 2, 100, 100},
    };
    for (const auto& k : cases)
        EXPECT_EQ(samplesForSeconds(k.seconds, k.rate, k.cap), k.expected) << k.seconds << " " << k.rate;
}

// ---------------------------------------------------------------------------
// Transport.

TEST_F(Actions, SetPauseForcesTogglesOrIgnoresAndTracesTheState)
{
    // With n 1 the pause ends, with n 0 it begins, with n 2 it flips, and another number such as 5
    // leaves it alone. Each is tried from both states.
    struct Case {
        int before, n, after;
    } cases[] = {
        {0, 1, 0}, {1, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 2, 1}, {1, 2, 0}, {0, 5, 0}, {1, 5, 1},
    };
    for (const auto& k : cases) {
        setPauseX = k.before;
        testing::internal::CaptureStdout();
        c.setPause(k.n);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(setPauseX.load(), k.after) << k.before << " setPause " << k.n;
        // The newline is part of the search text, so a longer number beginning with the same digit
        // would not match.
        EXPECT_NE(out.find("setPauseAction" + std::to_string(k.after) + "\n"), std::string::npos) << out;
    }
}

TEST_F(Actions, LoopTwiceReturnsAndRecordPlaySetTheModes)
{
    c.setLoopModeAction();
    EXPECT_EQ(setLoopModeX.load(), 1);
    c.setLoopModeAction();
    EXPECT_EQ(setLoopModeX.load(), 0);
    // Set before each mode item, because choosing play or record must also end a pause.
    setPauseX = 1;
    c.setPlayMode();
    EXPECT_EQ(setRecModeX.load(), 0);
    EXPECT_EQ(setPauseX.load(), 0);
    setPauseX = 1;
    c.setRecMode();
    EXPECT_EQ(setRecModeX.load(), 1);
    EXPECT_EQ(setPauseX.load(), 0);
}

TEST_F(Actions, BufferClearsAskAndCancelLeavesEverything)
{
    // Both actions rewind the position and reset buffer 0; channelsCleared tells them apart, since
    // the event clear must leave the channels as they are.
    struct Case {
        void (NQAppController::*action)();
        const char* title;
        bool channelsCleared;
    } cases[] = {
        {&NQAppController::setAllBufferClearAction, "Do you like to clear all data buffer ?", true},
        {&NQAppController::setEventBufferClearAction, "Do you like to clear event buffer ?", false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.title);
        fillPattern(1000);
        ploop = 500;
        appkit::clearRecordedAlerts();
        // Answers with the second button, CANCEL. The position of 500 and the pattern value 10 * 5
        // + 1 = 51 must then still be there.
        appkit::setAlertRecordMode(true, appkit::AlertAlternateReturn);
        (c.*k.action)();
        EXPECT_EQ(ploop.load(), 500);
        EXPECT_EQ(store.getIntFromBuffer(0, 10), 51);
        appkit::setAlertRecordMode(true, appkit::AlertDefaultReturn);
        (c.*k.action)();
        EXPECT_EQ(ploop.load(), 0);
        EXPECT_EQ(store.getIntFromBuffer(0, 10), 49);
        // Entry 10 of buffer 1 held 52, so a 0 can only come from the clear.
        EXPECT_EQ(store.getIntFromBuffer(1, 10) == 0, k.channelsCleared);
        const auto alerts = appkit::recordedAlerts();
        ASSERT_EQ(alerts.size(), 2u);
        EXPECT_EQ(alerts[0].title.toStdString(), k.title);
        EXPECT_EQ(alerts[0].buttons.value(1), QStringLiteral("CANCEL"));
    }
}

// ---------------------------------------------------------------------------
// Dialogs.

TEST_F(Actions, GoToTimeDialogMovesThePlayPositionWithinTheStore)
{
    c.setgotoTimePoint();
    ASSERT_NE(c.GoToTimePointWindow, nullptr);
    ASSERT_NE(c.GoToTimePointSSField, nullptr);
    EXPECT_TRUE(c.GoToTimePointWindow->isVisible());
    int posted = 0;
    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    // The observer refers to the local counter and must be removed before the test returns. Only
    // EXPECT checks follow until then; an ASSERT among them could return early and leave the
    // observer behind.
    const int token = center.addObserver("setTimeSliderNowNotification", [&] { ++posted; });
    // The three fields are summed as seconds before the result is clamped: -59 minutes plus 3600 s
    // leaves 60 s, and 60 * 120 = 7200. Two hours would be 864000 and end at the store's 432000.
    struct Case {
        const char *h, *m, *s;
        int expected;
    } cases[] = {
        {"0", "1", "30", 10800},
        {"2", "0", "0", 432000},          // beyond the end: the end
        {"-1", "0", "0", 0},              // before the start: the start
        {"0", "0", "0", 0},
        {"abc", "", "1", 120},            // no number reads as 0
        {"99999999999999999999999", "0", "0", 432000}, // no overflow
        {"0", "-59", "3600", 7200},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.h << ":" << k.m << ":" << k.s);
        // OK hides the window, so each case opens it again.
        c.setgotoTimePoint();
        c.GoToTimePointHHField->setText(QString::fromLatin1(k.h));
        c.GoToTimePointMMField->setText(QString::fromLatin1(k.m));
        c.GoToTimePointSSField->setText(QString::fromLatin1(k.s));
        c.setOKGoToTimePoint->click(); // the nib's action
        EXPECT_EQ(ploop.load(), k.expected);
        EXPECT_EQ(ploopZZZ.load(), k.expected);
        EXPECT_FALSE(c.GoToTimePointWindow->isVisible());
    }
    EXPECT_EQ(posted, static_cast<int>(std::size(cases)));
    center.removeObserver(token);
}

TEST_F(Actions, MaxLengthDialogClampsAndKeepsTheItemMarks)
{
    // Ticks item 4. The dialog then sets other lengths but must leave this mark and MaxTimeActionX
    // alone, as checked after the loop.
    c.setMaxTime1hAction();
    c.setMaxBufferTimeOthers();
    ASSERT_NE(c.SetMaxBufferHHField, nullptr);
    // The lower bound is 1 here, while the go-to dialog allows 0. Two minutes less 150 s is -30 s
    // and gives 1; 90 s gives 10800. The numbers in the last row do not fit 64 bits and still end
    // at the cap.
    struct Case {
        const char *h, *m, *s;
        int expected;
    } cases[] = {
        {"24", "0", "0", 6912000},
        {"0", "0", "0", 1},
        {"-3", "0", "0", 1},
        {"0", "2", "-150", 1},
        {"0", "0", "90", 10800},
        {"99999999999999999999", "99999999999999999999", "99999999999999999999", 6912000},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.h << ":" << k.m << ":" << k.s);
        c.setMaxBufferTimeOthers();
        c.SetMaxBufferHHField->setText(QString::fromLatin1(k.h));
        c.SetMaxBufferMMField->setText(QString::fromLatin1(k.m));
        c.SetMaxBufferSSField->setText(QString::fromLatin1(k.s));
        c.setOKSetMaxBuffer->click();
        EXPECT_EQ(maxploop.load(), k.expected);
        EXPECT_GE(store.bufferEntries(0), k.expected + 2000);
        EXPECT_FALSE(c.SetMaxBufferWindow->isVisible());
    }
    EXPECT_EQ(MaxTimeActionX.load(), 4);
    EXPECT_TRUE(c.maxTimeMenuItems[4]->isChecked());
    // Cancel changes nothing.
    c.setMaxBufferTimeOthers();
    c.SetMaxBufferHHField->setText(QStringLiteral("1"));
    c.setCancelSetMaxBuffer->click();
    // The typed hour would have given 432000; the length is still the one from the last row.
    EXPECT_EQ(maxploop.load(), 6912000);
    EXPECT_FALSE(c.SetMaxBufferWindow->isVisible());
}

TEST_F(Actions, BackupFolderPanelFormsTheFivePathsOrKeepsThemWhenCancelled)
{
    c.setBackupFile();
    ASSERT_NE(c.BackupPathText, nullptr);
    const std::string before = BackupPathText3EX;
    // An empty optional is how the panel reports that the user cancelled.
    c.backupSavePanelHook = [](const std::string&, const std::string&) { return std::nullopt; };
    c.browseBackupFile();
    EXPECT_EQ(BackupPathText3EX, before);
    // The panel returns a file path, but only its folder counts: the five names CH0DATA.velm to
    // CH4DATA.velm are placed in it.
    c.backupSavePanelHook = [](const std::string&, const std::string&) {
        return std::optional<std::string>("/data/eeg/mine/CH0DATA.velm");
    };
    c.browseBackupFile();
    EXPECT_EQ(c.BackupPathText->text(), QStringLiteral("/data/eeg/mine"));
    EXPECT_EQ(BackupPathText0EX, "/data/eeg/mine/CH0DATA.velm");
    EXPECT_EQ(BackupPathText4EX, "/data/eeg/mine/CH4DATA.velm");
    EXPECT_STREQ(outCHARs, "/data/eeg/mine/CH4DATA.velm");
    // A folder longer than the buffer leaves an empty text there, never more.
    const std::string longFolder = "/" + std::string(300, 'x');
    // Calls the panel's completion directly, with 1 for an accepted choice. The string paths have
    // no such limit and take the long folder in full.
    c.browseCaptureFilePanelDidEnd(1, longFolder + "/f");
    EXPECT_STREQ(outCHARs, "");
    EXPECT_EQ(BackupPathText1EX, longFolder + "/CH1DATA.velm");
}

// ---------------------------------------------------------------------------
// Check-mark groups and the items whose subsystems answer through hooks.

TEST_F(Actions, RadioGroupsTickOnlyTheChosenItem)
{
    // One action for each outlet: 11 timer, 8 auto-save, 7 MIDI, 2 data-swap and 4 auto-save
    // control items, handed out through k in another order. If a group grows, its number here must
    // grow too, or k runs past the end.
    std::unique_ptr<QAction> more[11 + 8 + 7 + 2 + 4];
    for (auto& a : more)
        a = std::make_unique<QAction>();
    int k = 0;
    for (auto& p : c.timerMenuItems)
        p = more[k++].get();
    for (auto& p : c.autoSaveMenuItems)
        p = more[k++].get();
    for (auto& p : c.simpleMIDIplayMenuItems)
        p = more[k++].get();
    c.setDataSwapONMenuItem = more[k++].get();
    c.setDataSwapOFFMenuItem = more[k++].get();
    for (auto& p : c.autoSaveSetMenuItems)
        p = more[k++].get();
    // Returns the positions of all ticked items and not just the first, so a tick left behind
    // fails the comparison with a single number.
    auto ticked = [](const auto& items) {
        std::vector<int> on;
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i]->isChecked())
                on.push_back(static_cast<int>(i));
        return on;
    };
    int easy = -1;
    c.easyplaySetupHook = [&](int n) { easy = n; };
    c.setSimpleMIDIplay(6);
    c.setSimpleMIDIplay(3);
    EXPECT_EQ(ticked(c.simpleMIDIplayMenuItems), std::vector<int>{3});
    EXPECT_EQ(easy, 3);
    // The argument is a number of seconds, not a position: 60 ticks position 6 and 5 ticks
    // position 2.
    c.setTimerSeconds(60);
    EXPECT_EQ(ticked(c.timerMenuItems), std::vector<int>{6});
    c.setTimerSeconds(5); // the short periods are marked like the others
    EXPECT_EQ(ticked(c.timerMenuItems), std::vector<int>{2});
    EXPECT_EQ(timerX, 5);
    c.setAutoSaveMinutes(10);
    EXPECT_EQ(timeMX.load(), 10);
    c.setAutoSaveMinutes(0);
    EXPECT_EQ(ticked(c.autoSaveMenuItems), std::vector<int>{0});
    EXPECT_EQ(timeMX.load(), 0);
    c.setDataSwap();
    EXPECT_EQ(DataSwap.load(), 1);
    EXPECT_TRUE(c.setDataSwapONMenuItem->isChecked());
    EXPECT_FALSE(c.setDataSwapOFFMenuItem->isChecked());
    c.setDataSwapOFF();
    EXPECT_EQ(DataSwap.load(), 0);
    EXPECT_FALSE(c.setDataSwapONMenuItem->isChecked());
    EXPECT_TRUE(c.setDataSwapOFFMenuItem->isChecked());
    c.setTimerPause();
    // A pause must not count as a stop, so TimerStop stays 0 until setTimerStop is called.
    EXPECT_EQ(TimerStop.load(), 0);
    EXPECT_EQ(TimerPause.load(), 1);
    EXPECT_EQ(ticked(c.autoSaveSetMenuItems), std::vector<int>{3});
    c.setTimerStop();
    EXPECT_EQ(TimerStop.load(), 1);
    EXPECT_EQ(ticked(c.autoSaveSetMenuItems), std::vector<int>{2});
    // The actions in more are destroyed when this function returns, but the controller lives on in
    // the fixture, so its raw pointers to them are emptied first.
    for (auto& p : c.timerMenuItems)
        p = nullptr;
    c.simpleMIDIplayMenuItems = {};
    c.autoSaveMenuItems = {};
    c.autoSaveSetMenuItems = {};
    c.setDataSwapONMenuItem = c.setDataSwapOFFMenuItem = nullptr;
}

TEST_F(Actions, OpenModesSetOnlyTheirFlags)
{
    setOpenBrainDataOnlyActionX = 0;
    setOpenPreferencesOnlyActionX = setOpenPreferencesOnlyAndPortActionX = setOpenPortRecordingActionX = 0;
    // The combined mode raises three flags, its own and those of preferences-only and port
    // recording; the brain-data-only flag must stay 0.
    c.setOpenPreferencesOnlyAndPortAction();
    EXPECT_EQ(setOpenBrainDataOnlyActionX.load(), 0);
    EXPECT_EQ(setOpenPreferencesOnlyActionX.load(), 1);
    EXPECT_EQ(setOpenPreferencesOnlyAndPortActionX.load(), 1);
    EXPECT_EQ(setOpenPortRecordingActionX.load(), 1);
    c.setGrabSoundAction();
    c.setGrabSoundAction();
    EXPECT_EQ(GrabSound.load(), 1);
}

TEST_F(Actions, PortOnAndLoadPreferencesOpensTabTwoOnlyBeforeThePresetPaneIsSetUp)
{
    // The value of the first-open flag. At 1 the action opens tab 2 and then closes the PreSet
    // window by script; at 0 it does neither. The preferences file is loaded both times.
    for (int first : {1, 0}) {
        SCOPED_TRACE(first);
        std::vector<int> tabs;
        std::vector<std::string> loaded;
        // The hooks refer to the vectors of this pass and so are set anew in each one.
        c.openPreferencesTabHook = [&](int tab) { tabs.push_back(tab); };
        c.loadPreferencesHook = [&](const std::string& f) { loaded.push_back(f); };
        scripts.clear();
        windowFlag("firstTimeOpenpreference") = first;
        c.setPortONandLoadPrefAction();
        EXPECT_EQ(tabs, first ? std::vector<int>{2} : std::vector<int>{});
        EXPECT_EQ(scripts, first ? std::vector<std::string>{"tell application \"VELM4\"\ntry\nclose the window "
                                                            "\"PreSet\"\nend try\nend tell"}
                                 : std::vector<std::string>{});
        EXPECT_EQ(loaded, std::vector<std::string>{"com.tarnwick.VELM4.prefs.plist"});
    }
    // The flag and the port switch are shared by the process, so later tests need them put back.
    windowFlag("firstTimeOpenpreference") = 1;
    PortONActionX = 0;
}

// ---------------------------------------------------------------------------
// Scripts: box presets and dated names.

TEST_F(Actions, BoxPresetsDeleteThenMakeEightBoxes)
{
    // The presets differ only in the y position and height of their boxes, which is all
    // boxPresetScript takes.
    struct Case {
        void (NQAppController::*preset)();
        int y, height;
    } cases[] = {
        {&NQAppController::set8BSRhythmLRBrainNoteDefault, 133, 139},
        {&NQAppController::set8BSRhythmLRBrainNote, 78, 177},
        {&NQAppController::set8BSRhythmCoherenceBrainNoteDefault, 189, 15},
        {&NQAppController::set8BSRhythmCoherenceBrainNote, 189, 5},
    };
    const std::string del = "tell application \"VELM4\"\ndelete box of front document\nend tell";
    for (const auto& k : cases) {
        scripts.clear();
        (c.*k.preset)();
        // The runner answered the delete script with -50, and the second script must be sent all
        // the same.
        ASSERT_EQ(scripts.size(), 2u);
        EXPECT_EQ(scripts[0], del);
        EXPECT_EQ(scripts[1], boxPresetScript(k.y, k.height));
    }
    const std::string s = boxPresetScript(133, 139);
    std::vector<std::string> lines;
    // Splits the script at newlines. The last line has none, so nl becomes the text's size and the
    // next start lies beyond the loop's limit. A newline at the end would add an empty eleventh
    // line and fail the size check.
    for (std::size_t at = 0, nl; at <= s.size(); at = nl + 1) {
        nl = s.find('\n', at);
        if (nl == std::string::npos)
            nl = s.size();
        lines.push_back(s.substr(at, nl - at));
    }
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], "tell application \"VELM4\"");
    EXPECT_EQ(lines[1], "make new box at end of front document with properties {fill color:{65535, 0, 50400},"
                        "x position:415, y position:133, width:32, height:139}");
    EXPECT_EQ(lines[2], "make new box at end of front document with properties {fill color:{65535, 05535, 400},"
                        "x position:313, y position:133, width:99, height:139}");
    EXPECT_EQ(lines[8], "make new box at end of front document with properties {fill color:{65535, 65535, 400},"
                        "x position:40, y position:133, width:19, height:139}");
    EXPECT_EQ(lines[9], "end tell");
    scripts.clear();
    c.setEraseAllBS();
    EXPECT_EQ(scripts, std::vector<std::string>{del});
}

TEST_F(Actions, DatedNamesComeFromTheDateTimeText)
{
    // The digits of date and time are joined without their separators and AM or PM is kept, so
    // 11:45:09 PM becomes 114509PM and is not turned into a 24-hour time.
    struct Case {
        const char* text;
        const char* name;
    } cases[] = {
        {"Fri 16/02/2007 07:03:51 AM", "VELM16022007-070351AM"},
        {"Sat 03/11/2007 11:45:09 PM", "VELM03112007-114509PM"},
    };
    for (const auto& k : cases) {
        scripts.clear();
        EXPECT_EQ(datedDocumentName(k.text).value_or(""), k.name);
        c.saveDocumentwithDate(k.text);
        ASSERT_EQ(scripts.size(), 1u);
        EXPECT_EQ(scripts[0], std::string("tell application \"VELM4\"\nmake new document at beginning with "
                                          "properties {name:\"") + k.name + "\"}\nend tell");
        c.saveDocumentwithDateVideo(k.text);
        EXPECT_EQ(stringDateTime, k.name);
    }
    scripts.clear();
    // One letter is missing at the end. A text that is too short gives no name, and then no script
    // may be sent.
    EXPECT_FALSE(datedDocumentName("Fri 16/02/2007 07:03:51 A").has_value());
    c.saveDocumentwithDate("Fri 16/02");
    EXPECT_TRUE(scripts.empty());
}

// ---------------------------------------------------------------------------
// Video with brain-wave.

TEST_F(Actions, VideoRecordingAsksBeforeClearingAndStopRestoresTheMovieState)
{
    // Reports the requested window as loaded without creating one.
    c.loadWindowNibHook = [](const char*) { return true; };
    fillPattern(50);
    ploop = 40;
    AutoSaveX = 0;
    appkit::setAlertRecordMode(true, appkit::AlertAlternateReturn);
    c.setStartRecordVideoandBrainwave();
    EXPECT_EQ(store.getIntFromBuffer(1, 10), 52); // the recording is kept
    EXPECT_EQ(AutoSaveX.load(), 0);
    appkit::setAlertRecordMode(true, appkit::AlertDefaultReturn);
    c.setStartRecordVideoandBrainwave();
    EXPECT_TRUE(cleared(store, 10));
    EXPECT_EQ(AutoSaveX.load(), 1);
    EXPECT_EQ(setRecModeX.load(), 1);

    // Known values from before the stop; they must still be there afterwards, while pause goes on
    // and auto-save goes off.
    OpenQT = 0;
    ploopSyncX = 0;
    c.setStopRecordVideoandBrainwave();
    EXPECT_EQ(setPauseX.load(), 1);
    EXPECT_EQ(AutoSaveX.load(), 0);
    EXPECT_EQ(OpenQT.load(), 0);
    EXPECT_EQ(ploopSyncX.load(), 0);

    // A position other than 0, so that the rewind done by play can be seen.
    ploop = 77;
    c.setPlayVideoandBrainwave();
    EXPECT_EQ(ploop.load(), 0);
    EXPECT_EQ(setRecModeX.load(), 0);
    EXPECT_EQ(setPauseX.load(), 0);
}

// ---------------------------------------------------------------------------
// Grabs and timed saving through the window layer.

class Grabs : public Actions {
protected:
    void SetUp() override
    {
        Actions::SetUp();
        ASSERT_TRUE(home.isValid());
        for (const char* v : {"HOME", "XDG_CONFIG_HOME"})
            saved.emplace_back(v, std::getenv(v) ? std::getenv(v) : "");
        // Points the home and settings folders to a temporary directory, so that nothing these
        // tests save lands in the user's own files.
        setenv("HOME", home.path().toLocal8Bit().constData(), 1);
        setenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit().constData(), 1);
        c.timedGrabDelayMs = 0;
    }
    void TearDown() override
    {
        // Timed saving stops while HOME still points to the temporary folder; only then are the
        // real paths restored.
        c.setTimerStop();
        for (auto& [k, v] : saved)
            setenv(k.c_str(), v.c_str(), 1);
        Actions::TearDown();
    }
    QTemporaryDir home;
    std::vector<std::pair<std::string, std::string>> saved;
};

// The interactive captures: a dragged rectangle, a clicked window, Escape.
TEST_F(Grabs, SelectionAndWindowCopiesTakeWhatTheUserPoints)
{
    QWidget window;
    window.resize(240, 160);
    window.move(400, 300);
    window.show();
    // The window has to be on the screen before it can be clicked through the overlay and
    // captured.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The test gets no pointer to the overlay, so it searches the top-level widgets by object
    // name; null means it is not visible yet.
    auto overlay = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("captureOverlay") && w->isVisible())
                return w;
        return static_cast<QWidget*>(nullptr);
    };
    // A capture action returns only after the user has pointed, so the gesture must be arranged
    // beforehand. The timer fires while the action waits and acts on the first visible overlay it
    // finds.
    auto whenShown = [&](std::function<void(QWidget*)> act) {
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [poll, overlay, act] {
            if (QWidget* o = overlay()) {
                // Stopped before the gesture, because act may let events run and another tick
                // would repeat it. The timer is inside its own signal here, so it is deleted later
                // and not at once.
                poll->stop();
                poll->deleteLater();
                act(o);
            }
        });
        poll->start(20);
    };
    const long before = pasteboardChangeCount();
    whenShown([](QWidget* o) {
        // Press at (10, 20) and release at (110, 70) give 100 by 50; the move in between must not
        // fix the size.
        QTest::mousePress(o, Qt::LeftButton, {}, QPoint(10, 20));
        QTest::mouseMove(o, QPoint(60, 50));
        QTest::mouseRelease(o, Qt::LeftButton, {}, QPoint(110, 70));
    });
    c.setCopySelectionAction();
    EXPECT_GT(pasteboardChangeCount(), before);
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(100, 50));
    EXPECT_EQ(GrabSound.load(), 1); // silent copy, switch kept

    whenShown([&](QWidget* o) {
        // The window's centre is in screen coordinates, but the click needs the overlay's own.
        QTest::mouseClick(o, Qt::LeftButton, {}, o->mapFromGlobal(window.frameGeometry().center()));
    });
    c.setCopyWindowAction();
    // The image is measured in device pixels, hence the ratio, and size() leaves out the window
    // frame.
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), window.size() * window.devicePixelRatio());

    const long unchanged = pasteboardChangeCount();
    whenShown([](QWidget* o) { QTest::keyClick(o, Qt::Key_Escape); });
    c.setGrabSelectionAction(); // cancelled: no image window, nothing saved
    EXPECT_EQ(pasteboardChangeCount(), unchanged);
    EXPECT_EQ(saveGrabImageX.load(), 0);
}

// ---------------------------------------------------------------------------
// Menus.

TEST_F(Actions, MenusCallTheControllerAndFillItsOutlets)
{
    QWidget parent;
    // A new controller without outlets, unlike the fixture's, so that the items found below must
    // come from buildMenus.
    NQAppController m;
    const QList<QMenu*> menus = m.buildMenus(&parent);
    QStringList titles;
    for (QMenu* menu : menus)
        titles << menu->title();
    EXPECT_EQ(titles, (QStringList{"Recorder", "Grab", "Brain Note", "MIDI", "Sound", "Test Signal", "Sound Test", "Outputs", "Window", "Help"}));
    ASSERT_NE(m.maxTimeMenuItems[0], nullptr);
    ASSERT_NE(m.setDataSwapONMenuItem, nullptr);
    m.maxTimeMenuItems[0]->trigger();
    EXPECT_EQ(maxploop.load(), 21600);
    EXPECT_TRUE(m.maxTimeMenuItems[0]->isChecked());
    m.maxTimeMenuItems[4]->trigger();
    EXPECT_FALSE(m.maxTimeMenuItems[0]->isChecked());
    EXPECT_EQ(MaxTimeActionX.load(), 4);
    m.setLoopModeMenuItem->trigger();
    EXPECT_EQ(setLoopModeX.load(), 1);
    m.setLoopModeMenuItem->trigger();
    m.setDataSwapONMenuItem->trigger();
    EXPECT_EQ(DataSwap.load(), 1);
    m.setDataSwapOFFMenuItem->trigger();
    EXPECT_EQ(DataSwap.load(), 0);
}

// ---------------------------------------------------------------------------
// The store resized and cleared under a live recording.

TEST_F(Actions, ResizeAndClearWhileEegsimStreamsAndTheAnalysisRuns)
{
    if (!velmtest::haveEegsim())
        GTEST_SKIP() << "eegsim not built";
    auto& hub = NQInputStream::sharedNQInputStream();
    velmtest::DeviceFolder folder;
    velmtest::Eegsim sim({"--kind", "0", "--rate", "120", "--seconds", "60", "--dir", folder.path, "--name",
                          "Wendr-menu"});
    ASSERT_FALSE(sim.ttyPath.empty());
    SelectDevice = DevicePacket;
    DeviceConfig = 3;
    store.resetDecoderCarry();
    const int fd = store.OpenSerialPort((folder.path + "/cu.Wendr-menu").c_str());
    ASSERT_GE(fd, 0);
    fileDescriptor = fd;
    openPort = 1;
    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    const int token = center.addObserver("needUpdateDataBuffer", [&] { store.needUpdateDataBuffer(); });
    // The analysis is prepared before the stream threads start, so it is ready when samples
    // arrive.
    NQFFT::fftinit(8, 'n');
    NQFFT::sharedNQFFT().init();
    hub.listenerHook = [] {}; // the session-bus listener plays no part here
    hub.initializeThred();

    // Wait for some recording, then keep what lies below the write position.
    const auto until = std::chrono::steady_clock::now() + 60s;
    // 240 samples are two seconds of recording. The time limit turns a silent port into a failed
    // check instead of an endless wait.
    while (ploop.load() < 240 && std::chrono::steady_clock::now() < until)
        spin(20ms);
    ASSERT_GE(ploop.load(), 240);
    // Rounds for six seconds of the live recording, however late that was
    // reached, and two at least.
    const auto roundsEnd = std::chrono::steady_clock::now() + 6s;
    int rounds = 0;
    while (!sim.exited() && std::chrono::steady_clock::now() < until &&
           (std::chrono::steady_clock::now() < roundsEnd || rounds < 2)) {
        // Read once, because recording goes on above this position while the entries below it are
        // compared.
        const long p0 = ploop.load();
        std::vector<int32_t> kept;
        for (long i = 0; i < p0; ++i)
            kept.push_back(store.getIntFromBuffer(1, i));
        // Sixty seconds at 120 per second make at most 7200 samples, fewer than the 21600 of item
        // 0, so even the shortest length must keep them all. The row ends with item 4, which
        // leaves one hour for the checks that follow.
        for (int item : {0, 4, 1, 9, 4}) {
            c.setMaxTimeItemAction(item);
            spin(15ms);
        }
        int lost = 0;
        for (long i = 0; i < p0; ++i)
            lost += store.getIntFromBuffer(1, i) != kept[i];
        EXPECT_EQ(lost, 0) << "round " << rounds;
        // Beyond what was recorded the grown store is clean.
        const long p1 = ploop.load();
        // Recording continues during the check; 2000 entries are more than 16 seconds of it, so
        // the writer cannot reach the first index in the meantime.
        for (long i : {p1 + 2000, 21600L, 300000L})
            EXPECT_TRUE(cleared(store, i)) << i;
        if (++rounds % 2 == 0) {
            // SetUp chose the default answer for alerts, so this clear really runs.
            c.setAllBufferClearAction();
            spin(15ms);
            c.setEventBufferClearAction();
            // Everything past the new write position was cleared.
            const long p2 = ploop.load();
            // The margin of 500 entries is about four seconds of recording.
            EXPECT_TRUE(cleared(store, p2 + 500));
        }
        spin(100ms);
    }
    EXPECT_GE(rounds, 2); // one clear at least
    // The threads stop first; only then are the hook, the observer and the port they work with
    // taken away.
    hub.stopThreads();
    hub.listenerHook = nullptr;
    NQFFT::sharedNQFFT().stopTimer();
    center.removeObserver(token);
    store.CloseSerialPort(fd);
    fileDescriptor = -1;
    openPort = 0;
    EXPECT_EQ(maxploop.load(), 432000);
}

} // namespace
