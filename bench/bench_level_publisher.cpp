// One level-publisher tick at its fastest rate (10 ms) with everything
// switched on and every value changed since the last tick: 8 peak symbols and
// the count and frequency of 9 switches of 10 sources, 188 levels posted on
// the session bus. The evaluation requests are left out (the BS mix window
// counts as shown), so this is the publishing itself. Run under
// dbus-run-session; the tick should take at most half the 10 ms period.
#include "platform/foundation/DistributedNotificationCenter.h"
#include "studio/analysis/NQ3DSpectrum.h"
#include "studio/analysis/NQFFT.h"
#include "studio/outputs/LevelPublisher.h"
#include "studio/shell/NQAppController.h"
#include "studio/waterfall/NQ3DSpectrumGLView.h"
#include "bench/support/OwnFolder.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace {

void fill(float base)
{
    using namespace studio;
    {
        std::lock_guard lock(NQFFT::resultsMutex());
        for (studio::PeakPair* p : {peakFFTA, peakFFTB, peakFFTD, peakFFTE}) {
            p[0].value = base + 1.0f;
            p[0].frequency = base + 2.0f;
        }
    }
    for (int s = 0; s < 10; ++s) {
        std::lock_guard lock(NQ3DSpectrum::blockMutex(s));
        BrainSwitchResultBlock& b = s < 4 ? peakSWfftCount[s] : peakSWcoherenceCount[s];
        for (int n = 0; n < 9; ++n) {
            b.marker[n][0].value = base + static_cast<float>(n);
            b.marker[n][0].frequency = base + static_cast<float>(s);
        }
    }
}

void BM_LevelPublisherTick(benchmark::State& state)
{
    using namespace studio;
    if (!platform::foundation::DistributedNotificationCenter::defaultCenter().isConnected()) {
        state.SkipWithError("no session bus (run under dbus-run-session)");
        return;
    }
    NQAppController::sharedNQAppController();
    NQFFT::sharedNQFFT();
    ShowWindow3DWaterFallBS = 1;
    PublishAllX = 1;
    LRVX = LRFX = LRV2X = LRF2X = 1;
    {
        std::lock_guard lock(serialOutputMutex);
        for (int s = 0; s < 10; ++s) {
#define VELM4_ON(n) BS##n##XA[s] = 1;
            VELM4_SWITCH_FAMILY(VELM4_ON)
#undef VELM4_ON
        }
    }
    float base = 1.0f;
    const long before = levelPublisherStats().levelsSent;
    for (auto _ : state) {
        state.PauseTiming();
        base += 100.0f;
        fill(base);
        state.ResumeTiming();
        needupdateNotification();
    }
    state.counters["levels/tick"] = static_cast<double>(levelPublisherStats().levelsSent - before) /
                                    static_cast<double>(state.iterations());
}

} // namespace

BENCHMARK(BM_LevelPublisherTick)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    const velmbench::OwnFolder ownFolder;
    QCoreApplication app(argc, argv);  // the session bus connection
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
