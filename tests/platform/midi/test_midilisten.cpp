// midilisten, the tests' listener: it ends by its time and on SIGTERM even
// while its server does not answer.
#include "tests/support/MidiTestKit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <sys/wait.h>

namespace {

// Waits for the child to end (60 s at most); false when it did not.
bool ends(pid_t pid)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

} // namespace

TEST(Midilisten, EndsByItsTimeAndOnSigtermWithItsServerStopped)
{
    struct Case {
        const char* how;
        bool byTime;
    } cases[] = {{"--seconds", true}, {"SIGTERM", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // A server of its own: one that was stopped with a client in it
        // waits for that client long after.
        velmtest::JackServer jack(std::string("velm-test-listen-") + (c.byTime ? "t" : "s") + std::to_string(::getpid()));
        ASSERT_TRUE(jack.running()) << jack.log();
        int out = -1;
        std::vector<std::string> args{VELM4_BINARY_DIR "/bin/midilisten", "--virtual", "stopped"};
        if (c.byTime) {
            args.push_back("--seconds");
            args.push_back("2");
        }
        pid_t pid = velmtest::spawnWithPipe(args, out);
        ASSERT_GT(pid, 0);
        char first[64] = {};
        ASSERT_GT(::read(out, first, sizeof first - 1), 0);
        EXPECT_EQ(std::string(first).rfind("listening", 0), 0u) << first;
        jack.pause();
        if (!c.byTime)
            ::kill(pid, SIGTERM);
        const bool ended = ends(pid);
        if (!ended)
            ::kill(pid, SIGKILL), ::waitpid(pid, nullptr, 0);
        ::close(out);
        // Its client gone mid-cycle, a synchronous server would wait for it
        // long on a SIGTERM.
        jack.kill();
        EXPECT_TRUE(ended) << "still running a minute later";
    }
}
