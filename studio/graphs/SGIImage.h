// A reader of SGI image files, the format of the underwater scene's
// pictures: a 512-byte header of big-endian numbers, then channel after
// channel of rows, either verbatim or run-length compressed behind a table of
// row offsets and one of row lengths.
//
// The whole file is read into memory first (a path may name a Qt resource,
// ":/velmstudio/caust00.bw"), and everything is checked before it is used:
// a damaged or hostile file gives an error, never a read outside its bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace studio {

inline constexpr uint16_t kSGIMagic = 474;
inline constexpr int kSGIHeaderSize = 512;
inline constexpr uint16_t kSGIMaxSide = 8192;

struct ImageFile {
    uint16_t magic = 0, type = 0, dimension = 0, width = 0, height = 0, channels = 0;
    std::vector<uint8_t> bytes;       // the whole file
    std::vector<uint8_t> staging;     // one compressed row, width × 256 bytes at most
    std::vector<uint32_t> rowOffsets; // compressed files: row y of channel z at y + z × height
    std::vector<uint32_t> rowLengths;
    bool compressed() const { return (type >> 8) == 1; }
};

// The image in these bytes; none (with *error) when they are not a readable
// SGI image of one byte per channel, 1..8192 pixels a side and 1..4 channels.
std::unique_ptr<ImageFile> ImageOpenBytes(std::vector<uint8_t> bytes, std::string* error = nullptr);
// The image in a file or Qt resource; none when it cannot be read (nothing
// printed) or is not a readable image.
std::unique_ptr<ImageFile> ImageOpen(const char* path, std::string* error = nullptr);
// Row y of channel z into row (at least `width` bytes). A compressed row ends
// at its first packet of count 0 or at `width` bytes, whichever comes first.
// False for a row or channel outside the image, or a row whose bytes run past
// its recorded length; the row buffer then holds what was decoded.
bool ImageGetRow(ImageFile& image, uint8_t* row, unsigned y, unsigned z);
void ImageClose(std::unique_ptr<ImageFile> image);

// The red, green and blue channels of a 3- or 4-channel image as packed RGB
// triples, row 0 first. Width and height are reported whenever the image
// opens (also for other channel counts, which give none); "width = %d\n" is
// printed for an image that is read.
std::optional<std::vector<uint8_t>> read_rgb_texture(const char* path, unsigned* width, unsigned* height);
// The same over bytes in memory.
std::optional<std::vector<uint8_t>> read_rgb_texture_bytes(std::vector<uint8_t> bytes, unsigned* width,
                                                           unsigned* height);

} // namespace studio
