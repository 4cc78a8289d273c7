#include "platform/foundation/SafeWrite.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace fs = std::filesystem;
using namespace platform::foundation;

namespace {

class SafeWriteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char templ[] = "/tmp/velm4-safewrite-XXXXXX";
        root = mkdtemp(templ);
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

// Whatever stands at the name, the bytes land in a new file there: a link
// (to nowhere or to a file) is replaced in Replace mode and refuses the
// write in New mode; its target is never touched.
TEST_F(SafeWriteTest, ALinkAtTheNameIsNeverFollowed)
{
    std::ofstream(at("kept")) << "mine";
    ASSERT_EQ(::symlink(at("nowhere").c_str(), at("dangling").c_str()), 0);
    ASSERT_EQ(::symlink(at("kept").c_str(), at("to-kept").c_str()), 0);
    const struct {
        const char* name;
        WriteMode mode;
        bool written;
    } cases[] = {
        {"dangling", WriteMode::New, false}, {"to-kept", WriteMode::New, false}, {"kept", WriteMode::New, false},
        {"fresh", WriteMode::New, true},     {"dangling", WriteMode::Replace, true},
        {"to-kept", WriteMode::Replace, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.mode == WriteMode::New ? " new" : " replace"));
        std::string error;
        EXPECT_EQ(writeFileSafely(at(c.name), "saved", c.mode, false, &error), c.written);
        if (c.written) {
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(at(c.name))));
            EXPECT_EQ(contents(at(c.name)), "saved");
        } else {
            EXPECT_EQ(errno, EEXIST);
            EXPECT_EQ(error, "\"" + at(c.name) + "\" could not be saved: File exists");
        }
        EXPECT_FALSE(fs::exists(fs::symlink_status(at("nowhere"))));
        EXPECT_EQ(contents(at("kept")), "mine");
    }
    expectOnly({"kept", "fresh", "dangling", "to-kept"});
    EXPECT_TRUE(pathTaken(at("kept")));
    ASSERT_EQ(::symlink(at("nowhere").c_str(), at("dangling2").c_str()), 0);
    EXPECT_TRUE(pathTaken(at("dangling2")));
    EXPECT_FALSE(pathTaken(at("free")));
}

// Permissions: a plain new file's mode under the umask, or the owner's only.
TEST_F(SafeWriteTest, ModesFollowTheUmaskOrTheOwnerOnly)
{
    const mode_t old = ::umask(022);
    ASSERT_TRUE(writeFileSafely(at("plain"), "x"));
    ASSERT_TRUE(writeFileSafely(at("secret"), "x", WriteMode::Replace, true));
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat(at("plain").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    ASSERT_EQ(::stat(at("secret").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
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
