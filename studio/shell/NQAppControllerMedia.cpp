// The menu controller's MIDI, sound, update-window, byte-swap and backup
// items, the backup-folder dialog and the go-to-time and maximum-length
// dialogs.
#include "studio/shell/NQAppController.h"

#include "studio/shell/ControllerHelpers.h"
#include "studio/mediastate/SoundSlotTable.h"
#include "NQSerialFFT/BackupFiles.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/TypeTextHere.h"
#include "platform/appkit/Nib.h"
#include "platform/appkit/Window.h"
#include "platform/foundation/NotificationCenter.h"

#include <QAbstractButton>
#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QWidget>

#include <cctype>
#include <cstdio>
#include <limits>

namespace studio {

// 1 while byte swap is on, 0 while it is off; setDataSwap and setDataSwapOFF change it together
// with the two menu marks.
std::atomic<int> DataSwap{0};
std::string BackupPathText0EX, BackupPathText1EX, BackupPathText2EX, BackupPathText3EX, BackupPathText4EX;
char outCHARs[kOutCharsSize];

namespace {

// Lets loops reach the named strings by number. The order matters: entry n receives
// backupFilePath(n) and later the name CHnDATA.velm.
std::string* const backupPaths[kBackupFileCount] = {&BackupPathText0EX, &BackupPathText1EX, &BackupPathText2EX,
                                                    &BackupPathText3EX, &BackupPathText4EX};

// The five paths start as the backup files the store uses.
void ensureBackupPaths()
{
    // The first path stands for all five, as they are always filled together. Once a folder has
    // been chosen it is no longer empty, so the defaults do not overwrite the choice.
    if (BackupPathText0EX.empty())
        for (int n = 0; n < kBackupFileCount; ++n)
            *backupPaths[n] = backupFilePath(n);
}

// "/a/b.velm" gives "/a", and "b.velm" gives an empty string. "/b.velm" needs its own case,
// because cutting at position 0 would lose the root.
std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// A path without a slash is returned whole; one that ends in a slash gives an empty name.
std::string lastComponent(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A quarter of the largest value, so two terms at this limit add up to only half the range and
// cannot overflow.
constexpr long long kSaturate = std::numeric_limits<long long>::max() / 4;

long long saturatedSum(long long a, long long b)
{
    const long long s = a + b; // both within +-kSaturate * 3600: no overflow
    return s > kSaturate ? kSaturate : (s < -kSaturate ? -kSaturate : s);
}

// A field whose outlet is not connected reads as 0, the same as an empty one.
long long fieldOf(QLineEdit* field) { return field ? fieldInteger(field->text().toStdString()) : 0; }

} // namespace

// Reads leading blanks, one optional sign and then digits, stopping at the first other character.
// " -12abc" gives -12, "1:30" gives 1, and both "" and "--5" give 0.
long long fieldInteger(const std::string& text)
{
    std::size_t i = 0;
    // The cast matters because std::isspace and std::isdigit are undefined for negative char
    // values, which non-ASCII text can contain.
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long v = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        // The limit is applied after each digit, so v is small enough before the next
        // multiplication by ten and a very long number cannot overflow.
        v = v * 10 + (text[i] - '0');
        if (v > kSaturate / 3600) // more than any field can mean: keep it bounded
            v = kSaturate / 3600;
    }
    return negative ? -v : v;
}

// Fields may exceed 59 or be negative: 1, 30, 5 gives 3600 + 1800 + 5 = 5405, and 1, -10, 0 gives
// 3000. Each value is bounded before it is multiplied, since callers can pass numbers that did not
// come from fieldInteger.
long long secondsOfFields(long long h, long long m, long long s)
{
    const auto bound = [](long long v) {
        return v > kSaturate / 3600 ? kSaturate / 3600 : (v < -kSaturate / 3600 ? -kSaturate / 3600 : v);
    };
    return saturatedSum(saturatedSum(bound(h) * 3600, bound(m) * 60), bound(s));
}

// ---------------------------------------------------------------------------
// MIDI and sound: their subsystems answer through the hooks once they exist.

void NQAppController::setONMIDIout()
{
    // The hook may be unset, in which case the menu item does nothing; the other MIDI items follow
    // the same rule.
    if (sendMidiBackONHook)
        sendMidiBackONHook();
}

void NQAppController::setOFFMIDIout()
{
    if (sendMidiTemporalyOFFHook)
        sendMidiTemporalyOFFHook();
}

void NQAppController::setMIDIInstrument()
{
    if (setProgramChangeToAllSetupAHook)
        setProgramChangeToAllSetupAHook();
}

void NQAppController::setSimpleMIDIplay(int n)
{
    // An index outside 0 to 6 is dropped before the marks are cleared, so the current choice stays
    // visible.
    if (n < 0 || n > 6)
        return;
    // Clearing every mark first makes the items act like radio buttons. The hook below still runs
    // when the chosen item has no menu entry.
    offAllSimpleMIDIplayMenu();
    if (QAction* item = simpleMIDIplayMenuItems[n]) {
        item->setCheckable(true);
        item->setChecked(true);
    }
    if (easyplaySetupHook)
        easyplaySetupHook(n);
}

void NQAppController::offAllSimpleMIDIplayMenu()
{
    for (QAction* item : simpleMIDIplayMenuItems)
        if (item) {
            // An action has to be checkable before it can carry a mark, so this comes before
            // setChecked.
            item->setCheckable(true);
            item->setChecked(false);
        }
}

void NQAppController::setStartAllSound() { postNotificationNamed("SetSoundPlayNotification"); }
void NQAppController::setStopAllSound() { postNotificationNamed("SetSoundStopNotification"); }

void NQAppController::setResetSoundBankIndex()
{
    openSound = 0; // the media browser's next sound window is the first again
}

void NQAppController::setCloseUpdateInfoWindow() { postNotificationNamed("setCloseWebWindowXNotification"); }

// ---------------------------------------------------------------------------
// Byte swap.

void NQAppController::setDataSwap()
{
    // The flag is set even if the menu items are not connected. The loop then gives the two items
    // opposite marks, skipping a null one.
    DataSwap = 1;
    for (auto [item, on] : {std::pair{setDataSwapONMenuItem, true}, std::pair{setDataSwapOFFMenuItem, false}})
        if (item) {
            item->setCheckable(true);
            item->setChecked(on);
        }
}

void NQAppController::setDataSwapOFF()
{
    DataSwap = 0;
    // Mirrors setDataSwap with the marks reversed; both functions set both items, so the menu
    // cannot show two choices at once.
    for (auto [item, on] : {std::pair{setDataSwapONMenuItem, false}, std::pair{setDataSwapOFFMenuItem, true}})
        if (item) {
            item->setCheckable(true);
            item->setChecked(on);
        }
}

// ---------------------------------------------------------------------------
// Backups: confirmation, then the store's backup files; what failed is shown.

void NQAppController::setselectOpenAction() { confirmAndOpenBackup(); }

void NQAppController::setselectSaveAction() { confirmAndSaveBackup(); }

void NQAppController::setBackupFile()
{
    // The order matters: the paths must exist before the first is shown, and dialog() has to load
    // the window before its text field can be tested. Text already in the field is kept, so a
    // folder chosen earlier survives reopening.
    ensureBackupPaths();
    dialog(BackupPathWindow, "BackupPath");
    if (BackupPathText && BackupPathText->text().isEmpty())
        BackupPathText->setText(QString::fromStdString(BackupPathText0EX));
    showTheWindow(BackupPathWindow);
    if (setOKBackupPathText) {
        setOKBackupPathText->setCheckable(true);
        setOKBackupPathText->setChecked(true);
    }
}

void NQAppController::browseBackupFile()
{
    ensureBackupPaths();
    // Without the text field the first backup path is the starting point. The result is split so
    // the panel opens in that folder with the name filled in.
    const std::string current = BackupPathText ? BackupPathText->text().toStdString() : BackupPathText0EX;
    const std::string folder = folderOf(current), name = lastComponent(current);
    const std::optional<std::string> chosen =
        backupSavePanelHook ? backupSavePanelHook(folder, name) : runBackupSavePanel(folder, name);
    // A cancelled panel is passed on as code 0, which the handler ignores, leaving the paths and
    // the text unchanged.
    browseCaptureFilePanelDidEnd(chosen ? 1 : 0, chosen.value_or(std::string()));
}

// The overwrite question is turned off because the chosen file name is only a way to pick a
// folder: browseCaptureFilePanelDidEnd drops the name and builds its own.
std::optional<std::string> NQAppController::runBackupSavePanel(const std::string& folder, const std::string& name)
{
    const QString f = QFileDialog::getSaveFileName(BackupPathWindow, QString(), QString::fromStdString(folder + "/" + name),
                                                   QString(), nullptr, QFileDialog::DontConfirmOverwrite);
    // Qt returns an empty string when the user cancels.
    if (f.isEmpty())
        return std::nullopt;
    return f.toStdString();
}

void NQAppController::browseCaptureFilePanelDidEnd(int returnCode, const std::string& fileName)
{
    if (returnCode != 1)
        return;
    // Choosing "/data/x.velm" shows "/data" in the field and sets the paths to
    // "/data/CH0DATA.velm" up to "/data/CH4DATA.velm". Only the strings change here; no file is
    // read or written.
    const std::string folder = folderOf(fileName);
    if (BackupPathText)
        BackupPathText->setText(QString::fromStdString(folder));
    // A folder that does not fit the buffer leaves an empty text there.
    NSStringToCX(folder, outCHARs, sizeof outCHARs);
    std::printf("BackupPathText outCHARs = %s\n", outCHARs);
    for (int n = 0; n < kBackupFileCount; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "/CH%dDATA.velm", n);
        *backupPaths[n] = folder + name;
    }
    // The same buffer is reused for each path, so afterwards outCHARs holds the last path, or an
    // empty text if that did not fit, and no longer the folder.
    for (int n = 0; n < kBackupFileCount; ++n) {
        NSStringToCX(*backupPaths[n], outCHARs, sizeof outCHARs);
        std::printf("CH%dDATA.velm outCHARs = %s\n", n, outCHARs);
    }
    std::fflush(stdout);
}

// ---------------------------------------------------------------------------
// Dialogs.

QWidget* NQAppController::dialog(QWidget*& window, const char* nib)
{
    // The nib is loaded only on first use. window refers to the controller's own outlet member, so
    // a value set by nibConnections during loading is what gets returned; it stays null if loading
    // did not connect it.
    if (!window)
        platform::appkit::loadNibNamed(QString::fromLatin1(nib), this);
    return window;
}

void NQAppController::showTheWindow(QWidget* window)
{
    platform::appkit::showWindow(window);
}

void NQAppController::setgotoTimePoint()
{
    showTheWindow(dialog(GoToTimePointWindow, "GoToTimePoint"));
    // Tested only after dialog() has run, since the button's outlet is filled when the nib loads.
    if (setOKGoToTimePoint) {
        setOKGoToTimePoint->setCheckable(true);
        setOKGoToTimePoint->setChecked(true);
    }
}

void NQAppController::selectsetOKGoToTimePoint()
{
    const long long t = secondsOfFields(fieldOf(GoToTimePointHHField), fieldOf(GoToTimePointMMField),
                                        fieldOf(GoToTimePointSSField));
    // Before the start reads as the start; beyond the end as the end.
    const long end = maxploop.load();
    long p = 0;
    // A time of zero or less skips the conversion and stays at sample 0. The limit passed on is at
    // least 1 even when end is 0, and the clamp that follows then brings a larger result back to
    // end.
    if (t > 0)
        p = samplesForSeconds(t, SampleSpeed.load(), end > 0 ? end : 1);
    if (p > end)
        p = end;
    // Both positions are stored before the notification goes out, so observers that read them
    // while handling it find the new place.
    ploop = static_cast<int>(p);
    ploopZZZ = static_cast<int>(p);
    postNotificationNamed("setTimeSliderNowNotification");
    if (GoToTimePointWindow)
        GoToTimePointWindow->close();
}

// Leaves the play position and the typed values alone; it only closes the window and marks the OK
// button again.
void NQAppController::selectsetCancelGoToTimePoint()
{
    if (GoToTimePointWindow)
        GoToTimePointWindow->close();
    if (setOKGoToTimePoint) {
        setOKGoToTimePoint->setCheckable(true);
        setOKGoToTimePoint->setChecked(true);
    }
}

void NQAppController::setMaxBufferTimeOthers() { showTheWindow(dialog(SetMaxBufferWindow, "SetMaxBuffer")); }

void NQAppController::selectsetOKSetMaxBuffer()
{
    // Fields of 0, 1 and 30 give 90 seconds, which SampleSpeed then turns into a sample count.
    const long long t = secondsOfFields(fieldOf(SetMaxBufferHHField), fieldOf(SetMaxBufferMMField),
                                        fieldOf(SetMaxBufferSSField));
    // At least one sample, at most the store's cap.
    resizeStore(samplesForSeconds(t, SampleSpeed.load(), MAXbuffer.load()));
    if (SetMaxBufferWindow)
        SetMaxBufferWindow->close();
}

void NQAppController::selectsetCancelSetMaxBuffer()
{
    if (SetMaxBufferWindow)
        SetMaxBufferWindow->close();
}

// One table serves all three dialogs. The strings have to match the names used in the nibs, and
// the actions capture this, so the controller must outlive the windows that call them.
void NQAppController::nibConnections(platform::appkit::NibConnections& c)
{
    c.outlet("GoToTimePointWindow", GoToTimePointWindow);
    c.outlet("GoToTimePointHHField", GoToTimePointHHField);
    c.outlet("GoToTimePointMMField", GoToTimePointMMField);
    c.outlet("GoToTimePointSSField", GoToTimePointSSField);
    c.outlet("setOKGoToTimePoint", setOKGoToTimePoint);
    c.outlet("setCancelGoToTimePoint", setCancelGoToTimePoint);
    c.outlet("SetMaxBufferWindow", SetMaxBufferWindow);
    c.outlet("SetMaxBufferHHField", SetMaxBufferHHField);
    c.outlet("SetMaxBufferMMField", SetMaxBufferMMField);
    c.outlet("SetMaxBufferSSField", SetMaxBufferSSField);
    c.outlet("setOKSetMaxBuffer", setOKSetMaxBuffer);
    c.outlet("setCancelSetMaxBuffer", setCancelSetMaxBuffer);
    c.outlet("BackupPathWindow", BackupPathWindow);
    c.outlet("BackupPathText", BackupPathText);
    c.outlet("setOKBackupPathText", setOKBackupPathText);
    c.action("selectsetOKGoToTimePoint", [this](QObject*) { selectsetOKGoToTimePoint(); });
    c.action("selectsetCancelGoToTimePoint", [this](QObject*) { selectsetCancelGoToTimePoint(); });
    c.action("selectsetOKSetMaxBuffer", [this](QObject*) { selectsetOKSetMaxBuffer(); });
    c.action("selectsetCancelSetMaxBuffer", [this](QObject*) { selectsetCancelSetMaxBuffer(); });
    c.action("browseBackupFile", [this](QObject*) { browseBackupFile(); });
    // Closing only hides the dialog from view; the paths were already changed when a folder was
    // picked, so there is nothing to confirm or undo here.
    c.action("closeBackupPathWindow", [this](QObject*) {
        if (BackupPathWindow)
            BackupPathWindow->close();
    });
    // The serial output and publishing groups add their names to the same connection object, so
    // they are bound in the same pass.
    serialOutputConnections(c);
    publishingConnections(c);
}

} // namespace studio
