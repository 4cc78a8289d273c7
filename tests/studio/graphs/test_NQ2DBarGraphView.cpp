// The bar-graph view painted into images: bar geometry and colours per display
// mode, strip bases and value cursors, the grid, peak-hold marks, the
// published peaks, background colour groups and requests.
#include "studio/graphs/NQ2DBarGraphView.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "studio/analysis/NQFFT.h"
#include "studio/graphs/GraphColorRamps.h"
#include "studio/graphs/GraphWindowState.h"
#include "studio/shell/SetDisplay.h"
#include "tests/studio/graphs/GraphImage.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <string>

namespace studio {
namespace {

using namespace studio::testkit;

// Paints a private view into an image and compares pixels with positions worked out by hand. SetUp
// clears the buffers and the global grid, hold and gain settings; a test then fills bins, calls
// paint() with a display mode and samples the result, mostly with y counted up from the bottom.
// Options travel through globals, and requests made on the shared view reach the private one the
// same way, so a test that changes a global SetUp doesn't reset may have to put it back.
class BarView : public ::testing::Test {
protected:
    void SetUp() override
    {
        fftp = 256;
        // These four buffers feed the four strips of mode 8, from which the other modes tested
        // here use one or two.
        for (int b : {0, 1, 3, 4})
            for (int i = 0; i < kFFTBins; ++i)
                NQFFT::sharedNQFFT().putcomplexDoubleToBuffer(b, i, 0.0);
        ShowGrid2DBarX = 0;
        ShowPeakHoldX = 0;
        for (auto& g : displayGainX)
            g = 1.0f;
        clearPeakHold();
        view.setcursor(0);
    }

    void fillBins(int buffer, double value, int count)
    {
        for (int i = 0; i < count; ++i)
            NQFFT::sharedNQFFT().putcomplexDoubleToBuffer(buffer, i, value);
    }

    // Each call counts as one frame: it advances the peak hold and takes pending requests, which
    // can replace the mode passed in. The painter is flipped, so pixelUp() and runsUp() must be
    // used to read the image.
    QImage paint(int mode, int w, int h)
    {
        QImage img = whiteImage(w, h);
        view.resize(w, h);
        view.setDemoNumber(mode);
        QPainter p(&img);
        flipUp(p, h);
        view.drawRect(&p, QRectF(0, 0, w, h));
        return img;
    }

    NQ2DBarGraphView view;
};

TEST_F(BarView, SingleChannelBarsSpreadOverTheRamp)
{
    fillBins(0, 4.0, 128);
    const QImage img = paint(4, 402, 202);
    for (int i : {0, 1, 37, 64, 127}) {
        SCOPED_TRACE(i);
        // The bars share 400 of the 402 pixels, 400 / 128 = 3.125 apart. They overlap slightly, so
        // colours are sampled at the centres, where a neighbour doesn't reach.
        const double x = 2 + 3.125 * i;
        const auto runs = runsUp(img, x);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_NEAR(runs[0].first, 2, 1);
        // Value 4 gives a height of 40 * 202 / 200 = 40.4 above the base at 2.
        EXPECT_NEAR(runs[0].second, 42.4, 1);
        // 128 bins step through the 256 ramp entries two at a time, so bin 127 takes entry 254.
        const float* e = difmatA2DBar[2 * i];
        EXPECT_TRUE(near(pixelUp(img, x, 20), e[0], e[1], e[2])) << pixelUp(img, x, 20).name().toStdString();
    }
    // Bars are 4.125 wide: the last one ends about 2 past its centre.
    EXPECT_FALSE(isWhite(pixelUp(img, 2 + 3.125 * 127 + 1.6, 20)));
    // The last centre is 398.875 and half a bar is 2.0625, so the bar ends near 400.94 and this
    // sample at 401.475 misses it.
    EXPECT_TRUE(isWhite(pixelUp(img, 2 + 3.125 * 127 + 2.6, 20)));
}

TEST_F(BarView, PairModesStackOrMirror)
{
    fillBins(0, 4.0, 128);
    fillBins(1, 4.0, 128);
    struct {
        int mode;
        std::pair<double, double> ch1, ch2;
    } cases[] = {{0, {101, 121.2}, {2, 22.2}}, {1, {101, 121.2}, {78.8, 99}}};
    for (auto c : cases) {
        SCOPED_TRACE(c.mode);
        const QImage img = paint(c.mode, 402, 202);
        const double x = 2 + 3.125 * 40;
        const auto runs = runsUp(img, x);
        ASSERT_EQ(runs.size(), 2u);
        // Runs are listed from the bottom up, so CH1, the upper half, comes second.
        EXPECT_NEAR(runs[1].first, c.ch1.first, 1);
        EXPECT_NEAR(runs[1].second, c.ch1.second, 1);
        EXPECT_NEAR(runs[0].first, c.ch2.first, 1);
        EXPECT_NEAR(runs[0].second, c.ch2.second, 1);
        // 3.125 wide: between two bars' centres only their own colours.
        EXPECT_TRUE(isWhite(pixelUp(img, 2 + 3.125 * 127 + 2.5, 110)));
    }
}

TEST_F(BarView, FourStripsAndTheirValueCursors)
{
    for (int b : {0, 1, 3, 4})
        fillBins(b, 4.0, 128);
    const QImage bars = paint(8, 402, 202);
    // Height 40 * 202 / 800 = 10.1 from each base.
    const auto runs = runsUp(bars, 2 + 3.125 * 10);
    ASSERT_EQ(runs.size(), 4u);
    const double bases[] = {2, 50, 101, 151};
    for (int s = 0; s < 4; ++s) {
        EXPECT_NEAR(runs[s].first, bases[s], 1) << s;
        EXPECT_NEAR(runs[s].second, bases[s] + 10.1, 1) << s;
    }

    // Zeroed bars leave the cursors as the only colour in the strips.
    for (int b : {0, 1, 3, 4})
        fillBins(b, 0.0, 128);
    view.setcursor(1);
    view.setCursorColor(QColor(0, 0, 255));
    view.setDBarV(25);
    // The position is a percentage of the 400 pixel span: 2 + 400 * 50.125 / 100 = 202.5.
    view.setDBarF(50.125f); // x = 202.5
    const QImage cursors = paint(8, 402, 202);
    for (double y : {164.5, 114.5, 63.5, 13.5})
        EXPECT_TRUE(near(pixelUp(cursors, 100.5, y), 0, 0, 1)) << y;
    EXPECT_EQ(runsUp(cursors, 100.5).size(), 4u);
    // Height 180 is clear of the four value cursors, so only the vertical cursor can colour this
    // pixel.
    EXPECT_TRUE(near(pixelUp(cursors, 202.5, 180), 0, 0, 1));
}

TEST_F(BarView, GridLinesStopShortOfTheFarEdges)
{
    setRed(GridColorX);
    const QImage img = paintedUp(400, 200, [](QPainter& p) { draw2DBarGrid(&p, QRectF(0, 0, 400, 200), 20, 1); });
    auto redAt = [&](double x, double y) { return isRed(pixelUp(img, x, y)); };
    // A line centred on a whole coordinate may land in the pixel on either side, so one of the two
    // is enough.
    for (int x = 20; x <= 380; x += 20)
        EXPECT_TRUE(redAt(x - 0.5, 5) || redAt(x + 0.5, 5)) << x;
    for (int y = 10; y <= 190; y += 10)
        EXPECT_TRUE(redAt(5, y - 0.5) || redAt(5, y + 0.5)) << y;
    EXPECT_FALSE(redAt(398.5, 5));
    EXPECT_FALSE(redAt(5, 198.5));
    // Halfway between two vertical lines and below the first horizontal one, nothing may be drawn.
    EXPECT_FALSE(redAt(10.5, 5));

    QImage off = whiteImage(40, 40);
    QPainter p(&off);
    // A last argument of 0 switches the grid off; with 1 a line would cross at 20.
    draw2DBarGrid(&p, QRectF(0, 0, 40, 40), 20, 0);
    EXPECT_TRUE(isWhite(off.pixelColor(20, 20)));
}

TEST_F(BarView, HoldMarkTopsTheBarInTheShiftedEntry)
{
    fftp = 512; // 256 bins: bar i in entry i
    fillBins(0, 4.0, 256);
    ShowPeakHoldX = 1;
    PeakHoldModeX = 0;
    PeakHoldSizeX = 0;
    UsePeakHoldColorX = 0;
    const QImage img = paint(4, 1026, 202);
    struct {
        int bin, markEntry;
    } cases[] = {{10, 66}, {199, 255}, {200, 0}, {230, 30}};
    for (auto c : cases) {
        SCOPED_TRACE(c.bin);
        const double x = 2 + 4.0 * c.bin;
        const float* bar = difmatA2DBar[c.bin];
        const float* mark = difmatA2DBar[c.markEntry];
        EXPECT_TRUE(near(pixelUp(img, x, 30), bar[0], bar[1], bar[2]));
        // The bar tops out at 42.4, so 41.5 samples the mark and 30 the bar beneath it.
        EXPECT_TRUE(near(pixelUp(img, x, 41.5), mark[0], mark[1], mark[2]));
        EXPECT_NEAR(peakHoldAt(0, c.bin), 20.0, 1e-4);
    }
}

TEST_F(BarView, AveragedHoldMovesOncePerBlock)
{
    ShowPeakHoldX = 1;
    PeakHoldModeX = 5;
    // Mode 5 averages blocks of five frames: levels 5, 10, 15, 20 and 25 give 15 when the block
    // closes.
    for (int frame = 1; frame <= 5; ++frame) {
        fillBins(0, frame, 128);
        paint(4, 402, 202);
        // v = 5 p; the level stays until the fifth frame closes the block.
        EXPECT_DOUBLE_EQ(peakHoldAt(0, 3), frame < 5 ? 0.0 : 15.0) << frame;
    }
    // SetUp doesn't reset the hold mode, so it must not stay at 5 for later tests.
    PeakHoldModeX = 1;
}

TEST_F(BarView, NoSpectrumNoGainNoDivisionByZero)
{
    fillBins(0, 4.0, 128);
    view.setcursor(1);
    view.setDBarW(1); // W 0: no bars, cursors still drawn
    QImage img = paint(4, 402, 202);
    EXPECT_TRUE(isWhite(pixelUp(img, 2 + 3.125 * 50, 20)));
    // With no bars drawn, colour here can only come from a cursor.
    EXPECT_FALSE(isWhite(pixelUp(img, 2.5, 100)));
    view.setDBarW(-3); // W stays within 0..1
    EXPECT_FLOAT_EQ(view.DBarWValue(), 1.0f);
    view.setcursor(0);
    view.setDBarH(10.3f); // H + 0.3 = 0: height 0
    img = paint(4, 402, 202);
    EXPECT_TRUE(isWhite(pixelUp(img, 2 + 3.125 * 50, 20)));
    view.setDBarH(9.3f);
}

TEST_F(BarView, PeaksArePublishedOverTheDisplayGain)
{
    {
        // The lock ends with this block, before paint() runs on the same thread, so drawing code
        // that needs the mutex can't be held up by it.
        std::lock_guard lock(NQFFT::resultsMutex());
        peakFFTA[0] = {8.0f, 10.3f};
        peakFFTB[0] = {6.0f, 20.0f};
    }
    displayGainX[0] = 2.0f;
    displayGainX[1] = 0.0f; // counts as 1
    paint(4, 40, 40);
    // Only the level is divided by the gain, 8 / 2 = 4; the frequency passes through unchanged.
    EXPECT_FLOAT_EQ(peakFFTX[0], 4.0f);
    EXPECT_FLOAT_EQ(peakFFTY[0], 10.3f);
    EXPECT_FLOAT_EQ(peakFFTX[1], 6.0f);
    EXPECT_FLOAT_EQ(peakFFTY[1], 20.0f);
}

TEST_F(BarView, BackgroundGroupsOpenWithComponentThree)
{
    // Cleared first so that the 1 checked below must come from initDisplay().
    needUpdateColorB = 0;
    ::testing::internal::CaptureStdout();
    NQ2DBarGraphView::sharedNQ2DBarGraphView().initDisplay();
    const std::string out = ::testing::internal::GetCapturedStdout();
    size_t prints = 0;
    for (size_t at = out.find("ColorCH = "); at != std::string::npos; at = out.find("ColorCH = ", at + 1))
        ++prints;
    EXPECT_EQ(prints, 4u);
    EXPECT_NE(out.find("ColorCH = 0 ColorN = 0.867824 \n "), std::string::npos);
    const QColor bg = NQ2DBarGraphView::sharedNQ2DBarGraphView().backgroundColorValue();
    EXPECT_NEAR(bg.redF(), 0.867824, 1e-4);
    EXPECT_NEAR(bg.greenF(), 0.759038, 1e-4);
    EXPECT_NEAR(bg.blueF(), 0.869565, 1e-4);
    EXPECT_EQ(needUpdateColorB.load(), 1);
    EXPECT_EQ(bkColorB, bg);

    // A colour is built only when components arrive as 3, 2, 1, 0. The groups run in order on one
    // view, so each starts from what the one before left: the first ends by opening a record, and
    // the second reopens it with its own 3.
    struct Group {
        std::vector<std::pair<int, float>> calls;
        bool builds;
    } groups[] = {
        {{{0, 0.1f}, {1, 0.1f}, {2, 0.1f}, {3, 1.0f}}, false},
        {{{3, 1.0f}, {2, 0.5f}, {1, 0.5f}, {0, 0.2f}}, true},
        {{{3, 1.0f}, {0, 0.9f}}, false},                        // a short record
        {{{3, 1.0f}, {2, 0.3f}, {1, 0.3f}, {0, 0.3f}}, true}, // still in step
    };
    for (const Group& g : groups) {
        const QColor before = view.backgroundColorValue();
        for (auto [c, v] : g.calls)
            view.setBackgroundColorA(c, v);
        if (g.builds) {
            // Building groups list their calls from component 3 down, which puts red in calls[3]
            // and green in calls[2].
            EXPECT_NEAR(view.backgroundColorValue().redF(), g.calls[3].second, 1e-3);
            EXPECT_NEAR(view.backgroundColorValue().greenF(), g.calls[2].second, 1e-3);
        } else {
            EXPECT_EQ(view.backgroundColorValue(), before);
        }
        // Single components are stored even when no colour is built.
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(view.getBackgroundColor(c), clear_rgba2D[c]);
    }
}

TEST_F(BarView, RequestsAreTakenByTheNextRedraw)
{
    auto& shared = NQ2DBarGraphView::sharedNQ2DBarGraphView();
    setDemoNumberBarACount = 0;
    // The request goes to the shared view but is picked up by the private one, overriding the mode
    // 4 given to paint().
    shared.setDemoNumberA(8);
    paint(4, 40, 40);
    EXPECT_EQ(view.demoNumber(), 8);
    EXPECT_EQ(setDemoNumberBarCA.load(), 8);
    EXPECT_EQ(setDemoNumberBarACount.load(), 3);
    EXPECT_EQ(setDemoNumberBarDidChanged.load(), 0);

    ::testing::internal::CaptureStdout();
    setDemoNumberBarBCount = 0;
    shared.setDemoNumberB(12);
    // This reads 2 for request 12 and again for 5 below; the requested number itself arrives in
    // demoNumber2().
    EXPECT_EQ(setDemoNumberBarCB.load(), 2);
    // Zeroed again so that the 3 below is counted by the redraw alone.
    setDemoNumberBarBCount = 0;
    paint(4, 40, 40);
    EXPECT_EQ(setDemoNumberBarBCount.load(), 3);
    EXPECT_EQ(view.demoNumber2(), 12);
    shared.setDemoNumberB(5);
    paint(4, 40, 40);
    const std::string out = ::testing::internal::GetCapturedStdout();
    // The messages carry no newline and the capture spans both requests, so the four prints run
    // together, two for each number.
    EXPECT_EQ(out, "setResetPositionX 12setResetPositionX 12setResetPositionX 5setResetPositionX 5");
    EXPECT_EQ(setDemoNumberBarCB.load(), 2);

    ::testing::internal::CaptureStdout();
    paint(10, 40, 40);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("Invalid item"), std::string::npos);
}

TEST_F(BarView, FramedRectangleWithGuides)
{
    resetColor(1);
    QImage img = whiteImage(200, 200);
    {
        QPainter p(&img);
        // Three columns of 150 / 3 = 50 put vertical guides at x 70 and 120; steps of 30 put
        // horizontal ones at y 50, 80 and 110. The half-pixel origin centres lines on whole
        // pixels.
        view.drawRectXY(&p, QRectF(20.5, 20.5, 150, 120), 3, 30, 1);
    }
    EXPECT_TRUE(near(img.pixelColor(100, 20), 1, 0, 0)); // first edge (y down here)
    EXPECT_TRUE(near(img.pixelColor(20, 80), 1, 0, 0));  // left edge
    struct {
        int x, y, entry;
    } guides[] = {{100, 50, 80}, {100, 80, 180}, {100, 110, 230}, {70, 100, 80}, {120, 100, 80}};
    for (auto g : guides) {
        const float* e = difmatA[g.entry];
        EXPECT_TRUE(near(img.pixelColor(g.x, g.y), e[0], e[1], e[2])) << g.x << "," << g.y;
    }
}

} // namespace
} // namespace studio
