/*
 * Wires the tunnel window's drawers to nib actions and keeps their sizes and offsets in step with
 * the window. The nib connections fill the drawer pointers first; awakeFromNib then sets size
 * limits, hooks the right drawers' resize callback and starts watching the window. From there each
 * window resize recomputes the offsets, while dragging one right drawer resizes the other. Drawers
 * absent from the nib stay null and are skipped.
 */
#include "studio/graphs/NQnewaveController.h"

#include <QEvent>

#include <algorithm>

namespace studio {

namespace appkit = platform::appkit;

NQnewaveController::NQnewaveController(QObject* parent) : QObject(parent)
{
    // Null when the parent is not a widget; the "Window" outlet can still supply the window later.
    myParentWindow = qobject_cast<QWidget*>(parent);
}

void NQnewaveController::nibConnections(appkit::NibConnections& c)
{
    c.outlet("Window", myParentWindow);
    c.outlet("leftDrawer", leftDrawer);
    c.outlet("bottomDrawer", bottomDrawer);
    c.outlet("upperRightDrawer", upperRightDrawer);
    c.outlet("lowerRightDrawer", lowerRightDrawer);
    // Each row yields three actions, such as openLeftDrawer, closeLeftDrawer and toggleLeftDrawer.
    // The drawer is held as a pointer to member, so the static table serves each controller and
    // the actions read the outlet when they run, not when they are registered.
    struct Entry {
        const char* suffix;
        appkit::Drawer* NQnewaveController::*drawer;
        appkit::Drawer::Edge edge;
    };
    static const Entry entries[] = {{"LeftDrawer", &NQnewaveController::leftDrawer, appkit::Drawer::Left},
                                    {"BottomDrawer", &NQnewaveController::bottomDrawer, appkit::Drawer::Bottom},
                                    {"UpperRightDrawer", &NQnewaveController::upperRightDrawer, appkit::Drawer::Right},
                                    {"LowerRightDrawer", &NQnewaveController::lowerRightDrawer, appkit::Drawer::Right}};
    for (const Entry& e : entries) {
        const QString name = e.suffix;
        c.action("open" + name, [this, e](QObject*) {
            if (appkit::Drawer* d = this->*e.drawer)
                d->open();
        });
        c.action("close" + name, [this, e](QObject*) {
            if (appkit::Drawer* d = this->*e.drawer)
                d->close();
        });
        c.action("toggle" + name, [this, e](QObject*) { toggle(this->*e.drawer, e.edge); });
    }
    c.action("toggleLeftXDrawer", [this](QObject*) { toggle(leftDrawer, appkit::Drawer::Left); });
}

// A drawer still opening counts as open, so a second toggle during the slide closes it. The edge
// is set only before opening.
void NQnewaveController::toggle(appkit::Drawer* d, appkit::Drawer::Edge edge)
{
    if (!d)
        return;
    if (d->state() == appkit::Drawer::Open || d->state() == appkit::Drawer::Opening) {
        d->close();
    } else {
        d->setEdge(edge);
        d->open();
    }
}

void NQnewaveController::awakeFromNib()
{
    if (leftDrawer) {
        leftDrawer->setMinContentSize(QSize(100, 100));
        leftDrawer->setMaxContentSize(QSize(400, 400));
    }
    if (bottomDrawer) {
        bottomDrawer->setEdge(appkit::Drawer::Bottom);
        bottomDrawer->setMinContentSize(QSize(100, 100));
        bottomDrawer->setMaxContentSize(QSize(100, 100));
        bottomDrawer->setContentSize(QSize(100, 100));
    }
    for (appkit::Drawer* d : {upperRightDrawer, lowerRightDrawer}) {
        if (!d)
            continue;
        d->setEdge(appkit::Drawer::Right);
        // Both right drawers start at 150, which already meets the shared total of 300.
        d->setMinContentSize(QSize(50, 50));
        d->setContentSize(QSize(150, 150));
        d->willResizeContents = [this](appkit::Drawer* drawer, QSize s) { return drawerWillResizeContents(drawer, s); };
    }
    if (myParentWindow)
        myParentWindow->installEventFilter(this);
    // Lays the drawers out once now, without waiting for a first resize event.
    windowDidResize();
}

bool NQnewaveController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == myParentWindow && event->type() == QEvent::Resize)
        windowDidResize();
    // The base class returns false, so the window still receives its own event.
    return QObject::eventFilter(watched, event);
}

void NQnewaveController::windowDidResize()
{
    if (!myParentWindow)
        return;
    const int width = myParentWindow->width();
    const int height = myParentWindow->height();
    if (bottomDrawer) {
        bottomDrawer->setLeadingOffset(50);
        // Offsets of 50 and width - 670 leave a constant 620 between them: a window 900 wide gets
        // a trailing offset of 230.
        bottomDrawer->setTrailingOffset(width - 670);
    }
    const auto half = static_cast<unsigned>(height * 0.5);
    if (upperRightDrawer) {
        upperRightDrawer->setLeadingOffset(50);
        upperRightDrawer->setTrailingOffset(static_cast<int>(half));
    }
    if (lowerRightDrawer) {
        lowerRightDrawer->setLeadingOffset(static_cast<int>(half));
        // height - 2 * half is the pixel lost in halving an odd height: 601 gives half = 300 and a
        // trailing offset of 51, and 600 gives 50.
        lowerRightDrawer->setTrailingOffset(static_cast<int>(height - 2 * half) + 50);
    }
}

QSize NQnewaveController::drawerWillResizeContents(appkit::Drawer* drawer, QSize size)
{
    // A proposed 123 becomes 130 and leaves 170 for the other drawer. 262 rounds to 270, is
    // clamped to 250 and leaves 50, so both widths stay within 50..250.
    int w = (size.width() + 9) / 10 * 10;
    w = std::clamp(w, 50, 250);
    // A drawer that is neither of the two right ones gets its width rounded and clamped but
    // changes no other drawer.
    appkit::Drawer* other = drawer == upperRightDrawer ? lowerRightDrawer : drawer == lowerRightDrawer ? upperRightDrawer : nullptr;
    if (other)
        other->setContentSize(QSize(300 - w, other->contentSize().height()));
    return QSize(w, size.height());
}

} // namespace studio
