// Nibble-framed wired device reads into the sample store.
#include "fuzz/StudioFuzzSetup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto& store = studiofuzz::prepare(data, size);
    // Two reads, so frames split across reads are exercised.
    const size_t half = size / 2;
    store.printXWiredNumberSTR(data, static_cast<int>(half), 1);
    studiofuzz::check();
    store.printXWiredNumberSTR(data + half, static_cast<int>(size - half), 1);
    studiofuzz::check();
    return 0;
}
