#include "platform/foundation/SafeWrite.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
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

// Follows the links at `path` while each is the user's own: true when they
// end at a regular file of the user's, which is then `target` with its
// status in `st`. Otherwise `target` stays `path`: a new name, a dangling
// link, a link of someone else's, or one leading to a folder or a device
// is replaced where it stands.
bool usersOwnFile(const std::string& path, std::string& target, struct stat& st)
{
    const uid_t me = ::geteuid();
    std::string at = path;
    for (int hops = 0; hops <= 40; ++hops) {
        if (::lstat(at.c_str(), &st) != 0 || st.st_uid != me)
            return false;
        if (S_ISREG(st.st_mode)) {
            target = at;
            return true;
        }
        if (!S_ISLNK(st.st_mode))
            return false;
        std::string to(std::size_t(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(at.c_str(), to.data(), to.size());
        if (n <= 0 || std::size_t(n) >= to.size())
            return false;
        to.resize(std::size_t(n));
        if (to.front() != '/') {
            const std::size_t slash = at.rfind('/');
            if (slash != std::string::npos)
                to = at.substr(0, slash + 1) + to;
        }
        at = std::move(to);
    }
    return false;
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

namespace {

// What a Replace of `path` (writing `target`) leaves unwritten: a link at
// the name replaced, or the other names of the file written over.
void noteWhatStays(const std::string& path, const std::string& target, bool replacing, const struct stat& old,
                   WriteNotice& notice)
{
    notice = WriteNotice{};
    notice.written = target;
    struct stat at {};
    if (!replacing && ::lstat(path.c_str(), &at) == 0 && S_ISLNK(at.st_mode)) {
        std::string to(std::size_t(at.st_size > 0 ? at.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), to.data(), to.size());
        to.resize(n > 0 ? std::size_t(n) : 0);
        notice.replacedLinkTo = to.empty() ? std::string("?") : to;
        notice.linkWasOthers = at.st_uid != ::geteuid();
        struct stat led {};
        notice.targetMissing = ::stat(path.c_str(), &led) != 0;
        notice.targetWasOthers = !notice.targetMissing && led.st_uid != ::geteuid();
    }
    if (replacing && old.st_nlink > 1) {
        notice.otherNames = static_cast<unsigned long>(old.st_nlink - 1);
        // Only the file's own folder is looked through: the others may be anywhere.
        const std::size_t slash = target.rfind('/');
        const std::string dir = slash == std::string::npos ? std::string(".") : target.substr(0, slash);
        const std::string own = slash == std::string::npos ? target : target.substr(slash + 1);
        if (DIR* d = ::opendir(dir.empty() ? "/" : dir.c_str())) {
            while (const dirent* e = ::readdir(d)) {
                if (e->d_ino != old.st_ino || own == e->d_name)
                    continue;
                const std::string beside = (slash == std::string::npos ? std::string() : dir + "/") + e->d_name;
                struct stat b {};
                if (::lstat(beside.c_str(), &b) == 0 && b.st_ino == old.st_ino && b.st_dev == old.st_dev)
                    notice.otherNamesBeside.push_back(beside);
            }
            ::closedir(d);
        }
    }
}

} // namespace

bool writeFileSafely(const std::string& path, std::string_view bytes, WriteMode writeMode, Access access,
                     std::string* error, WriteNotice* notice)
{
    std::string target = path;
    const auto failed = [&](int e) {
        if (error)
            *error = saveFailure(target, e);
        errno = e;
        return false;
    };
    if (path.empty() || path.back() == '/')
        return failed(EISDIR);
    if (notice)
        *notice = WriteNotice{};
    struct stat old {};
    const bool replacing = writeMode == WriteMode::Replace && usersOwnFile(path, target, old);
    const std::size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
    std::string temp = (slash == std::string::npos ? std::string() : dir) + ".velm-save-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return failed(errno);
    mode_t mode = access == Access::Usual ? (0666 & ~currentUmask()) : 0600;
    bool ok = true;
    if (replacing && access != Access::OwnerOnly) {
        mode = old.st_mode & 0777;
        // The group's bits are kept only for the file's own group.
        struct stat made {};
        ok = ::fstat(fd, &made) == 0;
        if (ok && made.st_gid != old.st_gid && ::fchown(fd, uid_t(-1), old.st_gid) != 0)
            mode &= ~mode_t(070);
    }
    ok = ok && ::fchmod(fd, mode) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    int e = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        e = errno;
    }
    if (ok) {
        if (writeMode == WriteMode::New) {
            // A hard link is made only where the name is free, a link
            // there included; the temporary name then goes.
            ok = moveToNewName(temp, target);
            e = ok ? 0 : errno;
            if (ok)
                return true;
        } else {
            // Looked at before the rename, which ends what is to be told.
            WriteNotice seen;
            if (notice)
                noteWhatStays(path, target, replacing, old, seen);
            ok = ::rename(temp.c_str(), target.c_str()) == 0;
            e = ok ? 0 : errno;
            if (ok) {
                if (notice)
                    *notice = std::move(seen);
                return true;
            }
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
