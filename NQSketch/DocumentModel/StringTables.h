// The drawing's string tables ("UndoStrings", "GraphicClassNames",
// "ErrorStrings"): old-style property-list texts among velmstudio's
// resources. A missing table or entry gives the key itself.
#pragma once

#include <QString>

namespace studio {

QString localizedString(const QString& table, const QString& key);

} // namespace studio
