// Small helpers the parts of the application controller share.
#pragma once

#include "platform/appkit/Controls.h"
#include "platform/foundation/NotificationCenter.h"

#include <QAbstractButton>
#include <QAction>

namespace studio {

inline void postNotificationNamed(const char* name)
{
    platform::foundation::NotificationCenter::defaultCenter().postNotificationName(name);
}

// Checks or unchecks a menu item, which stays checkable; a missing item is left alone.
inline void checkMenuItem(QAction* item, bool on)
{
    if (item) {
        item->setCheckable(true);
        item->setChecked(on);
    }
}

// A check box or radio button on for any non-zero state.
inline void setButtonOn(QAbstractButton* b, int v) { platform::appkit::setIntegerValue(b, v != 0 ? 1 : 0); }

} // namespace studio
