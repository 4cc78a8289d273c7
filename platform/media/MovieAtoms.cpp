/*
 * Finds the first byte of the "play" atom within "udta" within "moov" of a QuickTime-style movie.
 * The search works on bytes already in memory or on a file, where headers alone are read until the
 * movie atom turns up and its body is loaded. Both ways end in autoPlayByteOfMovieAtom(), and a
 * missing or malformed atom gives nullopt, which callers can tell from a stored 0.
 */
#include "platform/media/MovieAtoms.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/foundation/RegularFile.h"

namespace platform::media {

namespace {

// Big-endian: the bytes 00 00 01 00 give 256. The caller guarantees 4 readable bytes.
std::uint32_t be32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

std::uint64_t be64(const std::uint8_t* p) { return (std::uint64_t(be32(p)) << 32) | be32(p + 4); }

// Body of the first atom of `type` directly inside `box`; empty span if none.
std::optional<std::span<const std::uint8_t>> child(std::span<const std::uint8_t> box, const char (&type)[5])
{
    std::size_t at = 0;
    // `at` never passes the end, since each accepted size fits in what remains, so the subtraction
    // cannot wrap.
    while (box.size() - at >= 8) {
        const std::uint8_t* h = box.data() + at;
        std::uint64_t size = be32(h);
        std::size_t header = 8;
        if (size == 1) { // 64-bit size follows the type
            if (box.size() - at < 16)
                return std::nullopt;
            size = be64(h + 8);
            header = 16;
        } else if (size == 0) { // runs to the end of its parent
            size = box.size() - at;
        }
        // A size below its header would stall the walk or make the body length wrap, and one
        // beyond the box would read outside it. A size of 24 with an 8-byte header leaves a body
        // of 16.
        if (size < header || size > box.size() - at)
            return std::nullopt;
        if (h[4] == std::uint8_t(type[0]) && h[5] == std::uint8_t(type[1]) && h[6] == std::uint8_t(type[2]) &&
            h[7] == std::uint8_t(type[3]))
            return box.subspan(at + header, static_cast<std::size_t>(size) - header);
        at += static_cast<std::size_t>(size);
    }
    return std::nullopt;
}

} // namespace

std::optional<std::uint8_t> autoPlayByteOfMovieAtom(std::span<const std::uint8_t> moov)
{
    const auto udta = child(moov, "udta");
    if (!udta)
        return std::nullopt;
    const auto play = child(*udta, "play");
    if (!play || play->empty())
        return std::nullopt;
    return (*play)[0];
}

std::optional<std::uint8_t> autoPlayByte(std::span<const std::uint8_t> file)
{
    const auto moov = child(file, "moov");
    return moov ? autoPlayByteOfMovieAtom(*moov) : std::nullopt;
}

std::optional<std::uint8_t> autoPlayByteOfFile(const std::string& path)
{
    // Walks the top-level atoms by their headers and reads only the movie atom.
    // A pipe or device in the movie's place is refused, never waited on.
    const int fd = foundation::openRegularFile(path, nullptr);
    if (fd < 0)
        return std::nullopt;
    // Closes the descriptor on each return path below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return std::nullopt;
    const std::uint64_t length = static_cast<std::uint64_t>(st.st_size);
    constexpr std::uint64_t kMovieAtomLimit = 16u << 20;
    std::uint64_t at = 0;
    while (length - at >= 8) {
        std::uint8_t h[16];
        // Just 8 bytes at first, as the last atom may be no longer than that; the extended size is
        // read when the header announces it.
        if (!foundation::readFullyAt(fd, at, h, 8))
            return std::nullopt;
        std::uint64_t size = be32(h);
        std::uint64_t header = 8;
        if (size == 1) {
            if (length - at < 16 || !foundation::readFullyAt(fd, at + 8, h + 8, 8))
                return std::nullopt;
            size = be64(h + 8);
            header = 16;
        } else if (size == 0) {
            size = length - at;
        }
        if (size < header || size > length - at)
            return std::nullopt;
        if (h[4] == 'm' && h[5] == 'o' && h[6] == 'o' && h[7] == 'v') {
            // Checked before the allocation, so a damaged size cannot claim more than 16 MiB of
            // memory.
            if (size - header > kMovieAtomLimit)
                return std::nullopt;
            std::vector<std::uint8_t> body(static_cast<std::size_t>(size - header));
            if (!foundation::readFullyAt(fd, at + header, body.data(), body.size()))
                return std::nullopt;
            return autoPlayByteOfMovieAtom(body);
        }
        at += size;
    }
    return std::nullopt;
}

} // namespace platform::media
