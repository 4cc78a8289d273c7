// The menu controller's transport, recording-length, buffer-clearing,
// waterfall-clearing and port actions.
#include "studio/shell/NQAppController.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/PortSettings.h"
#include "NQSerialFFT/TypeTextHere.h"
#include "platform/appkit/Alert.h"
#include "platform/foundation/NotificationCenter.h"
#include "studio/analysis/NQ3DSpectrum.h"
#include "studio/shell/AppleScript.h"
#include "studio/shell/VELM4DrawAppDelegate.h"
#include "studio/shell/WindowOpeners.h"

#include <QAction>

#include <cstdio>
#include <limits>
#include <new>
#include <stdexcept>

namespace studio {

namespace {

// Flushes after each line, so the log is up to date even when stdout is buffered.
void printLine(const char* text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

// Null entries are skipped, so callers can pass menu items that have not been created.
void setChecked(QAction* item, bool on)
{
    if (item) {
        // A QAction shows a tick only if it is checkable, so that is set before the state.
        item->setCheckable(true);
        item->setChecked(on);
    }
}

} // namespace

// Empty by default. When set, it replaces the AppleScript run for each script that goes through
// runScript.
std::function<int(const std::string&)> NQAppController::scriptRunner;

int NQAppController::runScript(const std::string& script)
{
    return scriptRunner ? scriptRunner(script) : SimpleRunAppleScript(script);
}

// Returns a count from 1 to cap. With a rate of 256 and a cap of 10000, the rounded-up limit is
// 10255 / 256 = 40 seconds: 60 seconds returns 10000, while 30 seconds returns 30 * 256 = 7680.
long samplesForSeconds(long long seconds, long long samplesPerSecond, long cap)
{
    // Keeps the promised minimum of one sample even when the cap itself is zero or negative.
    if (cap < 1)
        cap = 1;
    // Besides giving the minimum for empty input, this keeps a zero rate out of the division
    // below.
    if (seconds <= 0 || samplesPerSecond <= 0)
        return 1;
    // seconds * rate >= cap without forming an overflowing product.
    if (seconds >= (static_cast<long long>(cap) + samplesPerSecond - 1) / samplesPerSecond)
        return cap;
    // The check above leaves only products below cap, so this multiplication cannot overflow.
    const long long n = seconds * samplesPerSecond;
    return n >= cap ? cap : static_cast<long>(n);
}

// ---------------------------------------------------------------------------
// Transport.

void NQAppController::setRecBeginToMaxAction()
{
    TypeTextHere::sharedTypeTextHere().setRecBeginToMax(1);
    setRecModeX = 1;
    setPauseX = 0;
}

void NQAppController::setRecMode()
{
    TypeTextHere::sharedTypeTextHere().setRec(1);
    setRecModeX = 1;
    setPauseX = 0;
}

void NQAppController::setPlayModeAction()
{
    TypeTextHere::sharedTypeTextHere().SetselectsetPlay();
    // The movie is told about the new play state only when ploopSyncX is nonzero and OpenQT is
    // above zero.
    if (ploopSyncX.load() != 0 && OpenQT.load() > 0)
        platform::foundation::NotificationCenter::defaultCenter().postNotificationName("setCurrentTimeMovieNotification");
}

// Unlike setPlayModeAction, this writes the pause and record flags itself and then asks for a
// redraw if a hook is installed.
void NQAppController::setPlayMode()
{
    printLine("setPlayMode");
    TypeTextHere::sharedTypeTextHere().setPlay(1);
    setPauseX = 0;
    setRecModeX = 0;
    if (redisplayHook)
        redisplayHook();
}

void NQAppController::setPauseAction() { TypeTextHere::sharedTypeTextHere().setselectsetPause(); }

void NQAppController::setPause(int n)
{
    auto& transport = TypeTextHere::sharedTypeTextHere();
    if (n == 0 || n == 1) {
        // The transport toggles: write the opposite of the state wanted.
        setPauseX = n;
        transport.setPause(n);
    } else if (n == 2) {
        // A value of 2 goes to the transport without setPauseX being written here. Values other
        // than 0, 1 and 2 are only logged.
        transport.setPause(2);
    }
    std::printf("setPauseAction%d\n", setPauseX.load());
    std::fflush(stdout);
}

void NQAppController::setLoopModeAction()
{
    // The new state is worked out once, so the stored flag and the transport receive the same
    // value.
    const int v = setLoopModeX.load() == 0 ? 1 : 0;
    setLoopModeX = v;
    std::printf("setLoopModeAction\n");
    std::fflush(stdout);
    TypeTextHere::sharedTypeTextHere().setLoopModeXTo(v);
}

void NQAppController::setGoToBeginningAction() { TypeTextHere::sharedTypeTextHere().SetselectsetGotoBeginning(1); }

void NQAppController::setGoToEndAction() { TypeTextHere::sharedTypeTextHere().SetselectsetGotoEnd(); }

void NQAppController::setNewMenuAction() { printLine("setNewMenuAction"); }

void NQAppController::setSaveStartToMaxAction()
{
    // The transport moves to the end before saving is tried, so this happens even when no save
    // handler is installed and the alert appears instead.
    TypeTextHere::sharedTypeTextHere().SetselectsetGotoEnd();
    if (const auto& save = VELM4DrawAppDelegate::panelActions().saveRecording)
        save();
    else
        platform::appkit::runAlertPanel(QStringLiteral("Save Recording"),
                                        QStringLiteral("Brain Note documents are not available: nothing was saved."),
                                        QStringLiteral("OK"), QString());
}

// ---------------------------------------------------------------------------
// Waterfall images.

void NQAppController::setClear3DWaterFallImage()
{
    if (clear3DWaterFallHook)
        clear3DWaterFallHook();
}

void NQAppController::setClear3DWaterFallMixerImage() { NQ3DSpectrum::sharedNQ3DSpectrum().initPosition(); }

// ---------------------------------------------------------------------------
// Recording length.

bool NQAppController::resizeStore(long n)
{
    auto& store = NQSerialPort::sharedNQSerialPort();
    // Read before the reallocation changes maxploop. It is needed twice: to restore the length on
    // failure, and to tell recCleareX what the length was before.
    const long old = maxploop.load();
    // initMalloc reallocates under the store's exclusive lock and the clear
    // runs under its shared lock, so no reader or writer sees a buffer
    // shorter than maxploop; samples below the old length are kept.
    bool ok = true;
    // The two handlers cover memory running out and a size beyond what a container can hold. Any
    // other exception passes on to the caller.
    try {
        // An installed hook runs in place of the store's own reallocation, and its exceptions are
        // handled in the same way.
        if (initMallocHook)
            initMallocHook(n);
        else
            store.initMalloc(n);
    } catch (const std::bad_alloc&) {
        ok = false;
    } catch (const std::length_error&) {
        ok = false;
    }
    if (!ok) {
        // initMalloc announces the new length only once every buffer has it.
        maxploop = static_cast<int>(old);
        std::printf("initMalloc failed for %ld samples\n", n);
        std::fflush(stdout);
        platform::appkit::runAlertPanel(QStringLiteral("Not enough memory"),
                                        QStringLiteral("A recording of this length does not fit in memory. "
                                                       "The recording length stays as it was."),
                                        QStringLiteral("OK"), QString());
        return false;
    }
    store.recCleareX(old);
    return true;
}

void NQAppController::setMaxTimeItemAction(int item)
{
    // The upper bound comes from kMaxTimeSeconds; the same index is then used for
    // maxTimeMenuItems.
    if (item < 0 || item >= static_cast<int>(kMaxTimeSeconds.size()))
        return;
    // The length in samples depends on the sampling rate at the time of the click and is capped at
    // MAXbuffer.
    const long n = samplesForSeconds(kMaxTimeSeconds[item], SampleSpeed.load(), MAXbuffer.load());
    if (!resizeStore(n)) {
        // The item a click may have ticked shows the length still in force.
        setChecked(maxTimeMenuItems[item], MaxTimeActionX.load() == item);
        return;
    }
    // Ticks and MaxTimeActionX change only after the resize has succeeded, so after a failure
    // MaxTimeActionX still names the earlier choice.
    offAllMaxTime();
    setChecked(maxTimeMenuItems[item], true);
    MaxTimeActionX = item;
}

void NQAppController::offAllMaxTime()
{
    for (QAction* item : maxTimeMenuItems)
        setChecked(item, false);
}

// ---------------------------------------------------------------------------
// Buffer clearing.

int NQAppController::showWarning()
{
    // Returns the alert's result unchanged; the caller compares it with AlertDefaultReturn to
    // decide whether to clear.
    const int r = platform::appkit::runAlertPanel(
        QStringLiteral("Do you like to clear all data buffer ?"),
        QStringLiteral("Can not undo for this process. Time point back to Zero. Clear current Max buffer size."),
        QStringLiteral("OK"), QStringLiteral("CANCEL"));
    std::printf("AlertPanelID=%d\n", r);
    std::fflush(stdout);
    return r;
}

int NQAppController::showEventWarning()
{
    const int r = platform::appkit::runAlertPanel(
        QStringLiteral("Do you like to clear event buffer ?"),
        QStringLiteral("Can not undo for this process. Time point back to Zero. Clear current Max buffer size. "
                       "Brain data is no effect."),
        QStringLiteral("OK"), QStringLiteral("CANCEL"));
    std::printf("AlertPanelID=%d\n", r);
    std::fflush(stdout);
    return r;
}

// The time point stays at zero after a clear, as the warning says.
void NQAppController::setAllBufferClearAction()
{
    // Any answer but the default button leaves the time point and the buffers untouched.
    if (showWarning() != platform::appkit::AlertDefaultReturn)
        return;
    ploop = 0;
    NQSerialPort::sharedNQSerialPort().recCleare();
    // Set by the full clear only; setEventBufferClearAction leaves it alone.
    backupsMayShrink = true;
    printLine("setAllBufferClearAction");
}

void NQAppController::setEventBufferClearAction()
{
    if (showEventWarning() != platform::appkit::AlertDefaultReturn)
        return;
    ploop = 0;
    // Calls recCleare0 where the full clear calls recCleare, in line with the warning that brain
    // data is not affected.
    NQSerialPort::sharedNQSerialPort().recCleare0();
    printLine("setEventBufferClearAction");
}

// ---------------------------------------------------------------------------
// Port.

void NQAppController::setPortONAction()
{
    // Set before the search for a device, and not taken back here if none is found.
    PortONActionX = 1;
    auto& pane = PortSettings::sharedPortSettings();
    pane.setAutoPortON();
    // Asked for by hand: finding nothing is said, with what to do instead,
    // and so is a device found that could not be opened.
    if (pane.deviceStatus() == "No EEG device found") {
        // The advice is expected without its final period, which is added below. Empty advice is
        // replaced by a general sentence.
        const std::string advice = pane.deviceAdvice();
        NQSerialPort::modalAlert("No EEG device found",
                                 advice.empty() ? "Connect the device: it is opened when it appears." : advice + ".");
    } else {
        pane.alertOpenProblem();
    }
}

void NQAppController::setPortONandLoadPrefAction()
{
    // The port is handled first, so its alerts come before the preferences are loaded.
    setPortONAction();
    // Only while the preset pane has not been set up.
    if (windowFlag("firstTimeOpenpreference").load() == 1 && openPreferencesTabHook) {
        // The pane is opened so that it gets set up, then its window is closed by script. The try
        // block in the script keeps a missing window from raising an error, and the result is not
        // checked.
        openPreferencesTabHook(2);
        runScript("tell application \"VELM4\"\ntry\nclose the window \"PreSet\"\nend try\nend tell");
    }
    // Loading does not depend on the pane having been opened just now; it runs whenever the hook
    // is installed.
    if (loadPreferencesHook)
        loadPreferencesHook("com.tarnwick.VELM4.prefs.plist");
}

void NQAppController::setPortOFFAction() { PortSettings::sharedPortSettings().offPortByManualy(); }

} // namespace studio
