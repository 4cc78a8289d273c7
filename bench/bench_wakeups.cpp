// What waking up alone costs on this machine: the timers and threads the
// studio composition keeps running, at their own cadences, with no work
// behind them. Read bench_host's figures against these: on a virtual machine
// each wake-up can cost tens of microseconds of CPU, which no change to the
// work done in it can take away.
//
// Counters as bench_host's: CPU milliseconds (getrusage, whole process) per
// 1/60 s frame, and the share of a core.

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <sys/resource.h>

namespace {

constexpr long kFramesPerIteration = 60;
constexpr long kWarmUpFrames = 60;

struct Cadence {
    const char* what;
    int micros;
    bool ownThread;  // a sleeping thread, not a main-loop timer
};

// The frame clock, then what the studio composition adds to it.
const Cadence kFrameClock{"frame clock", 16000, false};
const std::vector<Cadence> kStudio = {
    {"analysis step", 10000, false},
    {"3D waterfall controller", 33000, false},
    {"2D waterfall controller", 33000, false},
    {"MIDI input notifications", 100000, false},
    {"band MIDI input notifications", 100000, false},
    {"transport display", 300000, false},
    {"serial reader", 15000, true},
    {"playback clock at 128 samples a second", 30938, true},
};

double cpuSeconds()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) * 1e-6;
}

double wallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Sleeps to a fixed cadence, as the reader and the playback thread do.
class Sleeper {
public:
    explicit Sleeper(int micros)
        : thread_([this, micros] {
              auto next = std::chrono::steady_clock::now();
              while (!stop_.load()) {
                  next += std::chrono::microseconds(micros);
                  std::this_thread::sleep_until(next);
              }
          })
    {
    }
    ~Sleeper()
    {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

void runFrames(QTimer& clock, long frames)
{
    QEventLoop loop;
    long left = frames;
    auto tick = QObject::connect(&clock, &QTimer::timeout, &loop, [&] {
        if (--left <= 0) loop.quit();
    });
    loop.exec();
    QObject::disconnect(tick);
}

void BM_WakeUps(benchmark::State& state, bool studio)
{
    QTimer clock;
    clock.setTimerType(Qt::PreciseTimer);  // as velmhost's frame clock
    clock.setInterval(kFrameClock.micros / 1000);
    clock.start();
    std::vector<std::unique_ptr<QTimer>> timers;
    std::vector<std::unique_ptr<Sleeper>> threads;
    if (studio)
        for (const Cadence& c : kStudio) {
            if (c.ownThread) {
                threads.push_back(std::make_unique<Sleeper>(c.micros));
                continue;
            }
            auto t = std::make_unique<QTimer>();
            t->setInterval(c.micros / 1000);
            QObject::connect(t.get(), &QTimer::timeout, [] {});
            t->start();
            timers.push_back(std::move(t));
        }
    runFrames(clock, kWarmUpFrames);

    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const double c0 = cpuSeconds(), w0 = wallSeconds();
        runFrames(clock, kFramesPerIteration);
        const double w = wallSeconds() - w0;
        cpu += cpuSeconds() - c0;
        wall += w;
        state.SetIterationTime(w);
    }
    // Per 1/60 s, so that the figures read as bench_host's per frame.
    const double sixtieths = wall * 60.0;
    state.counters["cpu_ms_per_frame"] = sixtieths > 0 ? 1e3 * cpu / sixtieths : 0;
    state.counters["cores"] = wall > 0 ? cpu / wall : 0;
}

}  // namespace

BENCHMARK_CAPTURE(BM_WakeUps, frame_clock, false)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_WakeUps, studio, true)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
