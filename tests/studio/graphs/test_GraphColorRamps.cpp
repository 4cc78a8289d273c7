// The graph ramps: the five colour styles, the entry rule, the single-colour
// style and its interplay with the line colour, and the pen they set.
#include "studio/graphs/GraphColorRamps.h"

#include "studio/graphs/NQ2DBarGraphView.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace studio {
namespace {

// Checks the colour tables that resetColor and resetColor2DBar fill, the rule that turns a level
// into a table entry, and the pen colour that results. The tables are globals that outlive a test,
// so a test that reads one fills it first. Style 5 takes its colour from entry 0 of difambA, which
// makes the order of the calls part of what is tested.
struct RampCase {
    int style, entry;
    float r, g, b, a;
};

TEST(GraphColorRamps, StylesGiveTheirColours)
{
    const RampCase cases[] = {
        {1, 0, 0, 0, 0, 1},          {1, 36, 0, 0, 1.0f, 1},     {1, 37, 0, 0, 0.982f, 1},
        {1, 93, 0, 0.982f, 0, 1},    {1, 158, 0.985f, 0, 0, 1},  {1, 210, 1, 0.981f, 0, 1},
        {1, 255, 1, 1, 0.978f, 1},   {2, 36, 1.0f, 0, 0, 1},     {2, 210, 0.981f, 0.981f, 0.019f, 1},
        {3, 159, 1.043f, 0, 0, 1},   {3, 226, 0.87f, 1, 1, 1},   {4, 0, 0, 0.996f, 0.896f, 1},
        {4, 255, 1, 0, 0, 1},
    };
    for (const RampCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "style " << c.style << " entry " << c.entry);
        for (auto fill : {resetColor, resetColor2DBar}) {
            fill(c.style);
            // Both functions follow the same style numbers but fill different tables, so one list
            // of cases serves the two.
            float(*mat)[4] = fill == resetColor ? difmatA : difmatA2DBar;
            EXPECT_NEAR(mat[c.entry][0], c.r, 0.001);
            EXPECT_NEAR(mat[c.entry][1], c.g, 0.001);
            EXPECT_NEAR(mat[c.entry][2], c.b, 0.001);
            EXPECT_FLOAT_EQ(mat[c.entry][3], c.a);
        }
    }
}

TEST(GraphColorRamps, OtherStylesLeaveTheRamps)
{
    resetColor(2);
    const float before = difmatA[100][2];
    for (int style : {0, 6, -1}) {
        resetColor(style);
        EXPECT_FLOAT_EQ(difmatA[100][2], before) << style;
    }
}

TEST(GraphColorRamps, SingleColourSpreadsCompanionEntryZero)
{
    const float line[4] = {0.2f, 0.4f, 0.6f, 0.5f};
    std::copy(line, line + 4, difambA[0]);
    resetColor(5);
    for (int i : {0, 128, 255})
        for (int c = 0; c < 4; ++c) {
            EXPECT_FLOAT_EQ(difmatA[i][c], line[c]);
            EXPECT_FLOAT_EQ(difambA[i][c], line[c]);
        }
    // Styles 1..4 restore the drawing ramp's alpha, not the companion's.
    resetColor(1);
    EXPECT_FLOAT_EQ(difmatA[10][3], 1.0f);
    EXPECT_FLOAT_EQ(difambA[10][3], 0.5f);
    // Style 1 overwrote the line colour's red, green and blue.
    difambA[0][3] = 1.0f;
    resetColor(5);
    EXPECT_FLOAT_EQ(difmatA[200][0], 0.0f);
    EXPECT_FLOAT_EQ(difmatA[200][3], 1.0f);
    // Style 3 leaves red 0.5 in entry 0 of the companion table, and the next call spreads that
    // value over the ramp.
    resetColor(3);
    resetColor(5);
    EXPECT_FLOAT_EQ(difmatA[7][0], 0.5f);
}

TEST(GraphColorRamps, EntryRuleAndClamp)
{
    struct {
        double i, n;
        int entry;
    } cases[] = {{9, 10, 230}, {1, 300, 0}, {299, 300, 255}, {0, 10, 0}, {400, 300, 255}, {-5, 10, 0}};
    // The entries agree with i * 256 / n, cut to a whole number and held in 0..255: 9 of 10 is
    // 230.4 and gives 230, 400 of 300 is 341.3 and gives 255.
    for (auto c : cases)
        EXPECT_EQ(rampEntry(c.i, c.n), c.entry) << c.i << " of " << c.n;
    EXPECT_EQ(rampEntryF(2, 128), 4);
}

TEST(GraphColorRamps, BlendTableScalesStyleFourByLevel)
{
    resetBColor2DBar();
    // Level 50 gives the plain ramp colour and level 0 gives black, with alpha 1 throughout.
    // Colours are not held to 1: level 100 doubles red to 2.
    struct {
        int i, j;
        float r, g, b;
    } cases[] = {{0, 50, 0, 0.996094f, 0.896484f},
                 {250, 100, 2, 0.0390625f, 0.0351562f},
                 {234, 50, 0.5f, 0.0820312f, 0.0738281f},
                 {17, 0, 0, 0, 0}};
    for (auto c : cases) {
        SCOPED_TRACE(::testing::Message() << "[" << c.i << "][" << c.j << "]");
        EXPECT_NEAR(difmatFA2DBar[c.i][c.j][0], c.r, 1e-5);
        EXPECT_NEAR(difmatFA2DBar[c.i][c.j][1], c.g, 1e-5);
        EXPECT_NEAR(difmatFA2DBar[c.i][c.j][2], c.b, 1e-5);
        EXPECT_FLOAT_EQ(difmatFA2DBar[c.i][c.j][3], 1.0f);
    }
}

TEST(GraphColorRamps, PenTakesTheClampedEntry)
{
    resetColor(4);
    QImage img(4, 4, QImage::Format_ARGB32);
    QPainter p(&img);
    for (int level : {-20, 0}) {
        // Style 4 runs from green 0.996 to red 1, so the pen shows which end a level outside the
        // ramp was held to.
        sirel_CtextureN(level, 1, &p);
        EXPECT_NEAR(p.pen().color().greenF(), 0.996, 0.005) << level;
    }
    sirel_CtextureN(900, 1, &p);
    EXPECT_NEAR(p.pen().color().redF(), 1.0, 0.005);
    EXPECT_NEAR(p.pen().color().greenF(), 0.0, 0.005);
}

} // namespace
} // namespace studio
