// The raw-wave view painted into images: trace geometry and colours, trace
// centres per display mode, cursor and centre lines, the grid, the last point
// of the window, and the view's requests and background groups.
#include "studio/graphs/NQRawwaveGraphView.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "studio/analysis/NQFFT.h"
#include "studio/analysis/Rawwave.h"
#include "studio/graphs/GraphColorRamps.h"
#include "studio/graphs/GraphWindowState.h"
#include "studio/shell/SetDisplay.h"
#include "tests/studio/graphs/GraphImage.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <algorithm>
#include <string>

namespace studio {
namespace {

using namespace studio::testkit;

// Paints each display mode into a white image and reads single pixels or column runs at positions
// worked out from the trace formula. SetUp zeroes the sample arrays and turns cursor and grid off,
// because arrays, fftp and colours are globals that outlive a test. A test then loads samples,
// calls draw() with a member painter and measures the result with y counted upwards. The last
// tests go through drawRect and the shared view, where requests and colours travel by global
// counters.
class RawView : public ::testing::Test {
protected:
    void SetUp() override
    {
        fftp = 256;
        // All 8192 entries are cleared, not just the 256 in the window, since
        // LastPointStaysInsideTheWindow leaves a 40 in entry 8191.
        for (int32_t* a : {datarawA, datarawB, datarawD, datarawE, datarawF})
            std::fill(a, a + 8192, 0);
        view.setcursor(0);
        view.setgrid(0);
        resetColor(1);
    }

    QImage draw(NQRawwaveGraphView::Member member, int w, int h)
    {
        QImage img = whiteImage(w, h);
        QPainter p(&img);
        flipUp(p, h);
        (view.*member)(&p, QRectF(0, 0, w, h), 0, 0.7f, 1.0f, 0, 0, QColor(Qt::black), 0);
        return img;
    }

    NQRawwaveGraphView view;
};

TEST_F(RawView, SingleTraceScaleAndColours)
{
    std::fill(datarawA, datarawA + 256, 50);
    const QImage img = draw(&NQRawwaveGraphView::drawRawwave1, 302, 201);
    // A sample of 50 sits at 100 + 50 * 2 / 1.0 * 201 / 200 = 200.5; segment
    // j spans 2 + 300 j / 256 .. 2 + 300 (j + 1) / 256 in ramp entry j.
    for (int j : {0, 40, 128, 255}) {
        SCOPED_TRACE(j);
        // Half a step lands mid-segment: j = 128 gives 2 + 300 * 128.5 / 256 = 152.59. Segments
        // are only 1.17 pixels wide, so reading at an end could mix in a neighbour's colour.
        const double x = 2 + 300.0 * (j + 0.5) / 256;
        const float* e = difmatA[j];
        EXPECT_TRUE(near(pixelUp(img, x, 200.5), e[0], e[1], e[2]));
        EXPECT_TRUE(isWhite(pixelUp(img, x, 198.5)));
    }
}

TEST_F(RawView, TraceCentresPerMode)
{
    // Centres are listed top down. Each trace gets an equal band of the height: four traces in 100
    // rows centre on 87.5, 62.5, 37.5 and 12.5, written here without the half and matched within
    // 1.
    struct {
        NQRawwaveGraphView::Member member;
        std::vector<int> centres;
    } cases[] = {
        {&NQRawwaveGraphView::drawRawwave1LR, {75, 25}},
        {&NQRawwaveGraphView::drawRawwaveALL, {87, 62, 37, 12}},
        {&NQRawwaveGraphView::drawRawwave7, {90, 70, 50, 30, 10}},
        {&NQRawwaveGraphView::drawRawwave5, {50}},
    };
    for (const auto& c : cases) {
        const QImage img = draw(c.member, 200, 100);
        const auto runs = runsUp(img, 100);
        ASSERT_EQ(runs.size(), c.centres.size());
        for (size_t t = 0; t < c.centres.size(); ++t) {
            // runsUp lists runs from the bottom, so the index is turned round to meet the top-down
            // centres.
            const double mid = (runs[runs.size() - 1 - t].first + runs[runs.size() - 1 - t].second) / 2;
            EXPECT_NEAR(mid, c.centres[t], 1) << t;
        }
    }
}

TEST_F(RawView, CursorLevelAndCentreLines)
{
    QImage img = whiteImage(302, 200);
    {
        // The block ends the painter before the image is read.
        QPainter p(&img);
        flipUp(p, 200);
        view.drawRawwave1LR(&p, QRectF(0, 0, 302, 200), 0, 0.7f, 1.0f, 100, 50, QColor(0, 0, 255), 1);
    }
    // d = 198 * 100 / 400 = 49.5: CH1 levels at 199.5 and 98.5, centre line at 149.
    for (double y : {199.5, 98.5, 99.5})
        EXPECT_TRUE(near(pixelUp(img, 250.5, y), 0, 0, 1)) << y;
    // CH2's black centre line at 49 half covers the pixel row 48..49: grey.
    const QColor centre = pixelUp(img, 250.5, 48.5);
    EXPECT_FALSE(isWhite(centre));
    // Equal red and blue tell the black centre line from the blue level lines.
    EXPECT_NEAR(centre.red(), centre.blue(), 3);
    // Time cursor at 2 + 300 * 50 / 100 = 152.
    EXPECT_FALSE(isWhite(pixelUp(img, 152, 120)));
}

TEST_F(RawView, LastPointStaysInsideTheWindow)
{
    fftp = 8192;
    std::fill(datarawA, datarawA + 8192, 0);
    datarawA[8191] = 40;
    const QImage img = draw(&NQRawwaveGraphView::drawRawwave1, 1280, 200);
    // The last segment climbs to the newest sample: 100 + 40 * 2 = 180.
    const auto runs = runsUp(img, 1279.5);
    ASSERT_FALSE(runs.empty());
    // 150 lies clearly above the flat trace at 100 yet below the computed 180, so a thin, steep
    // last segment still passes.
    EXPECT_GT(runs.back().second, 150);
}

TEST_F(RawView, WidthGainAndGridSetters)
{
    // Both setters count backwards: 10 - 9.3 = 0.7 and 1 - 0.25 = 0.75. An input of -2 stops at
    // 1.0 instead of giving 3.
    view.setRawwaveH(9.3f);
    EXPECT_NEAR(view.RawwaveHValue(), 0.7f, 1e-5);
    view.setRawwaveW(0.25f);
    EXPECT_FLOAT_EQ(view.RawwaveWValue(), 0.75f);
    view.setRawwaveW(-2);
    EXPECT_FLOAT_EQ(view.RawwaveWValue(), 1.0f);

    setRed(GridColorY);
    const QImage img = paintedUp(300, 200, [](QPainter& p) { drawRawWaveGrid(&p, QRectF(0, 0, 300, 200), 20, 1); });
    auto redAt = [&](double x, double y) { return isRed(pixelUp(img, x, y)); };
    // Twenty divisions of 300 put a line every 15. A line on a whole x sits between two pixels, so
    // either neighbour may carry the red.
    for (int x = 15; x <= 285; x += 15)
        EXPECT_TRUE(redAt(x - 0.5, 5) || redAt(x + 0.5, 5)) << x;
    EXPECT_FALSE(redAt(298.5, 5));
    EXPECT_FALSE(redAt(7.5, 5));
}

TEST_F(RawView, RedrawRefillsAndTakesRequests)
{
    auto& shared = NQRawwaveGraphView::sharedNQRawwaveGraphView();
    shared.setDemoNumberA(6);
    // Zeroed so that the 5 read after the draw must have been written since.
    setDemoNumberRawACount = 0;
    ::testing::internal::CaptureStdout();
    shared.setDemoNumberB(12);
    EXPECT_EQ(setDemoNumberRawCB.load(), 2);
    EXPECT_EQ(setDemoNumberRawBCount.load(), 5);
    QImage img = whiteImage(100, 100);
    {
        QPainter p(&img);
        flipUp(p, 100);
        view.resize(100, 100);
        view.drawRect(&p, QRectF(0, 0, 100, 100));
    }
    // The message appears once for the direct call and once more during the draw. The request was
    // made on the shared view, yet the fixture's own view takes it up.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "setDemoNumberRawB 12setDemoNumberRawB 12");
    EXPECT_EQ(view.demoNumber(), 6);
    EXPECT_EQ(setDemoNumberRawCA.load(), 6);
    EXPECT_EQ(setDemoNumberRawACount.load(), 5);

    ::testing::internal::CaptureStdout();
    view.setDemoNumber(9);
    QPainter p(&img);
    view.drawRect(&p, QRectF(0, 0, 100, 100));
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("Invalid item"), std::string::npos);
}

TEST_F(RawView, InitDisplayBuildsTheDefaultBackground)
{
    needUpdateColorA = 0;
    ::testing::internal::CaptureStdout();
    NQRawwaveGraphView::sharedNQRawwaveGraphView().initDisplay();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::count(out.begin(), out.end(), '='), 8);
    const QColor bg = NQRawwaveGraphView::sharedNQRawwaveGraphView().backgroundColorValue();
    EXPECT_NEAR(bg.redF(), 0.821112, 1e-4);
    EXPECT_NEAR(bg.greenF(), 0.875, 1e-4);
    EXPECT_NEAR(bg.blueF(), 0.787908, 1e-4);
    EXPECT_EQ(needUpdateColorA.load(), 1);
    EXPECT_EQ(bkColorA, bg);
    // A record short of a component does not put the next group out of step.
    view.setBackgroundColorA(3, 1.0f);
    view.setBackgroundColorA(0, 0.5f);
    for (auto [c, v] : {std::pair{3, 1.0f}, {2, 0.5f}, {1, 0.5f}, {0, 0.2f}})
        view.setBackgroundColorA(c, v);
    // Component 0 closes a group and carries red. The short record 3, 0 is followed by a full 3,
    // 2, 1, 0, whose last value 0.2 must come out; grouping the calls blindly by four would mix
    // the two.
    EXPECT_NEAR(view.backgroundColorValue().redF(), 0.2, 1e-3);
}

} // namespace
} // namespace studio
