// How long a start holds velmhost's window thread, seen as a user sees it:
// how late the --control items timed at 1, 2 and 3 s act (by the wall clock
// velmhost prints with --print-action-times). Each iteration runs velmhost in
// a process of its own, fed by eegsim, in a home of its own:
//   SavedGraphWindows: a preferences file that names the preferences, raw
//     wave, bar graph, 3D waterfall and BS mix waterfall windows (saved by a
//     first run, outside the timing), restored by the start;
//   VideoMixerNewHome: Window > Video Mixer at 0.5 s with nothing cached
//     (the media framework scans its plug-ins first).
// Counters: "worst_late_s" the latest any control acted after its time,
// "mean_late_s" the mean over the controls, "longest_turn_s" the longest
// single turn of velmhost's window thread (one event handled) in any run,
// which velmhost reports with --print-action-times. Run under an X server
// with GLX:
//   xvfb-run -a -s "-screen 0 1280x1024x24 +extension GLX" build/bin/bench_startup_hold
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

const QString kBin = QStringLiteral(VELM4_BINARY_DIR "/bin/");
const QString kAnalyzer = QStringLiteral(VELM4_SOURCE_DIR "/host/compositions/analyzer.json");
const QString kPlugins = QStringLiteral(VELM4_BINARY_DIR "/plugins");

struct Home {
    QTemporaryDir dir;
    QProcess sim;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();

    Home()
    {
        for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            env.insert(v, dir.filePath(v));
        env.remove("GST_REGISTRY");
        env.remove("MESA_SHADER_CACHE_DIR");
        QDir().mkpath(dir.filePath("devices"));
        sim.start(kBin + "eegsim", {"--kind", "0", "--dir", dir.filePath("devices"), "--name", "Wendr1"});
        sim.waitForStarted();
        for (int i = 0; i < 1200 && !QFile::exists(dir.filePath("devices/cu.Wendr1")); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~Home()
    {
        sim.terminate();
        if (!sim.waitForFinished(5000))
            sim.kill();
        sim.waitForFinished();
    }
    QByteArray run(QStringList args, double seconds)
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(kBin + "velmhost", QStringList{kAnalyzer, "--plugins", kPlugins, "--device-dir",
                                               dir.filePath("devices"), "--seconds", QString::number(seconds)} +
                                       args);
        p.waitForFinished(240000);
        return p.readAllStandardOutput();
    }
};

QStringList timedControls()
{
    QStringList args{"--print-action-times"};
    for (const char* at : {"1", "2", "3"})
        args << "--control" << QStringLiteral("velmhost \u2014 analyzer.json/text=%1@%1").arg(at);
    return args;
}

struct Lateness {
    double worst = 0, sum = 0, longestTurn = 0;
    int n = 0;
    void into(benchmark::State& state) const
    {
        state.counters["worst_late_s"] = worst;
        state.counters["mean_late_s"] = n ? sum / n : 0;
        state.counters["longest_turn_s"] = longestTurn;
    }
};

void report(benchmark::State& state, const QByteArray& out, Lateness& l)
{
    const QRegularExpression turn(R"(velmhost: the longest turn of the window thread took (\d+\.\d{3}) s)");
    if (const auto m = turn.match(QString::fromUtf8(out)); m.hasMatch())
        l.longestTurn = std::max(l.longestTurn, m.captured(1).toDouble());
    double& worst = l.worst;
    double& sum = l.sum;
    int& n = l.n;
    const QRegularExpression said(
        R"(velmhost: at (\d+\.\d{3}) s \((\d+\.\d{3}) s of wall time since the first frame began\): --control)");
    for (auto m = said.globalMatch(QString::fromUtf8(out)); m.hasNext();) {
        const auto one = m.next();
        const double late = one.captured(2).toDouble() - one.captured(1).toDouble();
        worst = std::max(worst, late);
        sum += late;
        ++n;
    }
    if (n == 0)
        state.SkipWithError("no control acted");
}

void BM_SavedGraphWindows(benchmark::State& state)
{
    Lateness l;
    for (auto _ : state) {
        state.PauseTiming();
        Home home;
        home.run({"--menu", "Window/Preferences/Device@0.2", "--menu", "Window/Raw Wave@0.3", "--menu", "Window/Bar Graph@0.6", "--menu", "Window/3D Waterfall@0.9",
                  "--menu", "Window/BS Mix Waterfall@1.2", "--menu", "Window/Preferences/Save Preferences@3",
                  "--control", "Are you sure to save a preference file as current setup ?/OK@3.5"},
                 5);
        state.ResumeTiming();
        report(state, home.run(timedControls(), 5), l);
    }
    l.into(state);
}

void BM_VideoMixerNewHome(benchmark::State& state)
{
    Lateness l;
    for (auto _ : state) {
        state.PauseTiming();
        Home home;
        state.ResumeTiming();
        report(state, home.run(QStringList{"--menu", "Window/Video Mixer@0.5"} + timedControls(), 5), l);
    }
    l.into(state);
}

BENCHMARK(BM_SavedGraphWindows)->Iterations(3)->Unit(benchmark::kSecond);
BENCHMARK(BM_VideoMixerNewHome)->Iterations(3)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "bench_startup_hold: needs an X server with GLX (run under xvfb-run)\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
