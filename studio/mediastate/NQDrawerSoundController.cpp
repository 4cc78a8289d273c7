/*
 * Runs the four drawers around the sound window. The left one arrives through a nib outlet, while
 * the bottom and two right ones are made the first time they are opened, if makesDrawers_ allows
 * it. Their offsets are computed from the window's frame, once when a drawer is made and again on
 * each resize seen by the event filter. The two right drawers also share a fixed total width, so
 * resizing one sets the other.
 */
#include "studio/mediastate/NQDrawerSoundController.h"

#include "platform/appkit/Drawer.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace studio {

using platform::appkit::Drawer;

// Splits the window height between the two right drawers at the truncated half, and gives the odd
// remainder to the lower trailing offset. A height of 601 yields 50 and 300 for the upper drawer,
// 300 and 51 for the lower.
RightDrawerOffsets rightDrawerOffsets(double h)
{
    const auto half = static_cast<unsigned>(h * 0.5);
    RightDrawerOffsets o;
    o.upperLeading = 50;
    o.upperTrailing = static_cast<int>(half);
    o.lowerLeading = static_cast<int>(half);
    o.lowerTrailing = static_cast<int>(static_cast<unsigned>(h - 2.0 * half)) + 50;
    return o;
}

// A window 1000 wide gives 300; one narrower than 700 gives a negative offset.
int bottomDrawerTrailingOffset(double w) { return static_cast<int>(w - 700); }

// Rounds up to a multiple of 10, then limits the result to 50..250: 123 becomes 130, 20 becomes 50
// and 260 becomes 250.
int drawerContentWidth(double requested)
{
    const int w = static_cast<int>(std::ceil(requested / 10.0)) * 10;
    if (w < 50)
        return 50;
    return w > 250 ? 250 : w;
}

NQDrawerSoundController::NQDrawerSoundController(int windowClass, QObject* parent)
    : QObject(parent)
    , class_(windowClass)
{
}

// Zero and below give the bare name; 1 appends A, 2 appends B and so on.
QString NQDrawerSoundController::className(int windowClass)
{
    return windowClass <= 0 ? QStringLiteral("NQDrawerSoundController")
                            : QStringLiteral("NQDrawerSoundController") + QChar('A' + windowClass - 1);
}

void NQDrawerSoundController::nibConnections(platform::appkit::NibConnections& c)
{
    c.outlet("movieWindow", myParentWindow); // the sound window
    c.outlet("leftDrawer", leftDrawer);
    c.action("openLeftDrawer", [this](QObject*) { openLeftDrawer(); });
    c.action("closeLeftDrawer", [this](QObject*) { closeLeftDrawer(); });
    c.action("openBottomDrawer", [this](QObject*) { openBottomDrawer(); });
    c.action("closeBottomDrawer", [this](QObject*) { closeBottomDrawer(); });
    c.action("openUpperRightDrawer", [this](QObject*) { openUpperRightDrawer(); });
    c.action("closeUpperRightDrawer", [this](QObject*) { closeUpperRightDrawer(); });
    c.action("openLowerRightDrawer", [this](QObject*) { openLowerRightDrawer(); });
    c.action("closeLowerRightDrawer", [this](QObject*) { closeLowerRightDrawer(); });
    c.action("toggleLeftDrawer", [this](QObject*) { toggleLeftDrawer(); });
    c.action("toggleBottomDrawer", [this](QObject*) { toggleBottomDrawer(); });
    c.action("toggleUpperRightDrawer", [this](QObject*) { toggleUpperRightDrawer(); });
    c.action("toggleLowerRightDrawer", [this](QObject*) { toggleLowerRightDrawer(); });
}

void NQDrawerSoundController::awakeFromNib()
{
    // The outlets must be connected before this runs: without leftDrawer no size limits are set,
    // and without the window no resizes are followed.
    setupLeftDrawer();
    // The sound window is the window's delegate, so resizes reach the
    // manager through an event filter of its own.
    if (myParentWindow)
        myParentWindow->installEventFilter(this);
}

bool NQDrawerSoundController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == myParentWindow && event->type() == QEvent::Resize)
        windowDidResize();
    // The base class returns false, so the window still handles the resize itself.
    return QObject::eventFilter(watched, event);
}

void NQDrawerSoundController::setupLeftDrawer()
{
    if (!leftDrawer)
        return;
    leftDrawer->setMinContentSize(QSize(100, 100));
    leftDrawer->setMaxContentSize(QSize(400, 400));
}

// Looks up the content by object name among the window's descendants and falls back to an empty
// widget, so a missing content still gives a drawer. Only a missing parent window yields null.
Drawer* NQDrawerSoundController::makeDrawer(const char* contentName, QSize size, int edge)
{
    if (!myParentWindow)
        return nullptr;
    QWidget* content = myParentWindow->findChild<QWidget*>(QString::fromLatin1(contentName));
    if (!content)
        content = new QWidget;
    // A widget that was explicitly hidden stays hidden when its parent appears, so the content is
    // shown here.
    content->show();
    auto* d = new Drawer(myParentWindow, content, static_cast<Drawer::Edge>(edge));
    d->setObjectName(QString::fromLatin1(contentName) + "Drawer");
    d->setContentSize(size);
    return d;
}

void NQDrawerSoundController::setupBottomDrawer()
{
    // An existing drawer is kept as it is. When makeDrawer() fails the pointer stays null, and the
    // next opening tries again.
    if (bottomDrawer)
        return;
    bottomDrawer = makeDrawer("bottomDrawerContent", QSize(100, 100), Drawer::Bottom);
    if (!bottomDrawer)
        return;
    // Equal minimum and maximum fix the content at 100 by 100.
    bottomDrawer->setMinContentSize(QSize(100, 100));
    bottomDrawer->setMaxContentSize(QSize(100, 100));
    setBottomDrawerOffsets();
}

void NQDrawerSoundController::setupUpperRightDrawer()
{
    if (upperRightDrawer)
        return;
    // Both right drawers start 150 wide, which adds up to the 300 that drawerWillResizeContents()
    // keeps.
    upperRightDrawer = makeDrawer("upperRightDrawerContent", QSize(150, 150), Drawer::Right);
    if (!upperRightDrawer)
        return;
    // The upper width limit comes from this callback, through drawerContentWidth(), so just a
    // minimum is set on the drawer.
    upperRightDrawer->willResizeContents = [this](Drawer* d, QSize s) { return drawerWillResizeContents(d, s); };
    upperRightDrawer->setMinContentSize(QSize(50, 50));
    setRightDrawerOffsets();
}

void NQDrawerSoundController::setupLowerRightDrawer()
{
    if (lowerRightDrawer)
        return;
    lowerRightDrawer = makeDrawer("lowerRightDrawerContent", QSize(150, 150), Drawer::Right);
    if (!lowerRightDrawer)
        return;
    lowerRightDrawer->willResizeContents = [this](Drawer* d, QSize s) { return drawerWillResizeContents(d, s); };
    lowerRightDrawer->setMinContentSize(QSize(50, 50));
    setRightDrawerOffsets();
}

void NQDrawerSoundController::openLeftDrawer()
{
    if (leftDrawer)
        leftDrawer->open();
}
void NQDrawerSoundController::closeLeftDrawer()
{
    if (leftDrawer)
        leftDrawer->close();
}
void NQDrawerSoundController::openBottomDrawer()
{
    // With makesDrawers_ false nothing is created, and the call has an effect only if the drawer
    // already exists.
    if (makesDrawers_)
        setupBottomDrawer();
    if (bottomDrawer) {
        bottomDrawer->setEdge(Drawer::Bottom);
        bottomDrawer->open();
    }
}
void NQDrawerSoundController::closeBottomDrawer()
{
    if (bottomDrawer)
        bottomDrawer->close();
}
void NQDrawerSoundController::openUpperRightDrawer()
{
    if (makesDrawers_)
        setupUpperRightDrawer();
    if (upperRightDrawer) {
        upperRightDrawer->setEdge(Drawer::Right);
        upperRightDrawer->open();
    }
}
void NQDrawerSoundController::closeUpperRightDrawer()
{
    if (upperRightDrawer)
        upperRightDrawer->close();
}
void NQDrawerSoundController::openLowerRightDrawer()
{
    if (makesDrawers_)
        setupLowerRightDrawer();
    if (lowerRightDrawer) {
        lowerRightDrawer->setEdge(Drawer::Right);
        lowerRightDrawer->open();
    }
}
void NQDrawerSoundController::closeLowerRightDrawer()
{
    if (lowerRightDrawer)
        lowerRightDrawer->close();
}

// A drawer that is opening or open is closed; one that is closing, closed or not yet made goes to
// the open method. That method works from the member pointer, so a null d is fine here and lets
// the drawer be created on its first toggle.
void NQDrawerSoundController::toggle(Drawer* d, void (NQDrawerSoundController::*open)())
{
    if (d && (d->state() == Drawer::Opening || d->state() == Drawer::Open))
        d->close();
    else
        (this->*open)();
}

void NQDrawerSoundController::toggleLeftDrawer() { toggle(leftDrawer, &NQDrawerSoundController::openLeftDrawer); }
void NQDrawerSoundController::toggleBottomDrawer() { toggle(bottomDrawer, &NQDrawerSoundController::openBottomDrawer); }
void NQDrawerSoundController::toggleUpperRightDrawer()
{
    toggle(upperRightDrawer, &NQDrawerSoundController::openUpperRightDrawer);
}
void NQDrawerSoundController::toggleLowerRightDrawer()
{
    toggle(lowerRightDrawer, &NQDrawerSoundController::openLowerRightDrawer);
}

void NQDrawerSoundController::windowDidResize()
{
    // Both setters skip drawers that have not been made yet; those get their offsets when they are
    // set up.
    setBottomDrawerOffsets();
    setRightDrawerOffsets();
}

void NQDrawerSoundController::setBottomDrawerOffsets()
{
    if (!bottomDrawer || !myParentWindow)
        return;
    bottomDrawer->setLeadingOffset(50);
    bottomDrawer->setTrailingOffset(bottomDrawerTrailingOffset(myParentWindow->frameGeometry().width()));
}

void NQDrawerSoundController::setRightDrawerOffsets()
{
    if (!myParentWindow)
        return;
    // The frame geometry includes the title bar and borders, so the offsets are based on the outer
    // height.
    const RightDrawerOffsets o = rightDrawerOffsets(myParentWindow->frameGeometry().height());
    if (upperRightDrawer) {
        upperRightDrawer->setLeadingOffset(o.upperLeading);
        upperRightDrawer->setTrailingOffset(o.upperTrailing);
    }
    if (lowerRightDrawer) {
        lowerRightDrawer->setLeadingOffset(o.lowerLeading);
        lowerRightDrawer->setTrailingOffset(o.lowerTrailing);
    }
}

// Keeps the two right drawers' widths at a sum of 300. A request of 123 gives this drawer 130 and
// the other 170, whose height stays as it was. Because the width lies in 50..250, the remainder
// does too, and being a multiple of 10 it passes through drawerContentWidth() unchanged.
QSize NQDrawerSoundController::drawerWillResizeContents(Drawer* drawer, QSize size)
{
    const int w = drawerContentWidth(size.width());
    // Any drawer other than these two has no partner, and its width is just rounded and limited.
    Drawer* other = drawer == upperRightDrawer ? lowerRightDrawer : drawer == lowerRightDrawer ? upperRightDrawer : nullptr;
    if (other)
        other->setContentSize(QSize(300 - w, other->contentSize().height()));
    return QSize(w, size.height());
}

NQDrawerController::~NQDrawerController()
{
    std::printf("NQDraweController dealloc\n");
    // Flushing puts the line out at once, even when standard output is buffered into a pipe or
    // file.
    std::fflush(stdout);
}

} // namespace studio
