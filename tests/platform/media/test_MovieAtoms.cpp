/*
 * Checks the reader of a movie's auto-play byte, which is found in a 'play' item inside 'udta'
 * inside 'moov'. Small movies are built in memory from nested atoms, some with damaged sizes, and
 * given to the reader directly; one is also written to disk and read back by path. An empty result
 * means that there is no usable item, which differs from a stored 0.
 */
#include "platform/media/MovieAtoms.h"
#include "tests/support/TempPath.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using platform::media::autoPlayByte;
using platform::media::autoPlayByteOfFile;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds one atom: a four-byte big-endian size that counts the 8 header bytes too, four type
// characters, then the body. A 'play' item holding {1} becomes 0, 0, 0, 9, 'play', 1. The type
// needs at least four characters.
Bytes atom(const char* type, const Bytes& body)
{
    const std::uint32_t size = static_cast<std::uint32_t>(body.size() + 8);
    Bytes a = {std::uint8_t(size >> 24), std::uint8_t(size >> 16), std::uint8_t(size >> 8), std::uint8_t(size),
               std::uint8_t(type[0]), std::uint8_t(type[1]), std::uint8_t(type[2]), std::uint8_t(type[3])};
    a.insert(a.end(), body.begin(), body.end());
    return a;
}

// Puts atoms side by side, while passing one as the body of atom() nests it. The first argument is
// a copy, so the caller's bytes stay unchanged.
Bytes cat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST(MovieAtoms, FindsThePlayItemUnderMovieUserDataOnly)
{
    const Bytes ftyp = atom("ftyp", {'q', 't', ' ', ' '});
    const Bytes mdat = atom("mdat", Bytes(40, 0xAA));
    Bytes truncated = atom("moov", atom("udta", atom("play", {1})));
    // The nested sizes are 9, 17 and 25, so the file has 25 bytes and the movie atom now claims
    // 29.
    truncated[3] += 4; // the movie atom claims more than the file holds
    Bytes hugeChild = atom("moov", atom("udta", atom("play", {1})));
    // Skips the 'moov' and 'udta' headers to the low size byte of 'play', which goes from 9 to 255
    // inside a parent with a 9-byte body.
    hugeChild[8 + 8 + 3] = 0xFF; // 'play' larger than its parent
    struct Case {
        const char* name;
        Bytes file;
        std::optional<std::uint8_t> expected;
    } cases[] = {
        {"play 1 after other atoms", cat(cat(ftyp, mdat), atom("moov", cat(atom("mvhd", Bytes(20)), atom("udta", atom("play", {1}))))), 1},
        {"play 0", atom("moov", atom("udta", atom("play", {0}))), 0},
        {"no user data", cat(ftyp, atom("moov", atom("mvhd", Bytes(20)))), std::nullopt},
        {"user data without play", atom("moov", atom("udta", atom("name", {'x'}))), std::nullopt},
        {"play outside the movie", cat(atom("udta", atom("play", {1})), atom("moov", {})), std::nullopt},
        {"empty play item", atom("moov", atom("udta", atom("play", {}))), std::nullopt},
        {"truncated movie atom", truncated, std::nullopt},
        {"child larger than parent", hugeChild, std::nullopt},
        {"size below header", Bytes{0, 0, 0, 4, 'm', 'o', 'o', 'v'}, std::nullopt},
        {"empty file", Bytes{}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(autoPlayByte(c.file), c.expected) << c.name;
}

// From a file: the same walk; a pipe in the movie's place is refused at once.
TEST(MovieAtoms, FileIsReadByItsAtomsAndAPipeIsRefused)
{
    std::string templ = velmtest::tempTemplate("velm4-movie-XXXXXX");
    // mkdtemp writes the name it chose over the X's in this buffer, so the path is valid only
    // after the call.
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    const std::string dir = templ;
    // The media data comes first, so the reader has to step over its 108 bytes to reach the movie
    // atom.
    const Bytes movie = cat(atom("mdat", Bytes(100, 0xAA)), atom("moov", atom("udta", atom("play", {1}))));
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read.
    std::ofstream(dir + "/m.mov", std::ios::binary).write(reinterpret_cast<const char*>(movie.data()),
                                                          static_cast<std::streamsize>(movie.size()));
    EXPECT_EQ(autoPlayByteOfFile(dir + "/m.mov"), std::optional<std::uint8_t>(1));
    ASSERT_EQ(mkfifo((dir + "/pipe.mov").c_str(), 0600), 0);
    EXPECT_EQ(autoPlayByteOfFile(dir + "/pipe.mov"), std::nullopt);
    EXPECT_EQ(autoPlayByteOfFile(dir + "/none.mov"), std::nullopt);
    std::filesystem::remove_all(dir);
}
