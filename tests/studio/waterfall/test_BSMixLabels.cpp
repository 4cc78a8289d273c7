// Frequency axis, labels, ticks, row times and titles of the BS mix scene,
// read back through GL_FEEDBACK (a bitmap token per glyph, a polygon per face).
#include "BsmixGLTest.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "studio/analysis/NQ3DSpectrum.h"
#include "studio/analysis/NQFFT.h"
#include "studio/waterfall/NQ3DSpectrumDecorations.h"
#include "studio/waterfall/NQ3DSpectrumLabels.h"
#include "studio/waterfall/NQ3DSpectrumMesh.h"
#include "studio/glkit/ColourMapEditions.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

using namespace studio;

namespace {

// The row memory of the label pass as the process starts, before any pass:
// a test that needs the process's first pass starts from it, whatever the
// tests before it in the program drew.
const float izzzAtStart = izzz;

class BSMixLabels : public bsmixtest::BsmixGLTest {
protected:
    void SetUp() override
    {
        BsmixGLTest::SetUp();
        labelView();
        fftp = 256;
        SampleSpeed = 120;
        fftp512Band = 0;
    }

    static float unit(float window) { return window / 2.56f - 10.0f; }

    // Rows of the first glyph of every label standing at x = -3.
    static std::vector<int> labelRows(const bsmixtest::Feedback& f)
    {
        std::vector<int> rows;
        for (const auto& [x, y] : f.bitmaps)
            if (std::abs(unit(x) + 3.0f) < 0.01f)
                rows.push_back(static_cast<int>(std::lround(unit(y))));
        return rows;
    }

    // Rows of the marker cubes (the faces one unit tall).
    static std::set<int> markerRows(const bsmixtest::Feedback& f)
    {
        std::set<int> rows;
        for (const auto& v : f.polygonVertices) {
            float lo = 1e9f, hi = -1e9f;
            for (size_t i = 1; i < v.size(); i += 3) {
                lo = std::min(lo, unit(v[i]));
                hi = std::max(hi, unit(v[i]));
            }
            if (std::abs(hi - lo - 1.0f) < 0.01f)
                rows.insert(static_cast<int>(std::lround((lo + hi) / 2)));
        }
        return rows;
    }
};

// The first-glyph row of each label: "13", "16", "21", "40" stand one row
// above their label, "30" one below, "Hz" four below.
TEST_F(BSMixLabels, LinearLabelsKeepTheirSpacingAndTheFirstPassSkipsZeroHertz)
{
    selectXCHNX = 5;
    xsize = 800;
    const auto pass = [] { drawFrequencyLabel(256, 0, 2, 0, 0, 0); };
    ASSERT_FLOAT_EQ(izzzAtStart, 64.0f);
    izzz = izzzAtStart;
    EXPECT_EQ(labelRows(record(pass)), (std::vector<int>{59, 55, 46, 38, 32, 22, 1, -4}))
        << "izzz still 64 in the process's first pass";
    EXPECT_EQ(labelRows(record(pass)), (std::vector<int>{64, 59, 55, 46, 38, 32, 22, 1, -4}));
    EXPECT_FLOAT_EQ(izzz, 68.0f);

    selectXCHNX = 0;
    xsize = 600; // spacing 12
    record(pass);
    EXPECT_EQ(labelRows(record(pass)), (std::vector<int>{64, 46, 32, 1, -4}));
    EXPECT_FLOAT_EQ(fDisplayDA, 12.0f);
}

// In the textured draw mode (image textures, texture modes 2 and 3) the
// frequency labels take the colours they have in the smooth mode, not the
// black of the label catalogue: also when an image sprite has turned the
// lighting off.
TEST_F(BSMixLabels, TexturedModeLabelsAreColouredAsInTheSmoothMode)
{
    selectXCHNX = 5;
    xsize = 800;
    setColorX();
    NQ3DSpectrumMesh::shared().mainNewave(); // the scene's lights and materials
    labelView();
    // Colour of every glyph of a label pass, as the raster colour gives it.
    const auto colours = [this](int textureMode) {
        const auto pass = [textureMode] { drawFrequencyLabel(256, 0, textureMode, 0, 0, 0); };
        record(pass, true);
        const bsmixtest::Feedback f = record(pass, true);
        std::vector<std::array<float, 3>> out;
        for (size_t i = 0; i < f.raw.size();) {
            const int token = static_cast<int>(f.raw[i]);
            if (token == GL_BITMAP_TOKEN)
                out.push_back({f.raw[i + 4], f.raw[i + 5], f.raw[i + 6]});
            i += token == GL_BITMAP_TOKEN || token == GL_POINT_TOKEN ? 8 : token == GL_PASS_THROUGH_TOKEN ? 2 : 1;
        }
        return out;
    };
    setDisplayn(3);
    const auto smooth = colours(0);
    ASSERT_GE(smooth.size(), 9u);
    for (const int texture : {2, 3}) {
        for (const bool spriteRendered : {false, true}) {
            setDisplayn(4);
            if (spriteRendered)
                glDisable(GL_LIGHTING);
            const auto textured = colours(texture);
            ASSERT_EQ(textured.size(), smooth.size());
            for (size_t g = 0; g < textured.size(); ++g) {
                EXPECT_GT(std::max({textured[g][0], textured[g][1], textured[g][2]}), 0.2f)
                    << "texture mode " << texture << ", glyph " << g << " black";
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(textured[g][c], smooth[g][c], 0.02f) << "texture mode " << texture << ", glyph " << g;
            }
            EXPECT_EQ(glIsEnabled(GL_LIGHTING), spriteRendered ? GL_FALSE : GL_TRUE) << "the lighting is left as it was";
        }
    }
    glDisable(GL_LIGHTING);
}

TEST_F(BSMixLabels, AxisMarkersStandAtTheBandEdgesInRange)
{
    selectXCHNX = 5;
    xsize = 800;
    const auto f = record([] { drawFrequencyLine(256, 0, 2, 1, 0, 0, 0); });
    EXPECT_EQ(markerRows(f), (std::set<int>{64, 59, 55, 46, 37, 31, 21, 0}));
    EXPECT_FLOAT_EQ(izzzz, 68.0f);
}

TEST(BSMixTexts, TimesAndPowerTicks)
{
    SampleSpeed = 120;
    char buf[48];
    EXPECT_STREQ(timeRecText(439380, buf, sizeof buf), "01:01:01.500");
    EXPECT_STREQ(timeAgeText(7830, buf, sizeof buf), "-1:05.250");
    EXPECT_STREQ(timeAgeText(660, buf, sizeof buf), "-5.500");
    EXPECT_STREQ(timeAgeText(-20, buf, sizeof buf), "00.000");
    EXPECT_STREQ(timeAgeText(0, buf, sizeof buf), "00.000");
    EXPECT_STREQ(timeAgeText(60, buf, sizeof buf), "-0.500") << "an age under a second keeps its sign";
    SampleSpeed = 0;
    EXPECT_STREQ(timeRecText(61, buf, sizeof buf), "00:01:01.000") << "no division by a zero rate";
    SampleSpeed = 120;

    struct Case {
        int channel, tick, percent, log;
        const char* text;
    };
    displayGainX[0] = 4.0f;
    displayGainX[2] = 0.5f;
    displayGainX[3] = 0.0f;
    const Case cases[] = {
        {0, 1, 0, 0, "2 microV"},   {0, 2, 0, 0, "5 microV"},    {7, 1, 0, 0, "20 microV"},
        {-1, 2, 0, 0, "40 microV"}, {3, 2, 0, 0, "20 microV"},   {0, 0, 0, 0, "0 microV"},
        {1, 0, 0, 1, "0.1 microV"}, {1, 1, 0, 1, "1 microV"},    {1, 2, 0, 1, "10 microV"},
        {1, 1, 1, 1, "50 %"},       {1, 2, 1, 0, "100 %"},       {1, 3, 0, 0, ""},
    };
    for (const Case& c : cases) {
        LOGpowerONed = c.log;
        EXPECT_STREQ(powerNumberText(c.channel, c.tick, c.percent, buf, sizeof buf), c.text)
            << "channel " << c.channel << " tick " << c.tick;
    }
    LOGpowerONed = 0;
    for (auto& g : displayGainX)
        g = 1.0f;
}

TEST_F(BSMixLabels, TitlesOfKnownSourcesOnlyAndTheMatrixComesBack)
{
    GLfloat before[16], after[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, before);
    for (int source : {10, -1})
        EXPECT_TRUE(record([&] { labelSphereBig(5, 5, 0, source); }).bitmaps.empty());
    const auto f = record([] { labelSphereBig(5, 5, 0, 4); });
    EXPECT_EQ(f.bitmaps.size(), 2 * std::string("Coherence CH 1 & CH 2").size());
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    EXPECT_TRUE(std::equal(before, before + 16, after));
}

TEST_F(BSMixLabels, RowTimesPrintTheRecordedFrames)
{
    {
        std::lock_guard lock(NQ3DSpectrum::surfacesMutex());
        std::fill(std::begin(timeRec), std::end(timeRec), 0);
        timeRec[0] = 1200;
        timeRec[8] = 600;
    }
    // "00:00:10.000" and "-5.000": 12 and 6 glyphs.
    EXPECT_EQ(record([] { printTimeRec(0, 2, 0); }).bitmaps.size(), 12u);
    EXPECT_EQ(record([] { printTimeXRec(8, 69, 1); }).bitmaps.size(), 6u);
}

} // namespace
