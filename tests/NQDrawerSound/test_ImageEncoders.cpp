#include "NQDrawerSound/ImageEncoders.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

using namespace studio;

namespace {

// Half opaque blue, half transparent: the encoders' two cases.
QImage picture()
{
    QImage img(64, 48, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter(&img).fillRect(0, 0, 32, 48, QColor(30, 60, 220));
    return img;
}

QImage decode(const QByteArray& data)
{
    QBuffer b;
    b.setData(data);
    b.open(QIODevice::ReadOnly);
    return QImageReader(&b).read();
}

} // namespace

TEST(ImageEncoders, GifPngAndJpeg2000)
{
    QByteArray gif, png, pngInterlaced, jp2, jp2Lossless;
    ASSERT_TRUE(encodeGif(picture(), gif));
    EXPECT_TRUE(gif.startsWith("GIF8"));
    const QImage g = decode(gif);
    ASSERT_EQ(g.size(), QSize(64, 48));
    EXPECT_NEAR(qBlue(g.pixel(10, 10)), 220, 24);
    EXPECT_EQ(g.pixel(50, 10), qRgb(255, 255, 255)); // transparency flattened on white

    ASSERT_TRUE(encodePng(picture(), false, png));
    ASSERT_TRUE(encodePng(picture(), true, pngInterlaced));
    // IHDR's interlace byte: 0 none, 1 Adam7.
    EXPECT_EQ(png.at(28), 0);
    EXPECT_EQ(pngInterlaced.at(28), 1);
    const QImage p = decode(pngInterlaced);
    EXPECT_EQ(qAlpha(p.pixel(50, 10)), 0);
    EXPECT_EQ(p.pixel(10, 10), qRgb(30, 60, 220));

    // A detailed picture: the lossy file is the smaller one.
    QImage detail(256, 256, QImage::Format_RGB32);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            detail.setPixel(x, y, qRgb(x, (x * y) & 255, (x ^ y) & 255));
    ASSERT_TRUE(encodeJpeg2000(detail, 0.9f, true, jp2));
    ASSERT_TRUE(encodeJpeg2000(detail, 1.0f, false, jp2Lossless));
    const QByteArray signature("\0\0\0\x0CjP  \r\n\x87\n", 12);
    EXPECT_TRUE(jp2.startsWith(signature));
    EXPECT_TRUE(jp2Lossless.startsWith(signature));
    EXPECT_LT(jp2.size(), jp2Lossless.size());

    QByteArray none;
    EXPECT_FALSE(encodeGif(QImage(), none));
    EXPECT_FALSE(encodePng(QImage(), false, none));
    EXPECT_FALSE(encodeJpeg2000(QImage(), 0.9f, false, none));
}
