// Bytes from a phone, cut into reads by the first byte, reassembled into
// frames and decoded.
#include <cstddef>
#include <cstdint>

#include "studio/outputs/Networking/PhoneFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const size_t piece = data[0] % 140 + 1;
    studio::PhoneFrameReassembler r;
    for (size_t at = 1; at < size; at += piece) {
        const size_t n = size - at < piece ? size - at : piece;
        r.feed(data + at, n, [](const studio::PhoneFrame& f) { studio::decodePhoneFrame(f, [](const char*) {}); });
    }
    return 0;
}
