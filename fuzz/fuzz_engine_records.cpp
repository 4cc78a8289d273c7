// Device bytes as the engine's poll decodes them. The first byte picks the
// firmware, the device kind, the port and where the write position starts.
#include "engine/DeviceInput.h"
#include "engine/EngineStore.h"

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::freopen("/dev/null", "w", stdout); // the reply decoders log
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    engine::oldBluetooth = mode & 1;
    engine::SelectDevice = (mode >> 1) & 1;
    const int port = (mode >> 2) & 7; // 0..7: includes ports that do not exist
    // Near the end of the ring half the time, so the wrap is exercised.
    engine::ploop = (mode & 0x40) ? engine::maxploop - 2 : 0;
    engine::ploopRock = (mode & 0x80) ? engine::maxploop - 1 : 0;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const int n = static_cast<int>(size - 1);
    if (engine::SelectDevice == 0)
        engine::printNumberSTR(bytes, n);
    else
        engine::printXNumberSTR(data + 1, n, port);
    if (engine::ploop < 0 || engine::ploop > engine::maxploop)
        __builtin_trap();
    return 0;
}
