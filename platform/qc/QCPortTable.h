#pragma once
// A patch's ports as one table: the ports it creates and the attributes the
// host asks for come from the same rows, so the two cannot drift apart.

#include "platform/qc/QCPlugIn.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace platform::qc {

struct PortSpec {
    const char* key;
    PortType type;
    bool input;
    const char* name;  // null: the port has no attributes
    std::optional<Value> def;
    std::optional<double> max;
    QStringList menu;
};

// Attributes of the row for key; nullopt for an unknown key or a row
// without a name.
std::optional<PortAttributes> portAttributes(const std::vector<PortSpec>& specs, const QString& key);

}  // namespace platform::qc
