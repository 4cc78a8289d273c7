#include "platform/foundation/RegularFile.h"
#include "tests/support/TempPath.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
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

// A file written again in place, at the same size, while it is read must not
// come back as a mix of two versions. The reading process is stopped as soon
// as it has read a first piece (seen through inotify), the file is rewritten,
// and the reader goes on: it refuses the file. A round where the reader had
// already read all before it was stopped proves nothing and is run again.
TEST_F(RegularFileTest, AFileRewrittenInPlaceWhileItIsReadIsRefused)
{
    const std::string path = root + "/note";
    constexpr std::size_t kSize = std::size_t(32) << 20;
    const std::string a(kSize, 'a'), b(kSize, 'b');
    cpu_set_t own, one;
    ASSERT_EQ(sched_getaffinity(0, sizeof own, &own), 0);
    CPU_ZERO(&one);
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &own)) {
            CPU_SET(c, &one);
            break;
        }
    int exercised = 0;
    for (int round = 0; round < 20 && exercised == 0; ++round) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << a;
        const int watch = inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, path.c_str(), IN_ACCESS), 0);
        int result[2];
        ASSERT_EQ(pipe(result), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            sched_setaffinity(0, sizeof one, &one);
            (void)!nice(19);
            std::string error;
            const auto read = readRegularFile(path, kSize, &error);
            const char said = !read ? (error.find("while it was read") != std::string::npos ? 'R' : 'E')
                              : *read == a ? 'A'
                              : *read == b ? 'B'
                                           : 'M';
            (void)!write(result[1], &said, 1);
            _exit(0);
        }
        close(result[1]);
        sched_setaffinity(0, sizeof one, &one);
        // Stopped at each read it makes until it stands inside the file.
        const auto where = [&] {
            long long at = -1;
            for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(child) + "/fd")) {
                std::error_code ec;
                if (fs::read_symlink(e.path(), ec) != path)
                    continue;
                std::ifstream info("/proc/" + std::to_string(child) + "/fdinfo/" + e.path().filename().string());
                std::string key;
                while (info >> key)
                    if (key == "pos:") {
                        info >> at;
                        break;
                    }
            }
            return at;
        };
        long long at = 0;
        int status = 0;
        while (at == 0) {
            pollfd p[2] = {{watch, POLLIN, 0}, {result[0], POLLIN, 0}};
            if (poll(p, 2, 10000) < 1 || !(p[0].revents & POLLIN))
                break; // the reader is done
            char events[4096];
            (void)!::read(watch, events, sizeof events);
            kill(child, SIGSTOP);
            ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
            at = where();
            if (at == 0)
                kill(child, SIGCONT);
        }
        const bool midway = at > 0 && at < static_cast<long long>(kSize);
        if (midway) {
            const int fd = open(path.c_str(), O_WRONLY);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(pwrite(fd, b.data(), b.size(), 0), static_cast<ssize_t>(b.size()));
            close(fd);
        }
        kill(child, SIGCONT);
        char said = '?';
        EXPECT_EQ(read(result[0], &said, 1), 1);
        close(result[0]);
        close(watch);
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (midway) {
            ++exercised;
            EXPECT_EQ(said, 'R') << "stopped at byte " << at << ": A, B, M(ix) or E(rror): " << said;
        } else {
            EXPECT_EQ(said, 'A');
        }
    }
    sched_setaffinity(0, sizeof own, &own);
    EXPECT_EQ(exercised, 1) << "the reader was never stopped midway";
}
