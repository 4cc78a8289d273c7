// The client on a real MIDI system: a private JACK server, and the ALSA
// sequencer too where its device opens.
#include "platform/midi/MidiClient.h"

#include "tests/support/MidiTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include <dlfcn.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

using namespace platform::midi;

namespace {

// What RtMidi's JACK outputs do with their message buffers, seen through
// the stand-ins below: a read can be slowed down, and a read of a buffer
// already freed is counted instead of made.
std::atomic<int> slowReadMicros{0};
std::atomic<int> readsAfterFree{0};
std::mutex freedLock;
std::set<const void*> freedBuffers;
// The next read stops until its buffer is freed (at most holdLimit): a cycle
// that lost its core past its port check. No lock is held while it stops,
// since the thread may be cancelled there.
std::atomic<bool> holdNextRead{false};
std::atomic<bool> readHeld{false};
std::atomic<const void*> lastFreed{nullptr};
constexpr auto holdLimit = std::chrono::seconds(3);

template <class F>
F realJack(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

class MidiClientOn : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        if (GetParam() == Backend::Alsa) {
            if (chooseBackend() != Backend::Alsa)
                GTEST_SKIP() << "no ALSA sequencer here";
        } else {
            jack_ = std::make_unique<velmtest::JackServer>();
            ASSERT_TRUE(jack_->running()) << jack_->log();
        }
    }
    std::unique_ptr<velmtest::JackServer> jack_;
};

} // namespace

// Stand-ins for libjack's ring-buffer calls (this program's own definitions
// come first for the libraries it loads).
extern "C" jack_ringbuffer_t* jack_ringbuffer_create(size_t size)
{
    static const auto real = realJack<jack_ringbuffer_t* (*)(size_t)>("jack_ringbuffer_create");
    jack_ringbuffer_t* rb = real(size);
    std::lock_guard lock(freedLock);
    freedBuffers.erase(rb);
    return rb;
}

extern "C" void jack_ringbuffer_free(jack_ringbuffer_t* rb)
{
    static const auto real = realJack<void (*)(jack_ringbuffer_t*)>("jack_ringbuffer_free");
    {
        std::lock_guard lock(freedLock);
        freedBuffers.insert(rb);
    }
    lastFreed = rb;
    real(rb);
}

extern "C" size_t jack_ringbuffer_peek(jack_ringbuffer_t* rb, char* dest, size_t cnt)
{
    static const auto real = realJack<size_t (*)(jack_ringbuffer_t*, char*, size_t)>("jack_ringbuffer_peek");
    if (const int us = slowReadMicros.load())
        std::this_thread::sleep_for(std::chrono::microseconds(us));
    if (holdNextRead.exchange(false)) {
        readHeld = true;
        const auto end = std::chrono::steady_clock::now() + holdLimit;
        while (lastFreed.load() != rb && std::chrono::steady_clock::now() < end)
            std::this_thread::yield();
    }
    {
        std::lock_guard lock(freedLock);
        if (freedBuffers.count(rb)) {
            ++readsAfterFree;
            return 0;
        }
    }
    return real(rb, dest, cnt);
}

// Which of the process's JACK clients are in the server's graph, and the
// ports unregistered while theirs was: libjack's notification thread walks
// an active client's ports after any change of the graph, and a port erased
// under that walk is read after it is freed (a crash under load).
std::mutex activeLock;
std::set<jack_client_t*> activeClients;
std::atomic<int> portsUnregistered{0};
std::atomic<int> unregisteredWhileActive{0};

extern "C" int jack_activate(jack_client_t* client)
{
    static const auto real = realJack<int (*)(jack_client_t*)>("jack_activate");
    const int rc = real(client);
    if (rc == 0) {
        std::lock_guard lock(activeLock);
        activeClients.insert(client);
    }
    return rc;
}

extern "C" int jack_deactivate(jack_client_t* client)
{
    static const auto real = realJack<int (*)(jack_client_t*)>("jack_deactivate");
    {
        std::lock_guard lock(activeLock);
        activeClients.erase(client);
    }
    return real(client);
}

extern "C" int jack_client_close(jack_client_t* client)
{
    static const auto real = realJack<int (*)(jack_client_t*)>("jack_client_close");
    {
        std::lock_guard lock(activeLock);
        activeClients.erase(client);
    }
    return real(client);
}

extern "C" int jack_port_unregister(jack_client_t* client, jack_port_t* port)
{
    static const auto real = realJack<int (*)(jack_client_t*, jack_port_t*)>("jack_port_unregister");
    ++portsUnregistered;
    {
        std::lock_guard lock(activeLock);
        if (activeClients.count(client))
            ++unregisteredWhileActive;
    }
    return real(client, port);
}

TEST_P(MidiClientOn, OwnPortsLeftOutButTheVirtualDestinationComesLast)
{
    velmtest::MidiListener probe("--virtual", "probe");
    ASSERT_TRUE(probe.ready());
    MidiClient client(GetParam());
    ASSERT_TRUE(client.openVirtualDestination("VELM"));
    ASSERT_TRUE(client.openVirtualSource("from VELM"));
    client.connectSources("VELM MIDI in port");

    const auto names = client.connectDestinations("VELM MIDI out port");
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), "VELM");
    EXPECT_EQ(std::count(names.begin(), names.end(), "VELM"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "VELM MIDI in port"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "VELM MIDI out port"), 0);
    const auto at = std::find(names.begin(), names.end(), "probe");
    ASSERT_NE(at, names.end());
    EXPECT_EQ(client.listDestinations(), names);
    EXPECT_EQ(std::count(client.listSources().begin(), client.listSources().end(), "from VELM"), 0)
        << "our own source is not one to listen to";

    const unsigned char on[3] = {0x90, 0x3C, 0x40};
    EXPECT_TRUE(client.send(size_t(at - names.begin()), on, 3));
    EXPECT_EQ(probe.readLine(), "90 3C 40");
    EXPECT_FALSE(client.send(names.size(), on, 3)) << "past the list";
    EXPECT_TRUE(probe.drain(200).empty());
}

TEST_P(MidiClientOn, VirtualSourceReachesAListener)
{
    MidiClient client(GetParam());
    ASSERT_TRUE(client.openVirtualSource("from VELM"));
    velmtest::MidiListener listener("--source", "from VELM");
    ASSERT_TRUE(listener.ready());
    velmtest::settleJackConnections();
    const unsigned char cc[3] = {0xB0, 0x07, 0x40};
    EXPECT_TRUE(client.sendFromVirtualSource(cc, 3));
    EXPECT_EQ(listener.readLine(), "B0 07 40");
}

TEST_P(MidiClientOn, BurstOfNoteOffsArrivesWholeAndInOrderThoughCyclesComeLate)
{
    velmtest::MidiListener probe("--virtual", "probe");
    ASSERT_TRUE(probe.ready());
    MidiClient client(GetParam());
    const auto names = client.connectDestinations("VELM MIDI out port");
    const auto at = std::find(names.begin(), names.end(), "probe");
    ASSERT_NE(at, names.end());
    // Late cycles, as on a loaded machine or in a sanitizer build: the
    // server stops now and then while the burst goes out.
    std::atomic<bool> sending{true};
    std::thread lateCycles;
    if (jack_)
        lateCycles = std::thread([&] {
            while (sending.load()) {
                jack_->pause();
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                jack_->resume();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    // A shutdown sends thousands of messages at once; none may be lost. Each
    // says its place: channel, velocity and note hold k.
    constexpr int kMessages = 4096;
    for (int k = 0; k < kMessages; ++k) {
        const unsigned char off[3] = {static_cast<unsigned char>(0x80 | (k >> 8)), static_cast<unsigned char>(k & 0x7F),
                                      static_cast<unsigned char>((k >> 7) & 1)};
        EXPECT_TRUE(client.send(size_t(at - names.begin()), off, 3)) << k;
    }
    sending = false;
    if (lateCycles.joinable())
        lateCycles.join();
    std::vector<bool> arrived(kMessages, false);
    int last = -1;
    bool inOrder = true;
    for (std::string l; last != kMessages - 1 && !(l = probe.readLine(15000)).empty();) {
        const int status = std::stoi(l.substr(0, 2), nullptr, 16), note = std::stoi(l.substr(3, 2), nullptr, 16),
                  velocity = std::stoi(l.substr(6, 2), nullptr, 16);
        const int k = (status & 0x0F) << 8 | velocity << 7 | note;
        inOrder = inOrder && k > last;
        arrived[size_t(k)] = true;
        last = std::max(last, k);
    }
    // The server keeps their order: one missing before a later one that came
    // was dropped; one after the last that came can only be said to be late.
    std::vector<int> dropped;
    for (int k = 0; k < last; ++k)
        if (!arrived[size_t(k)])
            dropped.push_back(k);
    EXPECT_TRUE(dropped.empty()) << dropped.size() << " dropped, the first " << dropped.front();
    EXPECT_EQ(last, kMessages - 1) << "what follows message " << last << " did not come within 15 s";
    EXPECT_TRUE(inOrder);
}

TEST_P(MidiClientOn, AServerThatTakesNothingCostsMessagesButNeverHoldsTheSender)
{
    if (!jack_)
        GTEST_SKIP() << "a JACK server of the test's own to stop";
    velmtest::MidiListener probe("--virtual", "probe");
    ASSERT_TRUE(probe.ready());
    auto client = std::make_shared<MidiClient>(GetParam());
    const auto names = client->connectDestinations("VELM MIDI out port");
    const size_t at = size_t(std::find(names.begin(), names.end(), "probe") - names.begin());
    ASSERT_LT(at, names.size());
    // More than the output's ring holds, while the server takes nothing.
    jack_->pause();
    struct Burst {
        std::atomic<bool> done{false};
        std::atomic<int> refused{0};
    };
    auto burst = std::make_shared<Burst>();
    std::thread([client, burst, at] {
        for (int k = 0; k < 8192; ++k) {
            const unsigned char off[3] = {0x80, static_cast<unsigned char>(k & 0x7F), 0};
            if (!client->send(at, off, 3))
                ++burst->refused;
        }
        burst->done = true;
    }).detach();
    for (int i = 0; i < 600 && !burst->done.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    jack_->resume();
    ASSERT_TRUE(burst->done.load()) << "the sender is held by a server that takes nothing";
    EXPECT_GT(burst->refused.load(), 0) << "what was lost is said";
    probe.drain(300);
    // Once the server takes messages again, they arrive again.
    const unsigned char on[3] = {0x90, 0x3C, 0x40};
    EXPECT_TRUE(client->send(at, on, 3));
    EXPECT_EQ(probe.readLine(), "90 3C 40");
}

INSTANTIATE_TEST_SUITE_P(Backends, MidiClientOn, ::testing::Values(Backend::Jack, Backend::Alsa),
                         [](const auto& info) { return std::string(info.param == Backend::Jack ? "Jack" : "Alsa"); });

TEST(MidiClient, WithoutBackendNothingOpensAndSendsGoNowhere)
{
    MidiClient client(Backend::None);
    EXPECT_FALSE(client.openVirtualDestination("VELM"));
    EXPECT_FALSE(client.openVirtualSource("from VELM"));
    EXPECT_TRUE(client.connectDestinations("VELM MIDI out port").empty());
    const unsigned char on[3] = {0x90, 0x3C, 0x40};
    EXPECT_FALSE(client.send(0, on, 3));
    EXPECT_FALSE(client.sendFromVirtualSource(on, 3));
}

// A process cycle of an output may still be reading its buffer when the
// output is let go (a crash under load). With every read slowed to about
// half of the test server's 5.3 ms cycle, a cycle is nearly always under
// way; none may read a buffer that is gone.
TEST(MidiClientOnJack, OutputsLetGoWhileTheirCyclesRunAreNotReadAfterwards)
{
    velmtest::JackServer jack;
    ASSERT_TRUE(jack.running()) << jack.log();
    velmtest::MidiListener probe("--virtual", "probe");
    ASSERT_TRUE(probe.ready());
    readsAfterFree = 0;
    slowReadMicros = 2500;
    for (int round = 0; round < 6; ++round) {
        MidiClient client(Backend::Jack);
        ASSERT_TRUE(client.openVirtualSource("from VELM"));
        ASSERT_TRUE(client.openVirtualSource("from VELM again")) << "the first source goes";
        {
            velmtest::MidiListener leaving("--virtual", "leaving");
            ASSERT_TRUE(leaving.ready());
            const auto names = client.connectDestinations("VELM MIDI out port");
            ASSERT_NE(std::find(names.begin(), names.end(), "leaving"), names.end());
        }
        const auto names = client.connectDestinations("VELM MIDI out port");
        ASSERT_EQ(std::find(names.begin(), names.end(), "leaving"), names.end()) << "its output goes";
        ASSERT_NE(std::find(names.begin(), names.end(), "probe"), names.end());
    } // the client and its outputs go
    slowReadMicros = 0;
    EXPECT_EQ(readsAfterFree.load(), 0);
}

// The same, whatever the delay: a cycle held past its port check for longer
// than any wait for cycles to end. Letting the output go must end that cycle
// (or wait for it) before its buffer goes.
TEST(MidiClientOnJack, AnOutputLetGoMidCycleIsNotReadAfterwards)
{
    velmtest::JackServer jack;
    ASSERT_TRUE(jack.running()) << jack.log();
    readsAfterFree = 0;
    readHeld = false;
    auto client = std::make_unique<MidiClient>(Backend::Jack);
    ASSERT_TRUE(client->openVirtualSource("from VELM"));
    holdNextRead = true;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!readHeld.load() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(readHeld.load()) << "no process cycle read the output's buffer";
    client.reset();
    EXPECT_EQ(readsAfterFree.load(), 0);
}


// A server that ends while the client holds ports: the JACK library deletes
// every client of the process at the next client opened, and what the
// client kept of them may be neither used nor closed (it crashed there).
TEST(MidiClientOnJack, AServerThatEndsLeavesAClientThatSaysSoAndGoesSafely)
{
    velmtest::JackServer jack;
    ASSERT_TRUE(jack.running()) << jack.log();
    velmtest::MidiListener probe("--virtual", "probe");
    ASSERT_TRUE(probe.ready());
    static std::atomic<bool> heard{false};
    jack_client_t* watch = openJackWatch([](void*) { heard = true; });
    ASSERT_NE(watch, nullptr);
    const auto epoch = jackClientsEpoch();
    {
        MidiClient client(Backend::Jack);
        ASSERT_TRUE(client.openVirtualDestination("VELM"));
        ASSERT_TRUE(client.openVirtualSource("from VELM"));
        client.connectSources("VELM MIDI in port");
        const auto names = client.connectDestinations("VELM MIDI out port");
        ASSERT_NE(std::find(names.begin(), names.end(), "probe"), names.end());

        jack.kill();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!heard.load() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(heard.load()) << "the watch heard the server end";

        // Looking for a server again, as a MIDI restart does, opens a client:
        // that drops the ones the process held.
        EXPECT_FALSE(jackServerRunning());
        EXPECT_GT(jackClientsEpoch(), epoch);
        EXPECT_TRUE(client.connectDestinations("VELM MIDI out port").empty());
        const unsigned char on[3] = {0x90, 0x3C, 0x40};
        EXPECT_FALSE(client.send(0, on, 3));
        EXPECT_FALSE(client.sendFromVirtualSource(on, 3));
        EXPECT_TRUE(client.listDestinations().empty());
        EXPECT_TRUE(client.connectSources("VELM MIDI in port").empty());
        EXPECT_EQ(jackCycleFrame(watch), 0u) << "a dropped watch is not read";
    } // the client goes
    closeJackWatch(watch);
}

// Every way a port of the client goes, each while the server's graph keeps
// changing around it: none while its client is still in the graph.
TEST(MidiClientOnJack, PortsGoOnlyOnceTheirClientLeftTheGraph)
{
    velmtest::JackServer jack;
    ASSERT_TRUE(jack.running()) << jack.log();
    velmtest::MidiListener probe("--virtual", "probe");
    ASSERT_TRUE(probe.ready());
    auto leaving = std::make_unique<velmtest::MidiListener>("--virtual", "leaving");
    ASSERT_TRUE(leaving->ready());
    // Another client's source, for the client's inputs.
    jack_client_t* other = jack_client_open("other", JackNoStartServer, nullptr);
    ASSERT_NE(other, nullptr);
    jack_port_t* out = jack_port_register(other, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    ASSERT_NE(out, nullptr);
    jack_set_process_callback(
        other,
        [](jack_nframes_t frames, void* port) {
            jack_midi_clear_buffer(jack_port_get_buffer(static_cast<jack_port_t*>(port), frames));
            return 0;
        },
        out);
    ASSERT_EQ(jack_activate(other), 0);

    auto client = std::make_unique<MidiClient>(Backend::Jack);
    ASSERT_TRUE(client->openVirtualDestination("VELM"));
    ASSERT_TRUE(client->openVirtualSource("from VELM"));
    const auto sources = client->connectSources("VELM MIDI in port");
    ASSERT_NE(std::find(sources.begin(), sources.end(), "out"), sources.end());
    const auto names = client->connectDestinations("VELM MIDI out port");
    ASSERT_NE(std::find(names.begin(), names.end(), "leaving"), names.end());

    struct Step {
        const char* what;
        std::function<void()> act;
    } steps[] = {
        {"a second virtual destination", [&] { EXPECT_TRUE(client->openVirtualDestination("VELM again")); }},
        {"a second virtual source", [&] { EXPECT_TRUE(client->openVirtualSource("from VELM again")); }},
        {"the sources connected again", [&] { client->connectSources("VELM MIDI in port"); }},
        {"a destination that left",
         [&] {
             leaving.reset();
             client->connectDestinations("VELM MIDI out port");
         }},
        {"the client going", [&] { client.reset(); }},
    };
    for (const Step& step : steps) {
        const int gone = portsUnregistered.load(), early = unregisteredWhileActive.load();
        step.act();
        EXPECT_GT(portsUnregistered.load(), gone) << step.what << " lets a port go";
        EXPECT_EQ(unregisteredWhileActive.load(), early) << step.what;
    }
    jack_client_close(other);
}
