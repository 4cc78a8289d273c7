// Latency from the device to the outputs, through the product's own threads:
// a one-byte device on a pseudo-terminal sends one sample every 1/rate
// seconds; velmstudio's reader thread records it into the store, the 10 ms
// analysis step transforms it and the output workers send what they computed.
// Per emission the bench takes the time from the moment the device wrote the
// newest sample that emission was computed from to the moment the emission
// left the program:
//  - serial text: the raw report read back from the output pseudo-terminal;
//    its time point names the newest sample exactly;
//  - D-Bus level: the level signal received on the session bus; its newest
//    sample is the one the last analysis step before it had stored.
// Counters per output, in milliseconds: median, 99th percentile, maximum.
// Run under dbus-run-session.
#include "NQSerialFFT/NQInputStream.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/PortSettings.h"
#include "platform/foundation/DistributedNotificationCenter.h"
#include "studio/analysis/NQFFT.h"
#include "studio/outputs/OutputsWiring.h"
#include "studio/outputs/SerialReports.h"
#include "studio/outputs/SwitchStringOutput.h"
#include "studio/shell/NQAppController.h"
#include "studio/waterfall/NQ3DSpectrumGLView.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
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

void BM_Latency(benchmark::State& state)
{
    using namespace studio;
    using platform::foundation::DistributedNotificationCenter;
    const int rate = static_cast<int>(state.range(0));
    const int points = static_cast<int>(state.range(1));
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
    wireOutputs();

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
        auto nanos = [] { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); };
        // What the analysis steps stored: (time, newest sample index).
        std::mutex ticksMutex;
        std::vector<std::pair<int64_t, long>> ticks;
        Stats serial, level;
        std::atomic<bool> stop{false};

        setPauseX = 0;
        setRecModeX = 1;
        NQInputStream::sharedNQInputStream().initializeThred();

        std::thread writer([&] {
            const auto start = Clock::now();
            const auto period = std::chrono::nanoseconds(1'000'000'000LL / rate);
            for (long i = 0; !stop.load() && i < kStoreSamples; ++i) {
                std::this_thread::sleep_until(start + i * period);
                const unsigned char b = static_cast<unsigned char>(128 + 60 * std::sin(0.7 * static_cast<double>(i)));
                sent[i] = nanos();
                if (::write(device.master, &b, 1) != 1) break;
            }
        });
        std::thread serialReader([&] {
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
        const int token = DistributedNotificationCenter::defaultCenter().addObserver(
            kVelmLevelNotification, {},
            [&](const DistributedNotificationCenter::Notification& n) {
                if (n.text(kVelmSymbolKey) == "velm") return;
                const int64_t now = nanos();
                long newest = -1;
                {
                    std::lock_guard lock(ticksMutex);
                    for (auto it = ticks.rbegin(); it != ticks.rend(); ++it)
                        if (it->first <= now) {
                            newest = it->second - 1;
                            break;
                        }
                }
                if (newest >= 0 && newest < kStoreSamples && sent[newest].load() > 0)
                    level.add(static_cast<double>(now - sent[newest].load()) * 1e-6);
            },
            true);

        // The analysis step on its 10 ms timer on the main thread, as the product runs it.
        QTimer analysis;
        analysis.setInterval(10);
        QObject::connect(&analysis, &QTimer::timeout, [&] {
            const long index = ploop.load();
            fft.timerUpdate();
            std::lock_guard lock(ticksMutex);
            ticks.emplace_back(nanos(), index);
        });
        analysis.start();
        QEventLoop loop;
        QTimer::singleShot(static_cast<int>(kSeconds * 1000), &loop, &QEventLoop::quit);
        loop.exec();
        analysis.stop();

        stop = true;
        writer.join();
        serialReader.join();
        NQInputStream::sharedNQInputStream().stopThreads();
        DistributedNotificationCenter::defaultCenter().removeObserver(token);
        openPort = 0;
        openPort5 = 0;
        port.mainCloseSerial(in);
        ::close(out);
        report(state, "serial", serial);
        report(state, "dbus", level);
    }
}

} // namespace

BENCHMARK(BM_Latency)
    ->ArgNames({"rate", "fftp"})
    ->Args({128, 256})
    ->Args({128, 8192})
    ->Args({256, 256})
    ->Args({256, 8192})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv); // the session bus connection and the analysis timer
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
