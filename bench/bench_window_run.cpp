// The 3D waterfall and BS mix windows as a user has them: velmhost in this
// process on its default composition, fed by eegsim, the window opened by its
// Window menu item, resized as a corner drag does, every decoration switched
// on by its own check box (time lines, level planes, peak planes, labels;
// the BS mix window's brain-switch labels too) and 512 bands by its box or
// not; then left to its own 1/30 s timer (and velmhost's 60 Hz frames) for
// the run. Every 0.5 s of wall time a click on the window's "Time lines" check
// box (in its drawer, opened by its button) is posted from another thread,
// as the display's input comes whatever the window is doing.
//
// Counters: "fps" frames the window showed a second (its timer asks for 30);
// "worst_gap_ms" and "p99_gap_ms" the time between frames shown;
// "host_fps" the frames velmhost's own view drew a second (60 asked for);
// "input_wait_ms" the worst time from a click's posting to its handling (the
// box's click) and "input_p50_ms" the median; "input_shown_ms" the worst time
// to the first frame shown after it was handled; "inputs" the clicks handled;
// "cpu_s" the processor time of the process (Mesa's threads too); "load" the
// one-minute load average at the start.
//
// Each case runs 3 s after a warm-up second; --run-seconds 10 runs each for
// ten seconds, as a user watches a window. Run under an X server with GLX:
//   xvfb-run -a -s "-screen 0 1920x1280x24 +extension GLX" build/bin/bench_window_run --run-seconds 10
#include "bench/support/InProcessHost.h"
#include "bench/support/OwnFolder.h"
#include "bench/support/WindowRun.h"
#include "host/Composition.h"
#include "host/HostWindow.h"
#include "host/MemoryReuse.h"
#include "host/PatchMenus.h"
#include "host/WindowControls.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QOpenGLWidget>
#include <QPointer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <thread>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>

namespace {

using velm4bench::FrameTimes;
using velm4bench::InputWaits;
using velm4bench::runEventLoop;

int runSeconds = 3;

// velmhost as it runs: its default composition, its window and menus, its
// frame clock ticking all through the cases.
struct Session {
    velmhost::CompositionRunner runner;
    std::unique_ptr<velmhost::PatchMenus> menus;
    std::unique_ptr<velmhost::HostWindow> window;
    std::unique_ptr<velm4bench::FrameClock> clock;
    QString error;

    Session()
    {
        velm4bench::InProcessHost& host = velm4bench::InProcessHost::shared("bench_window_run", {"--name", "Wendr1"});
        velmhost::Composition c;
        const QString path = QStringLiteral(VELM4_SOURCE_DIR "/host/compositions/analyzer.json");
        if (!velmhost::Composition::load(path, &c, &error) || !runner.build(c, *host.bundles, &error) ||
            !runner.initializeGL(&error))
            return;
        runner.setFrameSize(QSize(640, 480));
        menus = std::make_unique<velmhost::PatchMenus>(runner);
        window = std::make_unique<velmhost::HostWindow>(&runner, path);
        window->addMenus(menus->menus());
        window->show();
        clock = std::make_unique<velm4bench::FrameClock>(runner, window.get());
        clock->start();
        runEventLoop(2000); // the device connects, the store fills
    }
    ~Session() { runner.stop(); }

    static std::unique_ptr<Session>& instance()
    {
        static std::unique_ptr<Session> s;
        return s;
    }
    static Session& shared()
    {
        if (!instance())
            instance() = std::make_unique<Session>();
        return *instance();
    }
};

QWidget* shownWindow(const QString& title)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == title)
            return w;
    return nullptr;
}

// The view the window shows (the larger of its shown GL views).
QOpenGLWidget* shownView(QWidget* window)
{
    QOpenGLWidget* best = nullptr;
    for (QOpenGLWidget* v : window->findChildren<QOpenGLWidget*>())
        if (v->isVisible() && (!best || v->width() * v->height() > best->width() * best->height()))
            best = v;
    return best;
}

// Where a check box takes a click: its box and its title.
QPointF clickPoint(QCheckBox* w)
{
    QStyleOptionButton option;
    option.initFrom(w);
    option.text = w->text();
    return w->style()->subElementRect(QStyle::SE_CheckBoxClickRect, &option, w).center();
}

// A click posted every interval from a thread of its own, as the display's
// input comes whatever the window's thread is doing.
struct Clicker {
    std::mutex mutex;
    std::condition_variable wake;
    bool running = true;
    std::thread thread;

    Clicker(QWidget* w, QPointF at, std::chrono::milliseconds interval, std::function<void()> posting)
    {
        const QPointF global = w->mapToGlobal(at);
        thread = std::thread([this, w, at, global, interval, posting] {
            auto next = std::chrono::steady_clock::now();
            for (;;) {
                next += interval;
                {
                    std::unique_lock lock(mutex);
                    if (wake.wait_until(lock, next, [this] { return !running; }))
                        break;
                }
                posting();
                QApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                                           Qt::LeftButton, Qt::NoModifier));
                QApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                                           Qt::NoButton, Qt::NoModifier));
            }
        });
    }
    ~Clicker() { stop(); }
    void stop()
    {
        {
            std::lock_guard lock(mutex);
            running = false;
        }
        wake.notify_all();
        if (thread.joinable())
            thread.join();
    }
};

enum Kind { Waterfall3D = 0, BSMix = 1 };

const char* const kDecorations[] = {"Frequencyline",  "Frequencylaval",  "Timeline",      "TransparentTimeline",
                                    "Timelaval",      "Timesphere",      "Powerflatmark5", "Powerflatmark10",
                                    "PowerPeakflat",  "Powerlabel",      "BSlaval"};

void BM_WindowRun(benchmark::State& state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs an X server with GLX (run under xvfb-run)");
        return;
    }
    Session& s = Session::shared();
    if (!s.window) {
        state.SkipWithError(qPrintable(s.error));
        return;
    }
    const Kind kind = Kind(state.range(0));
    const QSize size(int(state.range(1)), int(state.range(2)));
    const bool bands512 = state.range(3) != 0;
    const QString title = kind == Waterfall3D ? QStringLiteral("Waterfall Window") : QStringLiteral("WaterfallBS Window");
    QAction* item = s.menus->find(kind == Waterfall3D ? QStringLiteral("Window/3D Waterfall")
                                                      : QStringLiteral("Window/BS Mix Waterfall"));
    if (!item) {
        state.SkipWithError("no such Window menu item");
        return;
    }
    item->trigger();
    QWidget* window = nullptr;
    for (int i = 0; i < 50 && !(window = shownWindow(title)); ++i)
        runEventLoop(100);
    QString said, why;
    if (!window || !velmhost::resizeWindow(QStringLiteral("%1=%2x%3").arg(title).arg(size.width()).arg(size.height()),
                                           &said, &why)) {
        state.SkipWithError(window ? qPrintable(why) : "the window did not open");
        return;
    }
    const int decorations = kind == Waterfall3D ? 10 : 11;
    for (int t = 0; t < decorations; ++t)
        if (!velmhost::operateControl(QStringLiteral("%1/set%2=1").arg(title, kDecorations[t]), &why)) {
            state.SkipWithError(qPrintable(why));
            return;
        }
    if (!velmhost::operateControl(QStringLiteral("%1/setFFT512Band=%2").arg(title).arg(bands512 ? 1 : 0), &why)) {
        state.SkipWithError(qPrintable(why));
        return;
    }
    auto* box = window->findChild<QCheckBox*>(QStringLiteral("setTimeline"));
    QOpenGLWidget* view = shownView(window);
    if (!box || !view) {
        state.SkipWithError("no Time lines box or no view");
        return;
    }
    // The box's drawer opened by its button, as a user reaches the box.
    for (const char* drawer : {"toggleUpperRight", "toggleLowerRight", "toggleLeft", "toggleBottom"}) {
        if (box->isVisible())
            break;
        if (!velmhost::operateControl(QStringLiteral("%1/%2").arg(title, drawer), &why)) {
            state.SkipWithError(qPrintable(why));
            return;
        }
        runEventLoop(300);
        if (!box->isVisible())
            velmhost::operateControl(QStringLiteral("%1/%2").arg(title, drawer), &why);
    }
    if (!box->isVisible()) {
        state.SkipWithError("no drawer shows the Time lines box");
        return;
    }
    runEventLoop(1000); // the first frames compile the renderer's code

    FrameTimes frames;
    InputWaits handled, shown;
    int toShow = 0;
    const auto swapped = QObject::connect(view, &QOpenGLWidget::frameSwapped, [&] {
        frames.shown();
        for (; toShow > 0; --toShow)
            shown.reached();
    });
    const auto clicked = QObject::connect(box, &QAbstractButton::clicked, [&] {
        handled.reached();
        ++toShow;
    });
    const double load = velm4bench::loadAverage();
    for (auto _ : state) {
        const std::clock_t cpu = std::clock();
        const long hostFrames = s.runner.frameCount();
        frames.start();
        Clicker clicker(box, clickPoint(box), std::chrono::milliseconds(500), [&] {
            handled.posted();
            shown.posted();
        });
        runEventLoop(runSeconds * 1000);
        state.counters["fps"] = frames.perSecond();
        state.counters["host_fps"] = double(s.runner.frameCount() - hostFrames) / runSeconds;
        state.counters["cpu_s"] = double(std::clock() - cpu) / CLOCKS_PER_SEC;
        clicker.stop();
    }
    QObject::disconnect(swapped);
    QObject::disconnect(clicked);
    state.counters["worst_gap_ms"] = frames.worstGapMs();
    state.counters["p99_gap_ms"] = velm4bench::percentile(frames.gapsMs(), 99);
    state.counters["input_wait_ms"] = handled.worstMs();
    state.counters["input_p50_ms"] = velm4bench::percentile(handled.waitedMs, 50);
    state.counters["input_shown_ms"] = shown.worstMs();
    state.counters["inputs"] = double(handled.waitedMs.size());
    state.counters["load"] = load;
    state.SetLabel(said.toStdString() + (bands512 ? ", 512 bands" : ", linear"));
    window->close();
    runEventLoop(300);
    if (s.clock->failed)
        state.SkipWithError("OpenGL stopped working");
}

void cases(benchmark::internal::Benchmark* b)
{
    for (int kind : {Waterfall3D, BSMix})
        for (const auto& [w, h] : {std::pair{800, 600}, std::pair{1600, 1200}})
            for (int bands : {0, 1})
                b->Args({kind, w, h, bands});
    b->ArgNames({"window", "w", "h", "bands512"})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_WindowRun)->Apply(cases);

} // namespace

int main(int argc, char** argv)
{
    const velmbench::OwnFolder ownFolder;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--run-seconds") == 0 && i + 1 < argc) {
            runSeconds = std::max(1, std::atoi(argv[i + 1]));
            for (int k = i; k + 2 <= argc; ++k)
                argv[k] = argv[k + 2];
            argc -= 2;
            break;
        }
    velmhost::keepFreedMemoryForReuse(); // as velmhost does
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Session::instance().reset(); // before Qt ends with the host
    velm4bench::InProcessHost::end();
    return 0;
}
