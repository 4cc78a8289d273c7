// The preferences file a velmhost run saved, read the way the program reads it.
#pragma once

#include "platform/foundation/PropertyList.h"

#include <QFile>
#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace velmtest {

inline std::optional<platform::foundation::PropertyList> readPreferences(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = f.readAll();
    return platform::foundation::parsePropertyList(std::string_view(bytes.constData(), size_t(bytes.size())));
}

// Element i of a record; "(none)" when the record or the element is missing.
inline std::string field(const platform::foundation::PropertyList& file, const std::string& record, size_t i)
{
    const platform::foundation::PropertyList* r = file.find(record);
    const auto* a = r ? r->array() : nullptr;
    return a && i < a->size() && a->at(i).text() ? *a->at(i).text() : std::string("(none)");
}

} // namespace velmtest
