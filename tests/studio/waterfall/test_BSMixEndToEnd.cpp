// The BS mix scene on a live recording: eegsim streams 10 Hz on CH1 and
// 20 Hz on CH2 over a pseudo-terminal into the port the start-up opens, as
// velmhost starts the studio; the scene takes its history rows from the
// analysis while it draws.
#include "BsmixGLTest.h"

#include "NQSerialFFT/NQInputStream.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/PortSettings.h"
#include "NQSerialFFT/TypeTextHere.h"
#include "studio/analysis/NQ3DSpectrum.h"
#include "studio/analysis/NQFFT.h"
#include "studio/glkit/ColourMapEditions.h"
#include "studio/shell/SetDisplay.h"
#include "studio/shell/VELM4DrawAppDelegate.h"
#include "studio/shell/VelmStudioWiring.h"
#include "studio/waterfall/NQ3DSpectrumLabels.h"
#include "studio/waterfall/NQ3DSpectrumMesh.h"
#include "studio/waterfall/NQ3DSpectrumScene.h"
#include "tests/support/EegsimProcess.h"

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

using namespace studio;

namespace {

// Column of the largest sum over the newest `rows` rows of grid g, above the
// lowest bins (the signal's offset).
int ridgeColumn(int g, int rows)
{
    const NQ3DSpectrum& model = NQ3DSpectrum::sharedNQ3DSpectrum();
    int best = -1;
    double bestSum = 0;
    for (int c = 3; c < kBrainGridSide; ++c) {
        double sum = 0;
        for (int r = 0; r < rows; ++r)
            sum += model.gridValue(g, r, c);
        if (sum > bestSum) {
            bestSum = sum;
            best = c;
        }
    }
    return best;
}

class BSMixEndToEnd : public bsmixtest::BsmixGLTest {};

TEST_F(BSMixEndToEnd, RidgesOfALiveRecordingAtTheirColumns)
{
    if (!velmtest::haveEegsim())
        GTEST_SKIP() << "eegsim not built";
    velmtest::DeviceFolder devices;
    velmtest::Eegsim sim({"--kind", "0", "--battery", "6.0", "--dir", devices.path, "--name", "Wendr1", "--channels",
                          "10:50;20:30"});
    ASSERT_FALSE(sim.ttyPath.empty());

    // The studio's start-up as velmhost runs it, then the port search.
    wireVelmStudioHooks();
    VELM4DrawAppDelegate::sharedVELM4DrawAppDelegate().initAPstart(1);
    PortSettings::sharedPortSettings().setAutoPortON();
    ASSERT_EQ(openPort.load(), 1);
    ASSERT_EQ(setRecX.load(), 1);

    // Two seconds and a window of samples before the spectra settle.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ploop.load() < 2 * SampleSpeed.load() + 256 && std::chrono::steady_clock::now() < until)
        QTest::qWait(20);
    ASSERT_GE(ploop.load(), 2 * SampleSpeed.load() + 256);

    glViewport(0, 0, kSize, kSize);
    setColorX();
    NQ3DSpectrumMesh::shared().mainNewave();
    NQ3DSpectrum& model = NQ3DSpectrum::sharedNQ3DSpectrum();
    model.initPosition();
    // A mark in the newest row of CH1's grid: each row taken moves it down one.
    constexpr double kMark = -12345.0;
    model.setGridValue(kGridCH1, 0, kBrainGridSide - 1, kMark);
    BSMixSceneArgs a;
    a.oneBrain = 1;
    a.shapeC = 0;
    a.displayMode = 3;
    a.sph = 90;
    a.sthet = 45;
    a.Yposi = -40;
    a.sdept = 160;
    a.Viwe_Mode = 16;
    tploopBB = ploop.load();
    int due = 0;
    // Calls stop once half the grid is due: a loaded machine draws slower and
    // more rows fall due per call, but the mark must stay on the grid.
    for (int call = 0; call < 90 && due < kBrainGridSide / 2; ++call) {
        const int before = tploopBB.load();
        a.ImageNX = displayUnn(a);
        due += tploopBB.load() != before;
        QTest::qWait(8);
    }
    ASSERT_GT(due, 5);
    ASSERT_LT(due, kBrainGridSide) << "the mark must stay on the grid";
    EXPECT_EQ(model.gridValue(kGridCH1, due, kBrainGridSide - 1), kMark) << due << " rows due";

    const int rows = due;
    EXPECT_EQ(ridgeColumn(kGridCH1, rows), 21) << "10 Hz";
    const int ch2 = ridgeColumn(kGridCH2, rows);
    EXPECT_TRUE(ch2 == 42 || ch2 == 43) << "20 Hz at " << ch2;

    // Frames of the main displays over the live history, for review.
    show4sphere = 5;
    for (int d : {0, 2, 7, 12, 13}) {
        BSMixSceneArgs f = a;
        f.oneBrain = d == 0 ? 1 : 0;
        f.towBrain = d == 13 ? 1 : 0;
        f.shapeC = d == 12 || d == 13 ? 0 : d;
        f.Viwe_Mode = d >= 2 && d <= 11 ? 0 : 16;
        f.sdept = d >= 12 ? 260 : 160;
        selectXCHNX = d;
        displayUnn(f);
        glFinish();
        EXPECT_TRUE(fbo->toImage().save(QString("bsmix-live-display-%1.png").arg(d)));
    }
    show4sphere = 0;
    selectXCHNX = 0;

    PortSettings::sharedPortSettings().setoffSerialALL();
    NQInputStream::sharedNQInputStream().stopThreads();
    NQFFT::sharedNQFFT().stopTimer();
}

} // namespace
