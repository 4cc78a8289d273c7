// Reader of binary property lists ("bplist00"). Offsets, counts and object
// references all come from the file, so each is checked before it is used,
// and shared objects cannot expand a small file into a huge tree.
#include "platform/foundation/PropertyListReaders.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace platform::foundation::detail {

namespace {

// Decodes a binary property list by following object references recursively, starting from the top
// object named in the 32-byte trailer. document() has to run first, because it checks the trailer
// and sets the widths, the object count and the table position on which the offset lookup and
// object() rely. A container reads its members through object() and asks the tree budget whether
// to keep them. Since object() returns just a value, the flags opened_ and notBuilt_ carry to the
// holder what became of the value read last. A failure comes back as an empty optional and ends
// the whole read.
class BinaryReader {
public:
    // The bytes are viewed, not copied, so they must outlive the reader. Both work limits grow
    // with the file: 100 bytes allow 1424 object visits and 1049376 copied bytes.
    BinaryReader(std::string_view bytes, PropertyListError* error, std::size_t maxTreeBytes)
        : b_(reinterpret_cast<const unsigned char*>(bytes.data())), n_(bytes.size()), error_(error),
          budget_(4 * bytes.size() + 1024), byteBudget_(8 * bytes.size() + (1u << 20)), tree_(error, maxTreeBytes) {}

    std::optional<PropertyList> document()
    {
        // The magic and trailer together take 40 bytes; with fewer, the trailer pointer could
        // point before the buffer.
        if (n_ < 8 + 32 || std::memcmp(b_, "bplist00", 8) != 0) return fail("truncated binary property list");
        const unsigned char* t = b_ + n_ - 32;
        offsetSize_ = t[6];
        refSize_ = t[7];
        const std::uint64_t count = be(t + 8, 8);
        const std::uint64_t top = be(t + 16, 8);
        const std::uint64_t table = be(t + 24, 8);
        // A zero width would divide by zero in the next check, and more than 8 bytes would not fit
        // the 64-bit result of be().
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8)
            return fail("binary property list has a bad trailer");
        // The table position is bounded before it is subtracted, so the difference cannot wrap,
        // and dividing avoids a product that could overflow. With 100 bytes, the table at 60 and
        // 1-byte offsets, at most 8 objects fit.
        if (count == 0 || top >= count || table < 8 || table > n_ - 32 || count > (n_ - 32 - table) / offsetSize_)
            return fail("binary property list has a bad offset table");
        count_ = count;
        table_ = table;
        return object(top, 0);
    }

private:
    std::nullopt_t fail(const char* what)
    {
        if (error_ && !failed_) *error_ = {0, what, {}};
        failed_ = true;
        return std::nullopt;
    }

    static std::uint64_t be(const unsigned char* p, unsigned size)
    {
        // Big-endian, whatever the host's order: the bytes 01 02 give 258.
        std::uint64_t v = 0;
        for (unsigned i = 0; i < size; ++i) v = (v << 8) | p[i];
        return v;
    }

    // Start of object `ref`, or 0 when the offset is outside the objects.
    std::size_t offsetOf(std::uint64_t ref) const
    {
        // The caller must have checked ref against count_; the table entry then lies inside the
        // file. Zero can mean failure because the magic occupies the first 8 bytes.
        const std::uint64_t off = be(b_ + table_ + ref * offsetSize_, offsetSize_);
        return off >= 8 && off < table_ ? static_cast<std::size_t>(off) : 0;
    }

    // Length that follows a marker whose low nibble is 0xF: an int object.
    bool length(std::size_t& pos, unsigned nibble, std::uint64_t& len)
    {
        // Nibbles 0 to 14 are the length itself. For 0xF, pos is moved past the int object so that
        // it ends on the contents: after marker 5F, the bytes 10 14 give length 20 and advance pos
        // by two.
        if (nibble != 0xF) {
            len = nibble;
            return true;
        }
        if (pos >= table_) return false;
        const unsigned char m = b_[pos++];
        if ((m & 0xF0) != 0x10 || (m & 0x0F) > 3) return false;
        const unsigned size = 1u << (m & 0x0F);
        if (pos + size > table_) return false;
        len = be(b_ + pos, size);
        pos += size;
        return true;
    }

    std::optional<PropertyList> object(std::uint64_t ref, int depth)
    {
        // This also ends reference cycles, such as an array that holds itself. The top object has
        // depth 0, so 63 is the deepest accepted.
        if (depth >= kPropertyListMaxDepth) return fail("nested deeper than 64 levels");
        // Visits are counted, not distinct objects. The depth limit alone would not do: arrays
        // that each name the next one twice double the work at every level.
        if (budget_-- == 0) return fail("binary property list refers to its objects too often");
        if (ref >= count_) return fail("binary property list refers to a missing object");
        std::size_t pos = offsetOf(ref);
        if (!pos) return fail("binary property list has an object outside the file");
        const unsigned char marker = b_[pos++];
        const unsigned type = marker >> 4, nibble = marker & 0x0F;
        const std::size_t end = table_;
        switch (type) {
        case 0x0:
            if (nibble == 0x8 || nibble == 0x9) return PropertyList(nibble == 0x9 ? "1" : "0");
            return fail("binary property list holds a value of an unknown kind");
        case 0x1: {
            const unsigned size = 1u << nibble;
            if (nibble > 4 || pos + size > end) return fail("truncated binary property list");
            // 16-byte integers keep their low 8 bytes; 8-byte ones are signed.
            const std::uint64_t v = be(b_ + pos + (size > 8 ? size - 8 : 0), size > 8 ? 8 : size);
            // Only the wider integers are signed: eight bytes of FF read as "-1", a single FF as
            // "255".
            return PropertyList(size >= 8 ? std::to_string(static_cast<long long>(v)) : std::to_string(v));
        }
        case 0x2:
        case 0x3: {
            const unsigned size = type == 0x3 ? 8u : 1u << nibble;
            if ((size != 4 && size != 8) || (type == 0x3 && nibble != 3) || pos + size > end)
                return fail("binary property list has a bad number");
            // be() has already put the bits in host order, so copying them into a float or double
            // of the same size is enough.
            const std::uint64_t bits = be(b_ + pos, size);
            double v;
            if (size == 4) {
                float f;
                const auto b32 = static_cast<std::uint32_t>(bits);
                std::memcpy(&f, &b32, 4);
                v = f;
            } else {
                std::memcpy(&v, &bits, 8);
            }
            return PropertyList(type == 0x3 ? dateText(v) : realText(v));
        }
        case 0x4:
        case 0x5:
        case 0x6: {
            std::uint64_t len = 0;
            if (!length(pos, nibble, len)) return fail("binary property list has a bad length");
            // Doubling a huge len may wrap, but the len > end test below refuses such a length
            // before the wrapped value matters.
            const std::uint64_t bytes = type == 0x6 ? len * 2 : len;
            if (len > end || bytes > end - pos) return fail("truncated binary property list");
            // Charged on each visit, so one long text referenced many times cannot be copied
            // without limit.
            if (bytes > byteBudget_) return fail("binary property list refers to its objects too often");
            byteBudget_ -= bytes;
            // Larger than the tree could hold: its holder leaves it out, and
            // its bytes are never copied (nor, in a mapped file, read).
            if (!tree_.couldTake(bytes)) {
                // The empty text returned here is only a placeholder; a holder must test and clear
                // this flag before it uses the value.
                notBuilt_ = true;
                return PropertyList();
            }
            const unsigned char* p = b_ + pos;
            if (type == 0x4) return PropertyList(PropertyList::Data(p, p + bytes));
            if (type == 0x5) {
                std::string s;
                // Each byte is taken as the code point of the same number, so one above 7F becomes
                // a multi-byte UTF-8 sequence.
                for (std::uint64_t i = 0; i < len; ++i) appendUtf8(s, p[i]);
                return PropertyList(std::move(s));
            }
            std::string s;
            for (std::uint64_t i = 0; i < len; ++i) {
                char32_t u = static_cast<char32_t>(p[2 * i] << 8 | p[2 * i + 1]);
                // A surrogate pair is joined into one code point: D83D DE00 gives 10000 + F400 +
                // 200 = 1F600 in hex. The test of i + 1 keeps the look at the second unit inside
                // the text.
                if (u >= 0xD800 && u < 0xDC00 && i + 1 < len) {
                    const char32_t lo = static_cast<char32_t>(p[2 * i + 2] << 8 | p[2 * i + 3]);
                    if (lo >= 0xDC00 && lo < 0xE000) {
                        appendUtf8(s, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                        ++i;
                        continue;
                    }
                }
                // A surrogate without its partner has no valid UTF-8 form and becomes U+FFFD.
                appendUtf8(s, u >= 0xD800 && u < 0xE000 ? 0xFFFD : u);
            }
            return PropertyList(std::move(s));
        }
        case 0x8:
            // The nibble is the byte count less one: 81 01 02 reads as "258". Beyond eight bytes,
            // be() shifts the leading ones out.
            if (pos + nibble + 1 > end) return fail("truncated binary property list");
            return PropertyList(std::to_string(be(b_ + pos, nibble + 1)));
        case 0xA:
        // A set is read like an array, in stored order.
        case 0xC:
        case 0xD: {
            std::uint64_t len = 0;
            if (!length(pos, nibble, len)) return fail("binary property list has a bad length");
            // A dictionary stores its key references first and then its value references, so entry
            // i has its key at i and its value at len + i.
            const std::uint64_t refs = type == 0xD ? 2 * len : len;
            if (len > end || refs > (end - pos) / refSize_) return fail("truncated binary property list");
            auto refAt = [&](std::uint64_t i) { return be(b_ + pos + i * refSize_, refSize_); };
            // Past the budget no container begins: its members are not
            // visited, and its holder leaves it out.
            const bool kept = tree_.open();
            opened_ = kept;
            // The kind must still be right, because the budget consults opened_ only for
            // containers and would charge a text as a value of its own.
            if (!kept) return type == 0xD ? PropertyList(PropertyList::Dictionary{}) : PropertyList(PropertyList::Array{});
            if (type != 0xD) {
                PropertyList::Array arr;
                // The length comes from the file, so the reservation is capped by what the budget
                // could still hold.
                arr.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(len, tree_.slotsLeft())));
                for (std::uint64_t i = 0; i < len; ++i) {
                    // Past the budget a shared object is not visited again.
                    if (tree_.exhausted()) {
                        // The loop runs on instead of stopping so that the count of values left
                        // out covers the remaining members.
                        tree_.leaveOut();
                        continue;
                    }
                    auto v = object(refAt(i), depth + 1);
                    if (!v) return std::nullopt;
                    // Reading and clearing in one step keeps the flag from being applied to the
                    // next member.
                    if (std::exchange(notBuilt_, false))
                        tree_.leaveOut();
                    else if (tree_.takeElement(*v, opened_))
                        arr.push_back(std::move(*v));
                }
                // Nested containers have overwritten the flag, so it is set again for this one
                // just before returning.
                opened_ = true;
                return PropertyList(std::move(arr));
            }
            PropertyList::Dictionary dict;
            for (std::uint64_t i = 0; i < len; ++i) {
                if (tree_.exhausted()) {
                    tree_.leaveOut();
                    continue;
                }
                auto k = object(refAt(i), depth + 1);
                if (!k) return std::nullopt;
                if (!k->isText()) return fail("binary property list has a key that is not a text");
                // Taken before the value is read, since that read uses the same flag. An unbuilt
                // key passes the text test above as an empty placeholder.
                const bool keyBuilt = !std::exchange(notBuilt_, false);
                auto v = object(refAt(len + i), depth + 1);
                if (!v) return std::nullopt;
                // The exchange stands first so that the flag is cleared even when the key was not
                // built. For a key given twice the later value replaces the earlier, though both
                // were charged.
                if (std::exchange(notBuilt_, false) || !keyBuilt)
                    tree_.leaveOut();
                else if (tree_.takeEntry(*k->text(), *v, opened_))
                    dict.insert_or_assign(std::move(*k->text()), std::move(*v));
            }
            opened_ = true;
            return PropertyList(std::move(dict));
        }
        default:
            return fail("binary property list holds a value of an unknown kind");
        }
    }

    const unsigned char* b_;
    std::size_t n_;
    PropertyListError* error_;
    bool failed_ = false;
    unsigned offsetSize_ = 0, refSize_ = 0;
    // Set by document(). table_ also serves as the end of the object area in the bounds checks.
    std::uint64_t count_ = 0, table_ = 0;
    std::uint64_t budget_;     // objects still to visit
    std::uint64_t byteBudget_; // text and data bytes still to copy
    TreeBudget tree_;
    bool opened_ = true; // whether the container read last is kept
    bool notBuilt_ = false; // the value read last was too large to build
};

} // namespace

// The returned tree owns copies of its texts and data, so the bytes need to last only for this
// call.
std::optional<PropertyList> parseBinaryPropertyList(std::string_view bytes, PropertyListError* error,
                                                    std::size_t maxTreeBytes)
{
    return BinaryReader(bytes, error, maxTreeBytes).document();
}

} // namespace platform::foundation::detail
