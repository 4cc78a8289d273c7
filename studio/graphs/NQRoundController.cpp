/*
 * Keeps the round overlay moving: a timer owned by the controller repaints the window, a slider
 * sets the window's opacity, and closing the window stops the timer. The timer starts in the
 * constructor, before the nib has filled the itsWindow outlet, so the handlers test that pointer
 * first. Once nibConnections has tied the outlet, awakeFromNib watches the window and shows it if
 * it is still hidden.
 */
#include "studio/graphs/NQRoundController.h"

#include "platform/appkit/Controls.h"
#include "studio/graphs/NQRoundCustomView.h"
#include "studio/graphs/NQRoundCustomWindow.h"

#include <QTimer>

namespace studio {

namespace appkit = platform::appkit;

void registerRoundOverlayNibClasses()
{
    appkit::registerNibClass<NQRoundCustomWindow>("NQRoundCustomWindow");
    appkit::registerNibClass<NQRoundCustomView>("NQRoundCustomView");
    appkit::registerNibClass("NQRoundController",
                             [](QWidget* parent) -> QObject* { return new NQRoundController(parent); });
}

NQRoundController::NQRoundController(QObject* parent) : WindowControllerBase(parent)
{
    // Qt timers also fire while a window or slider is being dragged.
    timer = new QTimer(this);
    // Integer division gives 33 ms, a little over 30 ticks a second.
    timer->setInterval(1000 / 30);
    QObject::connect(timer, &QTimer::timeout, this, [this] { timerUpdate(); });
    timer->start();
}

NQRoundController::~NQRoundController()
{
    if (timer)
        timer->stop();
}

void NQRoundController::nibConnections(appkit::NibConnections& c)
{
    c.outlet("window", itsWindow);
    c.action("changeTransparency", [this](QObject* s) { changeTransparency(s); });
}

void NQRoundController::awakeFromNib()
{
    // The delegate of its window: the window's close ends the controller.
    // The overlay is up as soon as it is loaded.
    watchWindow(itsWindow);
    if (itsWindow && !itsWindow->isVisible())
        appkit::showWindow(itsWindow);
}

bool NQRoundController::timerRunning() const { return timer && timer->isActive(); }

void NQRoundController::timerUpdate()
{
    if (itsWindow)
        itsWindow->repaint();
}

void NQRoundController::changeTransparency(QObject* sender)
{
    if (!itsWindow)
        return;
    itsWindow->setWindowOpacity(appkit::floatValue(sender));
    itsWindow->repaint();
}

void NQRoundController::closeTheWindow(QWidget* w)
{
    if (w)
        w->close();
}

void NQRoundController::windowWillClose(QWidget*)
{
    // With the timer stopped and the pointer cleared, a slider action that comes later returns
    // early in changeTransparency.
    timer->stop();
    watchWindow(nullptr);
    itsWindow = nullptr;
}

} // namespace studio
