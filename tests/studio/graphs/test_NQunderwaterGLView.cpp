// The underwater scene in a real view under the test display: what its
// frames show where the scene's geometry projects, and its state per frame.
#include "studio/graphs/NQunderwaterGLView.h"

#include "studio/graphs/UnderwaterWaveMesh.h"
#include "studio/outputs/MovementState.h"
#include "tests/support/TempPath.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QMatrix4x4>
#include <QTest>

#include <cmath>
#include <memory>

using namespace studio;
using namespace studio::underwater;

namespace {

class UnderwaterScene : public ::testing::Test {
protected:
    std::unique_ptr<NQunderwaterGLView> view;
    QImage frame;
    std::string setUpOutput;  // what the first drawing printed

    void SetUp() override
    {
        view = std::make_unique<NQunderwaterGLView>();
        view->resize(400, 300);
        testing::internal::CaptureStdout();
        view->show();
        const bool exposed = QTest::qWaitForWindowExposed(view.get());
        draw();
        setUpOutput = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(exposed);
    }
    void TearDown() override
    {
        moveModeSelect = 5;
        ButtonON = 0;
        FlyState = 0;
    }
    void draw() { frame = view->grabFramebuffer(); }
    // Pixel of a point of the scene (turned with the view) or of the overlay.
    QColor at(QVector3D p, bool turned)
    {
        QMatrix4x4 m;
        m.perspective(40.0f, 400.0f / 300.0f, 20.0f, 100.0f);
        m.lookAt({0, 8, 60}, {0, 8, 0}, {0, 1, 0});
        if (turned) {
            m.rotate(view->angle2, 1, 0, 0);
            m.rotate(view->angle, 0, 1, 0);
        }
        const QVector3D ndc = m.map(p);
        const int x = static_cast<int>((ndc.x() + 1) / 2 * frame.width());
        const int y = static_cast<int>((1 - ndc.y()) / 2 * frame.height());
        return frame.pixelColor(std::clamp(x, 0, frame.width() - 1), std::clamp(y, 0, frame.height() - 1));
    }
};

bool near(const QColor& c, int r, int g, int b, int tol = 12)
{
    return std::abs(c.red() - r) <= tol && std::abs(c.green() - g) <= tol && std::abs(c.blue() - b) <= tol;
}

} // namespace

TEST_F(UnderwaterScene, SetUpFirstFramesAndTheStillScene)
{
    const std::string& out = setUpOutput;
    size_t lines = 0;
    for (size_t at = 0; (at = out.find("filePath: ", at)) != std::string::npos; ++at)
        ++lines;
    EXPECT_EQ(lines, 33u);
    EXPECT_NE(view->textures().floor(), 0u);
    EXPECT_EQ(meshW.grid, 42);
    EXPECT_TRUE(meshW.waving);
    EXPECT_FLOAT_EQ(view->angle, -220.0f);
    EXPECT_FLOAT_EQ(view->angle2, 30.0f);
    // No direction: the light straight above the centre, red; the cube's top
    // below it; every state solid white.
    EXPECT_FLOAT_EQ(lightPosition[0], 0.0f);
    EXPECT_FLOAT_EQ(lightPosition[1], 20.0f);
    EXPECT_TRUE(near(at({0, 20, 0}, true), 255, 0, 0)) << at({0, 20, 0}, true).name().toStdString();
    EXPECT_TRUE(near(at({27, 27, 0}, false), 255, 255, 255));
    EXPECT_TRUE(near(at({27, 2, 0}, false), 255, 255, 255));
    if (const QString dir = QString::fromStdString(velmtest::shotsFolder()); !dir.isEmpty()) {
        QDir().mkpath(dir);
        frame.save(QDir(dir).filePath("underwater.png"));
    }

    // Caustic frames advance by two.
    std::vector<int> caustics{currentCaustic};
    for (int n = 0; n < 16; ++n) {
        draw();
        caustics.push_back(currentCaustic);
    }
    for (size_t k = 1; k < caustics.size(); ++k)
        EXPECT_EQ(caustics[k], (caustics[k - 1] + 2) % 32);
}

TEST_F(UnderwaterScene, DirectionsColoursAndTheOverlay)
{
    draw();
    // Right with the buttons' count: the marker starts at radius 2 and the
    // count runs down a frame at a time; the light circles at 12, height 20.
    moveModeSelect = 3;
    ButtonON = 10;
    draw();
    EXPECT_EQ(ButtonON.load(), 9);
    for (int n = 0; n < 12; ++n)
        draw();
    EXPECT_EQ(ButtonON.load(), 0);
    EXPECT_NEAR(std::hypot(lightPosition[0], lightPosition[2]), 12.0, 1e-3);
    EXPECT_FLOAT_EQ(lightPosition[1], 20.0f);
    EXPECT_TRUE(near(at({lightPosition[0], lightPosition[1], lightPosition[2]}, true), 252, 255, 2));

    // A lit state solid takes its direction's colour; the peaks are drawn
    // clamped and stay as the movement output wrote them.
    FlyState = 1;
    bandPeaksL[3] = 3.0f;
    NumberOut[0] = 3.14159f;
    draw();
    EXPECT_TRUE(near(at({27, 27, 0}, false), 0, 7, 255));
    EXPECT_FLOAT_EQ(bandPeaksL[3].load(), 3.0f);
    EXPECT_TRUE(near(at({-10 + 1.8f, 27, 0}, false), 132, 255, 9));  // alpha sphere, radius 2
    bandPeaksL[3] = 0.0f;
    EXPECT_EQ(numberText(3.14159f), "3.14");
    EXPECT_EQ(numberText(12.5f), "12.50");
    EXPECT_FLOAT_EQ(dataCut(3.0f), 1.0f);
    EXPECT_FLOAT_EQ(dataCut(0.0f), 0.0001f);
}

TEST(UnderwaterLight, Paths)
{
    const struct {
        int mode;
        float start, s, angle, x, y, z;
    } cases[] = {
        {3, 360.0f, 0.5f, 0.0f, 12.0f, 20.0f, 0.0f},   // wraps above 360
        {2, 10.0f, 0.1f, -30.0f, -15.0f, 20.0f, -15.0f}, // Front jumps back
        {4, -14.0f, 0.1f, 5.0f, 7.5f, 20.0f, 7.5f},     // Back
        {0, 0.0f, 0.1f, 0.1f, 0.0f, 20.05f, 0.0f},      // Fly rises
        {5, 3.0f, 0.1f, 3.0f, 0.0f, 20.0f, 0.0f},       // none
    };
    for (const auto& c : cases) {
        lightAngle = c.start;
        moveLight(c.mode, c.s);
        EXPECT_NEAR(lightAngle, c.angle, 1e-4) << c.mode;
        EXPECT_NEAR(lightPosition[0], c.x, 1e-3) << c.mode;
        EXPECT_NEAR(lightPosition[1], c.y, 1e-3) << c.mode;
        EXPECT_NEAR(lightPosition[2], c.z, 1e-3) << c.mode;
    }
}
