// Any bytes as an SGI image: an error or an image whose every row of every
// channel reads inside its buffers.
#include "studio/graphs/SGIImage.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace studio;
    std::vector<uint8_t> bytes(data, data + size);
    if (auto image = ImageOpenBytes(bytes)) {
        std::vector<uint8_t> row(image->width);
        for (unsigned z = 0; z < image->channels; ++z)
            for (unsigned y = 0; y < image->height; ++y)
                ImageGetRow(*image, row.data(), y, z);
        ImageClose(std::move(image));
    }
    unsigned w = 0, h = 0;
    read_rgb_texture_bytes(std::move(bytes), &w, &h);
    return 0;
}
