// The BS mix window: its view's camera and input, the controller's tables,
// and the nib loaded under Xvfb with its controls driven.
#include "BsmixGLTest.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/TypeTextHere.h"
#include "platform/appkit/Controls.h"
#include "platform/foundation/NotificationCenter.h"
#include "studio/analysis/NQ3DSpectrum.h"
#include "studio/shell/VelmStudioPlugIn.h"
#include "studio/waterfall/NQ3DSpectrumAppController.h"
#include "studio/waterfall/NQ3DSpectrumGLView.h"
#include "studio/waterfall/NQ3DSpectrumGLWidget.h"
#include "studio/waterfall/NQ3DSpectrumLabels.h"
#include "studio/waterfall/NQ3DSpectrumScene.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>

#include <thread>

#include <gtest/gtest.h>

using namespace studio;

namespace {

TEST(BSMixWindowTables, StartFrequencySpeedsSpheresAndDisplayLists)
{
    struct Start {
        float hz;
        int bin, shown;
    };
    for (const Start s : {Start{10, 21, 10}, Start{30, 64, 30}, Start{1000, 64, 29}, Start{-5, 0, 0}}) {
        const StartBin b = startFrequencyBin(s.hz, 256, 120);
        EXPECT_EQ(b.bin, s.bin) << s.hz;
        EXPECT_EQ(b.shownHz, s.shown) << s.hz;
    }
    EXPECT_EQ(rowStepOfSpeed(3, 256), 32);
    for (int v : {0, 1, 2})
        EXPECT_EQ(rowStepOfSpeed(v, 120), 4);
    EXPECT_EQ(rowStepOfSpeed(10, 120), 0);
    EXPECT_EQ(labelSphereAt(400, 300, 800, 600), 5);
    EXPECT_EQ(labelSphereAt(200, 300, 800, 600), 3);
    EXPECT_EQ(labelSphereAt(600, 300, 800, 600), 4);
    EXPECT_EQ(labelSphereAt(0, 0, 800, 600), 0);
    EXPECT_EQ(displayListFor(0).at(4), "CH 1 Play only");
    EXPECT_EQ(displayListFor(2).at(11), "Coherence CH2 & CH3");
    EXPECT_EQ(displayListFor(2).at(12), "LR Brain, Heart & Coherence");
    EXPECT_EQ(displayListFor(7).size(), 14);
}

class BSMixView : public bsmixtest::BsmixGLTest {
protected:
    void SetUp() override
    {
        BsmixGLTest::SetUp();
        setPauseX = 1;
        view.drawRect(800, 600);
        settle();
    }
    void TearDown() override
    {
        setPauseX = 0;
        BsmixGLTest::TearDown();
    }
    void settle()
    {
        for (int i = 0; i < 11; ++i)
            view.drawRect(800, 600);
    }
    NQ3DSpectrumGLView view;
};

TEST_F(BSMixView, FirstFrameSetsUpOnceAndGlidesToThePreset)
{
    EXPECT_FALSE(view.initGLPending());
    EXPECT_EQ(view.displayUnnMode, 3);
    view.setDemoNumber(2); // "CH 1": camera column 4
    settle();
    const NQ3DSpectrumGLView::Camera from{view.sphi, view.stheta, view.Xposition, view.Yposition, view.sdepth};
    view.setResetPositionX(2);
    const float target[5] = {0, 86.25f, -32, -4, 110};
    for (int k = 0; k < 10; ++k) {
        const NQ3DSpectrumGLView::Camera c = view.frameCamera();
        EXPECT_NEAR(c.stheta, from.stheta + k * (target[1] - from.stheta) / 10, 1e-3) << "frame " << k;
        EXPECT_NEAR(c.sdepth, from.sdepth + k * (target[4] - from.sdepth) / 10, 1e-3) << "frame " << k;
    }
    EXPECT_FLOAT_EQ(view.sphi, target[0]);
    EXPECT_FLOAT_EQ(view.stheta, target[1]);
    EXPECT_FLOAT_EQ(view.Xposition, target[2]);
    EXPECT_FLOAT_EQ(view.Yposition, target[3]);
    EXPECT_FLOAT_EQ(view.sdepth, target[4]);
}

TEST_F(BSMixView, DragsKeysAndTheWheelMoveTheCamera)
{
    const float sphi = view.sphi;
    view.mouseDown(100, 100);
    view.drawRect(800, 600);
    view.mouseDragged(140, 100);
    view.drawRect(800, 600);
    view.mouseUp();
    EXPECT_FLOAT_EQ(view.sphi, sphi + 10);

    view.setMoveModeX(2);
    const float depth = view.sdepth;
    view.mouseDown(100, 100);
    view.drawRect(800, 600);
    view.mouseDragged(100, 140);
    view.drawRect(800, 600);
    view.mouseUp();
    EXPECT_FLOAT_EQ(view.sdepth, depth + 4);

    const float y = view.Yposition;
    view.getKey(126, false);
    EXPECT_FLOAT_EQ(view.Yposition, y + 1);
    view.getKey(126, true);
    EXPECT_FLOAT_EQ(view.sdepth, depth + 3);

    view.aperture = 40;
    view.scrollWheel(1);
    EXPECT_NEAR(view.aperture, 39.8, 1e-6);
    view.aperture = 0;
    view.scrollWheel(1);
    EXPECT_NEAR(view.aperture, 0.1, 1e-9);
}

TEST_F(BSMixView, DisplaysSetTheirFieldsAndToggleRows)
{
    view.setDemoNumber(7);
    EXPECT_EQ(view.shapeChange.load(), 7);
    EXPECT_EQ(view.viewModeX, 9);
    view.setDemoNumber(0);
    for (auto& row : displayModeX)
        row[1] = 0;
    view.didplayMode(1, 1);
    for (int r = 0; r < 12; ++r)
        EXPECT_EQ(displayModeX[r][1].load(), r == 4 ? 0 : 1) << "row " << r;
    initbrainSWX();
    view.setDemoNumber(12);
    view.setVELMchBS(2, 1);
    for (int r = 0; r < 10; ++r) {
        const bool shown = r == 0 || r == 1 || r == 2 || r == 4 || r == 6 || r == 7;
        EXPECT_EQ(brainSWX[r].show(3), shown ? 1 : 0) << "record " << r;
    }
    for (auto& row : displayModeX)
        for (int t = 0; t < 12; ++t)
            row[t] = (t == 0 || t == 1 || t == 5 || t == 9 || t == 11) ? 1 : 0;
}

// The nib, loaded as the shell does, with its controls driven.
class BSMixWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        setPauseX = 1;
        DeviceConfig = 3;
        selectXCHNX = 0;
        window = NQ3DSpectrumAppController::openWindow(nullptr);
        ASSERT_NE(window, nullptr);
        // The controller has no meta-object of its own: find it by name.
        controller = dynamic_cast<NQ3DSpectrumAppController*>(window->findChild<QObject*>("NQ3DSpectrumAppController"));
        ASSERT_NE(controller, nullptr);
        QTest::qWait(100);
    }
    void TearDown() override
    {
        if (window)
            window->close();
        QApplication::processEvents();
        setPauseX = 0;
        DeviceConfig = 1;
    }
    QWidget* window = nullptr;
    NQ3DSpectrumAppController* controller = nullptr;
};

TEST_F(BSMixWindow, OpensCountsAndClosesOnTheNotificationFromAnotherThread)
{
    EXPECT_EQ(window->windowTitle(), "WaterfallBS Window");
    EXPECT_EQ(Open3DWaterFallBS.load(), 1);
    EXPECT_EQ(ShowWindow3DWaterFallBS.load(), 1);
    auto* popup = window->findChild<QComboBox*>("popup");
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->count(), 14);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !controller->shownView().initGLPending(); }, 3000))
        << "the shown view drew its first frame";

    // A second window: closing one keeps the evaluation with the windows.
    QWidget* second = NQ3DSpectrumAppController::openWindow(nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Open3DWaterFallBS.load(), 2);
    second->close();
    QApplication::processEvents();
    EXPECT_EQ(Open3DWaterFallBS.load(), 1);
    EXPECT_EQ(ShowWindow3DWaterFallBS.load(), 1);

    std::thread poster([] {
        platform::foundation::NotificationCenter::defaultCenter().postNotificationName(
            WaterfallBSCloseWindowNotification);
    });
    poster.join();
    EXPECT_TRUE(QTest::qWaitFor([] { return Open3DWaterFallBS.load() == 0; }, 2000));
    EXPECT_EQ(ShowWindow3DWaterFallBS.load(), 0);
    window = nullptr;
}

TEST_F(BSMixWindow, DisplayPopupAndControlsDriveTheView)
{
    auto* popup = window->findChild<QComboBox*>("popup");
    ASSERT_NE(popup, nullptr);
    const auto choose = [](QComboBox* box, int i) {
        box->setCurrentIndex(i);
        emit box->activated(i);
    };
    choose(popup, 7);
    NQ3DSpectrumGLView& view = controller->shownView();
    EXPECT_EQ(view.shapeChange.load(), 7);
    EXPECT_EQ(view.viewModeX, 9);
    EXPECT_EQ(selectXCHNX.load(), 7);

    SampleSpeed = 256;
    controller->select2(nullptr); // no sender: nothing selected
    auto* popup2 = window->findChild<QComboBox*>("popup2");
    ASSERT_NE(popup2, nullptr);
    choose(popup2, 3);
    EXPECT_EQ(tploop.load(), 32);
    SampleSpeed = 120;
    choose(popup2, 1);
    EXPECT_EQ(tploop.load(), 4);

    testing::internal::CaptureStderr();
    controller->selectX3(11);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Invalid item"), std::string::npos);

    // A fixed alpha stops an animation.
    controller->selectX3(7);
    EXPECT_EQ(controller->AlphaAnime3D, 1);
    controller->selectX3(3);
    EXPECT_EQ(controller->AlphaAnime3D, 0);

    // Out-of-range displays select nothing.
    controller->selectX(14);
    EXPECT_EQ(selectXCHNX.load(), 7);

    // setshowBSall in a combined display writes no record.
    initbrainSWX();
    choose(popup, 12);
    controller->setshowBSall(1);
    EXPECT_EQ(brainSWX[9].show(1), 0);
    EXPECT_EQ(brainSWX[0].show(1), 1) << "the displayed records through the view";
    initbrainSWX();

    // Without a media browser the texture reload is undone.
    EXPECT_FALSE(controller->LoadTextuerX(0));
    EXPECT_EQ(reloadTexture.load(), 0);
    EXPECT_EQ(LoadTextuerF.load(), 0);
    window = nullptr; // the reload closed it
}

TEST_F(BSMixWindow, TicksAnimateOncePerFrameTimeHoweverManyControllersRun)
{
    controller->selectX3(7);
    W3DAlphaValue = 0.5f;
    delta3D = 0.01f;
    // Three ticks back to back fall within one 1/30 s: at most one step.
    const float before = W3DAlphaValue;
    controller->timerUpdateX();
    NQ3DSpectrumAppController::sharedNQ3DSpectrumAppController().timerUpdateX();
    controller->timerUpdateX();
    EXPECT_LE(W3DAlphaValue.load() - before, 0.0101f);
    const float mid = W3DAlphaValue;
    controller->timerUpdateX(true);
    EXPECT_NEAR(W3DAlphaValue.load(), mid + 0.01f, 1e-5) << "an update request runs whole";
    controller->selectX3(2);
    W3DAlphaValue = 1.0f;
}

} // namespace
