/*
 * Adds one observer to the base drawer manager: a "needtoggleDrawerNotification" toggles the left
 * drawer. The observer is registered with this object as its owner, and the destructor removes it
 * by that owner.
 */
#include "studio/outputs/Networking/NQDrawerSoundControllerX.h"

#include "platform/appkit/Drawer.h"
#include "platform/foundation/NotificationCenter.h"

#include <QWidget>

#include <cstdio>

namespace studio {

NQDrawerSoundControllerX::NQDrawerSoundControllerX(QWidget* parent) : NQDrawerSoundController(0, parent)
{
    makesDrawers_ = false;
    platform::foundation::NotificationCenter::defaultCenter().addObserver(
        "needtoggleDrawerNotification", [this] { needtoggleDrawer(); }, this);
}

NQDrawerSoundControllerX::~NQDrawerSoundControllerX()
{
    // The callback captures this, so a notification arriving after destruction would call into a
    // dead object without this removal.
    platform::foundation::NotificationCenter::defaultCenter().removeObserversOf(this);
}

void NQDrawerSoundControllerX::nibConnections(platform::appkit::NibConnections& c)
{
    NQDrawerSoundController::nibConnections(c);
    c.outlet("bottomDrawer", bottomDrawer);
    c.outlet("upperRightDrawer", upperRightDrawer);
    c.outlet("lowerRightDrawer", lowerRightDrawer);
}

void NQDrawerSoundControllerX::needtoggleDrawer()
{
    std::printf("needtoggleDrawer\n");
    std::fflush(stdout);
    toggleLeftDrawer();
}

} // namespace studio
