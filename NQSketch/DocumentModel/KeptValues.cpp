/*
 * Compares a dictionary as read with the one written right after the read, and keeps the
 * differences as a tree whose nesting follows the dictionaries. Building the tree comes first:
 * between records the differing value as read next to a digest of the written one. At a later save
 * restoreInto takes the digest of the current value. A match brings the read state back, while a
 * mismatch leaves the change in place and reports what it displaced. When a whole dictionary goes,
 * nameAll reports its kept values instead.
 */
#include "NQSketch/DocumentModel/KeptValues.h"

namespace studio {

namespace {

// An empty path adds no dot: "Size" at the top stays "Size", and under "Runs" it becomes
// "Runs.Size".
QString joined(const QString& path, const std::string& key)
{
    const QString k = QString::fromStdString(key);
    return path.isEmpty() ? k : path + QLatin1Char('.') + k;
}

} // namespace

// A dictionary entry costs a node and its key's bytes on top of its value: {ab = xyz} gives 64 +
// (64 + 2 + (64 + 3)) = 197. Once past `limit` the sum is cut short, so it then tells only that
// the value is too big, not how big.
std::size_t KeptValues::cost(const PropertyList& value, std::size_t limit)
{
    constexpr std::size_t kNode = 64; // a value's own storage, as the reader's budget counts it
    std::size_t sum = kNode;
    if (const auto* t = value.text())
        sum += t->size();
    else if (const auto* d = value.data())
        sum += d->size();
    else if (const auto* a = value.array())
        for (const PropertyList& e : *a) {
            sum += cost(e, limit);
            if (sum > limit)
                break;
        }
    else if (const auto* m = value.dictionary())
        for (const auto& [k, e] : *m) {
            sum += kNode + k.size() + cost(e, limit);
            if (sum > limit)
                break;
        }
    return sum;
}

void KeptValues::markMeaningRead(Entry& e)
{
    e.meaningRead = true;
    if (!e.inner)
        return;
    // The inner tree is shared and const, so a copy is marked and swapped in; other holders of the
    // old one see no change. The recursion does the same at each deeper level.
    auto inner = std::make_shared<KeptValues>(*e.inner);
    for (auto& [key, in] : inner->entries_)
        markMeaningRead(in);
    e.inner = std::move(inner);
}

std::shared_ptr<const KeptValues> KeptValues::between(const Dictionary& read, const Dictionary& written,
                                                      const char* readWhole, std::size_t* room,
                                                      QStringList* tooLarge, const char* sameMeaning)
{
    auto kept = std::make_shared<KeptValues>();
    const auto note = [&](const std::string& key, const PropertyList* r, const PropertyList* w) {
        if (readWhole && key == readWhole)
            return;
        if (r && w && *r == *w)
            return;
        Entry e;
        if (r && w && r->dictionary() && w->dictionary()) {
            // `readWhole` and `sameMeaning` are not handed down, so they match top-level keys
            // only. `room` is the same counter at every depth.
            e.inner = between(*r->dictionary(), *w->dictionary(), nullptr, room, tooLarge);
            // Null also comes back when each difference inside was too large to keep.
            if (!e.inner)
                return;
        } else {
            if (r && room) {
                const std::size_t c = cost(*r, *room);
                // A value that does not fit leaves `room` as it was, so a smaller one after it may
                // still be kept. With 200 bytes, a 3-byte text (67) leaves 133, a 100-byte text
                // (164) is named, and another 3-byte text still fits.
                if (c > *room) {
                    if (tooLarge)
                        *tooLarge << describe(QString::fromStdString(key), *r);
                    return;
                }
                *room -= c;
            }
            if (r)
                e.read = *r;
            e.written = w != nullptr;
            e.writtenDigest = w ? digest(*w) : 0;
        }
        if (sameMeaning && key == sameMeaning)
            markMeaningRead(e);
        kept->entries_.emplace(key, std::move(e));
    };
    // Both sorted: one walk over the keys of either.
    auto r = read.begin(), w = written.begin();
    // {A, C} read against {B, C} written gives A as read only, B as written only, then C as a
    // pair. The end checks come first in each condition, so no end iterator is dereferenced.
    while (r != read.end() || w != written.end()) {
        if (w == written.end() || (r != read.end() && r->first < w->first)) {
            note(r->first, &r->second, nullptr);
            ++r;
        } else if (r == read.end() || w->first < r->first) {
            note(w->first, nullptr, &w->second);
            ++w;
        } else {
            note(r->first, &r->second, &w->second);
            ++r;
            ++w;
        }
    }
    if (kept->entries_.empty())
        return nullptr;
    return kept;
}

void KeptValues::restoreInto(Dictionary& now, QStringList* lost, const QString& where) const
{
    restoreInto(now, lost, where, QString());
}

void KeptValues::restoreInto(Dictionary& now, QStringList* lost, const QString& where, const QString& path) const
{
    for (const auto& [key, e] : entries_) {
        const auto n = now.find(key);
        const QString at = joined(path, key);
        if (e.inner) {
            // Descending edits the nested dictionary in place. If the key is gone or holds another
            // kind of value, everything kept below it is lost with it.
            if (n != now.end() && n->second.dictionary())
                e.inner->restoreInto(*n->second.dictionary(), lost, where, at);
            else if (lost)
                e.inner->nameAll(*lost, where, at);
            continue;
        }
        // A key missing now counts as unchanged only if the writer left it out after the read too.
        const bool unchanged = n == now.end() ? !e.written : (e.written && digest(n->second) == e.writtenDigest);
        if (unchanged) {
            // An entry without a read value stands for a key the writer added by itself, so
            // restoring means erasing it.
            if (e.read)
                now[key] = *e.read;
            else if (n != now.end())
                now.erase(n);
        } else if (e.read && lost && !e.meaningRead) {
            *lost << QStringLiteral("%1 of %2, replaced by a change").arg(describe(at, *e.read), where);
        }
    }
}

void KeptValues::nameAll(QStringList& out, const QString& where) const { nameAll(out, where, QString()); }

void KeptValues::nameAll(QStringList& out, const QString& where, const QString& path) const
{
    for (const auto& [key, e] : entries_) {
        const QString at = joined(path, key);
        if (e.inner)
            e.inner->nameAll(out, where, at);
        else if (e.read && !e.meaningRead)
            out << QStringLiteral("%1 of %2").arg(describe(at, *e.read), where);
    }
}

bool KeptValues::operator==(const KeptValues& other) const { return entries_ == other.entries_; }

std::uint64_t KeptValues::digest(const PropertyList& value)
{
    // FNV-1a over each value's kind, size and bytes, in order.
    std::uint64_t h = 14695981039346656037ull;
    const auto mix = [&h](const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ull;
        }
    };
    // The lambda cannot call itself by name and so receives itself as `self`; the stated void
    // return type lets it recurse before any type is deduced.
    const auto walk = [&](const auto& self, const PropertyList& v) -> void {
        const auto kind = static_cast<unsigned char>(v.kind());
        mix(&kind, 1);
        if (const auto* t = v.text()) {
            const std::size_t n = t->size();
            // Sizes go in before the bytes to fix the boundaries: without them the arrays (ab, c)
            // and (a, bc) would be told apart by their kind bytes alone.
            mix(&n, sizeof n);
            mix(t->data(), n);
        } else if (const auto* d = v.data()) {
            const std::size_t n = d->size();
            mix(&n, sizeof n);
            mix(d->data(), n);
        } else if (const auto* a = v.array()) {
            const std::size_t n = a->size();
            mix(&n, sizeof n);
            for (const PropertyList& e : *a)
                self(self, e);
        } else if (const auto* m = v.dictionary()) {
            const std::size_t n = m->size();
            mix(&n, sizeof n);
            for (const auto& [k, e] : *m) {
                const std::size_t kn = k.size();
                mix(&kn, sizeof kn);
                mix(k.data(), kn);
                self(self, e);
            }
        }
    };
    walk(walk, value);
    return h;
}

QString KeptValues::describe(const QString& path, const PropertyList& value)
{
    constexpr int kShown = 48;
    // Only a short value is written out to be shown.
    constexpr std::size_t kWritten = 1024;
    // The node's 64 bytes count too, so a text of up to 960 bytes is still written out in full
    // before the cut below.
    if (cost(value, kWritten) > kWritten) {
        if (const auto* t = value.text())
            return QStringLiteral("%1 = \"%2...\"").arg(path, QString::fromUtf8(t->data(), qsizetype(std::min<std::size_t>(t->size(), kShown - 3))));
        if (const auto* d = value.data())
            return QStringLiteral("%1 = <%2 bytes>").arg(path).arg(qulonglong(d->size()));
        if (const auto* a = value.array())
            return QStringLiteral("%1 = (%2 values)").arg(path).arg(qulonglong(a->size()));
        // Only a dictionary gets here: the other kinds that can cost more than one node have
        // returned above.
        return QStringLiteral("%1 = {%2 keys}").arg(path).arg(qulonglong(value.dictionary()->size()));
    }
    // simplified() turns line breaks and runs of spaces into single spaces, which keeps the result
    // on one line. 48 characters are shown whole; 49 become 45 and three dots.
    QString text = QString::fromStdString(platform::foundation::propertyListText(value)).simplified();
    if (text.size() > kShown)
        text = text.left(kShown - 3) + QStringLiteral("...");
    return QStringLiteral("%1 = %2").arg(path, text);
}

} // namespace studio
