// Outside bytes of the network data: a live relay block as fetched over HTTP
// and an old two-channel data file as downloaded or fetched.
#include <cstddef>
#include <cstdint>

#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/OldVELMFile.h"
#include "NQSerialFFT/WebLiveBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        studio::NQSerialPort::sharedNQSerialPort().initMalloc(20000);
        return true;
    }();
    (void)ready;
    studio::numberOutZ = 0; // every block is a candidate for storing
    studio::storeWebLiveBlock(data, size);
    auto d = studio::decodeOldVELMBytes(data, size, (size & 1) != 0);
    if (d.samples > 0 && d.samples <= 20000) studio::storeOldVELMData(d);
    return 0;
}
