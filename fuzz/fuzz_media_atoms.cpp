// The movie atom reader walks sizes taken from the file.
#include "platform/media/MovieAtoms.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    (void)platform::media::autoPlayByte({data, size});
    return 0;
}
