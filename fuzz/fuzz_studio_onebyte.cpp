// One-byte device reads on ports 1..4 into the sample store.
#include "fuzz/StudioFuzzSetup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto& store = studiofuzz::prepare(data, size);
    // Split the input into one read per port, in polling order.
    const size_t part = size / 4;
    for (int port = 1; port <= 4; ++port) {
        const size_t at = part * static_cast<size_t>(port - 1);
        const size_t n = port == 4 ? size - at : part;
        store.printXNumberSTR(data + at, static_cast<int>(n), port);
        studiofuzz::check();
    }
    return 0;
}
