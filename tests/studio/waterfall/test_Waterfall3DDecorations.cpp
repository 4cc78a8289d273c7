// Decorations of the 3D waterfall's surfaces: label and mark positions,
// texts, levels and plans as pure functions; what is drawn read back through
// GL_FEEDBACK (a bitmap token per glyph, a polygon per face) or as pixels.
#include "BsmixGLTest.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "studio/analysis/NQFFT.h"
#include "studio/glkit/ColourMapEditions.h"
#include "studio/shell/SetDisplay.h"
#include "studio/waterfall/NQ2DSpectrum.h"
#include "studio/waterfall/NQ2DSpectrumAppController.h"
#include "studio/waterfall/NQ2DSpectrumDecorations.h"
#include "studio/waterfall/NQ2DSpectrumGLView.h"
#include "studio/waterfall/NQ3DSpectrumLabels.h"
#include "studio/waterfall/TextPlaces.h"
#include "studio/waterfall/TypedMarkers.h"

#include <GL/freeglut_std.h>
#include <GL/gl.h>

#include <gtest/gtest.h>

#include <cctype>
#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using namespace studio;

namespace {

struct Defaults {
    Defaults()
    {
        fftp = 256;
        SampleSpeed = 120;
        fftp512Band = 0;
        LOGpowerONed = 0;
        xsizeZ = 1280;
        selectXCHNXY = 0;
        ColorOffsetSliderX = 35.0f;
        ColorGainSliderX = 1.88f;
    }
};

class Waterfall3DDecorations : public bsmixtest::BsmixGLTest {
protected:
    void SetUp() override
    {
        BsmixGLTest::SetUp();
        Defaults{};
        labelView();
        setColorXZ();
        reInitColorXZZ();
    }
    void TearDown() override
    {
        Defaults{};
        BsmixGLTest::TearDown();
    }

    static float unit(float window) { return window / 2.56f - 10.0f; }
    static NQ2DSpectrum& model() { return NQ2DSpectrum::sharedNQ2DSpectrum(); }

    // Rows of the first glyph of every text standing at x.
    static std::vector<int> textRows(const bsmixtest::Feedback& f, float x)
    {
        std::vector<int> rows;
        for (const auto& [wx, wy] : f.bitmaps)
            if (std::abs(unit(wx) - x) < 0.01f)
                rows.push_back(static_cast<int>(std::lround(unit(wy))));
        return rows;
    }

    // Centre rows of the cubes of edge `edge` (faces that tall), in drawing order.
    static std::vector<int> cubeRows(const bsmixtest::Feedback& f, float edge)
    {
        std::vector<int> rows;
        for (const auto& v : f.polygonVertices) {
            float lo = 1e9f, hi = -1e9f;
            for (size_t i = 1; i < v.size(); i += 3) {
                lo = std::min(lo, unit(v[i]));
                hi = std::max(hi, unit(v[i]));
            }
            const int r = static_cast<int>(std::lround((lo + hi) / 2));
            if (std::abs(hi - lo - edge) < 0.02f && (rows.empty() || rows.back() != r))
                rows.push_back(r);
        }
        return rows;
    }

    // Largest extent in window x of the polygons of a draw call, in units.
    static float extentX(const bsmixtest::Feedback& f)
    {
        float lo = 1e9f, hi = -1e9f;
        for (const auto& v : f.polygonVertices)
            for (size_t i = 0; i < v.size(); i += 3) {
                lo = std::min(lo, unit(v[i]));
                hi = std::max(hi, unit(v[i]));
            }
        return hi - lo;
    }
};

} // namespace

TEST(Waterfall3DTexts, FontsClockLevelsAndLegends)
{
    Defaults{};
    EXPECT_EQ(labelFontZ(799), GLUT_BITMAP_HELVETICA_10);
    EXPECT_EQ(labelFontZ(800), GLUT_BITMAP_HELVETICA_12);
    EXPECT_EQ(labelFontZ(1300), GLUT_BITMAP_HELVETICA_18);

    char buf[64];
    EXPECT_STREQ(timeRecText(4321, buf, sizeof buf), "00:00:36.008");
    EXPECT_STREQ(timeRecText(432000, buf, sizeof buf), "01:00:00.000");
    EXPECT_STREQ(timeRecText(-1, buf, sizeof buf), "00:00:00.000"); // no negative milliseconds

    displayGainX[1] = 2.0f;
    const char* linear[] = {"0 microV", "5 microV", "10 microV"};
    const char* logged[] = {"0.1 microV", "1 microV", "10 microV"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(powerNumberText(1, i, 0, buf, sizeof buf), linear[i]);
        LOGpowerONed = 1;
        EXPECT_STREQ(powerNumberText(1, i, 0, buf, sizeof buf), logged[i]);
        LOGpowerONed = 0;
    }
    // Legends: scale values follow the gain, band names the band mode.
    struct Case {
        int band512, log, label;
        const char* text;
    } cases[] = {{0, 0, 10, "5 microV"},   {0, 0, 11, "10 microV"},      {0, 1, 10, "1 microV"},
                 {0, 1, 11, "10 microV"},  {0, 0, 4, "BetaL 13..15Hz"}, {1, 0, 4, "BetaL 13..19Hz"},
                 {1, 0, 6, "BetaH 20..28Hz"}, {0, 0, 6, "BetaH 21..28Hz"}, {0, 0, 27, "CH 3 L <Average %> CH 4 R"},
                 {0, 0, 9, ""},            {0, 0, 14, ""}};
    for (const Case& c : cases) {
        fftp512Band = c.band512;
        LOGpowerONed = c.log;
        EXPECT_STREQ(peakLegendText(c.label, 1, buf, sizeof buf), c.text) << c.label;
    }
    displayGainX[1] = 1.0f;
    Defaults{};
}

TEST(Waterfall3DTexts, TypedMarkersShowOnlyRealCharacters)
{
    struct Case {
        int value, glyph;
    } cases[] = {{1000, 'A'}, {1, 's'}, {1024, '+'}, {87, '5'}, {0, -1}, {2000, -1}, {1087, -1}, {10, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(typedMarkerGlyph(c.value), c.glyph) << c.value;
}

TEST(Waterfall3DRules, AxisRowsLevelsBandsBarsAndGates)
{
    Defaults{};
    int rows[32];
    int n = frequencyLineRows(0, 0, rowsPerHz(), rows);
    EXPECT_EQ(std::vector<int>(rows, rows + n), (std::vector<int>{64, 59, 55, 46, 37, 31, 21, 0}));
    n = frequencyLineRows(0, 10, rowsPerHz(), rows);
    EXPECT_EQ(std::vector<int>(rows, rows + n), (std::vector<int>{64, 56, 47, 41, 31, 9, 0}));
    n = frequencyLineRows(1, 10, rowsPerHz(), rows);
    EXPECT_EQ(std::vector<int>(rows, rows + n), (std::vector<int>{64, 53, 43, 33, 24, 21, 18, 12, 7, 1}));

    AxisLabel labels[32];
    n = frequencyLabelRows(0, 0, rowsPerHz(), 1.0f, labels);
    std::vector<std::pair<int, int>> got;
    for (int i = 0; i < n; ++i)
        got.emplace_back(labels[i].label, labels[i].row);
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{0, 64}, {1, 61}, {2, 55}, {3, 46}, {4, 37}, {5, 31}, {6, 21},
                                                     {7, 2}, {9, 0}}));

    EXPECT_EQ(flatColourLevel(23, 3.5f, 0), 70);
    EXPECT_EQ(flatColourLevel(23, 3.5f, 1), 165);
    EXPECT_EQ(flatColourLevel(3, 3.5f, 1), 70);
    EXPECT_EQ(flatColourLevel(1, std::nanf(""), 0), 0);

    struct Band {
        float hz;
        bool band512;
        int index;
    } bands[] = {{1.0f, false, 0}, {4.0f, false, 1}, {16.0f, true, 4}, {16.0f, false, 5}, {42.0f, false, -1},
                 {70.0f, false, -1}, {50.0f, true, 8}, {19.0f, true, 6}};
    for (const Band& b : bands)
        EXPECT_EQ(peakBandIndex(b.hz, b.band512), b.index) << b.hz << " " << b.band512;

    EXPECT_FLOAT_EQ(peakRatioBar(20.0f, 1, 5.0f, 0.01f), 50.0f);
    EXPECT_FLOAT_EQ(peakRatioBar(20.0f, 1, 10.0f, 0.01f), 40.0f);
    EXPECT_FLOAT_EQ(peakRatioBar(20.0f, 0, 5.0f, 0.01f), 20.0f);

    EXPECT_TRUE(peakLineFits(0, 0, 240, 512));
    EXPECT_FALSE(peakLineFits(0, 0, 240, 256));
    EXPECT_FALSE(peakLineFits(2, 0, 120, 256));
    EXPECT_FALSE(peakLineFits(2, 1, 120, 256));
    EXPECT_TRUE(peakLineFits(0, 1, 100, 333));
}

TEST(Waterfall3DRules, PlansByToggleRowSourceAndLayout)
{
    const auto zs = [](const FlatPlan& p, int mode) {
        std::vector<float> z;
        for (int i = 0; i < p.n; ++i)
            if (p.e[i].mode == mode)
                z.push_back(p.e[i].z);
        return z;
    };
    int t2[12] = {};
    t2[2] = 1;
    // Surface 2 alone is the CH1-CH2 coherence.
    const FlatPlan low = decorationPlan(2, 0, t2, 0), high = decorationPlan(2, 0, t2, 1);
    EXPECT_EQ(zs(low, 3), (std::vector<float>{0, 2.5f, 5}));
    EXPECT_EQ(zs(low, 4), (std::vector<float>{1.25f, 3.75f}));
    EXPECT_EQ(zs(high, 3), (std::vector<float>{0, 5, 10}));
    EXPECT_EQ(zs(high, 4), (std::vector<float>{2.5f, 7.5f}));
    // Channel surface: every even height, major at 0, 10, 20; transparent minors with T3.
    t2[3] = 1;
    const FlatPlan channel = decorationPlan(0, 1, t2, 0);
    EXPECT_EQ(zs(channel, 3), (std::vector<float>{0, 10, 20}));
    EXPECT_EQ(zs(channel, 14).size(), 8u);

    int t4[12] = {};
    t4[4] = 1;
    for (int s : {0, 1, 3, 4}) {
        const FlatPlan p = decorationPlan(s, 1, t4, 0);
        ASSERT_EQ(p.n, 1);
        EXPECT_EQ(p.e[0].mode, s == 0 || s == 3 ? 213 : 113) << s;
        EXPECT_EQ(decorationPlan(s, 0, t4, 0).e[0].mode, 13);
    }
    EXPECT_EQ(waterfallToggleRow(4, 1), 1);
    EXPECT_EQ(waterfallToggleRow(4, 0), 5);
    EXPECT_EQ(waterfallSource(3), 2);
    int all[12];
    std::fill(std::begin(all), std::end(all), 1);
    EXPECT_EQ(decorationPlan(0, 0, all, 0).n, 27); // with the level planes and labels after the marks: 31
    EXPECT_EQ(decorationPlan(20, 0, all, 0).n, 0);
}

TEST_F(Waterfall3DDecorations, FrequencyLabelsKeepTheirSpacing)
{
    // The texts of one label set, in the order written; its digits name
    // their rows: "2" is label 1 at row 60, "12".."30" labels 4..7 at rows
    // 38, 32, 22 and 3. A digit close to the one above it moves aside, so
    // the texts are read from the set's layout, not from their places.
    const auto texts = [&] {
        record([] { model().drawFrequencyLabelZ(256, 0, 0, 1, 1, 0); });
        std::vector<std::string> t;
        for (const LaidText& l : lastTextLayout())
            t.push_back(l.text);
        return t;
    };
    const auto digits = [&] {
        std::vector<std::string> d;
        for (const std::string& t : texts())
            if (std::isdigit(static_cast<unsigned char>(t[0])))
                d.push_back(t);
        return d;
    };
    izz = 64.0f;
    digits(); // the first pass starts from 64 and leaves 64 + spacing
    EXPECT_EQ(digits(), (std::vector<std::string>{"0", "2", "4", "8", "12", "15", "20", "30"}));
    xsizeZ = 600; // spacing 12
    digits();
    EXPECT_EQ(fDisplayD, 12.0f);
    EXPECT_EQ(digits(), (std::vector<std::string>{"0", "2", "8", "15", "30"}));
    // Label 9 ("Hz") is always written.
    const std::vector<std::string> all = texts();
    EXPECT_EQ(std::count(all.begin(), all.end(), "Hz"), 1);
}

// With the frequency axis across the window, as the camera shows it, band
// names too close to be read apart ("EyeDeltaTheta") take the line below.
TEST_F(Waterfall3DDecorations, BandNamesTooCloseTakeTheLineBelow)
{
    // Digits above the names, as on the screen; the rows 1.4 units apart.
    glTranslatef(90, 40, 0);
    glRotatef(90, 0, 0, 1);
    glScalef(1, 1.4f, 1);
    izz = 64.0f;
    model().drawFrequencyLabelZ(256, 0, 0, 1, 1, 0); // the first pass sets the spacing
    const auto f = record([] { model().drawFrequencyLabelZ(256, 0, 0, 1, 1, 0); });
    glLoadIdentity();
    // Each text is a run of glyphs on one line, 12 pixels apart at most.
    struct Run {
        float y, left, right;
    };
    std::vector<Run> runs;
    float lastX = 0, lastY = -1;
    for (const auto& [x, y] : f.bitmaps) {
        if (runs.empty() || y != lastY || x < lastX || x - lastX > 12)
            runs.push_back({y, x, x});
        runs.back().right = x + 2; // the last glyph is at least that wide
        lastX = x;
        lastY = y;
    }
    ASSERT_GT(runs.size(), 9u);
    std::set<float> lines;
    for (size_t i = 0; i < runs.size(); ++i) {
        lines.insert(runs[i].y);
        for (size_t j = i + 1; j < runs.size(); ++j)
            EXPECT_FALSE(runs[i].y == runs[j].y && runs[i].left < runs[j].right && runs[j].left < runs[i].right)
                << "texts at " << runs[i].left << " and " << runs[j].left << " on line " << runs[i].y;
    }
    EXPECT_GT(lines.size(), 3u) << "digits, \"Hz\" and at least two lines of names";
}

// The level numbers of a surface ("0 microV", "10 microV", "20 microV")
// reach past the surface's end, where the other surface's axis digits
// begin: a level number stays beside its level (sideways at most, never up or
// down the level axis), the digit at its mark, and none covers another.
TEST_F(Waterfall3DDecorations, LevelNumbersKeepClearOfTheOtherSurfacesDigits)
{
    // Level up the window, as the camera shows the planes.
    glRotatef(-90, 1, 0, 0);
    record([] {
        beginTextPlaces();
        model().drawSQflatZ(11, 0, 0, 0, 0, 10, 1, 1, 0, 0, 0);
        labelfftBigZ(10, -1, 0, 10, 0); // "0" on the level 0 line
        placeBandNames();
    });
    const std::vector<LaidText>& laid = lastTextLayout();
    ASSERT_EQ(laid.size(), 4u);
    for (size_t i = 0; i < laid.size(); ++i) {
        const LaidText& t = laid[i];
        EXPECT_TRUE(t.shown) << t.text;
        if (t.kind == HeldText::Level) {
            EXPECT_FLOAT_EQ(t.y, t.anchor.y) << t.text << " stays on its level's line";
        }
        for (size_t j = i + 1; j < laid.size(); ++j)
            EXPECT_FALSE(t.box.touches(laid[j].box, 0.0f)) << t.text << " covers " << laid[j].text;
    }
    // The digit, written after the level numbers, keeps to its mark, a row
    // off at most.
    EXPECT_EQ(laid[3].text, "0");
    EXPECT_FLOAT_EQ(laid[3].x, laid[3].anchor.x);
    EXPECT_LE(std::abs(laid[3].y - laid[3].anchor.y), laid[3].anchor.lineHeight);
}

// A frame whose first text to place is a digit that may take a second row
// and has no room on its own (every digit of its axis under an overlay):
// it waits for the second pass with nothing laid yet. Run first in its
// process (as ctest runs it), the layout once read the last laid text of an
// empty list there and crashed.
TEST_F(Waterfall3DDecorations, DigitsAllUnderAnOverlayAreLaidOutHidden)
{
    beginTextPlaces();
    noteTakenPlace({0, 0, static_cast<float>(kSize), static_cast<float>(kSize)});
    beginTextSeries(1, 0, 0, /*thinnable=*/true, false, /*secondRow=*/true);
    for (const auto& [x, text] : {std::pair{10.0f, "10"}, std::pair{30.0f, "20"}, std::pair{50.0f, "30"}}) {
        glRasterPos2f(x, 10);
        holdText(GLUT_BITMAP_HELVETICA_12, text, HeldText::Plain, x, 10);
    }
    endTextSeries();
    (void)endTextPlaces();
    const std::vector<LaidText>& laid = lastTextLayout();
    ASSERT_EQ(laid.size(), 3u);
    for (const LaidText& t : laid) {
        EXPECT_FALSE(t.shown) << t.text;
        EXPECT_TRUE(t.hidden) << t.text << " is under the overlay";
    }
}

TEST_F(Waterfall3DDecorations, FrequencyLineMarksSkipCloseRows)
{
    const auto marks = [&](int start, int band512 = 0) {
        return cubeRows(record([&] { model().drawFrequencyLineY(256, band512, 0, 0, 1, 1, start); }), 0.5f);
    };
    marks(0);
    EXPECT_EQ(marks(0), (std::vector<int>{64, 55, 46, 37, 31, 21, 0}));
    EXPECT_EQ(marks(10), (std::vector<int>{64, 56, 47, 41, 31, 9, 0}));
    EXPECT_EQ(marks(10, 1), (std::vector<int>{64, 53, 43, 33, 24, 18, 12, 1}));
    // Line mode 1 draws every mark big, the dotted pass adds none.
    const auto big = record([] { model().drawFrequencyLineY(256, 1, 0, 1, 1, 1, 0); });
    EXPECT_EQ(cubeRows(big, 1.0f), (std::vector<int>{64, 53, 43, 33, 24, 21, 18, 12, 7, 1}));
    EXPECT_TRUE(cubeRows(big, 0.5f).empty());
}

TEST_F(Waterfall3DDecorations, TimeMarksWriteClocksAndTypedCharactersOnly)
{
    NQ2DSpectrum& m = model();
    m.initPositionZ();
    for (long t : {100L, 4321L})
        m.setupTimeNumberZ(t);
    const auto clock = record([&] { m.printTimeXRecZ(0, 0, 0); });
    EXPECT_EQ(clock.bitmaps.size(), std::string("00:00:36.008").size());

    NQSerialPort& port = NQSerialPort::sharedNQSerialPort();
    port.initMalloc(1000);
    const int saved = ploop.load();
    ploop = 100;
    // The store lives for the process: a recording or a clear before this
    // (49 where nothing was typed) left its own values at the places read here.
    for (long i = 0; i <= 100; ++i)
        port.putIntToBuffer(0, i, 0);
    port.putIntToBuffer(0, 100, 1000); // "A"
    port.putIntToBuffer(0, 99, 0);     // nothing typed
    port.putIntToBuffer(0, 98, 2000);  // no character
    EXPECT_EQ(record([&] { m.printTimeRecZ(0, 0, 0); }).bitmaps.size(), 1u);
    EXPECT_EQ(record([&] { m.printTimeRecZ(0, 0, 1); }).bitmaps.size(), 0u);
    EXPECT_EQ(record([&] { m.printTimeRecZ(0, 0, 2); }).bitmaps.size(), 0u);
    EXPECT_EQ(record([&] { m.printTimeRecZ(0, 0, 200); }).bitmaps.size(), 0u);
    // The 513 marker places of mode 113 show the one typed key.
    EXPECT_EQ(record([&] { m.drawSQflatZ(113, 0, 0, 0, 0, 21, 1, 1, 0, 0, 0); }).bitmaps.size(), 1u);
    port.putIntToBuffer(0, 100, 0);
    ploop = saved;
}

TEST_F(Waterfall3DDecorations, PeakMarksBySizeChoiceAndShape)
{
    NQ2DSpectrum& m = model();
    {
        std::lock_guard lock(NQFFT::resultsMutex());
        for (auto& row : PeakfftPower[0])
            for (auto& e : row)
                e = {};
        PeakfftPower[0][5][0] = {3.0f, 10.0f, 40, 5, 2.0f};
        PeakfftPower[0][5][1] = {2.0f, 12.0f, 30, 5, 1.0f};
        PeakfftPower[0][5][2] = {1.0f, 14.0f, 20, 5, 1.0f}; // third peak: not with mode 2
        PeakfftPower[0][6][0] = {3.0f, 10.0f, 0, 6, 2.0f};  // band 63 + 2 = 65: outside
        PeakfftPower[0][7][0] = {3.0f, 10.0f, 30, 7, 0.2f}; // too low: no mark
    }
    const int savedMode = setPeakModeX, savedSize = setPeakSizeX, savedText = ShowText, savedLine = ShowPeakLine;
    setPeakModeX = 2;
    setPeakSizeX = 1;
    ShowPeakLine = 0;
    ShowText = 0;
    // A cube is 12 triangles.
    const auto cubes = record([&] { m.drawPeakMarksZ(0, 0, 1, 1, 1, 2, 0); });
    ASSERT_EQ(cubes.polygons, 24);
    float first = 0, second = 0;
    for (int p = 0; p < 24; ++p) {
        float lo = 1e9f, hi = -1e9f;
        for (size_t i = 0; i < cubes.polygonVertices[p].size(); i += 3) {
            lo = std::min(lo, unit(cubes.polygonVertices[p][i]));
            hi = std::max(hi, unit(cubes.polygonVertices[p][i]));
        }
        (p < 12 ? first : second) = std::max(p < 12 ? first : second, hi - lo);
    }
    EXPECT_NEAR(first, 1.5f, 0.02f);
    EXPECT_NEAR(second, 1.2f, 0.02f);
    ShowText = 1;
    const auto tori = record([&] { m.drawPeakMarksZ(0, 0, 1, 1, 1, 0, 0); });
    EXPECT_GT(tori.polygons, 100);
    // With the peak line on, each first peak gets its edge strip (two faces of two triangles).
    ShowText = 0;
    ShowPeakLine = 1;
    EXPECT_EQ(record([&] { m.drawPeakMarksZ(0, 0, 1, 1, 1, 2, 0); }).polygons, 28);
    setPeakModeX = savedMode;
    setPeakSizeX = savedSize;
    ShowText = savedText;
    ShowPeakLine = savedLine;
}

TEST_F(Waterfall3DDecorations, PeakLineHighlightsTheBandOfThePeak)
{
    NQ2DSpectrum& m = model();
    const int savedShow = ShowHorizontalLine;
    ShowHorizontalLine = 1;
    struct Case {
        float hz;
        int index;
    } cases[] = {{1.0f, 0}, {4.0f, 1}, {10.0f, 3}, {42.0f, -1}};
    for (const Case& c : cases) {
        {
            std::lock_guard lock(NQFFT::resultsMutex());
            PeakfftPower[0][0][0] = {20.0f, c.hz, 40, 0, 4.0f};
        }
        GLdouble before[16], after[16];
        glGetDoublev(GL_MODELVIEW_MATRIX, before);
        record([&] { m.DrawHorizontalLine(0, 1, 0, 1, 1); });
        glGetDoublev(GL_MODELVIEW_MATRIX, after);
        EXPECT_EQ(m.peakFB, c.index) << c.hz;
        EXPECT_TRUE(std::equal(before, before + 16, after));
        EXPECT_FLOAT_EQ(peakAmpLR[0], 4.0f);
    }
    // Brain-wave mode 0 or the line off: the index stays.
    m.peakFA = 7;
    record([&] { m.DrawHorizontalLine(1, 0, 0, 1, 1); });
    ShowHorizontalLine = 0;
    record([&] { m.DrawHorizontalLine(1, 1, 0, 1, 1); });
    EXPECT_EQ(m.peakFA, 7);
    ShowHorizontalLine = savedShow;
    std::lock_guard lock(NQFFT::resultsMutex());
    PeakfftPower[0][0][0] = {};
}

// "Average" and "Average %" keep running sums of each band's bar value:
// cleared on a fresh start or loop, not added to while paused, and the mean
// shown. "Average %" sums twice a frame (its level pass and its bars).
TEST_F(Waterfall3DDecorations, AveragingModesSumClearOnANewLoopAndHoldWhilePaused)
{
    NQ2DSpectrum& m = model();
    const int savedShow = ShowHorizontalLine, savedMode = setHorizontalLineModeX;
    ShowHorizontalLine = 1;
    {
        std::lock_guard lock(NQFFT::resultsMutex());
        PeakfftPower[0][0][0] = {20.0f, 10.0f, 40, 0, 4.0f};
    }
    const auto setRow = [&](double v) {
        for (int i = 0; i < 64; ++i)
            m.grid3B(0)[0][i] = v;
    };
    const auto draw = [&] { record([&] { m.DrawHorizontalLine(0, 1, 0, 1, 1); }); };
    struct Case {
        int mode, addsPerFrame;
    };
    for (const Case c : {Case{2, 1}, Case{3, 2}}) {
        SCOPED_TRACE(c.mode);
        setHorizontalLineModeX = c.mode;
        ploopStart = 1000;
        ploop = 1100; // within 2 x fftp of the loop start: fresh
        m.countloop[0][5] = 9;
        m.peakAmpTotal[0][5] = 9.0;
        setRow(1.0);
        draw();
        EXPECT_EQ(m.countloop[0][5], 0) << "a fresh start clears the sums";
        EXPECT_EQ(m.peakAmpTotal[0][5], 0.0);
        ploop = 2000;
        draw(); // bar value 2 x 1.0
        setRow(2.0);
        draw(); // bar value 4.0
        EXPECT_EQ(m.countloop[0][5], 2 * c.addsPerFrame);
        EXPECT_DOUBLE_EQ(m.peakAmpTotal[0][5], 6.0 * c.addsPerFrame);
        EXPECT_EQ(m.countloop[1][5], 0) << "only the drawn channel sums";
        setPauseX = 1;
        setRow(7.0);
        draw();
        setPauseX = 0;
        EXPECT_EQ(m.countloop[0][5], 2 * c.addsPerFrame) << "paused: nothing added";
        EXPECT_DOUBLE_EQ(m.peakAmpTotal[0][5], 6.0 * c.addsPerFrame);
        ploop = 1200; // looped back to the start
        draw();
        EXPECT_EQ(m.countloop[0][5], 0);
    }
    setRow(0.0);
    ploop = 0;
    ploopStart = 0;
    setHorizontalLineModeX = savedMode;
    ShowHorizontalLine = savedShow;
    std::lock_guard lock(NQFFT::resultsMutex());
    PeakfftPower[0][0][0] = {};
}

TEST_F(Waterfall3DDecorations, HelpersMarksRectanglesLightAndOptions)
{
    NQ2DSpectrum& m = model();
    const auto torus = record([&] { m.drawMark(1, 2.0f); });
    EXPECT_NEAR(extentX(torus), 6.0f, 0.05f); // ring radius 2 + tube 1 on each side
    const auto cube = record([&] { m.drawMark(0, 2.0f); });
    EXPECT_EQ(cube.polygons, 12);
    EXPECT_NEAR(extentX(cube), 2.0f, 0.02f);

    // Cubes for bands 63..0 thin to one per 4 bands; big ones always draw.
    fDisplayD = 4.0f;
    izzzy = 64.0f;
    const auto thinned = record([] {
        for (int b = 63; b >= 0; --b)
            drawSolidSphereWithColorY(b, b == 61 ? 1 : 0, 0, 1, 1);
    });
    EXPECT_EQ(cubeRows(thinned, 1.0f), (std::vector<int>{61}));
    EXPECT_EQ(cubeRows(thinned, 0.5f), (std::vector<int>{57, 53, 49, 45, 41, 37, 33, 29, 25, 21, 17, 13, 9, 5, 1}));

    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    drawLightLocationA();
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);

    setOtherZ(2);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    setOtherZ(2);
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_LINE_SMOOTH));
    EXPECT_FLOAT_EQ(width, 1.0f);

    // The mirror option swaps the texture and sphere-maps it, then puts both back.
    const int savedIds[2] = {texId1Z, texId2Z};
    texId1Z = 3;
    texId2Z = 4;
    envMapZ = 0;
    const auto textureState = [] {
        GLint bound = 0, mode = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
        return std::tuple{bound, mode, static_cast<bool>(glIsEnabled(GL_TEXTURE_GEN_S))};
    };
    setOtherZ(3);
    EXPECT_EQ(textureState(), std::tuple(4, GL_DECAL, true));
    setOtherZ(3);
    EXPECT_EQ(textureState(), std::tuple(3, GL_MODULATE, false));
    texId1Z = savedIds[0];
    texId2Z = savedIds[1];
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Waterfall3DDecorations, PeakLineOnlyWhereTheBandAxisFits)
{
    NQ2DSpectrum& m = model();
    for (auto& row : displayMode2DX)
        std::fill(std::begin(row), std::end(row), 0);
    {
        std::lock_guard lock(NQFFT::resultsMutex());
        PeakfftPower[0][0][0] = {20.0f, 10.0f, 40, 0, 4.0f};
    }
    struct Case {
        int rate, points, start;
        bool drawn;
    } cases[] = {{240, 512, 0, true}, {240, 256, 0, false}, {120, 256, 2, false}, {120, 256, 0, true}};
    for (const Case& c : cases) {
        SampleSpeed = c.rate;
        fftp = c.points;
        m.peakFB = 99;
        record([&] { m.drawDecorationsZ(0, 0, 1, 1, 1, c.start, 0); });
        EXPECT_EQ(m.peakFB, c.drawn ? 3 : 99) << c.rate << "/" << c.points << " from " << c.start;
    }
    std::lock_guard lock(NQFFT::resultsMutex());
    PeakfftPower[0][0][0] = {};
}
