/*
 * Checks how the kinds of graphic size themselves, hit-test, draw and copy, through their public
 * calls alone. Most tests run a table of cases: set bounds and flags on a graphic, call one
 * operation, then compare what the graphic reports. Some cases reuse one object on purpose, so
 * state left by the case before is part of what is tested. The text editing test also needs a
 * view: editing starts in it, typing goes through the editor the view then holds, and the edit is
 * ended before the view goes away.
 */
#include "NQSketch/DocumentModel/VELM4Circle.h"
#include "NQSketch/DocumentModel/VELM4DrawDocument.h"
#include "NQSketch/DocumentModel/VELM4Image.h"
#include "NQSketch/DocumentModel/VELM4Line.h"
#include "NQSketch/DocumentModel/VELM4LiveWindowBoxes.h"
#include "NQSketch/DocumentModel/VELM4Rectangle.h"
#include "NQSketch/DocumentModel/VELM4TextArea.h"
#include "EditingView.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>
#include <QWidget>

using namespace studio;

namespace {

// For 20 x 10 the red part is x 0 to 9 and y 0 to 4; mirrored left to right it lies at x 10 to 19.
QImage quadrants(int w, int h)
{
    // Red top-left quarter on blue, so a flip shows where red went.
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::blue);
    QPainter p(&img);
    p.fillRect(0, 0, w / 2, h / 2, Qt::red);
    return img;
}


} // namespace

TEST(GraphicKinds, NaturalSizeByKind)
{
    struct Case {
        GraphicPtr g;
        bool has;
        // Expected storedBounds() after makeNaturalSize(), starting from 40 x 100 at (5, 6). The
        // sides differ so that a square result can't be mistaken for untouched bounds; the origin
        // must stay.
        QRectF after;
    };
    const Case cases[] = {
        {VELM4Graphic::make<VELM4Rectangle>(), true, {5, 6, 40, 40}},
        {VELM4Graphic::make<VELM4Circle>(), true, {5, 6, 40, 40}},
        {VELM4Graphic::make<VELM4BargraphWindow>(), true, {5, 6, 40, 40}},
        {VELM4Graphic::make<VELM4Line>(), false, {5, 6, 40, 100}},
        {VELM4Graphic::make<VELM4Image>(), true, {5, 6, 10, 10}}, // no image
        {VELM4Graphic::make<VELM4TextArea>(), true, {5, 6, 10, 15}}, // empty text
    };
    for (const Case& c : cases) {
        c.g->setBounds({5, 6, 40, 100});
        EXPECT_EQ(c.g->hasNaturalSize(), c.has) << c.g->graphicType().toStdString();
        // Called for the line as well, which reports no natural size: the call must then leave its
        // bounds alone.
        c.g->makeNaturalSize();
        EXPECT_EQ(c.g->storedBounds(), c.after) << c.g->graphicType().toStdString();
    }
}

TEST(GraphicKinds, LineDirectionHitTestsAndKnobs)
{
    auto line = VELM4Graphic::make<VELM4Line>();
    // Both flips together keep the direction; a copy keeps it too.
    line->flipHorizontally();
    EXPECT_TRUE(line->startsAtLowerLeft());
    // Bit n stands for knob n. A line shows the two knobs at its ends, so changing direction swaps
    // the pair 3 and 6 for the pair 1 and 8.
    EXPECT_EQ(line->knobMask(), (1u << 3) | (1u << 6));
    EXPECT_TRUE(static_cast<VELM4Line&>(*line->copy()).startsAtLowerLeft());
    line->flipVertically();
    EXPECT_FALSE(line->startsAtLowerLeft());
    EXPECT_EQ(line->knobMask(), (1u << 1) | (1u << 8));

    struct Case {
        QRectF bounds;
        bool lowerLeft;
        QPointF p;
        bool hit;
    };
    // y grows downwards, so a line from the lower left of the 100 x 100 box runs from (0, 100) to
    // (100, 0). At x = 10 it is at y = 90, which makes (10, 88) a hit; the other diagonal is at y
    // = 10 there and misses. Zero width has no slope to divide by, and a distance of exactly 2.5
    // still counts.
    const Case cases[] = {
        {{50, 0, 0, 100}, false, {52.5, 40}, true}, // vertical, tolerance 2.5
        {{50, 0, 0, 100}, false, {53, 40}, false},
        {{50, 0, 0, 100}, false, {47.5, 40}, true},
        {{0, 0, 100, 100}, false, {50, 52}, true},
        {{0, 0, 100, 100}, false, {50, 60}, false},
        {{0, 0, 100, 100}, true, {50, 52}, true},  // the other diagonal crosses there too
        {{0, 0, 100, 100}, true, {10, 88}, true},
        {{0, 0, 100, 100}, false, {10, 88}, false},
    };
    for (const Case& c : cases) {
        auto l = VELM4Graphic::make<VELM4Line>();
        l->setBounds(c.bounds);
        l->setStartsAtLowerLeft(c.lowerLeft);
        EXPECT_EQ(l->hitTest(c.p, false), c.hit) << c.p.x() << "," << c.p.y();
    }
    EXPECT_FALSE(line->drawsFill());
    line->setFillColor(QColor(Qt::red));
    // Setting a fill colour must not make a line report a fill.
    EXPECT_FALSE(line->drawsFill());
}

TEST(GraphicKinds, ImageDrawsItselfAtItsSizeAndMirrorsOtherwise)
{
    auto g = VELM4Graphic::make<VELM4Image>();
    auto& image = static_cast<VELM4Image&>(*g);
    const QImage src = quadrants(20, 10);
    image.setImage(src);
    image.setBounds({0, 0, 20, 10});
    // QImage copies that share their pixels have the same cacheKey(), so equal keys prove that
    // nothing was scaled or detached.
    EXPECT_EQ(image.transformedImage().cacheKey(), src.cacheKey()); // no scaled copy
    EXPECT_TRUE(image.cacheIsImageItself());

    struct Case {
        QSizeF size;
        bool h, v;
        QPoint red; // a pixel of the red quarter in the drawn form
    };
    // At 40 x 20 the red quarter is x 0 to 19 and y 0 to 9; both flips move it to x 20 to 39 and y
    // 10 to 19, which holds (35, 15).
    const Case cases[] = {
        {{20, 10}, true, false, {15, 2}}, // flips apply also at the image's own size
        {{20, 10}, false, true, {5, 7}},
        {{40, 20}, false, false, {5, 5}},
        {{40, 20}, true, true, {35, 15}},
    };
    // The same image goes through all cases, so a drawn form kept from earlier flips or bounds
    // would show up as a wrong size or colour.
    for (const Case& c : cases) {
        image.setFlippedHorizontally(c.h);
        image.setFlippedVertically(c.v);
        image.setBounds({0, 0, c.size.width(), c.size.height()});
        const QImage& drawn = image.transformedImage();
        ASSERT_EQ(drawn.size(), c.size.toSize());
        EXPECT_FALSE(image.cacheIsImageItself());
        EXPECT_EQ(drawn.pixelColor(c.red).red(), 255);
        EXPECT_EQ(drawn.pixelColor(c.red).blue(), 0);
    }
    // Natural size: the image's size and no flips.
    image.makeNaturalSize();
    EXPECT_EQ(image.storedBounds(), QRectF(0, 0, 20, 10));
    EXPECT_FALSE(image.flippedHorizontally() || image.flippedVertically());
    // An empty side gives a null image, not a failed scaling.
    image.setBounds({0, 0, 0, 10});
    EXPECT_TRUE(image.transformedImage().isNull());

    // A copy keeps image and flips.
    image.setFlippedVertically(true);
    auto copy = std::static_pointer_cast<VELM4Image>(image.copy());
    EXPECT_EQ(copy->image(), src);
    EXPECT_TRUE(copy->flippedVertically());
}

TEST(GraphicKinds, ImageFileLoadsReadableFilesOnly)
{
    QTemporaryDir dir;
    const QString png = dir.filePath("a.png"), junk = dir.filePath("b.png");
    ASSERT_TRUE(quadrants(8, 4).save(png));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not an image");
    // Closing flushes the bytes, so the loader meets real content that doesn't decode rather than
    // an empty file.
    f.close();
    auto image = VELM4Graphic::make<VELM4Image>();
    image->setImageFile(junk);
    EXPECT_TRUE(image->image().isNull());
    image->setImageFile(dir.filePath("missing.png"));
    EXPECT_TRUE(image->image().isNull());
    image->setImageFile(png);
    EXPECT_EQ(image->image().size(), QSize(8, 4));
    // Even after a successful load the path is not reported back; the picture itself is what the
    // graphic holds.
    EXPECT_TRUE(image->imageFile().isEmpty());
}

TEST(GraphicKinds, TextAreaKeepsItsMinimumAndMeasuresItsText)
{
    auto text = VELM4Graphic::make<VELM4TextArea>();
    text->setBounds({10, 10, 2, 2});
    EXPECT_EQ(text->storedBounds(), QRectF(10, 10, 10, 15));
    // The argument is the width available for wrapping; a million points means no wrapping. Empty
    // text still needs the minimum of 10 x 15.
    EXPECT_EQ(text->requiredSize(1000000), QSizeF(10, 15));

    struct Case {
        int knob;
        QPointF to;
    };
    // Corner knobs, with targets outside the starting box, so a drag may shrink a side to nothing
    // or cross the opposite edge. Bounds are reset for each case because the resize changes them.
    const Case cases[] = {{8, {0, 0}}, {1, {500, 500}}, {3, {-40, 90}}, {6, {90, -40}}};
    for (const Case& c : cases) {
        text->setBounds({10, 10, 40, 40});
        text->resizeByMovingKnob(c.knob, c.to);
        EXPECT_GE(text->storedBounds().width(), 10);
        EXPECT_GE(text->storedBounds().height(), 15);
    }

    text->setContents(QStringLiteral("a longer line of text for measuring"));
    const QSizeF wide = text->requiredSize(1000000);
    const QSizeF narrow = text->requiredSize(60);
    EXPECT_GT(wide.width(), narrow.width());
    EXPECT_GT(narrow.height(), wide.height()); // wrapped
    text->makeNaturalSize();
    EXPECT_EQ(text->storedBounds().size(), wide);

    // A copy has the same text in its own storage.
    auto copy = std::static_pointer_cast<VELM4TextArea>(text->copy());
    EXPECT_EQ(copy->contents().toPlainText(), text->contents().toPlainText());
    // Separate documents, so typing in the copy can't change the original.
    EXPECT_NE(&copy->contents(), &text->contents());
}

TEST(GraphicKinds, TextAreaEditsInPlaceAndGrowsWhileTyping)
{
    struct Case {
        double width;
        bool widthGrows;
    };
    // The starting width decides the mode: at 12 the box keeps its width and wraps, while at 11,
    // close to the minimum of 10, it widens with the text.
    for (const Case& c : {Case{12, false}, Case{11, true}}) {
        EditingView view;
        auto text = VELM4Graphic::make<VELM4TextArea>();
        auto& t = static_cast<VELM4TextArea&>(*text);
        t.setBounds({10, 10, c.width, 15});
        t.startEditingInView(&view);
        ASSERT_EQ(view.editing, text.get());
        ASSERT_NE(view.editor, nullptr);
        // The editor works on the graphic's own document, so typed text is in contents() at once
        // and must outlive the editor.
        EXPECT_EQ(view.editor->document(), &t.contents());
        view.editor->insertPlainText(QStringLiteral("typing a few words here"));
        if (c.widthGrows) {
            EXPECT_GT(t.storedBounds().width(), c.width); // one line, as wide as the text
        } else {
            EXPECT_EQ(t.storedBounds().width(), c.width); // wrapped: only taller
            EXPECT_GT(t.storedBounds().height(), 15);
        }

        // A second edit at the same time gets its own editor.
        auto other = VELM4Graphic::make<VELM4TextArea>();
        EditingView view2;
        static_cast<VELM4TextArea&>(*other).startEditingInView(&view2);
        EXPECT_NE(view2.editor, view.editor);
        static_cast<VELM4TextArea&>(*other).endEditingInView(&view2);

        // While edited the canvas draws only a frame; the rendering (no view)
        // draws the text.
        QImage withView(80, 200, QImage::Format_ARGB32), without(80, 200, QImage::Format_ARGB32);
        withView.fill(Qt::white);
        without.fill(Qt::white);
        {
            // Both painters end with this block, before the images are compared.
            QPainter p(&withView);
            t.drawInView(p, &view, false);
            QPainter q(&without);
            t.drawInView(q, nullptr, false);
        }
        EXPECT_NE(withView, without);

        t.endEditingInView(&view);
        EXPECT_EQ(view.editing, nullptr);
        EXPECT_EQ(t.contents().toPlainText(), QStringLiteral("typing a few words here"));
    }
}
