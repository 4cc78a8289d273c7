// An old two-channel data file as servers hand it out: a 4096-byte header,
// then n samples of CH1 and n of CH2, each byte bit-reversed as devices send.
#pragma once

#include "engine/Decoders.h"

#include <string>

namespace velm4test {

inline std::string oldDataFile(int n, int a, int b)
{
    std::string s(4096, 'h');
    for (int i = 0; i < n; ++i)
        s += static_cast<char>(engine::bitRev8MK(a));
    for (int i = 0; i < n; ++i)
        s += static_cast<char>(engine::bitRev8MK(b));
    return s;
}

} // namespace velm4test
