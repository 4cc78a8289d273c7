// The cubic tunnel window: the nib with its controller, drawers and view,
// frames drawn offscreen and checked by pixels, keys and drags, and the
// brain-switch drive with its effects.
#include "studio/graphs/NQnewave.h"
#include "studio/graphs/NQnewaveAppController.h"
#include "studio/graphs/NQnewaveController.h"
#include "studio/graphs/NQnewaveGLView.h"

#include "studio/mediastate/MediaBrowserTextures.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "platform/appkit/Controls.h"
#include "studio/analysis/NQ3DSpectrum.h"
#include "studio/glkit/ShadowApp.h"
#include "studio/waterfall/NQ3DSpectrumGLView.h"
#include "tests/support/DrawerContents.h"
#include "tests/support/OffscreenGL.h"

#include <gtest/gtest.h>

#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <GL/gl.h>

#include <cmath>
#include <limits>
#include <mutex>

namespace studio {
namespace {

namespace appkit = platform::appkit;

// The window as the menu opens it: the nib loaded, the view's first frame
// drawn (GL set-up, wave started).
class TunnelWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerCubicTunnelNibClasses();
        window = appkit::loadNibNamed("NQnewave", nullptr);
        ASSERT_TRUE(window);
        controller = dynamic_cast<NQnewaveAppController*>(window->findChild<QObject*>("NQnewaveAppController"));
        ASSERT_NE(controller, nullptr);
        view = controller->view();
        ASSERT_NE(view, nullptr);
        view->grabFramebuffer();
    }
    void TearDown() override
    {
        if (window)
            window->close();
        QApplication::processEvents();
    }
    template <class T = QWidget>
    T* child(const char* name) const
    {
        return window->findChild<T*>(name);
    }

    QPointer<QWidget> window;
    NQnewaveAppController* controller = nullptr;
    NQnewaveGLView* view = nullptr;
    NQnewave& mesh = NQnewave::sharedNQnewave();
};

TEST_F(TunnelWindow, OpensFlatAndRunningAtSizeFifteenWithTheCameraInPlace)
{
    EXPECT_EQ(window->windowTitle(), "Cubic Tunnel");
    EXPECT_TRUE(controller->timerRunning());
    EXPECT_EQ(gridd, 15);
    EXPECT_EQ(dtd, 0.008f);
    EXPECT_EQ(mesh.wavingd, 1);
    EXPECT_EQ(mesh.resetdnModed, 1);
    for (int i = 0; i < 15; ++i)
        for (int j = 0; j < 15; ++j)
            ASSERT_EQ(mesh.positd[i][j], 0.0f);
    EXPECT_EQ(view->sphi, 90.0f);
    EXPECT_EQ(view->stheta, 45.0f);
    EXPECT_EQ(view->sdepth, 19.75f);
    EXPECT_EQ(view->displayUnnMode, 4);
    EXPECT_EQ(view->textureMode, 2);
    // Pop-ups: sources by the channel layout, switches BS 0..8.
    auto* source = child<QComboBox>("SoundBrain");
    auto* sw = child<QComboBox>("SoundPFC");
    ASSERT_TRUE(source && sw);
    EXPECT_EQ(source->count(), 6);
    ASSERT_EQ(DeviceConfig.load(), 1); // two channels at start
    EXPECT_EQ(source->itemText(1), "CH 2 (R)");
    EXPECT_EQ(sw->count(), 9);
    EXPECT_EQ(sw->itemText(8), "BS 8");
    // Four drawers, closed until asked for.
    auto* drawers = window->findChild<NQnewaveController*>("NQnewaveController");
    ASSERT_NE(drawers, nullptr);
    for (appkit::Drawer* d : {drawers->leftDrawer, drawers->bottomDrawer, drawers->upperRightDrawer, drawers->lowerRightDrawer})
        ASSERT_NE(d, nullptr);
    EXPECT_EQ(drawers->upperRightDrawer->edge(), appkit::Drawer::Right);
    EXPECT_EQ(drawers->bottomDrawer->edge(), appkit::Drawer::Bottom);
    child<QPushButton>("lowerRightDrawerButton")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawers->lowerRightDrawer->isOpen(); }, 60000));
}

// Each drawer, opened from its button, shows every control it holds, or
// scrolls to it: the mode drawer's second column (Mouse Drag, Grid Size, the
// check boxes and Reverse) included, and the image controls that several
// images show.
TEST_F(TunnelWindow, EveryDrawerShowsItsWholeContents)
{
    controller->timerUpdate(); // the first tick fits the sliders to the browser's one image
    controller->setMaxTextuerSlider(4);
    auto* drawers = window->findChild<NQnewaveController*>("NQnewaveController");
    ASSERT_NE(drawers, nullptr);
    const std::pair<const char*, appkit::Drawer*> opened[] = {{"leftDrawerButton", drawers->leftDrawer},
                                                              {"bottomDrawerButton", drawers->bottomDrawer},
                                                              {"upperRightDrawerButton", drawers->upperRightDrawer},
                                                              {"lowerRightDrawerButton", drawers->lowerRightDrawer}};
    for (const auto& [button, drawer] : opened) {
        ASSERT_NE(drawer, nullptr) << button;
        child<QPushButton>(button)->click();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(drawer->panel())) << button;
    }
    QTest::qWait(50);
    for (const auto& [button, drawer] : opened)
        EXPECT_TRUE(velmtest::showsWholeContents(drawer));
    for (const auto& [button, drawer] : opened)
        drawer->close();
}

// The picture follows its window: at every size it fills the window above
// the row of drawer buttons, the frame is reshaped to it (the mesh's aspect
// is the view's), and the four buttons stay whole inside the window. Below
// its least size the window does not go.
TEST_F(TunnelWindow, PictureFillsItsWindowAtEverySize)
{
    const QSize least = window->minimumSize().expandedTo(window->minimumSizeHint());
    EXPECT_GT(least.width(), 300);
    EXPECT_GT(least.height(), 200);
    EXPECT_LE(least.width(), 600);
    EXPECT_LE(least.height(), 300);
    const char* const buttons[] = {"leftDrawerButton", "bottomDrawerButton", "upperRightDrawerButton",
                                   "lowerRightDrawerButton"};
    for (const QSize asked : {QSize(1, 1), least, QSize(600, 300), QSize(640, 512), QSize(1250, 950), QSize(517, 733),
                              QSize(1600, 1200), QSize(911, 301)}) {
        window->resize(asked);
        const QSize size = asked.expandedTo(least);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->size() == size && view->size().width() == size.width(); }, 5000))
            << asked.width() << "x" << asked.height() << ": window " << window->width() << "x" << window->height()
            << ", view " << view->width() << "x" << view->height();
        SCOPED_TRACE(testing::Message() << "window " << size.width() << "x" << size.height());
        QRect row;
        for (const char* name : buttons) {
            QWidget* b = child(name);
            ASSERT_NE(b, nullptr) << name;
            const QRect r(b->mapTo(window, QPoint(0, 0)), b->size());
            EXPECT_TRUE(b->isVisible()) << name;
            EXPECT_TRUE(window->rect().contains(r)) << name << " at " << r.x() << "," << r.y() << " " << r.width()
                                                    << "x" << r.height();
            row |= r;
        }
        const QRect picture(view->mapTo(window, QPoint(0, 0)), view->size());
        EXPECT_EQ(picture.topLeft(), QPoint(0, 0));
        EXPECT_EQ(picture.width(), size.width());
        // Down to the button row, with no more than the row's margins between.
        EXPECT_LE(picture.bottom(), row.top());
        EXPECT_GE(picture.bottom(), row.top() - 8);
        EXPECT_GE(size.height() - 1 - row.bottom(), 0);
        EXPECT_LE(size.height() - 1 - row.bottom(), 8);
        view->grabFramebuffer();
        const qreal ratio = view->devicePixelRatioF();
        EXPECT_EQ(wwdn, static_cast<int>(view->width() * ratio)) << "view " << view->width() << "x" << view->height();
        EXPECT_EQ(hhdn, static_cast<int>(view->height() * ratio));
    }
}

TEST(TunnelSources, TitlesFollowTheChannelLayout)
{
    struct Case {
        int config;
        int count;
        const char* first;
        const char* fifth;
    } cases[] = {{0, 6, "CH 1", "---"},
                 {1, 6, "CH 1 (L)", "Coherence"},
                 {2, 6, "CH 1", "Coherence"},
                 {3, 10, "CH 1", "CH 1 & CH 2 Coherence"},
                 {7, 6, "CH 1", "1 Brain Coherence"}};
    for (const Case& c : cases) {
        const QStringList t = NQnewaveAppController::sourceTitles(c.config);
        EXPECT_EQ(t.size(), c.count) << c.config;
        EXPECT_EQ(t[0], c.first) << c.config;
        EXPECT_EQ(t[4], c.fifth) << c.config;
    }
}

TEST_F(TunnelWindow, ShapeButtonsStopButtonAndOneImage)
{
    QPushButton stop, ridge;
    stop.setProperty("tag", 10);
    ridge.setProperty("tag", 3);
    testing::internal::CaptureStderr();
    controller->button(&ridge);
    EXPECT_EQ(mesh.resetdnModed, 3);
    EXPECT_EQ(mesh.wavingd, 1);
    EXPECT_EQ(mesh.positd[14][14], 0.0f);
    EXPECT_EQ(mesh.positd[7][7], 2.0f);
    mesh.wavedn();
    const float h = mesh.positd[6][7];
    controller->button(&stop);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Button 10!"), std::string::npos);
    EXPECT_EQ(mesh.wavingd, 0);
    mesh.wavedn();
    EXPECT_EQ(mesh.positd[6][7], h) << "the shape stays as it was";

    // One image (the browser's count before any load): sliders and run box hidden.
    controller->timerUpdate();
    // (They sit in a closed drawer: hidden is their own flag.)
    EXPECT_TRUE(child("setColorMapXX")->isHidden());
    EXPECT_TRUE(child("setDynamicTextureXX")->isHidden());
    EXPECT_TRUE(child("RunTextureX")->isHidden());
    EXPECT_EQ(appkit::stringValue(child("displayHereTextureNumber")), "1");
    controller->setMaxTextuerSlider(5);
    EXPECT_FALSE(child("setColorMapXX")->isHidden());
    EXPECT_EQ(appkit::stringValue(child("displayHereTextureNumber")), "5");
    EXPECT_EQ(child<QAbstractSlider>("setDynamicTextureXX")->maximum(), 500);
}

TEST_F(TunnelWindow, CameraSettersDragsAndKeys)
{
    // Reset position works at 15 and 31 only.
    for (int size : {2, 3}) {
        mesh.setdSized(size);
        view->sphi = 10;
        view->sdepth = 5;
        view->setResetPositionX(0);
        EXPECT_EQ(view->sphi, 10.0f) << size;
        EXPECT_EQ(view->sdepth, 5.0f) << size;
    }
    mesh.setdSized(0);
    view->setResetPositionX(0);
    EXPECT_EQ(view->sphi, 90.0f);
    EXPECT_EQ(view->sdepth, 20.0f);

    // Move mode 2: a drag changes the depth by a tenth of the upward motion.
    view->setMoveModeX(2);
    view->setMoveModeX(7); // ignored
    view->setAutoStopX(0);
    const float phi = view->sphi, theta = view->stheta, x = view->Xposition, y = view->Yposition;
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(100, 200));
    view->grabFramebuffer();
    QMouseEvent move(QEvent::MouseMove, QPointF(130, 150), view->mapToGlobal(QPointF(130, 150)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    view->grabFramebuffer();
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(130, 150));
    EXPECT_FLOAT_EQ(view->sdepth, 20.0f + 50 / 10.0f);
    EXPECT_EQ(view->sphi, phi);
    EXPECT_EQ(view->stheta, theta);
    EXPECT_EQ(view->Xposition, x);
    EXPECT_EQ(view->Yposition, y);

    // H lays out shape 5 on press and again on release, and leaves it running.
    testing::internal::CaptureStderr();
    QTest::keyPress(view, Qt::Key_H);
    EXPECT_EQ(mesh.resetdnModed, 5);
    mesh.positd[7][7] = 42.0f;
    QTest::keyRelease(view, Qt::Key_H);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Key = 4\nKey = 4\n");
    EXPECT_EQ(mesh.positd[7][7], 0.0f);
    EXPECT_EQ(mesh.positd[2][2], 3.0f);
    EXPECT_EQ(mesh.wavingd, 1);
    EXPECT_EQ(dtd, 0.008f);
}

// The drive: a first peak in the result block of source 0, switch 0.
class TunnelDrive : public TunnelWindow {
protected:
    void SetUp() override
    {
        TunnelWindow::SetUp();
        ShowWindow3DWaterFallBS = 1; // the request leaves the block alone
        controller->setRunbyBrainswX(1);
    }
    void TearDown() override
    {
        peak(0.0f);
        ShowWindow3DWaterFallBS = 0;
        TunnelWindow::TearDown();
    }
    static void peak(float hz)
    {
        std::lock_guard lock(NQ3DSpectrum::blockMutex(0));
        peakSWfftCount[0].marker[0][0].frequency = hz;
    }
    std::vector<int> lit() const
    {
        std::vector<int> on;
        for (int k = 0; k < NQnewaveAppController::kBands; ++k)
            if (appkit::integerValue(controller->bandButton(k)))
                on.push_back(k);
        return on;
    }
};

TEST(TunnelBands, FirstPeakFrequencyGivesTheBand)
{
    const struct {
        float hz;
        int band;
    } cases[] = {{2.0f, 1}, {12.0f, 4}, {40.0f, 0}, {0.0f, 0}, {1.9f, 0}, {-3.0f, 0}, {39.9f, 7},
                 {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (auto c : cases)
        EXPECT_EQ(NQnewaveAppController::bandOfFrequency(c.hz), c.band) << c.hz;
}

TEST_F(TunnelDrive, EffectsRunOnlyWhenTheBandChanges)
{
    controller->setBandSlider(4, 9.0f); // the fifth slider: the sine hump
    peak(10.0f);
    controller->CubicTunnelControl(); // 0 -> 3
    EXPECT_EQ(controller->BSpeakFrequencyZZ, 3);
    EXPECT_EQ(lit(), std::vector<int>{3});
    EXPECT_EQ(mesh.resetdnModed, 4);
    mesh.resetdn(2);
    controller->CubicTunnelControl(); // 3 -> 3
    EXPECT_EQ(mesh.resetdnModed, 2);
    EXPECT_EQ(mesh.wavingd, 0);
    peak(12.0f);
    controller->CubicTunnelControl(); // 3 -> 4
    EXPECT_EQ(mesh.resetdnModed, 9);
    EXPECT_EQ(mesh.wavingd, 1);
    EXPECT_EQ(lit(), std::vector<int>{4});

    controller->setRunbyBrainswX(0);
    peak(25.0f);
    controller->CubicTunnelControl();
    EXPECT_EQ(controller->BSpeakFrequencyZZ, 4);
    EXPECT_EQ(lit(), std::vector<int>{4});

    // A band button runs its band's effect also while the drive is off.
    auto* delta = qobject_cast<QPushButton*>(controller->bandButton(1));
    delta->click();
    EXPECT_EQ(lit(), std::vector<int>{1});
    EXPECT_EQ(mesh.resetdnModed, 2);
}

TEST_F(TunnelDrive, EffectNumbersAreTruncated)
{
    controller->CubicTunnelEffect(2.9f);
    EXPECT_EQ(mesh.resetdnModed, 2);
    EXPECT_EQ(mesh.wavingd, 1);
    mesh.resetdn(7);
    controller->CubicTunnelEffect(0.0f);
    EXPECT_EQ(mesh.resetdnModed, 7);
    EXPECT_EQ(mesh.wavingd, 1);
    EXPECT_EQ(mesh.positd[13][13], 2.0f);

    for (float nothing : {20.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), 1e30f}) {
        mesh.resetdn(6);
        controller->CubicTunnelEffect(nothing);
        EXPECT_EQ(mesh.wavingd, 0) << nothing;
    }
    controller->CubicTunnelEffect(11.5f);
    EXPECT_EQ(view->textureMode, 1);
    EXPECT_EQ(view->displayUnnMode, 3);

    // 15 and 16 turn down and left; 19.99 stops all turning, sliders 0, 10, 10, 0.
    controller->CubicTunnelEffect(15);
    controller->CubicTunnelEffect(16);
    EXPECT_EQ(view->RotateSpeedDown_value, 10.0f);
    EXPECT_EQ(view->RotateSpeedLeft_value, 10.0f);
    controller->CubicTunnelEffect(19.99f);
    for (float v : {view->RotateSpeedUp_value, view->RotateSpeedDown_value, view->RotateSpeedLeft_value,
                    view->RotateSpeedRight_value})
        EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(appkit::floatValue(child("setRotateSpeedUpXX")), 0.0f);
    EXPECT_EQ(appkit::floatValue(child("setRotateSpeedDownXX")), 10.0f);
    EXPECT_EQ(appkit::floatValue(child("setRotateSpeedLeftXX")), 10.0f);
    EXPECT_EQ(appkit::floatValue(child("setRotateSpeedRightXX")), 0.0f);
}

TEST(TunnelWindowClose, TimerStopsBeforeTheWindowGoes)
{
    registerCubicTunnelNibClasses();
    QPointer<QWidget> w = appkit::loadNibNamed("NQnewave", nullptr);
    ASSERT_TRUE(w);
    QPointer<NQnewaveAppController> controller =
        dynamic_cast<NQnewaveAppController*>(w->findChild<QObject*>("NQnewaveAppController"));
    ASSERT_TRUE(controller);
    w->close();
    if (controller) {
        EXPECT_FALSE(controller->timerRunning());
    }
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w);
    EXPECT_FALSE(controller);
}

// Frames drawn offscreen: the draw modes on one wall seen from both sides,
// the tunnel's walls, images without sprites.
class TunnelFrame : public velm4test::OffscreenGLTest {
protected:
    void SetUp() override
    {
        OffscreenGLTest::SetUp();
        mesh.mainNewaved();
        myReshapeXdn(kSize, kSize);
    }
    // One wall of the flat 15-grid in the middle of the frame, seen from
    // above (+z) or below.
    QColor wall(int mode, bool fromBelow) { return drawWall(mode, fromBelow).pixelColor(kSize / 2 + 3, kSize / 2 + 3); }
    QImage drawWall(int mode, bool fromBelow)
    {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-10, 10, -10, 10, -50, 50);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        if (fromBelow)
            glRotatef(180, 1, 0, 0);
        glTranslatef(-7, -7, 0);
        mesh.setDisplayd(mode);
        mesh.getFaceNormsd();
        mesh.getVertNormsd();
        switch (mode) {
        case 0: mesh.drawWireframed(); break;
        case 1: mesh.drawHiddenLined(); break;
        case 2: mesh.drawFlatShadedd(); break;
        case 3: mesh.drawSmoothShadedd(0, 1, 1); break;
        default: mesh.drawTexturedd(); break;
        }
        glFinish();
        return fbo->toImage(false);
    }
    NQnewave& mesh = NQnewave::sharedNQnewave();
};

TEST_F(TunnelFrame, SingleWindingModesShowOneSideTwoPassModesBoth)
{
    EXPECT_EQ(gridd, 15);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    glDisable(GL_LIGHTING);
    const struct {
        int mode;
        bool above, below;
    } cases[] = {{1, true, false}, {2, true, false}, {3, true, true}, {4, true, true}};
    for (auto c : cases) {
        const bool up = wall(c.mode, false).alpha() > 0;
        const bool down = wall(c.mode, true).alpha() > 0;
        // Exactly one side for the single-winding modes, whichever it is.
        if (c.above != c.below)
            EXPECT_NE(up, down) << c.mode;
        else
            EXPECT_TRUE(up && down) << c.mode;
    }
    // The wireframe's lines fall on whole grid steps, from both sides: the
    // middle row line (x = 7) is drawn, a point between lines stays clear.
    for (bool below : {false, true}) {
        const QImage img = drawWall(0, below);
        EXPECT_EQ(img.pixelColor(kSize / 2 + 3, kSize / 2 + 3).alpha(), 0) << below;
        int line = 0;
        for (int x = kSize / 2 - 2; x <= kSize / 2 + 1; ++x)
            line += img.pixelColor(x, kSize / 2 + 6).alpha() > 0 ? 1 : 0;
        EXPECT_GT(line, 0) << below;
    }
    glEnable(GL_LIGHTING);
}

TEST_F(TunnelFrame, FourLitWallsAndImagesWithoutSprites)
{
    shadow_app.Empty();
    ImageNXZ = 0;
    wwdn = hhdn = 0;
    NQnewaveGLView view;
    view.drawFrame(kSize, kSize);
    const QImage img = fbo->toImage(false);
    // Walls all round the centre line, lit differently by their slant.
    const QColor left = img.pixelColor(20, kSize / 2), right = img.pixelColor(kSize - 20, kSize / 2);
    const QColor near = img.pixelColor(kSize / 2, kSize - 40), far = img.pixelColor(kSize / 2, 60);
    for (const QColor& c : {left, right, near, far})
        EXPECT_EQ(c.alpha(), 255);
    EXPECT_NE(near.red(), far.red());
    EXPECT_EQ(left.red(), right.red());
    // No sprite at the chosen index, and no images at all: nothing rendered.
    view.setColor_Map_value(3);
    view.maxImageNXopen = 5;
    view.drawFrame(kSize, kSize);
    EXPECT_EQ(ImageNXZ, 0);
    EXPECT_EQ(view.ImageNXopen, 3);
    view.maxImageNXopen = 0;
    view.drawFrame(kSize, kSize);
    EXPECT_EQ(view.ImageNXopen, 0);
    EXPECT_EQ(ImageNXZ, 0);
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
}

} // namespace
} // namespace studio
