// The signal both ends of the relay test agree on: every sample a value the
// byte-mirror format carries exactly and never a dropout byte.
#pragma once

#include <cstdint>

namespace velm4test {

inline int32_t relaySample(int channel, int position) {
    int k = position * (channel == 1 ? 7 : 13) % 255 + 1; // 1..255
    return k * 4 - 512;
}

} // namespace velm4test
