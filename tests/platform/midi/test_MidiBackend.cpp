#include "platform/midi/MidiBackend.h"
#include "tests/support/MidiTestKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

using namespace platform::midi;

TEST(MidiBackend, PortNamesLoseClientAndNumbers)
{
    struct Case {
        Backend backend;
        const char* listed;
        const char* client;
        const char* port;
    } cases[] = {
        {Backend::Alsa, "Midi Through:Midi Through Port-0 14:0", "Midi Through", "Midi Through Port-0"},
        {Backend::Alsa, "VELM MIDI:VELM 130:0", "VELM MIDI", "VELM"},
        // A port whose own name ends in a word, not in numbers, keeps it.
        {Backend::Alsa, "Synth:Out 2", "Synth", "Out 2"},
        {Backend::Jack, "VELM MIDI-01:from VELM", "VELM MIDI-01", "from VELM"},
        {Backend::Jack, "probe:A 1:2", "probe", "A 1:2"},
        {Backend::Jack, "nocolon", "", "nocolon"},
    };
    for (const auto& c : cases) {
        const PortName n = splitPortName(c.backend, c.listed);
        EXPECT_EQ(n.client, c.client) << c.listed;
        EXPECT_EQ(n.port, c.port) << c.listed;
    }
}

TEST(MidiBackend, OwnClientsIncludeJacksNumberedCopies)
{
    EXPECT_TRUE(isOwnClient("VELM MIDI", "VELM MIDI"));
    EXPECT_TRUE(isOwnClient("VELM MIDI-03", "VELM MIDI"));
    EXPECT_FALSE(isOwnClient("VELM MIDI-x", "VELM MIDI"));
    EXPECT_FALSE(isOwnClient("VELM MIDIS", "VELM MIDI"));
    EXPECT_FALSE(isOwnClient("VELM", "VELM MIDI"));
}

TEST(MidiBackend, NothingAnswersMeansNone)
{
    ::setenv("JACK_DEFAULT_SERVER", "velm-no-such-server", 1);
    ::setenv("JACK_NO_START_SERVER", "1", 1);
    EXPECT_EQ(chooseBackend("/nonexistent/seq"), Backend::None);
    EXPECT_STREQ(backendName(Backend::None), "none");
}

namespace {

// The child's server and whether its watch heard of the server's end.
pid_t watchedServer = -1;
std::atomic<bool> watchHeard{false};
void onWatchedServerGone(void*) { watchHeard = true; }

// Registered before the watch exists, so it runs after the objects the
// watch made are destroyed at exit: what those freed is given out again
// and written over, then the server ends and the library's thread calls
// the watch.
void serverEndsWhileExiting()
{
    for (int i = 0; i < 64; ++i)
        std::memset(std::malloc(32), 0xA5, 32);
    ::kill(watchedServer, SIGKILL);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!watchHeard.load() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::_exit(watchHeard.load() ? 0 : 3);
}

} // namespace

// A server that ends while the process exits still finds the watch's call
// whole: the library's thread runs it then, after the static objects went.
TEST(MidiBackend, AServerEndingWhileTheProcessExitsIsHeardSafely)
{
    velmtest::JackServer jack;
    ASSERT_TRUE(jack.running()) << jack.log();
    watchedServer = jack.pid();
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        std::atexit(serverEndsWhileExiting);
        if (!openJackWatch(onWatchedServerGone, nullptr))
            ::_exit(2);
        std::exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    if (WIFEXITED(status))
        EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no watch, 3: the end never heard";
}

namespace {

// A watch's call that takes its time: the library's thread is still busy
// with its server's end while a client opens.
std::atomic<bool> slowCallBegun{false}, slowCallDone{false};
void slowlyHearServerGone(void*)
{
    slowCallBegun = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    slowCallDone = true;
}

} // namespace

// A client opened after its server ended makes the JACK library delete the
// clients of that server and cancel their threads wherever they are. One
// cancelled while it reported the end could leave the C library's locale
// lock taken, and the process would then hang at exit: the threads that
// still handle the end finish first.
TEST(MidiBackend, ClientsOfAnEndedServerGoOnceTheirThreadsAreDone)
{
    velmtest::JackServer jack;
    ASSERT_TRUE(jack.running()) << jack.log();
    ASSERT_NE(openJackWatch(slowlyHearServerGone, nullptr), nullptr);
    const uint64_t epoch = jackClientsEpoch();
    jack.kill();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!slowCallBegun.load() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(slowCallBegun.load()) << "the end was never heard";
    EXPECT_FALSE(jackServerRunning()); // opens a client: the old ones go
    EXPECT_NE(jackClientsEpoch(), epoch) << "the ended server's clients were not deleted";
    EXPECT_TRUE(slowCallDone.load()) << "a thread of the library was cancelled while it handled the end";
}

// A thread that reads a client when its server ends holds a JackClientsUse:
// a client opened elsewhere meanwhile deletes the ended server's clients
// only once that use is over, and the reader, seeing the count move first,
// touches the client no more.
TEST(MidiBackend, ClientsOfAnEndedServerAreNotDeletedUnderAUse)
{
    velmtest::JackServer jack;
    ASSERT_TRUE(jack.running()) << jack.log();
    jack_client_t* watch = openJackWatch();
    ASSERT_NE(watch, nullptr);
    std::atomic<bool> reading{false}, sawTheCountMove{false}, letGo{false};
    std::thread reader([&] {
        JackClientsUse use;
        const uint64_t epoch = jackClientsEpoch();
        reading = true;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end) {
            if (jackClientsEpoch() != epoch) {
                sawTheCountMove = true;
                break;
            }
            (void)jackCycleFrame(watch);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        // Still in use a while after it saw the move: the deletion waits.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        letGo = true;
    });
    while (!reading.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    jack.kill();
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the end is heard
    EXPECT_FALSE(jackServerRunning()); // opens a client: the old ones go
    const bool deletedAfterTheUse = letGo.load();
    reader.join();
    EXPECT_TRUE(sawTheCountMove.load());
    EXPECT_TRUE(deletedAfterTheUse) << "the clients were deleted while a thread used them";
}

// A JACK server waits on a SIGTERM for its clients to answer, for good when
// one never does (a process stopped, or hung): the test's server still ends,
// and the test goes on.
TEST(MidiTestServer, EndsThoughAClientNeverAnswers)
{
    // Shared with the thread that ends the server, which may outlive the test.
    struct Ending {
        std::unique_ptr<velmtest::JackServer> jack = std::make_unique<velmtest::JackServer>();
        std::atomic<bool> done{false};
    };
    auto ending = std::make_shared<Ending>();
    ASSERT_TRUE(ending->jack->running()) << ending->jack->log();
    velmtest::MidiListener listener("--virtual", "X");
    ASSERT_TRUE(listener.ready());
    ending->jack->setStopGrace(std::chrono::seconds(2));
    ::kill(listener.pid(), SIGSTOP);
    std::thread([ending] {
        ending->jack.reset();
        ending->done = true;
    }).detach();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!ending->done && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ::kill(listener.pid(), SIGCONT);
    EXPECT_TRUE(ending->done) << "the server's end waits for good";
}
