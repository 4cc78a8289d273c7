// The drawing documents' compact graphs: the bins shown for a sampling rate
// and FFT size, the history rows, sources that draw nothing, bins past the
// spectrum and the history's size.
#include "studio/graphs/NQ2DBarGraphView.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "studio/analysis/NQFFT.h"
#include "tests/studio/graphs/GraphImage.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace studio {
namespace {

using namespace studio::testkit;

// Draws spectra through one shared view and checks the stored history as well as the pixels. SetUp
// and the tests put known values in the NQFFT buffers, choose fftp and SampleSpeed, call a draw
// function and read rows back with compactHistory(). That history outlives a test, so checks cover
// rows the test has just drawn or compare with a value read beforehand. The two size globals
// outlive it too, hence TearDown.
class Compact : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetBColor2DBar();
        for (auto& g : displayGainX)
            g = 1.0f;
        // Filling up to kFFTBins gives channel 1 the same 0.5 at whatever FFT size a test picks;
        // the history stores it as 5.0.
        for (int i = 0; i < kFFTBins; ++i)
            NQFFT::sharedNQFFT().putcomplexDoubleToBuffer(0, i, 0.5);
    }
    void TearDown() override
    {
        SampleSpeed = 120;
        fftp = 256;
    }
    NQ2DBarGraphView& view = NQ2DBarGraphView::sharedNQ2DBarGraphView();
};

TEST_F(Compact, BinsCoverTheSameBandAtEveryRate)
{
    // Bins are speed / points Hz apart, so 256 * 120 / 1024 and 32 * 240 / 256 both end at 30 Hz.
    struct {
        int points, speed, bins;
    } cases[] = {{1024, 120, 256}, {256, 240, 32}};
    for (auto c : cases) {
        SCOPED_TRACE(c.points);
        fftp = c.points;
        SampleSpeed = c.speed;
        QImage img = whiteImage(1500, 600);
        QPainter p(&img);
        // The first bin past the band may hold a value from an earlier draw, so the test asks that
        // it stay unchanged, not that it be zero.
        const double outside = NQ2DBarGraphView::compactHistory(1, 0, c.bins);
        view.draw2DBarX(&p, QRectF(40, 0, 450, 300), 0, 0.7f, 0.5f, 2); // CH2: buffer 1, empty
        view.draw2DBarX(&p, QRectF(40, 0, 450, 300), 0, 0.7f, 0.5f, 1);
        EXPECT_DOUBLE_EQ(NQ2DBarGraphView::compactHistory(1, 0, c.bins - 1), 5.0);
        EXPECT_DOUBLE_EQ(NQ2DBarGraphView::compactHistory(1, 1, c.bins - 1), 5.0);
        EXPECT_DOUBLE_EQ(NQ2DBarGraphView::compactHistory(1, 0, c.bins), outside);
        // Bar height 5 * 1.4 * 300 / 400 = 5.25 above the baseline (y down).
        const double x = 40 + (c.bins / 2) * 410.0 / c.bins;
        // Measured up from the rectangle's bottom at 300, the bar tops out at 294.75: row 297 is
        // inside it and row 293 above. Both cases sample x = 245, the middle of the band.
        EXPECT_FALSE(isWhite(img.pixelColor(static_cast<int>(x), 297)));
        EXPECT_TRUE(isWhite(img.pixelColor(static_cast<int>(x), 293)));
    }
}

TEST_F(Compact, HistoryStepsOneRowPerSpectrum)
{
    fftp = 256;
    SampleSpeed = 120;
    QImage img = whiteImage(600, 600);
    QPainter p(&img);
    for (int i = 0; i < 64; ++i)
        NQFFT::sharedNQFFT().putcomplexDoubleToBuffer(3, i, 0.25);
    view.draw2DBarX(&p, QRectF(40, 0, 450, 300), 0, 0.7f, 0.5f, 3);
    for (int i = 0; i < 64; ++i)
        NQFFT::sharedNQFFT().putcomplexDoubleToBuffer(3, i, 0.75);
    view.draw2DBarX(&p, QRectF(40, 0, 450, 300), 0, 0.7f, 0.5f, 3);
    // Rows 0 and 1 both hold the newest spectrum, 0.75 stored as 7.5; the earlier 0.25 has moved
    // on to row 2 as 2.5.
    EXPECT_DOUBLE_EQ(NQ2DBarGraphView::compactHistory(3, 0, 10), 7.5);
    EXPECT_DOUBLE_EQ(NQ2DBarGraphView::compactHistory(3, 1, 10), 7.5);
    EXPECT_DOUBLE_EQ(NQ2DBarGraphView::compactHistory(3, 2, 10), 2.5);
    // The image shows the newest row on its baseline at level 75.
    view.draw2DBarZ(&p, QRectF(40, 0, 450, 540), 0, 0.7f, 0.5f, 3);
    // Level 75 is ten times the stored 7.5. Ramp components are capped at 1 below because a pixel
    // can't hold more.
    const float* c = difmatFA2DBar[0][75];
    EXPECT_TRUE(near(img.pixelColor(41, 537), std::min(c[0], 1.0f), std::min(c[1], 1.0f), std::min(c[2], 1.0f)));
}

TEST_F(Compact, NonSourcesAndOutsideBinsDrawNoHistory)
{
    fftp = 256;
    SampleSpeed = 120;
    QImage img = whiteImage(1500, 600);
    QPainter p(&img);
    const double before = NQ2DBarGraphView::compactHistory(1, 5, 3);
    for (auto op : {&NQ2DBarGraphView::draw2DBarX, &NQ2DBarGraphView::draw2DBarY, &NQ2DBarGraphView::draw2DBarZ})
        (view.*op)(&p, QRectF(40, 0, 450, 540), 0, 0.7f, 0.5f, 0);
    EXPECT_EQ(img, whiteImage(1500, 600));
    EXPECT_EQ(NQ2DBarGraphView::compactHistory(1, 5, 3), before);

    // SlideB 2 asks for bins up to 120 Hz: those past fftp/2 read 0 and
    // are not stored.
    view.draw2DBarX(&p, QRectF(40, 0, 450, 300), 0, 0.7f, 2.0f, 4);
    // With fftp 256 the spectrum has 128 bins: 127 is the last one inside it and 200 lies beyond.
    EXPECT_DOUBLE_EQ(NQ2DBarGraphView::compactHistory(4, 0, 127), 0.0);
    EXPECT_DOUBLE_EQ(NQ2DBarGraphView::compactHistory(4, 0, 200), 0.0);
    // A divisor of 0 draws height 0; CH 11 draws frames only.
    view.draw2DBarX(&p, QRectF(40, 0, 450, 300), 0, -0.3f, 0.5f, 1);
    view.draw2DBarX(&p, QRectF(40, 0, 450, 300), 0, 0.7f, 0.5f, 11);
}

TEST_F(Compact, HistoryGrowsWithTheFFTSize)
{
    SampleSpeed = 120;
    fftp = 256;
    QImage img = whiteImage(600, 600);
    QPainter p(&img);
    view.draw2DBarX(&p, QRectF(40, 0, 450, 300), 0, 0.7f, 0.5f, 9);
    const std::size_t small = NQ2DBarGraphView::compactHistoryBytes();
    const double kept = NQ2DBarGraphView::compactHistory(9, 0, 5);
    fftp = 8192;
    view.draw2DBarX(&p, QRectF(40, 0, 450, 300), 0, 0.7f, 0.5f, 9);
    // Going from 128 to 4096 bins over 102 rows must add at least 3968 * 102 doubles.
    EXPECT_GE(NQ2DBarGraphView::compactHistoryBytes(), small + (4096 - 128) * 102 * sizeof(double));
    // The buffer isn't refilled between the two draws, so the value read before the growth has to
    // turn up again in row 1.
    EXPECT_DOUBLE_EQ(NQ2DBarGraphView::compactHistory(9, 1, 5), kept);
}

} // namespace
} // namespace studio
