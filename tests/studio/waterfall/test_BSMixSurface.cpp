// The flat furniture of a surface and the surface dispatch, read back through
// GL_FEEDBACK: a glutSolidCube or torus shows as a burst of polygons, a label
// as bitmap tokens, and lit colours come back per vertex.
#include "BsmixGLTest.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "studio/analysis/BrainSwitchTable.h"
#include "studio/analysis/NQ3DSpectrum.h"
#include "studio/analysis/NQFFT.h"
#include "studio/glkit/ColourMapEditions.h"
#include "studio/glkit/MaterialPresets.h"
#include "studio/shell/SetDisplay.h"
#include "studio/waterfall/NQ3DSpectrumDecorations.h"
#include "studio/waterfall/NQ3DSpectrumFlat.h"
#include "studio/waterfall/NQ3DSpectrumScene.h"
#include "studio/waterfall/NQ3DSpectrumSurface.h"

#include <QColor>
#include <QImage>

#include <GL/freeglut_std.h>
#include <GL/gl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

using namespace studio;

namespace {

// freeglut's cube and a two-sided floor quad, as feedback reports them.
constexpr int kCubePolygons = 12;
// Both counts fit two triangles per quad: six cube faces give 12, and a floor seen from two sides
// gives 2 * 2 = 4.
constexpr int kFloorPolygons = 4;

// The tests count what drawSQflat and drawSQ emit, so the fixture first silences all optional
// parts: toggles, peak modes and texts are off and the peak table is empty. A test turns on one
// part, and the polygons it then records belong to that part.
class BSMixSurface : public bsmixtest::BsmixGLTest {
protected:
    void SetUp() override
    {
        BsmixGLTest::SetUp();
        // The view spans 300 units in x and y over kSize pixels, so a world x lands at (x + 100) *
        // kSize / 300 in the window.
        orthoView(-100, 200, -100, 200, -300, 300);
        glEnable(GL_LIGHT0);
        glEnable(GL_LIGHTING);
        // A dim light, so lit colours stay below saturation.
        const GLfloat dim[4] = {0.3f, 0.3f, 0.3f, 1}, none[4] = {0, 0, 0, 1};
        glLightfv(GL_LIGHT0, GL_DIFFUSE, dim);
        glLightfv(GL_LIGHT0, GL_SPECULAR, none);
        glLightfv(GL_LIGHT0, GL_AMBIENT, none);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
        setBSTopMaterialX = 3;
        setColorX();
        fftp = 256;
        SampleSpeed = 120;
        fftp512Band = 0;
        ShowTextBSMix = 0;
        setBSMaterialX = 3;
        setBSPeakModeX = 0;
        setPeakWFModeX = 0;
        ColorOffsetBSMixSliderX = 35.0f;
        for (auto& row : displayModeX)
            for (auto& t : row)
                t = 0;
        initbrainSWX();
        BrainCHXX = 10;
        OffFlashBS = 0;
        NQ3DSpectrum::sharedNQ3DSpectrum().initPosition();
        // Held until SetUp returns, so it also covers the fill below.
        std::lock_guard lock(NQFFT::resultsMutex());
        // Clears the table as one run of 8 * 64 * 3 = 1536 markers, so that peaks left by an
        // earlier test draw no marks.
        std::fill(&PeakfftPowerFV[0][0][0], &PeakfftPowerFV[0][0][0] + 8 * 64 * 3, PeakMarker{});
    }

    // Returned by value as a std::array, so two snapshots compare with == over all 16 elements,
    // without tolerance.
    static std::array<GLfloat, 16> modelview()
    {
        std::array<GLfloat, 16> m;
        glGetFloatv(GL_MODELVIEW_MATRIX, m.data());
        return m;
    }

    // By default this draws surface 0 of display 2, which stands for source 0; the tests therefore
    // fill record 0 of the switch and peak tables.
    static void dispatch(int PColor = 0, int textureMode = 2, int shapeC = 2, int drawS = 1)
    {
        drawSQ(0, drawS, 9, textureMode, 0, shapeC, PColor, 0, 0, 0);
    }
};

TEST_F(BSMixSurface, FlatElementsDrawTheirPartsAndLeaveTheMatrix)
{
    ColorOffsetBSMixSliderX = 7.25f;
    const auto before = modelview();
    // Kind 1: a floor and four posts.
    EXPECT_EQ(record([] { drawSQflat(1, 0, 0, 0, 0, 2.5f, 4.0f, 0, 0, 0); }).polygons,
              kFloorPolygons + 4 * kCubePolygons);
    EXPECT_EQ(modelview(), before);

    // Eighteen cubes make 18 * 12 = 216 polygons for each of these two kinds.
    EXPECT_EQ(record([] { drawSQflat(23, 0, 0, 0, 0, 0, 0, 0, 0, 0); }).polygons, 18 * kCubePolygons);
    EXPECT_EQ(record([] { drawSQflat(24, 0, 0, 0, 0, 0, 0, 0, 0, 0); }).polygons, 18 * kCubePolygons);
    EXPECT_EQ(record([] { drawSQflat(3, 0, 0, 0, 0, 0, 0, 0, 0, 0); }).polygons, 2 * kFloorPolygons + 4 * kCubePolygons);
    // Kind 2's floor starts at x = 10.
    const auto kind2 = record([] { drawSQflat(2, 0, 0, 0, 0, 0, 0, 0, 0, 0); });
    float minX = 1e9f;
    // Vertices come as x, y, z triples in window coordinates, hence the step of 3 to visit x
    // alone.
    for (const auto& v : kind2.polygonVertices)
        for (size_t i = 0; i < v.size(); i += 3)
            minX = std::min(minX, v[i]);
    // A post is a cube of side 1 centred on x = 10, so its near face is at 9.5 and shows at 109.5
    // * kSize / 300.
    EXPECT_NEAR(minX, (10.0f - 0.5f + 100) * kSize / 300.0f, 0.01f) << "near posts at x = 10";

    // These kinds, among them the out-of-range 99 and -1, draw nothing, yet must still restore the
    // matrix and leave the material as the drawing kinds do.
    for (int kind : {7, 8, 9, 10, 16, 17, 18, 19, 20, 22, 25, 99, -1}) {
        // Starts from another preset, so that ending on setBSMaterialX has to be the work of
        // drawSQflat and not a leftover.
        applyMaterialPreset(5);
        const auto f = record([&] { drawSQflat(kind, 0, 0, 3, 4, 5, 0, 0, 0, 0); });
        EXPECT_EQ(f.polygons + static_cast<int>(f.bitmaps.size()), 0) << "kind " << kind;
        EXPECT_EQ(modelview(), before) << "kind " << kind;
        GLfloat blended = 0;
        glGetFloatv(GL_BLEND, &blended);
        // Applies the expected material directly and reads the blend state it gives; the call
        // above must have ended with the same one.
        setMaterial(setBSMaterialX);
        GLfloat expected = 0;
        glGetFloatv(GL_BLEND, &expected);
        EXPECT_EQ(blended, expected) << "ends on setBSMaterialX, kind " << kind;
    }
    // Kind 13: nine row times and nine ages.
    EXPECT_GT(record([] { drawSQflat(13, 0, 0, 0, 0, 0, 0, 0, 0, 0); }).bitmaps.size(), 18u);
}

// Under a white ambient-only light a lit pixel shows its material's ambient,
// which the colour-map lookup sets: the posts of kind 1 take ramp PColor at
// level trunc(10 ZPA + offset), the row times of kind 13 the levels offset +
// 100 and the ages offset + 30.
TEST_F(BSMixSurface, FlatElementsTakeTheRampLevelOfTheirHeight)
{
    reInitColorX();
    const GLfloat white[4] = {1, 1, 1, 1}, none[4] = {0, 0, 0, 1};
    glLightfv(GL_LIGHT0, GL_AMBIENT, white);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, none);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 75, -1, 75, -200, 200);
    glMatrixMode(GL_MODELVIEW);
    // Without the depth test nothing is rejected for lying behind something else.
    glDisable(GL_DEPTH_TEST);
    ColorOffsetBSMixSliderX = 7.25f;
    // Ramp 4 matches the 4.0f that the drawSQflat calls below pass as their colour argument.
    const auto entry = [](int level) {
        const float* e = colourMapX().rampEntry(level, 4);
        return QColor::fromRgbF(e[0], e[1], e[2]);
    };
    // One matching pixel anywhere is enough, with a tolerance of 1 per channel for rounding to 8
    // bits.
    const auto shows = [](const QImage& img, const QColor& c) {
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (near(img.pixelColor(x, y), c.red(), c.green(), c.blue(), 1))
                    return true;
        return false;
    };
    struct Case {
        int kind;
        float z;
        int level;       // shown
        int missedLevel; // what the level without the offset would show
    };
    // With the offset 7.25 the levels are trunc(25 + 7.25) = 32, trunc(100 + 7.25) = 107 and
    // trunc(30 + 7.25) = 37.
    const Case cases[] = {{1, 2.5f, 32, 25}, {13, 0.0f, 107, 100}, {13, 0.0f, 37, 30}};
    for (const Case& c : cases) {
        const QColor missed = entry(c.missedLevel);
        // The tolerance here is twice the one in shows: entries further apart than 2 cannot both
        // lie within 1 of the same pixel, so the two checks below cannot be met by one colour.
        ASSERT_FALSE(near(entry(c.level), missed.red(), missed.green(), missed.blue(), 2)) << "ramp 4 tells them apart";
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        drawSQflat(c.kind, 0, 0, 0, 0, c.z, 4.0f, 0, 0, 0);
        glFinish();
        const QImage img = fbo->toImage();
        EXPECT_TRUE(shows(img, entry(c.level))) << "kind " << c.kind << " level " << c.level;
        EXPECT_FALSE(shows(img, missed)) << "kind " << c.kind << " level " << c.missedLevel;
    }
    // The post at the origin: one colour over its top.
    glClear(GL_COLOR_BUFFER_BIT);
    drawSQflat(1, 0, 0, 0, 0, 2.5f, 4.0f, 0, 0, 0);
    glFinish();
    // The sample point is in -1..1 coordinates. The view starts at -1 and is 76 wide, so the
    // origin lies at -1 + 2 * 1 / 76.
    const QColor post = at(fbo->toImage(), -1.0 + 2.0 / 76.0, -1.0 + 2.0 / 76.0);
    const QColor expected = entry(32);
    EXPECT_TRUE(near(post, expected.red(), expected.green(), expected.blue(), 1)) << post.name().toStdString();
}

TEST_F(BSMixSurface, SwitchPeakMarksFollowTheModeAndSkipLowLevels)
{
    {
        std::lock_guard lock(NQ3DSpectrum::blockMutex(0));
        // Slots 0 to 7 get full level and slot 8 gets 0.2, which is too low to be marked, so eight
        // slots remain.
        for (int slot = 0; slot <= 8; ++slot)
            for (auto& m : peakSWfftCount[0].marker[slot])
                m = PeakMarker{1, 10, 20, 5, slot == 8 ? 0.2f : 1.0f};
    }
    struct Case {
        int mode, marks;
    };
    // The mode sets how many of a slot's three markers show: 8 * 1 = 8 for mode 1 and 8 * 3 = 24
    // for mode 3. Mode 7 cannot show more than the three there are.
    for (const Case c : {Case{0, 0}, Case{1, 8}, Case{3, 24}, Case{7, 24}}) {
        setBSPeakModeX = c.mode;
        const auto before = modelview();
        EXPECT_EQ(record([] { dispatch(); }).polygons, c.marks * kCubePolygons) << "mode " << c.mode;
        EXPECT_EQ(modelview(), before);
    }
}

TEST_F(BSMixSurface, SwitchBoxesNeedAShowFlagAndALowEdgeOnTheDisplay)
{
    brainSWX[0].setShow(1, 1);
    brainSWX[0].setFL(1, 8);
    brainSWX[0].setFH(1, 12);
    brainSWX[0].setShow(2, 1);
    brainSWX[0].setFL(2, 1);
    brainSWX[0].setFH(2, 20);
    // A box is four two-sided quads, 16 polygons, so two switches with their show flag set give
    // 32.
    const int box = 4 * kFloorPolygons;
    EXPECT_EQ(record([] { drawSQ(0, 0, 9, 2, 0, 2, 0, 0, 0, 0); }).polygons, 2 * box);
    // The last argument is the start column. Moving it to 3 drops the box from 1 to 20 Hz, though
    // its upper edge is still in range, and keeps the one from 8 to 12 Hz.
    EXPECT_EQ(record([] { drawSQ(0, 0, 9, 2, 0, 2, 0, 0, 0, 3); }).polygons, box)
        << "start column 3 puts 1 Hz below the display";
    EXPECT_EQ(record([] { drawSQ(0, 0, 9, 2, 0, 0, 0, 0, 0, 0); }).polygons, 0) << "combined displays have none";
}

TEST_F(BSMixSurface, SpectralPeakMarksStayOnTheSurface)
{
    {
        std::lock_guard lock(NQFFT::resultsMutex());
        // The mark's y is 63 minus the third field, so -1 and 64 fall just outside 0..63 on either
        // side. The third marker has y = 33 but a level of only 0.2.
        PeakfftPowerFV[0][5][0] = PeakMarker{1, 10, -1, 5, 1.0f}; // y = 64
        PeakfftPowerFV[0][6][0] = PeakMarker{1, 10, 64, 6, 1.0f}; // y = -1
        PeakfftPowerFV[0][7][0] = PeakMarker{1, 10, 30, 7, 0.2f};
    }
    setPeakWFModeX = 1;
    const auto marks = record([] { dispatch(0, 2, 2, 0); });
    EXPECT_EQ(marks.polygons, kCubePolygons);
    // Just one cube is drawn, so the spread of x over all vertices is its width in pixels.
    const auto extent = [&](int sizeChoice) {
        setPeakWFSizeX = sizeChoice;
        const auto f = record([] { dispatch(0, 2, 2, 0); });
        float lo = 1e9f, hi = -1e9f;
        for (const auto& v : f.polygonVertices)
            for (size_t i = 0; i < v.size(); i += 3) {
                lo = std::min(lo, v[i]);
                hi = std::max(hi, v[i]);
            }
        return hi - lo;
    };
    const float size0 = extent(0);
    // Choices 3 and 4 give the same size as 0, while 2 gives a smaller cube.
    EXPECT_FLOAT_EQ(extent(3), size0);
    EXPECT_FLOAT_EQ(extent(4), size0);
    EXPECT_LT(extent(2), size0);
    // SetUp does not reset the size choice, so it is put back here.
    setPeakWFSizeX = 0;
}

TEST_F(BSMixSurface, FlashWritesShowFlagsOneAndTwo)
{
    // The switch index counts from 0 while show counts from 1, so index 3 is the switch that reads
    // 2 at k = 4; the other seven read 1.
    setONFlashBSdisplay(3, 0);
    dispatch();
    for (int k = 1; k <= 8; ++k)
        EXPECT_EQ(brainSWX[0].show(k), k == 4 ? 2 : 1);
    setOffFlashBSdisplay(3, 0);
    drawSQ(0, 0, 9, 2, 0, 3, 0, 0, 0, 0); // another source's surface
    for (int k = 1; k <= 8; ++k)
        EXPECT_EQ(brainSWX[0].show(k), 1);
    // The request to stop is used up once the flags are back to 1, so later frames do not write
    // them again.
    EXPECT_EQ(OffFlashBS.load(), 0);
    BrainCHXX = 10;
}

// Mode 0 takes the ramp after PColor, and 5 wraps to 0. Mode 1 follows FColor instead: 1 gives 2,
// and 5 wraps to 1. Modes 2 and 3 give 0 whatever the colours are.
TEST(BSMixSurfaceSources, MarkRampsWrapAndImageModesTakeNone)
{
    struct Case {
        int textureMode, PColor, FColor, ramp;
    };
    for (const Case c : {Case{0, 0, 3, 1}, Case{0, 5, 0, 1}, Case{0, 4, 0, 5}, Case{1, 4, 1, 2}, Case{1, 0, 5, 1},
                         Case{2, 3, 3, 0}, Case{3, 1, 1, 0}})
        EXPECT_EQ(markRamp(c.textureMode, c.PColor, c.FColor), c.ramp) << c.textureMode << " " << c.PColor;
}

TEST(BSMixSurfaceSources, EveryDisplayKeepsItsSourcesInRange)
{
    // In the combined displays the surface number and the layout pick the source; from shapeC 2 on
    // the display alone decides, as in 7 - 2 = 5.
    EXPECT_EQ(surfaceSource(2, 0, 0), 4);
    EXPECT_EQ(surfaceSource(3, 1, 0), 2);
    EXPECT_EQ(surfaceSource(5, 0, 1), 5);
    EXPECT_EQ(surfaceSource(20, 0, 1), 2) << "flat planes take surfaces 0 and 1's sources";
    EXPECT_EQ(surfaceSource(21, 0, 0), 1);
    EXPECT_EQ(surfaceSource(0, 0, 7), 5);
    // Mixes valid surface and display numbers with ones outside their ranges, 6 * 7 * 2 = 84
    // combinations. The result must stay within 0..9 even then, because sources serve as indices
    // into tables such as brainSWX.
    for (int s : {-3, 0, 9, 20, 21, 30})
        for (int shapeC : {-1, 0, 1, 2, 11, 12, 13})
            for (int tow : {0, 1}) {
                const int src = surfaceSource(s, tow, shapeC);
                EXPECT_TRUE(src >= 0 && src <= 9) << s << " " << shapeC << " " << tow;
            }
}

} // namespace
