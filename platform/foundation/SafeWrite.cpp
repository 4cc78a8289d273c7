#include "platform/foundation/SafeWrite.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::foundation {

namespace {

bool writeAll(int fd, std::string_view bytes)
{
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        p += n;
        left -= std::size_t(n);
    }
    return true;
}

// Read where the kernel shows it: setting and restoring the mask would
// leave other threads a moment with the wrong one.
mode_t currentUmask()
{
    if (std::FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, f))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(f);
        if (found)
            return mode_t(mask);
    }
    const mode_t m = ::umask(022);
    ::umask(m);
    return m;
}

} // namespace

std::string saveFailure(const std::string& path, int error)
{
    return "\"" + path + "\" could not be saved: " + std::strerror(error);
}

bool pathTaken(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

bool writeFileSafely(const std::string& path, std::string_view bytes, WriteMode writeMode, bool ownerOnly,
                     std::string* error)
{
    const auto failed = [&](int e) {
        if (error)
            *error = saveFailure(path, e);
        errno = e;
        return false;
    };
    if (path.empty() || path.back() == '/')
        return failed(EISDIR);
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    std::string temp = (slash == std::string::npos ? std::string() : dir) + ".velm-save-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return failed(errno);
    const mode_t mode = ownerOnly ? 0600 : (0666 & ~currentUmask());
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    int e = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        e = errno;
    }
    if (ok) {
        if (writeMode == WriteMode::New) {
            // A hard link is made only where the name is free, a link
            // there included; the temporary name then goes.
            ok = moveToNewName(temp, path);
            e = ok ? 0 : errno;
            if (ok)
                return true;
        } else {
            ok = ::rename(temp.c_str(), path.c_str()) == 0;
            e = ok ? 0 : errno;
            if (ok)
                return true;
        }
    }
    ::unlink(temp.c_str());
    return ok ? true : failed(e);
}

bool moveToNewName(const std::string& from, const std::string& to)
{
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK)
        return false;
    // A folder without hard links: the name is reserved by a new file of
    // its own, then replaced.
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    if (::rename(from.c_str(), to.c_str()) == 0)
        return true;
    const int e = errno;
    ::unlink(to.c_str());
    errno = e;
    return false;
}

int openForAppendNoFollow(const std::string& path, mode_t mode)
{
    return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, mode);
}

} // namespace platform::foundation
