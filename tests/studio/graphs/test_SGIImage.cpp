// The SGI reader on small images made here, on damaged ones, and on the
// scene's own pictures.
#include "studio/graphs/SGIImage.h"

#include "studio/graphs/UnderwaterPictures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace studio;

namespace {

using Bytes = std::vector<uint8_t>;

// Builds SGI images byte by byte in memory, big-endian, and runs them through the reader. header()
// lays down the 512-byte header, and verbatim() or runLength() appends the pixel data to it. The
// bytes then go to ImageOpenBytes, which checks the structure and gives an image for ImageGetRow,
// or to read_rgb_texture_bytes, which turns the whole picture into one RGB block. The damaged
// cases patch such images and expect a refusal with a reason. The put helpers overwrite in place,
// so the buffer must already reach past the position.
void put16(Bytes& b, size_t at, unsigned v)
{
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
}

// Highest byte first: 600 is stored as 00 00 02 58. Also used to patch the tables of a finished
// image.
void put32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (24 - 8 * i));
}

// The defaults describe a valid image, so a test can spoil one field at a time. Storage 0 is
// verbatim and 1 is run-length.
Bytes header(unsigned storage, unsigned width, unsigned height, unsigned channels, unsigned magic = 474,
             unsigned perChannel = 1, unsigned dimension = 3)
{
    Bytes b(512, 0);
    put16(b, 0, magic);
    b[2] = uint8_t(storage);
    b[3] = uint8_t(perChannel);
    put16(b, 4, dimension);
    put16(b, 6, width);
    put16(b, 8, height);
    put16(b, 10, channels);
    return b;
}

// Verbatim image whose byte at file offset i is i & 0xFF (channel z of
// pixel (x, y) then also says where it came from).
Bytes verbatim(unsigned width, unsigned height, unsigned channels)
{
    Bytes b = header(0, width, height, channels);
    // Channels follow one another as whole planes, so pixel (x, y) of channel z lies at 512 + z *
    // width * height + y * width + x.
    for (size_t i = 0; i < size_t(width) * height * channels; ++i)
        b.push_back(uint8_t((512 + i) & 0xFF));
    return b;
}

// Run-length image with the given packed rows ([channel][row]).
Bytes runLength(unsigned width, const std::vector<std::vector<Bytes>>& rows)
{
    // Every channel must have as many rows as the first, and there must be at least one.
    const unsigned channels = unsigned(rows.size()), height = unsigned(rows[0].size());
    Bytes b = header(1, width, height, channels);
    // Makes room for two tables of 4-byte entries, all offsets and then all lengths. With 2 rows
    // and 3 channels they take 48 bytes, and row data starts at 560.
    b.resize(512 + size_t(height) * channels * 8);
    for (unsigned z = 0; z < channels; ++z)
        for (unsigned y = 0; y < height; ++y) {
            const size_t k = y + z * height;
            // The current size is where this row will begin, so the offset must be noted before
            // the bytes are appended.
            put32(b, 512 + 4 * k, uint32_t(b.size()));
            put32(b, 512 + 4 * (height * channels + k), uint32_t(rows[z][y].size()));
            b.insert(b.end(), rows[z][y].begin(), rows[z][y].end());
        }
    return b;
}

std::string rowText(ImageFile& image, unsigned y, unsigned z, bool* ok = nullptr)
{
    // The X filling shows which bytes the reader left alone.
    std::string row(image.width, 'X');
    const bool r = ImageGetRow(image, reinterpret_cast<uint8_t*>(row.data()), y, z);
    if (ok)
        *ok = r;
    return row;
}

} // namespace

TEST(SGIImage, VerbatimRowsByChannel)
{
    auto image = ImageOpenBytes(verbatim(4, 2, 3));
    ASSERT_TRUE(image);
    uint8_t row[4];
    ASSERT_TRUE(ImageGetRow(*image, row, 1, 2));
    EXPECT_EQ(row[0], 532 & 0xFF);  // 512 + 4 + 16
    EXPECT_EQ(row[3], 535 & 0xFF);
    // Row 2 and channel 3 are each one past the last, as both count from 0.
    EXPECT_FALSE(ImageGetRow(*image, row, 2, 0));
    EXPECT_FALSE(ImageGetRow(*image, row, 0, 3));
    ImageClose(std::move(image));
}

TEST(SGIImage, RunLengthPackets)
{
    // The low seven bits of a packet byte are a count. With the high bit set that many bytes are
    // copied, otherwise the next byte is repeated; a count of 0 ends the row. So 0x83 copies abc
    // and 0x02 gives dd. 0x80 also counts 0, which makes the second row end at once.
    const Bytes good{0x83, 'a', 'b', 'c', 0x02, 'd', 0x00};
    const Bytes empty{0x80, 'z', 'z'};
    const Bytes tooLong{0x7F, 'x'};           // 127 repeats into a row of 5
    const Bytes truncated{0x85, 'a', 'b'};    // copies more than the row holds
    auto image = ImageOpenBytes(runLength(5, {{good, empty, tooLong, truncated}}));
    ASSERT_TRUE(image);
    bool ok = false;
    EXPECT_EQ(rowText(*image, 0, 0, &ok), "abcdd");
    EXPECT_TRUE(ok);
    EXPECT_EQ(rowText(*image, 1, 0, &ok), "XXXXX");  // buffer left as it was
    EXPECT_TRUE(ok);
    EXPECT_EQ(rowText(*image, 2, 0, &ok), "xxxxx");  // stops at the width
    EXPECT_TRUE(ok);
    rowText(*image, 3, 0, &ok);
    EXPECT_FALSE(ok);
}

TEST(SGIImage, RGBBlocksAndOtherChannelCounts)
{
    // Row 0 is a copy of two bytes and row 1 a repeat, so base 'a' gives "ab" over "cc".
    auto rows = [](char base) {
        return std::vector<Bytes>{{0x82, uint8_t(base), uint8_t(base + 1), 0}, {0x02, uint8_t(base + 2), 0}};
    };
    const Bytes three = runLength(2, {rows('a'), rows('k'), rows('u')});
    const Bytes four = runLength(2, {rows('a'), rows('k'), rows('u'), rows('0')});
    unsigned w = 0, h = 0;
    testing::internal::CaptureStdout();
    const auto a = read_rgb_texture_bytes(three, &w, &h);
    const auto b = read_rgb_texture_bytes(four, &w, &h);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "width = 2\nwidth = 2\n");
    ASSERT_TRUE(a && b);
    // The fourth channel is dropped, so both blocks are the same.
    EXPECT_EQ(*a, *b);
    // Planes become interleaved pixels: the first pixel takes a, k and u from the three channels.
    EXPECT_EQ(std::string(a->begin(), a->end()), "aku" "blv" "cmw" "cmw");
    EXPECT_EQ(w, 2u);
    EXPECT_EQ(h, 2u);

    // One channel: size reported, no block. A missing file: nothing at all.
    w = h = 0;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(read_rgb_texture_bytes(verbatim(6, 3, 1), &w, &h));
    EXPECT_EQ(w, 6u);
    EXPECT_EQ(h, 3u);
    // 99 is a marker that shows the sizes stay untouched when the file cannot be opened.
    w = h = 99;
    EXPECT_FALSE(read_rgb_texture("/nonexistent/picture.rgb", &w, &h));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(w, 99u);
    // A file path is read like a resource.
    const auto path = std::filesystem::temp_directory_path() / "velm-sgi-test.rgb";
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is read.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(three.data()), three.size());
    testing::internal::CaptureStdout();
    EXPECT_EQ(read_rgb_texture(path.c_str(), &w, &h), a);
    testing::internal::GetCapturedStdout();
    std::filesystem::remove(path);
}

TEST(SGIImage, DamagedFilesAreRefused)
{
    // With a single row the offset entry is at 512, the length entry at 516 and the data at 520.
    auto withTable = [](uint32_t offset, uint32_t length) {
        Bytes b = runLength(4, {{Bytes{0x84, 1, 2, 3, 4, 0}}});
        put32(b, 512, offset);
        put32(b, 516, length);
        return b;
    };
    Bytes shortVerbatim = verbatim(4, 2, 3);
    shortVerbatim.pop_back();
    // In the overflow case 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32 bits, which would seem to lie
    // inside the file.
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"header only, short", Bytes(100, 0)},
        {"magic", header(0, 1, 1, 1, 475)},
        {"storage 2", header(2, 1, 1, 1)},
        {"two bytes per channel", header(0, 1, 1, 1, 474, 2)},
        {"dimension 0", header(0, 1, 1, 1, 474, 1, 0)},
        {"dimension 4", header(0, 1, 1, 1, 474, 1, 4)},
        {"width 0", header(0, 0, 1, 1)},
        {"width 8193", header(0, 8193, 1, 1)},
        {"height 0", header(0, 1, 0, 1)},
        {"channels 0", header(0, 1, 1, 0)},
        {"channels 5", header(0, 1, 1, 5)},
        {"verbatim rows short", shortVerbatim},
        {"row tables short", header(1, 4, 8, 3)},
        {"row past the end", withTable(100000, 6)},
        {"row offset overflows", withTable(0xFFFFFFF0u, 0x20)},
        {"row longer than the staging buffer", withTable(512, 4 * 256 + 1)},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_FALSE(ImageOpenBytes(c.bytes, &why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
    // The counterpart: the true offset 520 and length 6 open, so the table refusals come from the
    // changed values and not from the way the image is built.
    EXPECT_TRUE(ImageOpenBytes(withTable(512 + 8, 6)));
}

TEST(SGIImage, TheScenesPictures)
{
    for (int f = 0; f < kCausticFrames; ++f) {
        auto image = ImageOpen(causticPicturePath(f).c_str());
        ASSERT_TRUE(image) << causticPicturePath(f);
        EXPECT_EQ(image->channels, 1);
        EXPECT_TRUE(image->compressed());
        // ImageGetRow fills one byte per pixel, so the buffer needs the image's width.
        std::vector<uint8_t> row(image->width);
        for (unsigned y = 0; y < image->height; ++y)
            ASSERT_TRUE(ImageGetRow(*image, row.data(), y, 0));
    }
    unsigned w = 0, h = 0;
    testing::internal::CaptureStdout();
    const auto sphere = read_rgb_texture(sphereMapPath().c_str(), &w, &h);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(sphere);
    EXPECT_EQ(sphere->size(), size_t(w) * h * 3);
    EXPECT_EQ(w, 128u);
}
