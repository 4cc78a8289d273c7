// Packet/text device batches (both firmware lines) into the sample store.
// The input is cut into batches (their length from one byte) so lines and
// records split across batches are carried over as a reader would see them.
#include "fuzz/StudioFuzzSetup.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto& store = studiofuzz::prepare(data, size);
    store.resetDecoderCarry();
    const size_t batch = size ? static_cast<size_t>(data[0]) + 1 : 1;
    if (size) {
        ++data;
        --size;
    }
    while (size > 0) {
        const size_t n = std::min(batch, size);
        store.printNumberSTR(data, static_cast<int>(n));
        studiofuzz::check();
        data += n;
        size -= n;
    }
    return 0;
}
