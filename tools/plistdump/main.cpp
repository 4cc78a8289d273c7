// plistdump FILE: prints a property list (text, XML or binary) in the text
// syntax our documents use; --summary prints one line per top-level key.
#include "platform/foundation/PropertyList.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

using platform::foundation::PropertyList;

namespace {

// The result always ends in a new line, so callers add none. Containers are not descended into:
// only their direct elements or keys are counted.
std::string describe(const PropertyList& v)
{
    switch (v.kind()) {
    case PropertyList::Kind::Text: {
        std::string t = *v.text();
        // Text of up to 40 bytes stays whole; 41 bytes become the first 37 plus three dots, 40
        // again.
        if (t.size() > 40) t = t.substr(0, 37) + "...";
        return "text " + platform::foundation::propertyListText(PropertyList(t)); // ends in a new line
    }
    case PropertyList::Kind::Data: return "data, " + std::to_string(v.data()->size()) + " bytes\n";
    case PropertyList::Kind::Array: return "array, " + std::to_string(v.array()->size()) + " elements\n";
    case PropertyList::Kind::Dictionary:
        return "dictionary, " + std::to_string(v.dictionary()->size()) + " keys\n";
    }
    return "\n";
}

int usage()
{
    std::fprintf(stderr, "usage: plistdump [--summary] FILE\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    bool summary = false;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        // Options may stand before or after the file name; a second name is a usage error.
        if (std::strcmp(argv[i], "--summary") == 0)
            summary = true;
        else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return usage(), 0;
        else if (!path)
            path = argv[i];
        else
            return usage();
    }
    if (!path) return usage();

    // Binary mode keeps the bytes unchanged, so the size measured below matches what is read.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "plistdump: cannot open %s\n", path);
        return 1;
    }
    in.seekg(0, std::ios::end);
    const auto size = static_cast<std::size_t>(in.tellg());
    // Checked before the buffer is allocated. A failed tellg gives -1, which the cast turns into
    // the largest size_t, so it ends here too.
    if (size > platform::foundation::kPropertyListMaxBytes) {
        std::fprintf(stderr, "%s: property list larger than 512 MiB\n", path);
        return 1;
    }
    // Measuring left the position at the end, where a read would get nothing.
    in.seekg(0);
    std::string bytes(size, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));

    platform::foundation::PropertyListError error;
    auto plist = platform::foundation::parsePropertyList(bytes, &error);
    if (!plist) {
        std::fprintf(stderr, "%s: %s\n", path, error.message.c_str());
        return 1;
    }
    if (!summary) {
        platform::foundation::writePropertyList(*plist, std::cout);
        // An output error already seen by the stream makes the exit status 1.
        return std::cout ? 0 : 1;
    }
    // A root that is not a dictionary has no keys to list and gets a single line for itself.
    if (const auto* dict = plist->dictionary()) {
        for (const auto& [key, value] : *dict) std::cout << key << ": " << describe(value);
    } else {
        std::cout << describe(*plist);
    }
    return 0;
}
