// The 3D waterfall window: the nib loaded as the shell does, its controls,
// the view's camera, keys and frame, opening and closing.
#include "BsmixGLTest.h"
#include "WaterfallWindowTest.h"
#include "tests/support/PtyPair.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/TypeTextHere.h"
#include "engine/ChannelAnalysis.h"
#include "engine/DeviceInput.h"
#include "platform/appkit/ColorWell.h"
#include "platform/appkit/Drawer.h"
#include "tests/support/DrawerContents.h"
#include "tests/support/KeptValues.h"
#include "platform/foundation/NotificationCenter.h"
#include "studio/analysis/NQFFT.h"
#include "studio/graphs/GraphWindowState.h"
#include "studio/shell/SetDisplay.h"
#include "studio/shell/VelmStudioPlugIn.h"
#include "studio/waterfall/NQ2DSpectrum.h"
#include "studio/waterfall/NQ2DSpectrumAppController.h"
#include "studio/waterfall/NQ2DSpectrumDecorations.h"
#include "studio/waterfall/NQ2DSpectrumGLView.h"
#include "studio/waterfall/NQ3DSpectrumGLView.h"
#include "studio/waterfall/TypedMarkers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>


using namespace studio;

namespace {

void choose(QComboBox* box, int i)
{
    box->setCurrentIndex(i);
    emit box->activated(i);
}

class Waterfall3DWindow : public waterfalltest::WaterfallWindowTest<NQ2DSpectrumAppController> {
protected:
    void SetUp() override
    {
        setPauseX = 1;
        DeviceConfig = 0;
        // The start-up requests (display 0, normal view, window colour) run
        // out on the window-less instance's first ticks, as at start-up.
        for (int i = 0; i < 3; ++i)
            NQ2DSpectrumAppController::sharedNQ2DSpectrumAppController().timerUpdateX();
        openWindow("NQ2DSpectrumAppController");
    }
    void TearDown() override
    {
        WaterfallWindowTest::TearDown();
        SampleSpeed = 120;
    }
    NQ2DSpectrumAppController& shared() { return NQ2DSpectrumAppController::sharedNQ2DSpectrumAppController(); }
    // The display and view a window remembers for the next one to open, and
    // the colour map's gain and offset, which every waterfall window shares.
    velm4test::KeptValues kept{selectXCHNXY,         selectBXCHNXY,         viewA2DX,
                               ColorGainSliderX,     ColorOffsetSliderX,    ColorGainSliderXUp,
                               ColorOffsetSliderXUp, setColorGainAnimationX, setColorOffsetAnimationX};
    // One frame of the window's shown view, drawn in its own context.
    NQ2DSpectrumGLView* drawFrame()
    {
        NQ2DSpectrumGLView* v = controller->shownView();
        v->grabFramebuffer();
        return v;
    }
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

    postFromAnotherThread(WaterfallCloseWindowNotification);
    EXPECT_TRUE(QTest::qWaitFor([] { return Open3DWaterFall.load() == 0; }, 60000));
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

TEST_F(Waterfall3DWindow, PeakFieldsFollowTheDisplay)
{
    PeakfftPower[0][0][0] = {30.0f, 10.0f, 21, 0, 30.0f};
    PeakfftPower[1][0][0] = {40.0f, 12.5f, 27, 0, 40.0f};
    PeakfftPower[2][0][0] = {9.0f, 7.25f, 15, 0, 9.0f};
    PeakfftPower[3][0][0] = {6.0f, 22.0f, 47, 0, 6.0f};
    displayGainX[1] = 2.0f;
    struct Case {
        int display;
        bool left, right;
        const char *lv, *lf, *rv, *rf;
    };
    const Case cases[] = {
        {3, false, true, "", "", "20.000", "12.500"}, // source 1's first peak over its gain
        {2, true, false, "30.000", "10.000", "20.000", "12.500"},
        {1, true, true, "9.000", "7.250", "6.000", "22.000"},
        {8, false, false, "9.000", "7.250", "6.000", "22.000"}, // fields left as they were
    };
    auto field = [&](const char* name) { return window->findChild<QLabel*>(name); };
    for (const char* n : {"displayHerepeakLV", "displayHerepeakRV"})
        field(n)->clear();
    for (const Case& c : cases) {
        controller->selectX(c.display);
        controller->timerUpdateX();
        for (const char* n : {"displayHerepeakLV", "displayHerepeakLF", "peakLText", "microVLText", "HzLText"})
            EXPECT_EQ(!window->findChild<QWidget*>(n)->isHidden(), c.left) << c.display << n;
        for (const char* n : {"displayHerepeakRV", "displayHerepeakRF", "peakRText", "microVRText", "HzRText"})
            EXPECT_EQ(!window->findChild<QWidget*>(n)->isHidden(), c.right) << c.display << n;
        if (c.left || c.display == 8) {
            EXPECT_EQ(field("displayHerepeakLV")->text(), c.lv) << c.display;
            EXPECT_EQ(field("displayHerepeakLF")->text(), c.lf) << c.display;
        }
        EXPECT_EQ(field("displayHerepeakRV")->text(), c.rv) << c.display;
        EXPECT_EQ(field("displayHerepeakRF")->text(), c.rf) << c.display;
    }
    displayGainX[1] = 1.0f;
}

TEST_F(Waterfall3DWindow, TransparencyAnimations)
{
    controller->selectX3(10); // the fourth animation moves nothing
    EXPECT_EQ(controller->AlphaAnime2D, 4);
    const float still = W2DAlphaValue;
    for (int i = 0; i < 5; ++i)
        controller->timerUpdateX();
    EXPECT_FLOAT_EQ(W2DAlphaValue.load(), still);

    // 1.0 .. 0.2 from 1.0 upwards: one step past the top, then down by 0.01.
    controller->selectX3(8);
    W2DAlphaValue = 1.0f;
    delta2D = 0.01f;
    const float expected[] = {1.01f, 1.0f, 0.99f, 0.98f};
    for (float e : expected) {
        controller->timerUpdateX();
        EXPECT_NEAR(W2DAlphaValue.load(), e, 1e-5f);
    }
    EXPECT_NEAR(window->windowOpacity(), 0.99, 0.01); // the value before the last step
    controller->selectX3(2);
    EXPECT_EQ(controller->AlphaAnime2D, 0);
    EXPECT_FLOAT_EQ(W2DAlphaValue.load(), 1.0f);
}

TEST_F(Waterfall3DWindow, RequestsOfTheWindowlessInstanceReachTheWindow)
{
    auto* popup = window->findChild<QComboBox*>("popup");
    auto* well = window->findChild<platform::appkit::ColorWell*>("backgroundColorWell");
    ASSERT_NE(well, nullptr);

    // A display index: applied on the next three ticks of whichever timer.
    shared().setDemoNumberAto3DC(3);
    controller->timerUpdateX();
    EXPECT_EQ(popup->currentIndex(), 3);
    EXPECT_EQ(controller->shownView()->shapeChange, 3);
    controller->selectX(2);
    controller->timerUpdateX();
    controller->timerUpdateX();
    EXPECT_EQ(popup->currentIndex(), 3);
    controller->selectX(2);
    controller->timerUpdateX(); // spent
    EXPECT_EQ(popup->currentIndex(), 2);

    // The window colour, and a document read dropping the request.
    shared().setWindowColorValue(QColor(0, 160, 0));
    controller->timerUpdateX();
    EXPECT_EQ(well->color(), QColor(0, 160, 0));
    EXPECT_EQ(controller->shownView()->colormodeX, 0);
    EXPECT_FLOAT_EQ(NQ2DSpectrumGLView::getBackgroundColor(1), 160.0f / 255.0f);
    shared().setWindowColorValue(QColor(200, 0, 0));
    windowColor2DNOX = 1;
    controller->timerUpdateX();
    controller->timerUpdateX();
    EXPECT_EQ(well->color(), QColor(0, 160, 0));
    EXPECT_EQ(windowColor2DNOX.load(), 0);

    // A view choice: the full view fills the window; closing in it leaves
    // the normal view for the next opening.
    shared().setDemoNumberBto3DC(1);
    controller->timerUpdateX();
    EXPECT_FALSE(controller->_gl2View->isHidden());
    EXPECT_TRUE(controller->_glView->isHidden());
    EXPECT_TRUE(window->findChild<QWidget*>("infoStrip")->isHidden());
    EXPECT_EQ(viewA2DX.load(), 1);
    EXPECT_EQ(controller->shownView(), controller->_gl2View);
    for (int i = 0; i < 3; ++i)
        controller->timerUpdateX();
    window->close();
    QApplication::processEvents();
    window = nullptr;
    EXPECT_EQ(viewA2DX.load(), 0);
    windowColor2DRequested = QColor();
}

TEST_F(Waterfall3DWindow, ColourAnimationsStepOnTheWindowlessTimerOnly)
{
    struct Case {
        int gainMode;
        float gain;
        int gainUp;
        int offsetMode;
        float offset;
        int offsetUp;
        float gainAfter, offsetAfter;
        int gainUpAfter, offsetUpAfter;
    };
    const Case cases[] = {
        {1, 0.2f, 1, 1, 10.0f, 1, 0.4f, 12.0f, 1, 1},
        {1, 1.9f, 1, 2, 99.0f, 1, 0.2f, 0.0f, 1, 1},   // past the top: back to the start
        {2, 4.9f, 1, 1, 49.0f, 1, 0.2f, 0.0f, 1, 1},
        {3, 1.9f, 1, 3, 49.0f, 1, 2.0f, 50.0f, 0, 0},  // past the top: held there, turning down
        {4, 0.3f, 0, 4, 1.0f, 0, 0.2f, 0.0f, 1, 1},    // past the bottom: turning up
        {0, 0.7f, 1, -1, 7.0f, 1, 0.7f, 7.0f, 1, 1},   // off
    };
    for (const Case& c : cases) {
        setColorGainAnimationX = c.gainMode;
        setColorOffsetAnimationX = c.offsetMode;
        ColorGainSliderX = c.gain;
        ColorOffsetSliderX = c.offset;
        ColorGainSliderXUp = c.gainUp;
        ColorOffsetSliderXUp = c.offsetUp;
        controller->timerUpdateX(); // an open window's tick leaves them
        EXPECT_FLOAT_EQ(ColorGainSliderX, c.gain);
        shared().timerUpdateX();
        EXPECT_NEAR(ColorGainSliderX, c.gainAfter, 1e-5f) << c.gainMode;
        EXPECT_NEAR(ColorOffsetSliderX, c.offsetAfter, 1e-5f) << c.offsetMode;
        EXPECT_EQ(ColorGainSliderXUp.load(), c.gainUpAfter) << c.gainMode;
        EXPECT_EQ(ColorOffsetSliderXUp.load(), c.offsetUpAfter) << c.offsetMode;
    }
    setColorGainAnimationX = 0;
    setColorOffsetAnimationX = 0;
}

TEST_F(Waterfall3DWindow, DisplayRowsSpeedNotificationsAndOptions)
{
    // A view's new display sends its row of toggles to the window-less controller.
    NQ2DSpectrumGLView::initDisplay();
    displayMode2DX[5][2] = 1;
    displayMode2DX[5][0] = 0;
    controller->shownView()->setDemoNumber(5);
    EXPECT_EQ(waterfallToggleX[2], 1);
    EXPECT_EQ(waterfallToggleX[0], 0);
    EXPECT_EQ(waterfallToggleX[1], 1);
    controller->shownView()->setDemoNumber(12); // not a display: no row sent, table untouched
    EXPECT_EQ(controller->shownView()->shapeChange, 5);

    // The speed pop-up moves the transport; a movie's speed change reselects it.
    int timeSlider = 0;
    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    center.addObserver("setTimeSliderNowNotification", [&] { ++timeSlider; }, this);
    auto* popup2 = window->findChild<QComboBox*>("popup2");
    choose(popup2, 5);
    EXPECT_EQ(timeSlider, 1);
    EXPECT_EQ(tlongE.load(), 5);
    choose(popup2, 10); // no such choice: the transport is still told
    EXPECT_EQ(timeSlider, 2);
    EXPECT_EQ(tlongE.load(), 5);
    center.removeObserversOf(this);
    tlongE = 7;
    center.postNotificationName("setMovieSpeedNotification");
    EXPECT_EQ(popup2->currentIndex(), 7);

    // The 512-band box switches the band mode.
    auto* band = window->findChild<QAbstractButton*>("setFFT512Band");
    ASSERT_NE(band, nullptr);
    band->click();
    EXPECT_EQ(fftp512Band.load(), 1);
    band->click();
    EXPECT_EQ(fftp512Band.load(), 0);
    tlongE = 2;
}

// Each draw mode chosen with the window's own radio, read off a ridge: the
// pixels that differ from the same frame with the decorations alone (mode 5).
TEST_F(Waterfall3DWindow, DrawModeRadioDrawsEachModeAsTheWindowShowsIt)
{
    NQ2DSpectrumGLView* view = controller->shownView();
    ASSERT_NE(view, nullptr);
    auto* smooth = window->findChild<QAbstractButton*>("DrawModeX_3");
    ASSERT_NE(smooth, nullptr);
    EXPECT_TRUE(smooth->isChecked());
    EXPECT_EQ(view->displayUnnMode, 3) << "the radio opens on the mode drawn";
    NQ2DSpectrum& m = NQ2DSpectrum::sharedNQ2DSpectrum();
    const auto ridge = [&m] {
        for (int i = 0; i < kWaterfallRows; ++i)
            for (int j = 0; j < kWaterfallBands; ++j)
                m.posit[0][i][j] = 12.0f * std::exp(-0.02f * static_cast<float>((j - 32) * (j - 32))) +
                                   2.0f * std::sin(0.2f * static_cast<float>(i));
    };
    for (int mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(mode);
        auto* cell = window->findChild<QAbstractButton*>(QStringLiteral("DrawModeX_%1").arg(mode));
        ASSERT_NE(cell, nullptr);
        cell->click();
        EXPECT_EQ(view->displayUnnMode, mode);
        ridge();
        for (int i = 0; i < 12; ++i) // the camera glides to its preset first
            view->grabFramebuffer();
        const QImage shown = view->grabFramebuffer();
        view->displayUnnMode = 5;
        const QImage decorations = view->grabFramebuffer();
        view->displayUnnMode = mode;
        shown.save(QStringLiteral("waterfall3d-window-mode-%1.png").arg(mode));
        waterfalltest::expectDrawModeLook(mode, waterfalltest::surfacePixels(shown, decorations));
    }
    smooth->click();
}

// The draw mode belongs to the window: the view taking over (its first frame
// included) draws the mode the radio shows, and a colour choice that sets
// smooth shading moves the draw radio with it.
TEST_F(Waterfall3DWindow, DrawModeHoldsAcrossTheNormalAndFullViews)
{
    const auto cell = [this](const QString& name) {
        auto* b = window->findChild<QAbstractButton*>(name);
        EXPECT_NE(b, nullptr) << name.toStdString();
        return b;
    };
    ASSERT_NE(controller->_gl2View, nullptr);
    cell("DrawModeX_0")->click();
    drawFrame();
    choose(controller->popup3, 1);
    ASSERT_EQ(controller->shownView(), controller->_gl2View);
    drawFrame(); // the full view's first frame sets itself up
    EXPECT_EQ(controller->_gl2View->displayUnnMode, 0);
    EXPECT_TRUE(cell("DrawModeX_0")->isChecked());

    cell("DrawModeX_2")->click();
    drawFrame();
    choose(controller->popup3, 0);
    ASSERT_EQ(controller->shownView(), controller->_glView);
    drawFrame();
    EXPECT_EQ(controller->_glView->displayUnnMode, 2) << "the mode chosen in the full view";
    EXPECT_TRUE(cell("DrawModeX_2")->isChecked());

    cell("TextureModeX_1")->click();
    EXPECT_EQ(controller->_glView->displayUnnMode, 3);
    EXPECT_TRUE(cell("DrawModeX_3")->isChecked()) << "the radio shows the smooth mode now drawn";
    cell("TextureModeX_0")->click();
}

TEST_F(Waterfall3DWindow, SurfaceLineBoxFlipsTheFaceNormalOption)
{
    const int start = drawFaceNormsZ;
    auto* box = window->findChild<QAbstractButton*>("DrawSurfaceLineX");
    ASSERT_NE(box, nullptr);
    box->click();
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(drawFaceNormsZ, !start);
    box->click();
    EXPECT_EQ(drawFaceNormsZ, start);
    // Any value flips it, unchecking included.
    controller->shownView()->setDrawSurfaceLineX(0);
    EXPECT_EQ(drawFaceNormsZ, !start);
    controller->shownView()->setDrawSurfaceLineX(0);
    EXPECT_EQ(drawFaceNormsZ, start);
}

TEST_F(Waterfall3DWindow, FourDrawersOpenFromTheirButtons)
{
    const std::pair<const char*, const char*> drawers[] = {{"toggleBottom", "bottomDrawer"},
                                                           {"toggleUpperRight", "upperRightDrawer"},
                                                           {"toggleLowerRight", "lowerRightDrawer"},
                                                           {"toggleLeft", "leftDrawer"}};
    for (const auto& [button, name] : drawers) {
        auto* d = window->findChild<platform::appkit::Drawer*>(name);
        ASSERT_NE(d, nullptr) << name;
        EXPECT_FALSE(d->isOpen());
        window->findChild<QAbstractButton*>(button)->click();
        EXPECT_TRUE(QTest::qWaitFor([d] { return d->state() == platform::appkit::Drawer::Open; }, 60000)) << name;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(d->panel())) << name;
    }
    // Each shows every control it holds, or scrolls to it.
    for (const auto& [button, name] : drawers)
        EXPECT_TRUE(velmtest::showsWholeContents(window->findChild<platform::appkit::Drawer*>(name)));
    // The right drawers split the right edge at its middle.
    auto* upper = window->findChild<platform::appkit::Drawer*>("upperRightDrawer");
    window->resize(800, 501);
    (void)QTest::qWaitFor([upper] { return upper->trailingOffset() == 250; }, 60000);
    EXPECT_EQ(upper->trailingOffset(), 250);
    // The camera drawer's presets start a glide to the chosen preset.
    auto* preset = window->findChild<QAbstractButton*>("preset2");
    ASSERT_NE(preset, nullptr);
    preset->click();
    EXPECT_EQ(controller->shownView()->positionZX, 2);
    EXPECT_TRUE(controller->shownView()->gliding);
}

TEST_F(Waterfall3DWindow, DragAndPhoneMoveTheCamera)
{
    NQ2DSpectrumGLView* v = drawFrame();
    for (int i = 0; i < 30 && v->gliding; ++i)
        drawFrame();
    ASSERT_FALSE(v->gliding);
    const WaterfallCamera start = v->camera;
    QTest::mousePress(v, Qt::LeftButton, {}, QPoint(100, 100));
    drawFrame();
    EXPECT_FLOAT_EQ(v->camera.sphi, start.sphi); // a drag's first event: no move
    QTest::mouseMove(v, QPoint(104, 100));
    drawFrame();
    EXPECT_FLOAT_EQ(v->camera.sphi, start.sphi + 1.0f); // 4 px right: 1 degree
    QTest::mouseMove(v, QPoint(104, 96));
    drawFrame();
    EXPECT_FLOAT_EQ(v->camera.stheta, start.stheta + 1.0f); // upwards raises the tilt
    QTest::mouseRelease(v, Qt::LeftButton, {}, QPoint(104, 96));
    drawFrame();
    EXPECT_FLOAT_EQ(v->camera.sphi, start.sphi + 1.0f);
    // A whole drag between two frames still turns the camera on the next one.
    QTest::mousePress(v, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(v, QPoint(108, 100));
    QTest::mouseRelease(v, Qt::LeftButton, {}, QPoint(108, 100));
    drawFrame();
    EXPECT_FLOAT_EQ(v->camera.sphi, start.sphi + 3.0f);
    drawFrame();
    EXPECT_FLOAT_EQ(v->camera.sphi, start.sphi + 3.0f);

    XSlider_valueX = 122;
    YSlider_valueX = 122;
    EyedeltaLSlider_valueX = 128;
    EyedeltaHSlider_valueX = 130;
    ThetaLSlider_valueX = 120;
    struct Case {
        int xyz, abc;
        bool angles, position;
    };
    for (const Case& c : {Case{1, 0, true, false}, Case{3, 3, true, true}, Case{2, 1, false, true}}) {
        v->camera = start;
        XYZiPhoneX = c.xyz;
        ABCiPhoneX = c.abc;
        drawFrame();
        EXPECT_FLOAT_EQ(v->camera.sphi, c.angles ? 90.0f : start.sphi) << c.xyz;
        EXPECT_FLOAT_EQ(v->camera.stheta, c.angles ? 44.5f : start.stheta) << c.xyz;
        EXPECT_FLOAT_EQ(v->camera.Yposition, c.position ? -3.0f : start.Yposition) << c.abc;
        EXPECT_FLOAT_EQ(v->camera.Xposition, c.position ? -1.0f : start.Xposition) << c.abc;
        EXPECT_FLOAT_EQ(v->camera.sdepth, c.position ? 115.75f : start.sdepth) << c.abc;
    }
    XYZiPhoneX = 0;
    ABCiPhoneX = 0;
}

TEST_F(Waterfall3DWindow, TypedKeysMarkTheRecordingAndReachThePort)
{
    velmtest::PtyPair line;
    ASSERT_GE(line.fd, 0);
    const int keptPort = fileDescriptorBAK;
    fileDescriptorBAK = line.fd;
    auto& port = NQSerialPort::sharedNQSerialPort();
    port.initMalloc(1000);
    NQ2DSpectrumGLView* v = controller->shownView();
    v->setFocus();
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int stored;
        const char* bytes;
        float WaterfallCamera::*moved;
        float delta;
    };
    const Case cases[] = {
        {Qt::Key_A, Qt::ShiftModifier, 1000, "A", nullptr, 0},
        {Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, 1000, "A", nullptr, 0},
        {Qt::Key_A, Qt::ControlModifier, 2000, "", nullptr, 0},
        {Qt::Key_Return, Qt::NoModifier, 36, "\n", nullptr, 0},
        {Qt::Key_5, Qt::KeypadModifier, 87, "5", nullptr, 0},
        {Qt::Key_Tab, Qt::NoModifier, 48, "", nullptr, 0},
        {Qt::Key_Up, Qt::NoModifier, 126, "", &WaterfallCamera::Yposition, 1.0f},
        {Qt::Key_Up, Qt::ShiftModifier, 1126, "", &WaterfallCamera::sdepth, -1.0f},
        {Qt::Key_Left, Qt::AltModifier, 4123, "", &WaterfallCamera::Xposition, -1.0f},
    };
    int at = 200;
    for (const Case& c : cases) {
        ploop = ++at;
        const WaterfallCamera before = v->camera;
        QTest::keyClick(v, c.key, c.mods);
        EXPECT_EQ(port.getIntFromBuffer(0, at), c.stored) << c.stored;
        EXPECT_EQ(line.drain(), c.bytes) << c.stored;
        if (c.moved) {
            EXPECT_FLOAT_EQ(v->camera.*c.moved, before.*c.moved + c.delta) << c.stored;
        }
    }
    fileDescriptorBAK = keptPort;
    ploop = 0;
}

TEST_F(Waterfall3DWindow, ClosedWindowsAreReachedByNothing)
{
    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    // Closed by its button, by the patch's input falling, then reopened: the
    // notifications and ticks after each close reach no freed controller.
    window->close();
    QApplication::processEvents();
    window = nullptr;
    for (int round = 0; round < 3; ++round) {
        center.postNotificationName(WaterfallupdateNotification);
        center.postNotificationName("setMovieSpeedNotification");
        shared().timerUpdateX();
        QTest::qWait(80);
        QWidget* w = NQ2DSpectrumAppController::openWindow(nullptr);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(Open3DWaterFall.load(), 1);
        QTest::qWait(80);
        center.postNotificationName(WaterfallCloseWindowNotification);
        EXPECT_TRUE(QTest::qWaitFor([] { return Open3DWaterFall.load() == 0; }, 60000));
        EXPECT_EQ(ShowWindow3DWaterFall.load(), 0);
        center.postNotificationName(WaterfallupdateNotification);
        center.postNotificationName(WaterfallCloseWindowNotification);
        QTest::qWait(80);
    }
}

namespace {

// The window as it opens for two channels (the left and right surfaces side
// by side, each with its peak line and legends).
class Waterfall3DPairWindow : public waterfalltest::WaterfallWindowTest<NQ2DSpectrumAppController> {
protected:
    void SetUp() override
    {
        setPauseX = 1;
        DeviceConfig = 1;
        ShowHorizontalLine = 1;
        NQ2DSpectrumGLView::initDisplay(); // the toggles as the start-up sets them
        for (int i = 0; i < 3; ++i)
            NQ2DSpectrumAppController::sharedNQ2DSpectrumAppController().timerUpdateX();
        openWindow("NQ2DSpectrumAppController");
    }

    // A text of one frame: the run of glyphs written from one raster
    // position, in window pixels; `name` for the band names, which the
    // frame marks in its feedback record.
    struct Text {
        float left, bottom, right, top;
        bool name;
    };
    // The texts of one frame of the shown view, read back through GL_FEEDBACK.
    std::vector<Text> frameTexts()
    {
        NQ2DSpectrumGLView* view = controller->shownView();
        for (int i = 0; i < 12; ++i) // the camera glides to its preset first
            view->grabFramebuffer();
        view->makeCurrent();
        std::vector<float> buffer(8 * 1024 * 1024);
        glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
        glRenderMode(GL_FEEDBACK);
        view->grabFramebuffer();
        view->makeCurrent();
        const GLint n = glRenderMode(GL_RENDER);
        std::vector<Text> texts;
        bool marked = false;
        float lastX = 0, lastY = -1;
        for (GLint i = 0; i < n;) {
            const int token = static_cast<int>(buffer[i]);
            if (token == GL_PASS_THROUGH_TOKEN) {
                marked = true;
                i += 2;
            } else if (token == GL_BITMAP_TOKEN) {
                const float x = buffer[i + 1], y = buffer[i + 2];
                // Glyphs of one text follow on one baseline, each a glyph's
                // advance (under 14 pixels) after the last.
                if (marked || texts.empty() || y != lastY || x <= lastX || x - lastX > 14)
                    texts.push_back({x, y - 2, x, y + 7, marked});
                texts.back().right = x + 5; // the last glyph is at least that wide
                marked = false;
                lastX = x;
                lastY = y;
                i += 4;
            } else if (token == GL_POLYGON_TOKEN) {
                i += 2 + 3 * static_cast<int>(buffer[i + 1]);
            } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
                i += 7;
            } else if (token == GL_POINT_TOKEN || token == GL_DRAW_PIXEL_TOKEN || token == GL_COPY_PIXEL_TOKEN) {
                i += 4;
            } else {
                i += 1;
            }
        }
        return texts;
    }
    static void expectNamesClear(const std::vector<Text>& texts)
    {
        int names = 0;
        for (size_t i = 0; i < texts.size(); ++i) {
            if (!texts[i].name)
                continue;
            ++names;
            const Text& a = texts[i];
            for (size_t j = 0; j < texts.size(); ++j) {
                const Text& b = texts[j];
                // Boxes that share an edge (to half a pixel) do not cover each other.
                if (j != i) {
                    EXPECT_FALSE(a.left + 0.5f < b.right && b.left + 0.5f < a.right && a.bottom + 0.5f < b.top &&
                                 b.bottom + 0.5f < a.top)
                        << "a band name at (" << a.left << ", " << a.bottom << ") covers the "
                        << (b.name ? "name" : "text") << " at (" << b.left << ", " << b.bottom << ")";
                }
            }
        }
        EXPECT_GE(names, 12) << "the band names of both surfaces";
        EXPECT_GT(texts.size(), 60u) << "digits, levels, times, legends and titles";
    }
};

} // namespace

// No band name lands on another text: the peak lines' legends, the digits,
// level and time labels, or another name; in both band layouts.
TEST_F(Waterfall3DPairWindow, BandNamesCoverNoOtherText)
{
    ASSERT_EQ(selectXCHNXY.load(), 0) << "the pair display";
    {
        SCOPED_TRACE("linear bands");
        expectNamesClear(frameTexts());
    }
    auto* band512 = window->findChild<QAbstractButton*>("setFFT512Band");
    ASSERT_NE(band512, nullptr);
    band512->click();
    ASSERT_NE(fftp512Band.load(), 0);
    {
        SCOPED_TRACE("512 bands");
        expectNamesClear(frameTexts());
    }
    band512->click();
    EXPECT_EQ(fftp512Band.load(), 0);
}

// The read-out fields under the view (time, rate, peaks) stand whole inside
// the window and apart at every width, its least size included, where the
// window file's two rows do not fit.
TEST_F(Waterfall3DWindow, ReadOutFieldsStayWholeAndApartAtEverySize)
{
    auto* strip = window->findChild<QWidget*>("infoStrip");
    ASSERT_NE(strip, nullptr);
    controller->selectX(1); // both peak groups shown
    controller->timerUpdateX();
    for (const QSize size : {window->minimumSize(), QSize(480, 640), QSize(600, 450), QSize(800, 600), QSize(1250, 950)}) {
        window->resize(size);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->size() == size; }, 20000));
        QTest::qWait(50);
        std::vector<QRect> fields;
        for (QWidget* w : strip->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (w->isHidden())
                continue;
            const QRect inWindow(w->mapTo(window, QPoint(0, 0)), w->size());
            EXPECT_TRUE(window->rect().contains(inWindow))
                << w->objectName().toStdString() << " leaves the " << size.width() << " x " << size.height() << " window";
            for (const QRect& other : fields)
                EXPECT_FALSE(other.intersects(inWindow)) << w->objectName().toStdString() << " at " << size.width();
            fields.push_back(inWindow);
        }
        EXPECT_GE(fields.size(), 20u);
    }
}
