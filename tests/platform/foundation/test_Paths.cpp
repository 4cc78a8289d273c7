/*
 * Checks where the Paths functions put preferences, backups, the desktop and scratch files, and
 * which permissions the private folders get. The fixture points HOME, the XDG variables and TMPDIR
 * into a fresh temporary root, so the functions under test must read the environment at the time
 * of the call. Tests of the runtime folder then set XDG_RUNTIME_DIR themselves, and one forks to
 * watch what happens when a process exits.
 */
#include "platform/foundation/Paths.h"
#include "tests/support/TempPath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace platform::foundation;

namespace {

// Uses lstat, so a link would report its own mode and not its target's; the mask drops the file
// type and the set-id and sticky bits.
mode_t modeOf(const std::string& p)
{
    struct stat st {};
    EXPECT_EQ(lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 0777;
}

bool startsWith(const std::string& s, const std::string& prefix)
{
    return s.compare(0, prefix.size(), prefix) == 0;
}

class PathsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string templ = velmtest::tempTemplate("velm4-paths-test-XXXXXX");
        // mkdtemp writes the chosen name over the X's in place, so it needs the writable buffer of
        // templ.
        root = mkdtemp(templ.data());
        home = root + "/home";
        fs::create_directories(home);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        // The fallback runtime folder is made under TMPDIR; here it lands in root, where the tests
        // look for it and TearDown removes it.
        setenv("TMPDIR", root.c_str(), 1);
        unsetenv("XDG_RUNTIME_DIR");
    }
    void TearDown() override { fs::remove_all(root); }
    std::string root, home;
};

TEST_F(PathsTest, PersistentLocationsLiveUnderTheXdgFolders)
{
    EXPECT_EQ(preferencesDir(), root + "/config/VELM4/");
    EXPECT_EQ(backupsDir(), root + "/data/VELM4/VELM4Backups/");
    EXPECT_EQ(desktopDir(), home + "/Desktop/");
    for (const auto& dir : {preferencesDir(), backupsDir(), desktopDir()})
        EXPECT_TRUE(fs::is_directory(dir)) << dir;
}

// The preferences name the FTP server and user: the folder is the owner's
// alone, also one an earlier version left open.
TEST_F(PathsTest, PreferencesFolderIsOwnerOnly)
{
    EXPECT_EQ(modeOf(preferencesDir()), 0700u);
    chmod((root + "/config/VELM4").c_str(), 0755);
    EXPECT_EQ(modeOf(preferencesDir()), 0700u);
}

TEST_F(PathsTest, DesktopFollowsTheUserDirsFile)
{
    fs::create_directories(root + "/config");
    // The unnamed stream closes at the end of the statement, so the line is on disk before
    // desktopDir() reads it.
    std::ofstream(root + "/config/user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n";
    EXPECT_EQ(desktopDir(), home + "/Schreibtisch/");
}

TEST_F(PathsTest, ScratchNamesGoToAPrivateRuntimeFolder)
{
    const std::string runtime = root + "/run";
    fs::create_directories(runtime);
    chmod(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    EXPECT_EQ(tmpPath("VELM4tmp.txt"), runtime + "/VELM4/VELM4tmp.txt");
    EXPECT_EQ(modeOf(runtime + "/VELM4"), 0700u);
}

TEST_F(PathsTest, UnsafeOrMissingRuntimeFolderFallsBackToAFreshPrivateFolder)
{
    const std::string shared = root + "/shared";
    fs::create_directories(shared);
    chmod(shared.c_str(), 0777);
    // Three values that must not be used: no variable at all, a folder open to everybody (0777),
    // and a path that is not absolute.
    for (const char* xdg : {static_cast<const char*>(nullptr), shared.c_str(), "relative/run"}) {
        if (xdg)
            setenv("XDG_RUNTIME_DIR", xdg, 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        const std::string dir = runtimeDir();
        EXPECT_FALSE(startsWith(dir, shared)) << dir;
        EXPECT_TRUE(startsWith(dir, root + "/velm4-")) << dir;
        EXPECT_EQ(modeOf(dir), 0700u) << dir;
        // dir ends in a slash, so its own filename is empty; parent_path() drops the slash and
        // leaves the "velm4-" folder itself.
        EXPECT_EQ(fs::path(dir).parent_path().filename().string().rfind("velm4-", 0), 0u) << dir;
        EXPECT_EQ(fs::path(dir).parent_path().filename().string().find("XXXXXX"), std::string::npos);
        EXPECT_EQ(tmpPath("VELMversion.txt"), dir + "VELMversion.txt");
    }
}

// Without a runtime folder the one made in its place goes, with what a run
// put in it, when the process that made it exits; a child of it that exits
// before does not take it away.
TEST_F(PathsTest, FallbackFolderGoesWhenItsProcessExits)
{
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        // First asked for in the child, so that the child is the process that made the folder.
        const std::string dir = runtimeDir();
        std::ofstream(dir + "left.txt") << "scratch";
        const pid_t grandchild = fork();
        // std::exit and not _exit: exit handlers inherited from the child run here, and they must
        // leave the folder alone.
        if (grandchild == 0)
            std::exit(0);
        int status = 0;
        waitpid(grandchild, &status, 0);
        const bool kept = fs::exists(dir + "left.txt");
        if (write(pipeFds[1], dir.data(), dir.size()) != ssize_t(dir.size()))
            _exit(3);
        close(pipeFds[1]);
        // Again std::exit, since _exit would skip the handlers that take the folder away. The
        // status tells the parent whether the file outlived the grandchild.
        std::exit(kept ? 0 : 2);
    }
    // The read loop below ends only when no write end is open, so the parent's own copy has to go
    // first.
    close(pipeFds[1]);
    std::string dir;
    char buf[256];
    for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;)
        dir.append(buf, size_t(n));
    close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a child's exit removed the folder";
    ASSERT_TRUE(startsWith(dir, root + "/velm4-")) << dir;
    EXPECT_FALSE(fs::exists(dir)) << dir;
}

TEST_F(PathsTest, ScratchNameMustBeAPlainFileName)
{
    for (const char* bad : {"", ".", "..", "../etc/passwd", "a/b", "/abs"})
        EXPECT_THROW(tmpPath(bad), std::invalid_argument) << bad;
}

} // namespace
