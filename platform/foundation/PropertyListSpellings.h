// How a file spelled its texts where the writer spells them otherwise
// (escapes in lower case, characters as raw UTF-8, quotes the writer leaves
// out): a document read with these and written with them gives those texts
// back as the file held them, byte for byte.
#pragma once

#include "platform/foundation/PropertyList.h"

#include <cstddef>
#include <string>
#include <unordered_map>

namespace platform::foundation {

class PropertyListSpellings {
public:
    // At most this many bytes of spellings are noted; texts past it are
    // written in the writer's spelling (the same values).
    static constexpr std::size_t kMaxBytes = std::size_t(64) << 20;

    // The text as read -> as the file spelled it, quotes included.
    const std::string* find(const std::string& text) const
    {
        const auto it = spelled_.find(text);
        return it == spelled_.end() ? nullptr : &it->second;
    }
    bool empty() const { return spelled_.empty(); }
    std::size_t bytes() const { return bytes_; }
    void note(const std::string& text, std::string_view spelling);

private:
    std::unordered_map<std::string, std::string> spelled_;
    std::size_t bytes_ = 0;
};

// parseOwnedPropertyList that notes in *spellings each text the file spelled
// otherwise than writePropertyList would.
std::optional<PropertyList> parseOwnedPropertyListNotingSpellings(std::string&& bytes, PropertyListError* error,
                                                                  std::size_t maxTreeBytes,
                                                                  PropertyListSpellings* spellings);
// writePropertyListWithArray that spells each text noted in `spellings` as
// noted there.
void writePropertyListWithArraySpelled(const PropertyList::Dictionary& top, const std::string& key, std::size_t count,
                                       const std::function<PropertyList(std::size_t)>& element, std::ostream& out,
                                       const PropertyListSpellings* spellings);

} // namespace platform::foundation
