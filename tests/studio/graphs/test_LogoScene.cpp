// The logo scene: the flight's animation step, the restart button, the
// background entries, the meshes, and an offscreen frame of the assembled
// parts; the window's timer stops with the window.
#include "studio/graphs/LogoScene.h"

#include "platform/appkit/Nib.h"
#include "studio/graphs/NQtobellogoAppController.h"
#include "studio/graphs/NQtobellogoGLView.h"
#include "tests/support/OffscreenGL.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QPushButton>

#include <cmath>
#include <string>

namespace studio {
namespace {

TEST(LogoScene, FlightFallsByTheCapAndSettles)
{
    progressa = 1.0f;
    speeda = 0.0f;
    for (int frame = 1; frame <= 20; ++frame) {
        Animatea();
        EXPECT_NEAR(progressa, 1.0f - 0.01f * frame, 1e-5) << frame;
    }
    int frames = 20;
    while (progressa > 0 && frames < 100000) {
        Animatea();
        ++frames;
    }
    EXPECT_GE(frames, 100);
    EXPECT_EQ(progressa, 0.0f);
    Animatea();
    EXPECT_EQ(progressa, 0.0f);
    EXPECT_EQ(speeda, 0.0f);
}

TEST(LogoScene, MeshesAndSwooshWidths)
{
    def_logo();
    // The last ring of each outline is built, normals included.
    for (auto [ring, normal] : {std::pair{char_O[23][3], normal_O[23][3]}, std::pair{char_P[15][3], normal_P[15][3]},
                                std::pair{char_G[23][3], normal_G[23][3]}, std::pair{char_El[48][3], normal_El[48][3]}}) {
        EXPECT_GT(std::abs(ring[0]) + std::abs(ring[1]), 0.1f);
        EXPECT_GT(std::abs(normal[0]) + std::abs(normal[1]) + std::abs(normal[2]), 0.0f);
    }
    EXPECT_NEAR(widthEl[0], 0.4f, 1e-5);
    EXPECT_NEAR(widthEl[24], 2.9f, 1e-5);
    EXPECT_NEAR(widthEl[48], 0.4f, 1e-5);
    // Depth flattened to the z limit: 0.6 for the letters, 0.8 for the swoosh.
    EXPECT_NEAR(char_O[0][2][2], 0.6f, 1e-6);
    EXPECT_NEAR(char_El[10][2][2], 0.8f, 1e-6);
    EXPECT_NEAR(accSIN[2], 1.0f, 1e-6);
    EXPECT_NEAR(accCOS[4], -1.0f, 1e-6);
}

TEST(LogoScene, ButtonRestartsAndPicksTheBackground)
{
    NQtobellogoAppController controller;
    QPushButton restart, other;
    restart.setProperty("tag", 1);
    other.setProperty("tag", 2);
    progressa = 0.0f;
    const float before = ROT[3];
    testing::internal::CaptureStdout();
    controller.button(&other);
    EXPECT_EQ(progressa, 0.0f);
    controller.button(&restart);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Button 2!\nButton 1!\n");
    EXPECT_EQ(progressa, 1.0f);
    EXPECT_NE(ROT[3], before); // new flights (from the unseeded generator)

    NQtobellogoGLView view;
    for (int index : {0, 1, 2, 3}) {
        view.setColor(index);
        EXPECT_EQ(clear_rgba, rgba_colors[index]);
        EXPECT_EQ(clear_rgba[3], 0.0f);
    }
    view.setColor(9);
    EXPECT_EQ(clear_rgba, rgba_colors[3]);
    view.setColor(-1);
    EXPECT_EQ(clear_rgba, rgba_colors[3]);
    view.setColor(0);
}

class LogoFrame : public velm4test::OffscreenGLTest {};

TEST_F(LogoFrame, AssembledPartsOnAnOpaqueBlackBackground)
{
    progressa = 0.0f;
    speeda = 0.0f;
    wwa = hha = 0;
    NQtobellogoGLView view;
    view.drawFrame(kSize, kSize);
    const QImage img = fbo->toImage(false);
    EXPECT_EQ(progressa, 0.0f);
    // The background entries are transparent black, but the view is opaque:
    // a transparent frame lets the window's grey through.
    EXPECT_EQ(img.pixel(2, 2), qRgba(0, 0, 0, 255));
    EXPECT_EQ(img.pixel(kSize - 3, kSize - 3), qRgba(0, 0, 0, 255));
    const auto drawn = [&](int x, int y) { return (img.pixel(x, y) & 0xffffff) != 0; };
    // The assembled row of parts spans the middle of the frame, left to right.
    int lit[3] = {0, 0, 0};
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (drawn(x, y))
                ++lit[std::min(2, 3 * x / kSize)];
    for (int third = 0; third < 3; ++third)
        EXPECT_GT(lit[third], 200) << third;
    // Nothing above the swoosh's top or below its bottom.
    for (int x = 0; x < kSize; x += 8) {
        EXPECT_FALSE(drawn(x, 4)) << x;
        EXPECT_FALSE(drawn(x, kSize - 5)) << x;
    }
}

TEST(LogoWindow, TimerStopsWithTheWindow)
{
    registerLogoNibClasses();
    QPointer<QWidget> w = platform::appkit::loadNibNamed("NQtobellogo", nullptr);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "Logo");
    auto* controller = dynamic_cast<NQtobellogoAppController*>(w->findChild<QObject*>("NQtobellogoAppController"));
    ASSERT_NE(controller, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(controller->timerRunning());
    w->close();
    if (w) {
        EXPECT_FALSE(controller->timerRunning());
    }
    QApplication::processEvents();
}

} // namespace
} // namespace studio
