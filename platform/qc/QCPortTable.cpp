/*
 * Answers attribute questions from a patch's port rows by a linear search, in which the first row
 * with the key decides.
 */
#include "platform/qc/QCPortTable.h"

namespace platform::qc {

std::optional<PortAttributes> portAttributes(const std::vector<PortSpec>& specs, const QString& key)
{
    for (const PortSpec& s : specs) {
        if (key != QLatin1String(s.key))
            continue;
        if (!s.name)
            return std::nullopt;
        return PortAttributes{QString::fromLatin1(s.name), s.def, s.max, s.menu};
    }
    return std::nullopt;
}

}  // namespace platform::qc
