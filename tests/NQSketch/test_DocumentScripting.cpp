/*
 * Tests how scripts reach a drawing: through class lists, range and relative specifiers, align
 * commands and window keys. The document holds one front-to-back list, and an index within a class
 * is translated to a position in that list and back. Window keys differ: a lookup answers the
 * front graphic and records the chosen window in the graphicWindowClass globals, after which
 * setters on that graphic steer a bar-graph or waterfall window. The last two tests open real
 * windows and let the event loop carry the changes over.
 */
#include "NQSketch/DocumentModel/SketchVariables.h"
#include "NQSketch/DocumentModel/VELM4Circle.h"
#include "NQSketch/DocumentModel/VELM4DrawDocument.h"
#include "NQSketch/DocumentModel/VELM4Image.h"
#include "NQSketch/DocumentModel/VELM4Line.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "NQSketch/BrainNoteWiring.h"
#include "NQSketch/DocumentModel/VELM4Rectangle.h"
#include "NQSketch/DocumentModel/VELM4RectangleScripting.h"
#include "studio/graphs/GraphWindowsWiring.h"
#include "studio/graphs/NQ2DBarGraphView.h"
#include "studio/waterfall/NQ2DSpectrumAppController.h"
#include "studio/waterfall/NQ2DSpectrumGLView.h"
#include "platform/appkit/Window.h"
#include "tests/support/ShownWindows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <functional>

using namespace studio;

namespace {

using S = ScriptSpecifier;

template <class T>
GraphicPtr at(double x, double y, double w = 10, double h = 10)
{
    auto g = VELM4Graphic::make<T>();
    g->setBounds({x, y, w, h});
    return g;
}

// Front to back: R0 C0 R1 L0 C1 R2 I0.
struct Drawing {
    VELM4DrawDocument doc;
    GraphicPtr r0 = at<VELM4Rectangle>(0, 0), c0 = at<VELM4Circle>(10, 0), r1 = at<VELM4Rectangle>(20, 5),
               l0 = at<VELM4Line>(30, 0), c1 = at<VELM4Circle>(40, 0), r2 = at<VELM4Rectangle>(50, 8),
               i0 = at<VELM4Image>(60, 0);
    Drawing()
    {
        // The index rises with each insertion, so r0 ends in front at 0 and i0 last at 6, the
        // positions the tests below count on.
        int i = 0;
        for (const auto& g : {r0, c0, r1, l0, c1, r2, i0})
            doc.insertGraphic(g, i++);
    }
    int pos(const GraphicPtr& g) const { return doc.indexOfGraphic(g.get()); }
};

} // namespace

TEST(DocumentScripting, ClassListsKeepListOrder)
{
    Drawing d;
    EXPECT_EQ(d.doc.rectangles(), (std::vector<GraphicPtr>{d.r0, d.r1, d.r2}));
    EXPECT_EQ(d.doc.circles(), (std::vector<GraphicPtr>{d.c0, d.c1}));
    EXPECT_EQ(d.doc.lines(), (std::vector<GraphicPtr>{d.l0}));
    EXPECT_EQ(d.doc.images(), (std::vector<GraphicPtr>{d.i0}));
    EXPECT_TRUE(d.doc.textAreas().empty());
}

TEST(DocumentScripting, ListOperationsWorkInTheGraphicsList)
{
    {
        // At the count: after everything, not after the last rectangle.
        Drawing d;
        auto n = at<VELM4Rectangle>(0, 0);
        // An index equal to the class count is allowed and means append: with three rectangles,
        // index 3 gives list position 7. Placing it right after r2 would have given 6.
        EXPECT_TRUE(d.doc.insertInElements(ElementKey::Rectangles, n, 3).ok());
        EXPECT_EQ(d.pos(n), 7);
    }
    {
        Drawing d;
        auto n = at<VELM4Circle>(0, 0);
        EXPECT_TRUE(d.doc.insertInElements(ElementKey::Circles, n, 0).ok());
        EXPECT_EQ(d.pos(n), 1);
        EXPECT_EQ(d.pos(d.c0), 2);
    }
    {
        Drawing d;
        EXPECT_TRUE(d.doc.removeFromElementsAtIndex(ElementKey::Images, 0).ok());
        EXPECT_EQ(d.doc.graphics().size(), 6u);
        EXPECT_EQ(d.pos(d.i0), -1);
        EXPECT_TRUE(d.doc.removeFromElementsAtIndex(ElementKey::Circles, 1).ok());
        EXPECT_EQ(d.pos(d.c1), -1);
        EXPECT_EQ(d.pos(d.c0), 1);
    }
    {
        Drawing d;
        auto n = at<VELM4Line>(0, 0);
        // The key only finds the slot, rectangle 1 at list position 2. The replacement need not be
        // of that class; here a line goes in.
        EXPECT_TRUE(d.doc.replaceInElements(ElementKey::Rectangles, n, 1).ok());
        EXPECT_EQ(d.pos(n), 2);
        EXPECT_EQ(d.pos(d.r1), -1);
    }
    {
        // Failed lookups answer the key's message and change nothing.
        Drawing d;
        // The indexes are negative or at least one beyond the class count, since the count itself
        // is a valid place to insert: there are two circles, so 3 fails, and no text areas, so 1
        // fails.
        struct Case {
            ElementKey key;
            int index;
            const char* message;
        } cases[] = {
            {ElementKey::Circles, 3, "Could not find the given circle in the graphics."},
            {ElementKey::Lines, -1, "Could not find the given line in the graphics."},
            {ElementKey::TextAreas, 1, "Could not find the given text area in the graphics."},
            {ElementKey::Images, 5, "Could not find the given image in the graphics."},
            {ElementKey::Rectangles, 4, "Could not find the given rectangle in the graphics."},
        };
        for (const Case& c : cases) {
            auto r = d.doc.insertInElements(c.key, at<VELM4Line>(0, 0), c.index);
            EXPECT_EQ(r.errorNumber, -1719);
            EXPECT_EQ(r.message, QString::fromLatin1(c.message));
            EXPECT_FALSE(d.doc.removeFromElementsAtIndex(c.key, c.index).ok());
            EXPECT_FALSE(d.doc.replaceInElements(c.key, at<VELM4Line>(0, 0), c.index).ok());
        }
        EXPECT_EQ(d.doc.graphics().size(), 7u);
    }
}

TEST(DocumentScripting, WholeListSettersAreRefused)
{
    Drawing d;
    const std::pair<ElementKey, const char*> refused[] = {
        {ElementKey::Rectangles, "Setting 'rectangles' key is not supported."},
        {ElementKey::Circles, "Setting 'circles' key is not supported."},
        {ElementKey::Lines, "Setting 'lines' key is not supported."},
        {ElementKey::TextAreas, "Setting 'textAreas' key is not supported."},
        {ElementKey::Images, "Setting 'images' key is not supported."},
        {ElementKey::BargraphWindows, "Setting 'bargraphWindows' key is not supported."},
    };
    for (const auto& [key, text] : refused) {
        const auto r = d.doc.setElements(key, {});
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.message, QString::fromLatin1(text));
    }
    EXPECT_EQ(d.doc.graphics().size(), 7u);
    // The Graphics key does accept a whole list, and the old content goes: seven graphics become
    // one.
    EXPECT_TRUE(d.doc.setElements(ElementKey::Graphics, {d.r0}).ok());
    EXPECT_EQ(d.doc.graphics().size(), 1u);
}

TEST(DocumentScripting, LiveWindowKeysChooseTheWindow)
{
    VELM4DrawDocument empty;
    graphicWindowClass = 0;
    graphicWindowClassActive = 0;
    for (ElementKey k : {ElementKey::RawwaveWindows, ElementKey::BargraphWindows, ElementKey::WaterfallWindows,
                         ElementKey::WaterfallBSWindows}) {
        // A window key needs a graphic to answer with. An empty document has none, so the lookup
        // reports -1719 and must leave the window globals untouched.
        ScriptReply r;
        EXPECT_TRUE(empty.elements(k, &r).empty());
        EXPECT_EQ(r.errorNumber, -1719);
        EXPECT_FALSE(empty.insertInElements(k, at<VELM4Rectangle>(0, 0), 0).ok());
        EXPECT_EQ(graphicWindowClass, 0);
        EXPECT_EQ(graphicWindowClassActive, 0);
    }
    EXPECT_TRUE(empty.graphics().empty());

    Drawing d;
    const std::pair<ElementKey, int> keys[] = {{ElementKey::RawwaveWindows, 1},
                                               {ElementKey::BargraphWindows, 2},
                                               {ElementKey::WaterfallWindows, 3},
                                               {ElementKey::WaterfallBSWindows, 4}};
    for (const auto& [key, windowClass] : keys) {
        // Reading the key has side effects: the front graphic, here r0, is returned to carry the
        // window's properties, and the window class and active flag are set.
        EXPECT_EQ(d.doc.elements(key), std::vector<GraphicPtr>{d.r0});
        EXPECT_EQ(graphicWindowClass, windowClass);
        EXPECT_EQ(graphicWindowClassActive, 1);
    }
    // This lookup also clears a pending colour change, so code that sets a colour must fetch the
    // element first.
    fillColorChanged = 1;
    d.doc.elements(ElementKey::BargraphWindows);
    EXPECT_EQ(fillColorChanged, 0);
    graphicWindowClass = 0;
    graphicWindowClassActive = 0;
}

TEST(DocumentScripting, RangeAndRelativeSpecifiers)
{
    Drawing d;
    // From the second rectangle (position 2) back to the first circle (1).
    auto range = S::range(ElementKey::Graphics, S::at(ElementKey::Rectangles, 1), S::at(ElementKey::Circles, 0));
    EXPECT_EQ(d.doc.indicesOfObjectsByEvaluatingObjectSpecifier(*range), (std::vector<int>{1, 2}));
    auto rects = S::range(ElementKey::Rectangles, S::at(ElementKey::Circles, 0), S::at(ElementKey::Images, 0));
    // Results index the key's own class, not the whole list. Between positions 1 and 6 lie the
    // rectangles at 2 and 5, which are rectangles 1 and 2.
    EXPECT_EQ(d.doc.indicesOfObjectsByEvaluatingObjectSpecifier(*rects), (std::vector<int>{1, 2}));
    auto openEnd = S::range(ElementKey::Circles, S::at(ElementKey::Rectangles, 1), nullptr);
    // With no end given the range runs to the last graphic: from position 2 onward only c1, at 4,
    // is a circle, and it is circle 1.
    EXPECT_EQ(d.doc.indicesOfObjectsByEvaluatingObjectSpecifier(*openEnd), (std::vector<int>{1}));
    // No value, as opposed to an empty list, means the specifier could not be evaluated: both ends
    // missing, an end that is not found, or a window key.
    EXPECT_FALSE(d.doc.indicesOfObjectsByEvaluatingObjectSpecifier(*S::range(ElementKey::Graphics, nullptr, nullptr)));
    EXPECT_FALSE(d.doc.indicesOfObjectsByEvaluatingObjectSpecifier(
        *S::range(ElementKey::Graphics, S::at(ElementKey::Circles, 9), nullptr)));
    EXPECT_FALSE(d.doc.indicesOfObjectsByEvaluatingObjectSpecifier(
        *S::range(ElementKey::BargraphWindows, S::at(ElementKey::Circles, 0), nullptr)));

    // A relative specifier picks the nearest graphic of the key's class on the given side of the
    // base. After c0 at position 1 the next rectangle is r1 at 2, so the answer is rectangle 1;
    // after the last rectangle there is none and the list is empty.
    struct Case {
        ElementKey key;
        S::Position where;
        std::shared_ptr<S> base;
        std::vector<int> want;
    } cases[] = {
        {ElementKey::Rectangles, S::After, S::at(ElementKey::Circles, 0), {1}},
        {ElementKey::Rectangles, S::After, S::at(ElementKey::Circles, 1), {2}},
        {ElementKey::Rectangles, S::After, S::at(ElementKey::Rectangles, 2), {}},
        {ElementKey::Rectangles, S::Before, S::at(ElementKey::Circles, 0), {0}},
        {ElementKey::Graphics, S::After, S::at(ElementKey::Lines, 0), {4}},
        {ElementKey::Images, S::Before, S::at(ElementKey::Images, 0), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(d.doc.indicesOfObjectsByEvaluatingObjectSpecifier(*S::relative(c.key, c.where, c.base)), c.want);
    EXPECT_FALSE(d.doc.indicesOfObjectsByEvaluatingObjectSpecifier(
        *S::relative(ElementKey::Rectangles, S::After, S::at(ElementKey::TextAreas, 0))));

    VELM4DrawDocument empty;
    // An empty document answers an empty list even though the base circle cannot be found, which
    // in a filled document gives no value.
    EXPECT_EQ(empty.indicesOfObjectsByEvaluatingObjectSpecifier(
                  *S::relative(ElementKey::Rectangles, S::After, S::at(ElementKey::Circles, 0))),
              std::vector<int>{});
}

TEST(DocumentScripting, AlignToTheCollectedBounds)
{
    // The joint bounds run from (10, 20) to (70, 70). Right alignment puts a at 70 - 10 = 60.
    // Horizontal centring uses x 40, so a starts at 40 - 5 = 35 and b at 40 - 15 = 25; vertical
    // centring uses y 45, giving 40 and 35. Sizes do not change.
    struct Case {
        const char* edge;
        QRectF a, b; // after, for a at (10, 20, 10, 10) and b at (40, 50, 30, 20)
    } cases[] = {
        {"left", {10, 20, 10, 10}, {10, 50, 30, 20}},  {"righ", {60, 20, 10, 10}, {40, 50, 30, 20}},
        {"top ", {10, 20, 10, 10}, {40, 20, 30, 20}},  {"bott", {10, 60, 10, 10}, {40, 50, 30, 20}},
        {"horc", {35, 20, 10, 10}, {25, 50, 30, 20}},  {"verc", {10, 40, 10, 10}, {40, 35, 30, 20}},
    };
    for (const Case& c : cases) {
        VELM4DrawDocument doc;
        auto a = at<VELM4Rectangle>(10, 20), b = at<VELM4Circle>(40, 50, 30, 20);
        doc.insertGraphic(a, 0);
        doc.insertGraphic(b, 1);
        // Builds a five-character array, terminator included, like the literals passed to fourCC
        // below; edge itself is just a pointer.
        const char code[5] = {c.edge[0], c.edge[1], c.edge[2], c.edge[3], 0};
        ScriptReply r;
        auto got = doc.alignGraphics({S::range(ElementKey::Graphics, S::at(ElementKey::Graphics, 0), nullptr)},
                                     fourCC(code), &r);
        EXPECT_TRUE(r.ok());
        EXPECT_EQ(got.size(), 2u);
        EXPECT_EQ(a->bounds(), c.a) << c.edge;
        EXPECT_EQ(b->bounds(), c.b) << c.edge;
    }

    // A graphic already in place is not set again (no undo step of its own).
    VELM4DrawDocument doc;
    auto a = at<VELM4Rectangle>(10, 20), b = at<VELM4Rectangle>(40, 50), c = at<VELM4Rectangle>(70, 20);
    for (const auto& g : {a, b, c})
        doc.insertGraphic(g, int(doc.graphics().size()));
    // Drops the steps recorded by the inserts, so the count afterwards belongs to the alignment.
    doc.undoManager().removeAllActions();
    // The common top is 20, where a and c already lie; b alone moves, from 50, and leaves one
    // step.
    doc.alignGraphics({S::at(ElementKey::Rectangles, 0), S::at(ElementKey::Rectangles, 1),
                       S::at(ElementKey::Rectangles, 2)},
                      fourCC("top "));
    EXPECT_EQ(b->bounds().y(), 20);
    EXPECT_EQ(doc.undoManager().undoActionCount(), 1);

    ScriptReply r;
    // An unknown edge code is an error but a missing one is not. The second call gets the same
    // reply object and must overwrite the -1700.
    doc.alignGraphics({S::at(ElementKey::Rectangles, 1)}, fourCC("midl"), &r);
    EXPECT_EQ(r.errorNumber, -1700);
    doc.alignGraphics({S::at(ElementKey::Rectangles, 1)}, std::nullopt, &r);
    EXPECT_TRUE(r.ok());
}

// Through the bar-graph element: position and size frame the window opened
// by inserting an element (held to the window's least size), and a fill
// colour becomes its background.
TEST(DocumentScripting, BargraphElementFramesAndColoursTheWindow)
{
    wireGraphWindows(); // as the bundle does at load
    VELM4DrawDocument doc;
    doc.insertGraphic(at<VELM4Rectangle>(5, 5), 0);
    windowSetupActive = 0;
    // Looked up afresh for each change, as the lookup also selects the bar-graph window for the
    // setter that follows.
    auto element = [&] { return doc.elements(ElementKey::BargraphWindows).front(); };
    // Set before the window exists; the frame values are kept and applied when the insert opens
    // it.
    element()->setXPosition(120);
    element()->setYPosition(90);
    element()->setWidth(30);
    element()->setHeight(300);
    // Index 1 equals the count, so the rectangle is also appended to the drawing while the window
    // opens.
    ASSERT_TRUE(doc.insertInElements(ElementKey::BargraphWindows, at<VELM4Rectangle>(0, 0), 1).ok());
    EXPECT_EQ(doc.graphics().size(), 2u);
    QWidget* shown = velmtest::shownWindow(QStringLiteral("Bar Graph"));
    ASSERT_NE(shown, nullptr);
    const platform::appkit::Rect frame = platform::appkit::frameOf(shown);
    // Narrower than the window's least size, to which the frame is held;
    // the height asked is above it and taken as it is.
    EXPECT_EQ(frame.width, shown->minimumWidth());
    EXPECT_GT(frame.width, 50);
    EXPECT_EQ(frame.height, 300);

    // The colour reaches the view through the event loop. The result of the wait is dropped
    // because the checks after it fail anyway on a timeout.
    element()->setFillColor(QColor(0, 200, 0));
    (void)QTest::qWaitFor([&] {
        const auto views = shown->findChildren<NQ2DBarGraphView*>();
        return !views.isEmpty() && views.front()->backgroundColorValue() == QColor(0, 200, 0);
    }, 60000);
    const auto views = shown->findChildren<NQ2DBarGraphView*>();
    ASSERT_FALSE(views.isEmpty());
    EXPECT_EQ(views.front()->backgroundColorValue(), QColor(0, 200, 0));
    const QImage shot = views.front()->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // A corner pixel of the ground (drawn lightened), formerly the default grey.
    const QColor corner = shot.pixelColor(shot.width() - 2, 1);
    // A grey has equal channels and so a difference of 0; a margin is used because the lightened
    // colour is not exactly (0, 200, 0).
    EXPECT_GT(corner.green() - corner.red(), 60);
    EXPECT_GT(corner.green() - corner.blue(), 60);
    shown->close();
    graphicWindowClass = 0;
    graphicWindowClassActive = 0;
}

TEST(DocumentScripting, WaterfallElementDrivesTheOpenWaterfallWindow)
{
    wireBrainNoteWindows(); // as the bundle does at load
    auto& shared = NQ2DSpectrumAppController::sharedNQ2DSpectrumAppController();
    for (int i = 0; i < 3; ++i)
        shared.timerUpdateX(); // the start-up requests run out
    DeviceConfig = 3;
    QWidget* window = NQ2DSpectrumAppController::openWindow(nullptr);
    ASSERT_NE(window, nullptr);
    // Found by object name as a plain QObject and then cast, so null covers both a missing child
    // and one of another type.
    auto* controller = dynamic_cast<NQ2DSpectrumAppController*>(window->findChild<QObject*>("NQ2DSpectrumAppController"));
    ASSERT_NE(controller, nullptr);
    VELM4DrawDocument doc;
    doc.insertGraphic(at<VELM4Rectangle>(5, 5), 0);
    auto element = [&] { return doc.elements(ElementKey::WaterfallWindows).front(); };
    // The window's ticks carry the element's changes over.
    auto settle = [](const std::function<bool()>& done) { (void)QTest::qWaitFor(done, 60000); };

    // Channel 2: the window's next frame shows display 3 and its pop-up follows.
    ASSERT_TRUE(boxscripting::setBrainChannel(*element(), boxscripting::kCh2).ok());
    // Waits for the view and the pop-up together, as one may follow before the other, and returns
    // as soon as both hold or after 60 seconds.
    settle([&] { return controller->shownView()->shapeChange == 3 && controller->popupselectX == 3; });
    EXPECT_EQ(controller->shownView()->shapeChange, 3);
    EXPECT_EQ(controller->popupselectX, 3);
    // The full view.
    ASSERT_TRUE(boxscripting::setView(*element(), boxscripting::kViewFull).ok());
    settle([&] { return controller->shownView() == controller->_gl2View && !controller->_gl2View->isHidden(); });
    EXPECT_EQ(controller->shownView(), controller->_gl2View);
    EXPECT_FALSE(controller->_gl2View->isHidden());

    // A fill colour through the element becomes the view's ground.
    element()->setFillColor(QColor(0, 200, 0));
    // The match is exact, unlike for the bar graph, whose ground is drawn lightened. A new frame
    // is grabbed on each poll, since the colour shows only once the view has taken it over.
    settle([&] { return controller->shownView()->grabFramebuffer().pixelColor(2, 2) == QColor(0, 200, 0); });
    const QImage shot = controller->shownView()->grabFramebuffer();
    ASSERT_FALSE(shot.isNull());
    const QColor corner = shot.pixelColor(2, 2);
    EXPECT_EQ(corner, QColor(0, 200, 0));
    window->close();
    QApplication::processEvents();
    graphicWindowClass = 0;
    graphicWindowClassActive = 0;
    DeviceConfig = 1;
}
