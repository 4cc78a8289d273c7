// The file of velmstudio's user defaults: "velmstudio.defaults" (INI) in the
// preferences folder. The application delegate, the update check and the
// phone link all read it, so they must agree on where it is.
#pragma once

#include "platform/foundation/Paths.h"

#include <QString>

namespace studio {

inline QString studioDefaultsPath()
{
    return QString::fromStdString(platform::foundation::preferencesDir() + "velmstudio.defaults");
}

} // namespace studio
