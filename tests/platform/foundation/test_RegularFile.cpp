#include "platform/foundation/RegularFile.h"
#include "tests/support/TempPath.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace platform::foundation;

namespace {

class RegularFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string templ = velmtest::tempTemplate("velm4-regular-XXXXXX");
        root = mkdtemp(templ.data());
    }
    void TearDown() override { fs::remove_all(root); }
    std::string root;
};

// Nothing that is not a regular file is waited on or read: a named pipe
// without a writer would otherwise hold the caller for good.
TEST_F(RegularFileTest, SpecialFilesAreRefusedAtOnceWithTheirKind)
{
    const std::string fifo = root + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string sock = root + "/sock";
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, sock.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    struct Case {
        std::string path;
        const char* says;
        int err;
    } cases[] = {
        {fifo, "is a named pipe, not a regular file", EINVAL},
        {sock, "cannot be opened", ENXIO},
        {"/dev/null", "is a device, not a regular file", EINVAL},
        {root, "is a folder, not a regular file", EINVAL},
        {root + "/none", "cannot be opened", ENOENT},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.path);
        std::string error;
        EXPECT_EQ(openRegularFile(k.path, &error), -1);
        EXPECT_EQ(errno, k.err);
        EXPECT_NE(error.find(k.says), std::string::npos) << error;
        EXPECT_FALSE(readRegularFile(k.path, 100, &error));
        EXPECT_FALSE(mapRegularFile(k.path, 100, &error));
    }
    close(s);
}

TEST_F(RegularFileTest, ReadsAWholeFileUpToTheLimit)
{
    std::ofstream(root + "/f", std::ios::binary) << std::string(10, 'x');
    std::string error;
    EXPECT_EQ(readRegularFile(root + "/f", 10, &error).value_or("?"), std::string(10, 'x'));
    EXPECT_FALSE(readRegularFile(root + "/f", 9, &error));
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
    // A link to a regular file is followed unless the caller says otherwise.
    fs::create_symlink(root + "/f", root + "/link");
    EXPECT_TRUE(readRegularFile(root + "/link", 10, &error));
    EXPECT_EQ(openRegularFile(root + "/link", &error, O_NOFOLLOW), -1);
}

// A mapped file reads as the whole file, an empty one as nothing, and the
// limit holds as for a read.
TEST_F(RegularFileTest, MapsAWholeFileUpToTheLimit)
{
    std::ofstream(root + "/f", std::ios::binary) << std::string(5000, 'x') << 'y';
    std::ofstream(root + "/empty", std::ios::binary);
    std::string error;
    auto mapped = mapRegularFile(root + "/f", 5001, &error);
    ASSERT_TRUE(mapped) << error;
    EXPECT_EQ(mapped->bytes(), std::string(5000, 'x') + 'y');
    const MappedFile moved = std::move(*mapped);
    EXPECT_EQ(moved.bytes().size(), 5001u);
    EXPECT_TRUE(mapped->bytes().empty());
    auto empty = mapRegularFile(root + "/empty", 10, &error);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->bytes().empty());
    EXPECT_FALSE(mapRegularFile(root + "/f", 5000, &error));
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
}

} // namespace
