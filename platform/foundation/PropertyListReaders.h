// The XML and binary property-list readers behind parsePropertyList.
#pragma once

#include "platform/foundation/PropertyList.h"

namespace platform::foundation::detail {

std::optional<PropertyList> parseBinaryPropertyList(std::string_view bytes, PropertyListError* error,
                                                    std::size_t maxTreeBytes);
std::optional<PropertyList> parseXmlPropertyList(std::string_view bytes, PropertyListError* error,
                                                 std::size_t maxTreeBytes);

void appendUtf8(std::string& out, char32_t codePoint);

// The memory a read may still spend on its tree. A container is charged
// its slot as it begins, and once the budget is spent none begins; a text
// or data value is charged its slot and heap when a container would keep
// it, and left out when that does not fit.
class TreeBudget {
public:
    TreeBudget(PropertyListError* error, std::size_t maxBytes) : error_(error), max_(maxBytes), left_(maxBytes) {}
    ~TreeBudget();
    // A container begins: whether it will be kept.
    bool open()
    {
        if (left_ < kNode) {
            ++leftOut_;
            return false;
        }
        left_ -= kNode;
        return true;
    }
    // Whether `value` may be kept in an array, or in a dictionary under
    // `key`; `opened` is what open() said when it was a container.
    bool takeElement(const PropertyList& value, bool opened)
    {
        return isContainer(value) ? opened : take(kSlot + heapOf(value));
    }
    bool takeEntry(const std::string& key, const PropertyList& value, bool opened)
    {
        return isContainer(value) ? opened : take(kNode + heapOf(key) + heapOf(value));
    }
    // Whether a text or data value of this many bytes could still be kept:
    // one that could not is better not built at all.
    bool couldTake(std::size_t bytes) const { return bytes <= left_ && left_ - bytes >= kNode + 16; }
    // A value read but never built (a shared object past the budget).
    void leaveOut() { ++leftOut_; }
    bool exhausted() const { return left_ < kNode; }
    // How many slots an array may reserve up front.
    std::size_t slotsLeft() const { return left_ / kSlot; }

private:
    static constexpr std::size_t kSlot = sizeof(PropertyList) * 3 / 2; // a vector grows by half again or more
    static constexpr std::size_t kNode = 4 * sizeof(void*) + sizeof(std::string) + sizeof(PropertyList) + 16;
    static bool isContainer(const PropertyList& v) { return v.isArray() || v.isDictionary(); }
    static std::size_t heapOf(const std::string& s) { return s.size() < 16 ? 0 : s.size() + 1 + 16; }
    static std::size_t heapOf(const PropertyList& v)
    {
        if (const auto* t = v.text()) return heapOf(*t);
        if (const auto* d = v.data()) return d->size() + 16;
        return 0;
    }
    bool take(std::size_t bytes)
    {
        if (bytes > left_) {
            ++leftOut_;
            return false;
        }
        left_ -= bytes;
        return true;
    }

    PropertyListError* error_;
    std::size_t max_;
    std::size_t left_;
    std::size_t leftOut_ = 0;
};

// Text of a number or date: the text syntax cannot tell these from texts.
std::string realText(double v);
std::string dateText(double secondsSince2001);

} // namespace platform::foundation::detail
