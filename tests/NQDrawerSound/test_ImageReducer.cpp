#include "NQDrawerSound/ImageReducer.h"
#include "studio/shell/NQAppController.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QPainter>

#include <cmath>

using namespace studio;

namespace {

// A picture whose colour tells where a pixel came from.
QImage gradient(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x * 255 / std::max(1, w - 1), y * 255 / std::max(1, h - 1), 60));
    return img;
}

QImage solid(int w, int h, QColor c)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(c);
    return img;
}

// A picture with detail and soft alpha: thin lines, rings, a ramp and a
// translucent patch (no text, so no font decides the pixels).
QImage detailed(int w, int h)
{
    QImage img = gradient(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.3));
    for (int y = 20; y < h; y += 37)
        p.drawLine(QPointF(7, y), QPointF(w - 9, y + 0.3 * y));
    for (int r = 5; r < 200; r += 11)
        p.drawEllipse(QPointF(w * 0.7, h * 0.6), r, r * 0.8);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(w / 3, h / 4, w / 2, h / 3, QColor(20, 180, 90, 140));
    p.end();
    return img;
}

std::string digest(const QImage& img)
{
    QCryptographicHash h(QCryptographicHash::Md5);
    for (int y = 0; y < img.height(); ++y)
        h.addData(QByteArrayView(reinterpret_cast<const char*>(img.constScanLine(y)), img.width() * 4));
    return h.result().toHex().toStdString();
}

} // namespace

// The filters and the decoration, pinned byte for byte: splitting the work
// over threads (or any other speed-up) must give exactly these pictures.
TEST(ImageReducer, OutputsStayByteForByte)
{
    const QImage in = detailed(1003, 761);
    ImageReducer r;
    r.setScalesImage(true);
    r.setMaxPixelsWide(700);
    r.setSharpensImage(true);
    r.setBorderCornerRadius(12);
    r.setInputBitmapImageRep(in);
    // Large pictures blur their shadow at a quarter size.
    ImageReducer large;
    large.setInputBitmapImageRep(detailed(1400, 900));
    const struct {
        const char* what;
        QImage image;
        const char* md5;
    } pins[] = {
        {"enlarged", lanczosScaled(in, 1.37), "7dd38fe395b97b286663967152ed2fa1"},
        {"reduced", lanczosScaled(in, 0.29), "102f1e5ce8b97da04ca6e550671bb268"},
        {"sharpened", unsharpMasked(in, 2.5, 0.5), "f24c354e6754120b02e57fd3545392c4"},
        {"chain", r.outputImage(), "de820e4976ed04565e7828d8e959bc52"},
        {"decorated", r.outputBitmapImageRep(), "19c83308f25ccd9b8f9519cfacbd7756"},
        {"decorated large", large.outputBitmapImageRep(), "f7117b718cda8fbb922cf7e02a3e4c8f"},
    };
    for (const auto& pin : pins)
        EXPECT_EQ(digest(pin.image), pin.md5) << pin.what;
}

TEST(ImageReducer, DefaultsGiveTheDecoratedBitmapOfThePins)
{
    ImageReducer r;
    EXPECT_FALSE(r.scalesImage());
    EXPECT_EQ(r.maxPixelsWide(), 400);
    EXPECT_EQ(r.maxPixelsHigh(), 1000);
    EXPECT_TRUE(r.drawBorder());
    EXPECT_FLOAT_EQ(r.borderThickness(), 2.0f);
    EXPECT_FLOAT_EQ(r.borderCornerRadius(), 0.0f);
    EXPECT_TRUE(r.addsShadow());
    EXPECT_EQ(r.shadowOffset(), QPointF(6, -4));
    EXPECT_DOUBLE_EQ(r.shadowBlurRadius(), 9.0);
    EXPECT_TRUE(r.outputBitmapImageRep().isNull()); // no input, no bitmap

    r.setInputBitmapImageRep(solid(640, 480, QColor(200, 30, 30)));
    const QImage out = r.outputBitmapImageRep();
    ASSERT_EQ(out.size(), QSize(655, 493));
    EXPECT_EQ(imageDestinationRectX, (ReducerRect{0, 13, 670, 540}));
    // Asked again (the window shows, frames and saves it), it is the same
    // drawing, and the frame comes back with it.
    imageDestinationRectX = {};
    EXPECT_EQ(r.outputBitmapImageRep().constBits(), out.constBits());
    EXPECT_EQ(imageDestinationRectX, (ReducerRect{0, 13, 670, 540}));
    // Origin bottom left: the image at (0, 13, 640, 480) is rows 0..479 here;
    // the border rectangle (1, 14, 638, 478) stroked 2 wide covers columns 0..1.
    EXPECT_EQ(out.pixel(100, 100), qRgb(200, 30, 30));
    for (QPoint white : {QPoint(0, 200), QPoint(1, 200), QPoint(639, 200), QPoint(300, 0), QPoint(300, 479)})
        EXPECT_EQ(out.pixel(white), qRgb(255, 255, 255)) << white.x() << "," << white.y();
    EXPECT_EQ(out.pixel(2, 200), qRgb(200, 30, 30));
    EXPECT_EQ(qAlpha(out.pixel(654, 0)), 0);       // transparent corner
    EXPECT_GT(qAlpha(out.pixel(643, 300)), 10);     // shadow to the right
    EXPECT_EQ(qRed(out.pixel(643, 300)), 0);        // black shadow

    // Without shadow and border the bitmap is the picture itself.
    r.setAddsShadow(false);
    r.setDrawBorder(false);
    const QImage plain = r.outputBitmapImageRep();
    EXPECT_EQ(plain.size(), QSize(640, 480));
    EXPECT_EQ(plain.pixel(0, 0), qRgb(200, 30, 30));
}

TEST(ImageReducer, ScalingNeverEnlargesAndTheShadowAddsItsMargins)
{
    ImageReducer r;
    r.setScalesImage(true);
    const struct {
        int w, h;
        double factor;
    } factors[] = {{1600, 1200, 0.25}, {200, 100, 1.0}};
    for (const auto& f : factors) {
        r.setInputBitmapImageRep(solid(f.w, f.h, Qt::gray));
        EXPECT_DOUBLE_EQ(r.scaleFactor(), f.factor) << f.w;
    }
    r.setInputBitmapImageRep(gradient(1600, 1000));
    EXPECT_EQ(QSize(r.outputPixelsWide(), r.outputPixelsHigh()), QSize(415, 263));
    EXPECT_EQ(r.outputImage().size(), QSize(400, 250));
    r.setAddsShadow(false);
    EXPECT_EQ(QSize(r.outputPixelsWide(), r.outputPixelsHigh()), QSize(400, 250));
    EXPECT_EQ(r.outputBitmapImageRep().size(), QSize(400, 250));
    // Lanczos keeps a smooth ramp where it was (the middle of the picture).
    const QImage small = r.outputImage();
    EXPECT_NEAR(qRed(small.pixel(200, 125)), 128, 3);
    EXPECT_NEAR(qGreen(small.pixel(200, 125)), 128, 3);

    const int before = r.rebuildCount();
    r.setMaxPixelsWide(400); // unchanged: no rebuild
    EXPECT_EQ(r.rebuildCount(), before);
    r.setMaxPixelsWide(200);
    EXPECT_EQ(r.rebuildCount(), before + 1);
    EXPECT_EQ(r.outputImage().size(), QSize(200, 125));
}

TEST(ImageReducer, UnsharpMaskSteepensAnEdgeAndLeavesFlatAreas)
{
    QImage edge = solid(40, 10, QColor(100, 100, 100));
    QPainter(&edge).fillRect(20, 0, 20, 10, QColor(160, 160, 160));
    const QImage sharp = unsharpMasked(edge, 2.5, 0.5);
    EXPECT_EQ(qRed(sharp.pixel(2, 5)), 100);
    EXPECT_EQ(qRed(sharp.pixel(37, 5)), 160);
    EXPECT_LT(qRed(sharp.pixel(19, 5)), 100); // darker before the edge
    EXPECT_GT(qRed(sharp.pixel(20, 5)), 160); // brighter after it
}

TEST(ImageReducer, RoundedRectanglesAndTheSelectionArea)
{
    EXPECT_DOUBLE_EQ(roundedRectRadius(60, 40, 50), 20.0);
    EXPECT_TRUE(bezierPathWithRoundedRect(QRectF(0, 0, 0, 10), 5).isEmpty());
    const QPainterPath plain = bezierPathWithRoundedRect(QRectF(0, 0, 60, 40), 0);
    EXPECT_TRUE(plain.contains(QPointF(0.5, 0.5))); // square corner
    const QPainterPath round = bezierPathWithRoundedRect(QRectF(0, 0, 60, 40), 50);
    EXPECT_FALSE(round.contains(QPointF(1, 1)));
    EXPECT_TRUE(round.contains(QPointF(20, 1)));

    // A timed auto-save of the selection reads the selection only, origin bottom left.
    ImageReducer r;
    TimerStop = 0;
    TimerPause = 0;
    AutoSaveWindowImage = 1;
    SelectSizeR = {100, 100, 300, 200};
    r.setInputImage(gradient(1000, 800));
    EXPECT_EQ(r.inputBitmapImageRep().size(), QSize(300, 200));
    EXPECT_EQ(r.inputBitmapImageRep().pixel(0, 199), gradient(1000, 800).pixel(100, 699));
    // Outside the picture it is cut to the picture.
    SelectSizeR = {900, -50, 300, 200};
    r.setInputImage(gradient(1000, 800));
    EXPECT_EQ(r.inputBitmapImageRep().size(), QSize(100, 150));
    TimerStop = 1;
    TimerPause = 1;
    AutoSaveWindowImage = 0;
    r.setInputImage(gradient(1000, 800));
    EXPECT_EQ(r.inputBitmapImageRep().size(), QSize(1000, 800));
}
