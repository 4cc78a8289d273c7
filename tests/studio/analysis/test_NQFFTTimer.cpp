// The analysis runs by itself once the engine exists on a thread with an
// event loop.
#include "AnalysisTestSupport.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>

namespace studio {
namespace {

using namespace studio::testkit;

TEST(NQFFTTimer, TicksOnTheCreatingThreadsEventLoop)
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name};
    QCoreApplication app(argc, argv);
    ::testing::internal::CaptureStdout();
    // A worker without an event loop uses the engine first: no timer there.
    std::thread([] { NQFFT::sharedNQFFT(); }).join();
    resetAnalysis();
    NQFFT& fft = NQFFT::sharedNQFFT();
    fft.init(); // the start-up sequence's init: the timer starts on this thread
    fft.init(); // a second init starts no second timer
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("init FFT"), std::string::npos);
    EXPECT_EQ(out.find("init FFT"), out.rfind("init FFT"));

    fillChannel(1, sine(20 * binWidth(), 1000));
    EXPECT_EQ(fft.peaks(0)[0].value, 0.0f);
    // Run the loop until the timer has analysed the new signal (bounded).
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (fft.peaks(0)[0].value > 0.0f) app.quit();
    });
    poll.start(5);
    QTimer::singleShot(5000, &app, &QCoreApplication::quit);
    app.exec();
    EXPECT_FLOAT_EQ(fft.peaks(0)[0].frequency, 20 * 120.0f / 256.0f);
    fft.stopTimer();
}

} // namespace
} // namespace studio
