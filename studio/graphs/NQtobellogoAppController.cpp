/*
 * Runs the logo window: a timer asks the view for redraws, and button tags are passed to the view
 * as colours. The timer starts in the constructor, before the nib connects the view, so ticks are
 * ignored until _glView is set. Closing the window ends the ticks and drops the view.
 */
#include "studio/graphs/NQtobellogoAppController.h"

#include "studio/graphs/LogoScene.h"
#include "studio/graphs/NQtobellogoGLView.h"

#include <QTimer>
#include <QVariant>

#include <cstdio>

namespace studio {

namespace appkit = platform::appkit;

void registerLogoNibClasses()
{
    appkit::registerNibClass<NQtobellogoGLView>("NQtobellogoGLView");
    appkit::registerNibClass("NQtobellogoAppController",
                             [](QWidget* parent) -> QObject* { return new NQtobellogoAppController(parent); });
}

NQtobellogoAppController::NQtobellogoAppController(QObject* parent) : WindowControllerBase(parent)
{
    timer = new QTimer(this);
    // Every 10 ms, so at most about 100 redraw requests per second.
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, this, [this] { timerUpdate(); });
    timer->start();
}

NQtobellogoAppController::~NQtobellogoAppController()
{
    if (timer)
        timer->stop();
}

void NQtobellogoAppController::nibConnections(appkit::NibConnections& c)
{
    c.outlet("_glView", _glView);
    c.outlet("Window", Window);
    c.action("button", [this](QObject* s) { button(s); });
}

void NQtobellogoAppController::awakeFromNib()
{
    watchWindow(Window);
    showTheWindow(Window);
}

bool NQtobellogoAppController::timerRunning() const { return timer && timer->isActive(); }

void NQtobellogoAppController::timerUpdate()
{
    if (_glView)
        _glView->update();
}

void NQtobellogoAppController::button(QObject* sender)
{
    // A missing sender or tag property gives 0, which still reaches setColor.
    const int tag = sender ? sender->property("tag").toInt() : 0;
    std::printf("Button %d!\n", tag);
    std::fflush(stdout);
    if (tag == 1)
        restretOpen();
    if (_glView)
        _glView->setColor(tag);
}

void NQtobellogoAppController::windowWillClose(QWidget*)
{
    // No more marks for a view that goes with its window.
    timer->stop();
    // With the pointer cleared, a late button action skips the view.
    _glView = nullptr;
    watchWindow(nullptr);
}

} // namespace studio
