// Scene decorations: the time record, the marker cubes of the frequency axis,
// marks, floors and the flashing switch boxes.
#include "studio/waterfall/NQ3DSpectrumDecorations.h"

#include "studio/analysis/NQ3DSpectrum.h"
#include "studio/glkit/ColourMapEditions.h"
#include "studio/shell/SetDisplay.h"

#include "BsmixGLTest.h"

#include <gtest/gtest.h>

#include <mutex>

namespace {

using studio::NQ3DSpectrum;

class BSMixDecorationTest : public bsmixtest::BsmixGLTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BsmixGLTest::SetUp());
        studio::reInitColorX();
        topView();
    }
};

TEST_F(BSMixDecorationTest, TimeRecordWritesThenShifts)
{
    NQ3DSpectrum::sharedNQ3DSpectrum().initPosition();
    studio::setupTimeNumber(100);
    studio::setupTimeNumber(200);
    std::lock_guard lock(NQ3DSpectrum::surfacesMutex());
    EXPECT_EQ(studio::timeRec[0], 200);
    EXPECT_EQ(studio::timeRec[1], 200);
    EXPECT_EQ(studio::timeRec[2], 100);
    EXPECT_EQ(studio::timeRec[3], 0);
    EXPECT_EQ(studio::timeRec[64], 0);
}

TEST_F(BSMixDecorationTest, MarkerCubesKeepTheirSpacing)
{
    studio::izzzz = 64;
    studio::fDisplayDA = 4;
    // Feedback gives a cube as 12 triangles.
    struct Step { int row, lineMode; int polygons; float izzzzAfter; };
    const Step steps[] = {
        {60, 0, 12, 60}, // 60 + 4 <= 64
        {58, 0, 0, 60}, // too close
        {58, 2, 0, 60}, // size 1.0, same spacing test
        {58, 1, 12, 58}, // lineMode 1 always draws
        {50, 2, 12, 50},
    };
    for (const Step& s : steps) {
        const auto f = record([&] { studio::drawSolidSphereWithColor(s.row, s.lineMode, 0, 1, 1); });
        EXPECT_EQ(f.polygons, s.polygons) << s.row << " " << s.lineMode;
        EXPECT_EQ(studio::izzzz, s.izzzzAfter);
    }
}

TEST_F(BSMixDecorationTest, MarksAreToriOrCubes)
{
    glPushMatrix();
    glTranslatef(32, 32, 0);
    const int cube = record([] { studio::drawMark(0, 4); }).polygons;
    EXPECT_EQ(cube, 12); // six faces, two triangles each
    EXPECT_EQ(record([] { studio::drawMark(2, 4); }).polygons, 12);
    EXPECT_GT(record([] { studio::drawMark(1, 4); }).polygons, 100); // 12 x 12 torus
    glPopMatrix();
}

TEST_F(BSMixDecorationTest, FloorsShowFromBothSides)
{
    // With back faces culled one of the two quads faces each way.
    glEnable(GL_CULL_FACE);
    const auto above = record([] { studio::drawFloorX(1, 10, 10, 20, 20, 5); });
    glPushMatrix();
    glTranslatef(0, 64, 0);
    glRotatef(180, 1, 0, 0); // seen from below
    const auto below = record([] { studio::drawFloorX(1, 10, 10, 20, 20, 5); });
    glPopMatrix();
    EXPECT_EQ(above.polygons, 2);
    EXPECT_EQ(below.polygons, 2);
    // drawFloorA is the XY rectangle at z = 0 whatever its texture mode.
    glDisable(GL_CULL_FACE);
    const auto a = record([] { studio::drawFloorA(0, 1, 2, 3, 4); });
    const auto b = record([] { studio::drawFloorA(1, 1, 2, 3, 4); });
    EXPECT_EQ(a.raw, b.raw);
    EXPECT_EQ(a.polygons, 4);
    // A switch box has four double-sided faces.
    EXPECT_EQ(record([] { studio::drawBSA(10, 20, 1, 3); }).polygons, 8 * 2);
}

TEST_F(BSMixDecorationTest, FlashingBoxesStepTheSharedPhase)
{
    studio::flushC2 = 0;
    studio::ColorGainBSMixSliderX = 1.88f;
    std::vector<int> phases;
    for (int k = 0; k < 66; ++k) {
        studio::drawSQBS(2, 10, 20, 0, 5);
        phases.push_back(studio::flushC2);
    }
    EXPECT_EQ(phases[0], 1);
    EXPECT_EQ(phases[63], 64);
    EXPECT_EQ(phases[64], 0);
    EXPECT_EQ(phases[65], 1);
    // Not flashing: the phase stays and the glow preset 8 is drawn, then the
    // surfaces' preset is back (3: no blending).
    studio::setBSMaterialX = 3;
    for (int flash : {0, -1}) {
        studio::drawSQBS(flash, 10, 20, 0, 5);
        EXPECT_EQ(studio::flushC2, 1);
    }
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(BSMixDecorationTest, FlashSetters)
{
    studio::setONFlashBSdisplay(3, 5);
    EXPECT_EQ(studio::BSCHXX, 3);
    EXPECT_EQ(studio::BrainCHXX, 5);
    EXPECT_EQ(studio::OffFlashBS, 0);
    studio::setOffFlashBSdisplay(4, 6);
    EXPECT_EQ(studio::BSCHXX, 4);
    EXPECT_EQ(studio::BrainCHXX, 6);
    EXPECT_EQ(studio::OffFlashBS, 1);
}

} // namespace
