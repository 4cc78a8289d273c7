// The menu controller's grabs (screen, selection, window, timed screen) onto
// the clipboard, open modes, the script document, the brain-switch box
// presets and the dated document names.
//
// Captures go through Qt's screen and window grabbing; the clipboard's change
// counter tells whether an image arrived.
#include "studio/shell/NQAppController.h"

#include "studio/mediastate/GrabState.h"

#include "platform/appkit/Nib.h"
#include "NQSerialFFT/BackupFiles.h"
#include "studio/shell/VELM4DrawAppDelegate.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace studio {

// Nonzero makes capture() beep once it has an image. The menu item toggles it, and the two copy
// actions hold it at 0 while they run.
std::atomic<int> GrabSound{1};
std::atomic<int> AutoSaveWindowImage{0};
std::atomic<int> OpenMainReducer{0};
std::atomic<int> saveGrabImageX{0};
std::atomic<int> showImageReducerWindow{0};
std::atomic<int> setOpenPreferencesOnlyActionX{0};
std::atomic<int> setOpenPreferencesOnlyAndPortActionX{0};
std::atomic<int> setOpenPortRecordingActionX{0};
// Keeps the last name built from a long enough text; saveDocumentwithDateVideo leaves it alone
// when the text is too short.
std::string stringDateTime;

namespace {

// ---- clipboard change counter ----
std::atomic<long> clipboardChanges{0};

// Connects the counter to the clipboard once. Without a QGuiApplication the flag stays false, so a
// later call tries again. Changes made before the first successful call are not counted.
void watchClipboard()
{
    static bool watching = false;
    if (watching || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    watching = true;
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, [] { ++clipboardChanges; });
}

// Puts an image on the clipboard; the change counts even where the platform
// reports it late.
bool putOnClipboard(const QImage& image)
{
    // A null image is turned away before the clipboard is touched, so its old contents and the
    // change count both stay as they were.
    if (image.isNull())
        return false;
    // QClipboard::setMimeData takes ownership of the object, so it is not deleted here.
    auto* data = new QMimeData;
    data->setImageData(image);
    putMimeDataOnClipboard(data);
    return true;
}

// Window id 0 means the whole screen. With no primary screen the image is null, which capture()
// reads as failure.
QImage screenImage()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    return screen->grabWindow(0).toImage();
}

// A full-screen layer over the screen's picture: drag a rectangle (selection)
// or click a window (window); Escape cancels.
class CaptureOverlay : public QWidget {
public:
    // The picture is taken by the caller before this widget is shown, so the overlay itself is not
    // in it.
    CaptureOverlay(bool windowMode, QPixmap shot)
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool),
          windowMode_(windowMode), shot_(std::move(shot))
    {
        setObjectName(QStringLiteral("captureOverlay"));
        // The overlay lives on the stack of interactiveImage, so closing it must not delete it.
        setAttribute(Qt::WA_DeleteOnClose, false);
        setCursor(Qt::CrossCursor);
        if (QScreen* s = QGuiApplication::primaryScreen())
            setGeometry(s->geometry());
    }
    // Stays null unless a window was hit or a rectangle was dragged; a null image is how a
    // cancelled capture reaches the caller.
    QImage result;
    // interactiveImage runs this loop, and the mouse and key handlers end it. A handler has to
    // fill result before it quits the loop.
    QEventLoop loop;

protected:
    // The picture is stretched over the whole widget, so one widget unit can cover several picture
    // pixels. mouseReleaseEvent applies the same ratio when it cuts the selection out.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.drawPixmap(rect(), shot_);
        if (dragging_) {
            p.setPen(QPen(Qt::white, 1, Qt::DashLine));
            p.drawRect(QRect(from_, to_).normalized());
        }
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        // Window mode is finished by the press alone. Only this application's own top-level
        // widgets are searched, and a click outside them all leaves result null.
        if (windowMode_) {
            const QPoint global = e->globalPosition().toPoint();
            hide();
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w == this || !w->isVisible() || w->isMinimized())
                    continue;
                // frameGeometry() includes the title bar and is in screen coordinates, hence the
                // global point. The grab renders the widget itself, so windows lying over it do
                // not show in the image.
                if (w->frameGeometry().contains(global)) {
                    result = w->grab().toImage();
                    break;
                }
            }
            loop.quit();
            return;
        }
        dragging_ = true;
        // Both corners start at the press point, so the first repaint does not draw a rectangle
        // from stale coordinates.
        from_ = to_ = e->position().toPoint();
        update();
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (dragging_) {
            to_ = e->position().toPoint();
            update();
        }
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // In window mode dragging_ is never set, so the release that follows the click does
        // nothing here.
        if (!dragging_)
            return;
        // Dragging may go in any direction. A press at (300,200) and a release at (100,50) give
        // the top left corner (100,50) and the size 200 by 150.
        to_ = e->position().toPoint();
        // The rectangle between the two points, corners excluded at the far side.
        const QRect r(QPoint(std::min(from_.x(), to_.x()), std::min(from_.y(), to_.y())),
                      QSize(std::abs(to_.x() - from_.x()), std::abs(to_.y() - from_.y())));
        // A plain click, or a drag of at most one unit in either direction, counts as no
        // selection: the loop ends with result still null.
        if (r.width() > 1 && r.height() > 1) {
            // Converts widget units to picture pixels. A picture 2880 wide on a widget 1440 wide
            // gives 2.0, so a 200 by 150 selection at (100,50) is cut as 400 by 300 at (200,100).
            // The fallback of 1.0 avoids dividing by zero.
            const qreal scale = shot_.width() > 0 && width() > 0 ? qreal(shot_.width()) / width() : 1.0;
            result = shot_.copy(QRect(r.topLeft() * scale, r.size() * scale)).toImage();
        }
        loop.quit();
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Escape)
            loop.quit();
    }

private:
    bool windowMode_;
    QPixmap shot_;
    bool dragging_ = false;
    QPoint from_, to_;
};

// Blocks the caller in a nested event loop, so timers and other events still run meanwhile. It
// needs a full QApplication because the overlay is a widget; otherwise it returns a null image.
QImage interactiveImage(bool windowMode)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return {};
    CaptureOverlay overlay(windowMode, screen->grabWindow(0));
    overlay.show();
    overlay.activateWindow();
    overlay.setFocus();
    overlay.loop.exec();
    overlay.hide();
    return overlay.result;
}

// Index i describes one box across kBoxX, kBoxWidth and kBoxColour, so the three tables must stay
// in step. The boxes run from right to left without overlapping: box 1 spans 313 to 412, just
// short of box 0 at 415.
constexpr int kBoxX[8] = {415, 313, 255, 205, 151, 105, 63, 40};
constexpr int kBoxWidth[8] = {32, 99, 56, 47, 52, 45, 40, 19};
// The colours as the box lines write them.
constexpr const char* kBoxColour[8] = {"{65535, 0, 50400}",    "{65535, 05535, 400}", "{65535, 15535, 400}",
                                       "{65535, 25535, 400}",  "{65535, 35535, 400}", "{65535, 45535, 400}",
                                       "{65535, 55535, 400}",  "{65535, 65535, 400}"};
constexpr const char* kDeleteBoxesScript = "tell application \"VELM4\"\ndelete box of front document\nend tell";

} // namespace

// Reading the count also starts the watching, so a caller that compares two readings has the
// signal connected from the first one on.
long pasteboardChangeCount()
{
    watchClipboard();
    return clipboardChanges.load();
}

// If the clipboard signal arrives during setMimeData the count has already moved; if not, it is
// raised by hand. A signal that comes late then counts once more, so compare readings for equality
// and do not treat the difference as a number of copies.
long putMimeDataOnClipboard(QMimeData* data)
{
    watchClipboard();
    const long before = clipboardChanges.load();
    QGuiApplication::clipboard()->setMimeData(data);
    if (clipboardChanges.load() == before)
        ++clipboardChanges;
    return clipboardChanges.load();
}

// Returns true only when an image was handed to the clipboard. A cancelled selection, a missing
// screen or a missing GUI application gives false with neither a beep nor a clipboard change.
bool NQAppController::capture(Capture what)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    QImage image;
    switch (what) {
    case Capture::Screen:
        image = screenImage();
        break;
    case Capture::Selection:
        image = interactiveImage(false);
        break;
    case Capture::Window:
        image = interactiveImage(true);
        break;
    case Capture::TimedScreen: {
        // The wait runs its own event loop, so the interface stays usable until the timer fires. A
        // delay of zero or less grabs at once.
        if (timedGrabDelayMs > 0) {
            QEventLoop wait;
            QTimer::singleShot(timedGrabDelayMs, &wait, &QEventLoop::quit);
            wait.exec();
        }
        image = screenImage();
        break;
    }
    }
    if (image.isNull())
        return false;
    if (GrabSound.load() != 0)
        QApplication::beep();
    return putOnClipboard(image);
}

// Success is judged by comparing the change count before and after, not by the result of
// capture(). With no other clipboard change, a cancelled grab gives equal counts and returns
// before any window is closed or opened.
void NQAppController::grabToImageWindow(Capture what)
{
    AutoSaveWindowImage = 0;
    const long a = pasteboardChangeCount();
    std::printf("changeCount A %ld\n", a);
    capture(what);
    const long b = pasteboardChangeCount();
    std::printf("changeCount B %ld\n", b);
    std::fflush(stdout);
    if (a == b)
        return;
    // The try block lets the script carry on when no window of that name is open.
    if (showImageReducerWindow.load() != 0)
        runScript("tell application \"VELM4\"\ntry\nclose the window \"Imaging and Save\"\nend try\nend tell");
    // Both values are set before the image window opens, so code that runs during the opening
    // already sees them.
    ++OpenMainReducer;
    saveGrabImageX = 1;
    openImageWindow();
}

// The old setting is swapped out and put back afterwards. It must stay 0 until capture() returns,
// because the sound flag is read only after the user has clicked.
void NQAppController::setCopyWindowAction()
{
    // Copies always grab silently.
    const int sound = GrabSound.exchange(0);
    capture(Capture::Window);
    GrabSound = sound;
}

void NQAppController::setCopySelectionAction()
{
    const int sound = GrabSound.exchange(0);
    capture(Capture::Selection);
    GrabSound = sound;
}

void NQAppController::setGrabSoundAction() { GrabSound = GrabSound.load() == 0 ? 1 : 0; }

void NQAppController::setPrintGrabImageAction()
{
    runScript("tell application \"VELM4\"\ntry\nprint the window \"Grab Image\"\nend try\nend tell");
}

// The short-circuit keeps saveGrabImage() from being called on a missing window; a missing window
// and a failed save both end in the beep.
void NQAppController::setSaveGrabImageAction()
{
    // The result of the grab window opened last; without one there is nothing to save.
    if (!lastGrabWindow || !lastGrabWindow->saveGrabImage())
        platform::appkit::beep();
}

void NQAppController::setOnWindowScriptAction()
{
    // Raised around both scripts, so anything they trigger while running can tell that the script
    // window is being made. The old document is closed first, since the box is then addressed by
    // the document name "script".
    scriptWindow = 1;
    runScript("tell application \"VELM4\"\ntry\nclose window \"script\"\nend try\nend tell");
    runScript("tell application \"VELM4\"\nmake new document at beginning with properties {name:\"script\"}\n"
              "make new box at end of document \"script\" with properties {x position:2, y position:2, width:2, "
              "height:2}\nend tell");
    scriptWindow = 0;
}

void NQAppController::setRunAppleScriptAction()
{
    // The script browser: the media browser's second nib.
    showWindowAction("showSelectFileRunPanel");
}

void NQAppController::setOpenBrainDataOnlyAction() { setOpenBrainDataOnlyActionX = 1; }
void NQAppController::setOpenPreferencesOnlyAction() { setOpenPreferencesOnlyActionX = 1; }
// Raises its own flag as well as the two that the single items set, so code testing only one of
// those also responds.
void NQAppController::setOpenPreferencesOnlyAndPortAction()
{
    setOpenPreferencesOnlyAndPortActionX = 1;
    setOpenPreferencesOnlyActionX = 1;
    setOpenPortRecordingActionX = 1;
}
void NQAppController::setOpenPortRecordingAction() { setOpenPortRecordingActionX = 1; }

// ---------------------------------------------------------------------------
// Brain-switch box presets.

std::string boxPresetScript(int y, int height)
{
    std::string s = "tell application \"VELM4\"\n";
    // Long enough for the longest line: even with y and height at eleven characters each, the text
    // stays below 200.
    char line[200];
    // For y 10 and height 20 the first pass writes fill color {65535, 0, 50400}, x position 415, y
    // position 10, width 32 and height 20.
    for (int i = 0; i < 8; ++i) {
        std::snprintf(line, sizeof line,
                      "make new box at end of front document with properties {fill color:%s,x position:%d, "
                      "y position:%d, width:%d, height:%d}\n",
                      kBoxColour[i], kBoxX[i], y, kBoxWidth[i], height);
        s += line;
    }
    s += "end tell";
    return s;
}

// The front document's boxes are deleted first, so a preset replaces the previous one instead of
// piling up on it.
void NQAppController::boxPreset(int y, int height)
{
    runScript(kDeleteBoxesScript);
    runScript(boxPresetScript(y, height));
}

void NQAppController::setEraseAllBS() { runScript(kDeleteBoxesScript); }

// ---------------------------------------------------------------------------
// Dated names.

std::optional<std::string> datedDocumentName(const std::string& t)
{
    // The last piece read is characters 24 and 25, so 26 is the shortest usable text. Pieces are
    // taken by position and not checked: "abcdefghijklmnopqrstuvwxyz" gives
    // "VELMefhiklmn-pqstvwyz".
    if (t.size() < 26)
        return std::nullopt;
    return "VELM" + t.substr(4, 2) + t.substr(7, 2) + t.substr(10, 4) + "-" + t.substr(15, 2) + t.substr(18, 2) +
           t.substr(21, 2) + t.substr(24, 2);
}

void NQAppController::saveDocumentwithDate(const std::string& dateTimeText)
{
    // A short text would leave the template's own name: make no document.
    const auto name = datedDocumentName(dateTimeText);
    if (!name)
        return;
    runScript("tell application \"VELM4\"\nmake new document at beginning with properties {name:\"" + *name +
              "\"}\nend tell");
}

void NQAppController::saveDocumentwithDateVideo(const std::string& dateTimeText)
{
    if (const auto name = datedDocumentName(dateTimeText))
        stringDateTime = *name;
}

// Copies the whole string or none of it. Whenever there is a buffer it ends up terminated, so
// callers may print it even after a false return.
bool NSStringToCX(const std::string& s, char* out, std::size_t size)
{
    if (!out || size == 0)
        return false;
    // One byte is kept for the terminator: 31 characters fit a buffer of 32, while 32 do not. An
    // embedded NUL is refused because a C reader would see a shortened string.
    if (s.size() + 1 > size || std::memchr(s.data(), '\0', s.size())) {
        out[0] = '\0';
        return false;
    }
    std::memcpy(out, s.data(), s.size());
    out[s.size()] = '\0';
    return true;
}

} // namespace studio
