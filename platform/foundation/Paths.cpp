#include "platform/foundation/Paths.h"

#include <QDir>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform::foundation {
namespace {

std::string withSlash(std::string p)
{
    if (p.empty() || p.back() != '/')
        p += '/';
    return p;
}

std::string ensureDir(const QString& dir)
{
    QDir().mkpath(dir);
    return withSlash(dir.toStdString());
}

// True when `path` is a real folder (not a link) that we own and nobody else
// can enter or write.
bool isPrivateDir(const std::string& path)
{
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

// Makes `path` as a 0700 folder or accepts it when it already is one of ours.
bool makePrivateDir(const std::string& path)
{
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    return isPrivateDir(path);
}

std::mutex fallbackMutex;
std::string fallbackMade;
pid_t fallbackMaker = -1;

// The folder goes at a normal exit of the process that made it (not of a
// child between fork and exec), with whatever the run left in it.
void removeFallbackRuntimeDir()
{
    std::lock_guard lock(fallbackMutex);
    if (fallbackMade.empty() || getpid() != fallbackMaker || !isPrivateDir(fallbackMade))
        return;
    std::error_code ignored;
    std::filesystem::remove_all(fallbackMade, ignored);
}

std::string fallbackRuntimeDir()
{
    std::lock_guard lock(fallbackMutex);
    std::string& made = fallbackMade;
    if (!made.empty() && isPrivateDir(made))
        return made;
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/velm4-XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    // mkdtemp picks an unpredictable name and creates it 0700 atomically.
    if (!mkdtemp(buf.data()))
        throw std::runtime_error(std::string("cannot create a private scratch folder: ") + std::strerror(errno));
    made = buf.data();
    if (fallbackMaker != getpid()) {
        fallbackMaker = getpid();
        std::atexit(removeFallbackRuntimeDir);
    }
    return made;
}

} // namespace

std::string preferencesDir()
{
    // The preferences name the FTP server and user: owner-only, like the
    // backups. A folder of ours left open by an earlier version is closed.
    const QString parent = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QDir().mkpath(parent);
    const std::string dir = parent.toStdString() + "/VELM4";
    struct stat st {};
    if (mkdir(dir.c_str(), 0700) != 0 && lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)
        && st.st_uid == geteuid() && (st.st_mode & 077) != 0)
        chmod(dir.c_str(), 0700);
    return withSlash(dir);
}

std::string backupsDir()
{
    const QString parent = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/VELM4";
    QDir().mkpath(parent);
    // Owner-only from the moment it exists: no window in which others could
    // enter it. An existing folder is left as it is (the backup writer checks).
    const std::string dir = parent.toStdString() + "/VELM4Backups";
    mkdir(dir.c_str(), 0700);
    return withSlash(dir);
}

std::string desktopDir()
{
    return ensureDir(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

std::string documentsDir()
{
    return ensureDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

std::string runtimeDir()
{
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg && *xdg == '/' && isPrivateDir(xdg)) {
        std::string dir = withSlash(xdg) + "VELM4";
        if (makePrivateDir(dir))
            return withSlash(dir);
    }
    return withSlash(fallbackRuntimeDir());
}

std::string tmpPath(const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos
        || name.find('\0') != std::string::npos)
        throw std::invalid_argument("not a plain file name: " + name);
    return runtimeDir() + name;
}

} // namespace platform::foundation
