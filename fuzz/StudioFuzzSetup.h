// Shared set-up of the device-protocol fuzzers: a small store whose end is
// reached often, and transport flags taken from the first input byte.
#pragma once

#include "NQSerialFFT/NQSerialPort.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace studiofuzz {

inline studio::NQSerialPort& prepare(const uint8_t*& data, size_t& size)
{
    auto& store = studio::NQSerialPort::sharedNQSerialPort();
    static bool once = [&] {
        std::freopen("/dev/null", "w", stdout);  // the reply decoders log every reply
        store.initMalloc(64);
        store.recCleare();
        return true;
    }();
    (void)once;
    const uint8_t flags = size ? data[0] : 0;
    if (size) {
        ++data;
        --size;
    }
    studio::setLoopModeX = flags & 1;
    studio::oldBluetooth = (flags >> 1) & 1;
    studio::DeviceConfig = (flags >> 2) & 3;
    studio::UploadStartZ = (flags >> 4) & 1;
    studio::ploopRockNet = (flags >> 5) & 7;
    studio::ploopStart = (flags >> 5) * 9;  // up to 63, inside the store
    studio::setPauseX = 0;
    studio::setNoPortAccess = 0;
    return store;
}

// The write position never leaves the store.
inline void check()
{
    const int p = studio::ploop;
    if (p < 0 || p > studio::maxploop)
        std::abort();
}

} // namespace studiofuzz
