// midilisten: prints every MIDI message that arrives, one line of upper-case
// hex bytes each ("90 3C 40"), from a named source (--source NAME) or from a
// virtual destination it opens itself (--virtual NAME). A source that does
// not exist yet is waited for (15 s). The first line says where it listens;
// --seconds N ends it N seconds later. SIGTERM, SIGINT and the time end it
// even while its server does not answer (stopped or gone).
#include "platform/midi/MidiBackend.h"

#include <RtMidi.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

// A terminated listener still closes its client, so a JACK server does not
// wait for a client that is gone.
volatile std::sig_atomic_t stopRequested = 0;
void requestStop(int) { stopRequested = 1; }

using Clock = std::chrono::steady_clock;
// When the run ends by its time (ticks of Clock); the largest value: never.
std::atomic<Clock::rep> endAt{Clock::time_point::max().time_since_epoch().count()};
std::atomic<bool> finished{false};

// Lines wait here for the main thread: the MIDI thread never blocks on a
// reader that is slow to empty the pipe.
std::mutex pendingLock;
std::string pending;

void printMessage(double, std::vector<unsigned char>* message, void*)
{
    std::string line;
    char hex[4];
    for (unsigned char b : *message) {
        std::snprintf(hex, sizeof hex, "%02X ", b);
        line += hex;
    }
    if (!line.empty())
        line.back() = '\n';
    std::lock_guard lock(pendingLock);
    pending += line;
}

void flushPending()
{
    std::string out;
    {
        std::lock_guard lock(pendingLock);
        out.swap(pending);
    }
    if (!out.empty()) {
        std::fwrite(out.data(), 1, out.size(), stdout);
        std::fflush(stdout);
    }
}

int usage()
{
    std::fprintf(stderr, "usage: midilisten (--source NAME | --virtual NAME) [--seconds N]\n");
    return 2;
}

// Opening, closing and even listing talk to the MIDI server, and a server
// that does not answer holds such a call for good. Once the run is to end
// (a signal or its time), the main thread gets kGrace to finish; after that
// what arrived is printed and the process ends without it.
constexpr auto kGrace = std::chrono::seconds(2);
constexpr auto kSourceWait = std::chrono::seconds(15);

void watchdog()
{
    while (!stopRequested && Clock::now().time_since_epoch().count() < endAt.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto giveUp = Clock::now() + kGrace;
    while (!finished.load() && Clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (finished.load())
        return;
    flushPending();
    std::_Exit(0);
}

int listen(int argc, char** argv)
{
    std::string source, virtualName;
    double seconds = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--source" && i + 1 < argc)
            source = argv[++i];
        else if (a == "--virtual" && i + 1 < argc)
            virtualName = argv[++i];
        else if (a == "--seconds" && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else
            return usage();
    }
    if (source.empty() == virtualName.empty())
        return usage();

    // Until it listens, the time counts from the start, after the longest
    // wait for a source: a server that never answers the opening does not
    // keep it.
    if (seconds > 0)
        endAt = (Clock::now() + kSourceWait +
                 std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)))
                    .time_since_epoch()
                    .count();
    // The client that tells of a JACK server stays open until the listener's
    // own is: the JACK library may free the thread of a client opened while
    // the process holds none, should it not begin within a second.
    std::unique_ptr<jack_client_t, void (*)(jack_client_t*)> watch(nullptr, platform::midi::closeJackWatch);
    const auto backend = platform::midi::chooseBackend(platform::midi::kSequencerDevice, [&watch] {
        watch.reset(platform::midi::openJackWatch());
        return watch != nullptr;
    });
    if (backend == platform::midi::Backend::None) {
        std::fprintf(stderr, "midilisten: no MIDI backend\n");
        return 1;
    }
    try {
        RtMidiIn in(backend == platform::midi::Backend::Alsa ? RtMidi::LINUX_ALSA : RtMidi::UNIX_JACK, "midilisten");
        in.ignoreTypes(false, false, false);
        in.setCallback(printMessage, nullptr);
        if (!virtualName.empty()) {
            in.openVirtualPort(virtualName);
            std::printf("listening on %s\n", virtualName.c_str());
        } else {
            // The source may not exist yet: wait for it.
            bool found = false;
            const auto giveUp = std::chrono::steady_clock::now() + kSourceWait;
            while (!found && !stopRequested && std::chrono::steady_clock::now() < giveUp) {
                for (unsigned i = 0; i < in.getPortCount() && !found; ++i)
                    if (platform::midi::splitPortName(backend, in.getPortName(i)).port == source) {
                        in.openPort(i, "midilisten in");
                        found = true;
                    }
                if (!found)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (!found) {
                std::fprintf(stderr, "midilisten: no source named %s\n", source.c_str());
                return 1;
            }
            std::printf("listening to %s\n", source.c_str());
        }
        watch.reset();
        std::fflush(stdout);
        const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        if (seconds > 0)
            endAt = end.time_since_epoch().count();
        while (!stopRequested && (seconds <= 0 || Clock::now() < end)) {
            flushPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        flushPending();
    } catch (const RtMidiError& e) {
        std::fprintf(stderr, "midilisten: %s\n", e.what());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::signal(SIGTERM, requestStop);
    std::signal(SIGINT, requestStop);
    std::thread(watchdog).detach();
    const int rc = listen(argc, argv);
    finished = true;
    return rc;
}
