// A named pasteboard inside this process: byte strings by type, declared
// together, with a change count that grows with every declaration. Unlike the
// system clipboard no other program sees it; its owner decides how long it
// lives.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QMimeData;

namespace platform::appkit {

class Pasteboard {
public:
    explicit Pasteboard(QString name = {}) : name_(std::move(name)) {}

    const QString& name() const { return name_; }

    // Drops the contents and offers these types (without data yet); answers
    // the new change count.
    long declareTypes(const QStringList& types);
    // False for a type that was not declared.
    bool setData(const QByteArray& data, const QString& type);

    QStringList types() const;
    // The first of `types` the board offers, else an empty text.
    QString availableTypeFromArray(const QStringList& types) const;
    // Nothing for a type not offered; a declared type without data answers
    // empty bytes.
    std::optional<QByteArray> dataForType(const QString& type) const;
    long changeCount() const { return changeCount_; }

    // A copy of the contents, for readers shared with the system clipboard.
    std::unique_ptr<QMimeData> mimeData() const;

private:
    QString name_;
    std::vector<std::pair<QString, QByteArray>> entries_;
    long changeCount_ = 0;
};

} // namespace platform::appkit
