/*
 * Checks what graphics share, using rectangles and a circle: defaults, knob resizing, creation by
 * dragging, undo, hit testing and drawing. Several results are read from global variables such as
 * moveByX and windowColor, which outlive a test, so tests set the ones they depend on beforehand,
 * and some reset them at the end. The table-driven tests make a new graphic for each row, so one
 * row cannot affect the next. For undo, the graphic is first inserted in a VELM4DrawDocument,
 * whose undo manager then holds the inverses its setters register.
 */
#include "NQSketch/DocumentModel/SketchVariables.h"
#include "NQSketch/DocumentModel/VELM4Circle.h"
#include "NQSketch/DocumentModel/VELM4DrawDocument.h"
#include "NQSketch/DocumentModel/VELM4Line.h"
#include "NQSketch/DocumentModel/VELM4Rectangle.h"
#include "platform/foundation/NotificationCenter.h"
#include "studio/graphs/GraphWindowState.h"
#include "studio/shell/SetDisplay.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

using namespace studio;
using platform::foundation::NotificationCenter;

namespace {

// A rectangle that counts the flips the resize sends it.
class CountingRectangle : public VELM4Rectangle {
public:
    int hFlips = 0, vFlips = 0;
    void flipHorizontally() override { ++hFlips; }
    void flipVertically() override { ++vFlips; }
};

// A host with a settable grid. It counts redraw requests and ignores their rectangles, so a test
// can tell that a redraw was asked for but not where.
struct GridView : VELM4GraphicHost {
    bool snap = false;
    float spacing = 8;
    int invalidations = 0;
    bool snapsToGrid() const override { return snap; }
    float gridSpacing() const override { return spacing; }
    void setNeedsDisplayInRect(const QRectF&) override { ++invalidations; }
};

// Counts the posts of one notification for as long as it lives. The observer captures this, which
// is also the key for its removal, so a Counter must stay where it was built and must not be
// copied.
struct Counter {
    int count = 0;
    std::string name;
    explicit Counter(std::string n) : name(std::move(n))
    {
        NotificationCenter::defaultCenter().addObserver(name, [this] { ++count; }, this);
    }
    ~Counter() { NotificationCenter::defaultCenter().removeObserversOf(this); }
};

} // namespace

TEST(VELM4Graphic, NewGraphicHasTheDefaultsAndTellsTheWindows)
{
    Counter changed("VELM4GraphicDidChange");
    // Earlier tests make graphics too, so these globals are zeroed before the one whose effect is
    // measured.
    moveByX = 0;
    fillColorChanged = 0;
    auto g = VELM4Graphic::make<VELM4Rectangle>();
    EXPECT_EQ(g->storedBounds(), QRectF(0, 0, 1, 1));
    EXPECT_FALSE(g->drawsFill());
    EXPECT_EQ(g->fillColor(), QColor(Qt::white));
    EXPECT_TRUE(g->drawsStroke());
    EXPECT_EQ(g->strokeColor(), QColor(Qt::black));
    EXPECT_EQ(g->strokeLineWidth(), 1.0f);
    EXPECT_GT(changed.count, 0);
    EXPECT_EQ(moveByX, 1);
    EXPECT_EQ(fillColorChanged, 1);
    EXPECT_EQ(windowColor, QColor(Qt::white));
}

TEST(VELM4Graphic, KnobDragsAsTable)
{
    // A drag of one knob of start to the point to, with the bounds, the knob the drag goes on with
    // and the flips expected afterwards.
    struct Case {
        QRectF start;
        int knob;
        QPointF to;
        QRectF bounds;
        int knobAfter, hFlips, vFlips;
    };
    // Knobs run 1 to 3 along the top, 4 and 5 at the sides and 6 to 8 along the bottom. In the
    // fifth row knob 1 goes to (35, 12), past the right edge at 30: x becomes 30 and the width 5,
    // the top moves to 12 and leaves a height of 18, and the drag goes on with knob 3 after one
    // horizontal flip.
    const Case cases[] = {
        // Across both opposite edges: turned inside out, both flips once.
        {{10, 10, 20, 20}, 8, {0, 5}, {0, 5, 10, 5}, 1, 1, 1},
        {{10, 10, 20, 20}, 8, {40, 50}, {10, 10, 30, 40}, 8, 0, 0},
        // The top-middle knob never changes x or width.
        {{10, 10, 20, 20}, 2, {100, 0}, {10, 0, 20, 30}, 2, 0, 0},
        {{10, 10, 20, 20}, 2, {-50, 40}, {10, 30, 20, 10}, 7, 0, 1},
        {{10, 10, 20, 20}, 1, {35, 12}, {30, 12, 5, 18}, 3, 1, 0},
        {{10, 10, 20, 20}, 5, {0, 99}, {0, 10, 10, 20}, 4, 1, 0},
    };
    for (const Case& c : cases) {
        auto g = VELM4Graphic::make<CountingRectangle>();
        g->setBounds(c.start);
        EXPECT_EQ(g->resizeByMovingKnob(c.knob, c.to), c.knobAfter);
        EXPECT_EQ(g->storedBounds(), c.bounds) << "knob " << c.knob;
        EXPECT_EQ(g->hFlips, c.hFlips);
        EXPECT_EQ(g->vFlips, c.vFlips);
    }
}

TEST(VELM4Graphic, FlipTablesMirrorKnobs)
{
    // Indexed by knob. A horizontal flip swaps 1 with 3, 4 with 5 and 6 with 8; a vertical one
    // swaps the top row with the bottom row. Knobs on the mirror axis, and 0, map to themselves.
    const int h[9] = {0, 3, 2, 1, 5, 4, 8, 7, 6}, v[9] = {0, 6, 7, 8, 4, 5, 1, 2, 3};
    for (int k = 0; k <= 8; ++k) {
        EXPECT_EQ(VELM4Graphic::flipKnob(k, true), h[k]);
        EXPECT_EQ(VELM4Graphic::flipKnob(k, false), v[k]);
    }
}

TEST(VELM4Graphic, CreationByDragSnapsAndAnswersEmptiness)
{
    struct Case {
        bool snap;
        float spacing;
        QPointF press, release;
        QRectF bounds;
        bool notEmpty;
    };
    // With a spacing of 8, the press (13, 3) snaps to (16, 0) and the release (30, 21) to (32,
    // 24), which gives the second row its size of 16 by 24.
    const Case cases[] = {
        {true, 8, {13, 3}, {13, 3}, {16, 0, 0, 0}, false}, // a click makes nothing
        {true, 8, {13, 3}, {30, 21}, {16, 0, 16, 24}, true},
        {false, 8, {13, 3}, {40, 3}, {13, 3, 27, 0}, true}, // only horizontal extent
        {false, 8, {20, 20}, {5, 10}, {5, 10, 15, 10}, true},
        {true, 0, {2.4, 2.6}, {7.2, 7.7}, {2, 3, 5, 5}, true}, // spacing raised to 1
    };
    for (const Case& c : cases) {
        GridView view;
        view.snap = c.snap;
        view.spacing = c.spacing;
        auto g = VELM4Graphic::make<VELM4Rectangle>();
        g->beginCreation(c.press, &view);
        // The halfway step must leave no trace in the result: the final bounds follow from the
        // press and the release alone.
        g->continueCreation((c.press + c.release) / 2, &view);
        g->continueCreation(c.release, &view);
        EXPECT_EQ(g->endCreation(&view), c.notEmpty);
        EXPECT_EQ(g->storedBounds(), c.bounds);
        EXPECT_GT(view.invalidations, 0);
    }
}

TEST(VELM4Graphic, DrawingBoundsAndLineWidths)
{
    struct Case {
        float width;
        bool stroke;
        double grow;
    };
    // The margin is 4 on every side until a wide stroke needs more: a width of 10 gives 7, so the
    // drawing bounds become (3, 3, 34, 34).
    const Case cases[] = {{1, false, 4}, {10, true, 7}, {1, true, 4}, {0, true, 4}};
    for (const Case& c : cases) {
        auto g = VELM4Graphic::make<VELM4Rectangle>();
        g->setBounds({10, 10, 20, 20});
        g->setStrokeLineWidth(c.width);
        // Set after the width, because setting a width can itself change this flag, as the
        // negative width below does.
        g->setDrawsStroke(c.stroke);
        EXPECT_EQ(g->drawingBounds(), QRectF(10 - c.grow, 10 - c.grow, 20 + 2 * c.grow, 20 + 2 * c.grow));
    }

    auto g = VELM4Graphic::make<VELM4Rectangle>();
    g->setStrokeLineWidth(0);
    EXPECT_TRUE(g->drawsStroke());
    EXPECT_EQ(g->strokeLineWidth(), 0.0f);
    // A negative width turns the stroke off and is stored as 0, while a width of 0 leaves the
    // stroke on.
    g->setStrokeLineWidth(-1);
    EXPECT_FALSE(g->drawsStroke());
    EXPECT_EQ(g->strokeLineWidth(), 0.0f);
}

TEST(VELM4Graphic, SettersRegisterTheirInverseOnlyOnChange)
{
    VELM4DrawDocument doc;
    auto& um = doc.undoManager();
    // Without grouping by event each registered action is a step of its own, so the counts and the
    // single undos below match up.
    um.setGroupsByEvent(false);
    auto g = VELM4Graphic::make<VELM4Rectangle>();
    doc.insertGraphic(g, 0);
    // Drops the step the insertion left, so that counting starts at zero.
    um.removeAllActions();

    const QColor red(Qt::red);
    g->setFillColor(red); // colour and the fill flag it switches on
    EXPECT_EQ(um.undoActionCount(), 2);
    g->setFillColor(red); // the same colour: nothing more
    EXPECT_EQ(um.undoActionCount(), 2);
    g->setDrawsFill(false);
    g->setFillColor(red); // unchanged colour still switches the fill on
    EXPECT_TRUE(g->drawsFill());
    EXPECT_EQ(um.undoActionCount(), 4);

    // The four steps go back in reverse: the fill switched on by the unchanged colour, the
    // explicit switch off, then the two from the first colour change.
    um.undo();
    EXPECT_FALSE(g->drawsFill());
    um.undo();
    um.undo();
    um.undo();
    EXPECT_EQ(g->fillColor(), QColor(Qt::white));
}

TEST(VELM4Graphic, DragIsOneUndoStepAndPostsWhileBoundsAreRead)
{
    VELM4DrawDocument doc;
    auto& um = doc.undoManager();
    um.setGroupsByEvent(false);
    auto g = VELM4Graphic::make<VELM4Rectangle>();
    g->setBounds({10, 10, 20, 20});
    doc.insertGraphic(g, 0);
    um.removeAllActions();

    Counter update("WaterfallBSupdate");
    // With AlwaysUpdateBSX at 0, the two reads of the bounds give one post for the whole drag; at
    // 1 they give none.
    for (int always : {0, 1}) {
        AlwaysUpdateBSX = always;
        update.count = 0;
        g->startBoundsManipulation();
        for (int i = 1; i <= 5; ++i)
            g->moveBy({1, 2});
        (void)g->bounds();
        g->stopBoundsManipulation();
        (void)g->bounds();
        EXPECT_EQ(update.count, always == 0 ? 1 : 0);
    }
    AlwaysUpdateBSX = 0;
    // Five moves of (1, 2) make (5, 10) a drag, so two drags take the origin from (10, 10) to (20,
    // 30).
    EXPECT_EQ(g->storedBounds(), QRectF(20, 30, 20, 20));
    EXPECT_EQ(um.undoActionCount(), 2); // one per drag
    um.undo();
    EXPECT_EQ(g->storedBounds(), QRectF(15, 20, 20, 20));
    um.undo();
    EXPECT_EQ(g->storedBounds(), QRectF(10, 10, 20, 20));
}

TEST(VELM4Graphic, FillColourGoesToTheAddressedWindow)
{
    auto g = VELM4Graphic::make<VELM4Rectangle>();
    windowColorBraChangedX = 0;
    graphicWindowClass = 2;
    // Addresses the window for one colour change: the setter puts this back to 0, so the second
    // colour below finds no address.
    graphicWindowClassActive = 1;
    g->setFillColor(QColor(Qt::blue));
    EXPECT_EQ(windowColor, QColor(Qt::blue));
    EXPECT_EQ(graphicWindowClassActive, 0);
    // The bar-graph window takes the shared colour at its next ticks.
    EXPECT_EQ(windowColorBraChangedX, 1);
    EXPECT_EQ(setDemoNumberBraCCount, 3);
    // Without an addressing accessor the window is not told.
    windowColorBraChangedX = 0;
    g->setFillColor(QColor(Qt::red));
    EXPECT_EQ(windowColorBraChangedX, 0);
    EXPECT_EQ(windowColor, QColor(Qt::red));
    graphicWindowClass = 0;
}

TEST(VELM4Graphic, HitsKnobsPathsAndDrawsFillThenStroke)
{
    auto c = VELM4Graphic::make<VELM4Circle>();
    c->setBounds({0, 0, 40, 40});
    EXPECT_TRUE(c->hitTest({20, 20}, false));
    EXPECT_FALSE(c->hitTest({1, 1}, false)); // outside the oval, inside the bounds
    EXPECT_TRUE(c->hitTest({1, 1}, true));   // on the top-left knob
    // The knob is centred on (40, 20): 2 points away still hits it, 3.5 points away misses.
    EXPECT_EQ(c->knobUnderPoint({40, 22}), VELM4Graphic::MiddleRightKnob);
    EXPECT_EQ(c->knobUnderPoint({43.5, 20}), VELM4Graphic::NoKnob);

    auto r = VELM4Graphic::make<VELM4Rectangle>();
    r->setBounds({10, 10, 20, 20});
    r->setFillColor(QColor(Qt::red));
    r->setStrokeColor(QColor(Qt::blue));
    r->setStrokeLineWidth(4);
    QImage img(40, 40, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    r->drawInView(p, nullptr, false);
    p.end();
    // The stroke of 4 straddles the edge at x = 10, from 8 to 12. Pixel 10 lies in its inner half,
    // which the fill covers too, so it is blue only if the stroke is drawn after the fill.
    EXPECT_EQ(img.pixelColor(20, 20), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(10, 20), QColor(Qt::blue));
    EXPECT_EQ(img.pixelColor(5, 5), QColor(Qt::white));
}

TEST(VELM4Graphic, ScriptedPositionsAreCountedForTheWindowSetUp)
{
    auto g = VELM4Graphic::make<VELM4Rectangle>();
    windowSetupActive = 0;
    g->setXPosition(100);
    g->setYPosition(110);
    g->setWidth(30);
    g->setHeight(300);
    EXPECT_EQ(g->storedBounds(), QRectF(100, 110, 30, 300));
    // One for each of the four setters called. The width and height are also left in globals of
    // their own.
    EXPECT_EQ(windowSetupActive, 4);
    EXPECT_EQ(setWidthX, 30.0f);
    EXPECT_EQ(setHeightX, 300.0f);
    windowSetupActive = 0;
}
