// Linked into every test program (velm4_test): before anything else of the
// program runs, HOME and the XDG folders point into a fresh folder of this
// process, removed when it ends, so that no test reads or writes the user's
// preferences, backups or Qt settings, and no two tests see each other's.
// Children (velmhost, eegsim, jackd) inherit the folders through the
// environment; a child that is a test program itself keeps its parent's.
// Where the process may mount one, /dev/shm is its own too (what JACK and
// other libraries keep there goes when the process ends); where it may not,
// the JACK clients' database is removed at its end once no server runs.
#include "tests/support/JackFiles.h"
#include "tests/support/OwnMountNamespace.h"

#include <QCoreApplication>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kRootVariable = "VELM4_TEST_FOLDERS";

// The folder this process made, or empty. Plain storage: it must outlive
// the static objects, whose destructors run before removeRoot.
char root[4096];
pid_t owner = -1; // forked children leave it to the process that made it

std::string env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

bool exists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool sharedMemoryOfItsOwn = false;

void removeRoot()
{
    if (root[0] == '\0' || ::getpid() != owner)
        return;
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    if (!sharedMemoryOfItsOwn)
        velmtest::removeStaleJackDatabase();
}

// What the desktop session offers through the user's folders keeps working
// once they are replaced: the X server's cookie, the session bus, Wayland,
// the sound server.
void keepSessionReachable(const std::string& home, const std::string& runtime)
{
    if (env("XAUTHORITY").empty() && exists(home + "/.Xauthority"))
        ::setenv("XAUTHORITY", (home + "/.Xauthority").c_str(), 1);
    if (runtime.empty())
        return;
    if (env("DBUS_SESSION_BUS_ADDRESS").empty() && exists(runtime + "/bus"))
        ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + runtime + "/bus").c_str(), 1);
    const std::string wayland = env("WAYLAND_DISPLAY");
    if (!wayland.empty() && wayland.front() != '/')
        ::setenv("WAYLAND_DISPLAY", (runtime + "/" + wayland).c_str(), 1);
    if (env("PULSE_SERVER").empty() && exists(runtime + "/pulse/native"))
        ::setenv("PULSE_SERVER", ("unix:" + runtime + "/pulse/native").c_str(), 1);
    if (env("PIPEWIRE_RUNTIME_DIR").empty() && exists(runtime + "/pipewire-0"))
        ::setenv("PIPEWIRE_RUNTIME_DIR", runtime.c_str(), 1);
}

bool makeFolders(const std::string& home)
{
    for (const char* sub : {"/.config", "/.local", "/.local/share", "/.local/state", "/.cache"})
        if (::mkdir((home + sub).c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    return true;
}

void usePrivateFolders()
{
    // A test program started by another one lives in its parent's folders,
    // with whatever the parent chose for it.
    const std::string inherited = env(kRootVariable);
    if (!inherited.empty() && exists(inherited + "/home"))
        return;
    const std::string tmp = env("TMPDIR");
    std::string templ = (tmp.empty() || tmp.front() != '/' ? std::string("/tmp") : tmp) + "/velm4-test-"
                        + program_invocation_short_name + "-XXXXXX";
    if (!::mkdtemp(templ.data())) {
        std::perror("velm4 tests: cannot make the private folders");
        std::_Exit(1);
    }
    if (templ.size() >= sizeof root) {
        std::fprintf(stderr, "velm4 tests: the temporary folder's name is too long: %s\n", templ.c_str());
        ::rmdir(templ.c_str());
        std::_Exit(1);
    }
    std::memcpy(root, templ.c_str(), templ.size() + 1);
    owner = ::getpid();
    sharedMemoryOfItsOwn = velmtest::mountOwnSharedMemory();
    std::atexit(removeRoot);
    const std::string home = templ + "/home";
    if (::mkdir(home.c_str(), 0700) != 0 || ::mkdir((templ + "/run").c_str(), 0700) != 0 || !makeFolders(home)) {
        std::perror("velm4 tests: cannot make the private folders");
        std::exit(1);
    }
    keepSessionReachable(env("HOME"), env("XDG_RUNTIME_DIR"));
    ::setenv(kRootVariable, root, 1);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (home + "/.local/state").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (templ + "/run").c_str(), 1);
    // The documents and desktop folders are HOME's (no user-dirs.dirs in the
    // private config); tools that read these variables agree.
    ::setenv("XDG_DOCUMENTS_DIR", (home + "/Documents").c_str(), 1);
    ::setenv("XDG_DESKTOP_DIR", (home + "/Desktop").c_str(), 1);
    // Caches every process would otherwise build again in its empty cache
    // folder (GStreamer's plug-in registry, Mesa's compiled shaders) are
    // shared in the build tree: both are written safely side by side.
    if (env("GST_REGISTRY").empty())
        ::setenv("GST_REGISTRY", VELM4_BINARY_DIR "/tests/gstreamer-registry.bin", 1);
    if (env("MESA_SHADER_CACHE_DIR").empty())
        ::setenv("MESA_SHADER_CACHE_DIR", VELM4_BINARY_DIR "/tests/mesa-shader-cache", 1);
}

// Qt's own settings (QSettings(), the file dialogs' state) land in the
// private config folder under this program's name.
void nameTheApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("VELM4"));
    QCoreApplication::setApplicationName(QString::fromLocal8Bit(program_invocation_short_name));
}

[[gnu::constructor(101)]] void atStart()
{
    usePrivateFolders();
    nameTheApplication();
}

} // namespace
