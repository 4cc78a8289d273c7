// The 10 ms step of ten open sound windows with every switch on (brain-switch
// selection, volume and rate): it must stay far below its period (10 ms).
#include "NQDrawerSound/NQSoundController.h"
#include "NQDrawerSound/SoundWindows.h"
#include "platform/media/MediaPlayer.h"
#include "tests/support/MediaFixtures.h"
#include "bench/support/OwnFolder.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <vector>

using namespace studio;

namespace {

// Times one timerStep() of every sound controller gathered from the opened windows. main opens the
// windows on one folder of eight generated sounds, switches the controls on and fills this list
// before the benchmarks run, since an empty list would leave the loop nothing to time. The list
// only borrows the controllers.
std::vector<NQSoundController*> g_windows;

void BM_TenSoundWindowsStep(benchmark::State& state)
{
    for (auto _ : state) {
        for (NQSoundController* c : g_windows)
            c->timerStep();
    }
    state.SetLabel("ten windows per step");
}
BENCHMARK(BM_TenSoundWindowsStep)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    const velmbench::OwnFolder ownFolder;
    // Must precede the QApplication, which picks its platform plug-in as it is constructed;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::media::setAudioOutput(platform::media::AudioOutput::Fake);
    wireMediaWindows();
    // Deletes the folder and its sounds when main returns, after the windows have been told to
    // close.
    QTemporaryDir dir;
    std::vector<std::string> paths;
    for (int i = 0; i < 8; ++i) {
        paths.push_back(dir.path().toStdString() + "/s" + std::to_string(i) + ".wav");
        velmtest::makeWav(paths.back(), 3);
    }
    for (int k = 0; k < kSoundWindows; ++k) {
        QWidget* w = openSoundFolder(dir.path().toStdString(), paths);
        // A null window yields an empty list and adds no controller, so the step then covers fewer
        // windows.
        for (QObject* o : w ? w->findChildren<QObject*>() : QList<QObject*>())
            if (auto* c = dynamic_cast<NQSoundController*>(o)) {
                c->setUseBSON(1);
                c->setVolumeControl(1);
                c->setSpeedControl(1);
                c->movieStop = 0; // a chosen sound plays: the selection waits for its end
                g_windows.push_back(c);
            }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Closed here while the QApplication and the sound folder still exist; both are destroyed as
    // main returns.
    for (NQSoundController* c : g_windows)
        if (c->window())
            c->window()->close();
    return 0;
}
