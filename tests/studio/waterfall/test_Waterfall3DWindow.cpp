// The 3D waterfall window: the nib loaded as the shell does, its controls,
// the view's camera, keys and frame, opening and closing.
#include "BsmixGLTest.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/TypeTextHere.h"
#include "platform/foundation/NotificationCenter.h"
#include "studio/analysis/NQFFT.h"
#include "studio/shell/VelmStudioPlugIn.h"
#include "studio/waterfall/NQ2DSpectrum.h"
#include "studio/waterfall/NQ2DSpectrumAppController.h"
#include "studio/waterfall/NQ2DSpectrumGLView.h"
#include "studio/waterfall/NQ3DSpectrumGLView.h"
#include "studio/waterfall/TypedMarkers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <thread>

using namespace studio;

namespace {

void choose(QComboBox* box, int i)
{
    box->setCurrentIndex(i);
    emit box->activated(i);
}

class Waterfall3DWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        setPauseX = 1;
        DeviceConfig = 0;
        // The start-up requests (display 0, normal view, window colour) run
        // out on the window-less instance's first ticks, as at start-up.
        for (int i = 0; i < 3; ++i)
            NQ2DSpectrumAppController::sharedNQ2DSpectrumAppController().timerUpdateX();
        window = NQ2DSpectrumAppController::openWindow(nullptr);
        ASSERT_NE(window, nullptr);
        controller = dynamic_cast<NQ2DSpectrumAppController*>(
            window->findChild<QObject*>("NQ2DSpectrumAppController"));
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
        SampleSpeed = 120;
    }
    QWidget* window = nullptr;
    NQ2DSpectrumAppController* controller = nullptr;
};

} // namespace

TEST_F(Waterfall3DWindow, OpensOnTheOneChannelListAndClosesOnTheNotification)
{
    EXPECT_EQ(window->windowTitle(), "Waterfall Window");
    EXPECT_EQ(Open3DWaterFall.load(), 1);
    EXPECT_EQ(ShowWindow3DWaterFall.load(), 1);
    auto* popup = window->findChild<QComboBox*>("popup");
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->currentIndex(), 2);
    EXPECT_EQ(popup->currentText(), "CH 1");
    ASSERT_NE(controller->shownView(), nullptr);
    EXPECT_EQ(controller->shownView()->shapeChange, 2);

    // A second window closing keeps the flag while the first stays open.
    QWidget* second = NQ2DSpectrumAppController::openWindow(nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Open3DWaterFall.load(), 2);
    second->close();
    QApplication::processEvents();
    EXPECT_EQ(Open3DWaterFall.load(), 1);
    EXPECT_EQ(ShowWindow3DWaterFall.load(), 1);

    std::thread poster([] {
        platform::foundation::NotificationCenter::defaultCenter().postNotificationName(
            WaterfallCloseWindowNotification);
    });
    poster.join();
    EXPECT_TRUE(QTest::qWaitFor([] { return Open3DWaterFall.load() == 0; }, 2000));
    EXPECT_EQ(ShowWindow3DWaterFall.load(), 0);
    // Ticks after the close reach no freed controller.
    QTest::qWait(100);
    window = nullptr;
}

TEST_F(Waterfall3DWindow, SpeedViewAndStartFrequencyControls)
{
    struct Speed {
        int rate, tploop;
    };
    auto* popup2 = window->findChild<QComboBox*>("popup2");
    ASSERT_NE(popup2, nullptr);
    for (const Speed& s : {Speed{120, 16}, Speed{512, 64}}) {
        SampleSpeed = s.rate;
        choose(popup2, 3); // "X 1.25"
        EXPECT_EQ(tploop.load(), s.tploop);
        EXPECT_EQ(tlongE.load(), 3);
    }
    SampleSpeed = 120;
    fftp = 256;
    struct Start {
        const char* text;
        int bin;
        const char* shown;
    };
    auto* field = window->findChild<QLineEdit*>("StartFrequencyField");
    ASSERT_NE(field, nullptr);
    for (const Start& s : {Start{"2000", 64, "30"}, Start{"-5", 0, "0"}, Start{"10", 21, "10"}}) {
        field->setText(s.text);
        emit field->returnPressed();
        controller->sendTextStartFrequencyField();
        EXPECT_EQ(controller->shownView()->StartFrequencyXX, s.bin) << s.text;
        EXPECT_EQ(field->text(), s.shown);
    }
    controller->selectX3(4);
    EXPECT_FLOAT_EQ(W2DAlphaValue.load(), 0.6f);
    controller->selectX3(11); // "Invalid item": nothing changes
    EXPECT_FLOAT_EQ(W2DAlphaValue.load(), 0.6f);
    controller->selectX3(2);

    auto* flat = window->findChild<QAbstractButton*>("DrawModeX_2");
    ASSERT_NE(flat, nullptr);
    flat->click();
    EXPECT_EQ(controller->shownView()->displayUnnMode, 2);

    // Toggle boxes write the shown display's row; another display shows its own row.
    NQ2DSpectrumGLView::initDisplay();
    controller->selectX(3);
    auto* timeLines = window->findChild<QAbstractButton*>("setTimeline");
    ASSERT_NE(timeLines, nullptr);
    EXPECT_FALSE(timeLines->isChecked());
    timeLines->click();
    EXPECT_EQ(displayMode2DX[3][2], 1);
    EXPECT_EQ(displayMode2DX[4][2], 0);
    controller->selectX(4);
    EXPECT_FALSE(timeLines->isChecked());
    controller->selectX(3);
    EXPECT_TRUE(timeLines->isChecked());
}

TEST(Waterfall3DDisplay, DefaultsTogglesAndClearColour)
{
    NQ2DSpectrumGLView::initDisplay();
    for (const auto& row : displayMode2DX)
        for (int t = 0; t < 12; ++t)
            EXPECT_EQ(row[t], (t == 0 || t == 1 || t == 4 || t == 5 || t == 9) ? 1 : 0);
    EXPECT_FLOAT_EQ(NQ2DSpectrumGLView::getBackgroundColor(2), 0.897959f);
    EXPECT_FLOAT_EQ(NQ2DSpectrumGLView::getBackgroundColor(4), 0.0f);
    EXPECT_FLOAT_EQ(NQ2DSpectrumGLView::getBackgroundColor(-1), 0.0f);
}

class Waterfall3DView : public bsmixtest::BsmixGLTest {};

TEST_F(Waterfall3DView, NewViewGlidesToThePairPresetThenArrowsMoveTheCamera)
{
    NQ2DSpectrumGLView view;
    setPauseX = 1;
    // The glide counter is one for all views (another view may have left it
    // mid-way): at most ten frames.
    int frames = 0;
    do {
        view.frame(kSize, kSize);
        ++frames;
    } while (view.gliding && frames < 20);
    EXPECT_LE(frames, 10);
    const WaterfallCamera& c = view.camera;
    EXPECT_FLOAT_EQ(c.sphi, 90.0f);
    EXPECT_FLOAT_EQ(c.stheta, 44.5f);
    EXPECT_FLOAT_EQ(c.Xposition, -2.0f);
    EXPECT_FLOAT_EQ(c.Yposition, -3.0f);
    EXPECT_FLOAT_EQ(c.sdepth, 123.75f);

    struct Key {
        int code, m;
        float WaterfallCamera::*field;
        float delta;
    };
    const Key keys[] = {{126, 0, &WaterfallCamera::Yposition, 1.0f},
                        {126, 1, &WaterfallCamera::sdepth, -1.0f},
                        {123, 4, &WaterfallCamera::Xposition, -1.0f}};
    for (const Key& k : keys) {
        const float before = view.camera.*k.field;
        view.getKey(k.code, k.m);
        EXPECT_FLOAT_EQ(view.camera.*k.field, before + k.delta) << k.code;
    }
    setPauseX = 0;
}

TEST(Waterfall3DMarkers, CodesCharactersAndModifierPrecedence)
{
    struct Case {
        int v, ascii;
    };
    for (const Case& c : {Case{1000, 'A'}, Case{0, 'a'}, Case{36, 10}, Case{1036, 1036}, Case{1024, '+'},
                          Case{48, 48}, Case{87, '5'}, Case{1087, 1087}, Case{2000, 2000}, Case{126, 126},
                          Case{-1, -1}})
        EXPECT_EQ(convertIntToASCII(c.v), c.ascii) << c.v;
    // command, control, option, shift: the last one held wins.
    EXPECT_EQ(markerModifier(true, false, false, true), 1);
    EXPECT_EQ(markerModifier(true, false, false, false), 2);
    EXPECT_EQ(markerModifier(true, true, false, false), 3);
    EXPECT_EQ(markerModifier(false, true, true, false), 4);
    EXPECT_EQ(markerModifier(false, false, false, false), 0);
}

TEST(Waterfall3DMarkers, TypedKeysAreStoredAtTheCurrentSample)
{
    NQ2DSpectrumGLView view;
    auto& port = NQSerialPort::sharedNQSerialPort();
    port.initMalloc(1000);
    struct Case {
        int code, m, stored;
    };
    int at = 100;
    for (const Case& c : {Case{0, 1, 1000}, Case{0, 2, 2000}, Case{36, 0, 36}, Case{126, 1, 1126}, Case{123, 4, 4123}}) {
        ploop = ++at;
        view.typeKey(c.code, c.m);
        EXPECT_EQ(port.getIntFromBuffer(0, at), c.stored);
    }
    // No virtual key code: no marker.
    ploop = ++at;
    port.putIntToBuffer(0, at, 0);
    view.typeKey(-1, 1);
    EXPECT_EQ(port.getIntFromBuffer(0, at), 0);
    ploop = 0;
}
