// Reply lines and text fields, passed the way their callers pass them.
#include "engine/Decoders.h"
#include "engine/DeviceInput.h"

#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::freopen("/dev/null", "w", stdout);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The decoders read fixed positions of a reply of at least 7 bytes; the
    // splitter guarantees it, so pad the same way.
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string line = text.substr(0, 14);
    line.resize(16, '\r');
    const int n = static_cast<int>(std::min<size_t>(size, 14)) - 4;
    if (n <= 4)
        engine::printHrsNumber(line.c_str(), n);
    engine::printHovNumber(line.c_str());
    for (auto edition : {engine::DecoderEdition::Engine, engine::DecoderEdition::Studio}) {
        engine::printHovBNumber(line.c_str(), n, edition);
        engine::printHblNumber(line.c_str(), edition);
        engine::reternHusb(line[0], line[1], line[2], 0, edition);
    }
    engine::reternBov(line.c_str() + 3, n);
    engine::reternHusb(line[0], line[1], line[2], 1);
    // Texts of the settings records, NUL-terminated.
    engine::srtToLong(text.c_str());
    engine::srtToFloat(text.c_str());
    engine::LogString(text.c_str());
    if (size >= 4) {
        int x;
        std::memcpy(&x, data, sizeof x);
        const int r = engine::bitRev8MK(x);
        if (static_cast<unsigned>(x) <= 255u && engine::bitRev8MK(r) != x)
            __builtin_trap();
    }
    return 0;
}
