/*
 * Parses SGI images from memory or a file and unpacks them to RGB. ImageOpenBytes checks the
 * header, the size and, for run-length files, each row's table entry before it hands out an
 * ImageFile. ImageGetRow relies on those checks when it copies, so an ImageFile should come from
 * there and keep its fields unchanged. rgbOf joins the two for the public texture readers,
 * decoding one row per channel and interleaving them.
 */
#include "studio/graphs/SGIImage.h"

#include <QFile>

#include <cstdio>
#include <cstring>
#include <new>

namespace studio {

namespace {

uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
uint32_t be32(const uint8_t* p)
{
    // Each byte is widened before the shift; as an int, a first byte of 0x80 or more would
    // overflow at 24 bits.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Returns the empty result as well, so a check can set its reason and leave in one statement. A
// null error pointer is allowed.
std::unique_ptr<ImageFile> fail(std::string* error, const char* why)
{
    if (error)
        *error = why;
    return nullptr;
}

} // namespace

std::unique_ptr<ImageFile> ImageOpenBytes(std::vector<uint8_t> bytes, std::string* error)
{
    // Comes before the header reads, which take the first 12 bytes unchecked.
    if (bytes.size() < static_cast<size_t>(kSGIHeaderSize))
        return fail(error, "shorter than its header");
    std::unique_ptr<ImageFile> image(new (std::nothrow) ImageFile);
    if (!image)
        return fail(error, "out of memory");
    const uint8_t* h = bytes.data();
    image->magic = be16(h);
    image->type = be16(h + 2);
    image->dimension = be16(h + 4);
    image->width = be16(h + 6);
    image->height = be16(h + 8);
    image->channels = be16(h + 10);
    // The high byte is the storage, the low byte the bytes per channel: 0x0001 is verbatim, 0x0101
    // run-length.
    const unsigned storage = image->type >> 8, perChannel = image->type & 0xFF;
    if (image->magic != kSGIMagic)
        return fail(error, "not an SGI image");
    if (storage > 1 || perChannel != 1)
        return fail(error, "not one byte per channel, verbatim or run-length");
    if (image->dimension < 1 || image->dimension > 3)
        return fail(error, "bad dimension");
    if (image->width < 1 || image->width > kSGIMaxSide || image->height < 1 || image->height > kSGIMaxSide)
        return fail(error, "bad width or height");
    if (image->channels < 1 || image->channels > 4)
        return fail(error, "bad channel count");
    // One row per channel and line. A 2 by 3 image of 3 channels has 9 rows, so verbatim it needs
    // 512 + 18 bytes; run-length it needs 512 + 72 for the two tables of 4-byte entries.
    const size_t rows = size_t(image->height) * image->channels;
    if (storage == 0) {
        if (bytes.size() < kSGIHeaderSize + rows * image->width)
            return fail(error, "shorter than its rows");
    } else {
        if (bytes.size() < kSGIHeaderSize + rows * 8)
            return fail(error, "shorter than its row tables");
        const size_t staging = size_t(image->width) * 256;
        try {
            image->rowOffsets.resize(rows);
            image->rowLengths.resize(rows);
            image->staging.resize(staging);
        } catch (const std::bad_alloc&) {
            return fail(error, "out of memory");
        }
        const uint8_t* offsets = h + kSGIHeaderSize;
        const uint8_t* lengths = offsets + rows * 4;
        for (size_t k = 0; k < rows; ++k) {
            const uint32_t at = be32(offsets + 4 * k), n = be32(lengths + 4 * k);
            // The sum is made in 64 bits, as offset plus length could wrap in 32 and pass. The
            // limit on n keeps the copy in ImageGetRow inside the staging buffer.
            if (uint64_t(at) + n > bytes.size() || n > staging)
                return fail(error, "a row outside the file");
            image->rowOffsets[k] = at;
            image->rowLengths[k] = n;
        }
    }
    // Moved in last; h, offsets and lengths pointed into this buffer and are not used afterwards.
    image->bytes = std::move(bytes);
    return image;
}

std::unique_ptr<ImageFile> ImageOpen(const char* path, std::string* error)
{
    if (!path)
        return nullptr;
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly))
        return fail(error, "cannot be opened");
    // No picture of this kind comes near it; a larger file is not one.
    constexpr qint64 kMaxFile = 4 * 8192LL * 8192 + 1024 * 1024;
    // Tested before readAll, so an oversized file is not pulled into memory. The limit still has
    // room for a verbatim image of 8192 by 8192 with 4 channels and its header.
    if (file.size() > kMaxFile)
        return fail(error, "too large");
    const QByteArray data = file.readAll();
    // A sequential device has no dependable size in advance, so the comparison is left out for it.
    if (data.size() != file.size() && !file.isSequential())
        return fail(error, "short read");
    return ImageOpenBytes(std::vector<uint8_t>(data.begin(), data.end()), error);
}

bool ImageGetRow(ImageFile& image, uint8_t* row, unsigned y, unsigned z)
{
    if (!row || y >= image.height || z >= image.channels)
        return false;
    const size_t width = image.width;
    if (!image.compressed()) {
        // Channels lie one after the other: with width 4 and height 3, row 1 of channel 2 starts
        // at 512 + 4 + 24 = 540.
        const size_t at = kSGIHeaderSize + y * width + size_t(z) * width * image.height;
        std::memcpy(row, image.bytes.data() + at, width);  // inside: checked at open
        return true;
    }
    const size_t k = y + size_t(z) * image.height;
    const uint32_t n = image.rowLengths[k];
    // The staging buffer belongs to the image, so two threads must not decode compressed rows of
    // the same image at once.
    std::memcpy(image.staging.data(), image.bytes.data() + image.rowOffsets[k], n);
    const uint8_t* in = image.staging.data();
    const uint8_t* end = in + n;
    size_t out = 0;
    while (in < end && out < width) {
        const uint8_t c = *in++;
        // The low seven bits count and the top bit selects: 0x83 copies the next three bytes, 0x03
        // repeats the next byte three times, and a count of 0 ends the row.
        size_t count = c & 0x7F;
        if (count == 0)
            return true;
        if (count > width - out)
            count = width - out;  // never past the row
        if (c & 0x80) {
            if (size_t(end - in) < count)
                return false;
            std::memcpy(row + out, in, count);
            in += count;
        } else {
            if (in >= end)
                return false;
            std::memset(row + out, *in++, count);
        }
        out += count;
    }
    // A row that ends early also succeeds, and the buffer keeps its former bytes after the last
    // one written.
    return true;
}

void ImageClose(std::unique_ptr<ImageFile> image) { image.reset(); }

namespace {

std::optional<std::vector<uint8_t>> rgbOf(std::unique_ptr<ImageFile> image, unsigned* width, unsigned* height)
{
    if (!image)
        return std::nullopt;
    // Reported before the channel test, so a caller learns the size even of an image that is then
    // refused.
    if (width)
        *width = image->width;
    if (height)
        *height = image->height;
    if (image->channels != 3 && image->channels != 4)
        return std::nullopt;
    std::printf("width = %d\n", image->width);
    std::fflush(stdout);
    const size_t w = image->width, h = image->height;
    std::vector<uint8_t> block, r, g, b, a;
    // At the largest size the block takes about 200 MB, so a failed allocation is turned into an
    // empty result.
    try {
        block.assign(w * h * 3, 0);
        r.assign(w, 0);
        g.assign(w, 0);
        b.assign(w, 0);
        a.assign(w, 0);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    for (unsigned y = 0; y < h; ++y) {
        // The alpha row is decoded but not stored; a damaged one still rejects the whole image.
        if (!ImageGetRow(*image, r.data(), y, 0) || !ImageGetRow(*image, g.data(), y, 1) ||
            !ImageGetRow(*image, b.data(), y, 2) || (image->channels == 4 && !ImageGetRow(*image, a.data(), y, 3)))
            return std::nullopt;
        uint8_t* p = block.data() + y * w * 3;
        for (size_t x = 0; x < w; ++x) {
            *p++ = r[x];
            *p++ = g[x];
            *p++ = b[x];
        }
    }
    return block;
}

} // namespace

std::optional<std::vector<uint8_t>> read_rgb_texture(const char* path, unsigned* width, unsigned* height)
{
    return rgbOf(ImageOpen(path), width, height);
}

std::optional<std::vector<uint8_t>> read_rgb_texture_bytes(std::vector<uint8_t> bytes, unsigned* width,
                                                           unsigned* height)
{
    return rgbOf(ImageOpenBytes(std::move(bytes)), width, height);
}

} // namespace studio
