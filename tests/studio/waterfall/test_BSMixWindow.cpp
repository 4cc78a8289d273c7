// The BS mix window: its view's camera and input, the controller's tables,
// and the nib loaded under Xvfb with its controls driven.
#include "BsmixGLTest.h"
#include "WaterfallWindowTest.h"
#include "tests/support/DrawerContents.h"

#include "studio/mediastate/MediaBrowserPaths.h"
#include "studio/mediastate/MediaBrowserTextures.h"
#include "studio/glkit/ShadowApp.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/TypeTextHere.h"
#include "platform/appkit/ColorWell.h"
#include "platform/appkit/Controls.h"
#include "platform/appkit/GLView.h"
#include "platform/foundation/NotificationCenter.h"
#include "studio/analysis/NQ3DSpectrum.h"
#include "studio/graphs/GraphWindowState.h"
#include "studio/shell/SetDisplay.h"
#include "studio/shell/VelmStudioPlugIn.h"
#include "studio/waterfall/NQ3DSpectrumAppController.h"
#include "studio/waterfall/NQ3DSpectrumController.h"
#include "studio/waterfall/NQ3DSpectrumGLView.h"
#include "studio/waterfall/NQ3DSpectrumGLWidget.h"
#include "studio/waterfall/NQ3DSpectrumLabels.h"
#include "studio/waterfall/NQ3DSpectrumMesh.h"
#include "studio/waterfall/NQ3DSpectrumOverlays.h"
#include "studio/waterfall/NQ3DSpectrumScene.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QTemporaryDir>
#include <QTest>

#include <regex>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

using namespace studio;
using waterfalltest::expectDrawModeLook;
using waterfalltest::surfacePixels;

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
    // A drag from (100, 100) by (dx, dy), a frame drawn after the press and the move.
    void drag(int dx, int dy)
    {
        view.mouseDown(100, 100);
        view.drawRect(800, 600);
        view.mouseDragged(100 + dx, 100 + dy);
        view.drawRect(800, 600);
        view.mouseUp();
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

// A window reopened for a texture load keeps the images loaded meanwhile
// through its first frame; a plain first frame empties the table.
TEST_F(BSMixView, FirstFrameKeepsImagesOfATextureReload)
{
    QTemporaryDir dir;
    QImage img(64, 64, QImage::Format_RGB32);
    img.fill(Qt::green);
    const QString path = dir.filePath("g.png");
    ASSERT_TRUE(img.save(path));
    std::snprintf(outCHAR, sizeof outCHAR, "%s", path.toStdString().c_str());
    for (const bool keep : {true, false}) {
        ASSERT_TRUE(shadow_appAX.InitAXS(0));
        NQ3DSpectrumGLView reopened;
        reopened.keepSpriteImages = keep;
        reopened.drawRect(400, 300);
        EXPECT_EQ(shadow_appAX.sprite(0) != nullptr, keep) << "keep " << keep;
    }
    shadow_appAX.Empty();
    outCHAR[0] = 0;
}

TEST_F(BSMixView, DragsKeysAndTheWheelMoveTheCamera)
{
    const float sphi = view.sphi;
    drag(40, 0);
    EXPECT_FLOAT_EQ(view.sphi, sphi + 10);

    view.setMoveModeX(2);
    const float depth = view.sdepth;
    drag(0, 40);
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

// The modifier lines come in the order command, control, option, shift; the
// last one found decides the key table.
TEST_F(BSMixView, KeyMasksAndTheLookAtCamera)
{
    const float y = view.Yposition, depth = view.sdepth;
    testing::internal::CaptureStdout();
    view.keyDown(126, NSControlKeyMask); // up arrow: control is "any other"
    view.keyDown(126, NSControlKeyMask | NSShiftKeyMask);
    view.keyUp(NSCommandKeyMask | NSAlternateKeyMask);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FLOAT_EQ(view.Yposition, y + 1);
    EXPECT_FLOAT_EQ(view.sdepth, depth - 1) << "shift with the up arrow";
    EXPECT_NE(out.find("NSControlKeyMask = 262144\nNSShiftKeyMask = 131072\n"), std::string::npos) << out;
    EXPECT_NE(out.find("NSCommandKeyMask = 1048576\nNSAlternateKeyMask = 524288\n"), std::string::npos) << out;

    // Pan and dolly move the overlay camera only, from where the right
    // button went down (y from the top).
    view.resetCamera();
    EXPECT_DOUBLE_EQ(view.aperture, 40);
    view.viewHeight = 600;
    const NQ3DSpectrumGLView::Camera scene{view.sphi, view.stheta, view.Xposition, view.Yposition, view.sdepth};
    view.rightMouseDown(100, 500);
    view.mouseDolly(100, 470); // 30 px down at distance 10
    EXPECT_NEAR(view.viewPos[2], -9, 1e-9);
    view.mousePan(130, 470); // 30 px right at distance 9
    EXPECT_NEAR(view.viewPos[0], 0.3, 1e-9);
    EXPECT_NEAR(view.viewPos[1], 0, 1e-9);
    view.viewPos[2] = -10;
    view.rightMouseDown(0, 500);
    view.mouseDolly(0, 200); // exactly onto the origin
    EXPECT_DOUBLE_EQ(view.viewPos[2], 0.0001) << "a dolly at 0 could never move again";
    view.mouseDragged(300, 300);
    view.mouseUp();
    view.drawRect(800, 600);
    EXPECT_FLOAT_EQ(view.sphi, scene.sphi);
    EXPECT_FLOAT_EQ(view.sdepth, scene.sdepth);
}

TEST_F(BSMixView, ObjectRotationBouncesWrapsAndFollowsTheAnimationFlag)
{
    view.setupDrawText();
    view.rVel[0] = 1.999f;
    view.rRot[2] = 359.9f;
    view.updateObjectRotationForTimeDelta(1.0 / 30);
    EXPECT_FLOAT_EQ(view.rVel[0], 2.0f);
    EXPECT_FLOAT_EQ(view.rAccel[0], -0.003f) << "bounced at 2";
    EXPECT_NEAR(view.rVel[1], 0.095f, 1e-6);
    EXPECT_NEAR(view.rRot[2], 0.104f, 1e-3) << "wrapped into -360..360";
    EXPECT_NE(view.objectRotation[0], 0.0f);

    const float angle = view.objectRotation[0];
    view.fAnimate = false;
    view.time -= 1.0;
    view.animationTimer();
    EXPECT_EQ(view.objectRotation[0], angle);
    view.fAnimate = true;
    view.time = 0; // the last tick long ago: no step
    view.animationTimer();
    EXPECT_EQ(view.objectRotation[0], angle);
    view.time -= 0.5;
    view.animationTimer();
    EXPECT_NE(view.objectRotation[0], angle);
}

TEST_F(BSMixView, GLErrorsAreReportedALineEach)
{
    while (glGetError() != GL_NO_ERROR) {
    }
    testing::internal::CaptureStderr();
    for (int i = 0; i < 2; ++i) {
        glEnable(0x7FFF);
        EXPECT_EQ(glReportError(), static_cast<unsigned>(GL_INVALID_ENUM));
    }
    EXPECT_EQ(glReportError(), 0u);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::regex line(R"(Error: invalid enumerant \(at time: [1-9]\d+\.\d secs\)\.\n)");
    EXPECT_EQ(std::distance(std::sregex_iterator(err.begin(), err.end(), line), std::sregex_iterator()), 2) << err;
}

// The window-less view touches no context: its mesh draw mode reaches the
// window views at their next frame.
TEST_F(BSMixView, SharedMeshDrawModeReachesTheViewsAtTheirNextFrame)
{
    view.setDisplaynX(0); // this view's context is current: at once
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    view.drawRect(800, 600);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    NQ3DSpectrumGLView::sharedNQ3DSpectrumGLView().setDisplaynX(4);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    view.drawRect(800, 600);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING)) << "textured: smooth and lit";

    view.setColor(2);
    EXPECT_EQ(view.colormodeX, 1) << "clears with clear_rgbaB";
    ASSERT_NE(view.clearColorEntry, nullptr);
    const float* entry = view.clearColorEntry;
    view.setColor(40);
    EXPECT_EQ(view.clearColorEntry, entry) << "no entry past the table";
    view.colormodeX = 0;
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
class BSMixWindow : public waterfalltest::WaterfallWindowTest<NQ3DSpectrumAppController> {
protected:
    void SetUp() override
    {
        setPauseX = 1;
        DeviceConfig = 3;
        selectXCHNX = 0;
        openWindow("NQ3DSpectrumAppController");
    }
};

TEST_F(BSMixWindow, OpensCountsAndClosesOnTheNotificationFromAnotherThread)
{
    EXPECT_EQ(window->windowTitle(), "WaterfallBS Window");
    EXPECT_EQ(Open3DWaterFallBS.load(), 1);
    EXPECT_EQ(ShowWindow3DWaterFallBS.load(), 1);
    auto* popup = window->findChild<QComboBox*>("popup");
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->count(), 14);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !controller->shownView().initGLPending(); }, 60000))
        << "the shown view drew its first frame";

    // A second window: closing one keeps the evaluation with the windows.
    QWidget* second = NQ3DSpectrumAppController::openWindow(nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Open3DWaterFallBS.load(), 2);
    // The FPS field shares the frame rate out over the open windows.
    auto* fps = window->findChild<QLabel*>("displayHereFPS");
    ASSERT_NE(fps, nullptr);
    FPSXXnewwave = 60.0;
    controller->timerUpdateX();
    EXPECT_EQ(fps->text(), "30.000");
    second->close();
    QApplication::processEvents();
    EXPECT_EQ(Open3DWaterFallBS.load(), 1);
    EXPECT_EQ(ShowWindow3DWaterFallBS.load(), 1);

    postFromAnotherThread(WaterfallBSCloseWindowNotification);
    EXPECT_TRUE(QTest::qWaitFor([] { return Open3DWaterFallBS.load() == 0; }, 60000));
    EXPECT_EQ(ShowWindow3DWaterFallBS.load(), 0);
    window = nullptr;
}

// A host opens the window from its own context with its state pushed there,
// as velmhost does around a patch's execution: the view's first frame is
// painted while it shows, and the host must get its context back to pop.
class BSMixWindowFromAHostContext : public BSMixWindow {
protected:
    void SetUp() override
    {
        host = std::make_unique<QOpenGLContext>();
        host->setFormat(platform::appkit::GLView::pixelFormat());
        ASSERT_TRUE(host->create());
        hostSurface = std::make_unique<QOffscreenSurface>();
        hostSurface->setFormat(host->format());
        hostSurface->create();
        ASSERT_TRUE(host->makeCurrent(hostSurface.get()));
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        setPauseX = 1;
        DeviceConfig = 3;
        selectXCHNX = 0;
        window = NQ3DSpectrumAppController::openWindow(nullptr);
        ASSERT_NE(window, nullptr);
        currentAfterOpening = QOpenGLContext::currentContext();
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopAttrib();
        // Errors read in the host's context: whatever the pops did elsewhere
        // stays for the view's frames to find.
        host->makeCurrent(hostSurface.get());
        hostError = glGetError();
        glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &hostAttribDepth);
        host->doneCurrent();
    }
    void TearDown() override
    {
        BSMixWindow::TearDown();
        host.reset();
    }
    std::unique_ptr<QOpenGLContext> host;
    std::unique_ptr<QOffscreenSurface> hostSurface;
    QOpenGLContext* currentAfterOpening = nullptr;
    GLenum hostError = GL_NO_ERROR;
    GLint hostAttribDepth = -1;
};

TEST_F(BSMixWindowFromAHostContext, OpeningLeavesTheHostsContextAndTheFirstFramesClean)
{
    EXPECT_EQ(currentAfterOpening, host.get());
    EXPECT_EQ(hostError, static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(hostAttribDepth, 0) << "the host's pushes were popped in its own context";
    auto* gl = window->findChild<NQ3DSpectrumGLWidget*>("_glView");
    ASSERT_NE(gl, nullptr);
    testing::internal::CaptureStderr();
    // Each grab draws a frame: the overlays report any error pending then.
    for (int i = 0; i < 3; ++i)
        gl->grabFramebuffer();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("GL error"), std::string::npos) << err;
    EXPECT_FALSE(gl->view().initGLPending());
    gl->makeCurrent();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    GLint depths[3] = {};
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depths[0]);
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depths[1]);
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depths[2]);
    gl->doneCurrent();
    EXPECT_EQ(depths[0], 1);
    EXPECT_EQ(depths[1], 1);
    EXPECT_EQ(depths[2], 0);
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

    // Down and left run the other way; Stop leaves all four passing 0.
    auto* down = window->findChild<QAbstractSlider*>("setRotateSpeedDownXX");
    auto* left = window->findChild<QAbstractSlider*>("setRotateSpeedLeftXX");
    ASSERT_TRUE(down && left);
    down->setValue(0);
    left->setValue(3);
    EXPECT_FLOAT_EQ(view.RotateSpeedDown_value, 10);
    EXPECT_FLOAT_EQ(view.RotateSpeedLeft_value, 7);
    controller->AutoStopX(nullptr);
    EXPECT_EQ(down->value(), 10);
    EXPECT_EQ(left->value(), 10);
    EXPECT_FLOAT_EQ(view.RotateSpeedDown_value, 0);
    EXPECT_FLOAT_EQ(view.RotateSpeedLeft_value, 0);

    // The texture load opens the media browser and waits for its choice.
    EXPECT_TRUE(controller->LoadTextuerX(0));
    EXPECT_EQ(reloadTexture.load(), 10);
    EXPECT_EQ(LoadTextuerF.load(), 1);
    reloadTexture = 0;
    LoadTextuerF = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QStringLiteral("Media Browser"))
            w->close();
    window = nullptr; // the reload closed it
}

// A single-source display with the switch info on shows both columns, the peak
// line and the band legend; the frame is written for review.
TEST_F(BSMixWindow, SingleSourceDisplayShowsItsOverlays)
{
    // The first ticks re-apply the start-up requests (display 0); after them
    // the choice stays.
    ASSERT_TRUE(QTest::qWaitFor([] { return setDemoNumber3DBSACount.load() == 0 && setDemoNumber3DBSBCount.load() == 0; },
                                60000));
    auto* popup = window->findChild<QComboBox*>("popup");
    ASSERT_NE(popup, nullptr);
    popup->setCurrentIndex(2);
    emit popup->activated(2);
    controller->setshowBSinfo(1);
    QTest::qWait(400);
    auto* gl = window->findChild<NQ3DSpectrumGLWidget*>("_glView");
    ASSERT_NE(gl, nullptr);
    const QImage frame = gl->grabFramebuffer();
    EXPECT_TRUE(frame.save("bsmix-window-display2.png"));
    const auto& o = gl->view().overlays;
    ASSERT_TRUE(o);
    ASSERT_TRUE(o->BS[0] && o->BSN[9] && o->peak[1] && o->captions[kAllBand]);
    EXPECT_TRUE(o->BS[0]->string().plainText().startsWith("BS0 1:("));
    EXPECT_TRUE(o->peak[1]->string().plainText().startsWith("CH 1 peak power"));
    // The results column's box at (W/2 + 120 W/859, 55 H/594).
    const float W = gl->width(), H = gl->height();
    const QColor box = frame.pixelColor(static_cast<int>(W / 2 + 120 * W / 859) + 3, static_cast<int>(55 * H / 594) + 3);
    const QColor background = frame.pixelColor(2, static_cast<int>(H) / 2);
    EXPECT_NE(box, background);
}

// Switch selections of the Brain Note window turn on the switches of the
// shown source only, and reload its toggles.
TEST_F(BSMixWindow, BrainNoteSelectionsActOnTheShownSourceOnly)
{
    setDemoNumber3DBSACount = 0;
    setDemoNumber3DBSBCount = 0;
    auto* popup = window->findChild<QComboBox*>("popup");
    ASSERT_NE(popup, nullptr);
    popup->setCurrentIndex(4); // "CH 3": source 2
    emit popup->activated(4);
    initbrainSWX();
    displayModeX[2][2] = 1; // time lines in the source's row
    struct Case {
        const char* note;
        int source;
        bool acts;
    };
    for (const Case c : {Case{"didchangeSelectCH1BrainNote", 0, false},
                         Case{"didchangeSelectCoherence23BrainNote", 9, false},
                         Case{"didchangeSelectCH3BrainNote", 2, true}}) {
        platform::foundation::NotificationCenter::defaultCenter().postNotificationName(c.note);
        for (int k = 1; k <= 8; ++k)
            EXPECT_EQ(brainSWX[c.source].show(k), c.acts ? 1 : 0) << c.note << " BS" << k;
    }
    auto* all = window->findChild<QAbstractButton*>("setshowBSall");
    auto* timeLines = window->findChild<QAbstractButton*>("setTimeline");
    ASSERT_TRUE(all && timeLines);
    EXPECT_TRUE(all->isChecked());
    EXPECT_TRUE(timeLines->isChecked()) << "the toggles follow the source's row";

    // setBSButton writes the show states back into the displayed record, the
    // combined displays into record 0.
    initbrainSWX();
    controller->setshowBSX = {0, 1, 0, 1, 0, 0, 0, 0, 1};
    controller->setBSButton();
    controller->popupselectX = 12;
    controller->setBSButton();
    for (int k = 1; k <= 8; ++k) {
        EXPECT_EQ(brainSWX[2].show(k), k == 1 || k == 3 || k == 8 ? 1 : 0) << k;
        EXPECT_EQ(brainSWX[0].show(k), brainSWX[2].show(k)) << k;
    }
    initbrainSWX();
    displayModeX[2][2] = 0;
}

// Each draw mode chosen with the window's own radio, read off the drawn
// ridge: wireframe lines white, hidden line the fill colour under a white
// mesh, flat and smooth lit; "Full View" keeps the chosen mode.
TEST_F(BSMixWindow, DrawModeRadioDrawsEachModeAsTheWindowShowsIt)
{
    setDemoNumber3DBSACount = 0;
    setDemoNumber3DBSBCount = 0;
    QTest::qWait(200);
    auto* popup = window->findChild<QComboBox*>("popup");
    auto* popup3 = window->findChild<QComboBox*>("popup3");
    auto* switches = window->findChild<QAbstractButton*>("ViewShowBrainSW");
    auto* main = window->findChild<QAbstractButton*>("ViewShowMain");
    ASSERT_TRUE(popup && popup3 && switches && main);
    popup->setCurrentIndex(2); // "CH 1": source 0 alone
    emit popup->activated(2);
    NQ3DSpectrumGLWidget* gl = window->findChild<NQ3DSpectrumGLWidget*>("_glView");
    ASSERT_NE(gl, nullptr);
    gl->grabFramebuffer();
    // The radio opens on the mode the scene draws.
    auto* smooth = window->findChild<QAbstractButton*>("DrawModeX_3");
    ASSERT_NE(smooth, nullptr);
    EXPECT_TRUE(smooth->isChecked());
    EXPECT_EQ(gl->view().displayUnnMode, 3);
    // A dark background, chosen in the window's colour well: white lines show.
    auto* well = window->findChild<platform::appkit::ColorWell*>("backgroundColorWell");
    ASSERT_NE(well, nullptr);
    well->setColor(QColor(20, 30, 60));
    controller->changeBackgroundColor();
    switches->click(); // switch surfaces off: the main surface alone
    EXPECT_EQ(gl->view().drawSW, 0);
    int saved[12];
    for (int t = 0; t < 12; ++t) {
        saved[t] = displayModeX[0][t].exchange(0);
    }
    NQ3DSpectrum::sharedNQ3DSpectrum().writeMesh([](auto& posit, auto&, auto&) {
        for (int i = 0; i < 64; ++i)
            for (int j = 0; j < 64; ++j)
                posit[i][j] = 9.0f * std::exp(-0.02f * static_cast<float>((j - 32) * (j - 32))) +
                              2.0f * std::sin(0.25f * static_cast<float>(i));
    });
    const auto grab = [](NQ3DSpectrumGLWidget* w, QAbstractButton* mainBox) {
        // The camera glides to its preset over the first frames.
        for (int i = 0; i < 12; ++i)
            w->grabFramebuffer();
        const QImage shown = w->grabFramebuffer();
        mainBox->click();
        const QImage hidden = w->grabFramebuffer();
        mainBox->click();
        return std::pair{shown, hidden};
    };
    const auto choose = [&](int mode) {
        auto* cell = window->findChild<QAbstractButton*>(QStringLiteral("DrawModeX_%1").arg(mode));
        ASSERT_NE(cell, nullptr);
        cell->click();
    };
    for (int mode : {0, 1, 2, 3}) {
        choose(mode);
        EXPECT_EQ(gl->view().displayUnnMode, mode);
        const auto [shown, hidden] = grab(gl, main);
        EXPECT_EQ(gl->view().drawSWMain, 1);
        shown.save(QStringLiteral("bsmix-window-mode-%1.png").arg(mode));
        expectDrawModeLook(mode, surfacePixels(shown, hidden));
    }
    // The two radios follow each other: an image texture is the textured mode,
    // the smooth mode colours by power.
    auto* image = window->findChild<QAbstractButton*>("TextureModeX_2");
    auto* textured = window->findChild<QAbstractButton*>("DrawModeX_4");
    auto* power = window->findChild<QAbstractButton*>("TextureModeX_0");
    ASSERT_TRUE(image && textured && power);
    image->click();
    EXPECT_TRUE(textured->isChecked());
    EXPECT_EQ(gl->view().displayUnnMode, 4);
    choose(3);
    EXPECT_TRUE(power->isChecked());
    EXPECT_EQ(gl->view().textureMode, 0);
    // "Full View" shows the other view in the chosen mode.
    choose(0);
    popup3->setCurrentIndex(1);
    emit popup3->activated(1);
    NQ3DSpectrumGLWidget* full = window->findChild<NQ3DSpectrumGLWidget*>("_gl3View");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(&controller->shownView(), &full->view());
    EXPECT_EQ(full->view().displayUnnMode, 0);
    full->view().setDemoNumber(2);
    NQ3DSpectrum::sharedNQ3DSpectrum().writeMesh([](auto& posit, auto&, auto&) {
        for (int i = 0; i < 64; ++i)
            for (int j = 0; j < 64; ++j)
                posit[i][j] = 9.0f * std::exp(-0.02f * static_cast<float>((j - 32) * (j - 32)));
    });
    const auto [shown, hidden] = grab(full, main);
    EXPECT_EQ(full->view().displayUnnMode, 0) << "its first frame kept the mode";
    expectDrawModeLook(0, surfacePixels(shown, hidden));
    popup3->setCurrentIndex(0);
    emit popup3->activated(0);
    switches->click();
    for (int t = 0; t < 12; ++t)
        displayModeX[0][t] = saved[t];
}

// The view drawer's controls reach the shown view: rotation buttons, the
// view matrix and the scene options.
TEST_F(BSMixWindow, ViewDrawerControlsDriveTheShownView)
{
    NQ3DSpectrumGLView& view = controller->shownView();
    const auto click = [&](const char* name) {
        auto* b = window->findChild<QAbstractButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        b->click();
    };
    struct Rotation {
        const char* button;
        float theta, phi;
    };
    for (const Rotation r : {Rotation{"AutoUp", 2, 0}, Rotation{"AutoDown", 1, 0}, Rotation{"AutoLeft", 0, 2},
                             Rotation{"AutoRight", 0, 1}}) {
        click(r.button);
        EXPECT_EQ(view.sthetaAuto, r.theta) << r.button;
        EXPECT_EQ(view.sphiAuto, r.phi) << r.button;
    }
    click("AutoStop");
    EXPECT_EQ(view.sphiAuto, 0);
    click("ViewX_9"); // the CH3-CH4 coherence surface alone
    EXPECT_EQ(view.shapeChange.load(), 7);
    EXPECT_EQ(view.viewModeX, 9);
    struct Option {
        const char* box;
        std::function<int()> value;
    };
    const int faceNormals = drawFaceNorms;
    const Option options[] = {
        {"ViewShowMain", [&] { return view.drawSWMain; }},
        {"ViewShowBrainSW", [&] { return view.drawSW; }},
        {"RunTexture", [&] { return view.RunTextureX; }},
        {"TextureEnv", [&] { return view.EnvMode * 10 + view.EnvModeChanged; }},
        {"imagePosition", [] { return imagePosition.load(); }},
        {"RunbyBrainsw", [&] { return view.RunbyBrainswX; }},
        {"DrawSurfaceLine", [&] { return drawFaceNorms == faceNormals ? 0 : 1; }},
    };
    for (const Option& o : options) {
        auto* box = window->findChild<QAbstractButton*>(o.box);
        ASSERT_NE(box, nullptr) << o.box;
        const bool was = box->isChecked();
        box->click();
        const int on = o.value();
        box->click();
        const int off = o.value();
        EXPECT_NE(on, off) << o.box;
        EXPECT_EQ(box->isChecked(), was) << o.box;
    }
    EXPECT_EQ(drawFaceNorms, faceNormals);
    EXPECT_EQ(view.drawSWMain, 1) << "the boxes open on the scene's options";
    EXPECT_EQ(view.drawSW, 1);
}

// Opened from their buttons, the drawers stand whole on the screen, apart
// from each other, each showing every control it holds (or scrolling to it);
// the right pair shares its edge by the width rule when a person drags the
// upper one's outer edge.
TEST_F(BSMixWindow, DrawersOpenOnTheScreenApartAndResizeByTheirEdge)
{
    using platform::appkit::Drawer;
    window->move(0, 0);
    ASSERT_TRUE(QTest::qWaitFor([this] { return window->frameGeometry().left() == 0; }, 5000));
    const char* const buttons[] = {"toggleLeft", "toggleUpperRight", "toggleLowerRight", "toggleBottom"};
    const char* const names[] = {"leftDrawer", "upperRightDrawer", "lowerRightDrawer", "bottomDrawer"};
    const int n = 4;
    std::vector<Drawer*> drawers;
    for (int i = 0; i < n; ++i) {
        window->findChild<QAbstractButton*>(buttons[i])->click();
        drawers.push_back(window->findChild<Drawer*>(names[i]));
        ASSERT_NE(drawers.back(), nullptr) << names[i];
        ASSERT_TRUE(QTest::qWaitForWindowExposed(drawers.back()->panel())) << names[i];
    }
    QTest::qWait(100);
    const QRect avail = window->screen()->availableGeometry();
    for (int i = 0; i < n; ++i) {
        const QRect p = drawers[static_cast<size_t>(i)]->panel()->geometry();
        EXPECT_TRUE(avail.contains(p)) << names[i] << " at " << p.x() << "," << p.y() << " " << p.width() << "x"
                                       << p.height();
        for (int j = i + 1; j < n; ++j)
            EXPECT_FALSE(p.intersects(drawers[static_cast<size_t>(j)]->panel()->geometry())) << names[i] << " "
                                                                                               << names[j];
        EXPECT_TRUE(velmtest::showsWholeContents(drawers[static_cast<size_t>(i)]));
    }

    Drawer* upper = drawers[1];
    QWidget* edge = window->findChild<QWidget*>("upperRightDrawerEdge");
    ASSERT_NE(edge, nullptr);
    const int before = upper->shownContentSize().width();
    const QPoint at(edge->width() / 2, 20);
    QTest::mousePress(edge, Qt::LeftButton, {}, at);
    // The hand's path over the screen (the edge moves under it).
    const QPointF to = QPointF(edge->mapToGlobal(at) - QPoint(25, 0));
    QMouseEvent move(QEvent::MouseMove, edge->mapFromGlobal(to), to, Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(edge, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, edge->mapFromGlobal(to), to, Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(edge, &release);
    const int w = drawerContentWidth(static_cast<float>(before - 25));
    EXPECT_EQ(upper->contentSize().width(), w);
    EXPECT_EQ(drawers[2]->contentSize().width(), 300 - w);
    // The panel follows, within the room the screen leaves beside the window.
    EXPECT_LE(upper->panel()->findChild<QScrollArea*>()->viewport()->width(), w);
    for (Drawer* d : drawers)
        d->close();
}

// Display and view requests repeat on five ticks, the window colour on three;
// the document loader's flag drops them all at the next tick.
TEST_F(BSMixWindow, RequestsRepeatForTheirTicksUnlessTheLoaderDropsThem)
{
    windowColor3DNOX = 0;
    setDemoNumber3DBSACount = 0;
    setDemoNumber3DBSBCount = 0;
    setDemoNumber3DCCount = 0;
    controller->setDemoNumberAto3DBSC(6);
    controller->setDemoNumberBto3DBSC(3);
    const QColor asked(10, 120, 30);
    controller->setWindowColorValue(asked);
    for (int tick = 1; tick <= 6; ++tick) {
        selectXCHNX = 0;
        selectX3CHNX = -1;
        controller->timerUpdateX();
        EXPECT_EQ(selectXCHNX.load(), tick <= 5 ? 6 : 0) << "tick " << tick;
        EXPECT_EQ(selectX3CHNX.load(), tick <= 5 ? 3 : -1) << "tick " << tick;
        EXPECT_EQ(setDemoNumber3DCCount.load(), std::max(0, 3 - tick)) << "tick " << tick;
    }
    EXPECT_EQ(controller->shownView().backgroundColor, asked);

    controller->setDemoNumberAto3DBSC(7);
    controller->setDemoNumberBto3DBSC(4);
    controller->setWindowColorValue(QColor(200, 0, 0));
    windowColor3DNOX = 1;
    selectXCHNX = 0;
    selectX3CHNX = -1;
    controller->timerUpdateX();
    EXPECT_EQ(selectXCHNX.load(), 0);
    EXPECT_EQ(selectX3CHNX.load(), -1);
    EXPECT_EQ(setDemoNumber3DCCount.load(), 0);
    EXPECT_EQ(windowColor3DNOX.load(), 0) << "cleared every tick";
    controller->selectX3(2);
    windowColor3DRequested = QColor();
}

// A display picked on the window while the start-up view request (Normal
// View, repeated on five ticks, which a busy machine gives late) is still
// pending is kept and saved, whichever controller's tick applies that
// request: the process's shared controller, which shows no window and so has
// no display picked, ticks too, before or after the window's own.
TEST_F(BSMixWindow, TheStartUpViewRequestKeepsTheDisplayPicked)
{
    NQ3DSpectrumAppController& shared = NQ3DSpectrumAppController::sharedNQ3DSpectrumAppController();
    ASSERT_NE(&shared, controller);
    auto* popup = window->findChild<QComboBox*>("popup");
    ASSERT_NE(popup, nullptr);
    const struct {
        const char* why;
        int display;
        std::vector<NQ3DSpectrumAppController*> ticking;
    } cases[] = {
        {"the shared controller alone", 6, {&shared}},
        {"the window's alone", 7, {controller}},
        {"the window's, then the shared one", 5, {controller, &shared}},
        {"the shared one, then the window's", 9, {&shared, controller}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        windowColor3DNOX = 0;
        setDemoNumber3DBSACount = 0;
        controller->setDemoNumberBto3DBSC(0);
        popup->setCurrentIndex(c.display);
        emit popup->activated(c.display);
        ASSERT_EQ(selectXCHNX.load(), c.display);
        for (NQ3DSpectrumAppController* ticking : c.ticking) {
            ticking->timerUpdateX();
            EXPECT_EQ(selectXCHNX.load(), c.display) << "the display picked was undone";
            EXPECT_EQ(popup->currentIndex(), c.display);
        }
        EXPECT_EQ(setDemoNumber3DBSBCount.load(), 5 - int(c.ticking.size())) << "a tick did not apply the request";
    }
    setDemoNumber3DBSBCount = 0;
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

namespace {

// Each whole tick steps the two colour animations once by their modes.
TEST(BSMixTick, ColourAnimationsStepByMode)
{
    struct Case {
        int mode;
        float start;
        int up;
        float after;
        int upAfter;
    };
    NQ3DSpectrumAppController c;
    const auto run = [&c](const Case& k, float& value, int& mode, std::atomic<int>& up, const char* what) {
        mode = k.mode;
        value = k.start;
        up = k.up;
        c.timerUpdateX(true);
        EXPECT_NEAR(value, k.after, 1e-4) << what << " mode " << k.mode << " from " << k.start;
        EXPECT_EQ(up.load(), k.upAfter) << what << " mode " << k.mode << " from " << k.start;
        mode = 0;
    };
    for (const Case k : {Case{1, 1.0f, 1, 1.2f, 1}, Case{1, 1.9f, 1, 0.2f, 1}, Case{2, 1.9f, 1, 2.1f, 1},
                         Case{2, 4.9f, 1, 0.2f, 1}, Case{3, 1.9f, 1, 2.0f, 0}, Case{3, 1.0f, 0, 0.8f, 0},
                         Case{3, 0.3f, 0, 0.2f, 1}, Case{4, 4.9f, 1, 5.0f, 0}, Case{4, 1.9f, 1, 2.1f, 1},
                         Case{5, 1.0f, 1, 1.0f, 1}})
        run(k, ColorGainBSMixSliderX, setColorGainBSMixAnimationX, ColorGainBSMixSliderXUp, "gain");
    for (const Case k : {Case{1, 49, 1, 50, 1}, Case{1, 50, 1, 0, 1}, Case{2, 50, 1, 51, 1}, Case{2, 100, 1, 0, 1},
                         Case{3, 49, 1, 50, 0}, Case{3, 1, 0, 0, 1}, Case{4, 49, 1, 51, 1}, Case{4, 99, 1, 100, 0},
                         Case{0, 7, 1, 7, 1}})
        run(k, ColorOffsetBSMixSliderX, setColorOffsetBSMixAnimationX, ColorOffsetBSMixSliderXUp, "offset");
    ColorGainBSMixSliderXUp = 1;
    ColorOffsetBSMixSliderXUp = 1;
}

// The drawer manager over a plain window with the four drawers.
TEST(BSMixDrawers, WidthRuleOffsetsAndToggles)
{
    for (const auto& [requested, width] :
         std::vector<std::pair<float, int>>{{0, 50}, {120, 120}, {120.5f, 130}, {251, 250}, {400, 250}})
        EXPECT_EQ(drawerContentWidth(requested), width) << requested;

    QWidget window;
    window.resize(859, 501);
    NQ3DSpectrumController m;
    m.myParentWindow = &window;
    using platform::appkit::Drawer;
    m.upperRightDrawer = new Drawer(&window, new QWidget(), Drawer::Right);
    m.lowerRightDrawer = new Drawer(&window, new QWidget(), Drawer::Right);
    m.bottomDrawer = new Drawer(&window, new QWidget(), Drawer::Bottom);
    m.awakeFromNib();

    m.upperRightDrawer->resizeContents(QSize(130, 200));
    EXPECT_EQ(m.upperRightDrawer->contentSize().width(), 130);
    EXPECT_EQ(m.lowerRightDrawer->contentSize().width(), 170);
    m.lowerRightDrawer->resizeContents(QSize(130, 200));
    EXPECT_EQ(m.upperRightDrawer->contentSize().width(), 170);

    struct Offsets {
        int height, upperTrailing, lowerLeading, lowerTrailing;
    };
    for (const Offsets o : {Offsets{501, 250, 250, 51}, Offsets{500, 250, 250, 50}}) {
        window.resize(859, o.height);
        m.windowDidResize();
        EXPECT_EQ(m.upperRightDrawer->leadingOffset(), 50);
        EXPECT_EQ(m.upperRightDrawer->trailingOffset(), o.upperTrailing) << o.height;
        EXPECT_EQ(m.lowerRightDrawer->leadingOffset(), o.lowerLeading) << o.height;
        EXPECT_EQ(m.lowerRightDrawer->trailingOffset(), o.lowerTrailing) << o.height;
    }
    EXPECT_EQ(m.bottomDrawer->trailingOffset(), 859 - 270);
    window.resize(200, 500);
    m.windowDidResize();
    EXPECT_EQ(m.bottomDrawer->trailingOffset(), 0) << "no negative offset in a narrow window";

    // Toggling an opening drawer closes it; a closing one opens.
    window.show();
    m.toggleBottomDrawer();
    EXPECT_EQ(m.bottomDrawer->state(), Drawer::Opening);
    m.toggleBottomDrawer();
    EXPECT_EQ(m.bottomDrawer->state(), Drawer::Closing);
    m.toggleBottomDrawer();
    EXPECT_EQ(m.bottomDrawer->state(), Drawer::Opening);
    EXPECT_EQ(m.bottomDrawer->edge(), Drawer::Bottom);
    EXPECT_EQ(NQ3DSpectrumController::edgeOf(2), Drawer::Right);
    EXPECT_EQ(NQ3DSpectrumController::edgeOf(0), Drawer::Left);
}

} // namespace

namespace {

// The heart display ("LR, Heart") as the window shows it: no overlay text
// (band legend line, bottom captions, band column, peak lines) lies over a
// glyph of the scene's labels (the surfaces' axis digits and band letters,
// level and percent labels), at the window's size and taller and wider.
class BSMixHeartWindow : public BSMixWindow {
protected:
    struct Frame {
        std::vector<QRectF> overlays; // window pixels, y up
        std::vector<QPointF> glyphs;  // raster positions of the scene's glyphs
    };
    Frame frame(NQ3DSpectrumGLWidget* gl)
    {
        for (int i = 0; i < 12; ++i) // the camera glides to the display's pose first
            gl->grabFramebuffer();
        gl->makeCurrent();
        std::vector<float> buffer(16 * 1024 * 1024);
        glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
        glRenderMode(GL_FEEDBACK);
        gl->grabFramebuffer();
        gl->makeCurrent();
        const GLint n = glRenderMode(GL_RENDER);
        constexpr int kVertex = 11; // x, y, z, RGBA, STRQ
        Frame f;
        for (GLint i = 0; i < n;) {
            const int token = static_cast<int>(buffer[i]);
            if (token == GL_POLYGON_TOKEN) {
                const int count = static_cast<int>(buffer[i + 1]);
                QRectF box;
                bool text = false;
                for (int v = 0; v < count; ++v) {
                    const float* p = &buffer[i + 2 + kVertex * v];
                    box = box.united(QRectF(p[0], p[1], 0.01, 0.01));
                    // A text texture is a rectangle texture, addressed in
                    // texels, flat on the screen at the depth range's middle.
                    text |= (p[7] > 2.0f || p[8] > 2.0f) && std::abs(p[2] - 0.5f) < 1e-4f;
                }
                if (text)
                    f.overlays.push_back(box);
                i += 2 + kVertex * count;
            } else if (token == GL_BITMAP_TOKEN) {
                f.glyphs.emplace_back(buffer[i + 1], buffer[i + 2]);
                i += 1 + kVertex;
            } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
                i += 1 + 2 * kVertex;
            } else if (token == GL_POINT_TOKEN || token == GL_DRAW_PIXEL_TOKEN || token == GL_COPY_PIXEL_TOKEN) {
                i += 1 + kVertex;
            } else {
                i += token == GL_PASS_THROUGH_TOKEN ? 2 : 1;
            }
        }
        return f;
    }
};

} // namespace

TEST_F(BSMixHeartWindow, OverlayTextsLieOverNoLabelOfTheScene)
{
    ASSERT_TRUE(QTest::qWaitFor([] { return setDemoNumber3DBSACount.load() == 0 && setDemoNumber3DBSBCount.load() == 0; },
                                60000));
    auto* heart = window->findChild<QAbstractButton*>("ViewX_2");
    ASSERT_NE(heart, nullptr);
    ASSERT_EQ(heart->text(), "LR, Heart");
    heart->click();
    auto* gl = window->findChild<NQ3DSpectrumGLWidget*>("_glView");
    ASSERT_NE(gl, nullptr);
    const QSize opened = window->size();
    for (const QSize grow : {QSize(0, 0), QSize(0, 200), QSize(300, 100)}) {
        window->resize(opened + grow);
        QTest::qWait(100);
        SCOPED_TRACE(std::to_string(gl->width()) + "x" + std::to_string(gl->height()));
        const Frame f = frame(gl);
        EXPECT_GE(f.overlays.size(), 2u * (3 + 1 + 8 + 3)) << "captions, legend, band column, peak lines";
        EXPECT_GT(f.glyphs.size(), 40u) << "the surfaces' labels";
        for (const QPointF& g : f.glyphs) {
            // A glyph of the labels' fonts: at most 6 wide, 8 up and 2 down.
            const QRectF ink(g.x(), g.y() - 2, 6, 10);
            for (const QRectF& o : f.overlays)
                EXPECT_FALSE(o.adjusted(1, 1, -1, -1).intersects(ink))
                    << "the overlay text at (" << o.x() << ", " << o.y() << ") " << o.width() << " x " << o.height()
                    << " lies over the glyph at (" << g.x() << ", " << g.y() << ")";
        }
    }
}
