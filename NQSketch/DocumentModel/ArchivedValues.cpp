/*
 * Decodes archived colours, images and attributed strings from typed-stream bytes without creating
 * the classes they name. Reader turns the bytes into a tree of Objects, each with a class name and
 * a flat list of Values, and throws Malformed at the first thing it cannot accept; parse turns
 * that into a null result. The decode functions then pick what they need from the tree, matching
 * class names against short lists and checking each value's type. Reading must follow stream order
 * exactly, because later items refer to earlier strings, classes and objects by the order in which
 * they first appeared.
 */
#include "NQSketch/DocumentModel/ArchivedValues.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <variant>

namespace studio::archived {

namespace {

// Tags of the stream: an integer byte in -128..127 is itself the value unless
// it is one of these.
constexpr int kInt16 = -127, kInt32 = -126, kFloat = -125, kNew = -124, kNil = -123, kEndOfObject = -122;
// References are stored as table index plus this base, so byte -110 means entry 0 and byte -109
// entry 1. Larger indexes use the 16 or 32 bit integer forms.
constexpr int kReferenceBase = -110;

// Bounds the recursion of the reader and of the image search. Each nested object uses two levels,
// one for itself and one for its group, so at most 16 objects can nest.
constexpr int kMaxDepth = 32;
// Shared by new strings, classes, objects and single values, so a few bytes of type text such as a
// huge array count cannot make the tree grow without end.
constexpr std::size_t kMaxNodes = 100000;
// 256 MiB, applied to the whole input and to the element count of an array.
constexpr std::size_t kMaxBlock = std::size_t(256) << 20;

struct Object;
using ObjectRef = std::shared_ptr<Object>;

// One decoded value of a typed group.
struct Value {
    // The empty state stands for a nil C string or a class entry, which still take a place in the
    // list so that later indexes hold. A nil object is an ObjectRef holding null instead.
    std::variant<std::monostate, long long, double, std::string, ObjectRef> v;
    bool isBytes = false; // a byte array or unshared string
};

struct Object {
    std::string className;
    std::vector<std::string> superclasses;
    std::vector<Value> values; // in stream order
};

// Thrown anywhere in Reader and caught in parse, so the reading methods need no error returns and
// a half-built tree is dropped.
struct Malformed {};

// A single-use cursor over the caller's bytes, which must outlive it. Every method reads at p_ and
// leaves it just past what it consumed.
class Reader {
public:
    explicit Reader(const Bytes& b) : p_(b.data()), end_(b.data() + b.size()) {}

    ObjectRef readTop()
    {
        if (end_ - p_ > std::ptrdiff_t(kMaxBlock))
            throw Malformed{};
        const int version = byte();
        if (version != 4 && version != 3)
            throw Malformed{};
        // The signature's length is read before the byte order is known; it fits in one byte,
        // where order does not matter. The signature then sets the order for all later numbers.
        const std::string signature = unsharedString();
        if (signature == "streamtyped")
            bigEndian_ = false;
        else if (signature == "typedstream")
            bigEndian_ = true;
        else
            throw Malformed{};
        integer(); // system version
        // The first group holds the root object.
        std::vector<Value> values;
        readGroup(values, 0);
        // The first object in the group that is not nil becomes the root; whatever follows the
        // first group is not read.
        for (Value& v : values)
            if (auto* o = std::get_if<ObjectRef>(&v.v); o && *o)
                return *o;
        throw Malformed{};
    }

private:
    int byte()
    {
        if (p_ >= end_)
            throw Malformed{};
        // The cast to a signed byte matters: the tags are negative, so 0x81 must read as -127.
        return static_cast<std::int8_t>(*p_++);
    }

    std::uint64_t raw(int n)
    {
        // Checked before any byte is used, so a truncated number throws and the cursor does not
        // move past the end.
        if (end_ - p_ < n)
            throw Malformed{};
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i) {
            const std::uint64_t b = p_[i];
            v |= bigEndian_ ? b << (8 * (n - 1 - i)) : b << (8 * i);
        }
        p_ += n;
        return v;
    }

    // Takes a head byte already read, so callers can first test it for nil or new. Bytes 81 E8 03
    // in a little-endian stream give head -127, then raw(2) = 0x03E8, so 1000; a head of 5 is
    // simply 5.
    long long integerAfter(int head)
    {
        if (head == kInt16)
            return static_cast<std::int16_t>(raw(2));
        if (head == kInt32)
            return static_cast<std::int32_t>(raw(4));
        // These tags cannot begin an integer. Letting them through as small negative numbers would
        // hide that the cursor is out of step with the stream.
        if (head == kFloat || head == kNew || head == kNil || head == kEndOfObject)
            throw Malformed{};
        return head;
    }
    long long integer() { return integerAfter(byte()); }

    std::size_t length()
    {
        const long long n = integer();
        // A length may not exceed the bytes left, so no string is allocated larger than the input
        // that backs it.
        if (n < 0 || n > end_ - p_)
            throw Malformed{};
        return static_cast<std::size_t>(n);
    }

    std::string unsharedString()
    {
        const std::size_t n = length();
        std::string s(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        return s;
    }

    std::size_t reference(int head, std::size_t tableSize)
    {
        const long long v = integerAfter(head) - kReferenceBase;
        // Rejects indexes outside the table: byte -111 would give -1, and an index equal to the
        // table size names an entry that has not been read yet.
        if (v < 0 || static_cast<unsigned long long>(v) >= tableSize)
            throw Malformed{};
        return static_cast<std::size_t>(v);
    }

    // Type encodings and class names.
    std::optional<std::string> sharedString()
    {
        const int head = byte();
        if (head == kNil)
            return std::nullopt;
        if (head == kNew) {
            // A new string is added to the table as it is read, which gives it the next number.
            // Callers receive a copy, so later growth of the table does not affect them.
            strings_.push_back(unsharedString());
            count();
            return strings_.back();
        }
        return strings_[reference(head, strings_.size())];
    }

    void count()
    {
        if (++nodes_ > kMaxNodes)
            throw Malformed{};
    }

    // A class and its superclasses; the class names only.
    std::vector<std::string> readClass(int depth)
    {
        if (depth > kMaxDepth)
            throw Malformed{};
        const int head = byte();
        if (head == kNil)
            return {};
        if (head == kNew) {
            auto name = sharedString();
            if (!name)
                throw Malformed{};
            integer(); // class version
            // The slot is taken before the superclass is read, because numbers follow the order of
            // first appearance: a class comes before its superclass. Its chain stays empty until
            // complete, and a reference to it in that state is malformed.
            const std::size_t slot = shared_.size();
            shared_.push_back(Shared{});
            count();
            std::vector<std::string> chain{*name};
            auto super = readClass(depth + 1);
            chain.insert(chain.end(), super.begin(), super.end());
            // Indexed again through slot, since reading the superclasses may have grown shared_
            // and moved its elements.
            shared_[slot].classChain = chain;
            return chain;
        }
        const Shared& s = shared_[reference(head, shared_.size())];
        if (s.classChain.empty())
            throw Malformed{};
        return s.classChain;
    }

    ObjectRef readObject(int depth)
    {
        if (depth > kMaxDepth)
            throw Malformed{};
        const int head = byte();
        if (head == kNil)
            return nullptr;
        if (head == kNew) {
            auto object = std::make_shared<Object>();
            // An object takes its number before its class and contents. For a first object with a
            // new class, the object is entry 0, the class entry 1 and a new superclass entry 2.
            const std::size_t slot = shared_.size();
            shared_.push_back(Shared{object, {}, false});
            count();
            auto chain = readClass(depth + 1);
            // A nil class is allowed as the end of a superclass chain, but an object must have a
            // class of its own.
            if (chain.empty())
                throw Malformed{};
            object->className = chain.front();
            object->superclasses.assign(chain.begin() + 1, chain.end());
            // Groups until the end-of-object tag.
            while (true) {
                if (p_ >= end_)
                    throw Malformed{};
                // The tag is peeked at, not consumed, because any other byte begins the type
                // string of the next group and readGroup has to see it.
                if (static_cast<std::int8_t>(*p_) == kEndOfObject) {
                    ++p_;
                    break;
                }
                readGroup(object->values, depth + 1);
            }
            shared_[slot].done = true;
            return object;
        }
        const Shared& s = shared_[reference(head, shared_.size())];
        // Objects and classes share one table, so a number may be in range and still name a class,
        // which has no object here.
        if (!s.object)
            throw Malformed{};
        // A reference to an object still being read (a cycle) reads as nil,
        // so the tree holds no cycles.
        return s.done ? s.object : nullptr;
    }

    void readGroup(std::vector<Value>& out, int depth)
    {
        // One type string can describe several values, and it is itself shared: repeated groups
        // with the same types refer back to it.
        auto type = sharedString();
        if (!type || type->empty())
            throw Malformed{};
        std::size_t i = 0;
        readTypes(*type, i, out, depth);
        if (i != type->size())
            throw Malformed{};
    }

    void readTypes(const std::string& t, std::size_t& i, std::vector<Value>& out, int depth, char closer = 0)
    {
        while (i < t.size()) {
            // Stops on the closing character without consuming it, so the caller can tell a closed
            // structure from type text that ran out.
            if (closer && t[i] == closer)
                return;
            readOne(t, i, out, depth);
        }
    }

    void readOne(const std::string& t, std::size_t& i, std::vector<Value>& out, int depth)
    {
        if (depth > kMaxDepth)
            throw Malformed{};
        // Counted before reading, so even values that take no stream bytes, such as empty arrays,
        // use up the node limit.
        count();
        const char c = t[i++];
        Value v;
        switch (c) {
        case 'c': case 'C': case 's': case 'S': case 'i': case 'I': case 'l': case 'L': case 'q': case 'Q':
            v.v = integer();
            break;
        case 'f': case 'd': {
            const int head = byte();
            // Without the float tag the number is stored as an integer: a single byte 1 reads as
            // 1.0. The result is a double either way, which the font size test in attributesOf
            // relies on.
            if (head == kFloat) {
                if (c == 'f') {
                    const auto bits = static_cast<std::uint32_t>(raw(4));
                    float f;
                    // Copies the bit pattern into the float; a plain conversion would turn the
                    // bits into a large whole number instead.
                    std::memcpy(&f, &bits, 4);
                    v.v = double(f);
                } else {
                    const auto bits = raw(8);
                    double d;
                    std::memcpy(&d, &bits, 8);
                    v.v = d;
                }
            } else {
                v.v = double(integerAfter(head));
            }
            break;
        }
        case '@':
            v.v = readObject(depth + 1);
            break;
        case '#':
            // The names are not kept, but the class must still be read to move the cursor on and
            // to fill its place in the shared table.
            readClass(depth + 1);
            break;
        case '*': case '%': case ':': {
            // Shared C strings, atoms and selectors.
            const int head = byte();
            if (head == kNil)
                break;
            if (head == kNew) {
                // C strings have a table of their own, so their numbers are independent of those
                // for type strings and class names.
                cstrings_.push_back(unsharedString());
                count();
                v.v = cstrings_.back();
            } else {
                v.v = cstrings_[reference(head, cstrings_.size())];
            }
            break;
        }
        case '+':
            v.v = unsharedString();
            v.isBytes = true;
            break;
        case '[': {
            std::size_t n = 0;
            while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
                n = n * 10 + std::size_t(t[i++] - '0');
                // Testing after each digit keeps n from overflowing however many digits the type
                // text holds.
                if (n > kMaxBlock)
                    throw Malformed{};
            }
            if (i >= t.size())
                throw Malformed{};
            const char element = t[i++];
            // Only element types of one character are accepted; arrays of structures or of arrays
            // are malformed.
            if (i >= t.size() || t[i] != ']')
                throw Malformed{};
            ++i;
            if (element == 'c' || element == 'C') {
                if (std::size_t(end_ - p_) < n)
                    throw Malformed{};
                // Character arrays are taken as raw bytes, without integer tags, and form one
                // value: [4c] adds a single 4-byte string, while [3f] adds three separate numbers
                // to the list.
                v.v = std::string(reinterpret_cast<const char*>(p_), n);
                v.isBytes = true;
                p_ += n;
            } else {
                const std::string one(1, element);
                for (std::size_t k = 0; k < n; ++k) {
                    std::size_t j = 0;
                    readOne(one, j, out, depth + 1);
                }
                return;
            }
            break;
        }
        case '{': {
            // A structure: its name up to '=', then its members.
            while (i < t.size() && t[i] != '=' && t[i] != '}')
                ++i;
            if (i < t.size() && t[i] == '=')
                ++i;
            // Members go straight into the enclosing list with no value for the structure itself:
            // {P=ff} adds two numbers.
            readTypes(t, i, out, depth + 1, '}');
            if (i >= t.size())
                throw Malformed{};
            ++i;
            return;
        }
        default:
            throw Malformed{};
        }
        out.push_back(std::move(v));
    }

    // One entry of the table for objects and classes: a class fills classChain, an object fills
    // object. done turns true once the object's end tag has been read.
    struct Shared {
        ObjectRef object;
        std::vector<std::string> classChain;
        bool done = false;
    };

    const std::uint8_t* p_;
    const std::uint8_t* end_;
    bool bigEndian_ = false;
    std::vector<std::string> strings_;
    std::vector<std::string> cstrings_;
    std::vector<Shared> shared_;
    std::size_t nodes_ = 0;
};

// Any malformed input, or running out of memory, gives null, and the callers report that as no
// value.
ObjectRef parse(const Bytes& b)
{
    try {
        return Reader(b).readTop();
    } catch (const Malformed&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The allow-list: a block is interpreted only by the class name it gives
// itself, and only for these names; superclass claims are not followed.
bool isKindOf(const Object& o, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (o.className == n)
            return true;
    return false;
}

std::optional<double> number(const Value& v)
{
    if (auto* i = std::get_if<long long>(&v.v))
        return double(*i);
    // Infinities and NaN count as no number, so they cannot reach the colour arithmetic.
    if (auto* d = std::get_if<double>(&v.v); d && std::isfinite(*d))
        return *d;
    return std::nullopt;
}

// Run numbers and lengths are integers of the stream, never floats.
std::optional<long long> wholeNumber(const Value& v)
{
    if (auto* i = std::get_if<long long>(&v.v))
        return *i;
    return std::nullopt;
}

float unit(double v)
{
    // Limits a component to 0..1, so 1.2 becomes 1.
    return std::isfinite(v) ? float(std::clamp(v, 0.0, 1.0)) : 0.0f;
}

std::optional<QColor> colorOf(const Object& o)
{
    if (!isKindOf(o, {"NSColor"}) || o.values.empty())
        return std::nullopt;
    // The first value names the colour space and the numbers after it are the components, with
    // alpha last. Space 3 followed by 0.5 and 1 gives an opaque mid grey.
    auto space = number(o.values[0]);
    if (!space)
        return std::nullopt;
    std::vector<double> c;
    for (std::size_t k = 1; k < o.values.size() && c.size() < 5; ++k)
        if (auto n = number(o.values[k]))
            c.push_back(*n);
    // A hostile archive may hold any number here; only 1..5 name a space.
    if (!(*space >= 1 && *space <= 5))
        return std::nullopt;
    switch (int(*space)) {
    case 1: case 2: // calibrated and device RGB
        if (c.size() < 4)
            return std::nullopt;
        return QColor::fromRgbF(unit(c[0]), unit(c[1]), unit(c[2]), unit(c[3]));
    case 3: case 4: // calibrated and device white
        if (c.size() < 2)
            return std::nullopt;
        return QColor::fromRgbF(unit(c[0]), unit(c[0]), unit(c[0]), unit(c[1]));
    case 5: // device CMYK
        if (c.size() < 5)
            return std::nullopt;
        return QColor::fromCmykF(unit(c[0]), unit(c[1]), unit(c[2]), unit(c[3]), unit(c[4]));
    default:
        return std::nullopt;
    }
}

bool pictureBytes(const std::string& s)
{
    // Matches the PNG signature and the little-endian and big-endian TIFF headers, at the start
    // only. The TIFF headers contain a NUL, so their length of 4 is given; a plain C string would
    // end at it.
    return s.rfind("\x89PNG\r\n\x1a\n", 0) == 0 || s.rfind(std::string("II*\0", 4), 0) == 0 ||
           s.rfind(std::string("MM\0*", 4), 0) == 0;
}

// The first PNG or TIFF byte block among the image's data objects and
// representations (bitmap representations, data, arrays of them).
std::optional<QByteArray> imageBytesIn(const Object& o, int depth)
{
    if (depth > kMaxDepth)
        return std::nullopt;
    // Searches depth first in stream order and returns the first match. Children of classes
    // outside the list are not entered.
    for (const Value& v : o.values) {
        if (auto* s = std::get_if<std::string>(&v.v); s && v.isBytes && pictureBytes(*s))
            return QByteArray(s->data(), qsizetype(s->size()));
        if (auto* child = std::get_if<ObjectRef>(&v.v); child && *child && child->get() != &o &&
            isKindOf(**child, {"NSImage", "NSBitmapImageRep", "NSData", "NSMutableData", "NSArray", "NSMutableArray"}))
            if (auto bytes = imageBytesIn(**child, depth + 1))
                return bytes;
    }
    return std::nullopt;
}

std::optional<QString> stringOf(const Object& o)
{
    if (!isKindOf(o, {"NSString", "NSMutableString"}))
        return std::nullopt;
    // Only byte values count, so a shared C string in the object is not taken for its text. The
    // bytes are read as UTF-8.
    for (const Value& v : o.values)
        if (auto* s = std::get_if<std::string>(&v.v); s && v.isBytes)
            return QString::fromUtf8(s->data(), qsizetype(s->size()));
    return std::nullopt;
}

// An attribute dictionary: count, then key and value objects.
void attributesOf(const Object& d, Run& run)
{
    if (!isKindOf(d, {"NSDictionary", "NSMutableDictionary"}))
        return;
    // Starts at 1 to skip the count, which is not used: the list's own size bounds the loop, and a
    // key without a value at the end is dropped.
    for (std::size_t k = 1; k + 1 < d.values.size(); k += 2) {
        auto* key = std::get_if<ObjectRef>(&d.values[k].v);
        auto* value = std::get_if<ObjectRef>(&d.values[k + 1].v);
        if (!key || !*key || !value || !*value)
            continue;
        auto name = stringOf(**key);
        if (!name)
            continue;
        if (*name == QLatin1String("NSColor")) {
            if (auto c = colorOf(**value))
                run.color = *c;
            else
                run.colorUnread = true;
        } else if (*name == QLatin1String("NSFont") && isKindOf(**value, {"NSFont"})) {
            // The first string found becomes the name, whether it is an object or plain text, and
            // the first float above 0 and below 10000 becomes the size. Integers are passed over,
            // since only doubles are tested.
            for (const Value& fv : (*value)->values) {
                if (auto* n = std::get_if<ObjectRef>(&fv.v); n && *n && run.fontName.isEmpty()) {
                    if (auto s = stringOf(**n))
                        run.fontName = *s;
                } else if (auto* s = std::get_if<std::string>(&fv.v); s && run.fontName.isEmpty()) {
                    run.fontName = QString::fromUtf8(s->data(), qsizetype(s->size()));
                } else if (auto* f = std::get_if<double>(&fv.v); f && run.size == 0 && *f > 0 && *f < 10000) {
                    run.size = *f;
                }
            }
        }
    }
}

} // namespace

bool isArchivedBlock(const Bytes& b)
{
    // Thirteen bytes: 4, then 11 as the length of the signature, then its eleven letters. Only
    // this start is compared, so a match does not mean that the rest can be decoded.
    static const char a[] = "\x04\x0bstreamtyped", t[] = "\x04\x0btypedstream";
    return b.size() >= 13 && (std::memcmp(b.data(), a, 13) == 0 || std::memcmp(b.data(), t, 13) == 0);
}

std::optional<QColor> decodeColor(const Bytes& b)
{
    auto o = parse(b);
    if (!o)
        return std::nullopt;
    return colorOf(*o);
}

std::optional<QByteArray> decodeImageBytes(const Bytes& b)
{
    auto o = parse(b);
    // The root itself must be an image class; a bare data object is refused even if it holds a
    // picture. The result is the PNG or TIFF data as stored, not decoded pixels.
    if (!o || !isKindOf(*o, {"NSImage", "NSBitmapImageRep"}))
        return std::nullopt;
    return imageBytesIn(*o, 0);
}

std::optional<Text> decodeText(const Bytes& b)
{
    auto o = parse(b);
    if (!o || !isKindOf(*o, {"NSAttributedString", "NSMutableAttributedString"}) || o->values.empty())
        return std::nullopt;
    auto* first = std::get_if<ObjectRef>(&o->values[0].v);
    if (!first || !*first)
        return std::nullopt;
    auto string = stringOf(**first);
    if (!string)
        return std::nullopt;
    Text text{*string, {}};
    // Runs: (dictionary number, length) pairs; a number not seen before is
    // followed by its dictionary.
    std::vector<const Object*> dictionaries;
    long long location = 0;
    // Counted in QString's UTF-16 units, the unit in which run locations and lengths are compared.
    const long long characters = text.string.size();
    // For the values string, 1, 5, A, 2, 3, B, 1, 3 the runs are 0 to 4 with A, 5 to 7 with B and
    // 8 to 10 with A again. The last pair needs no dictionary after it, because number 1 is
    // already known.
    for (std::size_t k = 1; k + 1 < o->values.size();) {
        auto n = wholeNumber(o->values[k]);
        auto len = wholeNumber(o->values[k + 1]);
        // Runs past the characters are not the text's.
        if (!n || !len || *len < 0 || *len > characters - location)
            break;
        k += 2;
        const Object* dict = nullptr;
        if (*n >= 1 && static_cast<unsigned long long>(*n) <= dictionaries.size()) {
            dict = dictionaries[std::size_t(*n) - 1];
        } else if (k < o->values.size()) {
            if (auto* d = std::get_if<ObjectRef>(&o->values[k].v)) {
                dict = d->get();
                // A nil dictionary is added too, since the numbers count dictionaries in order of
                // arrival and leaving one out would shift those that follow. Its run keeps the
                // default attributes.
                dictionaries.push_back(dict);
                ++k;
            }
        }
        Run run;
        run.location = int(location);
        run.length = int(*len);
        if (dict)
            attributesOf(*dict, run);
        text.runs.push_back(run);
        location += run.length;
    }
    return text;
}

} // namespace studio::archived
