#include "platform/foundation/RegularFile.h"

#include <cerrno>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::foundation {
namespace {

const char* kindOf(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISDIR(mode))
        return "a folder";
    return "not a regular file";
}

} // namespace

int openRegularFile(const std::string& path, std::string* error, int extraFlags)
{
    // O_NONBLOCK: opening a pipe without a writer, or a device that waits
    // for a carrier, returns at once instead of waiting for good.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | extraFlags);
    if (fd < 0) {
        const int saved = errno;
        if (error)
            *error = "\"" + path + "\" cannot be opened: " + std::strerror(saved) + ".";
        errno = saved;
        return -1;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (error)
            *error = "\"" + path + "\" is " + kindOf(st.st_mode) + ", not a regular file: it was not read.";
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

namespace {

// Reads exactly n bytes with read(p, count, done) (one read or pread call).
template <class Read>
bool readExactly(void* out, std::size_t n, Read read)
{
    auto* p = static_cast<char*>(out);
    std::size_t done = 0;
    while (done < n) {
        const ssize_t r = read(p + done, n - done, done);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        done += static_cast<std::size_t>(r);
    }
    return true;
}

} // namespace

bool readFully(int fd, void* out, std::size_t n)
{
    return readExactly(out, n, [fd](char* p, std::size_t count, std::size_t) { return ::read(fd, p, count); });
}

bool readFullyAt(int fd, std::uint64_t offset, void* out, std::size_t n)
{
    return readExactly(out, n, [fd, offset](char* p, std::size_t count, std::size_t done) {
        return ::pread(fd, p, count, static_cast<off_t>(offset + done));
    });
}

std::optional<std::string> readRegularFile(const std::string& path, std::size_t maxBytes, std::string* error)
{
    const int fd = openRegularFile(path, error);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    std::optional<std::string> out;
    if (fstat(fd, &st) != 0) {
        if (error)
            *error = "\"" + path + "\" cannot be read: " + std::strerror(errno) + ".";
    } else if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        if (error)
            *error = "\"" + path + "\" is too large (" + std::to_string(st.st_size) + " bytes; at most "
                     + std::to_string(maxBytes) + ").";
    } else {
        std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
        // One byte more than announced tells a file that grew while it was read.
        char extra;
        if (readFully(fd, bytes.data(), bytes.size()) && ::read(fd, &extra, 1) == 0)
            out = std::move(bytes);
        else if (error)
            *error = "\"" + path + "\" changed while it was read.";
    }
    ::close(fd);
    return out;
}

MappedFile::~MappedFile()
{
    if (map_)
        ::munmap(map_, size_);
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : map_(std::exchange(other.map_, nullptr)), size_(std::exchange(other.size_, 0)), read_(std::move(other.read_))
{
}

std::optional<MappedFile> mapRegularFile(const std::string& path, std::size_t maxBytes, std::string* error)
{
    const int fd = openRegularFile(path, error);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    std::optional<MappedFile> out;
    bool mapFailed = false;
    if (fstat(fd, &st) != 0) {
        if (error)
            *error = "\"" + path + "\" cannot be read: " + std::strerror(errno) + ".";
    } else if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        if (error)
            *error = "\"" + path + "\" is too large (" + std::to_string(st.st_size) + " bytes; at most "
                     + std::to_string(maxBytes) + ").";
    } else if (st.st_size > 0) {
        void* map = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        mapFailed = map == MAP_FAILED;
        if (!mapFailed) {
            out.emplace();
            out->map_ = map;
            out->size_ = static_cast<std::size_t>(st.st_size);
        }
    } else {
        out.emplace();
    }
    ::close(fd);
    if (mapFailed) {
        if (auto bytes = readRegularFile(path, maxBytes, error)) {
            out.emplace();
            out->read_ = std::move(*bytes);
        }
    }
    return out;
}

} // namespace platform::foundation
