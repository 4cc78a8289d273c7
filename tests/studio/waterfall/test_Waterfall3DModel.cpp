// The 3D waterfall's model: row intake by display choice, history order,
// time record, normals, row gate, colour levels, and offscreen frames.
#include "BsmixGLTest.h"

#include "tests/studio/analysis/AnalysisTestSupport.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/TypeTextHere.h"
#include "studio/analysis/NQFFT.h"
#include "studio/glkit/ColourMapEditions.h"
#include "studio/shell/SetDisplay.h"
#include "studio/waterfall/NQ2DSpectrum.h"
#include "studio/waterfall/NQ2DSpectrumDecorations.h"
#include "studio/waterfall/NQ2DSpectrumGLView.h"
#include "studio/waterfall/NQ3DSpectrumGLView.h"

#include <QImage>
#include <QPoint>

#include <GL/glu.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using namespace studio;

namespace {

// Writes one value into bins 0 to 255 of buffers 0 to 4 of the process-wide store. Tests that set
// single bins call it with 0.0 first, as values from an earlier test would otherwise reach the
// next row. Buffers 10 to 13, which feed the coherence displays, are not reached from here.
void fillBuffers(double value)
{
    for (int b = 0; b < 5; ++b)
        for (int i = 0; i < 256; ++i)
            NQFFT::sharedNQFFT().putcomplexDoubleToBuffer(b, i, value);
}

// Exact comparison with 0.0f works because initPositionZ leaves the heights at zero. A row of
// zeros taken in would count as untouched, so callers feed non-zero data first.
bool surfaceTouched(const NQ2DSpectrum& m, int s)
{
    for (const auto& row : m.posit[s])
        for (float v : row)
            if (v != 0.0f)
                return true;
    return false;
}

// The model, the FFT store and the display settings live for the whole process, so SetUp puts them
// into one known state before a test. There is no TearDown: tests that change gridZ or fftp512Band
// put them back themselves, because tests outside this fixture do not pass through this SetUp.
class Waterfall3DModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        fftp = 256;
        fftp512Band = 0;
        gridZ = 64;
        model().initPositionZ();
    }
    static NQ2DSpectrum& model() { return NQ2DSpectrum::sharedNQ2DSpectrum(); }
};

} // namespace

TEST_F(Waterfall3DModel, EachChoiceMovesOnlyItsSourcesAndPeakBlocks)
{
    // One intake choice with the surfaces and peak blocks it must move. Choices 1 and 2 take a
    // pair, 3 to 6 a single channel, 0 and 13 nothing. Surfaces 3 and 4 go with blocks 2 and 3,
    // because surface 2 is a coherence surface without a peak block of its own here.
    struct Case {
        int choice;
        std::vector<int> surfaces;
        std::vector<int> blocks;
    };
    const Case cases[] = {{1, {0, 1}, {0, 1}}, {2, {3, 4}, {2, 3}}, {3, {0}, {0}}, {4, {1}, {1}},
                          {5, {3}, {2}},       {6, {4}, {3}},       {0, {}, {}},    {13, {}, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        model().initPositionZ();
        fillBuffers(2.0);
        {
            // Row 0 of eight blocks is marked with 7.0, so a block that shifts shows the mark in
            // row 1 and one that does not keeps 0 there. The scope ends the lock before the intake
            // moves the same peaks.
            std::lock_guard lock(NQFFT::resultsMutex());
            for (int b = 0; b < 8; ++b)
                PeakfftPower[b][0][0].value = 7.0f;
        }
        model().getpositionZ(c.choice, 0, 0, 0);
        for (int s = 0; s < 10; ++s) {
            const bool expected = std::find(c.surfaces.begin(), c.surfaces.end(), s) != c.surfaces.end();
            EXPECT_EQ(surfaceTouched(model(), s), expected) << "surface " << s;
        }
        std::lock_guard lock(NQFFT::resultsMutex());
        for (int b = 0; b < 8; ++b) {
            const bool shifted = std::find(c.blocks.begin(), c.blocks.end(), b) != c.blocks.end();
            EXPECT_EQ(PeakfftPower[b][1][0].value, shifted ? 7.0f : 0.0f) << "block " << b;
            // A shift also renumbers the entries: the one in row 5 must carry 5. In a block that
            // stayed, the field is still the 0 left by initPositionZ, which also wipes the shifts
            // of the previous case.
            EXPECT_EQ(PeakfftPower[b][5][0].row, shifted ? 5 : 0);
        }
    }
}

TEST_F(Waterfall3DModel, NewRowsPushOlderOnesDownWithBandsMirrored)
{
    fillBuffers(0.0);
    NQFFT::sharedNQFFT().putcomplexDoubleToBuffer(0, 5, 3.0); // u: band 5
    model().getpositionZ(3, 0, 0, 0);
    fillBuffers(0.0);
    NQFFT::sharedNQFFT().putcomplexDoubleToBuffer(0, 9, 4.0); // v: band 9
    model().getpositionZ(3, 0, 0, 0);
    // Band b stands in column 63 - b, so band 9 is column 54 and band 5 column 58. The newest row
    // fills rows 0 and 1 alike, which is why the first intake is found in row 2 after the second
    // one, not in row 1.
    const auto& p = model().posit[0];
    EXPECT_EQ(p[0][63 - 9], 4.0f);
    EXPECT_EQ(p[1][63 - 9], 4.0f);
    EXPECT_EQ(p[2][63 - 9], 0.0f);
    EXPECT_EQ(p[2][63 - 5], 3.0f);
    EXPECT_EQ(p[1][63 - 5], 0.0f);
    // The grid keeps bands in their natural order; the mirroring is applied to posit. The same
    // older row is therefore read at column 5 here and at column 58 there.
    EXPECT_EQ(model().grid3B(0)[2][5], 3.0);
}

TEST_F(Waterfall3DModel, StartBinLeftFromALargerFftIsClamped)
{
    fillBuffers(0.0);
    NQFFT::sharedNQFFT().putcomplexDoubleToBuffer(0, 127, 6.0); // the last bin of 256 points
    model().getpositionZ(3, 0, 1000, 0);                       // start clamps to 128 - 64 = 64
    EXPECT_EQ(model().posit[0][0][0], 6.0f);                   // band 63
}

TEST_F(Waterfall3DModel, TimeRecordKeepsNewestFirst)
{
    for (long t : {10L, 20L, 30L})
        model().setupTimeNumberZ(t);
    // Entry 0 repeats entry 1, as rows 0 and 1 of the heights do, so three times give 30, 30, 20,
    // 10. The record stays in step with the rows it labels.
    EXPECT_EQ(timeRecZ[0], 30);
    EXPECT_EQ(timeRecZ[1], 30);
    EXPECT_EQ(timeRecZ[2], 20);
    EXPECT_EQ(timeRecZ[3], 10);
    model().initPositionZ();
    EXPECT_EQ(timeRecZ[1], 0);
    EXPECT_EQ(peakAmpLR[2], 1.0f);
}

TEST_F(Waterfall3DModel, NormalsOfSlopesAlongBandsAndRows)
{
    // Expected x and y of the unit normal for a plane rising by 1 per step. Height = j gives (0,
    // -1, 1) / sqrt(2) and height = i gives (-1, 0, 1) / sqrt(2), hence 0.7071 in z for both.
    struct Case {
        bool alongBands;
        float x, y;
    };
    for (const Case& c : {Case{true, 0.0f, -0.70710677f}, Case{false, -0.70710677f, 0.0f}}) {
        auto& h = model().posit[0];
        for (int i = 0; i < kWaterfallRows; ++i)
            for (int j = 0; j < kWaterfallBands; ++j)
                h[i][j] = static_cast<float>(c.alongBands ? j : i);
        // The face normals come first, as the vertex normals are built from them; getVertNormsZ
        // takes no surface number and works on whichever surface was last passed to getFaceNormsZ.
        // On a plane the corners must agree with the middle, so an edge vertex that counted absent
        // neighbours would show up.
        model().getFaceNormsZ(0);
        model().getVertNormsZ();
        for (auto [i, j] : {std::pair{0, 0}, std::pair{64, 31}, std::pair{127, 63}}) {
            const float* n = model().vertNormsZ[i][j];
            EXPECT_NEAR(n[0], c.x, 1e-6f);
            EXPECT_NEAR(n[1], c.y, 1e-6f);
            EXPECT_NEAR(n[2], 0.70710677f, 1e-6f);
        }
        // The last cell is (126, 62), since 128 rows and 64 bands enclose 127 by 63 cells. Index 1
        // picks the second triangle of that cell.
        EXPECT_NEAR(model().faceNormsZ[1][126][62][2], 0.70710677f, 1e-6f);
    }
}

TEST(Waterfall3DRowGate, RecordingTakesARowPerIntervalAndPlaybackEveryFrame)
{
    std::atomic<int> mark{0};
    setRecX = 1;
    setPauseX = 0;
    openPort = 1;
    tploop = 32;
    ploop = 0;
    int rows = 0;
    std::vector<int> rowFrames;
    for (int f = 1; f <= 12; ++f) {
        // The interval counts from the last row taken, not from multiples of 32. At frame 3 the
        // distance is 30, too little; at frame 4 it is 40, so a row is due and the mark moves to
        // 40. The next comes at 80, where a grid of multiples would already have fired at 70, past
        // 64.
        ploop += 10;
        if (rowDue(mark))
            rowFrames.push_back(f);
    }
    EXPECT_EQ(rowFrames, (std::vector<int>{4, 8, 12}));
    // Port closed: no row, but the mark follows.
    openPort = 0;
    for (int f = 0; f < 4; ++f) {
        ploop += 10;
        rows += rowDue(mark) ? 1 : 0;
    }
    EXPECT_EQ(rows, 0);
    // The mark has reached ploop, 120 + 4 * 10, although no row was taken. Reopening the port thus
    // starts a new interval instead of finding a row overdue.
    EXPECT_EQ(mark.load(), 160);
    setRecX = 0;
    // Playback needs no progress of ploop: it still stands at 160, equal to the mark, and a row is
    // due all the same. Pause overrides this.
    EXPECT_TRUE(rowDue(mark));
    setPauseX = 1;
    EXPECT_FALSE(rowDue(mark));
    setPauseX = 0;
}

TEST(Waterfall3DColourLevel, SaturatesInsteadOfOverflowing)
{
    // Fractions are cut towards zero, so -2.5 becomes -2 and not -3. The large values and NaN need
    // their own handling because converting a double that does not fit an int is undefined in C++.
    EXPECT_EQ(colourLevel(35.9), 35);
    EXPECT_EQ(colourLevel(-2.5), -2);
    EXPECT_EQ(colourLevel(1e30), std::numeric_limits<int>::max());
    EXPECT_EQ(colourLevel(-1e30), std::numeric_limits<int>::min());
    EXPECT_EQ(colourLevel(std::nan("")), 0);
}

// Draws into the offscreen framebuffer of BsmixGLTest and checks pixels or GL feedback. The base
// SetUp runs first and the base TearDown last, so the GL context surrounds the work of the tests.
class Waterfall3DFrame : public bsmixtest::BsmixGLTest {
protected:
    // Surfaces alone: no toggled decorations, peak marks or peak lines.
    void SetUp() override
    {
        BsmixGLTest::SetUp();
        for (auto& row : displayMode2DX)
            std::fill(std::begin(row), std::end(row), 0);
        ShowHorizontalLine = 0;
        setPeakModeX = 0;
    }
    void TearDown() override
    {
        ShowHorizontalLine = 1;
        setPeakModeX = 1;
        BsmixGLTest::TearDown();
    }

    // The frame's camera (pair preset 1) and placement, for gluProject.
    static void frameMatrices(float placement, GLdouble model[16], GLdouble projection[16])
    {
        // Rebuilds the frame's matrices by hand, so the numbers have to stay equal to the camera
        // values that frame() passes to displayUnnZ: 90 and 44.5 degrees, shift -2 and -3,
        // distance 123.75. Change one side alone and the projected points miss the surfaces. Push
        // and pop leave both matrix stacks as they were; the matrix mode ends as modelview.
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        gluPerspective(64.0, 1.5, 1.0, 1000.0);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glTranslatef(-2.0f, -3.0f, -123.75f);
        glRotatef(-44.5f, 1, 0, 0);
        glRotatef(90.0f, 0, 0, 1);
        glTranslatef(-31.0f, -31.0f + placement, 0.0f);
        glGetDoublev(GL_MODELVIEW_MATRIX, model);
        glPopMatrix();
    }

    // Window pixel of surface point (row, column, height) under a placement.
    static QPoint project(float placement, double r, double c, double z)
    {
        GLdouble model[16], projection[16], wx, wy, wz;
        frameMatrices(placement, model, projection);
        const GLint viewport[4] = {0, 0, kSize, kSize};
        gluProject(r, c, z, model, projection, viewport, &wx, &wy, &wz);
        // gluProject counts y from the bottom of the window and QImage from the top, hence the
        // flip: window y 0 becomes image row kSize - 1.
        return {static_cast<int>(wx), kSize - 1 - static_cast<int>(wy)};
    }

    // Renders one frame and returns its pixels. Heights set beforehand survive the mainNewaveZ
    // call, which the raised-cell test relies on. With setRecX at 0 a row would be due in every
    // frame, so it is the pause that keeps those heights from being pushed down.
    QImage frame(int oneBrain, int drawMode, int runTexture = 0)
    {
        NQ2DSpectrum& m = NQ2DSpectrum::sharedNQ2DSpectrum();
        glViewport(0, 0, kSize, kSize);
        m.mainNewaveZ();
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        setRecX = 0;
        setPauseX = 1; // the frame takes no row: the test sets the heights
        m.displayUnnZ(0, 0, oneBrain, oneBrain - 1, 90.0f, 44.5f, -2.0f, -3.0f, 123.75f, 0, drawMode, 0, runTexture,
                      1.0f, 1.0f, 0, 0);
        setPauseX = 0;
        return fbo->toImage();
    }
};

TEST_F(Waterfall3DFrame, ChoiceOneDrawsBothSurfacesAndModeFiveNone)
{
    const QImage drawn = frame(1, 3);
    int lit = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            lit += drawn.pixelColor(x, y) != QColor(0, 0, 0) ? 1 : 0;
    EXPECT_GT(lit, kSize * kSize / 10);
    // Draw mode 5 draws no surface: with no decorations on, the background stays.
    const QImage none = frame(1, 5);
    // A sample at every seventh pixel is enough here, and ASSERT stops at the first lit one
    // instead of reporting thousands.
    for (int y = 0; y < kSize; y += 7)
        for (int x = 0; x < kSize; x += 7)
            ASSERT_EQ(none.pixelColor(x, y), QColor(0, 0, 0)) << x << "," << y;
    // ... and the decorations are still drawn (here the peak lines).
    ShowHorizontalLine = 1;
    const QImage decorations = frame(1, 5);
    int decorated = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            decorated += decorations.pixelColor(x, y) != QColor(0, 0, 0) ? 1 : 0;
    EXPECT_GT(decorated, 100);
}

TEST_F(Waterfall3DFrame, PairSurfacesSitAtPlusThirtyFourAndMinusForty)
{
    NQ2DSpectrum& m = NQ2DSpectrum::sharedNQ2DSpectrum();
    m.initPositionZ();
    const QImage img = frame(1, 3);
    const auto lit = [&](QPoint p) { return img.pixelColor(p) != QColor(0, 0, 0); };
    // Centres of surface 0 at +34 and surface 1 at -40 are covered; the gap
    // between them (surface y 66..71 of the +34 frame) is not.
    EXPECT_TRUE(lit(project(34.0f, 64, 32, 0)));
    EXPECT_TRUE(lit(project(-40.0f, 64, 32, 0)));
    // Column -6.5 at placement +34 stands at y = 34 - 31 - 6.5 = -3.5. Surface 0 starts at y = 3
    // and surface 1 ends at -40 - 31 + 63 = -8, so the point lies between them; three rows check
    // the gap along its length.
    for (int row : {32, 64, 96})
        EXPECT_FALSE(lit(project(34.0f, row, -6.5, 0))) << row;
}

TEST_F(Waterfall3DFrame, RaisedCellLandsWhereItProjects)
{
    NQ2DSpectrum& m = NQ2DSpectrum::sharedNQ2DSpectrum();
    m.initPositionZ();
    // The reference frame uses the same camera, so a pixel that differs afterwards differs because
    // of the raised heights.
    const QImage flat = frame(1, 3);
    for (int r = 60; r <= 67; ++r)
        for (int c = 36; c <= 45; ++c)
            m.posit[0][r][c] = 10.0f;
    const QImage raised = frame(1, 3);
    // The plateau's top changes its pixel; the same place in the other
    // surface's frame (placed at -40) keeps its colour.
    const QPoint top = project(34.0f, 63.5, 40.5, 10);
    const QPoint other = project(-40.0f, 63.5, 40.5, 10);
    EXPECT_NE(raised.pixelColor(top), flat.pixelColor(top));
    EXPECT_EQ(raised.pixelColor(other), flat.pixelColor(other));
    // Where the plateau would stand without its height, the pixel shows what lies behind it.
    const QPoint base = project(34.0f, 63.5, 40.5, 0);
    EXPECT_GT(std::abs(base.y() - top.y()), 3);
    m.initPositionZ();
}

TEST_F(Waterfall3DFrame, SmoothColourLevelsByHeightInversionAndBand)
{
    NQ2DSpectrum& m = NQ2DSpectrum::sharedNQ2DSpectrum();
    m.initPositionZ();
    ColorOffsetSliderX = 35.0f;
    ColorGainSliderX = 1.88f;
    setColorXZ();
    reInitColorXZZ();
    // Runs a palette call and reads back the current GL colour. The test thus pins the level
    // handed to the palette, not the colour values of the map itself.
    const auto expected = [](const std::function<void()>& colour) {
        colour();
        std::array<float, 4> c{};
        glGetFloatv(GL_CURRENT_COLOR, c.data());
        return c;
    };
    // Heights 0, 5, 10 on row 10 of a channel (0) and a coherence (2) surface.
    for (int s : {0, 2})
        for (int k = 0; k < 3; ++k)
            m.posit[s][10][5 + k] = 5.0f * static_cast<float>(k);
    // The view is 130 by 66 units with a margin of one around the grid. colourAt undoes exactly
    // this mapping (x / kSize * 130 - 1 is the row), so both must change together. Lighting is off
    // so that feedback returns the plain vertex colours.
    orthoView(-1, 129, -1, 65, -200, 200);
    glDisable(GL_LIGHTING);
    // Colour of the first vertex emitted at (row, column).
    const auto colourAt = [](const bsmixtest::Feedback& f, int r, int c) {
        // With colours recorded a vertex takes seven floats: x, y, z, then r, g, b, a. If no
        // vertex rounds to the wanted cell, the -1 colour returned matches no real one and the
        // comparison fails.
        for (const auto& v : f.polygonVertices)
            for (size_t i = 0; i + 6 < v.size() + 1; i += 7)
                if (std::lround(v[i] / kSize * 130.0 - 1.0) == r && std::lround(v[i + 1] / kSize * 66.0 - 1.0) == c)
                    return std::array<float, 4>{v[i + 3], v[i + 4], v[i + 5], v[i + 6]};
        return std::array<float, 4>{-1, -1, -1, -1};
    };
    struct Case {
        int surface, texture, high, column, level, amplitude;
    };
    // Untextured channel levels start at the offset 35 and rise by 10 per unit: height 5 gives 85.
    // With the high switch, coherence runs downwards by 20 per unit: 235, 135, 35. Textured levels
    // follow the band: 1.88 * (63 - column), cut to an integer, so column 0 gives 118, column 7
    // gives 105 and column 62 gives 1. The amplitude goes from 100 at height 0 to 0 at height 10;
    // -1 marks the untextured cases.
    const Case cases[] = {{0, 0, 0, 5, 35, -1},   {0, 0, 0, 6, 85, -1},   {0, 0, 0, 7, 135, -1},
                          {2, 0, 1, 5, 235, -1},  {2, 0, 1, 6, 135, -1},  {2, 0, 1, 7, 35, -1},
                          {0, 1, 0, 0, 118, 100}, {0, 1, 0, 62, 1, 100},  {0, 1, 0, 63, 0, 100},
                          {0, 1, 0, 7, 105, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.surface * 1000 + c.texture * 100 + c.column);
        const auto f = record([&] { m.drawSmoothShadedZ(c.surface, c.texture, 0, 1, 1, c.high); }, true);
        const auto want = expected([&] {
            if (c.amplitude < 0)
                sirel_CtextureNXZ(c.level, 1);
            else
                sirel_CBtextureNXZ(c.level, c.amplitude, 1);
        });
        const auto got = colourAt(f, 10, c.column);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(got[i], want[i], 1e-4f) << i;
    }
    m.initPositionZ();
}

TEST_F(Waterfall3DFrame, RunTextureCyclesThePowerMap)
{
    // Draw mode 5 draws no surface, so the step belongs to the frame and not to the surface
    // renderer. One frame advances the map by one and after 5 it wraps to 0, a cycle of six.
    PColor_valueY = 0;
    std::vector<int> seen;
    for (int f = 0; f < 7; ++f) {
        frame(3, 5, 1);
        seen.push_back(PColor_valueY);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 0, 1}));
}

// The window's "Surface line" box: a white segment along each triangle's
// face normal from its centroid, in every draw mode that draws a surface.
TEST_F(Waterfall3DFrame, SurfaceLineDrawsEachTrianglesFaceNormal)
{
    NQ2DSpectrum& m = NQ2DSpectrum::sharedNQ2DSpectrum();
    m.mainNewaveZ();
    for (int i = 0; i < kWaterfallRows; ++i)
        for (int j = 0; j < kWaterfallBands; ++j)
            m.posit[2][i][j] = static_cast<float>(i); // rising by 1 a row: normal (-0.7071, 0, 0.7071)
    // Window coordinates are the surface's row and column plus 2.
    orthoView(-2, kSize - 2, -2, kSize - 2, -1000, 1000);
    const int start = drawFaceNormsZ;
    const auto segments = [&m](int mode, bool on) {
        drawFaceNormsZ = on ? 1 : 0;
        std::vector<std::array<float, 4>> lines; // x0, y0, x1, y1
        const auto f = record([&] { m.drawSQZ(2, 0, mode, 0, 0, 1, 1, 0, 0); });
        // The feedback buffer is a flat list of tokens, each with its own length, at three floats
        // per vertex: a line takes 1 + 6 = 7, a polygon 2 + 3 * count, a point or bitmap 4, a
        // pass-through 2. A wrong step would read coordinates as tokens from there on.
        for (size_t i = 0; i < f.raw.size();) {
            const int token = static_cast<int>(f.raw[i]);
            if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
                lines.push_back({f.raw[i + 1], f.raw[i + 2], f.raw[i + 4], f.raw[i + 5]});
                i += 7;
            } else if (token == GL_POLYGON_TOKEN) {
                i += 2 + 3 * static_cast<size_t>(f.raw[i + 1]);
            } else {
                i += token == GL_PASS_THROUGH_TOKEN ? 2 : token == GL_POINT_TOKEN || token == GL_BITMAP_TOKEN ? 4 : 1;
            }
        }
        return lines;
    };
    // Two triangles for each of the 127 * 63 cells, 16002 in total.
    constexpr int kTriangles = 2 * (kWaterfallRows - 1) * (kWaterfallBands - 1);
    for (int mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(mode);
        const auto off = segments(mode, false), on = segments(mode, true);
        ASSERT_EQ(on.size(), off.size() + kTriangles);
        // The option's segments come after the surface's own lines.
        size_t p = 0;
        // Both runs draw the same surface, so their lines agree bit for bit until the option's own
        // begin. The size check above keeps on[p] within the list even when the whole of off
        // matches.
        while (p < off.size() && on[p] == off[p])
            ++p;
        const auto& first = on[p];
        // Corners (0, 0), (1, 0) and (0, 1) have their centroid at 1/3, 1/3, and the view adds 2
        // to both at one pixel per unit.
        EXPECT_NEAR(first[0], 2.0f + 1.0f / 3.0f, 1e-3) << "centroid of triangle 0 of cell (0, 0)";
        EXPECT_NEAR(first[1], 2.0f + 1.0f / 3.0f, 1e-3);
        for (size_t k = p; k < p + kTriangles; ++k) {
            // The view looks along z, so a segment shows just the x and y parts of its normal. The
            // x part of -0.7071 also fixes its length at one unit.
            ASSERT_NEAR(on[k][2] - on[k][0], -0.70710677f, 1e-3) << k;
            ASSERT_NEAR(on[k][3] - on[k][1], 0.0f, 1e-3) << k;
        }
    }
    EXPECT_EQ(segments(5, true).size(), segments(5, false).size()) << "no surface, no normals";
    drawFaceNormsZ = start;
}

TEST_F(Waterfall3DModel, FullCoherenceScalesByModeAndHighSwitch)
{
    auto& fft = NQFFT::sharedNQFFT();
    // Four identical constant buffers make any pair among them fully coherent, 100 percent, which
    // the next check confirms before the scaling is tested.
    for (int b = 10; b <= 13; ++b)
        for (int i = 0; i < 256; ++i)
            fft.putcomplexDoubleToBuffer(b, i, 1000.0);
    ASSERT_DOUBLE_EQ(fft.CoherenceM6(256.0, 3), 100.0);
    struct Case {
        int band512, choice, surface, high;
        float grid, surfaceValue;
    };
    // Full coherence is 5 high, or 10 with the high switch. With 64 bands the grid already holds
    // the doubled value; in 512 mode the grid stays at 5 and the doubling appears on the surface
    // alone.
    const Case cases[] = {{0, 11, 8, 0, 5.0f, 5.0f},  {0, 12, 9, 1, 10.0f, 10.0f},
                          {1, 11, 8, 0, 5.0f, 5.0f},  {1, 12, 9, 1, 5.0f, 10.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice * 10 + c.band512);
        fftp512Band = c.band512;
        model().initPositionZ();
        model().getpositionZ(c.choice, 0, 0, c.high);
        const double grid = c.band512 ? complexData2B[c.surface][0][3] : model().grid3B(c.surface)[0][3];
        EXPECT_FLOAT_EQ(static_cast<float>(grid), c.grid);
        EXPECT_FLOAT_EQ(model().posit[c.surface][1][63 - 3], c.surfaceValue);
        EXPECT_FALSE(surfaceTouched(model(), c.surface == 8 ? 9 : 8));
    }
    fftp512Band = 0;
}

// Coherence displays 7..12 read their own pair: at bin k only the two
// buffers of pair k are set, so pair k alone is coherent there and a swapped
// pair shows its ridge in another band, in both modes.
TEST_F(Waterfall3DModel, CoherenceDisplaysReadTheirOwnPair)
{
    auto& fft = NQFFT::sharedNQFFT();
    // Buffers (first, second) of pairs 0..5 in the order of the coherence routines.
    constexpr int kBuffers[6][2] = {{10, 11}, {12, 13}, {12, 10}, {11, 13}, {12, 11}, {13, 10}};
    for (int b = 10; b <= 13; ++b)
        for (int i = 0; i < 256; ++i)
            fft.putcomplexDoubleToBuffer(b, i, 0.0);
    for (int k = 0; k < 6; ++k)
        for (int b : kBuffers[k])
            fft.putcomplexDoubleToBuffer(b, k, 1000.0);
    struct Case {
        int choice, surface, pair;
    };
    // Choices 11 and 12 read pairs 5 and 4, against the order of the others. Choice 11, for
    // example, needs buffers 13 and 10, both set at bin 5, so its ridge of 5.0 stands in column 63
    // - 5 = 58 and the other seven bands stay 0.
    const Case cases[] = {{7, 2, 0}, {8, 5, 1}, {9, 6, 2}, {10, 7, 3}, {11, 8, 5}, {12, 9, 4}};
    for (int band512 : {0, 1})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.choice) + (band512 ? " 512" : ""));
            fftp512Band = band512;
            model().initPositionZ();
            model().getpositionZ(c.choice, 0, 0, 0);
            for (int band = 0; band < 8; ++band)
                EXPECT_FLOAT_EQ(model().posit[c.surface][0][63 - band], band == c.pair ? 5.0f : 0.0f) << band;
        }
    fftp512Band = 0;
    for (int b = 10; b <= 13; ++b)
        for (int k = 0; k < 6; ++k)
            fft.putcomplexDoubleToBuffer(b, k, 0.0);
}

// The 512-band cells clamp row and column into the grid, write the grid of
// their buffer or pair and drop unknown ones.
TEST_F(Waterfall3DModel, Band512CellsClampIntoTheirGrid)
{
    auto& fft = NQFFT::sharedNQFFT();
    // A ramp makes a stored value name the bin it came from: column 3 reads bin 3, column 40 bin
    // 56 and column 63 bin 255, so columns cover more bins higher up.
    for (int i = 0; i < 256; ++i)
        fft.putcomplexDoubleToBuffer(1, i, static_cast<double>(i));
    for (int b : {12, 11})
        fft.putcomplexDoubleToBuffer(b, 0, 1000.0);
    struct Cell {
        int row, column, m;
        int grid, atRow, atColumn;
        double v;
    };
    const Cell cells[] = {{-5, 3, 1, 1, 0, 3, 3.0},  {200, 70, 1, 1, 127, 63, 255.0},
                          {4, -9, 1, 1, 4, 0, 0.0},  {7, 40, 1, 1, 7, 40, 56.0}};
    for (const Cell& c : cells) {
        // The -1.0 mark proves that the cell was written, which matters most where the expected
        // value is 0.0.
        complexData2B[c.grid][c.atRow][c.atColumn] = -1.0;
        NQ2DSpectrum::putToM512BandComplexDataB(c.row, c.column, c.m);
        EXPECT_EQ(complexData2B[c.grid][c.atRow][c.atColumn], c.v) << c.row << "," << c.column;
    }
    // Pair 4 (CH2-CH3) goes to grid J; pair 6 and buffer 9 to none.
    putToM512BandCoherenceDataB(300, -3, -3, 4);
    EXPECT_FLOAT_EQ(static_cast<float>(complexData2B[9][127][0]), 5.0f);
    double before[10];
    for (int g = 0; g < 10; ++g)
        before[g] = complexData2B[g][2][2];
    putToM512BandCoherenceDataB(2, 2, 2, 6);
    NQ2DSpectrum::putToM512BandComplexDataB(2, 2, 9);
    for (int g = 0; g < 10; ++g)
        EXPECT_EQ(complexData2B[g][2][2], before[g]) << g;
    EXPECT_EQ(NQ2DSpectrum::complexDataXB(7, 1), 7.0);
    EXPECT_EQ(NQ2DSpectrum::complexDataXB(7, 10), 0.0);
    for (int b : {12, 11})
        fft.putcomplexDoubleToBuffer(b, 0, 0.0);
    fillBuffers(0.0);
}

TEST_F(Waterfall3DModel, ReverseFlipsTheInnerVelocitiesAndStartsTheWave)
{
    // The second width shows that the edge follows gridZ and not the array: with 16 bands, bands 1
    // to 14 flip and 0 and 15 stay. Row 127 is left alone in both cases.
    for (int g : {64, 16}) {
        SCOPED_TRACE(g);
        gridZ = g;
        for (auto& row : model().velocZ)
            std::fill(std::begin(row), std::end(row), 1.0f);
        wavingZ = 0;
        editingZ = 1;
        model().setMainZ(4);
        EXPECT_EQ(wavingZ, 1);
        EXPECT_EQ(editingZ, 0);
        EXPECT_EQ(model().velocZ[0][1], -1.0f);
        EXPECT_EQ(model().velocZ[126][g - 2], -1.0f);
        EXPECT_EQ(model().velocZ[127][5], 1.0f) << "the last row stays";
        EXPECT_EQ(model().velocZ[5][0], 1.0f) << "the edge bands stay";
        EXPECT_EQ(model().velocZ[5][g - 1], 1.0f);
        model().reverseZ(); // while waving: back again
        EXPECT_EQ(model().velocZ[0][1], 1.0f);
    }
    gridZ = 64;
    wavingZ = 0;
    editingZ = 0;
    for (auto& row : model().velocZ)
        std::fill(std::begin(row), std::end(row), 0.0f);
    // Speeds 2 and 3 share the largest step and 0 has the smallest; 1 and the out-of-range -1 both
    // give 0.004.
    for (const auto& [speed, dt] : {std::pair{0, 0.001f}, std::pair{2, 0.008f}, std::pair{3, 0.008f},
                                   std::pair{1, 0.004f}, std::pair{-1, 0.004f}}) {
        setSpeednZ(speed);
        EXPECT_FLOAT_EQ(dtZ, dt) << speed;
    }
}

// The real road: samples in the store, one analysis tick, one intake.
TEST(Waterfall3DRealRoad, TenHertzSineRidgesInColumnFortyTwo)
{
    using namespace studio::testkit;
    // At 120 samples per second, 256 points give 0.46875 Hz per bin, so 10 Hz falls at 21.3. Bin
    // 21 is column 63 - 21 = 42, and the tolerance of one column allows for the fraction. The tick
    // has to come before the intake, which reads what the analysis left in the buffers.
    resetAnalysis(256, 'n', 120);
    fillChannel(1, sine(10.0, 1000));
    NQFFT::sharedNQFFT().timerUpdate();
    NQ2DSpectrum& m = NQ2DSpectrum::sharedNQ2DSpectrum();
    gridZ = 64;
    m.initPositionZ();
    m.getpositionZ(3, 0, 0, 0);
    const float* row = m.posit[0][0];
    const int peak = static_cast<int>(std::max_element(row, row + 64) - row);
    EXPECT_NEAR(peak, 63 - 21, 1);
}

TEST_F(Waterfall3DFrame, RenderersLeaveTheirStateEvenForUnknownSurfaces)
{
    NQ2DSpectrum& m = NQ2DSpectrum::sharedNQ2DSpectrum();
    for (int s : {0, 20, -1}) {
        SCOPED_TRACE(s);
        // The state is set wrong on purpose: a renderer that returned early for surface 20 or -1
        // would leave the offset on and the polygon mode at GL_POINT.
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
        m.drawHiddenLineZ(s);
        // GL_POLYGON_MODE returns two values, front and back, so a single GLint would be overrun.
        GLint mode[2] = {};
        glGetIntegerv(GL_POLYGON_MODE, mode);
        EXPECT_EQ(mode[0], GL_FILL);
        EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
        GLfloat colour[4] = {};
        glGetFloatv(GL_CURRENT_COLOR, colour);
        EXPECT_FLOAT_EQ(colour[1], 1.0f);
        glEnable(GL_POLYGON_OFFSET_FILL);
        m.drawFlatShadedZ(s);
        EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
        glGetFloatv(GL_CURRENT_COLOR, colour);
        EXPECT_FLOAT_EQ(colour[1], 0.2f);
        GLint shade = 0;
        glGetIntegerv(GL_SHADE_MODEL, &shade);
        EXPECT_EQ(shade, GL_SMOOTH);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Waterfall3DModel, Band512TopColumnReadsTheTopBins)
{
    fillBuffers(0.0);
    for (int b = 0; b < 256; ++b)
        NQFFT::sharedNQFFT().putcomplexDoubleToBuffer(0, b, 0.0);
    NQFFT::sharedNQFFT().putcomplexDoubleToBuffer(0, 234, 9.0); // column 62's bins
    NQFFT::sharedNQFFT().putcomplexDoubleToBuffer(0, 254, 4.0);
    fftp512Band = 1;
    model().getpositionZ(3, 0, 0, 0);
    fftp512Band = 0;
    // Bin 255 is 0 here, yet the column must show the 4.0 of bin 254, while the ramp of the cell
    // test gives 255 for the same column. A cell therefore keeps the largest of its bins, and a
    // narrow peak is not lost in the wide upper columns.
    EXPECT_EQ(complexData2B[0][0][63], 4.0);
    EXPECT_EQ(complexData2B[0][0][62], 9.0);
    EXPECT_EQ(model().posit[0][1][0], 4.0f); // band 63 in column 0
}
