// Consumers on other threads read the results while the analysis runs and the
// FFT size changes; every read must see whole, in-range data.
#include "AnalysisTestSupport.h"
#include "studio/analysis/Rawwave.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace studio {
namespace {

using namespace studio::testkit;

TEST(Concurrency, ReadersQueriesAndSizeChangesDuringTicks)
{
    resetAnalysis();
    for (int b = 1; b <= 4; ++b) fillChannel(b, sine(20 * 120.0 / 256.0, 1000)); // 9.375 Hz
    NQFFT& fft = NQFFT::sharedNQFFT();
    calculationSelectX = 1;
    AverageTime = 5;
    std::atomic<bool> stop{false};
    std::atomic<int> badPeaks{0};

    std::vector<std::thread> threads;
    threads.emplace_back([&] { // the analysis
        while (!stop) fft.timerUpdate();
    });
    threads.emplace_back([&] { // the FFT pane switching sizes
        for (int round = 0; round < 40; ++round) {
            const int bits = 7 + round % 4;
            fftp = 1 << bits;
            fftpX = bits;
            NQFFT::fftinit(bits, "nrbmt"[round % 5]);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    for (int source = 0; source < 4; ++source) {
        threads.emplace_back([&, source] { // outputs and MIDI
            while (!stop) {
                const float v = fft.peakFFTband(source, 8.0f, 11.9f, 1);
                const float f = peakFFTbandF();
                if (v < 0.0f || f < 0.0f || f > 60.0f) ++badPeaks;
                fft.peakFFTband(source, 0.0f, 1000.0f, 0);
                for (const PeakPair& p : fft.peaks(source))
                    if (p.frequency < 0.0f || p.frequency > 60.0f) ++badPeaks;
            }
        });
    }
    threads.emplace_back([&] { // coherence readers and the raw wave
        while (!stop) {
            fft.CoherenceM(fftp.load(), 20);
            fft.peakAVCoherenceBand(4, 0.0f, 60.0f, 1);
            getARawwave(ploop.load());
            getERawwave(ploop.load());
        }
    });
    threads[1].join();
    stop = true;
    for (size_t i = 0; i < threads.size(); ++i)
        if (i != 1) threads[i].join();

    EXPECT_EQ(badPeaks.load(), 0);
    // Settled at one size (1024 points), the analysis agrees with the signal again.
    fft.timerUpdate();
    EXPECT_FLOAT_EQ(fft.peaks(0)[0].frequency, 9.375f);
}

} // namespace
} // namespace studio
