#include "platform/foundation/SafeWrite.h"
#include "tests/support/TempPath.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

namespace fs = std::filesystem;
using namespace platform::foundation;

namespace {

class SafeWriteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string templ = velmtest::tempTemplate("velm4-safewrite-XXXXXX");
        root = mkdtemp(templ.data());
    }
    void TearDown() override { fs::remove_all(root); }
    std::string at(const std::string& name) const { return root + "/" + name; }
    static std::string contents(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Only the named entries are in the folder: no temporary is left behind.
    void expectOnly(std::initializer_list<std::string> names) const
    {
        std::set<std::string> found;
        for (const auto& e : fs::directory_iterator(root)) found.insert(e.path().filename().string());
        EXPECT_EQ(found, std::set<std::string>(names));
    }
    std::string root;
};

} // namespace

// Replace mode: a chain of the user's own links to the user's own file
// saves that file (renamed over beside it) and every link stays; a link to
// nowhere or to a folder is replaced by the file. New mode refuses anything
// at the name, a link included. Nothing is written where a refused or
// replaced link pointed.
TEST_F(SafeWriteTest, OnlyTheUsersLinksToAFileAreWrittenThrough)
{
    ASSERT_EQ(::mkdir(at("real").c_str(), 0755), 0);
    const struct {
        const char* name;
        const char* target; // what the link says; null: no link
        WriteMode mode;
        const char* savedIn; // where the bytes land; null: refused
    } cases[] = {
        {"to-file", "@real/file", WriteMode::Replace, "real/file"},
        {"relative", "real/file", WriteMode::Replace, "real/file"},
        {"chain", "to-file", WriteMode::Replace, "real/file"},
        {"dangling", "@nowhere", WriteMode::Replace, "dangling"},
        {"to-folder", "@real", WriteMode::Replace, "to-folder"},
        {"plain", nullptr, WriteMode::Replace, "plain"},
        {"to-file", "@real/file", WriteMode::New, nullptr},
        {"dangling", "@nowhere", WriteMode::New, nullptr},
        {"plain", nullptr, WriteMode::New, nullptr},
        {"fresh", nullptr, WriteMode::New, "fresh"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.mode == WriteMode::New ? " new" : " replace"));
        for (const char* name : {"to-file", "relative", "chain", "dangling", "to-folder", "plain", "fresh"})
            ::unlink(at(name).c_str());
        std::ofstream(at("real/file")) << "mine";
        std::ofstream(at("plain")) << "mine";
        ASSERT_EQ(::symlink(at("real/file").c_str(), at("to-file").c_str()), 0);
        if (c.target && std::string(c.name) != "to-file") {
            const std::string target = c.target[0] == '@' ? at(c.target + 1) : c.target;
            ASSERT_EQ(::symlink(target.c_str(), at(c.name).c_str()), 0);
        }
        std::string error;
        EXPECT_EQ(writeFileSafely(at(c.name), "saved", c.mode, Access::Usual, &error), c.savedIn != nullptr);
        if (c.savedIn) {
            EXPECT_EQ(contents(at(c.savedIn)), "saved");
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(at(c.savedIn))));
            EXPECT_EQ(fs::is_symlink(at(c.name)), std::string(c.savedIn) != c.name);
        } else {
            EXPECT_EQ(errno, EEXIST);
            EXPECT_EQ(error, "\"" + at(c.name) + "\" could not be saved: File exists");
        }
        if (!c.savedIn || std::string(c.savedIn) != "real/file")
            EXPECT_EQ(contents(at("real/file")), "mine");
        EXPECT_TRUE(fs::is_symlink(at("to-file")));
        EXPECT_FALSE(fs::exists(fs::symlink_status(at("nowhere"))));
        std::set<std::string> inReal;
        for (const auto& e : fs::directory_iterator(at("real"))) inReal.insert(e.path().filename().string());
        EXPECT_EQ(inReal, std::set<std::string>{"file"});
    }
    EXPECT_TRUE(pathTaken(at("plain")));
    ASSERT_EQ(::symlink(at("nowhere").c_str(), at("dangling2").c_str()), 0);
    EXPECT_TRUE(pathTaken(at("dangling2")));
    EXPECT_FALSE(pathTaken(at("free")));
}

// Another user's link is never followed, even to a file of the user's: it
// is replaced (needs root to make such a link).
TEST_F(SafeWriteTest, AnotherUsersLinkIsReplaced)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a link of another user's needs root to make";
    std::ofstream(at("file")) << "mine";
    ASSERT_EQ(::symlink(at("file").c_str(), at("planted").c_str()), 0);
    ASSERT_EQ(::lchown(at("planted").c_str(), 65534, 65534), 0);
    ASSERT_TRUE(writeFileSafely(at("planted"), "saved"));
    EXPECT_FALSE(fs::is_symlink(at("planted")));
    EXPECT_EQ(contents(at("planted")), "saved");
    EXPECT_EQ(contents(at("file")), "mine");
}

// A save tells where it did not write what the name stood for: a link it
// replaced (another user's, or the user's to a file not theirs) and the
// other names of a file it replaced, which keep the old bytes.
TEST_F(SafeWriteTest, WhatASaveDidNotWriteIsTold)
{
    const bool root = ::geteuid() == 0; // links and files of another user's need root to make
    ASSERT_EQ(::mkdir(at("sub").c_str(), 0755), 0);
    const struct {
        const char* name;
        std::function<void()> make;
        std::string linkTo;
        bool linkOthers, targetOthers;
        unsigned long otherNames;
        std::vector<std::string> beside;
        bool needsRoot;
    } cases[] = {
        {"plain", [&] { std::ofstream(at("plain")) << "old"; }, "", false, false, 0, {}, false},
        {"mine", [&] {
             std::ofstream(at("file")) << "old";
             ::symlink(at("file").c_str(), at("mine").c_str());
         }, "", false, false, 0, {}, false},
        {"planted", [&] {
             std::ofstream(at("file")) << "old";
             ::symlink(at("file").c_str(), at("planted").c_str());
             ::lchown(at("planted").c_str(), 65534, 65534);
         }, at("file"), true, false, 0, {}, true},
        {"to-theirs", [&] {
             std::ofstream(at("theirs")) << "old";
             ::chown(at("theirs").c_str(), 65534, 65534);
             ::symlink("theirs", at("to-theirs").c_str());
         }, "theirs", false, true, 0, {}, true},
        {"linked", [&] {
             std::ofstream(at("linked")) << "old";
             ::link(at("linked").c_str(), at("twin").c_str());
             ::link(at("linked").c_str(), at("sub/far").c_str());
         }, "", false, false, 2, {at("twin")}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !root)
            continue;
        c.make();
        WriteNotice notice;
        notice.otherNames = 99; // filled anew by every save
        ASSERT_TRUE(writeFileSafely(at(c.name), "saved", WriteMode::Replace, Access::Usual, nullptr, &notice));
        EXPECT_EQ(notice.replacedLinkTo, c.linkTo);
        EXPECT_EQ(notice.linkWasOthers, c.linkOthers);
        EXPECT_EQ(notice.targetWasOthers, c.targetOthers);
        EXPECT_FALSE(notice.targetMissing);
        EXPECT_EQ(notice.otherNames, c.otherNames);
        EXPECT_EQ(notice.otherNamesBeside, c.beside);
        EXPECT_EQ(notice.any(), !c.linkTo.empty() || c.otherNames > 0);
    }
    EXPECT_EQ(contents(at("twin")), "old");
    EXPECT_EQ(contents(at("sub/far")), "old");
    EXPECT_EQ(contents(at("linked")), "saved");
}

// A new file's mode is 0666 under the umask, or the owner's only; a file of
// the user's that is replaced, through a link or not, keeps its mode unless
// the write is for the owner alone.
TEST_F(SafeWriteTest, AReplacedFileKeepsItsMode)
{
    const struct {
        const char* name;
        mode_t before; // 0: no file yet
        Access access;
        mode_t after;
    } cases[] = {
        {"new", 0, Access::Usual, 0644},
        {"new-private", 0, Access::OwnerOnlyWhenNew, 0600},
        {"new-secret", 0, Access::OwnerOnly, 0600},
        {"shared", 0664, Access::Usual, 0664},
        {"group", 0640, Access::Usual, 0640},
        {"shared-private", 0644, Access::OwnerOnlyWhenNew, 0644},
        {"secret", 0644, Access::OwnerOnly, 0600},
        {"linked", 0604, Access::OwnerOnlyWhenNew, 0604},
    };
    const mode_t old = ::umask(022);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = at(c.name);
        if (c.before) {
            std::ofstream(file) << "old";
            ASSERT_EQ(::chmod(file.c_str(), c.before), 0);
        }
        if (std::string(c.name) == "linked") {
            ASSERT_EQ(::symlink(file.c_str(), at("link").c_str()), 0);
            ASSERT_TRUE(writeFileSafely(at("link"), "x", WriteMode::Replace, c.access));
            EXPECT_TRUE(fs::is_symlink(at("link")));
        } else {
            ASSERT_TRUE(writeFileSafely(file, "x", WriteMode::Replace, c.access));
        }
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.after);
        EXPECT_EQ(contents(file), "x");
    }
    ::umask(old);
}

// The group's bits are kept with the file's group; where the group cannot
// be kept they are dropped (the group is set by root here).
TEST_F(SafeWriteTest, AReplacedFileKeepsItsGroup)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a file of another group needs root to make";
    std::ofstream(at("team")) << "old";
    ASSERT_EQ(::chown(at("team").c_str(), uid_t(-1), 65534), 0);
    ASSERT_EQ(::chmod(at("team").c_str(), 0660), 0);
    ASSERT_TRUE(writeFileSafely(at("team"), "x"));
    struct stat st {};
    ASSERT_EQ(::stat(at("team").c_str(), &st), 0);
    EXPECT_EQ(st.st_gid, gid_t(65534));
    EXPECT_EQ(st.st_mode & 0777, 0660u);
}

// A finished file takes a name only where nothing stands; appending never
// goes through a link.
TEST_F(SafeWriteTest, MovingAndAppendingKeepOffLinks)
{
    std::ofstream(at("part")) << "bytes";
    ASSERT_EQ(::symlink(at("nowhere").c_str(), at("taken").c_str()), 0);
    EXPECT_FALSE(moveToNewName(at("part"), at("taken")));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_TRUE(moveToNewName(at("part"), at("free")));
    EXPECT_EQ(contents(at("free")), "bytes");
    EXPECT_FALSE(fs::exists(at("part")));

    EXPECT_EQ(openForAppendNoFollow(at("taken")), -1);
    EXPECT_EQ(errno, ELOOP);
    EXPECT_FALSE(fs::exists(fs::symlink_status(at("nowhere"))));
    const int fd = openForAppendNoFollow(at("log"));
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::write(fd, "a\n", 2), 2);
    ::close(fd);
    EXPECT_EQ(contents(at("log")), "a\n");
}
