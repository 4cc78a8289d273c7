#include "platform/appkit/Window.h"

#include "platform/appkit/KeepCurrentContext.h"

#include <QEvent>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace platform::appkit {

Rect frameOf(const QWidget* w)
{
    if (!w)
        return {};
    const QPoint p = w->pos();
    return {float(p.x()), float(p.y()), float(w->width()), float(w->height())};
}

void setFrame(QWidget* w, const Rect& r)
{
    if (!w)
        return;
    const KeepCurrentContext keep; // a shown GL view repaints as it resizes
    w->move(int(std::lround(r.x)), int(std::lround(r.y)));
    if (r.width > 0 && r.height > 0)
        w->resize(int(std::lround(r.width)), int(std::lround(r.height)));
}

int windowNumber(QWidget* w)
{
    static std::atomic<int> next{1};
    if (!w)
        return 0;
    bool ok = false;
    int n = w->property("velm4WindowNumber").toInt(&ok);
    if (!ok || n <= 0) {
        n = next++;
        w->setProperty("velm4WindowNumber", n);
    }
    return n;
}

void setWindowAlpha(QWidget* w, float alpha)
{
    if (!w)
        return;
    if (!(alpha >= 0.0f))
        alpha = 0.0f;
    w->setWindowOpacity(std::min(alpha, 1.0f));
}

void setStatusLevel(QWidget* w, bool status)
{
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
            if (w->isVisible())
                windowDidMove(w);
            break;
        case QEvent::Resize:
            if (w->isVisible())
                windowDidResize(w);
            break;
        case QEvent::Show:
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

} // namespace platform::appkit
