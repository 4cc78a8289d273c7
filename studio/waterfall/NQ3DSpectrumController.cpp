/*
 * Drawer handling for a window: nib outlets supply the drawers, or the setup methods build them,
 * and buttons reach them by action name. Actions go through static open, close and toggle helpers
 * that ignore a null drawer, so a nib may leave an outlet unconnected. Layout follows from two
 * events: a window resize recomputes the offsets along the edges, and a drag of one right drawer
 * sets the other's width.
 */
#include "studio/waterfall/NQ3DSpectrumController.h"

#include <algorithm>
#include <cmath>

namespace studio {

using platform::appkit::Drawer;

// Rounding comes before the clamp, so 133 gives 140, while 12 becomes 20 and then 50, and 251
// becomes 260 and then 250.
int drawerContentWidth(float requested)
{
    const float w = std::ceil(requested / 10.0f) * 10.0f;
    return static_cast<int>(std::clamp(w, 50.0f, 250.0f));
}

// 2 has no case of its own: it reaches Right through the default, as does any unknown number,
// negative ones included. That is why open() filters negatives before calling this.
Drawer::Edge NQ3DSpectrumController::edgeOf(int edge)
{
    switch (edge) {
    case 0: return Drawer::Left;
    case 1: return Drawer::Bottom;
    case 3: return Drawer::Top;
    default: return Drawer::Right;
    }
}

// The strings are the keys the nib is matched by, so renaming one here without the nib breaks that
// connection. The lambdas capture this, so the controller must outlive their use.
void NQ3DSpectrumController::nibConnections(platform::appkit::NibConnections& c)
{
    c.outlet("myParentWindow", myParentWindow);
    c.outlet("leftDrawer", leftDrawer);
    c.outlet("bottomDrawer", bottomDrawer);
    c.outlet("upperRightDrawer", upperRightDrawer);
    c.outlet("lowerRightDrawer", lowerRightDrawer);
    c.action("openLeftDrawer:", [this](QObject*) { openLeftDrawer(); });
    c.action("closeLeftDrawer:", [this](QObject*) { closeLeftDrawer(); });
    c.action("toggleLeftDrawer:", [this](QObject*) { toggleLeftDrawer(); });
    c.action("toggleLeftXDrawer:", [this](QObject*) { toggleLeftXDrawer(); });
    c.action("openBottomDrawer:", [this](QObject*) { openBottomDrawer(); });
    c.action("closeBottomDrawer:", [this](QObject*) { closeBottomDrawer(); });
    c.action("toggleBottomDrawer:", [this](QObject*) { toggleBottomDrawer(); });
    c.action("openUpperRightDrawer:", [this](QObject*) { openUpperRightDrawer(); });
    c.action("closeUpperRightDrawer:", [this](QObject*) { closeUpperRightDrawer(); });
    c.action("toggleUpperRightDrawer:", [this](QObject*) { toggleUpperRightDrawer(); });
    c.action("openLowerRightDrawer:", [this](QObject*) { openLowerRightDrawer(); });
    c.action("closeLowerRightDrawer:", [this](QObject*) { closeLowerRightDrawer(); });
    c.action("toggleLowerRightDrawer:", [this](QObject*) { toggleLowerRightDrawer(); });
}

// Needs the outlets already connected, since it configures whatever drawers they point to. The
// closing windowDidResize() call gives the drawers their offsets before any real resize happens.
void NQ3DSpectrumController::awakeFromNib()
{
    setupLeftDrawer();
    // The right drawers share their edge: a resize of one sizes the other.
    for (Drawer* d : {upperRightDrawer, lowerRightDrawer})
        if (d)
            d->willResizeContents = [this](Drawer* drawer, QSize s) { return drawerWillResizeContents(drawer, s); };
    windowDidResize();
}

void NQ3DSpectrumController::open(Drawer* d, int edge)
{
    if (!d)
        return;
    // A negative edge keeps the one the drawer already has; otherwise the edge is set before
    // opening, so the drawer comes out on the right side.
    if (edge >= 0)
        d->setEdge(edgeOf(edge));
    d->open();
}

void NQ3DSpectrumController::close(Drawer* d)
{
    if (d)
        d->close();
}

void NQ3DSpectrumController::toggle(Drawer* d, int edge)
{
    if (!d)
        return;
    // Opening counts as open, so a second click during the animation turns the drawer back. Any
    // other state leads to open().
    if (d->state() == Drawer::Opening || d->state() == Drawer::Open)
        d->close();
    else
        open(d, edge);
}

void NQ3DSpectrumController::setupLeftDrawer()
{
    if (!leftDrawer)
        return;
    leftDrawer->setMinContentSize(QSize(130, 130));
    leftDrawer->setMaxContentSize(QSize(300, 300));
}

// Without a parent window the result is null, and the setup methods store that in their member
// before they return.
Drawer* NQ3DSpectrumController::makeDrawer(QSize size, int edge)
{
    if (!myParentWindow)
        return nullptr;
    auto* d = new Drawer(myParentWindow, new QWidget(), edgeOf(edge));
    d->setContentSize(size);
    return d;
}

void NQ3DSpectrumController::setupBottomDrawer()
{
    bottomDrawer = makeDrawer(QSize(100, 100), 1);
    if (!bottomDrawer)
        return;
    // Equal minimum and maximum pin the content at 100 x 100.
    bottomDrawer->setMinContentSize(QSize(100, 100));
    bottomDrawer->setMaxContentSize(QSize(100, 100));
}

void NQ3DSpectrumController::setupUpperRightDrawer()
{
    upperRightDrawer = makeDrawer(QSize(150, 150), 2);
    if (!upperRightDrawer)
        return;
    // A drawer built here needs its own hook, because awakeFromNib() hooks only those present when
    // it ran. No maximum is set: the hook itself caps the width at 250.
    upperRightDrawer->willResizeContents = [this](Drawer* d, QSize s) { return drawerWillResizeContents(d, s); };
    upperRightDrawer->setMinContentSize(QSize(50, 50));
}

void NQ3DSpectrumController::setupLowerRightDrawer()
{
    lowerRightDrawer = makeDrawer(QSize(150, 150), 2);
    if (!lowerRightDrawer)
        return;
    lowerRightDrawer->willResizeContents = [this](Drawer* d, QSize s) { return drawerWillResizeContents(d, s); };
    lowerRightDrawer->setMinContentSize(QSize(50, 50));
}

void NQ3DSpectrumController::windowDidResize()
{
    setBottomDrawerOffsets();
    setRightDrawerOffsets();
}

void NQ3DSpectrumController::setBottomDrawerOffsets()
{
    if (!bottomDrawer || !myParentWindow)
        return;
    // At width 800 the offsets are 50 and 530, which leaves 220 between them; that span stays the
    // same for any window at least 270 wide.
    bottomDrawer->setLeadingOffset(50);
    // A window narrower than 270 leaves no room: no negative offset.
    bottomDrawer->setTrailingOffset(std::max(0, myParentWindow->width() - 270));
}

void NQ3DSpectrumController::setRightDrawerOffsets()
{
    if (!myParentWindow)
        return;
    const int h = myParentWindow->height();
    // The half is truncated, and the odd pixel goes to the lower drawer's trailing offset: a
    // height of 601 gives a half of 300 and a trailing offset of 601 - 600 + 50 = 51.
    const unsigned half = static_cast<unsigned>(h * 0.5);
    if (upperRightDrawer) {
        upperRightDrawer->setLeadingOffset(50);
        upperRightDrawer->setTrailingOffset(static_cast<int>(half));
    }
    if (lowerRightDrawer) {
        lowerRightDrawer->setLeadingOffset(static_cast<int>(half));
        lowerRightDrawer->setTrailingOffset(static_cast<int>(static_cast<unsigned>(h - 2 * static_cast<int>(half)) + 50));
    }
}

QSize NQ3DSpectrumController::drawerWillResizeContents(Drawer* drawer, QSize requested)
{
    const int w = drawerContentWidth(static_cast<float>(requested.width()));
    // A drawer that is neither of the right pair has no partner; its width is still rounded and
    // clamped.
    Drawer* partner = drawer == upperRightDrawer ? lowerRightDrawer : drawer == lowerRightDrawer ? upperRightDrawer : nullptr;
    if (partner)
        partner->setContentSize(QSize(300 - w, partner->contentSize().height()));
    // The two right widths add up to 300: a request of 133 gives this drawer 140 and its partner
    // 160. As w stays within 50..250, so does 300 - w. Heights are independent, so the requested
    // one passes unchanged.
    return {w, requested.height()};
}

} // namespace studio
