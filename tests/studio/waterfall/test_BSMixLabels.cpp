// Frequency axis, labels, ticks, row times and titles of the BS mix scene,
// read back through GL_FEEDBACK (a bitmap token per glyph, a polygon per face).
#include "BsmixGLTest.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "studio/analysis/NQ3DSpectrum.h"
#include "studio/analysis/NQFFT.h"
#include "studio/waterfall/NQ3DSpectrumDecorations.h"
#include "studio/waterfall/NQ3DSpectrumLabels.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

using namespace studio;

namespace {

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
