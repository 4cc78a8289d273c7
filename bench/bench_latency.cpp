// Latency from the device to the outputs, through the product's own threads:
// a one-byte device on a pseudo-terminal sends one sample every 1/rate
// seconds; velmstudio's reader thread records it into the store, the
// product's 10 ms analysis timer transforms it and the outputs send what it
// computed. Per emission the bench takes the time from the moment the device
// wrote the newest sample that emission was computed from to the moment the
// emission arrived:
//  - serial text: the raw report read back from the output pseudo-terminal;
//    its time point names the newest sample exactly;
//  - D-Bus level: the level signal received on the session bus;
//  - MIDI: the peak engine at realtime to a port of a private userspace JACK
//    server. With repeat 0 it plays changed notes only, as every simple MIDI
//    play preset sets it: a note goes out at once when a new result changes
//    it. With repeat 1 it also plays the newest result again on every 1 ms
//    tick: such a repeat carries no newer sample than the note before it, so
//    its age grows through the 10 ms between analysis steps. The device
//    sends noise, so the strongest peak moves from step to step. The port is
//    served in 256-frame periods at 48 kHz, real-time where the system
//    grants it as a desktop's server runs: a message leaves at the next
//    process cycle, up to 5.3 ms later; a JACK input in this process takes it;
//  - phone: the spectrum frame the phone link pushes (every 100 ms) to an
//    allow-listed peer on 127.0.0.1 (a private Avahi daemon advertises the
//    server), read on the peer's socket.
// MIDI and phone are paired with the tick that computed them by order: each
// tick records the outputs' send counters, and the n-th arrival is the n-th
// send (a note sent after a tick's results are published and before the next
// tick's are carries that tick's result; a phone frame goes out inside its
// tick). A level counts from the last tick published before it arrived.
// Counters per output, in milliseconds: median, 99th percentile, maximum.
// Run under dbus-run-session.
#include "NQSerialFFT/NQInputStream.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/PortSettings.h"
#include "NQSerialFFT/ThreadPriority.h"
#include "platform/appkit/Alert.h"
#include "platform/appkit/Nib.h"
#include "platform/foundation/DistributedNotificationCenter.h"
#include "studio/analysis/NQFFT.h"
#include "studio/outputs/LevelPublisher.h"
#include "studio/outputs/MidiOutput.h"
#include "studio/outputs/Networking/NQSoundControllerX.h"
#include "studio/outputs/Networking/PhoneFrame.h"
#include "studio/outputs/Networking/PhoneLinkPeers.h"
#include "studio/outputs/PeakMidiSetups.h"
#include "studio/outputs/RhythmMidiSetups.h"
#include "studio/outputs/SetMIDI.h"
#include "studio/outputs/OutputsWiring.h"
#include "studio/outputs/SerialReports.h"
#include "studio/outputs/SwitchStringOutput.h"
#include "studio/shell/NQAppController.h"
#include "studio/waterfall/NQ3DSpectrumGLView.h"

#include "tests/support/MidiTestKit.h"
#include "bench/support/OwnFolder.h"

#include <benchmark/benchmark.h>

#include <RtMidi.h>

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kSeconds = 4.0;      // measured per run
constexpr long kStoreSamples = 20000; // room for the run at 256 samples a second

// A pseudo-terminal in raw mode; the program opens the slave side by name.
struct Pty {
    int master = -1;
    std::string slave;
    Pty()
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ::grantpt(master);
        ::unlockpt(master);
        slave = ::ptsname(master);
        const int s = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
        termios t{};
        ::tcgetattr(s, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(s, TCSANOW, &t);
        ::close(s);
    }
    ~Pty() { ::close(master); }
};

struct Stats {
    std::mutex m;
    std::vector<double> ms;
    void add(double v)
    {
        std::lock_guard lock(m);
        ms.push_back(v);
    }
};

double quantile(std::vector<double> v, double q)
{
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5))];
}

void report(benchmark::State& state, const char* name, Stats& s)
{
    state.counters[std::string(name) + "_median_ms"] = quantile(s.ms, 0.5);
    state.counters[std::string(name) + "_p99_ms"] = quantile(s.ms, 0.99);
    state.counters[std::string(name) + "_max_ms"] = s.ms.empty() ? 0.0 : *std::max_element(s.ms.begin(), s.ms.end());
    state.counters[std::string(name) + "_n"] = static_cast<double>(s.ms.size());
}

// Where the two receivers that outlive one run send their arrival times. A
// lock each: a receiver never waits for another one that has lost its core.
struct Arrivals {
    std::mutex midiMutex, phoneMutex;
    std::function<void(int64_t, bool)> midi; // time, counts as a note-on
    std::function<void(int64_t)> phone;
} arrivals;

// The bench's own threads (the device, the receivers) run real-time over the
// program's where the system grants it: a late receiver would be counted as
// the program's latency.
void receiverRealtime()
{
    sched_param param{};
    param.sched_priority = studio::kRealtimePriority + 10;
    ::sched_setscheduler(0, SCHED_FIFO, &param);
}

int64_t nanosNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

void pumpUntil(const std::function<bool()>& done, int ms)
{
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (!done() && Clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A JACK input in this process, on the bench's own server: note-ons only
// (the engine sends an on and an off per note; the on's velocity may be 0
// where the peak's level maps below the setup's range).
struct MidiSink {
    std::unique_ptr<RtMidiIn> in;
    int port = -1;
    MidiSink()
    {
        try {
            in = std::make_unique<RtMidiIn>(RtMidi::UNIX_JACK, "bench sink");
            in->openVirtualPort("sink");
            in->setCallback(
                [](double, std::vector<unsigned char>* m, void*) {
                    const int64_t now = nanosNow();
                    std::lock_guard lock(arrivals.midiMutex);
                    if (arrivals.midi) arrivals.midi(now, m->size() == 3 && ((*m)[0] & 0xF0) == 0x90);
                },
                nullptr);
        } catch (const RtMidiError&) {
            in.reset();
            return;
        }
        studio::SetMIDI::sharedSetMIDI()->sendsetMIDIRestart();
        const auto names = studio::strMIDIport();
        const int n = studio::findPortCountE.load();
        for (int i = 0; i < n && i < static_cast<int>(names.size()); ++i)
            if (names[size_t(i)] == "sink") port = i;
    }
};

// An allow-listed phone on 127.0.0.1: the link window of the product, and a
// peer that reads 68-byte frames on a thread of its own.
struct PhonePeer {
    QWidget* window = nullptr;
    studio::NQSoundControllerX* link = nullptr;
    int fd = -1;
    std::thread reader;
    std::atomic<bool> stop{false};
    bool ready = false;
    PhonePeer()
    {
        using namespace studio;
        std::ofstream(phoneLinkPeersPath()) << "127.0.0.1\n";
        forgetSessionPhonePeers();
        NQSoundControllerX::registerNibClass();
        window = platform::appkit::loadNibNamed(QStringLiteral("NQDrawerSoundX"), nullptr);
        if (!window) return;
        for (QObject* o : window->children())
            if (auto* c = dynamic_cast<NQSoundControllerX*>(o)) link = c;
        if (!link) return;
        pumpUntil([&] { return PeerDisconnected == 0 && link->server(); }, 8000);
        if (!link->server()) return;
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(link->server()->port());
        ::inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return;
        pumpUntil([] { return iPhoneConnect == PhoneConnectionStarted; }, 8000);
        if (iPhoneConnect != PhoneConnectionStarted) return;
        // A first frame from the phone, as a phone sends (the link drops a silent peer).
        const PhoneFrame hello = makePhoneFrame(0x11, 40, 0xFF, nullptr);
        if (::write(fd, hello.data(), hello.size()) != static_cast<ssize_t>(hello.size())) return;
        PlaymodeX = 1; // spectrum frames
        link->setVolumeTimeSpeedControl(1);
        reader = std::thread([this] {
            receiverRealtime();
            size_t have = 0;
            char buf[4096];
            while (!stop.load()) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 50) <= 0) continue;
                const ssize_t n = ::read(fd, buf, sizeof buf);
                if (n <= 0) break;
                const int64_t now = nanosNow();
                const size_t frames = (have + static_cast<size_t>(n)) / kPhoneFrameSize;
                have = (have + static_cast<size_t>(n)) % kPhoneFrameSize;
                std::lock_guard lock(arrivals.phoneMutex);
                for (size_t i = 0; i < frames && arrivals.phone; ++i) arrivals.phone(now);
            }
        });
        ready = true;
    }
    ~PhonePeer()
    {
        stop = true;
        if (reader.joinable()) reader.join();
        if (fd >= 0) ::close(fd);
        if (link) link->setVolumeTimeSpeedControl(0);
        if (window) window->close();
    }
};

void BM_Latency(benchmark::State& state)
{
    using namespace studio;
    using platform::foundation::DistributedNotificationCenter;
    const int rate = static_cast<int>(state.range(0));
    const int points = static_cast<int>(state.range(1));
    const bool repeat = state.range(2) != 0;
    if (!DistributedNotificationCenter::defaultCenter().isConnected()) {
        state.SkipWithError("no session bus (run under dbus-run-session)");
        return;
    }
    NQAppController::sharedNQAppController();
    NQFFT& fft = NQFFT::sharedNQFFT();
    SampleSpeed = rate;
    int bits = 0;
    while ((1 << bits) < points) ++bits;
    fftp = points;
    fftpX = bits;
    NQFFT::fftinit(bits, 'n');

    // Outputs at their fastest rate (10 ms), as a user doing feedback sets them.
    SerialOutTimingX = 6;
    DistributeTimingX = 6;
    ShowWindow3DWaterFallBS = 1;
    PublishAllX = 1;
    LRVX = LRFX = LRV2X = LRF2X = 1;
    // Stamps each step as its results are published, before the product's
    // listener wakes the outputs: a real-time engine or publisher may send
    // before any later listener of the step runs. Both run on this thread.
    static std::function<void()> atPublish;
    static const int publishListener = NQFFT::addTickListener([] {
        if (atPublish) atPublish();
    });
    (void)publishListener;
    wireOutputs();

    // One JACK sink and one phone for the whole program: the link republishes
    // and reconnects slowly, and a run reads only what arrives inside it.
    static MidiSink midiSink;
    static PhonePeer phone;
    if (midiSink.port < 0) {
        state.SkipWithError("no JACK sink (jackd did not start)");
        return;
    }
    if (!phone.ready) {
        state.SkipWithError("the phone link did not connect");
        return;
    }
    // The peak engine, one setup at realtime playing the strongest peak of
    // channel 1, whatever it is.
    SetMIDI& engine = *SetMIDI::sharedSetMIDI();
    engine.setSetToDefault(2);
    for (auto& on : MIDIoutONX) on = 0;
    MIDIportX[0] = midiSink.port;
    VELMchannelX[0] = 0;
    UsePeakModeX[0] = 0;
    ONInputX[0] = 1;
    Play3PeaksX[0] = 0;
    PlayOnlyNoteChangedX[0] = repeat ? 0 : 1;
    NoteOnOffX[0] = 1;
    MIDInoteFX[0] = 1;
    LowFX[0] = 0.0f;
    HighFX[0] = 1000.0f;
    SendMIDItimingX[0] = 0;
    tlongX[0] = 0.0;
    setSoloX = 1;
    engine.init();
    // Each run pairs what it sends with what arrives: the outputs start
    // with nothing of an earlier run in flight.
    auto outputsOn = [](bool on) {
        PublishAllX = on;
        MIDIoutONX[0] = on;
        sendToIphoneX = on;
    };

    for (auto _ : state) {
        Pty device, output;
        auto& port = NQSerialPort::sharedNQSerialPort();
        SelectDevice = DeviceOneByte;
        setNoPortAccess = 0;
        port.initMalloc(kStoreSamples);
        port.recCleare();
        ploop = 0;
        ploopStart = 0;
        setLoopModeX = 1;
        const int in = port.SerialOpenPort(device.slave.c_str());
        const int out = ::open(output.slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (in < 0 || out < 0) {
            state.SkipWithError("could not open the pseudo-terminals");
            return;
        }
        fileDescriptor = in;
        openPort = 1;
        fileDescriptor5 = out;
        openPort5 = 1;
        SerialOutX = 1;
        OptionOutputSendRawdataX = 1;
        ploopZA = 0;

        // When each sample left the device, by store index.
        std::vector<std::atomic<int64_t>> sent(kStoreSamples);
        auto nanos = nanosNow;
        // What each analysis tick computed from, the MIDI count when its
        // results were published and the other counters at its end (written
        // on the tick's thread, read after the run).
        struct Tick {
            long index;
            long midi;
            int64_t published;
            long levels, frames;
            int64_t end;
        };
        std::vector<Tick> ticks;
        ticks.reserve(static_cast<size_t>(kSeconds * 200));
        Stats serial, level, midi, phoneFrames;
        // Arrival times in order; for MIDI whether each was a note-on. Room
        // for the run: a receiver on the JACK thread allocates nothing.
        std::mutex levelMutex;
        std::vector<int64_t> levelAt, midiAt, phoneAt;
        std::vector<bool> midiNoteOn;
        midiAt.reserve(40000);
        midiNoteOn.reserve(40000);
        // Subscribed before the count starts: the bus takes the match rule a
        // little later, and a level sent before it would shift the pairing.
        const int token = DistributedNotificationCenter::defaultCenter().addObserver(
            kVelmLevelNotification, {},
            [&](const DistributedNotificationCenter::Notification& n) {
                if (n.text(kVelmSymbolKey) == "velm") return;
                const int64_t at = nanos();
                std::lock_guard l(levelMutex);
                levelAt.push_back(at);
            },
            true);
        outputsOn(false);
        pumpUntil([] { return false; }, 300);
        const long levels0 = levelPublisherStats().levelsSent.load();
        const long midi0 = midiMessagesSent();
        const long frames0 = phone.link->framesWritten();
        {
            std::lock_guard lock(arrivals.midiMutex);
            arrivals.midi = [&](int64_t at, bool noteOn) {
                midiAt.push_back(at);
                midiNoteOn.push_back(noteOn);
            };
        }
        {
            std::lock_guard lock(arrivals.phoneMutex);
            arrivals.phone = [&](int64_t at) { phoneAt.push_back(at); };
        }
        atPublish = [&] { ticks.push_back({fft.lastTickIndex(), midiMessagesSent() - midi0, nanosNow(), 0, 0, 0}); };
        const int tickListener = NQFFT::addTickListener([&] {
            Tick& t = ticks.back();
            t.levels = levelPublisherStats().levelsSent.load() - levels0;
            t.frames = phone.link->framesWritten() - frames0;
            t.end = nanosNow();
        });
        // The n-th send of an output: sent inside the tick whose count first
        // exceeds n (inTick), or after the end of the last tick whose count
        // does not exceed it; the latency from that tick's newest sample.
        Stats* debugSinceTick = nullptr;
        auto pair = [&](const std::vector<int64_t>& at, long Tick::*count, bool inTick, Stats& into,
                        const std::vector<bool>* counts) {
            size_t t = 0;
            for (size_t n = 0; n < at.size(); ++n) {
                while (t < ticks.size() && ticks[t].*count <= static_cast<long>(n)) ++t;
                const size_t k = inTick ? t : t - 1;
                if (t == 0 && !inTick) continue;
                if (k >= ticks.size() || (counts && !(*counts)[n])) continue;
                if (debugSinceTick) debugSinceTick->add(static_cast<double>(at[n] - ticks[k].published) * 1e-6);
                const long newest = ticks[k].index - 1;
                if (newest >= 0 && newest < kStoreSamples && sent[newest].load() > 0)
                    into.add(static_cast<double>(at[n] - sent[newest].load()) * 1e-6);
            }
        };
        outputsOn(true);
        std::atomic<bool> stop{false};

        setPauseX = 0;
        setRecModeX = 1;
        NQInputStream::sharedNQInputStream().initializeThred();

        std::thread writer([&] {
            receiverRealtime();
            std::minstd_rand noise(1);
            const auto start = Clock::now();
            const auto period = std::chrono::nanoseconds(1'000'000'000LL / rate);
            for (long i = 0; !stop.load() && i < kStoreSamples; ++i) {
                std::this_thread::sleep_until(start + i * period);
                const unsigned char b = static_cast<unsigned char>(68 + noise() % 121);
                sent[i] = nanos();
                if (::write(device.master, &b, 1) != 1) break;
            }
        });
        std::thread serialReader([&] {
            receiverRealtime();
            std::string pending;
            char buf[65536];
            while (!stop.load()) {
                pollfd p{output.master, POLLIN, 0};
                if (::poll(&p, 1, 50) <= 0) continue;
                const ssize_t n = ::read(output.master, buf, sizeof buf);
                if (n <= 0) continue;
                const int64_t now = nanos();
                pending.append(buf, static_cast<size_t>(n));
                // "R1::" then the 11-digit time point: the index after the newest sample.
                size_t at;
                while ((at = pending.find("R1::")) != std::string::npos && pending.size() >= at + 15) {
                    const long end = std::strtol(pending.c_str() + at + 4, nullptr, 10);
                    if (end > 0 && end <= kStoreSamples && sent[end - 1].load() > 0)
                        serial.add(static_cast<double>(now - sent[end - 1].load()) * 1e-6);
                    pending.erase(0, at + 15);
                }
                if (pending.size() > 1 << 20) pending.clear();
            }
        });

        // The product's own 10 ms analysis timer runs the steps.
        QEventLoop loop;
        QTimer::singleShot(static_cast<int>(kSeconds * 1000), &loop, &QEventLoop::quit);
        loop.exec();
        NQFFT::removeTickListener(tickListener);
        atPublish = nullptr;
        outputsOn(false);
        pumpUntil([] { return false; }, 100);

        {
            std::lock_guard lock(arrivals.midiMutex);
            arrivals.midi = nullptr;
        }
        {
            std::lock_guard lock(arrivals.phoneMutex);
            arrivals.phone = nullptr;
        }
        stop = true;
        writer.join();
        serialReader.join();
        NQInputStream::sharedNQInputStream().stopThreads();
        DistributedNotificationCenter::defaultCenter().removeObserver(token);
        openPort = 0;
        openPort5 = 0;
        port.mainCloseSerial(in);
        ::close(out);
        {
            std::lock_guard lock(levelMutex);
            Stats since;
            debugSinceTick = &since;
            // Levels by time: other senders on the bus make their count
            // unreliable; the publisher passes right after a tick's results
            // are published, so a level belongs to the last tick published
            // before it arrived (a level slower than a tick would count from
            // a newer sample).
            {
                size_t t = 0;
                for (const int64_t at : levelAt) {
                    while (t < ticks.size() && ticks[t].published <= at) ++t;
                    if (t == 0) continue;
                    const Tick& k = ticks[t - 1];
                    since.add(static_cast<double>(at - k.published) * 1e-6);
                    const long newest = k.index - 1;
                    if (newest >= 0 && newest < kStoreSamples && sent[newest].load() > 0)
                        level.add(static_cast<double>(at - sent[newest].load()) * 1e-6);
                }
            }
            debugSinceTick = nullptr;
            if (std::getenv("BENCH_LATENCY_DEBUG"))
                std::fprintf(stderr, "level after its tick's results: median %.2f p99 %.2f ms\n", quantile(since.ms, 0.5),
                             quantile(since.ms, 0.99));
            Stats msince;
            debugSinceTick = &msince;
            pair(midiAt, &Tick::midi, false, midi, &midiNoteOn);
            debugSinceTick = nullptr;
            if (std::getenv("BENCH_LATENCY_DEBUG"))
                std::fprintf(stderr, "midi after its tick's results: median %.2f p99 %.2f ms\n", quantile(msince.ms, 0.5),
                             quantile(msince.ms, 0.99));
            pair(phoneAt, &Tick::frames, true, phoneFrames, nullptr);
        }
        if (std::getenv("BENCH_LATENCY_DEBUG") && ticks.size() > 1) {
            std::vector<double> gaps;
            for (size_t i = 1; i < ticks.size(); ++i)
                gaps.push_back(static_cast<double>(ticks[i].published - ticks[i - 1].published) * 1e-6);
            std::fprintf(stderr, "ticks apart: median %.2f p99 %.2f max %.2f ms\n", quantile(gaps, 0.5),
                         quantile(gaps, 0.99), *std::max_element(gaps.begin(), gaps.end()));
        }
        if (std::getenv("BENCH_LATENCY_DEBUG") && !ticks.empty())
            std::fprintf(stderr, "sent/arrived levels %ld/%zu midi %ld/%zu frames %ld/%zu ticks %zu\n",
                         ticks.back().levels, levelAt.size(), ticks.back().midi, midiAt.size(), ticks.back().frames,
                         phoneAt.size(), ticks.size());
        report(state, "serial", serial);
        report(state, "dbus", level);
        report(state, "midi", midi);
        report(state, "phone", phoneFrames);
    }
}

} // namespace

BENCHMARK(BM_Latency)
    ->ArgNames({"rate", "fftp", "repeat"})
    ->ArgsProduct({{128, 256}, {256, 8192}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv)
{
    // A JACK server of the bench's own, started while no other thread runs.
    velmtest::JackServer jack("velm-bench-" + std::to_string(::getpid()), true);
    // Settings (the phone allow-list) of this run alone, and in the same
    // folder a private Avahi daemon on loopback for the phone link's service.
    const velmbench::OwnFolder ownFolder;
    const std::string d = ownFolder.path().toStdString();
    const std::string avahi = std::string(VELM4_SOURCE_DIR) + "/scripts/avahi-loopback ";
    if (std::system((avahi + d + " > " + d + "/address").c_str()) == 0) {
        std::ifstream in(d + "/address");
        std::string address;
        std::getline(in, address);
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    {
        // The link window, the session bus connection and the analysis timer.
        QApplication app(argc, argv);
        platform::appkit::setAlertRecordMode(true);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    std::system((avahi + "--stop " + d).c_str());
    return 0;
}
