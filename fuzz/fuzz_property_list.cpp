// Documents and preference files come from disk and pasteboards: any bytes
// give a tree or an error; a tree written out reads back the same.
#include "platform/foundation/PropertyList.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace platform::foundation;
    PropertyListError error;
    auto tree = parsePropertyList(std::string_view(reinterpret_cast<const char*>(data), size), &error);
    if (!tree) return 0;
    const std::string text = propertyListText(*tree);
    auto back = parsePropertyList(text, &error);
    // Binary and XML lists may hold texts that are not UTF-8, which change
    // when written; a text-syntax tree must come back unchanged.
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const bool fromText = in.substr(0, 6) != "bplist" && in.find("<?xml") == std::string_view::npos &&
                          in.find("<plist") == std::string_view::npos && in.find("<!DOCTYPE") == std::string_view::npos;
    if (!back || (fromText && !(*back == *tree))) std::abort();
    return 0;
}
