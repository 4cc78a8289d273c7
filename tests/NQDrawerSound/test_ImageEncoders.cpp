/*
 * Encodes small generated pictures with each of the GIF, PNG, JPEG 2000 and JPEG writers and
 * checks the bytes. Most results are read back through Qt's image reader and compared by size and
 * pixel; header bytes tell the variants apart, such as interlaced or progressive. The JPEG writer
 * is also held against Qt's own, which serves as the reference for the decoded pixels.
 */
#include "NQDrawerSound/ImageEncoders.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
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
    // setData has to come before open, as an open QBuffer refuses new data. No format is given, so
    // the reader finds it from the bytes; if it can't, the image returned is null and the size
    // checks fail.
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
    // GIF has a palette of at most 256 colours, so the blue may shift a little.
    EXPECT_NEAR(qBlue(g.pixel(10, 10)), 220, 24);
    EXPECT_EQ(g.pixel(50, 10), qRgb(255, 255, 255)); // transparency flattened on white

    ASSERT_TRUE(encodePng(picture(), false, png));
    ASSERT_TRUE(encodePng(picture(), true, pngInterlaced));
    // IHDR's interlace byte: 0 none, 1 Adam7.
    EXPECT_EQ(png.at(28), 0);
    // Offset 28 is 8 bytes of signature, 4 of length, 4 of chunk type, 8 of width and height, then
    // depth, colour type, compression and filter at 24 to 27.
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
    // The length is given because the signature starts with zero bytes, where a plain C string
    // would end.
    const QByteArray signature("\0\0\0\x0CjP  \r\n\x87\n", 12);
    EXPECT_TRUE(jp2.startsWith(signature));
    EXPECT_TRUE(jp2Lossless.startsWith(signature));
    EXPECT_LT(jp2.size(), jp2Lossless.size());

    // A null image must make each encoder return false.
    QByteArray none;
    EXPECT_FALSE(encodeGif(QImage(), none));
    EXPECT_FALSE(encodePng(QImage(), false, none));
    EXPECT_FALSE(encodeJpeg2000(QImage(), 0.9f, false, none));
    EXPECT_FALSE(encodeJpeg(QImage(), 90, true, none));
}

// The JPEG writer against Qt's: the same picture (on white) at the same
// quality must decode to the same pixels, progressive or not, with the
// frame marker telling which.
TEST(ImageEncoders, JpegDecodesAsQtsWriterAndMarksProgressive)
{
    // 203 = 12 * 16 + 11 and 117 = 7 * 16 + 5, so the last column and row of blocks are partly
    // filled.
    QImage detail(203, 117, QImage::Format_ARGB32_Premultiplied); // not whole 16-pixel blocks
    for (int y = 0; y < detail.height(); ++y)
        for (int x = 0; x < detail.width(); ++x)
            detail.setPixel(x, y, qPremultiply(qRgba(x, (x * y) & 255, (x ^ y) & 255, (x + 3 * y) & 255)));
    QImage flat(detail.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    // The reference writer gets the picture already laid on white, which encodeJpeg has to do by
    // itself. The temporary painter ends with the statement, so flat is finished before it is
    // written.
    QPainter(&flat).drawImage(0, 0, detail);
    QByteArray qt;
    {
        QBuffer b(&qt);
        b.open(QIODevice::WriteOnly);
        QImageWriter w(&b, "jpeg");
        w.setQuality(90);
        ASSERT_TRUE(w.write(flat));
    }
    const QImage expected = decode(qt).convertToFormat(QImage::Format_RGB32);
    // Start-of-frame markers of baseline and progressive JPEG. In the compressed data an 0xFF byte
    // is followed by a zero or a restart marker, so neither pair turns up there by chance.
    const QByteArray sof0("\xFF\xC0", 2), sof2("\xFF\xC2", 2);
    for (bool progressive : {true, false}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        QByteArray jpeg;
        ASSERT_TRUE(encodeJpeg(detail, 90, progressive, jpeg));
        EXPECT_TRUE(jpeg.startsWith("\xFF\xD8\xFF\xE0\0\x10JFIF"));
        EXPECT_EQ(jpeg.contains(sof2), progressive);
        EXPECT_EQ(jpeg.contains(sof0), !progressive);
        const QImage got = decode(jpeg).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(got.size(), detail.size());
        // Progressive coding only reorders the coefficients, so both variants must match the same
        // reference exactly.
        EXPECT_EQ(got, expected);
    }
    // Lower quality, smaller file.
    QByteArray q90, q50;
    ASSERT_TRUE(encodeJpeg(detail, 90, true, q90));
    ASSERT_TRUE(encodeJpeg(detail, 50, true, q50));
    EXPECT_LT(q50.size(), q90.size());
}
