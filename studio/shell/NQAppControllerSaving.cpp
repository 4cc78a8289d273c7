// The menu controller's timed image saving, data auto-save intervals and the
// video-with-brain-wave record, stop and play. The image window's timed
// saver lives here too until that window exists.
#include "studio/shell/NQAppController.h"

#include "studio/shell/ControllerHelpers.h"
#include "studio/shell/VELM4DrawAppDelegate.h"
#include "studio/mediastate/GrabState.h"
#include "studio/shell/WindowOpeners.h"

#include "NQSerialFFT/NQInputStream.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/TransportPanelTexts.h"
#include "NQSerialFFT/TypeTextHere.h"
#include "platform/appkit/Alert.h"
#include "platform/appkit/Nib.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QPixmap>
#include <QSaveFile>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <filesystem>

namespace studio {

std::atomic<int> TimerStop{1};
std::atomic<int> TimerPause{1};

namespace {
// A rectangle has several fields and cannot be swapped in one step. The two accessors copy it
// whole under this mutex, so a reader never gets half of an old rectangle and half of a new one.
std::mutex selectSizeRMutex;
platform::appkit::Rect SelectSizeR{0, 0, 500, 500};
} // namespace

platform::appkit::Rect selectSizeR()
{
    std::lock_guard lock(selectSizeRMutex);
    return SelectSizeR;
}

void setSelectSizeR(const platform::appkit::Rect& r)
{
    std::lock_guard lock(selectSizeRMutex);
    SelectSizeR = r;
}

namespace {

// Ticks item number on and clears the rest; -1 matches no index and so clears them all. Empty
// slots are skipped, so it can run before the menus are built.
template <std::size_t N>
void checkOnly(const std::array<QAction*, N>& items, int on)
{
    for (std::size_t i = 0; i < N; ++i)
        if (items[i]) {
            // Comes first because a mark has no effect on an action that is not checkable.
            items[i]->setCheckable(true);
            items[i]->setChecked(static_cast<int>(i) == on);
        }
}

// Loads a window nib with the controller as owner and shows it; false (after
// the loader's log line and beep) when it cannot.
bool loadWindow(NQAppController& c, const char* nib)
{
    return c.loadWindowNib(nib);
}

constexpr const char* kSaveFirstDocumentScript =
    "tell application \"VELM4\"\nset myName to name of the first document\nsave document myName\nend tell";

} // namespace

// ---------------------------------------------------------------------------
// Image auto-save.

NQAppController::~NQAppController() = default;

// Starts timed saving of the window area or the whole screen. It takes a first capture, closes an
// image window that is already showing, opens a new one and moves the menu mark. Each step that
// fails returns at once, so the marks change only after the image window has opened.
void NQAppController::startTimedImageSaving(bool windowItem)
{
    TimerStop = 0;
    TimerPause = 0;
    OpenMainReducer = 0;
    AutoSaveWindowImage = windowItem ? 1 : 0;
    // Without a new image on the pasteboard there is nothing to show, so no window is opened.
    if (!getpboardToclipboard())
        return;
    if (showImageReducerWindow.load() != 0)
        runScript("tell application \"VELM4\"\ntry\nclose the window \"Imaging and Save\"\nend try\nend tell");
    OpenMainReducer = 1;
    saveGrabImageX = 1;
    if (!openImageWindow())
        return;
    postNotificationNamed("setcloseXwindowGrabNotification");
    // The window item: a frame placed over the area to save ("NQCopy").
    if (windowItem)
        openWindowNib(QStringLiteral("NQCopy"), this);
    offAllAutoSaveSetMenu();
    // Slot 0 is the "Window" item and slot 1 the "Screen" item of the Auto Save Image menu.
    if (autoSaveSetMenuItems[windowItem ? 0 : 1]) {
        autoSaveSetMenuItems[windowItem ? 0 : 1]->setCheckable(true);
        autoSaveSetMenuItems[windowItem ? 0 : 1]->setChecked(true);
    }
}

bool NQAppController::openImageWindow()
{
    // "Failed to load MainReducer.nib" and a beep when it cannot.
    return openWindowNib(QStringLiteral("MainReducer"), this) != nullptr;
}

void NQAppController::setTimeforAutoSaveImages(float seconds) { timerX = autoSaveInterval(seconds); }

// Stop also clears the pause flag, and setTimerPause clears the stop flag, so after either call
// exactly one of the two is set. Slot 2 is the "Stop" item.
void NQAppController::setTimerStop()
{
    TimerStop = 1;
    OpenMainReducer = 0;
    TimerPause = 0;
    offAllAutoSaveSetMenu();
    checkOnly(autoSaveSetMenuItems, 2);
}

void NQAppController::setTimerPause()
{
    TimerPause = 1;
    TimerStop = 0;
    offAllAutoSaveSetMenu();
    checkOnly(autoSaveSetMenuItems, 3);
}

void NQAppController::offAllAutoSaveSetMenu() { checkOnly(autoSaveSetMenuItems, -1); }

void NQAppController::setTimerSeconds(float seconds)
{
    setTimeforAutoSaveImages(seconds);
    // Exact float comparison works here because the menu passes the table's own entries. A value
    // that is not in the table still sets the interval but leaves the earlier mark standing.
    for (std::size_t i = 0; i < kTimerSeconds.size(); ++i)
        if (kTimerSeconds[i] == seconds) {
            offAllTimerMenu();
            checkOnly(timerMenuItems, static_cast<int>(i));
        }
}

void NQAppController::offAllTimerMenu() { checkOnly(timerMenuItems, -1); }

// Judges the capture by the pasteboard's change count: 41 before and 42 after means a new image
// arrived, while 41 and 41 means nothing did. This needs capture() to finish before it returns; a
// later result would count as no change.
bool NQAppController::getpboardToclipboard()
{
    const long a = pasteboardChangeCount();
    std::printf("changeCount A %ld\n", a);
    capture(Capture::Screen);
    const long b = pasteboardChangeCount();
    std::printf("changeCount B %ld\n", b);
    std::fflush(stdout);
    return a != b;
}

void NQAppController::setPrintWindowImage()
{
    // The area is fixed in the script, 785 by 437 starting at x 792 and y 70, so it does not
    // follow a window that has been moved.
    runScript("tell application \"FreeSnap\"\nactivate\nchange destination to file\nchange format to TIF\n"
              "change location capture boundaries to x 792 y 70 width 785 height 437\nsnap fixed selection\n"
              "end tell");
}

// ---------------------------------------------------------------------------
// Data auto-save.

std::atomic<int> autoSaveDataChosen{0};

// Ticks the item whose table entry equals the minutes and passes the interval to the input stream.
// Unlike setTimerSeconds it clears the marks first, so a value outside the table leaves no item
// ticked. autoSaveDataChosen is set for every choice, OFF included.
void NQAppController::setAutoSaveMinutes(int minutes)
{
    autoSaveDataChosen = 1;
    offAllAutoSaveMenu();
    for (std::size_t i = 0; i < kAutoSaveMinutes.size(); ++i)
        if (kAutoSaveMinutes[i] == minutes)
            checkOnly(autoSaveMenuItems, static_cast<int>(i));
    NQInputStream::sharedNQInputStream().setTimeforAutoSaveData(minutes);
}

void NQAppController::offAllAutoSaveMenu() { checkOnly(autoSaveMenuItems, -1); }

// ---------------------------------------------------------------------------
// Video with brain-wave.

void NQAppController::setStartRecordVideoandBrainwave()
{
    // Loaded before anything is cleared, so a missing window costs no data.
    if (!loadWindow(*this, "MainMenuTV"))
        return;
    // A recording not saved yet would be lost by the clear: ask first.
    if (ploop.load() > 0) {
        const int r = platform::appkit::runAlertPanel(
            QStringLiteral("Do you like to clear all data buffer ?"),
            QStringLiteral("A new recording with video starts from zero. The current brain data will be cleared. "
                           "Can not undo."),
            QStringLiteral("OK"), QStringLiteral("CANCEL"));
        // Any answer but OK ends here with the brain data untouched; the video window is already
        // open by then.
        if (r != platform::appkit::AlertDefaultReturn)
            return;
    }
    // The buffers are emptied before the transport starts, so that the new recording begins at
    // zero.
    NQSerialPort::sharedNQSerialPort().recCleare();
    auto& transport = TypeTextHere::sharedTypeTextHere();
    transport.setRecBeginToMax(1);
    setRecModeX = 1;
    setPauseX = 0;
    auto& texts = TransportPanelTexts::sharedTransportPanelTexts();
    saveDocumentwithDateVideo(texts.getdataTimeTextStr());
    postNotificationNamed("setStartRecordVideoandBrainwaveNotification");
    postNotificationNamed("setOptionNotification");
    postNotificationNamed("setOptionNotification");
    // Closes the front document unless it is named "script". "Untitled" and any other name leave x
    // at 0 and are closed; "script" sets x to 1 and stays. The try block keeps a failed close from
    // ending the script with an error.
    runScript("tell application \"VELM4\"\nset NameofDocument to name of the document 1\nset x to 0\n"
              "if NameofDocument is equal to \"Untitled\" then\nset x to 0\n"
              "else if NameofDocument is equal to \"script\" then\nset x to 1\nend if\n"
              "if x is equal to 0 then\ntry\nclose document 1\nend try\nend if\nend tell");
    saveDocumentwithDate(texts.getdataTimeTextStr());
    runScript(kSaveFirstDocumentScript);
    // Arms the automatic save: EndofBufferQ acts only while this is 1.
    AutoSaveX = 1;
    std::printf("set AutoSaveX = %d\n", 1);
    std::fflush(stdout);
}

void NQAppController::setPauseRecordVideoandBrainwave()
{
    TypeTextHere::sharedTypeTextHere().setPause(1);
    postNotificationNamed("setStartRecordVideoandBrainwaveNotification");
}

// Ends a video recording and saves it. ploopSyncX and OpenQT are forced to 1 during the save and
// then put back, so an OpenQT of 0 goes to 1 and returns to 0. Each has a single backup slot: a
// second run before the restore would store the forced 1 as the old value.
void NQAppController::AutoSaveWhenRecEnd()
{
    ploopSyncXZ = ploopSyncX.load();
    OpenQTZ = OpenQT.load();
    setPauseX = 0;
    TypeTextHere::sharedTypeTextHere().setPause(1);
    ploopSyncX = 1;
    OpenQT = 1;
    runScript(kSaveFirstDocumentScript);
    saveVideoRecording();
    postNotificationNamed("setStopRecordVideoandBrainwaveNotification");
    OpenQT = OpenQTZ.load();
    ploopSyncX = ploopSyncXZ.load();
    // Disarmed after the save, so a later end of buffer does not save the same recording again.
    AutoSaveX = 0;
}

void NQAppController::saveVideoRecording()
{
    // No script engine runs the save script: the document's own writer saves
    // the recording under the name the recording's start formed.
    std::string name = stringDateTime;
    // Falls back in steps: the name formed at the start, then one built from the current date and
    // time text, and "VELM" if that gives none.
    if (name.empty())
        name = datedDocumentName(TransportPanelTexts::sharedTransportPanelTexts().getdataTimeTextStr())
                   .value_or("VELM");
    // The save handler may be unset. The alert then tells the user that nothing was written,
    // instead of the recording ending silently.
    if (const auto& save = VELM4DrawAppDelegate::panelActions().saveRecordingNamed)
        save(QString::fromStdString(name));
    else
        platform::appkit::runAlertPanel(QStringLiteral("Stop Recording"),
                                        QStringLiteral("Brain Note documents are not available: nothing was saved."),
                                        QStringLiteral("OK"), QString());
}

void NQAppController::PlayVideoandBrainwave()
{
    auto& transport = TypeTextHere::sharedTypeTextHere();
    // The position goes back to the start, and recording mode is switched off, before the pause is
    // lifted; otherwise playback would begin at the old position.
    transport.SetselectsetGotoBeginning(1);
    ploop = 0;
    setPauseX = 1;
    setRecModeX = 0;
    transport.setPause(0);
    transport.setPlayMovie();
}

void NQAppController::setPauseVideoandBrainwave()
{
    TypeTextHere::sharedTypeTextHere().setPause(2);
    // With OpenQT above zero the movie is paused by script in the external player; otherwise a
    // notification asks for the pause. The return keeps it to one of the two.
    if (OpenQT.load() > 0) {
        runScript("tell application \"QuickTime Player\"\nactivate\ntry\n"
                  "if not (exists movie 1) then error \"No movies are open.\"\ntell movie 1\npause\nend tell\n"
                  "end try\nend tell");
        return;
    }
    postNotificationNamed("setPauseMovieNotification");
}

// Saves at the end of the buffer only for a recording started together with video, which is what
// AutoSaveX = 1 marks; at any other value the call does nothing.
void NQAppController::EndofBufferQ()
{
    if (AutoSaveX.load() == 1) {
        AutoSaveWhenRecEnd();
        AutoSaveX = 0;
    }
}

void NQAppController::openMovieAndPlaywithBrainwaveQ()
{
    loadWindow(*this, "NQDrawerMovie"); // plays from the start even without the movie
    PlayVideoandBrainwave();
}

} // namespace studio
