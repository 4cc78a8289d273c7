// The frame cost of velmhost: its runner in-process on the empty, studio and
// demo compositions, fed by eegsim on a pseudo-terminal, offscreen and with
// the host's window shown (its view at the frame's size, as velmhost's frame
// follows its view). Each iteration runs a fixed number of frames on the
// 60 Hz clock, after a warm-up second; the counters come from getrusage (the
// whole process: Mesa's render threads included).
//
// Run under an X server with GLX, for example
//   LP_NUM_THREADS=0 xvfb-run -a -s "-screen 0 1280x1024x24 +extension GLX" build/bin/bench_host

#include "bench/support/InProcessHost.h"

#include "host/BundleLoader.h"
#include "host/Composition.h"
#include "host/CompositionRunner.h"
#include "host/HostWindow.h"
#include "host/MemoryReuse.h"
#include "tests/support/EegsimProcess.h"
#include "bench/support/OwnFolder.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QSplitter>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <GL/freeglut.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <sys/resource.h>

namespace {

constexpr long kFramesPerIteration = 60;
constexpr long kWarmUpFrames = 60;
const QSize kFrameSize(640, 480);

struct Usage {
    double cpuSeconds = 0;
    double wallSeconds = 0;
    long minorFaults = 0;

    static Usage now()
    {
        rusage r{};
        getrusage(RUSAGE_SELF, &r);
        Usage u;
        u.cpuSeconds = double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
                       double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) * 1e-6;
        u.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        u.minorFaults = r.ru_minflt;
        return u;
    }
};

// Gives the view the frame's size, so that the window shows the frame pixel
// for pixel as velmhost's does (its frame follows the view).
void fitViewToFrame(velmhost::HostWindow& window, QSize frame)
{
    QWidget* box = nullptr;
    for (QWidget* w : window.findChildren<QWidget*>())
        if (w->inherits("QWindowContainer")) box = w;
    auto* split = box ? qobject_cast<QSplitter*>(box->parentWidget()) : nullptr;
    if (!split) return;
    QList<int> sizes = split->sizes();
    const int dpr = int(window.view()->devicePixelRatio());
    const QSize target = frame / std::max(1, dpr);
    sizes[1] += sizes[0] - target.width();
    sizes[0] = target.width();
    split->setSizes(sizes);
    window.resize(window.width(), window.height() + target.height() - box->height());
    QCoreApplication::processEvents();
}

// Runs velmhost's frame loop for a number of frames.
void runFrames(velmhost::CompositionRunner& runner, velmhost::HostWindow* window, long frames)
{
    QEventLoop loop;
    velm4bench::FrameClock clock(runner, window);
    const long end = runner.frameCount() + frames;
    clock.afterFrame = [&] {
        if (clock.failed)
            loop.exit(1);
        else if (runner.frameCount() >= end)
            loop.quit();
    };
    clock.start();
    loop.exec();
}

void BM_Host(benchmark::State& state, const char* composition, bool shown)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs an X server with GLX (run under xvfb-run)");
        return;
    }
    velm4bench::InProcessHost& host = velm4bench::InProcessHost::shared(
        "bench_host", {"--name", "Wendr-bench", "--channels", "10:40,11:5;20:30", "--battery", "5.4"});
    velmhost::Composition c;
    QString error;
    const QString path = QStringLiteral(VELM4_SOURCE_DIR "/host/compositions/%1.json").arg(composition);
    const bool loaded = QString(composition) == "empty"
                            ? velmhost::Composition::parse("{\"patches\": []}", "empty.json", &c, &error)
                            : velmhost::Composition::load(path, &c, &error);
    auto runner = std::make_unique<velmhost::CompositionRunner>();
    if (!loaded || !runner->build(c, *host.bundles, &error) || !runner->initializeGL(&error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    runner->setFrameSize(kFrameSize);
    std::unique_ptr<velmhost::HostWindow> window;
    if (shown) {
        window = std::make_unique<velmhost::HostWindow>(runner.get(), path);
        window->view()->setFixedFrameSize(kFrameSize);
        window->show();
        QCoreApplication::processEvents();
        fitViewToFrame(*window, kFrameSize);
        if (window->view()->size() * window->view()->devicePixelRatio() != kFrameSize) {
            state.SkipWithError("the view cannot be given the frame's size");
            return;
        }
    }
    runFrames(*runner, window.get(), kWarmUpFrames);

    Usage total;
    long frames = 0;
    for (auto _ : state) {
        const Usage before = Usage::now();
        runFrames(*runner, window.get(), kFramesPerIteration);
        const Usage after = Usage::now();
        total.cpuSeconds += after.cpuSeconds - before.cpuSeconds;
        total.wallSeconds += after.wallSeconds - before.wallSeconds;
        total.minorFaults += after.minorFaults - before.minorFaults;
        frames += kFramesPerIteration;
        state.SetIterationTime(after.wallSeconds - before.wallSeconds);
    }
    const double n = double(std::max(1L, frames));
    state.counters["cpu_ms_per_frame"] = 1e3 * total.cpuSeconds / n;
    state.counters["wall_ms_per_frame"] = 1e3 * total.wallSeconds / n;
    state.counters["minor_faults_per_frame"] = double(total.minorFaults) / n;
    state.counters["cores"] = total.wallSeconds > 0 ? total.cpuSeconds / total.wallSeconds : 0;

    runner->stop();
    window.reset();
    runner.reset();
}

void registerAll()
{
    for (const char* composition : {"empty", "studio", "demo"})
        for (bool shown : {false, true})
            benchmark::RegisterBenchmark(
                (std::string("BM_Host/") + composition + (shown ? "/window" : "/offscreen")).c_str(),
                [composition, shown](benchmark::State& s) { BM_Host(s, composition, shown); })
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(5);
}

}  // namespace

int main(int argc, char** argv)
{
    const velmbench::OwnFolder ownFolder;
    // One render thread, as the figures of the host are compared.
    setenv("LP_NUM_THREADS", "0", 0);
    velmhost::keepFreedMemoryForReuse();  // as velmhost does
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    velm4bench::InProcessHost::end();
    return 0;
}
