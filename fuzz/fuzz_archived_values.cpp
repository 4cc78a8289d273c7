// Archived blocks come from files and pasteboards: any bytes give a value or
// nothing, never a crash, a hang or unbounded memory. The first byte picks
// how the rest is framed: as given, or behind a valid header.
#include "NQSketch/DocumentModel/ArchivedValues.h"
#include "NQSketch/DocumentModel/GraphicValues.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace studio;
    if (size == 0)
        return 0;
    archived::Bytes block;
    if (data[0] & 1) {
        static const char header[] = "\x04\x0bstreamtyped\x81\xe8\x03";
        block.assign(header, header + sizeof header - 1);
    }
    block.insert(block.end(), data + 1, data + size);
    (void)archived::decodeColor(block);
    (void)archived::decodeText(block);
    if (auto bytes = archived::decodeImageBytes(block))
        (void)imageFromBytes(*bytes);
    return 0;
}
