/*
 * Builds small lists of filled rectangles and text areas, changes them through a draw document,
 * and checks the list, the undo history, the repaint requests and the exported TIFF and PDF bytes.
 * The same graphics are then drawn through a rendering view while one of them is being edited.
 * Window framing is driven differently: a test writes global variables, calls the document, and
 * reads the globals back to see which were used up. The last two tests bound the memory that undo
 * holds and compare the kept drawing bounds with each graphic's own after a chain of changes. Undo
 * tests clear the history after filling the document, so that their counts start from the change
 * under test.
 */
#include "NQSketch/DocumentModel/SketchVariables.h"
#include "NQSketch/DocumentModel/StringTables.h"
#include "NQSketch/DocumentModel/VELM4DrawDocument.h"
#include "NQSketch/DocumentModel/VELM4Rectangle.h"
#include "NQSketch/DocumentModel/VELM4RenderingView.h"
#include "NQSketch/DocumentModel/VELM4TextArea.h"
#include "studio/graphs/GraphWindowsWiring.h"
#include "studio/shell/WindowOpeners.h"
#include "tests/support/ShownWindows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QWidget>

#include <functional>

using namespace studio;

namespace {

// The stroke is turned off so that a pixel inside the box has the fill colour right up to its
// edge. Drawing bounds still reach 4 beyond the box on each side, as the bounds test shows.
GraphicPtr box(QRectF r, QColor fill)
{
    auto g = VELM4Graphic::make<VELM4Rectangle>();
    g->setBounds(r);
    g->setFillColor(fill);
    g->setDrawsStroke(false);
    return g;
}

// Boxes touch without overlapping: the third one spans x 20 to 30. Zero gives an empty list.
std::vector<GraphicPtr> boxes(int n)
{
    std::vector<GraphicPtr> v;
    for (int i = 0; i < n; ++i)
        v.push_back(box({double(10 * i), 0, 10, 10}, Qt::red));
    return v;
}

// Both kinds of repaint request add to one counter, so a test can tell how many came but not which
// kind.
struct CountingWindow : VELM4DrawDocumentWindow {
    int invalidations = 0, setUps = 0;
    void invalidateGraphic(VELM4Graphic*) override { ++invalidations; }
    void invalidateRect(const QRectF&) override { ++invalidations; }
    void setUpGraphicView() override { ++setUps; }
};

} // namespace

TEST(VELM4DrawDocument, MovesAndTheirUndo)
{
    // `to` is an insertion index counted before the graphic is taken out. Moving 0 to 3 therefore
    // lands at 2, because taking it out shifts the later ones down. Going back from 0 to place 3
    // needs target 4 for the same reason. Of `undoTarget` only the sign is used: -1 marks a move
    // that changes nothing and must register no step.
    struct Case {
        int from, to, landsAt, undoTarget;
    };
    const Case cases[] = {{0, 3, 2, 0}, {3, 0, 0, 4}, {1, 1, 1, -1}, {4, 2, 2, 5}};
    for (const Case& c : cases) {
        VELM4DrawDocument doc;
        doc.undoManager().setGroupsByEvent(false);
        for (auto& g : boxes(5))
            doc.insertGraphic(g, int(doc.graphics().size()));
        // The five insertions registered steps of their own; with those gone, the count of 1 below
        // belongs to the move alone.
        doc.undoManager().removeAllActions();
        // A copy of the list, which also keeps the graphics alive for the raw pointer taken from
        // it.
        const auto before = doc.graphics();
        VELM4Graphic* g = before[std::size_t(c.from)].get();
        doc.moveGraphic(g, c.to);
        EXPECT_EQ(doc.indexOfGraphic(g), c.landsAt);
        if (c.undoTarget < 0) {
            EXPECT_FALSE(doc.undoManager().canUndo());
            continue;
        }
        EXPECT_EQ(doc.undoManager().undoActionCount(), 1);
        doc.undoManager().undo();
        EXPECT_EQ(doc.graphics(), before) << c.from << "->" << c.to;
        doc.undoManager().redo();
        EXPECT_EQ(doc.indexOfGraphic(g), c.landsAt);
    }
}

TEST(VELM4DrawDocument, ListChangesRegisterInversesAndTellTheWindows)
{
    VELM4DrawDocument doc;
    CountingWindow window;
    doc.addWindowController(&window);
    auto& um = doc.undoManager();
    um.setGroupsByEvent(false);
    const auto two = boxes(2), three = boxes(3);
    // Inserting each at 0 reverses them, so the document holds two[1], then two[0]. The check
    // after the undo relies on this.
    for (auto& g : two)
        doc.insertGraphic(g, 0);
    EXPECT_EQ(two[0]->document(), &doc);
    um.removeAllActions();

    // The explicit group makes the replacement a single undo, although the count reports the
    // actions inside it: 2 graphics taken out and 3 put in make 5.
    um.beginUndoGrouping();
    doc.setGraphics(three);
    um.endUndoGrouping();
    EXPECT_EQ(doc.graphics(), three);
    EXPECT_EQ(um.undoActionCount(), 5);
    EXPECT_GT(window.invalidations, 0);
    um.undo();
    ASSERT_EQ(doc.graphics().size(), 2u);
    EXPECT_EQ(doc.graphics()[0], two[1]);

    // Not in the list: nothing.
    auto stranger = box({0, 0, 5, 5}, Qt::red);
    // Taken after the undo, so the comparison sees only what removing the stranger might register.
    const int count = um.undoActionCount();
    doc.removeGraphic(stranger.get());
    EXPECT_EQ(um.undoActionCount(), count);

    // A graphic's setters reach the document's undo and its windows.
    window.invalidations = 0;
    doc.graphics()[0]->setBounds({1, 2, 3, 4});
    // The count is exact: one setBounds asks for two repaints, and a change that adds or drops one
    // fails here.
    EXPECT_EQ(window.invalidations, 2);
    EXPECT_TRUE(um.canUndo());

    doc.updateChangeCount(VELM4DrawDocument::ChangeDone);
    EXPECT_TRUE(doc.isDocumentEdited());
    // Clearing the change count also empties both undo and redo, not just the edited mark.
    doc.updateChangeCount(VELM4DrawDocument::ChangeCleared);
    EXPECT_FALSE(um.canUndo());
    EXPECT_FALSE(um.canRedo());
    EXPECT_FALSE(doc.isDocumentEdited());

    // Handing the document its own print info still sets up the view once; equal values are not
    // skipped.
    doc.setPrintInfo(doc.printInfo());
    EXPECT_EQ(window.setUps, 1);
    EXPECT_EQ(doc.documentSize(), QSizeF(612 - 144, 792 - 180));
    // The window is declared after the document and so destroyed before it. Unregistering it here
    // keeps the document from holding a pointer to a dead window.
    doc.removeWindowController(&window);
}

TEST(VELM4DrawDocument, BoundsOfGraphics)
{
    const std::vector<GraphicPtr> list = {box({10, 10, 10, 10}, Qt::red), box({40, 5, 10, 30}, Qt::red)};
    // The union runs from x 10 to 50 and y 5 to 35, hence 40 by 30. Drawing bounds add 4 on each
    // side, giving 48 by 38 from (6, 1). An empty list gives an empty rectangle without that
    // margin.
    EXPECT_EQ(VELM4DrawDocument::boundsForGraphics(list), QRectF(10, 5, 40, 30));
    EXPECT_EQ(VELM4DrawDocument::drawingBoundsForGraphics(list), QRectF(6, 1, 48, 38));
    EXPECT_EQ(VELM4DrawDocument::boundsForGraphics({}), QRectF());
    EXPECT_EQ(VELM4DrawDocument::drawingBoundsForGraphics({}), QRectF());
}

TEST(VELM4DrawDocument, TiffPaintsTheFirstGraphicOnTop)
{
    // The boxes share the square from 20 to 30. Their union is 30 by 30, and the margin of 4 on
    // each side makes the image 38 by 38. Subtracting 6 turns a document place into a pixel: 25
    // lies in both boxes, 35 only in the blue one, 12 only in the red one.
    const std::vector<GraphicPtr> list = {box({10, 10, 20, 20}, Qt::red), box({20, 20, 20, 20}, Qt::blue)};
    DocumentError error;
    auto tiff = VELM4DrawDocument::TIFFRepresentationForGraphics(list, &error);
    ASSERT_TRUE(tiff);
    QImage img;
    // Reading the data back needs Qt's TIFF image plugin; without it this assertion stops the test
    // before any pixel is read.
    ASSERT_TRUE(img.loadFromData(*tiff, "TIFF"));
    // Drawing bounds start at (6, 6).
    EXPECT_EQ(img.size(), QSize(38, 38));
    EXPECT_EQ(img.pixelColor(25 - 6, 25 - 6), QColor(Qt::red)); // the overlap
    EXPECT_EQ(img.pixelColor(35 - 6, 35 - 6), QColor(Qt::blue));
    EXPECT_EQ(img.pixelColor(12 - 6, 12 - 6), QColor(Qt::red));

    // An empty list fails and fills in the error, and a null error pointer is accepted as well.
    EXPECT_FALSE(VELM4DrawDocument::TIFFRepresentationForGraphics({}, &error));
    EXPECT_EQ(error.domain, QStringLiteral("VELM4ErrorDomain"));
    EXPECT_EQ(error.code, 2);
    EXPECT_EQ(error.description, QStringLiteral("A TIFF image could not be made because it would be empty."));
    EXPECT_EQ(error.failureReason, QStringLiteral("The TIFF image would be empty."));
    EXPECT_FALSE(VELM4DrawDocument::TIFFRepresentationForGraphics({}, nullptr));
}

TEST(VELM4DrawDocument, PdfAndPrinting)
{
    // Unlike TIFF, a PDF of no graphics is still a document. Its size is the baseline that the two
    // boxes must exceed.
    const QByteArray empty = VELM4DrawDocument::PDFRepresentationForGraphics({});
    EXPECT_TRUE(empty.startsWith("%PDF"));
    const QByteArray two = VELM4DrawDocument::PDFRepresentationForGraphics(boxes(2));
    EXPECT_TRUE(two.startsWith("%PDF"));
    EXPECT_GT(two.size(), empty.size());

    VELM4DrawDocument doc;
    for (auto& g : boxes(3))
        doc.insertGraphic(g, 0);
    // Declared before the printer, so the directory is removed only after the printer is
    // destroyed.
    QTemporaryDir dir;
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("print.pdf"));
    ASSERT_TRUE(doc.printOnPrinter(printer));
    QFile out(dir.filePath("print.pdf"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_TRUE(out.readAll().startsWith("%PDF"));
    EXPECT_EQ(doc.dataOfType("application/pdf")->left(4), QByteArray("%PDF"));
    EXPECT_TRUE(doc.dataOfType("image/tiff"));
}

TEST(VELM4DrawDocument, RenderingViewDrawsOnWhiteWithoutHandlesAndShowsEditedText)
{
    auto text = VELM4Graphic::make<VELM4TextArea>();
    text->setBounds({10, 10, 100, 40});
    static_cast<VELM4TextArea&>(*text).setContents(QStringLiteral("WWWW"));
    auto far = box({500, 500, 10, 10}, Qt::red);

    // The least a text area needs to be edited: it remembers the graphic and editor it is given
    // and offers a plain widget as the host.
    struct Host : VELM4GraphicHost {
        VELM4Graphic* editing = nullptr;
        QTextEdit* editor = nullptr;
        QWidget widget;
        VELM4Graphic* editingGraphic() const override { return editing; }
        void setEditingGraphic(VELM4Graphic* g, QTextEdit* e) override
        {
            editing = g;
            editor = e;
        }
        QWidget* hostWidget() override { return &widget; }
    } canvas;
    static_cast<VELM4TextArea&>(*text).startEditingInView(&canvas);

    VELM4RenderingView view(QRectF(0, 0, 120, 60), {text, far});
    QImage img(120, 60, QImage::Format_ARGB32);
    // Black to begin with, so the white pixel at (115, 55), outside the text's bounds, can only
    // come from the view painting its background.
    img.fill(Qt::black);
    QPainter p(&img);
    view.drawRect(p, QRectF(0, 0, 120, 60));
    p.end();
    EXPECT_EQ(img.pixelColor(115, 55), QColor(Qt::white));
    // Glyph places vary with the font, so one dark pixel in the text's upper left part is enough.
    bool dark = false;
    for (int x = 10; x < 60 && !dark; ++x)
        for (int y = 10; y < 30 && !dark; ++y)
            dark = img.pixelColor(x, y).lightness() < 128;
    EXPECT_TRUE(dark); // the text, although edited on the canvas
    // Editing ends while the host still exists; the text area is declared earlier and outlives it.
    static_cast<VELM4TextArea&>(*text).endEditingInView(&canvas);
}

TEST(VELM4DrawDocument, WindowSetUpFramesScriptedGraphWindows)
{
    platform::appkit::Rect handed;
    int calls = 0;
    registerWindowFrameSetter("NQ2DBarGraph", [&](const platform::appkit::Rect& r) {
        handed = r;
        ++calls;
    });
    struct Case {
        int active, windowClass;
        float x, y, w, h;
        int calls;
        platform::appkit::Rect frame;
        int activeAfter, classAfter;
    };
    // Width 30 and height 20 both come out as 50, the least either may be. An active value of 4, 8
    // or 12 is reset to 0 even when no window is framed, while 3 stays. The window class is reset
    // once its window has been framed, but 7, which frames nothing here, is left as it was.
    const Case cases[] = {
        {4, 2, 100, 110, 30, 300, 1, {100, 110, 50, 300}, 0, 0},
        {8, 2, 1, 2, 60, 20, 1, {1, 2, 60, 50}, 0, 0},
        {3, 2, 1, 2, 60, 20, 0, {}, 3, 2},  // three of the four: nothing
        {12, 0, 1, 2, 60, 70, 0, {}, 0, 0}, // no window addressed
        {4, 7, 1, 2, 60, 70, 0, {}, 0, 7},
    };
    VELM4DrawDocument doc;
    for (const Case& c : cases) {
        calls = 0;
        handed = {};
        windowSetupActive = c.active;
        graphicWindowClass = c.windowClass;
        setXPositionX = c.x;
        setYPositionX = c.y;
        setWidthX = c.w;
        setHeightX = c.h;
        doc.doWindowSetup();
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(handed, c.frame);
        EXPECT_EQ(windowSetupActive, c.activeAfter);
        EXPECT_EQ(graphicWindowClass, c.classAfter);
    }
    // These are globals, and the last case leaves the class at 7; later tests would otherwise
    // start from it.
    graphicWindowClass = 0;
    windowSetupActive = 0;
    // The registered function refers to this test's local variables, so it must be gone before
    // they are.
    registerWindowFrameSetter("NQ2DBarGraph", nullptr);
}

TEST(VELM4DrawDocument, ScriptedBarGraphWindowOpensAtItsFrame)
{
    wireGraphWindows(); // as the bundle does at load
    VELM4DrawDocument doc;
    graphicWindowClass = 2;
    windowSetupActive = 4;
    setXPositionX = 120;
    setYPositionX = 90;
    setWidthX = 500;
    setHeightX = 400;
    // Reads the globals set above and uses them up. Only the size of the window is compared
    // afterwards, not its position.
    doc.openGraphWindow();
    EXPECT_EQ(graphicWindowClass, 0);
    EXPECT_EQ(windowSetupActive, 0);
    QWidget* shown = velmtest::shownWindow(QStringLiteral("Bar Graph"));
    ASSERT_NE(shown, nullptr);
    const platform::appkit::Rect frame = platform::appkit::frameOf(shown);
    EXPECT_EQ(frame.width, 500);
    EXPECT_EQ(frame.height, 400);
    shown->close();
}

TEST(VELM4DrawDocument, StringTablesShowTheKeyWithoutAnEntry)
{
    EXPECT_EQ(localizedString("GraphicClassNames", "VELM4TextArea"), QStringLiteral("Text"));
    EXPECT_EQ(localizedString("UndoStrings", "Make Same Height"), QStringLiteral("Make Same Height"));
    EXPECT_EQ(localizedString("UndoStrings", "No Such Step"), QStringLiteral("No Such Step"));
    // A missing table behaves like a missing entry: the key comes back.
    EXPECT_EQ(localizedString("NoSuchTable", "Key"), QStringLiteral("Key"));
}

// Nudges of every graphic at the note's limit, whole and fractional places:
// the undo history keeps the moved list once and next to nothing a step
// (fractional places: those few the opposite offset would not give back to
// the bit), far from a place per graphic a step; undo and redo put each
// graphic back to the bit.
TEST(VELM4DrawDocument, NudgesOfThousandsKeepTheirListOnceAndUndoToTheBit)
{
    struct Case {
        const char* name;
        double x0, step; // places x0 + i % 200 * step, 3 + i / 200 * step
        // At 32 bytes a QRectF, 64 KiB leaves room for 2048 places in a step, and 1024 bytes for
        // 32.
        std::size_t stepBytes; // what a step may hold besides the list
    };
    // A place per graphic a step would be kMaxGraphics * 32 bytes (2 MB).
    const Case cases[] = {{"whole places", 0, 5, 1024}, {"fractional places", 0.1, 2.3, 64 * 1024}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VELM4DrawDocument doc;
        auto& um = doc.undoManager();
        um.setGroupsByEvent(false);
        std::vector<GraphicPtr> list;
        std::vector<QRectF> start;
        for (int i = 0; i < kMaxGraphics; ++i) {
            // Rows of 200, with the row from integer division: in the whole case graphic 401 is in
            // column 1, row 2, at (5, 13).
            list.push_back(box({c.x0 + i % 200 * c.step, 3 + i / 200 * c.step, 4, 4}, Qt::red));
            start.push_back(list.back()->storedBounds());
        }
        doc.insertGraphics(list, 0);
        um.removeAllActions();
        // Right and down by a point or a grid step, and back up and left.
        const QPointF offsets[] = {{1, 0}, {0, 1}, {8, 0}, {0, 8}, {-1, 0}, {0, -1}};
        std::vector<std::vector<QRectF>> after; // the places after each nudge
        const auto places = [&] {
            std::vector<QRectF> v;
            for (const GraphicPtr& g : list)
                v.push_back(g->storedBounds());
            return v;
        };
        const std::size_t listBytes = list.size() * sizeof(GraphicPtr);
        std::size_t firstStep = 0;
        for (int i = 0; i < 300; ++i) {
            ASSERT_TRUE(doc.moveGraphicsWithinNote(list, offsets[i % 6]).isEmpty());
            // The first nudge pays for the list. Measured alone, it is the base for the bounds
            // below, which a list kept again at each step would break.
            if (i == 0)
                firstStep = um.bytesHeld();
            // Taken after 50, 100 and so on up to 300 nudges. Undoing 250 of the 300 must
            // therefore match after[0], and redoing them after[5].
            if (i % 50 == 49)
                after.push_back(places());
        }
        EXPECT_GE(firstStep, listBytes);
        EXPECT_LT(firstStep, listBytes + c.stepBytes * 8);
        EXPECT_LT(um.bytesHeld(), firstStep + 300 * c.stepBytes);
        for (int i = 0; i < 250; ++i)
            um.undo();
        EXPECT_EQ(places(), after[0]);
        EXPECT_LT(um.bytesHeld(), firstStep + 300 * c.stepBytes);
        for (int i = 0; i < 250; ++i)
            um.redo();
        EXPECT_EQ(places(), after[5]);
        while (um.canUndo())
            um.undo();
        EXPECT_EQ(places(), start);
        um.removeAllActions();
        EXPECT_EQ(um.bytesHeld(), 0u);
    }
}

// The drawing bounds a repaint reads from the document, kept beside its list
// and kept up to date by moves of everything as they go, are each graphic's
// own after every kind of change: moves of all, of some, undone and redone,
// at whole and fractional offsets, drags, stroke changes and list changes;
// a copy taken before a change stays as it was.
TEST(VELM4DrawDocument, WhereGraphicsDrawIsKeptThroughEveryChange)
{
    VELM4DrawDocument doc;
    auto& um = doc.undoManager();
    um.setGroupsByEvent(false);
    std::vector<GraphicPtr> list;
    for (int i = 0; i < 40; ++i)
        list.push_back(box({double(5 + i % 8 * 20), double(5 + i / 8 * 20), 6, 6}, Qt::red));
    // One graphic with a stroke among plain ones, so the kept bounds are not all the same size.
    list[3]->setDrawsStroke(true);
    list[3]->setStrokeLineWidth(3);
    doc.insertGraphics(list, 0);
    std::vector<GraphicPtr> some(list.begin(), list.begin() + 20);
    auto extra = box({300, 300, 5, 5}, Qt::blue);
    struct Step {
        const char* name;
        std::function<void()> run;
    };
    // Order matters: each step starts from what the ones before left, and the loop below runs each
    // twice. The two opening moves thus make four nudges, the two undo steps call undo four times,
    // and redo is called twice.
    const Step steps[] = {
        {"all right", [&] { doc.moveGraphicsWithinNote(doc.graphics(), {1, 0}); }},
        {"all down, fractional", [&] { doc.moveGraphicsWithinNote(doc.graphics(), {0, 0.3}); }},
        {"undo", [&] { um.undo(); }},
        {"undo again", [&] { um.undo(); }},
        {"redo", [&] { um.redo(); }},
        {"all, in another order", [&] {
             // Names the same graphics back to front, so bounds written by position in the
             // argument would land at the wrong index.
             std::vector<GraphicPtr> reversed(doc.graphics().rbegin(), doc.graphics().rend());
             doc.moveGraphicsWithinNote(reversed, {2, 2});
         }},
        {"some", [&] { doc.moveGraphicsWithinNote(some, {-1, 0}); }},
        {"undo some", [&] { um.undo(); }},
        {"a wider stroke", [&] { list[5]->setStrokeLineWidth(12); }},
        {"no stroke", [&] { list[3]->setDrawsStroke(false); }},
        {"all after a stroke change", [&] { doc.moveGraphicsWithinNote(doc.graphics(), {0, 1}); }},
        {"a drag", [&] {
             // The drag is left open when this step ends, so the check also compares bounds in the
             // middle of one; the next step closes it.
             list[7]->startBoundsManipulation();
             list[7]->setBounds(list[7]->storedBounds().translated(9, 9));
         }},
        {"the drag's end", [&] { list[7]->stopBoundsManipulation(); }},
        {"one resized", [&] { list[8]->setBounds({1, 1, 30, 30}); }},
        {"inserted", [&] { doc.insertGraphic(extra, 4); }},
        {"all with the new one", [&] { doc.moveGraphicsWithinNote(doc.graphics(), {1, 1}); }},
        {"removed", [&] { doc.removeGraphicAtIndex(0); }},
        {"reordered", [&] { doc.moveGraphic(list[9].get(), 0); }},
        {"undo all", [&] {
             while (um.canUndo())
                 um.undo();
         }},
    };
    // A failed ASSERT returns from this lambda only, and the loop goes on to the next step. The
    // size check must come first, since the loop indexes both lists.
    const auto check = [&] {
        const auto kept = doc.drawingBoundsOfGraphics();
        ASSERT_EQ(*doc.graphicsSnapshot(), doc.graphics());
        ASSERT_EQ(kept->size(), doc.graphics().size());
        for (std::size_t i = 0; i < kept->size(); ++i)
            EXPECT_EQ((*kept)[i], doc.graphics()[i]->drawingBounds()) << i;
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        {
            const auto held = doc.drawingBoundsOfGraphics();
            // Copied by value, because comparing the held list with itself would prove nothing.
            // The hold ends with this block, before the second run.
            const std::vector<QRectF> before = *held;
            s.run();
            EXPECT_EQ(*held, before); // one reading it while the change came
        }
        check();
        // Not held while the change comes: kept up to date in place.
        s.run();
        check();
    }
    // What is kept of the list does not keep a graphic the list let go.
    std::weak_ptr<VELM4Graphic> gone = doc.graphics().front();
    // The test's own owners go first; the steps' lambdas capture by reference and own nothing. The
    // bounds are then read once more so that something is kept when the removal comes, and
    // clearing the history drops what undo still held of the graphic.
    list.clear();
    some.clear();
    extra.reset();
    doc.drawingBoundsOfGraphics();
    doc.removeGraphicAtIndex(0);
    um.removeAllActions();
    EXPECT_TRUE(gone.expired());
}
