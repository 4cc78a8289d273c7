/*
 * Turns a string, byte by byte, into printable ASCII: short escapes for tab, newline, return and
 * escape, three-digit octal for other bytes outside 0x20 to 0x7e.
 */
#include "engine/PrintableText.h"

#include <cstdio>

namespace engine {

std::string printableText(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (const char ch : s) {
        // Unsigned, so that byte 0xC3 comes out as \303 and not sign-extended.
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case 27: out += "\\e"; break;
        default:
            if (c >= 0x20 && c < 0x7f) {
                out += static_cast<char>(c);
            } else {
                char octal[8];
                std::snprintf(octal, sizeof octal, "\\%03o", c);
                out += octal;
            }
        }
    }
    return out;
}

} // namespace engine
