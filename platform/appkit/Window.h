// Window-controller shape shared by every feature window: show and close,
// a frame kept in a settings variable while the window moves or resizes,
// and delegate calls for move, resize, key and close.
#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QWidget>

namespace platform::appkit {

// A window frame as the settings save it: position of the window's
// bottom-left corner, counted from the bottom-left corner of the screen's
// available area with y growing upwards, and its content size, in points.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

// The one conversion between frames and Qt's top-left window positions
// within a screen area (both ways).
QPoint topLeftOf(const Rect& r, const QRect& area);
Rect frameAt(const QPoint& topLeft, const QSize& size, const QRect& area);

// How far a frame from a file or a command may leave the screen's available
// area, as a window manager holds it. Either way a window is never larger
// than the area.
enum class OnScreen {
    Whole,     // wholly on the area, moved no further than needed
    Reachable, // its top edge on the area and part of its width, so a hand can take it
};
// `r` held within an area of `area` points (frames count from the area's
// bottom-left corner). Values that are not finite count as 0; a size of 0 or
// less stays as it is (it means "keep the window's size").
Rect heldOnArea(const Rect& r, const QSize& area, OnScreen how);
// The same on the primary screen's available area (r itself without one).
Rect heldOnScreen(const Rect& r, OnScreen how);

// A window's frame on its screen, and a frame applied to it (a frame without
// a size keeps the window's size). The frame is held reachable on the
// window's screen first.
Rect frameOf(const QWidget* window);
void setFrame(QWidget* window, const Rect& r);

// Remembers the window's frame in the settings under `name` whenever it
// moves or resizes, and gives the window the frame saved there, if any.
void setFrameAutosaveName(QWidget* window, const QString& name);

// A number that tells windows apart, given on first use and never reused in
// the process (1, 2, ...); 0 for null.
int windowNumber(QWidget* window);

// Every shown window keeps a title no other shown window has, so that a
// person (and a script) can tell apart the windows of a kind that may be
// open more than once: the title its code gives it ("Raw Wave") while that
// is free, else the first free of "Raw Wave 2", "Raw Wave 3", ... A window
// takes it as it shows and whenever its code gives it another title. Kept
// for every window of the process from the moment the application object
// exists; calling this again does nothing.
void keepWindowTitlesApart();

// Window transparency, 0 (invisible) .. 1 (opaque); other values are clamped.
void setWindowAlpha(QWidget* window, float alpha);
// The status level floats the window above ordinary windows.
void setStatusLevel(QWidget* window, bool status);
bool isStatusLevel(const QWidget* window);

// Shows, raises and activates a window, keeping the frame it was given while
// hidden. Every window controller's showTheWindow does this.
void showWindow(QWidget* window);

class WindowControllerBase : public QObject {
public:
    explicit WindowControllerBase(QObject* parent = nullptr);
    ~WindowControllerBase() override;

    // The window whose events reach the delegate calls below.
    void watchWindow(QWidget* window);
    QWidget* watchedWindow() const { return window_; }

    // Keeps the frame of the watched window in `variable` on every move and
    // resize (the variable the settings save). Null stops it.
    void keepFrameIn(Rect* variable) { frameVariable_ = variable; }

    // Shows the window: a hidden window takes its own frame again; then it is
    // raised and made key.
    virtual void showTheWindow(QWidget* window);
    virtual void closeTheWindow(QWidget* window);
    // Closes the watched window (target of close notifications and buttons).
    virtual void closeXWindow();

    virtual void windowWillClose(QWidget* window);
    virtual void windowDidMove(QWidget* window);
    virtual void windowDidResize(QWidget* window);
    virtual void windowDidBecomeKey(QWidget*) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> window_;
    Rect* frameVariable_ = nullptr;
    bool closing_ = false;
};

} // namespace platform::appkit
