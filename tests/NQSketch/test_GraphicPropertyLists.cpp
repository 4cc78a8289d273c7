/*
 * Checks that drawing graphics survive being saved as property lists and read back, for good
 * values as well as damaged ones. Two helpers carry most of it: one sends a graphic through the
 * text form into a new graphic, the other compares what the kinds have in common. The later tests
 * deal with text areas, which can hold either light pieces or a real QTextDocument. They put the
 * two forms side by side and expect the same drawing, bytes and content, so calling contents() too
 * early on the light one would leave nothing to compare.
 */
#include "NQSketch/DocumentModel/GraphicValues.h"
#include "NQSketch/DocumentModel/VELM4Circle.h"
#include "NQSketch/DocumentModel/VELM4Image.h"
#include "NQSketch/DocumentModel/VELM4Line.h"
#include "NQSketch/DocumentModel/VELM4LiveWindowBoxes.h"
#include "NQSketch/DocumentModel/VELM4Rectangle.h"
#include "NQSketch/DocumentModel/VELM4TextArea.h"

#include "ArchiveBuilder.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QWidget>

using namespace studio;
using platform::foundation::PropertyList;

namespace {

// Through the file's text form and back.
GraphicPtr roundTrip(const VELM4Graphic& g, GraphicLoadReport* report = nullptr)
{
    // Printing and parsing the text, rather than handing the dictionary straight over, puts number
    // formatting and string escaping under test too.
    const std::string text = platform::foundation::propertyListText(PropertyList(g.propertyListRepresentation()));
    auto parsed = platform::foundation::parsePropertyList(text);
    // EXPECT and not ASSERT, because gtest's fatal checks only work in functions returning void.
    // After a failed parse the caller gets nullptr.
    EXPECT_TRUE(parsed) << text;
    return parsed ? VELM4Graphic::graphicWithPropertyListRepresentation(*parsed, report) : nullptr;
}

// Builds a dictionary in place, letting plain C strings turn into PropertyList values. A key given
// twice keeps the later value.
PropertyList::Dictionary dict(std::initializer_list<std::pair<const char*, PropertyList>> items)
{
    PropertyList::Dictionary d;
    for (auto& [k, v] : items)
        d[k] = v;
    return d;
}

// Colours are compared as 8-bit rgba(), so tiny rounding of the written fractions does not count.
// Bounds and line width must match exactly, so callers should pick numbers that their written form
// can hold.
void expectSameBase(const VELM4Graphic& a, const VELM4Graphic& b)
{
    EXPECT_EQ(a.graphicType(), b.graphicType());
    EXPECT_EQ(a.storedBounds(), b.storedBounds());
    EXPECT_EQ(a.drawsFill(), b.drawsFill());
    EXPECT_EQ(a.drawsStroke(), b.drawsStroke());
    EXPECT_EQ(a.fillColor().rgba(), b.fillColor().rgba());
    EXPECT_EQ(a.strokeColor().rgba(), b.strokeColor().rgba());
    EXPECT_EQ(a.strokeLineWidth(), b.strokeLineWidth());
}

} // namespace

// Sets the shared properties to values unlike the defaults, so a property that was dropped on the
// way would come back different.
TEST(GraphicPropertyLists, EveryKindRoundTrips)
{
    const char* kinds[] = {"Rectangle", "Circle", "Line", "Image", "TextArea", "RawwaveWindow", "BargraphWindow",
                           "WaterFallWindow", "WaterFallBSWindow"};
    for (const char* kind : kinds) {
        auto g = VELM4Graphic::graphicOfClass(kind);
        ASSERT_TRUE(g) << kind;
        g->setBounds({12.5, 30, 140.25, 60});
        g->setFillColor(QColor::fromRgbF(0.25f, 0.5f, 0.75f, 0.5f));
        g->setStrokeColor(QColor(Qt::green));
        // Widths are written with two decimals, as a later test expects ("2.00"), so 3.25 comes
        // back exactly.
        g->setStrokeLineWidth(3.25f);
        auto back = roundTrip(*g);
        ASSERT_TRUE(back) << kind;
        expectSameBase(*g, *back);
        // The class is written under the same short name the graphic was made from, without the
        // VELM4 prefix.
        EXPECT_EQ(g->propertyListRepresentation().at("Class").text()->c_str(), std::string(kind));
    }
}

// Covers what the shared comparison does not look at: a line's starting corner, an image's pixels
// and flips, and the character formats of a text.
TEST(GraphicPropertyLists, KindsKeepTheirOwnState)
{
    auto line = VELM4Graphic::make<VELM4Line>();
    line->setBounds({0, 0, 10, 20});
    // The bounds give only a box, which has two diagonals, so the starting corner has to be stored
    // separately.
    line->setStartsAtLowerLeft(true);
    EXPECT_TRUE(std::static_pointer_cast<VELM4Line>(roundTrip(*line))->startsAtLowerLeft());

    auto image = VELM4Graphic::make<VELM4Image>();
    QImage pic(4, 3, QImage::Format_ARGB32);
    pic.fill(Qt::yellow);
    // One red corner pixel makes the picture lopsided. If a flip were applied to the saved pixels
    // instead of being kept as a flag, the comparison below would fail.
    pic.setPixelColor(0, 0, Qt::red);
    image->setImage(pic);
    image->setFlippedHorizontally(true);
    image->setFlippedVertically(true);
    auto imageBack = std::static_pointer_cast<VELM4Image>(roundTrip(*image));
    // QImage's equality also compares the pixel format, and the decoded picture may use another
    // one, so it is converted first.
    EXPECT_EQ(imageBack->image().convertToFormat(QImage::Format_ARGB32), pic);
    EXPECT_TRUE(imageBack->flippedHorizontally());
    EXPECT_TRUE(imageBack->flippedVertically());
    ASSERT_TRUE(image->propertyListRepresentation().at("Image").data());
    // A PNG starts with the byte 0x89 followed by the letters PNG, so the 'P' is at index 1.
    EXPECT_EQ(image->propertyListRepresentation().at("Image").data()->at(1), 'P'); // PNG bytes

    // Two runs: plain, then bold italic 20-point blue.
    auto text = VELM4Graphic::make<VELM4TextArea>();
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("plain "));
    QTextCharFormat f;
    f.setFontWeight(QFont::Bold);
    f.setFontItalic(true);
    f.setFontPointSize(20);
    f.setForeground(QColor(Qt::blue));
    c.insertText(QStringLiteral("strong"), f);
    text->setContents(doc);
    auto textBack = std::static_pointer_cast<VELM4TextArea>(roundTrip(*text));
    QTextDocument& back = textBack->contents();
    EXPECT_EQ(back.toPlainText(), QStringLiteral("plain strong"));
    QTextCursor at(&back);
    // QTextCursor::charFormat() reports the character before the cursor. "plain " fills indexes 0
    // to 5, so position 9 reads index 8, the 'r' of "strong", and position 2 below reads the 'l'
    // of "plain".
    at.setPosition(9);
    EXPECT_TRUE(at.charFormat().font().bold());
    EXPECT_TRUE(at.charFormat().fontItalic());
    EXPECT_EQ(at.charFormat().fontPointSize(), 20);
    EXPECT_EQ(at.charFormat().foreground().color(), QColor(Qt::blue));
    at.setPosition(2);
    EXPECT_FALSE(at.charFormat().font().bold());
    EXPECT_EQ(text->propertyListRepresentation().at("Text").find("Runs")->array()->size(), 2u);
}

// Reading takes a class name with or without the prefix, and a dictionary holding nothing but the
// class gives a graphic with default values. The second half pins the exact strings that are
// written.
TEST(GraphicPropertyLists, ClassNamesAndWrittenForms)
{
    for (const char* name : {"Circle", "VELM4Circle"}) {
        auto g = VELM4Graphic::graphicWithPropertyListRepresentation(PropertyList(dict({{"Class", name}})));
        ASSERT_TRUE(g) << name;
        EXPECT_EQ(g->graphicType(), QStringLiteral("VELM4Circle"));
        EXPECT_EQ(g->storedBounds(), QRectF(0, 0, 1, 1));
        EXPECT_TRUE(g->drawsStroke());
        EXPECT_FALSE(g->drawsFill());
    }
    // Only the nine kinds are made.
    for (const char* name : {"Graphic", "VELM4Graphic", "NSWindow", "VELM4DrawDocument", "", "VELM4"})
        EXPECT_FALSE(VELM4Graphic::graphicWithPropertyListRepresentation(PropertyList(dict({{"Class", name}}))))
            << name;
    // A bare string is refused even when it is a valid class name: the graphic has to be a
    // dictionary.
    EXPECT_FALSE(VELM4Graphic::graphicWithPropertyListRepresentation(PropertyList("Circle")));

    auto r = VELM4Graphic::make<VELM4Rectangle>();
    r->setBounds({10, 20.5, 30, 40});
    r->setStrokeLineWidth(2);
    const auto d = r->propertyListRepresentation();
    // Bounds keep only the decimals they need (10, but 20.5), while the line width below has two
    // even when whole.
    EXPECT_EQ(*d.at("Bounds").text(), "{{10, 20.5}, {30, 40}}");
    EXPECT_EQ(*d.at("StrokeLineWidth").text(), "2.00");
    EXPECT_EQ(*d.at("DrawsFill").text(), "NO");
    EXPECT_EQ(*d.at("DrawsStroke").text(), "YES");
    // Red, green, blue and alpha. The colour was not set here, so this is also the default, opaque
    // black.
    EXPECT_EQ(*d.at("StrokeColor").text(), "0 0 0 1");
}

// Bounds that do not read leave the graphic out (saved at a default place it
// would lose what the file said); other bad values keep the defaults.
TEST(GraphicPropertyLists, BadValuesKeepTheDefaults)
{
    struct Case {
        const char* key;
        PropertyList value;
        QRectF bounds; // empty: the graphic is left out
        float width;
        bool stroke;
    };
    // "inf" and "1e400", which is too large for a double, leave the width at its default of 1.
    // "thick" gives 0 but the stroke stays on, whereas "-3" gives 0 and also turns the stroke off.
    const Case cases[] = {
        {"Bounds", "{{nan, 0}, {10, 10}}", {}, 1, true},
        {"Bounds", "{{1e999, 0}, {10, 10}}", {}, 1, true},
        {"Bounds", "{{1, 2}, {3}}", {}, 1, true},
        {"Bounds", "{{1, 2}, {3, 4}}", {1, 2, 3, 4}, 1, true},
        {"StrokeLineWidth", "inf", {0, 0, 1, 1}, 1, true},
        {"StrokeLineWidth", "1e400", {0, 0, 1, 1}, 1, true},
        {"StrokeLineWidth", "thick", {0, 0, 1, 1}, 0, true}, // no number reads as 0
        {"StrokeLineWidth", "-3", {0, 0, 1, 1}, 0, false},
    };
    for (const Case& c : cases) {
        // A new report for each case, so the check on leftOut below can expect exactly one entry.
        GraphicLoadReport report;
        auto g = VELM4Graphic::graphicWithPropertyListRepresentation(
            PropertyList(dict({{"Class", "Rectangle"}, {c.key, c.value}})), &report);
        if (c.bounds.isEmpty()) {
            EXPECT_FALSE(g) << *c.value.text();
            EXPECT_EQ(report.leftOut, QStringList{QStringLiteral("a graphic whose bounds could not be read")});
            continue;
        }
        ASSERT_TRUE(g);
        EXPECT_EQ(g->storedBounds(), c.bounds) << *c.value.text();
        EXPECT_EQ(g->strokeLineWidth(), c.width) << *c.value.text();
        EXPECT_EQ(g->drawsStroke(), c.stroke) << *c.value.text();
    }
}

// Here colours come as binary archive data instead of text. One that decodes is used; one that
// does not is counted and costs only its own value, not the whole graphic.
TEST(GraphicPropertyLists, LegacyBlocksDecodeAndUnreadableOnesAreReported)
{
    ArchiveBuilder colour;
    colour.rgbColor(0, 0, 1, 1);
    ArchiveBuilder other;
    other.type("@");
    // An object of a class that is not a colour, inside an otherwise complete archive.
    other.object({"NSUnknownThing", "NSObject"});
    other.end();
    GraphicLoadReport report;
    auto g = VELM4Graphic::graphicWithPropertyListRepresentation(
        PropertyList(dict({{"Class", "Rectangle"},
                           {"FillColor", PropertyList(colour.bytes)},
                           {"StrokeColor", PropertyList(other.bytes)},
                           {"DrawsFill", "YES"}})),
        &report);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->fillColor(), QColor(Qt::blue));
    EXPECT_TRUE(g->drawsFill());
    EXPECT_EQ(g->strokeColor(), QColor(Qt::black)); // left as it was
    // Only the stroke colour counts. The decoded fill colour and the plain text values add
    // nothing.
    EXPECT_EQ(report.undecodedValues, 1);
}

// A text read from a file keeps only its pieces and a small picture until its
// document is asked for: it must draw, write, copy and edit as that document.
TEST(GraphicPropertyLists, ATextReadFromAFileIsTheTextItsDocumentHolds)
{
    // Writes the entry as it would stand in a file. The doubled backslashes in the cases below
    // leave \n and \r as escapes in that text, so it is the parser that turns them into line
    // breaks. An empty runs argument gives an empty list.
    const auto text = [](const char* bounds, const char* string, const char* runs) {
        return std::string("{Class = TextArea; Bounds = \"") + bounds + "\"; Text = {String = \"" + string +
               "\"; Runs = (" + runs + ");};}";
    };
    const struct {
        const char* name;
        std::string entry;
    } cases[] = {
        {"one character", text("{{4.5, 3}, {10, 15}}", "W", "{Location = 0; Length = 1; Size = 12;}")},
        {"runs of colours, weights and sizes",
         text("{{2, 2}, {90, 40}}", "red bold big",
              "{Location = 0; Length = 4; Color = \"1 0 0 1\";}, {Location = 4; Length = 4; Bold = YES;}, "
              "{Location = 8; Length = 4; Size = 20; Italic = YES; Font = Serif;}")},
        {"two lines wrapped", text("{{0, 0}, {40, 60}}", "two words\\nand more", "")},
        {"lines broken every way", text("{{0, 0}, {80, 90}}", "a\\r\\nb\\rc\\nd", "{Location = 0; Length = 3; Font = Sans;}")},
        {"larger than its picture may be", text("{{0, 0}, {300, 200}}", "a wide text", "")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto value = platform::foundation::parsePropertyList(c.entry);
        ASSERT_TRUE(value);
        // Two graphics from one value: kept stays in its light form while whole is made to build
        // its document. Nothing may call kept->contents() before the toHtml() comparison near the
        // end, or the checks in between would compare two documents.
        auto kept = std::static_pointer_cast<VELM4TextArea>(VELM4Graphic::graphicWithPropertyListRepresentation(*value));
        auto whole = std::static_pointer_cast<VELM4TextArea>(VELM4Graphic::graphicWithPropertyListRepresentation(*value));
        ASSERT_TRUE(kept && whole);
        whole->contents(); // the document made at once
        // A whole-note walk asks the kept form without building a document.
        EXPECT_EQ(kept->characterCount(), whole->characterCount());
        QSet<QString> keptFamilies, wholeFamilies;
        kept->addFontFamiliesTo(keptFamilies);
        whole->addFontFamiliesTo(wholeFamilies);
        EXPECT_EQ(keptFamilies, wholeFamilies);
        // Paints on a fresh white image large enough for the biggest case, 300 by 200, so two
        // results can be compared pixel by pixel.
        const auto drawn = [](VELM4TextArea& t) {
            QImage image(320, 220, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            t.drawInView(p, nullptr, false);
            return image;
        };
        // And on a widget that is not at its window's corner.
        const auto shown = [](VELM4TextArea& t) {
            struct Canvas : QWidget {
                VELM4TextArea* text = nullptr;
                void paintEvent(QPaintEvent*) override
                {
                    QPainter p(this);
                    p.fillRect(rect(), Qt::white);
                    text->drawInView(p, nullptr, false);
                }
            };
            QWidget window;
            window.resize(360, 260);
            // Declared after window so that it is destroyed first and takes itself off its parent.
            // In the other order the window would try to delete a child that lives on the stack.
            Canvas canvas;
            canvas.text = &t;
            canvas.setParent(&window);
            // The offset of (30, 20) shifts the painter's origin within the window, so a picture
            // placed without regard to that shift would land elsewhere. grab() renders the child
            // too, without the window being shown.
            canvas.setGeometry(30, 20, 320, 220);
            return window.grab().toImage();
        };
        // The document's drawing is the reference. The first draw of kept below starts from its
        // pieces, and the second can use the picture left by the first.
        const QImage fromDocument = drawn(*whole);
        EXPECT_EQ(drawn(*kept), fromDocument);
        EXPECT_EQ(drawn(*kept), fromDocument); // again, from its picture
        EXPECT_EQ(shown(*kept), shown(*whole));
        EXPECT_EQ(PropertyList(kept->propertyListRepresentation()), PropertyList(whole->propertyListRepresentation()));

        // Copied while kept has no document yet, so this tests copying the light form. The bounds
        // are set equal so that both draw in the same place.
        auto copy = std::static_pointer_cast<VELM4TextArea>(kept->copy());
        copy->setBounds(kept->storedBounds());
        EXPECT_EQ(drawn(*copy), fromDocument);
        EXPECT_EQ(kept->contents().toHtml(), whole->contents().toHtml());
        // New contents must replace both the old text and any picture made from it, and must not
        // reach the copy taken earlier.
        kept->setContents(QStringLiteral("changed"));
        EXPECT_NE(drawn(*kept), fromDocument);
        EXPECT_EQ(copy->contents().toHtml(), whole->contents().toHtml());
    }
}

namespace {

using Pieces = std::vector<std::pair<QString, QTextCharFormat>>;

// Sets only the properties asked for. A null family, a size of 0 or an invalid colour leaves the
// property absent from the format, which is not the same as setting it to a default value.
QTextCharFormat look(const char* family, double size, QColor colour, bool bold = false, bool italic = false)
{
    QTextCharFormat f;
    if (family)
        f.setFontFamilies({QString::fromUtf8(family)});
    if (size > 0)
        f.setFontPointSize(size);
    if (colour.isValid())
        f.setForeground(colour);
    if (bold)
        f.setFontWeight(QFont::Bold);
    if (italic)
        f.setFontItalic(true);
    return f;
}

std::string written(const PropertyList& v)
{
    return platform::foundation::propertyListText(v);
}

// What a document filled with the pieces writes: the way every text was written before.
std::string throughDocument(const Pieces& pieces)
{
    QTextDocument doc;
    doc.setDocumentMargin(0);
    fillTextPieces(doc, pieces);
    return written(textValue(doc));
}

} // namespace

// A text is written from its pieces byte for byte as a document holding them
// writes it, whatever its characters, breaks and formats; the written text
// read back into a graphic writes the same again.
TEST(GraphicPropertyLists, TextsWriteTheSameBytesWithoutADocument)
{
    const QTextCharFormat plain;
    const QTextCharFormat serif = look("Serif", 20, Qt::blue);
    const QTextCharFormat mono = look("Monospace", 7.5, QColor(255, 0, 0, 128));
    const QTextCharFormat strong = look(nullptr, 0, {}, true, true);
    // The family name holds quotes, braces and semicolons that mean something in the written
    // format, so font names need escaping as much as the text does.
    const QTextCharFormat odd = look("Runs = ({Font = \"x\";});", 1000, Qt::green);
    QString longText;
    // 20000 letters with a newline after every 97th, starting with the first: 207 newlines, 20207
    // characters in all.
    for (int i = 0; i < 20000; ++i)
        longText += QChar(u'a' + i % 26) + QString(i % 97 == 0 ? QStringLiteral("\n") : QString());
    Pieces longPieces;
    // Cutting every 7 characters ignores where the lines end and gives 2887 pieces, the last of 5
    // characters. The looks rotate serif, mono, plain, so neighbouring pieces differ and cannot
    // join.
    for (int at = 0; at < longText.size(); at += 7)
        longPieces.emplace_back(longText.mid(at, 7), (at / 7) % 3 == 0 ? serif : (at / 7) % 3 == 1 ? mono : plain);
    // More looks than the writer keeps made: each twice in a row, and the
    // first ones again once the later ones have pushed them out.
    Pieces manyLooks;
    // i / 2 gives each size to two pieces in a row. The sizes run from 6 to 95, and at i = 180 the
    // remainder returns to 0, so size 6 comes round again after 89 others.
    for (int i = 0; i < 200; ++i)
        manyLooks.emplace_back(QString(QChar(u'a' + i % 26)), look("Serif", 6 + (i / 2) % 90, Qt::blue));
    const struct {
        const char* name;
        Pieces pieces;
        // A line separator is written as a newline, which reads back as a
        // paragraph break: its run is split in two there.
        bool runsReadBackWhole = true;
    } cases[] = {
        {"nothing", {}},
        {"one character", {{QStringLiteral("W"), plain}}},
        {"lines of every kind",
         {{QString::fromUtf8("a\nb\r\nc\rd\u2029e\u2028f\n\n"), serif}, {QStringLiteral("\r\n\r"), mono}},
         false},
        {"a CR and an LF in two pieces", {{QStringLiteral("x\r"), serif}, {QStringLiteral("\ny"), serif}}},
        {"tabs and spaces", {{QString::fromUtf8("\ta \t b\t\u00a0c\u00a0"), plain}}},
        {"runs of one look join",
         {{QStringLiteral("ab"), serif}, {QStringLiteral("cd"), serif}, {QStringLiteral("e\nf"), serif},
          {QStringLiteral("g"), serif}, {QStringLiteral("h"), mono}, {QStringLiteral("i"), serif}}},
        {"fonts, colours and sizes",
         {{QStringLiteral("plain "), plain}, {QStringLiteral("serif "), serif}, {QStringLiteral("mono "), mono},
          {QStringLiteral("strong"), strong}, {QStringLiteral(" odd"), odd}}},
        {"beyond ASCII", {{QString::fromUtf8("Grüße — 日本語 "), mono}, {QString::fromUtf8("😀👩‍👩‍👧\U0001F3F3\uFE0F"), serif}}},
        {"what the format escapes",
         {{QString::fromUtf8("\"quoted\" \\back\\slash\\ ; = { } ( ) , <0a0b> /* c */ // d\0e"), plain}}},
        {"what looks like the format's own keys",
         {{QStringLiteral("String = x; Runs = ({Location = 0; Length = 99;});"), odd},
          {QStringLiteral("});}; VELM4graphicsList = (\"{{0, 0}, {1, 1}}\");"), plain}}},
        {"frame marks and an object mark", {{QString::fromUtf8("a\uFDD0b\uFDD1c\uFFFCd"), serif}}},
        {"a long text in many runs", longPieces},
        {"more looks than are kept", manyLooks},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument doc;
        // The empty document only lends its default font, the one a new document in
        // throughDocument() also starts with. Both routes then resolve unset properties against
        // the same font.
        const std::string direct = written(textValue(c.pieces, doc.defaultFont()));
        EXPECT_EQ(direct, throughDocument(c.pieces));

        // As a note's text: read from a file, written without its document,
        // then with it, then read back.
        QTextDocument filled;
        fillTextPieces(filled, c.pieces);
        PropertyList::Dictionary d;
        d["Class"] = PropertyList("TextArea");
        d["Bounds"] = PropertyList("{{10, 20}, {300, 400}}");
        d["Text"] = textValue(filled);
        auto g = VELM4Graphic::graphicWithPropertyListRepresentation(PropertyList(d));
        ASSERT_TRUE(g);
        // Must be written before contents() is called below, as this is the form without a
        // document. The same graphic is written again afterwards and has to give the same bytes.
        const std::string saved = written(PropertyList(g->propertyListRepresentation()));
        const auto text = std::static_pointer_cast<VELM4TextArea>(g);
        text->contents(); // the text now keeps a document
        EXPECT_EQ(saved, written(PropertyList(g->propertyListRepresentation())));
        auto parsed = platform::foundation::parsePropertyList(saved);
        ASSERT_TRUE(parsed);
        auto back = VELM4Graphic::graphicWithPropertyListRepresentation(*parsed);
        ASSERT_TRUE(back);
        if (c.runsReadBackWhole)
            EXPECT_EQ(written(back->propertyListRepresentation().at("Text")), written(d["Text"]));
        // Holds for the split runs too, since toPlainText() gives a newline for a line separator
        // as well as for a paragraph break.
        EXPECT_EQ(std::static_pointer_cast<VELM4TextArea>(back)->contents().toPlainText(), filled.toPlainText());
    }

    // Texts made at random from the same parts.
    const QString parts[] = {QStringLiteral("a"), QStringLiteral("\n"), QStringLiteral("\r"), QStringLiteral("\r\n"),
                             QString::fromUtf8("é"), QString::fromUtf8("😀"), QStringLiteral("\""),
                             QString::fromUtf8("\u2029"), QString::fromUtf8("\u00a0"), QStringLiteral("\t")};
    const QTextCharFormat formats[] = {plain, serif, mono, strong};
    // A fixed seed makes the random texts the same on each run, so a failing round number can be
    // reproduced. It must not be 0, because the shifts and XORs below would then yield 0 for ever.
    quint32 x = 2463534242u;
    // Xorshift generator giving a number from 0 to below - 1; below must not be 0.
    const auto next = [&x](quint32 below) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x % below;
    };
    for (int round = 0; round < 300; ++round) {
        Pieces pieces;
        // Each round has 0 to 7 pieces of 0 to 4 parts, so empty texts and empty pieces turn up,
        // as do a CR and an LF that meet across two pieces.
        for (quint32 p = next(8); p > 0; --p) {
            QString s;
            for (quint32 k = next(5); k > 0; --k)
                s += parts[next(std::size(parts))];
            pieces.emplace_back(s, formats[next(std::size(formats))]);
        }
        QTextDocument doc;
        // A readable trace for the failure message, with line breaks made visible: a serif piece
        // of "a" and a newline shows as [aN|Serif].
        QString shown;
        for (const auto& [text, format] : pieces)
            shown += QStringLiteral("[%1|%2] ").arg(QString(text).replace(u'\n', u'N').replace(u'\r', u'R'),
                                                    format.fontFamilies().toStringList().join(u','));
        // ASSERT ends the test at the first round that differs, so one fault does not print up to
        // 300 long messages.
        ASSERT_EQ(written(textValue(pieces, doc.defaultFont())), throughDocument(pieces))
            << "round " << round << ": " << shown.toStdString();
    }
}
