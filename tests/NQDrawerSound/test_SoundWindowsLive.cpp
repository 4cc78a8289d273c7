// A sound window in brain-switch mode on a live device: eegsim plays a
// 10 Hz and a 21 Hz tone, the analyzer starts as the patch starts it, and
// switches BS4 (8..12 Hz) and BS7 (20..30 Hz) choose the rows of their bands.
#include "NQDrawerSound/NQSoundController.h"
#include "NQDrawerSound/SoundSelection.h"
#include "NQDrawerSound/SoundWindows.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "platform/media/MovieView.h"
#include "platform/qc/QCPlugInContext.h"
#include "studio/analysis/BrainSwitchTable.h"
#include "studio/analysis/NQ3DSpectrum.h"
#include "studio/shell/VelmStudioPlugIn.h"
#include "tests/support/EegsimProcess.h"
#include "tests/support/MediaFixtures.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QOpenGLContext>
#include <QTemporaryDir>

#include <cstdio>

using namespace studio;

TEST(SoundWindowsLive, BrainSwitchBandsOfTheDeviceChooseTheRows)
{
    velmtest::DeviceFolder devices;
    // The simulator puts its device into the temporary folder, so the folder is made first. An
    // empty ttyPath means that no device came up.
    velmtest::Eegsim sim({"--kind", "0", "--dir", devices.path, "--name", "Wendr1", "--channels", "10:40,21:40"});
    ASSERT_FALSE(sim.ttyPath.empty());

    // Declared after the simulator, so it is destroyed before it, while the device still exists.
    VelmStudioPlugIn patch;
    patch.applyPortDefaults();
    patch.setValueForInputKey("inputPortON", platform::qc::Value(true));
    QOpenGLContext gl;
    platform::qc::QCPlugInContext ctx(&gl, QRectF(0, 0, 64, 64));
    ASSERT_TRUE(patch.startExecution(&ctx));
    for (int k : {4, 7}) {
        brainSWX[0].setPL(k, 5.0f);
        brainSWX[0].setPH(k, 1000.0f);
    }
    brainSWX[0].setFL(4, 8.0f);
    brainSWX[0].setFH(4, 12.0f);
    brainSWX[0].setFL(7, 20.0f);
    brainSWX[0].setFH(7, 30.0f);

    QTemporaryDir dir;
    std::vector<std::string> paths;
    // Eight files give each of the eight bands one row, so the expected row is the band's index: 3
    // for 10 Hz and 6 for 21 Hz.
    for (int i = 0; i < 8; ++i) {
        paths.push_back(dir.path().toStdString() + "/row" + std::to_string(i) + ".wav");
        ASSERT_TRUE(velmtest::makeWav(paths.back(), 3, 300 + 50 * i));
    }
    NQSoundController* c = nullptr;
    QWidget* w = openSoundFolder(dir.path().toStdString(), paths);
    ASSERT_TRUE(w);
    for (QObject* o : w->findChildren<QObject*>())
        if (!c)
            c = dynamic_cast<NQSoundController*>(o);
    ASSERT_TRUE(c);
    c->setUseBSON(1);
    c->setSoundBrainNumber(0);

    // The window's own 10 ms step evaluates at every sound boundary.
    const auto rowOf = [&](int sw) {
        // Runs the patch and the event loop by turns until the window has settled on the band of
        // switch sw, then returns the selected row. After 20 s it gives up and returns the row
        // reached so far, so a failure shows in the caller's check.
        c->setSoundPFCNumber(sw);
        QElapsedTimer t;
        t.start();
        double time = 0;
        while (t.elapsed() < 20000) {
            patch.execute(&ctx, time += 0.03, {});
            // Marks the playing sound as ended on every pass, so the window may choose again
            // without waiting for a real end.
            c->movieStop = 1;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 30);
            // Settled: the switch counts the tone and the window took its band.
            const BrainSwitchResultBlock b = NQ3DSpectrum::resultBlock(0);
            // Band 0 is left out because it would also match while neither side has found a band
            // yet.
            if (b.count(sw) >= 3 && c->BSpeakFrequencyZ == rhythmBandOfFrequency(b.frequency(sw)) &&
                c->BSpeakFrequencyZ != 0)
                break;
        }
        std::printf("BS%d: count %g at %g Hz\n", sw, NQ3DSpectrum::resultBlock(0).count(sw),
                    NQ3DSpectrum::resultBlock(0).frequency(sw));
        return c->selectedRowX;
    };
    EXPECT_EQ(rowOf(4), 3);
    EXPECT_EQ(c->bandFlag[3], 1);
    EXPECT_EQ(c->currentFileName(), "row3.wav");
    // Clears the band found for switch 4, so the second wait can end only after the window has
    // evaluated again.
    c->BSpeakFrequencyZ = 0;
    EXPECT_EQ(rowOf(7), 6);
    EXPECT_EQ(c->currentFileName(), "row6.wav");
    EXPECT_TRUE(c->movieView()->isPlaying());
    w->close();
    patch.setValueForInputKey("inputPortON", platform::qc::Value(false));
    // One more pass lets the patch act on the closed port before the objects go.
    patch.execute(&ctx, 100, {});
}
