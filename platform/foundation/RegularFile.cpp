#include "platform/foundation/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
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

namespace {

// What tells one version of a file from another without reading it.
bool sameVersion(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

bool notBefore(const timespec& a, const timespec& b)
{
    return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec >= b.tv_nsec);
}

// A write within the clock tick of the last one may leave its times as they
// were: a file changed in this very tick is read once the tick has passed,
// so any write during the read gives it new times.
void waitPastLastChange(int fd, struct stat& st)
{
    for (int i = 0; i < 25; ++i) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (!notBefore(st.st_mtim, now) && !notBefore(st.st_ctim, now))
            return;
        const timespec pause{0, 2'000'000};
        nanosleep(&pause, nullptr);
        if (fstat(fd, &st) != 0)
            return;
    }
}

} // namespace

std::optional<std::string> readRegularFile(const std::string& path, std::size_t maxBytes, std::string* error)
{
    return readRegularFile(path, [maxBytes](std::string_view) { return maxBytes; }, error);
}

std::optional<std::string> readRegularFile(const std::string& path,
                                           const std::function<std::size_t(std::string_view head)>& maxBytesFor,
                                           std::string* error)
{
    const int fd = openRegularFile(path, error);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    std::optional<std::string> out;
    char head[16];
    const ssize_t headBytes = ::pread(fd, head, sizeof head, 0);
    const std::size_t maxBytes = maxBytesFor(std::string_view(head, headBytes > 0 ? std::size_t(headBytes) : 0));
    if (fstat(fd, &st) != 0) {
        if (error)
            *error = "\"" + path + "\" cannot be read: " + std::strerror(errno) + ".";
    } else if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        // Refused before a byte is read.
        if (error)
            *error = "\"" + path + "\" is too large (" + std::to_string(st.st_size) + " bytes; at most "
                     + std::to_string(maxBytes) + ").";
    } else {
        waitPastLastChange(fd, st);
        std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
        // One byte more than announced tells a file that grew while it was
        // read; new times or another file at the name, one written again or
        // replaced (a mix of two versions, or an old one).
        // In pieces: no single call holds the reader for hundreds of
        // megabytes, and a change between pieces is seen by the times below.
        constexpr std::size_t kPiece = std::size_t(1) << 20;
        bool whole = true;
        for (std::size_t at = 0; whole && at < bytes.size(); at += kPiece)
            whole = readFully(fd, bytes.data() + at, std::min(kPiece, bytes.size() - at));
        char extra;
        whole = whole && ::read(fd, &extra, 1) == 0;
        struct stat after {}, named {};
        const bool unchanged = whole && fstat(fd, &after) == 0 && sameVersion(st, after);
        const bool stillNamed = unchanged && ::stat(path.c_str(), &named) == 0 && sameVersion(after, named);
        if (stillNamed)
            out = std::move(bytes);
        else if (error)
            *error = "\"" + path + "\" " +
                     (!whole        ? "changed in size while it was read"
                      : !unchanged  ? "was written to while it was read, so what was read may mix two versions"
                                    : "was replaced or removed while it was read") +
                     ": it was not opened. Open it again once the program writing it has finished.";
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
