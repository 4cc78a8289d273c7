#include "studio/outputs/Networking/NQDrawerSoundControllerX.h"

#include "platform/foundation/NotificationCenter.h"

#include <QWidget>

#include <cstdio>

namespace studio {

NQDrawerSoundControllerX::NQDrawerSoundControllerX(QWidget* parent) : NQDrawerSoundController(0, parent)
{
    platform::foundation::NotificationCenter::defaultCenter().addObserver(
        "needtoggleDrawerNotification", [this] { needtoggleDrawer(); }, this);
}

NQDrawerSoundControllerX::~NQDrawerSoundControllerX()
{
    platform::foundation::NotificationCenter::defaultCenter().removeObserversOf(this);
}

void NQDrawerSoundControllerX::needtoggleDrawer()
{
    std::printf("needtoggleDrawer\n");
    std::fflush(stdout);
    toggleLeftDrawer();
}

} // namespace studio
