/*
 * Checks how archived colours, pictures and styled texts are decoded into Qt values. The helpers
 * write complete blocks with ArchiveBuilder, and the tests hand the bytes to the decode functions,
 * whose results test false when a block is refused. Well-formed blocks come first. The refusals
 * then use the same contents under another class name, cut short, with one byte changed, or nested
 * very deep.
 */
#include "NQSketch/DocumentModel/ArchivedValues.h"
#include "NQSketch/DocumentModel/GraphicValues.h"

#include "ArchiveBuilder.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

using namespace studio;

namespace {

// One fill colour over the whole picture means a test may look at any pixel. Qt's TIFF support is
// an image format plugin, so the tests that use these bytes depend on it being installed.
QByteArray smallTiff()
{
    QImage img(3, 2, QImage::Format_RGB32);
    img.fill(QColor(10, 200, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "tiff").write(img);
    return bytes;
}

// Nests three objects, the image, its representation and the data, so three end marks follow the
// picture bytes. The caller can swap the outermost class name while everything inside stays valid.
std::vector<std::uint8_t> imageBlock(const QByteArray& picture, const char* imageClass = "NSImage")
{
    ArchiveBuilder a;
    a.type("@");
    a.object({imageClass, "NSObject"});
    a.type("i");
    a.integer(0); // flags
    a.type("@");
    a.object({"NSBitmapImageRep", "NSImageRep", "NSObject"});
    a.type("@");
    a.object({"NSData", "NSObject"});
    a.type("i");
    a.integer(int(picture.size()));
    // The byte count stands twice, as an integer and in the type text, and the two must agree:
    // five bytes give 5 and then "[5c]".
    a.type("[" + std::to_string(picture.size()) + "c]");
    a.bytes.insert(a.bytes.end(), picture.begin(), picture.end());
    a.end();
    a.end();
    a.end();
    return a.bytes;
}

// Writes the characters once, then runs of a dictionary number and a length. The lengths must add
// up to the text: 5 + 6 = 11 for "Hello world".
std::vector<std::uint8_t> textBlock()
{
    ArchiveBuilder a;
    a.type("@");
    a.object({"NSAttributedString", "NSObject"});
    a.nsString("Hello world");
    // Run 1: five characters, dictionary 1 (font and colour).
    a.type("iI");
    // The first use of a dictionary number is followed by the dictionary itself, here with two key
    // and value pairs.
    a.integer(1);
    a.integer(5);
    a.type("@");
    a.object({"NSDictionary", "NSObject"});
    a.type("i");
    a.integer(2);
    a.nsString("NSFont");
    a.type("@");
    a.object({"NSFont", "NSObject"});
    a.nsString("Helvetica");
    a.type("f");
    a.real(18.0f);
    a.end();
    a.nsString("NSColor");
    a.rgbColor(1, 0, 0, 1);
    a.end();
    // Run 2: six characters, dictionary 1 again (by number).
    a.type("iI");
    // No dictionary follows a number already used. The type text before it is a reference too:
    // "iI" was the sixth shared string, index 5, so it is written as -110 + 5 = -105.
    a.integer(1);
    a.integer(6);
    a.end();
    return a.bytes;
}

} // namespace

// The type text has one letter per component, alpha last. Both sides are compared after toRgb()
// because QColor equality also looks at the colour model, so a CMYK colour would differ from its
// RGB equal.
TEST(ArchivedValues, ColoursOfTheThreeSpaces)
{
    struct Case {
        int space;
        std::string types;
        std::vector<float> values;
        QColor expected;
    };
    const Case cases[] = {
        {1, "ffff", {1, 0.5f, 0, 1}, QColor::fromRgbF(1, 0.5f, 0, 1)},
        {2, "ffff", {0, 0, 1, 0.25f}, QColor::fromRgbF(0, 0, 1, 0.25f)},
        {3, "ff", {0.5f, 1}, QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1)},
        {5, "fffff", {0, 1, 1, 0, 1}, QColor::fromCmykF(0, 1, 1, 0, 1)},
    };
    for (const Case& c : cases) {
        ArchiveBuilder a;
        a.type("@");
        a.object({"NSColor", "NSObject"});
        a.type("c");
        a.integer(c.space);
        a.type(c.types);
        for (float v : c.values) {
            // This puts one-byte integers and five-byte reals under the same "f" types, so the
            // decoder has to accept either form.
            if (v == 0 || v == 1)
                a.integer(int(v)); // whole numbers are written as integers
            else
                a.real(v);
        }
        a.end();
        EXPECT_TRUE(archived::isArchivedBlock(a.bytes));
        auto colour = archived::decodeColor(a.bytes);
        ASSERT_TRUE(colour) << c.space;
        EXPECT_EQ(colour->toRgb(), c.expected.toRgb()) << c.space;
    }
}

// Here the space is the first of five floats in one group. 0.5 would truncate to 0, and 6 is just
// above the highest space decoded in the test before.
TEST(ArchivedValues, ColourSpacesOutsideTheKnownOnesDecodeToNothing)
{
    // The space is read as a number: a real far outside int must not be converted.
    for (float space : {-3.4e38f, 3.4e38f, 0.5f, 6.0f}) {
        ArchiveBuilder a;
        a.type("@");
        a.object({"NSColor", "NSObject"});
        a.type("fffff");
        a.real(space);
        for (int k = 0; k < 4; ++k)
            a.real(0.5f);
        a.end();
        EXPECT_FALSE(archived::decodeColor(a.bytes)) << space;
    }
}

TEST(ArchivedValues, ImageGivesThePictureBytesInside)
{
    const QByteArray tiff = smallTiff();
    auto bytes = archived::decodeImageBytes(imageBlock(tiff));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, tiff);
    auto image = imageFromValue(platform::foundation::PropertyList(imageBlock(tiff)));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(3, 2));
    // 200 is the green of the fill colour in smallTiff().
    EXPECT_EQ(image->pixelColor(1, 1).green(), 200);

    // Bytes that are neither PNG nor TIFF are not handed to any decoder.
    EXPECT_FALSE(archived::decodeImageBytes(imageBlock(QByteArray("GIF89a....."))));
}

// A run's location is the sum of the lengths before it, so the second starts at 0 + 5. It has the
// same font and colour only if the decoder kept dictionary 1 from the first run.
TEST(ArchivedValues, AttributedTextGivesCharactersFontSizeAndColour)
{
    auto text = archived::decodeText(textBlock());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->string, QStringLiteral("Hello world"));
    ASSERT_EQ(text->runs.size(), 2u);
    EXPECT_EQ(text->runs[0].location, 0);
    EXPECT_EQ(text->runs[0].length, 5);
    EXPECT_EQ(text->runs[1].location, 5);
    EXPECT_EQ(text->runs[1].length, 6);
    for (const auto& run : text->runs) {
        EXPECT_EQ(run.size, 18.0);
        EXPECT_EQ(run.fontName, QStringLiteral("Helvetica"));
        EXPECT_EQ(run.color, QColor(Qt::red));
    }
}

TEST(ArchivedValues, OtherClassesAndBrokenBlocksDecodeToNothing)
{
    // The right contents under a class outside the allow-list.
    ArchiveBuilder a;
    a.type("@");
    // NSColor is still in the chain as a superclass, which must not be enough to get the block
    // accepted.
    a.object({"NSSecretThing", "NSColor", "NSObject"});
    a.type("c");
    a.integer(1);
    a.type("ffff");
    for (int i = 0; i < 4; ++i)
        a.integer(1);
    a.end();
    EXPECT_FALSE(archived::decodeColor(a.bytes));
    EXPECT_FALSE(archived::decodeText(a.bytes));
    EXPECT_FALSE(archived::decodeImageBytes(imageBlock(smallTiff(), "NSWindow")));
    // A colour is no text and no image.
    ArchiveBuilder c;
    c.rgbColor(1, 1, 1, 1);
    EXPECT_FALSE(archived::decodeText(c.bytes));
    EXPECT_FALSE(archived::decodeImageBytes(c.bytes));

    // Every truncation of a good block, and every single-byte change, is
    // refused or decoded without harm.
    const auto good = textBlock();
    // The longest cut lacks only the final end mark and must still be refused.
    for (std::size_t n = 0; n < good.size(); ++n) {
        std::vector<std::uint8_t> cut(good.begin(), good.begin() + long(n));
        EXPECT_FALSE(archived::decodeText(cut)) << n;
    }
    // Byte 13 is the first after the signature: one version byte, one length byte and eleven
    // characters come before it. The values include marks the builder itself writes, and 0x92,
    // which is -110, the first reference number.
    for (std::size_t i = 13; i < good.size(); ++i)
        for (int v : {0x00, 0x7f, 0x81, 0x82, 0x84, 0x85, 0x86, 0x92, 0xff}) {
            // Each change starts from the good block, so errors do not add up. The result is not
            // checked, since a changed letter, for one, can still leave a valid text.
            auto changed = good;
            changed[i] = std::uint8_t(v);
            (void)archived::decodeText(changed);
        }
    // Deep nesting is refused, not followed.
    ArchiveBuilder deep;
    // None of the 500 objects is closed, so each lies inside the one before.
    for (int i = 0; i < 500; ++i) {
        deep.type("@");
        deep.object({"NSArray", "NSObject"});
    }
    EXPECT_FALSE(archived::decodeImageBytes(deep.bytes));
}
