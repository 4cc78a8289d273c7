// Text arriving on a patch's data-string input.
#include "engine/DeviceInput.h"

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::freopen("/dev/null", "w", stdout);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    engine::SelectDevice = 0;
    engine::oldBluetooth = size & 1;
    if (!engine::putDataInputText(reinterpret_cast<const char*>(data), size))
        __builtin_trap(); // the last text was not consumed
    engine::getFromDataInput();
    if (engine::bufferInputZN != 0)
        __builtin_trap();
    return 0;
}
