// No device: the EEG test-signal item fills the store and the patch's
// outputs follow it while the host runs the composition.
#include "host/CompositionRunner.h"
#include "platform/serial/SerialPorts.h"
#include "studio/shell/NQAppController.h"
#include "studio/shell/VelmStudioPlugIn.h"

#include <gtest/gtest.h>
#include "tests/support/WindowTestMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <string>

using platform::qc::Value;

// Runs the plug-in in a headless composition and checks that the built-in alpha wave alone drives
// its outputs. The serial device folder is pointed at an empty directory before the plug-in
// exists, then the patch is handed to the runner, its inputs are set and one frame is rendered.
// After that the shared controller switches the test wave on, frames run for a while, and the
// outputs are read from the patch.
TEST(VelmStudioTestSignal, OutputsFollowTheTestWave)
{
    QTemporaryDir noDevices;
    platform::serial::setDeviceDir(noDevices.path().toStdString());

    velmhost::CompositionRunner runner;
    QString error;
    ASSERT_TRUE(runner.initializeGL(&error)) << error.toStdString();
    auto patch = std::make_unique<studio::VelmStudioPlugIn>();
    patch->applyPortDefaults();
    runner.addPatch("studio", std::move(patch));
    ASSERT_TRUE(runner.setInput("studio", "inputPortON", Value(true), &error)) << error.toStdString();
    ASSERT_TRUE(runner.setInput("studio", "inputAutoPlay", Value(true), &error));
    ASSERT_TRUE(runner.addToggle({"studio", "inputUpdate"}, 30, &error)) << error.toStdString();
    ASSERT_TRUE(runner.renderFrame());

    studio::NQAppController::sharedNQAppController().setAlphaSinWave();
    QElapsedTimer clock;
    clock.start();
    // Runs on wall-clock time: 1500 ms with a 16 ms sleep per pass gives at most 94 frames. No Qt
    // event loop is running here, so processEvents is what delivers timers and queued events
    // between frames.
    while (clock.elapsed() < 1500) {
        ASSERT_TRUE(runner.renderFrame());
        QCoreApplication::processEvents();
        QThread::msleep(16);
    }
    // Ownership moved to the runner in addPatch, so the plug-in has to be looked up again by its
    // patch name.
    auto* p = runner.patch("studio")->plugIn.get();
    // inputPortON was set to true, yet the output stays false because no port could be opened.
    EXPECT_FALSE(std::get<bool>(p->valueForOutputKey("outputportON")));
    const double alpha = std::get<double>(p->valueForOutputKey("outputalphaPeak"));
    EXPECT_GT(alpha, 0.0);
    for (const char* k : {"outputeyePeak", "outputdeltaPeak", "outputthetaPeak", "outputlowbetaPeak",
                          "outputmidbetaPeak", "outputhighbetaPeak", "outputgammaPeak", "outputacPeak"})
        EXPECT_LT(std::get<double>(p->valueForOutputKey(k)), alpha) << k;
    EXPECT_NEAR(std::get<double>(p->valueForOutputKey("outputPeakF")), 10.0, 1.0);
    EXPECT_GT(std::get<unsigned>(p->valueForOutputKey("outputploopcount")), 0u); // playback moves on
    runner.stop();
}

int main(int argc, char** argv)
{
    return velm4test::runWindowTests(argc, argv, false);
}
