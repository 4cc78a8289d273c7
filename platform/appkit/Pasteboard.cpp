/*
 * Keeps an ordered list of type and data pairs: declareTypes replaces the list, and setData can
 * then fill only the types it declared.
 */
#include "platform/appkit/Pasteboard.h"

#include <QMimeData>

#include <algorithm>

namespace platform::appkit {

long Pasteboard::declareTypes(const QStringList& types)
{
    entries_.clear();
    // Empty and repeated names are skipped, so {"a", "", "a", "b"} gives the entries a and b, in
    // that order, each with empty data.
    for (const QString& t : types)
        if (!t.isEmpty() && std::none_of(entries_.begin(), entries_.end(), [&](const auto& e) { return e.first == t; }))
            entries_.emplace_back(t, QByteArray());
    return ++changeCount_;
}

bool Pasteboard::setData(const QByteArray& data, const QString& type)
{
    for (auto& e : entries_)
        if (e.first == type) {
            e.second = data;
            return true;
        }
    return false;
}

QStringList Pasteboard::types() const
{
    QStringList out;
    for (const auto& e : entries_)
        out << e.first;
    return out;
}

QString Pasteboard::availableTypeFromArray(const QStringList& types) const
{
    // The caller's order decides, not the board's: with a and b declared, asking for {c, b, a}
    // answers b.
    for (const QString& t : types)
        if (std::any_of(entries_.begin(), entries_.end(), [&](const auto& e) { return e.first == t; }))
            return t;
    return {};
}

std::optional<QByteArray> Pasteboard::dataForType(const QString& type) const
{
    for (const auto& e : entries_)
        if (e.first == type)
            return e.second;
    return std::nullopt;
}

std::unique_ptr<QMimeData> Pasteboard::mimeData() const
{
    auto data = std::make_unique<QMimeData>();
    for (const auto& e : entries_)
        data->setData(e.first, e.second);
    return data;
}

} // namespace platform::appkit
