// Property lists: a value tree of texts, data, arrays and dictionaries, with
// our reader and writer of the old-style text syntax. The reader also takes
// the XML and binary syntaxes; numbers, dates and Booleans found there become
// texts. Documents and the preferences file are stored in the text syntax.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform::foundation {

class PropertyList {
public:
    using Text = std::string; // UTF-8
    using Data = std::vector<std::uint8_t>;
    using Array = std::vector<PropertyList>;
    using Dictionary = std::map<std::string, PropertyList>; // sorted keys

    enum class Kind { Text, Data, Array, Dictionary };

    PropertyList() : value_(Text{}) {}
    PropertyList(Text t) : value_(std::move(t)) {}
    PropertyList(const char* t) : value_(Text(t)) {}
    PropertyList(Data d) : value_(std::move(d)) {}
    PropertyList(Array a) : value_(std::move(a)) {}
    PropertyList(Dictionary d) : value_(std::move(d)) {}

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    bool isText() const { return kind() == Kind::Text; }
    bool isData() const { return kind() == Kind::Data; }
    bool isArray() const { return kind() == Kind::Array; }
    bool isDictionary() const { return kind() == Kind::Dictionary; }

    // Typed access; each returns nullptr when the value is of another kind.
    const Text* text() const { return std::get_if<Text>(&value_); }
    const Data* data() const { return std::get_if<Data>(&value_); }
    const Array* array() const { return std::get_if<Array>(&value_); }
    const Dictionary* dictionary() const { return std::get_if<Dictionary>(&value_); }
    Text* text() { return std::get_if<Text>(&value_); }
    Data* data() { return std::get_if<Data>(&value_); }
    Array* array() { return std::get_if<Array>(&value_); }
    Dictionary* dictionary() { return std::get_if<Dictionary>(&value_); }

    // Dictionary member, or nullptr (also when this is no dictionary).
    const PropertyList* find(const std::string& key) const;

    bool operator==(const PropertyList& other) const = default;

private:
    std::variant<Text, Data, Array, Dictionary> value_;
};

struct PropertyListError {
    int line = 0;        // 1-based; 0 when the syntax has no lines (binary)
    std::string message; // "line N: ..." when line > 0
    // What a successful read let pass, such as a key given twice in one
    // dictionary (the last one wins), "line N: ..." each.
    std::vector<std::string> warnings;
    // Values a successful read left out because the tree would have cost
    // more memory than the read's tree budget (kPropertyListMaxTreeBytes unless
    // the caller gave its own).
    std::size_t valuesLeftOut = 0;
};

// Hostile input is refused with an error rather than followed.
constexpr std::size_t kPropertyListMaxBytes = std::size_t(512) << 20;
constexpr int kPropertyListMaxDepth = 64;
// What the tree a read builds may cost in memory, by an estimate of each
// value's own storage. Few bytes can describe many small values (or, in the
// binary syntax, one value shared many times): past this the read goes on
// but leaves values out, and says how many.
constexpr std::size_t kPropertyListMaxTreeBytes = std::size_t(160) << 20;

// Parses old-style text, XML or binary bytes. On failure returns nothing and
// fills `error` when given. A reader whose files are known to need a larger
// tree (and whose memory was measured with it) passes its own budget.
std::optional<PropertyList> parsePropertyList(std::string_view bytes,
                                              PropertyListError* error = nullptr,
                                              std::size_t maxTreeBytes = kPropertyListMaxTreeBytes);
// The same from bytes handed over to the read: the text already read is let
// go while the tree is built, and all of it once the read ends.
std::optional<PropertyList> parseOwnedPropertyList(std::string&& bytes, PropertyListError* error = nullptr,
                                                   std::size_t maxTreeBytes = kPropertyListMaxTreeBytes);

// Writes the old-style text form: ASCII only (other characters as \Uxxxx,
// bytes that are not UTF-8 as octal escapes, which read back as those
// bytes), keys in sorted order, data as hex in 4-byte groups. Streams to `out`.
void writePropertyList(const PropertyList& value, std::ostream& out);
std::string propertyListText(const PropertyList& value);

// Writes `top` as writePropertyList would with an array of `count` elements
// at `key`, made an element at a time by element(i) and written before the
// next is made: a long list never stands whole in memory, and the text is
// byte for byte that of the whole tree.
void writePropertyListWithArray(const PropertyList::Dictionary& top, const std::string& key, std::size_t count,
                                const std::function<PropertyList(std::size_t)>& element, std::ostream& out);

} // namespace platform::foundation
