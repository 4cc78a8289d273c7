/*
 * Converts between Qt's top-left window positions and frames counted from the bottom-left corner,
 * and keeps windows within reach on the screen. Frames are read by frameOf and applied by
 * setFrame, which clamps them through heldOnArea; showing a window and restoring a saved frame
 * both take that path. The rest works by event filters: one on the application numbers equal
 * window titles, one on each controller's window turns events into delegate calls, and one per
 * autosave name writes frames to the settings. Per-window state such as numbers and titles lives
 * in dynamic properties of the widget.
 */
#include "platform/appkit/Window.h"

#include "platform/appkit/KeepCurrentContext.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSet>
#include <QSettings>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace platform::appkit {

namespace {

// Frames count from the bottom-left corner of the screen's available area,
// y upwards; Qt places windows by their top-left corner, y downwards.
QRect availableArea(const QWidget* w)
{
    // A null widget, or one without a screen, falls back to the primary screen; with no screen at
    // all the area is empty, which setFrame checks before it clamps.
    const QScreen* screen = w && w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace

QPoint topLeftOf(const Rect& r, const QRect& area)
{
    // In an area at (0, 0) of 1920 x 1080, the frame {100, 50, 400, 300} gives x = 100 and y =
    // 1080 - 50 - 300 = 730. Height is rounded by itself, as setFrame rounds it for the size, so
    // both agree on the bottom edge.
    const int x = area.x() + int(std::lround(r.x));
    const int y = area.y() + area.height() - int(std::lround(r.y)) - int(std::lround(r.height));
    return {x, y};
}

Rect frameAt(const QPoint& topLeft, const QSize& size, const QRect& area)
{
    // The inverse of topLeftOf: top 730 and height 300 in an area 1080 high give back y = 1080 -
    // 730 - 300 = 50.
    return {float(topLeft.x() - area.x()), float(area.y() + area.height() - topLeft.y() - size.height()),
            float(size.width()), float(size.height())};
}

Rect frameOf(const QWidget* w)
{
    if (!w)
        return {};
    // pos() is the counterpart of the move() in setFrame, so a frame read here and applied there
    // puts the window back in the same place.
    return frameAt(w->pos(), w->size(), availableArea(w));
}

namespace {

// A window a hand can still take: this much of its top edge stays on the area.
constexpr float kReach = 24; // about a title bar

float finite(float v) { return std::isfinite(v) ? v : 0.0f; }

} // namespace

Rect heldOnArea(const Rect& r, const QSize& area, OnScreen how)
{
    // At least 1 point each way, so that no clamp below gets an upper bound under its lower one.
    const float aw = float(std::max(area.width(), 1)), ah = float(std::max(area.height(), 1));
    Rect h{finite(r.x), finite(r.y), finite(r.width), finite(r.height)};
    if (!(h.width > 0 && h.height > 0)) {
        // The window's own size is not known here: its corner is held.
        h.x = std::clamp(h.x, 0.0f, aw);
        h.y = std::clamp(h.y, 0.0f, ah);
        return h;
    }
    // The size is cut first: with w <= aw and ht <= ah the position ranges below cannot be empty.
    h.width = std::min(h.width, aw);
    h.height = std::min(h.height, ah);
    const float w = h.width, ht = h.height;
    if (how == OnScreen::Whole) {
        h.x = std::clamp(h.x, 0.0f, aw - w);
        h.y = std::clamp(h.y, 0.0f, ah - ht);
    } else {
        // A window smaller than the reach has to show its whole width or height instead, since it
        // has no 24 points to leave on the area.
        const float reachW = std::min(kReach, w), reachH = std::min(kReach, ht);
        // On an area 1000 wide a window 400 wide may have x from 24 - 400 = -376 to 1000 - 24 =
        // 976, so 24 points of its width remain at either side.
        h.x = std::clamp(h.x, reachW - w, aw - reachW);
        // The top edge is y + ht, so this range keeps it between reachH and ah: the bottom of the
        // window may hang below the area, but its top does not rise above it.
        h.y = std::clamp(h.y, reachH - ht, ah - ht);
    }
    return h;
}

Rect heldOnScreen(const Rect& r, OnScreen how)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return r;
    return heldOnArea(r, screen->availableGeometry().size(), how);
}

void setFrame(QWidget* w, const Rect& asked)
{
    if (!w)
        return;
    const KeepCurrentContext keep; // a shown GL view repaints as it resizes
    const QRect area = availableArea(w);
    Rect placed = asked;
    // Filling in the current size before the clamp means that a window keeping its size is still
    // cut down if it is larger than the area.
    if (!(asked.width > 0 && asked.height > 0)) {
        placed.width = float(w->width());
        placed.height = float(w->height());
    }
    // As a window manager would: a window larger than the screen takes
    // memory and time for every frame it draws, and one far off it is lost.
    if (!area.isEmpty())
        placed = heldOnArea(placed, area.size(), OnScreen::Reachable);
    const QSize size(int(std::lround(placed.width)), int(std::lround(placed.height)));
    if (size != w->size())
        w->resize(size);
    w->move(topLeftOf(placed, area));
}

int windowNumber(QWidget* w)
{
    static std::atomic<int> next{1};
    if (!w)
        return 0;
    bool ok = false;
    // Without the property toInt() reports failure through ok, and the window then takes the next
    // number. The number stays with the widget for its lifetime.
    int n = w->property("velm4WindowNumber").toInt(&ok);
    if (!ok || n <= 0) {
        n = next++;
        w->setProperty("velm4WindowNumber", n);
    }
    return n;
}

namespace {

const char* const kGivenTitle = "velm4GivenTitle"; // the title the window's code gave
const char* const kOwnTitle = "velm4OwnTitle";     // the title given here

bool keepsATitle(const QWidget* w)
{
    const Qt::WindowType type = w->windowType();
    // The application's filter sees child widgets too, so isWindow() is needed to leave them out.
    return w->isWindow() && type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen &&
        type != Qt::Desktop;
}

void giveTitleOfItsOwn(QWidget* window)
{
    const QString base = window->property(kGivenTitle).toString();
    if (base.isEmpty())
        return;
    // Only visible windows hold a title; a hidden one gives its title up and is numbered afresh
    // when it shows.
    QSet<QString> taken;
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w != window && w->isVisible() && keepsATitle(w))
            taken.insert(w->windowTitle());
    QString title = base;
    // With "Raw Wave" and "Raw Wave 2" taken, n = 2 fails and n = 3 gives "Raw Wave 3". Counting
    // starts from the given title, so numbers do not pile up as in "Raw Wave 2 2".
    for (int n = 2; taken.contains(title); ++n)
        title = QStringLiteral("%1 %2").arg(base).arg(n);
    // Must be stored before setWindowTitle(), which sends WindowTitleChange at once: the filter
    // runs again inside that call and has to recognise this title as its own. The nested pass
    // finds the same title, and setting an unchanged title sends no further event.
    window->setProperty(kOwnTitle, title);
    window->setWindowTitle(title);
}

// One per process, whichever library's copy of this file installs it.
class TitlesApart : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        const QEvent::Type t = e->type();
        if ((t != QEvent::Show && t != QEvent::WindowTitleChange) || !o->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(o);
        if (!keepsATitle(w))
            return false;
        const QString now = w->windowTitle();
        // A title its code gave (not one given here) is the window's own.
        if (!w->property(kGivenTitle).isValid() || now != w->property(kOwnTitle).toString())
            w->setProperty(kGivenTitle, now);
        // A hidden window only has its given title recorded; the search for a free one waits until
        // it shows.
        if (t == QEvent::Show || w->isVisible())
            giveTitleOfItsOwn(w);
        return false;
    }
};

void installTitlesApart()
{
    QCoreApplication* app = QCoreApplication::instance();
    // The mark is a property of the application object because a static variable could exist once
    // per library. The cast also fails for a null or non-widget application, before app is used.
    if (!qobject_cast<QApplication*>(app) || app->property("velm4TitlesApart").toBool())
        return;
    app->setProperty("velm4TitlesApart", true);
    app->installEventFilter(new TitlesApart(app));
}

} // namespace

void keepWindowTitlesApart()
{
    installTitlesApart();
}

Q_COREAPP_STARTUP_FUNCTION(installTitlesApart)

void setWindowAlpha(QWidget* w, float alpha)
{
    if (!w)
        return;
    // Written as a negation so that NaN, which fails every comparison, becomes 0 as well.
    if (!(alpha >= 0.0f))
        alpha = 0.0f;
    w->setWindowOpacity(std::min(alpha, 1.0f));
}

void setStatusLevel(QWidget* w, bool status)
{
    // Without a change the flags are left alone, which spares a visible window being hidden and
    // shown again.
    if (!w || isStatusLevel(w) == status)
        return;
    const bool visible = w->isVisible();
    w->setWindowFlag(Qt::WindowStaysOnTopHint, status);
    if (visible)
        w->show(); // changing flags hides a window
}

bool isStatusLevel(const QWidget* w)
{
    return w && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

WindowControllerBase::WindowControllerBase(QObject* parent)
    : QObject(parent)
{
}

WindowControllerBase::~WindowControllerBase()
{
    // window_ is a QPointer, so it is already null if the window was destroyed first.
    if (window_)
        window_->removeEventFilter(this);
}

void WindowControllerBase::watchWindow(QWidget* window)
{
    if (window_)
        window_->removeEventFilter(this);
    window_ = window;
    if (window_)
        window_->installEventFilter(this);
}

void showWindow(QWidget* window)
{
    if (!window)
        return;
    const KeepCurrentContext keep; // a GL view paints its first frame as it shows
    // Applying the window's own frame pulls it back if it lies out of reach, and the explicit
    // move() makes Qt treat the position as chosen rather than leave placement to the window
    // manager.
    if (!window->isVisible())
        setFrame(window, frameOf(window));
    window->show();
    window->raise();
    window->activateWindow();
}

void WindowControllerBase::showTheWindow(QWidget* window)
{
    showWindow(window);
}

void WindowControllerBase::closeTheWindow(QWidget* window)
{
    if (window)
        window->close();
}

void WindowControllerBase::closeXWindow()
{
    closeTheWindow(window_);
}

void WindowControllerBase::windowWillClose(QWidget*) {}

void WindowControllerBase::windowDidMove(QWidget* window)
{
    // The variable is written through a plain pointer, so it must outlive the controller or be
    // withdrawn with keepFrameIn(nullptr). An override that does not call this base method stops
    // the frame from being kept.
    if (frameVariable_)
        *frameVariable_ = frameOf(window);
}

void WindowControllerBase::windowDidResize(QWidget* window)
{
    if (frameVariable_)
        *frameVariable_ = frameOf(window);
}

bool WindowControllerBase::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_) {
        QWidget* w = window_;
        switch (event->type()) {
        case QEvent::Move:
            // Moves and resizes of a hidden window, such as those setFrame makes before showing,
            // do not reach the delegate or the kept frame.
            if (w->isVisible())
                windowDidMove(w);
            break;
        case QEvent::Resize:
            if (w->isVisible())
                windowDidResize(w);
            break;
        case QEvent::Show:
            // Arms the close notification again, so a window that is reopened reports its next
            // close.
            closing_ = false;
            break;
        case QEvent::WindowActivate:
            windowDidBecomeKey(w);
            break;
        case QEvent::Close:
            // Close events can repeat (close() on a closing window); the
            // delegate hears the first one only.
            if (!closing_) {
                closing_ = true;
                windowWillClose(w);
            }
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

namespace {

class FrameAutosave : public QObject {
public:
    FrameAutosave(QWidget* window, const QString& name)
        : QObject(window), window_(window), key_(QStringLiteral("Window Frames/") + name)
    {
        window->installEventFilter(this);
    }

    static bool saved(const QString& name, Rect* r)
    {
        const QStringList f =
            QSettings().value(QStringLiteral("Window Frames/") + name).toString().split(QLatin1Char(' '));
        // A missing key gives an empty string, which splits into one empty field and is refused
        // here. A usable value has four numbers, such as "100 50 400 300".
        if (f.size() != 4)
            return false;
        bool ok[4] = {};
        *r = Rect{f[0].toFloat(&ok[0]), f[1].toFloat(&ok[1]), f[2].toFloat(&ok[2]), f[3].toFloat(&ok[3])};
        return ok[0] && ok[1] && ok[2] && ok[3] && r->width > 0 && r->height > 0;
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        const QEvent::Type t = e->type();
        if ((t == QEvent::Move || t == QEvent::Resize || t == QEvent::Show) && window_->isVisible()) {
            const Rect f = frameOf(window_);
            QSettings().setValue(key_, QStringLiteral("%1 %2 %3 %4").arg(f.x).arg(f.y).arg(f.width).arg(f.height));
        }
        return false;
    }

private:
    QWidget* window_;
    QString key_;
};

} // namespace

void setFrameAutosaveName(QWidget* window, const QString& name)
{
    if (!window || name.isEmpty())
        return;
    Rect r;
    // Restoring comes before the saver is installed, so the move and resize it causes are not
    // written back by it.
    if (FrameAutosave::saved(name, &r))
        setFrame(window, r);
    new FrameAutosave(window, name);
}

} // namespace platform::appkit
