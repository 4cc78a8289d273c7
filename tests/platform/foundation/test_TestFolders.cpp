// A test program started with the user's own HOME and XDG folders (as a
// developer runs ctest) writes nothing into them: the preferences, the
// backups and Qt's own settings of its tests land in folders of its own,
// which are gone when it ends.
#include "platform/foundation/Paths.h"
#include "tests/support/OwnMountNamespace.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSettings>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::vector<std::string> filesUnder(const fs::path& dir)
{
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        found.push_back(e.path().string());
    return found;
}

} // namespace

// What a test does with the user's files; run on its own and as the child below.
TEST(TestFolders, WritesWhatATestWouldWrite)
{
    const std::string home = env("HOME");
    std::ofstream(platform::foundation::preferencesDir() + "velmstudio.defaults") << "[General]\n";
    std::ofstream(platform::foundation::backupsDir() + "CH0DATA.velm") << "samples";
    std::ofstream(platform::foundation::documentsDir() + "take.brainnote") << "note";
    QSettings().setValue("Window Frames/Test", "0 0 10 10");
    QSettings().sync();
    EXPECT_EQ(QSettings().fileName().toStdString(),
              env("XDG_CONFIG_HOME") + "/VELM4/" + program_invocation_short_name + ".conf");
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"})
        EXPECT_EQ(env(var).rfind(fs::path(home).parent_path().string() + "/", 0), 0u) << var;
    // Children see the same folders.
    FILE* child = ::popen("printf %s \"$HOME\"", "r");
    ASSERT_NE(child, nullptr);
    char buf[4096] = {};
    const size_t n = std::fread(buf, 1, sizeof buf - 1, child);
    ::pclose(child);
    EXPECT_EQ(std::string(buf, n), home);
    std::printf("private HOME %s\n", home.c_str());
}

TEST(TestFolders, AProgramStartedWithTheUsersFoldersLeavesThemAlone)
{
    const fs::path user = fs::temp_directory_path() / ("velm4-user-" + std::to_string(::getpid()));
    fs::remove_all(user);
    fs::create_directories(user / ".config");
    const std::string out = (user.string() + ".out");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // As a shell of the user's starts it: the user's folders, no others.
        ::unsetenv("VELM4_TEST_FOLDERS");
        ::setenv("HOME", user.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (user / ".config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (user / ".local/share").c_str(), 1);
        ::unsetenv("XDG_RUNTIME_DIR");
        if (!std::freopen(out.c_str(), "w", stdout))
            ::_exit(3);
        ::execl("/proc/self/exe", program_invocation_name, "--gtest_filter=TestFolders.WritesWhatATestWouldWrite", nullptr);
        ::_exit(2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    std::ifstream f(out);
    const std::string said((std::istreambuf_iterator<char>(f)), {});
    fs::remove(out);
    const std::vector<std::string> left = filesUnder(user);
    fs::remove_all(user);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
    EXPECT_EQ(left, std::vector<std::string>{(user / ".config").string()});
    // Its own folders went with it.
    const auto at = said.find("private HOME ");
    ASSERT_NE(at, std::string::npos) << said;
    const std::string home = said.substr(at + 13, said.find('\n', at) - at - 13);
    EXPECT_NE(home, user.string());
    EXPECT_FALSE(fs::exists(fs::path(home).parent_path())) << home;
}

// In a chroot whose root is a plain folder (a fresh Debian made with
// debootstrap) a mount namespace of the process's own cannot be made
// private, and once made the kernel names the program by its path outside
// the chroot, so the tests that start their own program again could not.
// There the process keeps the namespace it has, and the machine's /dev/shm.
TEST(TestFolders, InAChrootWhoseRootIsNoMountPointTheProcessKeepsItsMountNamespace)
{
    const fs::path root = fs::temp_directory_path() / ("velm4-chroot-" + std::to_string(::getpid()));
    fs::create_directories(root);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Only system calls between fork and _exit.
        const int self = ::open("/proc/self", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        char before[64] = {}, after[64] = {};
        if (self < 0 || ::readlinkat(self, "ns/mnt", before, sizeof before - 1) <= 0)
            ::_exit(3);
        if (::chroot(root.c_str()) != 0 || ::chdir("/") != 0)
            ::_exit(77);
        if (velmtest::rootIsAMountPoint())
            ::_exit(4);
        if (velmtest::mountOwnSharedMemory())
            ::_exit(5);
        if (::readlinkat(self, "ns/mnt", after, sizeof after - 1) <= 0 || std::strcmp(before, after) != 0)
            ::_exit(6);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    fs::remove(root);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no right to chroot here";
    EXPECT_NE(WEXITSTATUS(status), 4) << "the chroot's root counts as a mount point";
    EXPECT_NE(WEXITSTATUS(status), 5) << "a /dev/shm of its own was mounted in the chroot";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the process left its mount namespace";
}
