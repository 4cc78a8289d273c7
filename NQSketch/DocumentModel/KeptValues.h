// What a reader did not take from a dictionary of a note's file, kept so that
// the writer puts it back where nothing changed it: keys no reader knows,
// values that read as something else than they stand ("2 2 2 2" as a colour,
// a run's "Size = big"), nested at any depth. A save then gives back the
// file's own values byte for byte; only where a change replaced one is it
// lost, and named.
#pragma once

#include "platform/foundation/PropertyList.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace studio {

class KeptValues {
public:
    using PropertyList = platform::foundation::PropertyList;
    using Dictionary = PropertyList::Dictionary;

    // What `read` holds that `written` (the writer's dictionary right after
    // the read) does not hold as it stands; null when nothing. The key
    // `readWhole` (when given) is taken as read whatever its value.
    // What is kept costs memory beside what was read: a value as read that
    // would take more than `room` (bytes, as a parsed tree costs them) is not
    // kept but named in *tooLarge, and `room` goes down by what is kept.
    // The key `sameMeaning` (when given) was read whole though spelled
    // otherwise than the writer spells it (a text's runs split where it
    // breaks its lines): kept as read while unchanged, and a change over it
    // loses nothing the program did not read.
    static std::shared_ptr<const KeptValues> between(const Dictionary& read, const Dictionary& written,
                                                     const char* readWhole = nullptr, std::size_t* room = nullptr,
                                                     QStringList* tooLarge = nullptr,
                                                     const char* sameMeaning = nullptr);
    // The memory of a value's tree, roughly; counting stops past `limit`.
    static std::size_t cost(const PropertyList& value, std::size_t limit);

    // Puts each value as read back into `now` (the writer's dictionary at a
    // later save) where `now` still writes what was written after the read;
    // a value as read that `now` replaced is named in *lost, as `where` says.
    void restoreInto(Dictionary& now, QStringList* lost, const QString& where) const;
    // Names each value as read that would go with the whole (a deleted graphic).
    void nameAll(QStringList& out, const QString& where) const;

    // "Key = value" on one line, cut short when long.
    static QString describe(const QString& path, const PropertyList& value);
    // A digest of the whole value, kinds and bytes: what was written is
    // kept only as this, the value as read whole.
    static std::uint64_t digest(const PropertyList& value);

    bool operator==(const KeptValues& other) const;
    // Whether it keeps anything of the key.
    bool keeps(const std::string& key) const { return entries_.count(key) != 0; }

private:
    struct Entry {
        std::optional<PropertyList> read; // none: the key was not there
        bool written = false;             // the writer wrote the key, with this digest
        std::uint64_t writtenDigest = 0;
        bool meaningRead = false; // read whole, only spelled otherwise
        // Both dictionaries: only what differs within them.
        std::shared_ptr<const KeptValues> inner;
        bool operator==(const Entry& o) const
        {
            return read == o.read && written == o.written && writtenDigest == o.writtenDigest &&
                   meaningRead == o.meaningRead &&
                   (inner == o.inner || (inner && o.inner && *inner == *o.inner));
        }
    };
    std::map<std::string, Entry> entries_;
    static void markMeaningRead(Entry& e);
    void restoreInto(Dictionary& now, QStringList* lost, const QString& where, const QString& path) const;
    void nameAll(QStringList& out, const QString& where, const QString& path) const;
};

} // namespace studio
