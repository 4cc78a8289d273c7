// One tick of the serial text output at its fastest rate (10 ms): the raw
// report with 1024 new samples of CH1 and CH2, the coherence report, the
// nine-band rhythm report (18 band transforms at fftp 256) and all 90 switch
// strings, written to a pipe that a thread drains. The tick should take at
// most a tenth of the 10 ms period.
#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/PortSettings.h"
#include "studio/analysis/NQFFT.h"
#include "studio/outputs/SerialReports.h"
#include "studio/outputs/SwitchStringOutput.h"
#include "studio/shell/NQAppController.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr long kStoreSamples = 20000;

void BM_SerialOutputTick(benchmark::State& state)
{
    using namespace studio;
    NQAppController::sharedNQAppController();  // start-up values first
    SampleSpeed = 120;
    fftp = 256;
    fftpX = 8;
    NQFFT::sharedNQFFT();
    NQFFT::fftinit(8, 'n');
    auto& store = NQSerialPort::sharedNQSerialPort();
    store.initMalloc(kStoreSamples);
    for (int b = 1; b <= 2; ++b)
        for (long i = 0; i <= kStoreSamples; ++i)
            store.putIntToBuffer(b, i, static_cast<int32_t>(600.0 * std::sin(0.5 * b * static_cast<double>(i))));

    int fd[2];
    if (::pipe2(fd, O_CLOEXEC) != 0) {
        state.SkipWithError("no pipe");
        return;
    }
    std::atomic<bool> done{false};
    std::thread reader([&] {
        char buf[65536];
        while (::read(fd[0], buf, sizeof buf) > 0) {
        }
        done = true;
    });
    fileDescriptor5 = fd[1];
    openPort5 = 1;
    DelayTimeSendStringX = 0;
    SerialOutX = 1;
    OptionOutputSendRawdataX = 1;
    OptionOutputSendCoherenceX = 1;
    OptionOutputSendLRCoherenceX = 1;
    OptionBrainRhythmFormatX = 1;
    OptionOutputFormatX = 2;
    {
        std::lock_guard lock(serialOutputMutex);
        for (int s = 0; s < kSwitchSources; ++s) {
#define VELM4_ON(n) OptionOutputSendBS##n##X[s] = 1; BS##n##ConditionX[s] = 2; OptionOutputSendBS##n##Xint[s] = -1;
            VELM4_SWITCH_FAMILY(VELM4_ON)
#undef VELM4_ON
        }
    }
    long P = 1024;
    for (auto _ : state) {
        P = P + 1024 < kStoreSamples ? P + 1024 : 1024;
        ploopZA = static_cast<int>(P - 1024);
        ploop = static_cast<int>(P);
        needupdateSerialOutNotification();
    }
    openPort5 = 0;
    ::close(fd[1]);
    reader.join();
    ::close(fd[0]);
}

} // namespace

BENCHMARK(BM_SerialOutputTick)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
