/*
 * Finds a text by table and key, parsing a table from the program's resources when it is first
 * asked for and keeping it in memory.
 */
#include "NQSketch/DocumentModel/StringTables.h"

#include "platform/foundation/PropertyList.h"

#include <QFile>
#include <QHash>

#include <optional>

namespace studio {

QString localizedString(const QString& table, const QString& key)
{
    static QHash<QString, std::optional<platform::foundation::PropertyList>> tables;
    auto it = tables.find(table);
    if (it == tables.end()) {
        std::optional<platform::foundation::PropertyList> parsed;
        QFile file(QStringLiteral(":/velmstudio/strings/%1.strings").arg(table));
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            parsed = platform::foundation::parsePropertyList(std::string_view(bytes.constData(), size_t(bytes.size())));
            if (parsed && !parsed->isDictionary())
                parsed.reset();
        }
        // A table that failed to load is stored too, as empty, so it is not opened again on each
        // lookup.
        it = tables.insert(table, parsed);
    }
    if (*it)
        if (const auto* v = (*it)->find(key.toStdString()); v && v->text())
            return QString::fromStdString(*v->text());
    // Without a text for it, the key itself is shown.
    return key;
}

} // namespace studio
