#include "NQSerialFFT/BackupFiles.h"
#include "NQSketch/DocumentModel/BrainNoteSaveFlags.h"
#include "NQSketch/DocumentModel/GraphicValues.h"
#include "NQSketch/DocumentModel/SketchVariables.h"
#include "NQSketch/DocumentModel/VELM4DrawDocument.h"
#include "NQSketch/DocumentModel/VELM4Circle.h"
#include "NQSketch/DocumentModel/VELM4Image.h"
#include "NQSketch/DocumentModel/VELM4Line.h"
#include "NQSketch/DocumentModel/VELM4Rectangle.h"
#include "NQSketch/DocumentModel/VELM4TextArea.h"
#include "NQSketch/VELM4DrawGrid.h"
#include "NQSketch/VELM4GraphicView.h"
#include "NQSketch/VELM4InspectorController.h"
#include "platform/appkit/Alert.h"
#include "platform/appkit/RulerView.h"
#include "platform/foundation/NotificationCenter.h"
#include "studio/shell/NQAppController.h"
#include "studio/analysis/NQFFT.h"
#include "studio/waterfall/NQ3DSpectrumDecorations.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>
#include <cstring>
#include <set>
#include <functional>
#include <QBackingStore>
#include <QPainter>
#include <QTest>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QMimeData>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <QUrl>

using namespace studio;

namespace {

// The document tells the canvas what to redraw, as its window does.
struct Window : VELM4DrawDocumentWindow {
    VELM4GraphicView* canvas = nullptr;
    void invalidateGraphic(VELM4Graphic* g) override { canvas->invalidateGraphic(g); }
    void invalidateRect(const QRectF& r) override { canvas->setNeedsDisplayInRect(r); }
    void graphicsMovedBy(const QRectF& r, QPointF by, bool everything) override { canvas->drawingMoved(r, by, everything); }
};

struct CountingCanvas : VELM4GraphicView {
    int paints = 0;
    QRegion painted;
    void paintEvent(QPaintEvent* e) override
    {
        ++paints;
        painted += e->region();
        VELM4GraphicView::paintEvent(e);
    }
};

// The alerts `act` shows, recorded rather than shown.
template <class Act>
std::vector<platform::appkit::RecordedAlert> alertsOf(Act&& act)
{
    platform::appkit::setAlertRecordMode(true);
    platform::appkit::clearRecordedAlerts();
    act();
    auto alerts = platform::appkit::recordedAlerts();
    platform::appkit::setAlertRecordMode(false);
    return alerts;
}

// The drawing as a note's file keeps it reads again whole: all `count`
// graphics, none left out.
::testing::AssertionResult reopensWhole(const VELM4DrawDocument& d, std::size_t count)
{
    const auto dict = VELM4DrawDocument::drawDocumentDictionaryFromData(d.drawDocumentDataForGraphics(d.graphics()));
    if (!dict)
        return ::testing::AssertionFailure() << "the saved drawing does not read";
    GraphicLoadReport report;
    const std::size_t read = VELM4DrawDocument::graphicsFromDrawDocumentDictionary(*dict, &report).size();
    if (read != count)
        return ::testing::AssertionFailure() << read << " graphics read again, not " << count;
    if (!report.leftOut.isEmpty())
        return ::testing::AssertionFailure() << "left out: " << report.leftOut.join(", ").toStdString();
    return ::testing::AssertionSuccess();
}

// The part of a note's page the graphic's drawing covers, in pages.
double pagesOf(const VELM4Graphic& g)
{
    const QSizeF page = VELM4DrawDocument::defaultDocumentSize();
    const QRectF r = g.drawingBounds().intersected(QRectF(QPointF(), page));
    return r.width() * r.height() / (page.width() * page.height());
}

class Canvas : public ::testing::Test {
protected:
    VELM4DrawDocument doc;
    Window window;
    CountingCanvas canvas;

    void SetUp() override
    {
        canvasLinks() = {};
        window.canvas = &canvas;
        doc.addWindowController(&window);
        canvas.setDrawDocument(&doc);
        canvas.resize(400, 400);
        isMovingObject = moveByX = numZ = 0;
    }
    void TearDown() override
    {
        canvasLinks() = {};
        doc.removeWindowController(&window);
    }
    // Graphics at (x, 10, 20, 20), front-most first as given.
    std::vector<GraphicPtr> add(std::initializer_list<double> xs)
    {
        std::vector<GraphicPtr> out;
        for (double x : xs) {
            auto g = VELM4Graphic::make<VELM4Rectangle>();
            g->setBounds({x, 10, 20, 20});
            doc.insertGraphic(g, int(doc.graphics().size()));
            out.push_back(g);
        }
        doc.undoManager().removeAllActions();
        return out;
    }
    void click(QPointF p, Qt::KeyboardModifiers mods = {})
    {
        QTest::mousePress(&canvas, Qt::LeftButton, mods, p.toPoint());
        QTest::mouseRelease(&canvas, Qt::LeftButton, mods, p.toPoint());
    }
    void dragFromTo(QPoint a, QPoint b)
    {
        QTest::mousePress(&canvas, Qt::LeftButton, {}, a);
        QMouseEvent move(QEvent::MouseMove, QPointF(b), canvas.mapToGlobal(QPointF(b)), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(&canvas, &move);
        QTest::mouseRelease(&canvas, Qt::LeftButton, {}, b);
    }
    void paint()
    {
        QImage img(400, 400, QImage::Format_ARGB32);
        QPainter p(&img);
        canvas.drawRect(p, QRectF(0, 0, 400, 400));
    }
    // An empty text at bounds, in front of one that holds all the characters
    // the note holds but `leaving`, placed where the canvas never draws it
    // (laying it out is not what these tests are about).
    std::shared_ptr<VELM4TextArea> emptyTextInANearlyFullNote(int leaving, const QRectF& bounds)
    {
        auto full = VELM4Graphic::make<VELM4TextArea>();
        full->setBounds({10, 20000, 300, 100});
        full->setContents(QString(kMaxTextCharacters - leaving, QLatin1Char('W')));
        auto text = VELM4Graphic::make<VELM4TextArea>();
        text->setBounds(bounds);
        doc.insertGraphic(full, 0);
        doc.insertGraphic(text, 0);
        return text;
    }
};

} // namespace

TEST(CanvasGrid, LinesEverySpacingFromTheOrigin)
{
    struct Case {
        double spacing, from, to;
        std::vector<double> lines;
    };
    const Case cases[] = {
        {8, 0, 20, {0, 8, 16}},
        {8, 3, 17, {8, 16}},
        {10, -5, 10, {0, 10}},
        {0, 0, 3, {0, 1, 2, 3}}, // spacing raised to 1
    };
    for (const Case& c : cases)
        EXPECT_EQ(gridLinePositions(c.spacing, 0, c.from, c.to), c.lines);
}

TEST_F(Canvas, DrawsBackToFrontAndPassesEveryBoxToTheInspector)
{
    auto gs = add({10, 100, 200});
    std::vector<std::pair<int, double>> boxes;
    canvasLinks().setBrainSWrect = [&](const QRectF& r, int k, int source) {
        boxes.push_back({k, r.x()});
        EXPECT_EQ(source, 4);
    };
    canvas.setDemoNumber(5);
    paint();
    const std::vector<std::pair<int, double>> expected = {{0, 200}, {1, 100}, {2, 10}};
    EXPECT_EQ(boxes, expected);
    boxes.clear();
    canvas.setDemoNumber(0);
    paint();
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Canvas, BarGraphLayersUnderTheDrawing)
{
    for (int i = 0; i < 128; ++i)
        NQFFT::sharedNQFFT().putcomplexDoubleToBuffer(0, i, 0.5);
    auto lowerLayerDrawn = [&](int showFrequencyTime) {
        canvas.setShowFrequencyTime(showFrequencyTime);
        QImage img(500, 560, QImage::Format_ARGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        canvas.drawRect(p, QRectF(0, 0, 500, 560));
        for (int x = 41; x < 480; ++x)
            if (img.pixelColor(x, 537) != QColor(Qt::white))
                return true;
        return false;
    };
    canvas.setDemoNumber(1);
    EXPECT_FALSE(lowerLayerDrawn(0)); // two layers only
    EXPECT_TRUE(lowerLayerDrawn(1));
    canvas.setDemoNumber(0);
    EXPECT_FALSE(lowerLayerDrawn(1)); // no source: no underlay
}

TEST_F(Canvas, SelectedSwitchAnnouncements)
{
    for (int i = 0; i < 12; ++i) {
        auto g = VELM4Graphic::make<VELM4Rectangle>();
        g->setBounds({30.0 * i, 10, 20, 20});
        doc.insertGraphic(g, 0);
    }
    std::vector<int> said;
    canvasLinks().setBrainSWCH = [&](int n) { said.push_back(n); };
    canvas.setDemoNumber(2);
    canvas.show();
    canvas.activateWindow();
    if (!QTest::qWaitForWindowActive(&canvas))
        GTEST_SKIP() << "no active window on this display";
    const auto& list = doc.graphics();
    auto atPosition = [&](int k) { return list[list.size() - 1 - std::size_t(k)].get(); };

    // Position 9 is announced as switch 7.
    canvas.selectGraphic(atPosition(9));
    moveByX = 0;
    paint();
    EXPECT_EQ(numZ, 7);
    canvas.clearSelection();

    // Position 3: numZ becomes 3; the next unselected graphic announces it,
    // unless a graphic changed since (then only the change flag drops).
    numZ = 0;
    said.clear();
    BSCHXX = 0;
    canvas.selectGraphic(atPosition(3));
    moveByX = 1;
    paint();
    EXPECT_EQ(numZ, 3);
    EXPECT_TRUE(said.empty());
    EXPECT_EQ(moveByX, 0);
    numZ = 0;
    paint();
    EXPECT_EQ(said, std::vector<int>{3});
    // The waterfall flashes switch 3 of source 1, then is told the flash of
    // the switch before is over.
    EXPECT_EQ(BrainCHXX, 1);
    EXPECT_EQ(OffFlashBS, 1);

    // The back-most graphic while numZ is 0: nothing.
    canvas.clearSelection();
    numZ = 0;
    said.clear();
    canvas.selectGraphic(atPosition(0));
    paint();
    EXPECT_TRUE(said.empty());

    // Another window in front: nothing is announced, every box still goes
    // to the inspector.
    QWidget other;
    other.show();
    other.activateWindow();
    if (!QTest::qWaitForWindowActive(&other))
        return;
    int boxes = 0;
    canvasLinks().setBrainSWrect = [&](const QRectF&, int, int) { ++boxes; };
    canvas.clearSelection();
    canvas.selectGraphic(atPosition(3));
    numZ = 0;
    moveByX = 0;
    paint();
    EXPECT_EQ(numZ, 0);
    EXPECT_TRUE(said.empty());
    EXPECT_EQ(boxes, 12);
}

TEST_F(Canvas, ClicksSelectExtendAndRubberband)
{
    auto gs = add({10, 100});
    click({20, 20});
    EXPECT_EQ(canvas.selectedGraphics(), std::vector<GraphicPtr>{gs[0]});
    click({110, 20}, Qt::ShiftModifier); // adds
    EXPECT_EQ(canvas.selectedGraphics().size(), 2u);
    click({20, 20}, Qt::ShiftModifier); // removes, no move
    EXPECT_EQ(canvas.selectedGraphics(), std::vector<GraphicPtr>{gs[1]});
    click({300, 300}); // empty canvas: clears, a band without a move selects nothing
    EXPECT_TRUE(canvas.selectedGraphics().empty());

    dragFromTo({1, 1}, {60, 60}); // a band over the first (QTest takes (0, 0) as the centre)
    EXPECT_EQ(canvas.selectedGraphics(), std::vector<GraphicPtr>{gs[0]});
    canvas.selectAll();
    // An Alt band deselects what it touches (Alt stands for the Option key;
    // Shift keeps the selection the press would otherwise clear).
    const auto mods = Qt::AltModifier | Qt::ShiftModifier;
    QTest::mousePress(&canvas, Qt::LeftButton, mods, QPoint(1, 1));
    QMouseEvent move(QEvent::MouseMove, QPointF(60, 60), canvas.mapToGlobal(QPointF(60, 60)), Qt::NoButton,
                     Qt::LeftButton, mods);
    QApplication::sendEvent(&canvas, &move);
    QTest::mouseRelease(&canvas, Qt::LeftButton, mods, QPoint(60, 60));
    EXPECT_EQ(canvas.selectedGraphics(), std::vector<GraphicPtr>{gs[1]});
    EXPECT_EQ(mouseDownX, 0);
}

TEST_F(Canvas, MovesPassTheThresholdSnapAndAreOneStep)
{
    struct Case {
        bool snap;
        QPoint to;
        QRectF bounds;
        bool step;
    };
    const Case cases[] = {
        {false, {21, 21}, {10, 10, 20, 20}, false}, // under 2 points: nothing
        {false, {35, 28}, {25, 18, 20, 20}, true},
        {true, {35, 28}, {24, 16, 20, 20}, true},   // the corner lands on the grid
        {false, {20, 20}, {10, 10, 20, 20}, true}, // there and back: a move to the same place
    };
    for (const Case& c : cases) {
        auto gs = add({10});
        canvas.setSnapsToGrid(c.snap);
        QTest::mousePress(&canvas, Qt::LeftButton, {}, QPoint(20, 20));
        for (QPoint p : {QPoint(30, 30), c.to}) {
            if (c.to == QPoint(21, 21))
                p = c.to;
            QMouseEvent move(QEvent::MouseMove, QPointF(p), canvas.mapToGlobal(QPointF(p)), Qt::NoButton,
                             Qt::LeftButton, {});
            QApplication::sendEvent(&canvas, &move);
        }
        QTest::mouseRelease(&canvas, Qt::LeftButton, {}, c.to);
        EXPECT_EQ(gs[0]->storedBounds(), c.bounds);
        EXPECT_EQ(isMovingObject, 0); // also after a drag that came back
        EXPECT_EQ(doc.undoManager().undoActionName(), c.step ? QStringLiteral("Move") : QStringLiteral("Selection Change"));
        doc.removeGraphic(gs[0].get());
        canvas.clearSelection();
        doc.undoManager().removeAllActions();
    }
}

TEST_F(Canvas, SelectionUndo)
{
    auto gs = add({10, 100});
    doc.undoManager().setGroupsByEvent(false);
    canvas.selectGraphic(gs[0].get());
    canvas.selectGraphic(gs[0].get()); // already selected: nothing
    EXPECT_EQ(doc.undoManager().undoActionCount(), 1);
    EXPECT_EQ(doc.undoManager().undoActionName(), QStringLiteral("Selection Change"));
    doc.undoManager().undo();
    EXPECT_TRUE(canvas.selectedGraphics().empty());

    canvas.selectGraphic(gs[0].get());
    canvas.selectGraphic(gs[1].get());
    doc.undoManager().removeAllActions();
    doc.undoManager().beginUndoGrouping();
    canvas.clearSelection();
    doc.undoManager().endUndoGrouping();
    doc.undoManager().undo();
    EXPECT_EQ(canvas.selectedGraphics().size(), 2u);
}

// Select All, a clear and a paste's selection of thousands are each one
// change: one step that undo and redo take back whole, in the selection's
// order, and one notice of the change; what the document does not hold is
// not selected.
TEST_F(Canvas, SelectingThousandsIsOneStepAndOneNotice)
{
    std::vector<GraphicPtr> list;
    for (int i = 0; i < 3000; ++i) {
        auto g = VELM4Graphic::make<VELM4Rectangle>();
        g->setBounds({double(i % 300), double(i / 300 * 25), 20, 20});
        list.push_back(g);
    }
    doc.insertGraphics(list, 0);
    auto& um = doc.undoManager();
    um.setGroupsByEvent(false);
    um.removeAllActions();
    int notices = 0;
    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    center.addObserver("VELM4GraphicViewSelectionDidChange", [&] { ++notices; }, &notices);
    const auto ids = [&](const std::vector<GraphicPtr>& v) {
        std::vector<const VELM4Graphic*> out;
        for (const GraphicPtr& g : v)
            out.push_back(g.get());
        return out;
    };
    struct Case {
        const char* name;
        std::function<void()> act;
        std::vector<const VELM4Graphic*> selectedAfter;
    };
    const auto inOrder = ids(list);
    const std::vector<const VELM4Graphic*> reversed(inOrder.rbegin(), inOrder.rend());
    const Case cases[] = {
        {"select all", [&] { canvas.selectAll(); }, inOrder},
        {"clear", [&] { canvas.clearSelection(); }, {}},
        {"select a list, held or not", [&] {
             auto stranger = VELM4Graphic::make<VELM4Rectangle>();
             std::vector<GraphicPtr> some(list.rbegin(), list.rend());
             some.insert(some.begin() + 5, stranger);
             canvas.selectGraphics(some);
         }, reversed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = ids(canvas.selectedGraphics());
        notices = 0;
        c.act();
        EXPECT_EQ(notices, 1);
        EXPECT_EQ(ids(canvas.selectedGraphics()), c.selectedAfter);
        EXPECT_EQ(um.undoGroupCount(), 1);
        EXPECT_EQ(um.undoActionName(), QStringLiteral("Selection Change"));
        um.undo();
        const auto undone = ids(canvas.selectedGraphics());
        EXPECT_EQ(std::set<const VELM4Graphic*>(undone.begin(), undone.end()),
                  std::set<const VELM4Graphic*>(before.begin(), before.end()));
        um.redo();
        EXPECT_EQ(ids(canvas.selectedGraphics()), c.selectedAfter);
        um.removeAllActions();
    }
    center.removeObserversOf(&notices);
    canvas.clearSelection();
}

// Thousands selected and pasted: the keys undo and redo the paste whole,
// with the selection around it, and the selection's order is the drawing's.
TEST_F(Canvas, UndoAndRedoKeysTakeBackAPasteOfThousands)
{
    const auto boxes = add({10, 40, 70, 100});
    canvas.selectGraphic(boxes[2].get());
    canvas.selectGraphic(boxes[0].get());
    canvas.selectGraphic(boxes[3].get());
    const auto ordered = canvas.orderedSelectedGraphics();
    EXPECT_EQ(ordered, (std::vector<GraphicPtr>{boxes[0], boxes[2], boxes[3]}));
    canvas.selectAll();
    canvas.copy();
    for (int round = 0; round < 10; ++round) // 4096 boxes
        canvas.paste(), canvas.selectAll(), canvas.copy();
    doc.undoManager().removeAllActions();
    const std::vector<GraphicPtr> before = doc.graphics();
    ASSERT_EQ(before.size(), 4096u);

    doc.undoManager().setGroupsByEvent(false);
    doc.undoManager().beginUndoGrouping();
    canvas.paste();
    doc.undoManager().endUndoGrouping();
    ASSERT_EQ(doc.graphics().size(), 8192u);
    const std::vector<GraphicPtr> pasted(doc.graphics().begin(), doc.graphics().begin() + 4096);
    EXPECT_EQ(canvas.orderedSelectedGraphics(), pasted);

    QTest::keyClick(&canvas, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(doc.graphics(), before);
    EXPECT_EQ(canvas.orderedSelectedGraphics(), before); // the boxes selected before the paste
    for (const GraphicPtr& g : pasted)
        EXPECT_FALSE(canvas.graphicIsSelected(g.get()));

    QTest::keyClick(&canvas, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(doc.graphics().size(), 8192u);
    EXPECT_TRUE(std::equal(pasted.begin(), pasted.end(), doc.graphics().begin()));
    EXPECT_EQ(canvas.orderedSelectedGraphics(), pasted);
}

TEST_F(Canvas, CreatesWithThePaletteToolAndResizesByKnob)
{
    canvasLinks().currentGraphicClass = [] { return QStringLiteral("VELM4Rectangle"); };
    dragFromTo({40, 40}, {90, 70});
    ASSERT_EQ(doc.graphics().size(), 1u);
    EXPECT_EQ(doc.graphics()[0]->storedBounds(), QRectF(40, 40, 50, 30));
    EXPECT_EQ(canvas.selectedGraphics().size(), 1u);
    EXPECT_EQ(doc.undoManager().undoActionName(), QStringLiteral("Create Rectangle"));
    click({200, 200}); // a click makes nothing
    EXPECT_EQ(doc.graphics().size(), 1u);

    canvasLinks().currentGraphicClass = nullptr;
    click({60, 50});
    dragFromTo({90, 70}, {120, 100}); // the bottom-right knob
    EXPECT_EQ(doc.graphics()[0]->storedBounds(), QRectF(40, 40, 80, 60));
    EXPECT_EQ(doc.undoManager().undoActionName(), QStringLiteral("Resize"));
}

// Near the page coverage a note opens, a knob drag that would take the
// drawing past it goes back, and a box drawn past it is not made; both say so.
TEST_F(Canvas, ResizesAndNewBoxesStayWithinThePageCoverageANoteOpens)
{
    const QSizeF page = VELM4DrawDocument::defaultDocumentSize();
    std::vector<GraphicPtr> many;
    for (int i = 0; i < int(kMaxCoveredPages) - 1; ++i) {
        auto g = VELM4Graphic::make<VELM4Rectangle>();
        g->setBounds({0, 0, page.width(), page.height()});
        many.push_back(g);
    }
    auto most = VELM4Graphic::make<VELM4Rectangle>();
    most->setBounds({0, 0, page.width(), page.height() * 0.7});
    many.push_back(most);
    auto small = VELM4Graphic::make<VELM4Rectangle>();
    small->setBounds({40, 40, 50, 30});
    many.insert(many.begin(), small);
    doc.setGraphics(many);
    doc.undoManager().removeAllActions();
    const auto alerts = alertsOf([&] {
        click({60, 50});
        dragFromTo({90, 70}, {390, 390}); // the bottom-right knob
        EXPECT_EQ(small->storedBounds(), QRectF(40, 40, 50, 30));
        EXPECT_NE(doc.undoManager().undoActionName(), QStringLiteral("Resize"));
        dragFromTo({90, 70}, {100, 80}); // a little is room enough
        EXPECT_EQ(small->storedBounds(), QRectF(40, 40, 60, 40));

        canvasLinks().currentGraphicClass = [] { return QStringLiteral("VELM4Rectangle"); };
        dragFromTo({10, 10}, {390, 390});
        canvasLinks().currentGraphicClass = nullptr;
    });
    EXPECT_EQ(doc.graphics().size(), many.size());
    ASSERT_EQ(alerts.size(), 2u);
    const QString why = QStringLiteral("A Brain Note holds no more: graphics covering the page more than 256 times over.");
    EXPECT_EQ(alerts[0].title, QStringLiteral("The graphic was not resized."));
    EXPECT_EQ(alerts[0].message, why);
    EXPECT_EQ(alerts[1].title, QStringLiteral("The graphic was not made."));
    EXPECT_EQ(alerts[1].message, why);
    EXPECT_TRUE(reopensWhole(doc, many.size()));
}

// Every command that sets sizes keeps the drawing within what a note opens,
// as drawing a box and dragging a knob do: past it nothing changes, no step
// is named and the user is told why.
TEST_F(Canvas, SizesSetByCommandsStayWithinWhatANoteOpens)
{
    const QSizeF page = VELM4DrawDocument::defaultDocumentSize();
    struct Case {
        const char* name;
        double room;
        QRectF small;
        std::function<void(VELM4GraphicView&, VELM4Graphic& big, VELM4Graphic& small)> act;
        const char* why; // a message starting so; empty: done
    };
    auto inspector = [](const QRectF& r) {
        return [r](VELM4GraphicView& v, VELM4Graphic&, VELM4Graphic& small) {
            v.clearSelection();
            v.selectGraphic(&small);
            auto& ins = VELM4InspectorController::sharedInspectorController();
            ins.window(); // its fields
            ins.setInspectedGraphicView(&v);
            const double values[4] = {r.x(), r.y(), r.width(), r.height()};
            for (int i = 0; i < 4; ++i)
                ins.boundsField(i)->setText(QString::number(values[i]));
            ins.dimensionTextFieldAction();
        };
    };
    auto align = [](VELM4GraphicView::Align how) {
        return [how](VELM4GraphicView& v, VELM4Graphic& big, VELM4Graphic& small) {
            v.clearSelection();
            v.selectGraphic(&big); // the reference
            v.selectGraphic(&small);
            v.align(how);
        };
    };
    auto grid = [](float spacing) {
        return [spacing](VELM4GraphicView& v, VELM4Graphic&, VELM4Graphic& small) {
            v.clearSelection();
            v.selectGraphic(&small);
            v.setGridSpacing(spacing);
            v.gridSelectedGraphics();
            v.setGridSpacing(8);
        };
    };
    auto lineWidth = [](int w) {
        return [w](VELM4GraphicView& v, VELM4Graphic&, VELM4Graphic& small) {
            v.clearSelection();
            v.selectGraphic(&small);
            auto& ins = VELM4InspectorController::sharedInspectorController();
            ins.window(); // its fields
            ins.setInspectedGraphicView(&v);
            ins.lineWidthSliderAction(w);
        };
    };
    // Room left on the pages a note opens, besides the small box: a few
    // hundredths of a page; -1: all of it.
    const double full = 0.01, all = -1;
    const QRectF at(30, 30, 20, 20), offGrid(190, 190, 20, 20), nearFar(20000 - 10, 10, 20, 20);
    const Case cases[] = {
        {"inspector: a page more", full, at, inspector({0, 0, page.width(), page.height()}), "A Brain Note holds no more: graphics covering"},
        {"inspector: far out", all, at, inspector({0, 0, 40000, 40}), "A Brain Note holds no more: a graphic with bounds"},
        {"inspector: within", full, at, inspector({40, 40, 30, 30}), ""},
        {"same width", full, at, align(VELM4GraphicView::Align::SameWidth), "A Brain Note holds no more: graphics covering"},
        {"same height", full, at, align(VELM4GraphicView::Align::SameHeight), "A Brain Note holds no more: graphics covering"},
        {"same width, room enough", all, at, align(VELM4GraphicView::Align::SameWidth), ""},
        {"grid of 400", full, offGrid, grid(400), "A Brain Note holds no more: graphics covering"},
        {"grid past the coordinates", all, nearFar, grid(40000), "A Brain Note holds no more: a graphic with bounds"},
        {"grid within", full, offGrid, grid(8), ""},
        {"line of 1000 points", full, at, lineWidth(1000), "A Brain Note holds no more: graphics covering"},
        {"line of 2 points", full, at, lineWidth(2), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto big = VELM4Graphic::make<VELM4Rectangle>();
        big->setBounds({0, 0, page.width() * 0.9, page.height() * 0.9});
        auto small = VELM4Graphic::make<VELM4Rectangle>();
        small->setBounds(c.small);
        small->setDrawsStroke(true);
        small->setStrokeLineWidth(1);
        std::vector<GraphicPtr> many{small, big};
        const double rest = c.room < 0 ? 0 : kMaxCoveredPages - c.room - pagesOf(*small) - pagesOf(*big);
        for (double left = rest; left > 0; left -= 1) {
            auto g = VELM4Graphic::make<VELM4Rectangle>();
            g->setBounds({0, 0, page.width(), page.height() * std::min(1.0, left)});
            many.push_back(g);
        }
        for (int i = 0; c.room < 0 && i < 40; ++i) {
            // Company for the box that may go past the coordinates.
            auto g = VELM4Graphic::make<VELM4Rectangle>();
            g->setBounds({double(20 + i % 10 * 12), double(20 + i / 10 * 12), 6, 6});
            many.push_back(g);
        }
        doc.setGraphics(many);
        doc.undoManager().removeAllActions();
        doc.undoManager().setGroupsByEvent(false);
        const QRectF was = small->storedBounds();
        const auto alerts = alertsOf([&] { c.act(canvas, *big, *small); });
        doc.undoManager().setGroupsByEvent(true);
        if (*c.why) {
            EXPECT_EQ(small->storedBounds(), was);
            EXPECT_EQ(small->strokeLineWidth(), 1.0f);
            EXPECT_EQ(alerts.size(), 1u);
            if (!alerts.empty())
                EXPECT_TRUE(alerts[0].message.startsWith(QString::fromLatin1(c.why))) << alerts[0].message.toStdString();
            EXPECT_NE(doc.undoManager().undoActionName().left(4), QStringLiteral("Set "));
            EXPECT_NE(doc.undoManager().undoActionName().left(4), QStringLiteral("Make"));
            EXPECT_NE(doc.undoManager().undoActionName().left(4), QStringLiteral("Grid"));
        } else {
            EXPECT_TRUE(small->storedBounds() != was || small->strokeLineWidth() != 1.0f);
            EXPECT_TRUE(alerts.empty()) << alerts.front().message.toStdString();
        }
        // Whatever was done, the note opens whole.
        EXPECT_TRUE(reopensWhole(doc, many.size()));
        canvas.clearSelection();
        doc.setGraphics({});
    }
}

// Moving graphics keeps the drawing within what a note opens as sizing them
// does, however they are moved: past it they stay where they were, no step
// is named and the user is told why.
TEST_F(Canvas, MovesStayWithinWhatANoteOpens)
{
    const QSizeF page = VELM4DrawDocument::defaultDocumentSize();
    using Act = std::function<void(VELM4Graphic& small)>;
    auto nudge = [this](int key, Qt::KeyboardModifiers mods) -> Act {
        return [this, key, mods](VELM4Graphic& small) {
            canvas.selectGraphic(&small);
            QTest::keyClick(&canvas, Qt::Key(key), mods);
        };
    };
    // Everything selected (hundreds of graphics) and nudged together.
    auto nudgeAll = [this](int key, Qt::KeyboardModifiers mods) -> Act {
        return [this, key, mods](VELM4Graphic&) {
            canvas.selectAll();
            QTest::keyClick(&canvas, Qt::Key(key), mods);
        };
    };
    auto drag = [this](QPointF by) -> Act {
        return [this, by](VELM4Graphic& small) {
            const QPointF from = small.storedBounds().center();
            dragFromTo(from.toPoint(), (from + by).toPoint());
        };
    };
    auto script = [](void (VELM4Graphic::*set)(float), float v) -> Act {
        return [set, v](VELM4Graphic& small) { (small.*set)(v); };
    };
    struct Case {
        const char* name;
        double room; // pages left besides the small box; -1: all of them
        QRectF small;
        Act act;
        const char* why; // the message starts so; empty: moved
    };
    const char* const covering = "A Brain Note holds no more: graphics covering";
    const char* const far = "A Brain Note holds no more: a graphic with bounds";
    // Just off the page's right edge; 32768 is the farthest a note holds.
    const QRectF offPage(page.width() + 3, 100, 100, 100), atEdge(32768, 10, 20, 20), within(30, 30, 20, 20);
    const Case cases[] = {
        {"nudge onto a full page", 0.0001, offPage, nudge(Qt::Key_Left, Qt::ShiftModifier), covering},
        {"nudge away from it", 0.0001, offPage, nudge(Qt::Key_Right, {}), ""},
        {"nudge past the coordinates", -1, atEdge, nudge(Qt::Key_Right, {}), far},
        {"nudge back within them", -1, atEdge, nudge(Qt::Key_Left, {}), ""},
        {"nudge everything onto a full page", 0.0001, offPage, nudgeAll(Qt::Key_Left, {}), covering},
        {"nudge everything away from it", 0.0001, offPage, nudgeAll(Qt::Key_Right, {}), ""},
        {"nudge everything past the coordinates", -1, atEdge, nudgeAll(Qt::Key_Right, {}), far},
        {"nudge everything back within them", -1, atEdge, nudgeAll(Qt::Key_Left, Qt::ShiftModifier), ""},
        {"drag onto a full page", 0.0001, offPage, drag({-150, 0}), covering},
        {"drag past the coordinates", -1, atEdge, drag({10, 0}), far},
        {"drag on the page", 0.0001, within, drag({40, 30}), ""},
        {"script x onto a full page", 0.0001, offPage, script(&VELM4Graphic::setXPosition, 100), covering},
        {"script x past the coordinates", -1, within, script(&VELM4Graphic::setXPosition, 40000), far},
        {"script y past the coordinates", -1, within, script(&VELM4Graphic::setYPosition, -40000), far},
        {"script y on the page", 0.0001, within, script(&VELM4Graphic::setYPosition, 120), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto small = VELM4Graphic::make<VELM4Rectangle>();
        small->setBounds(c.small);
        std::vector<GraphicPtr> many{small};
        const double rest = c.room < 0 ? 0 : kMaxCoveredPages - c.room - pagesOf(*small);
        for (double left = rest; left > 0; left -= 1) {
            // A part of a page less what its drawing reaches past its bounds.
            auto g = VELM4Graphic::make<VELM4Rectangle>();
            g->setBounds({0, 0, page.width(), left < 1 ? page.height() * left - 4 : page.height()});
            many.push_back(g);
        }
        doc.setGraphics(many);
        doc.undoManager().removeAllActions();
        doc.undoManager().setGroupsByEvent(false);
        const QRectF was = small->storedBounds();
        std::vector<QRectF> wereAll;
        for (const GraphicPtr& g : many)
            wereAll.push_back(g->storedBounds());
        const auto alerts = alertsOf([&] { c.act(*small); });
        doc.undoManager().setGroupsByEvent(true);
        const QString step = doc.undoManager().undoActionName();
        if (*c.why) {
            EXPECT_EQ(small->storedBounds(), was);
            EXPECT_EQ(alerts.size(), 1u);
            for (const auto& alert : alerts) {
                EXPECT_TRUE(alert.title.startsWith(QStringLiteral("The graphic"))) << alert.title.toStdString();
                EXPECT_TRUE(alert.message.startsWith(QString::fromLatin1(c.why))) << alert.message.toStdString();
            }
            EXPECT_NE(step, QStringLiteral("Nudge"));
            EXPECT_NE(step, QStringLiteral("Move"));
        } else {
            EXPECT_NE(small->storedBounds(), was);
            EXPECT_EQ(small->storedBounds().size(), was.size());
            EXPECT_TRUE(alerts.empty()) << alerts.front().message.toStdString();
        }
        // Each graphic moved by as much as the small box, or not at all.
        const QPointF by = small->storedBounds().topLeft() - was.topLeft();
        const bool all = canvas.selectedGraphics().size() == many.size();
        for (std::size_t i = 0; i < many.size(); ++i)
            EXPECT_EQ(many[i]->storedBounds(), all ? wereAll[i].translated(by) : i ? wereAll[i] : wereAll[i].translated(by))
                << i;
        if (all && !*c.why) {
            // One undo puts every one back.
            EXPECT_EQ(step, QStringLiteral("Nudge"));
            doc.undoManager().undo();
            for (std::size_t i = 0; i < many.size(); ++i)
                EXPECT_EQ(many[i]->storedBounds(), wereAll[i]) << i;
        }
        // Whatever was done, the note opens whole.
        EXPECT_TRUE(reopensWhole(doc, many.size()));
        canvas.clearSelection();
        doc.setGraphics({});
    }
}

// The canvas shows every graphic as drawn in turn from the back, each clipped
// to its drawing bounds with its knobs (antialiased squares) after it, to
// the pixel: crowded, overlapping, half-seen and off-grid graphics of every
// kind, with everything, some or nothing selected and with the knobs hidden.
namespace {

// Every kind, off the whole pixels, in stacks, crossing each other and the
// canvas's edges, front-most first.
std::vector<GraphicPtr> mixedDrawing()
{
    std::vector<GraphicPtr> list;
    const auto put = [&](GraphicPtr g, QRectF b) {
        g->setBounds(b);
        list.push_back(g);
        return g;
    };
    QImage picture(40, 30, QImage::Format_ARGB32);
    picture.fill(QColor(20, 160, 90, 200));
    for (int i = 0; i < 120; ++i) {
        const double x = 12 + i % 12 * 31.3, y = 14 + i / 12 * 37.7; // off the whole pixels
        // Stacks of one size, as a paste of many leaves them.
        for (int k = 0; k < 3; ++k) {
            auto box = put(VELM4Graphic::make<VELM4Rectangle>(), {x, y, 6, 6});
            box->setFillColor(QColor::fromHsv(i * 7 % 360, 200, 230));
        }
        switch (i % 6) {
        case 0: put(VELM4Graphic::make<VELM4Circle>(), {x + 0.5, y + 3.25, 21.5, 13})->setFillColor(QColor(0, 0, 255, 90)); break;
        case 1: put(VELM4Graphic::make<VELM4Line>(), {x, y, 25, 18})->setStrokeLineWidth(float(1 + i % 5 * 3)); break;
        case 2: std::static_pointer_cast<VELM4TextArea>(put(VELM4Graphic::make<VELM4TextArea>(), {x - 3, y + 2, 30, 16}))->setContents(QStringLiteral("Wq")); break;
        case 3: std::static_pointer_cast<VELM4Image>(put(VELM4Graphic::make<VELM4Image>(), {x, y - 4, 20, 15}))->setImage(picture); break;
        case 4: put(VELM4Graphic::make<VELM4Rectangle>(), {x + 1, y + 1, 3, 30})->setStrokeLineWidth(7); break;
        default: put(VELM4Graphic::make<VELM4Rectangle>(), {x - 0.5, y - 0.5, 24, 24})->setDrawsStroke(false); break;
        }
    }
    put(VELM4Graphic::make<VELM4Rectangle>(), {-50, 300, 900, 70})->setStrokeLineWidth(5); // past the canvas
    put(VELM4Graphic::make<VELM4Circle>(), {380.25, -20.5, 60, 90})->setStrokeLineWidth(3); // a corner's
    return list;
}

// Every kind across each edge of a 400 x 400 canvas and its corners, off
// the whole pixels, lines of both diagonals and of several widths among them:
// a nudge takes each further across, or back inside.
std::vector<GraphicPtr> acrossTheEdges()
{
    static const char* const kinds[] = {"Rectangle", "Circle", "Line", "TextArea", "Image", "RawwaveWindow",
                                        "BargraphWindow", "WaterFallWindow", "WaterFallBSWindow"};
    QImage picture(40, 30, QImage::Format_ARGB32);
    picture.fill(QColor(200, 60, 90, 220));
    std::vector<GraphicPtr> list;
    for (int k = 0; k < 9; ++k) {
        const double along = 6.25 + k * 43.3, grow = k * 1.5;
        const QRectF places[] = {{-12.5 - grow, along, 30 + grow, 22},  {385.75, along + 9, 35, 20 + grow},
                                 {along + 11, -9.75, 26, 30 + grow},    {along, 388.5, 28 + grow, 25},
                                 {-8.25 + k * 2, -11.5, 24 + grow, 19}, {390.5 - k * 2, 392.25, 30, 21 + grow}};
        int i = 0;
        for (const QRectF& at : places) {
            GraphicPtr g = VELM4Graphic::graphicOfClass(QString::fromLatin1(kinds[k]));
            g->setBounds(at);
            g->setFillColor(QColor::fromHsv((k * 40 + i * 60) % 360, 180, 230, 160));
            g->setStrokeLineWidth(float(1 + (k + i) % 4 * 3));
            if (auto line = std::dynamic_pointer_cast<VELM4Line>(g))
                line->setStartsAtLowerLeft(i % 2 == 1);
            else if (auto text = std::dynamic_pointer_cast<VELM4TextArea>(g))
                text->setContents(QStringLiteral("Wq"));
            else if (auto image = std::dynamic_pointer_cast<VELM4Image>(g))
                image->setImage(picture);
            list.push_back(g);
            ++i;
        }
    }
    // Long lines across the whole canvas, steep and flat.
    for (const QRectF& at : {QRectF(-30.5, 40.25, 460, 300), QRectF(120.75, -25.5, 90, 450), QRectF(-20, 200.5, 440, 3)}) {
        auto line = VELM4Graphic::make<VELM4Line>();
        line->setBounds(at);
        line->setStrokeLineWidth(3);
        list.push_back(line);
    }
    return list;
}

int differingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return a.width() * a.height() + 1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += (a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF);
    return n;
}

} // namespace

TEST_F(Canvas, ShowsEachGraphicDrawnInTurnToThePixel)
{
    std::vector<GraphicPtr> list = mixedDrawing();
    doc.setGraphics(list);
    const QPalette pal = QGuiApplication::palette();
    const auto reference = [&](bool knobs) {
        QImage img(canvas.size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::white);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            VELM4Graphic& g = **it;
            p.save();
            p.setClipRect(g.drawingBounds(), Qt::IntersectClip);
            g.drawInView(p, &canvas, false);
            if (knobs && canvas.graphicIsSelected(&g)) {
                const auto squares = g.handleRects(&canvas);
                for (std::size_t k = 0; k + 1 < squares.size(); k += 2) {
                    p.fillRect(squares[k], pal.color(QPalette::Shadow));
                    p.fillRect(squares[k + 1], pal.color(QPalette::Highlight));
                }
            }
            p.restore();
        }
        return img;
    };
    const auto shown = [&] {
        QImage img(canvas.size(), QImage::Format_ARGB32_Premultiplied);
        canvas.render(&img);
        return img;
    };
    const auto differing = differingPixels;
    struct Case {
        const char* name;
        std::function<void()> select;
    };
    const Case cases[] = {
        {"nothing selected", [] {}},
        {"everything selected", [&] { canvas.selectAll(); }},
        {"every third selected", [&] {
             for (std::size_t i = 0; i < list.size(); i += 3)
                 canvas.selectGraphic(list[i].get());
         }},
        {"the back-most of each stack selected", [&] {
             for (std::size_t i = 2; i < list.size(); i += 4)
                 canvas.selectGraphic(list[i].get());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        canvas.clearSelection();
        c.select();
        EXPECT_EQ(differing(shown(), reference(true)), 0);
    }
    // A selected line off the whole pixels, its drawing bounds too, with
    // specks behind each knob and its edges: a knob's pixel counts as
    // covering only where the line's clip lets it be painted.
    for (int step = 0; step < 10; ++step) {
        SCOPED_TRACE(step);
        const double off = step * 0.1;
        list.clear();
        auto line = VELM4Graphic::make<VELM4Line>();
        line->setBounds({40 + off, 30 + off * 0.7, 50.3 + off, 40.45 + off * 0.3});
        line->setStrokeLineWidth(float(1 + off * 9));
        list.push_back(line);
        for (const QRectF& k : line->handleRects(&canvas))
            for (int dy = -1; dy <= 6; ++dy)
                for (int dx = -1; dx <= 6; ++dx) {
                    auto speck = VELM4Graphic::make<VELM4Rectangle>();
                    speck->setBounds({k.x() + dx + 0.25, k.y() + dy + 0.25, 0.5, 0.5});
                    speck->setDrawsStroke(false);
                    speck->setFillColor(QColor(255, 0, 0));
                    list.push_back(speck);
                }
        doc.setGraphics(list);
        canvas.selectGraphic(line.get());
        EXPECT_EQ(differing(shown(), reference(true)), 0);
        canvas.clearSelection();
    }
    list = mixedDrawing();
    doc.setGraphics(list);
    // A nudge of everything hides the knobs.
    canvas.selectAll();
    canvas.moveSelectedGraphicsByPoint({1, 0});
    ASSERT_TRUE(canvas.knobsHidden());
    EXPECT_EQ(differing(shown(), reference(false)), 0);
    canvas.clearSelection();
    doc.setGraphics({});
}

// What the window shows after each step, to the pixel, against the whole
// drawing drawn again from nothing: nudges of everything selected (whole
// pixels and not), of a part, undo, redo, an edit, knobs back, at the scales
// given (another process each, as a screen's scale is chosen at the start);
// a crowded drawing, and every kind across the canvas's edges.
TEST_F(Canvas, ShowsWhatAFullRedrawShowsAfterNudgesUndoAndEdits)
{
    const QByteArray scale = qgetenv("QT_SCALE_FACTOR");
    std::vector<std::unique_ptr<QProcess>> others; // meanwhile
    if (scale.isEmpty()) {
        for (const char* other : {"2", "1.5"}) {
            auto& child = *others.emplace_back(std::make_unique<QProcess>());
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("QT_SCALE_FACTOR", other);
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(QCoreApplication::applicationFilePath(),
                        {"--gtest_filter=Canvas.ShowsWhatAFullRedrawShowsAfterNudgesUndoAndEdits"});
        }
    }
    const auto othersPassed = [&] {
        for (auto& child : others) {
            ASSERT_TRUE(child->waitForFinished(120000));
            const QByteArray out = child->readAll();
            EXPECT_TRUE(child->exitCode() == 0 && out.contains("[  PASSED  ] 1 test")) << out.toStdString();
        }
    };
    std::vector<GraphicPtr> list = mixedDrawing();
    doc.setGraphics(list);
    canvas.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
    const auto settled = [&](int before) {
        // The repaint the step asked for has come (a loaded machine paints
        // late), and no other follows it.
        (void)QTest::qWaitFor([&] { return canvas.paints != before; }, 10000);
        int paints = -1;
        while (paints != canvas.paints) {
            paints = canvas.paints;
            QTest::qWait(50);
        }
    };
    const auto onScreen = [&] {
        // The window's own pixels as its repaints left them (other windows
        // of the display may lie over it).
        QPaintDevice* d = canvas.backingStore() ? canvas.backingStore()->paintDevice() : nullptr;
        EXPECT_TRUE(d && d->devType() == QInternal::Image);
        if (!d || d->devType() != QInternal::Image)
            return QImage();
        const QImage& held = *static_cast<QImage*>(d);
        return held.copy(QRect(QPoint(0, 0), held.size())).convertToFormat(QImage::Format_RGB32);
    };
    const auto redrawn = [&] {
        const qreal dpr = canvas.devicePixelRatioF();
        QImage img((QSizeF(canvas.size()) * dpr).toSize(), QImage::Format_RGB32);
        img.setDevicePixelRatio(dpr);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setFont(canvas.font());
        canvas.drawRect(p, QRectF(canvas.rect()));
        return img;
    };
    const auto key = [&](Qt::Key k, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(&canvas, k, mods); };
    const auto knobsBack = [&] { ASSERT_TRUE(QTest::qWaitFor([&] { return !canvas.knobsHidden(); }, 60000)); };
    struct Step {
        const char* name;
        std::function<void()> act;
    };
    const Step steps[] = {
        {"nothing selected", [] {}},
        {"everything selected, knobs shown", [&] {
             canvas.selectAll();
             QTest::qWait(600); // the window waits: the picture without knobs is kept meanwhile
         }},
        {"a nudge right", [&] { key(Qt::Key_Right); }},
        {"and another", [&] { key(Qt::Key_Right); }},
        {"a grid step down", [&] { key(Qt::Key_Down, Qt::ShiftModifier); }},
        {"up and left", [&] { key(Qt::Key_Up); key(Qt::Key_Left); }},
        {"the knobs back", knobsBack},
        {"a nudge after the knobs came back", [&] { key(Qt::Key_Left); }},
        {"undo", [&] { key(Qt::Key_Z, Qt::ControlModifier); }},
        {"redo", [&] { key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }},
        {"undo again, knobs hidden", [&] { key(Qt::Key_Right); key(Qt::Key_Z, Qt::ControlModifier); }},
        {"undos and redos of nudges past the band kept near the edges", [&] {
             for (int i = 0; i < 40; ++i)
                 key(i % 3 ? Qt::Key_Right : Qt::Key_Down);
             for (int i = 0; i < 25; ++i)
                 key(Qt::Key_Z, Qt::ControlModifier);
             for (int i = 0; i < 10; ++i)
                 key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
         }},
        {"an edit", [&] { list[40]->setFillColor(Qt::darkMagenta); list[3]->setBounds({100.5, 100.25, 50, 40}); }},
        {"a nudge after the edit", [&] { key(Qt::Key_Down); }},
        {"every third selected, nudged", [&] {
             knobsBack();
             canvas.clearSelection();
             for (std::size_t i = 0; i < list.size(); i += 3)
                 canvas.selectGraphic(list[i].get());
             key(Qt::Key_Left);
             key(Qt::Key_Down, Qt::ShiftModifier);
         }},
        {"everything again, far right", [&] {
             canvas.selectAll();
             for (int i = 0; i < 4; ++i)
                 key(Qt::Key_Right, Qt::ShiftModifier);
         }},
        {"the knobs back at last", knobsBack},
    };
    for (const char* drawing : {"crowded", "across the edges"}) {
        SCOPED_TRACE(drawing);
        const bool first = std::strcmp(drawing, "crowded") == 0;
        if (!first) {
            knobsBack();
            canvas.clearSelection();
            list = acrossTheEdges();
            doc.setGraphics(list);
            doc.undoManager().removeAllActions();
        }
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            // The first: the window's first repaint.
            const int before = first && &step == &steps[0] ? 0 : canvas.paints;
            step.act();
            settled(before);
            const QImage shown = onScreen(), whole = redrawn();
            ASSERT_EQ(shown.size(), whole.size()) << scale.toStdString();
            EXPECT_EQ(differingPixels(shown, whole), 0) << scale.toStdString();
        }
    }
    canvas.clearSelection();
    doc.setGraphics({});
    othersPassed();
}

TEST_F(Canvas, NudgesHideTheKnobsForAMoment)
{
    auto gs = add({10});
    canvas.selectGraphic(gs[0].get());
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        QPointF d;
    };
    const Case cases[] = {{Qt::Key_Up, {}, {0, -1}},          {Qt::Key_Down, {}, {0, 1}},
                          {Qt::Key_Left, {}, {-1, 0}},        {Qt::Key_Right, {}, {1, 0}},
                          {Qt::Key_Up, Qt::ShiftModifier, {0, -8}}, {Qt::Key_Right, Qt::ShiftModifier, {8, 0}}};
    for (const Case& c : cases) {
        const QPointF before = gs[0]->storedBounds().topLeft();
        QTest::keyClick(&canvas, Qt::Key(c.key), c.mods);
        EXPECT_EQ(gs[0]->storedBounds().topLeft() - before, c.d);
        EXPECT_TRUE(canvas.knobsHidden());
    }
    EXPECT_EQ(doc.undoManager().undoActionName(), QStringLiteral("Nudge"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !canvas.knobsHidden(); }, 60000));
    QTest::keyClick(&canvas, Qt::Key_Delete);
    EXPECT_TRUE(doc.graphics().empty());
    EXPECT_TRUE(canvas.selectedGraphics().empty());
}

TEST_F(Canvas, ANudgeOfManyIsOneStepAndRedrawsWhereEachWasAndIs)
{
    // Few graphics and many (past the count redrawn one by one), at places
    // that a move there and back by floating point would not restore.
    canvas.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
    for (int count : {3, 40}) {
        std::vector<GraphicPtr> gs;
        std::vector<QRectF> was;
        for (int i = 0; i < count; ++i) {
            auto g = VELM4Graphic::make<VELM4Rectangle>();
            g->setBounds({10.1 + i % 8 * 45.3, 10.7 + i / 8 * 61.1, 9.9, 9.9});
            doc.insertGraphic(g, int(doc.graphics().size()));
            gs.push_back(g);
            was.push_back(g->storedBounds());
        }
        canvas.selectAll();
        QApplication::processEvents();
        doc.undoManager().removeAllActions();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !canvas.knobsHidden(); }, 60000));
        QApplication::processEvents();
        canvas.painted = {};
        QTest::keyClick(&canvas, Qt::Key_Down, Qt::ShiftModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !canvas.painted.isEmpty(); }, 60000));
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(gs[std::size_t(i)]->storedBounds(), was[std::size_t(i)].translated(0, 8)) << i;
            const QRect then = (gs[std::size_t(i)]->drawingBounds().translated(0, -8)).toAlignedRect();
            const QRect now = gs[std::size_t(i)]->drawingBounds().toAlignedRect();
            EXPECT_TRUE(canvas.painted.contains(then) && canvas.painted.contains(now)) << count << " graphics, " << i;
        }
        // One step takes every graphic back exactly and brings it again.
        QApplication::processEvents(); // the step closes
        EXPECT_EQ(doc.undoManager().undoGroupCount(), 1);
        doc.undoManager().undo();
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(gs[std::size_t(i)]->storedBounds(), was[std::size_t(i)]) << i;
        doc.undoManager().redo();
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(gs[std::size_t(i)]->storedBounds(), was[std::size_t(i)].translated(0, 8)) << i;
        canvas.clearSelection();
        doc.setGraphics({});
        doc.undoManager().removeAllActions();
    }
}

TEST_F(Canvas, CommandsOrderAlignFitAndColour)
{
    auto gs = add({10, 100, 200});
    // Send the back-most to the back: it stays last.
    canvas.selectGraphic(gs[2].get());
    canvas.sendToBack();
    EXPECT_EQ(doc.graphics().back(), gs[2]);
    canvas.bringToFront();
    EXPECT_EQ(doc.graphics().front(), gs[2]);
    canvas.clearSelection();

    // Align to the first selected graphic, which stays.
    gs[1]->setBounds({100, 50, 40, 30});
    canvas.selectGraphic(gs[1].get());
    canvas.selectGraphic(gs[0].get());
    struct Case {
        VELM4GraphicView::Align how;
        QRectF second;
        const char* step;
    };
    const Case cases[] = {
        {VELM4GraphicView::Align::LeftEdges, {100, 10, 20, 20}, "Align Left Edges"},
        {VELM4GraphicView::Align::RightEdges, {120, 10, 20, 20}, "Align Right Edges"},
        {VELM4GraphicView::Align::BottomEdges, {10, 60, 20, 20}, "Align Bottom Edges"},
        {VELM4GraphicView::Align::HorizontalCenters, {110, 10, 20, 20}, "Align Horizontal Centers"},
        {VELM4GraphicView::Align::SameHeight, {10, 10, 20, 30}, "Make Same Height"},
    };
    for (const Case& c : cases) {
        gs[0]->setBounds({10, 10, 20, 20});
        canvas.align(c.how);
        EXPECT_EQ(gs[0]->storedBounds(), c.second) << c.step;
        EXPECT_EQ(gs[1]->storedBounds(), QRectF(100, 50, 40, 30));
        EXPECT_EQ(doc.undoManager().undoActionName(), QString::fromLatin1(c.step));
    }

    canvas.clearSelection();
    gs[0]->setBounds({3, 4, 10, 10});
    canvas.selectGraphic(gs[0].get());
    canvas.gridSelectedGraphics();
    EXPECT_EQ(gs[0]->storedBounds(), QRectF(0, 8, 16, 8));

    gs[0]->setDrawsFill(false);
    canvas.changeColor(QColor(Qt::green));
    EXPECT_TRUE(gs[0]->drawsFill());
    EXPECT_EQ(gs[0]->fillColor(), QColor(Qt::green));
}

TEST_F(Canvas, GridSettersRedrawOnlyOnChangeAndPaintingInvalidatesNothing)
{
    canvas.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
    QTest::qWait(50);
    canvas.paints = 0;
    canvas.setShowsGrid(false);
    canvas.setGridSpacing(8);
    QTest::qWait(50);
    EXPECT_EQ(canvas.paints, 0);
    canvas.setShowsGrid(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return canvas.paints > 0; }, 60000));
    QTest::qWait(50);
    EXPECT_EQ(canvas.paints, 1);
    // With the labels drawn, one repaint is one paint: no loop.
    canvas.setDemoNumber(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return canvas.paints > 1; }, 60000));
    QTest::qWait(200);
    const int after = canvas.paints;
    QTest::qWait(200);
    EXPECT_EQ(canvas.paints, after);
}

TEST_F(Canvas, DoubleClickEditsTextInPlace)
{
    auto text = VELM4Graphic::make<VELM4TextArea>();
    text->setBounds({50, 50, 100, 40});
    doc.insertGraphic(text, 0);
    auto other = add({200});
    canvas.selectGraphic(other[0].get());
    click({60, 60}); // the first click of the two selects
    QTest::mouseDClick(&canvas, Qt::LeftButton, {}, QPoint(60, 60));
    EXPECT_EQ(canvas.editingGraphic(), text.get());
    EXPECT_FALSE(canvas.graphicIsSelected(other[0].get())) << canvas.selectedGraphics().size();
    ASSERT_NE(canvas.editorView(), nullptr);
    EXPECT_EQ(canvas.editorView()->parentWidget(), &canvas);
    click({300, 300});
    EXPECT_EQ(canvas.editingGraphic(), nullptr);
}

QString notKept(const QString& what)
{
    return QStringLiteral("A Brain Note holds at most %1 characters of text in all: %2.").arg(kMaxTextCharacters).arg(what);
}

// Typing into a text past the characters a note holds keeps the keys that
// fit and drops the rest; a paste that does not fit whole is refused whole
// (not cut in its middle) and the text stays as it was; the edit says both
// in one alert, and the note reopens whole.
TEST_F(Canvas, TypingStopsAtTheCharactersANoteHolds)
{
    const auto text = emptyTextInANearlyFullNote(4, {50, 50, 100, 40});
    click({60, 60});
    QTest::mouseDClick(&canvas, Qt::LeftButton, {}, QPoint(60, 60));
    ASSERT_EQ(canvas.editingGraphic(), text.get());
    const auto alerts = alertsOf([&] {
        QTest::keyClicks(canvas.editorView(), QStringLiteral("abc"));
        EXPECT_TRUE(platform::appkit::recordedAlerts().empty());
        canvas.editorView()->insertPlainText(QStringLiteral("defgh")); // five where one fits: none kept
        EXPECT_EQ(text->contents().toPlainText(), QStringLiteral("abc"));
        QTest::keyClicks(canvas.editorView(), QStringLiteral("ij")); // the first fits
    });
    EXPECT_EQ(text->contents().toPlainText(), QStringLiteral("abci"));
    // One alert for the edit, saying all it did not keep.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, QStringLiteral("The paste was refused."));
    EXPECT_EQ(alerts[0].message, notKept(QStringLiteral("a paste of 5 characters was refused (1 more fit), and the "
                                                        "text is as it was; the last 1 typed was not kept")));
    click({300, 380});
    EXPECT_EQ(VELM4DrawDocument::textCharactersOf(doc.graphics()), kMaxTextCharacters);
    EXPECT_EQ(doc.textCharacters(), kMaxTextCharacters);
    EXPECT_TRUE(reopensWhole(doc, 2u));
}

// A paste from the clipboard is weighed before it goes in: one that the
// note cannot hold leaves the text and its selection as they were (also
// the selection it would have replaced); one that fits once the selection
// it replaces is counted goes in.
TEST_F(Canvas, APasteTheNoteCannotHoldIsRefusedAndTheTextStaysAsItWas)
{
    const auto text = emptyTextInANearlyFullNote(5, {50, 50, 200, 40});
    canvas.startEditingGraphic(text.get(), nullptr);
    ASSERT_EQ(canvas.editingGraphic(), text.get());
    QTextEdit* editor = canvas.editorView();
    QTest::keyClicks(editor, QStringLiteral("abc")); // two left
    QTextCursor bc = editor->textCursor();
    bc.setPosition(1);
    bc.setPosition(3, QTextCursor::KeepAnchor);
    editor->setTextCursor(bc);
    const auto refused = alertsOf([&] {
        QApplication::clipboard()->setText(QStringLiteral("12345"));
        editor->paste();
    });
    EXPECT_EQ(text->contents().toPlainText(), QStringLiteral("abc"));
    EXPECT_EQ(editor->textCursor().selectedText(), QStringLiteral("bc"));
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].title, QStringLiteral("The paste was refused."));
    EXPECT_EQ(refused[0].message,
              notKept(QStringLiteral("a paste of 5 characters was refused (4 more fit), and the text is as it was")));
    const auto fits = alertsOf([&] {
        QApplication::clipboard()->setText(QStringLiteral("1234"));
        editor->paste();
    });
    EXPECT_TRUE(fits.empty());
    EXPECT_EQ(text->contents().toPlainText(), QStringLiteral("a1234"));
    canvas.endEditing();
    EXPECT_EQ(doc.textCharacters(), kMaxTextCharacters);
    EXPECT_EQ(VELM4DrawDocument::textCharactersOf(doc.graphics()), kMaxTextCharacters);
    QApplication::clipboard()->clear();
}

// The note's count of its texts' characters follows each key, delete,
// paste and undo in any of its texts without counting them all again, and
// is what a count of all of them gives after each.
TEST_F(Canvas, TheNotesCountOfCharactersFollowsEveryEdit)
{
    std::vector<GraphicPtr> texts;
    for (int i = 0; i < 3; ++i) {
        auto t = VELM4Graphic::make<VELM4TextArea>();
        t->setBounds({20.0 + 120 * i, 50, 100, 40});
        t->setContents(QStringLiteral("line one\nline two"));
        doc.insertGraphic(t, 0);
        texts.push_back(t);
    }
    doc.insertGraphic(texts[1], 0); // one text twice in the list
    const auto agrees = [&](const char* after) {
        EXPECT_EQ(doc.textCharacters(), VELM4DrawDocument::textCharactersOf(doc.graphics())) << after;
    };
    agrees("made");
    for (const GraphicPtr& t : texts) {
        canvas.startEditingGraphic(t.get(), nullptr);
        QTextEdit* editor = canvas.editorView();
        ASSERT_NE(editor, nullptr);
        editor->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor, QStringLiteral("xyz"));
        agrees("typed");
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClick(editor, Qt::Key_Return);
        agrees("deleted");
        editor->insertPlainText(QStringLiteral("p\nq\r\nr"));
        agrees("pasted");
        editor->undo();
        agrees("undone in the editor");
        canvas.endEditing();
        agrees("edit ended");
    }
    doc.undoManager().undo();
    agrees("undone");
    doc.removeGraphic(texts[0].get());
    agrees("removed");
    static_cast<VELM4TextArea&>(*texts[2]).setContents(QStringLiteral("set"));
    agrees("set");
}

// A text edited in place is laid out on the bounded pages it is drawn on,
// wrapping as it is drawn: the editor's own pages have no height (a tall
// text held the layout for minutes) and its own wrap rule would stay in the
// text. A key in a text of a megabyte is answered, and the box grows to the
// page's end, not to the text's (a box taller than a note holds was left
// out when the note opened again).
TEST_F(Canvas, ATextEditedInPlaceKeepsItsPagesAndWrapAndAnswersKeysInAMegabyte)
{
    QString big;
    big.reserve((1 << 20) + 64);
    while (big.size() < (1 << 20))
        big += QStringLiteral("some words of a long text, and a line break\n");
    for (const bool grows : {false, true}) {
        SCOPED_TRACE(grows ? "a box that grows" : "a box that wraps");
        auto text = VELM4Graphic::make<VELM4TextArea>();
        text->setBounds({20, 20, grows ? 10.0 : 300.0, 200});
        text->setContents(big);
        QTextOption option = text->contents().defaultTextOption();
        option.setWrapMode(QTextOption::WordWrap);
        text->contents().setDefaultTextOption(option);
        doc.insertGraphic(text, 0);
        canvas.show();
        canvas.startEditingGraphic(text.get(), nullptr);
        QTextEdit* editor = canvas.editorView();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(text->contents().pageSize().height(), double(1 << 20));
        if (!grows)
            EXPECT_EQ(text->contents().defaultTextOption().wrapMode(), QTextOption::WordWrap);
        editor->moveCursor(QTextCursor::End);
        QElapsedTimer keys;
        keys.start();
        QTest::keyClicks(editor, QStringLiteral("typed"));
        QTest::keyClick(editor, Qt::Key_Backspace);
        QApplication::processEvents();
        EXPECT_LT(keys.elapsed(), 60000) << "six keys in a text of a megabyte";
        EXPECT_TRUE(text->contents().toPlainText().endsWith(QStringLiteral("\ntype")));
        EXPECT_EQ(text->contents().pageSize().height(), double(1 << 20));
        canvas.endEditing();
        EXPECT_EQ(text->contents().defaultTextOption().wrapMode(), QTextOption::WordWrap);
        EXPECT_EQ(doc.textCharacters(), VELM4DrawDocument::textCharactersOf(doc.graphics()));
        // Grown to the page's end, not to the text's: the note opens again.
        const QSizeF page = doc.documentSize();
        EXPECT_EQ(text->storedBounds().bottom(), page.height() - 36);
        EXPECT_LE(text->storedBounds().right(), page.width() - 36);
        EXPECT_TRUE(reopensWhole(doc, 1u));
        doc.removeGraphic(text.get());
        canvas.hide();
    }
}

// Ending an edit is one step of the drawing's undo: the text and the
// bounds it grew to go back together, and come again with redo.
TEST_F(Canvas, EndingATextEditIsOneStepThatUndoesTheTextAndItsGrownBounds)
{
    canvas.resize(400, 2000);
    for (const QString& start : {QStringLiteral("kept"), QString()}) { // a text as it was, a new one
        SCOPED_TRACE(start.toStdString());
        auto text = VELM4Graphic::make<VELM4TextArea>();
        text->setBounds({20, 20, 300, 80});
        doc.insertGraphic(text, 0);
        if (!start.isEmpty())
            text->setContents(start);
        doc.undoManager().removeAllActions();
        click({30, 30});
        QApplication::processEvents();
        QTest::mouseDClick(&canvas, Qt::LeftButton, {}, QPoint(30, 30));
        ASSERT_EQ(canvas.editingGraphic(), text.get());
        QTest::keyClick(canvas.editorView(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(canvas.editorView(), QStringLiteral("ZZ"));
        for (int i = 0; i < 30; ++i) // lines past the box's height: it grows
            QTest::keyClick(canvas.editorView(), Qt::Key_Return);
        QApplication::processEvents();
        const QString typed = text->contents().toPlainText();
        const QRectF grown = text->storedBounds();
        ASSERT_TRUE(typed.startsWith(start + QStringLiteral("ZZ"))) << typed.toStdString();
        ASSERT_GT(grown.height(), 300.0);
        EXPECT_EQ(grown.width(), 300.0);
        click({380, 1900}); // ends the edit and deselects
        QApplication::processEvents();
        ASSERT_EQ(canvas.editingGraphic(), nullptr);

        auto key = [&](Qt::KeyboardModifiers mods) {
            QTest::keyClick(&canvas, Qt::Key_Z, mods);
            QApplication::processEvents();
        };
        EXPECT_EQ(doc.undoManager().undoActionName(), QStringLiteral("Selection Change"));
        key(Qt::ControlModifier); // the text is selected again
        EXPECT_TRUE(canvas.graphicIsSelected(text.get()));
        EXPECT_EQ(doc.undoManager().undoActionName(), QStringLiteral("Typing"));
        key(Qt::ControlModifier);
        EXPECT_EQ(text->contents().toPlainText(), start);
        EXPECT_EQ(text->storedBounds(), QRectF(20, 20, 300, 80));
        key(Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(text->contents().toPlainText(), typed);
        EXPECT_EQ(text->storedBounds(), grown);
        key(Qt::ControlModifier);
        EXPECT_EQ(text->contents().toPlainText(), start);
        EXPECT_EQ(text->storedBounds(), QRectF(20, 20, 300, 80));

        // An edit that changed nothing adds no step.
        doc.undoManager().removeAllActions();
        canvas.startEditingGraphic(text.get(), nullptr);
        canvas.endEditing();
        QApplication::processEvents();
        EXPECT_FALSE(doc.undoManager().canUndo());
        canvas.clearSelection();
        doc.removeGraphic(text.get());
    }
}

// Each key typed past the characters a note holds is dropped, but the user
// is told once an edit, not once a key.
TEST_F(Canvas, TypingPastTheCharactersANoteHoldsAlertsOncePerEdit)
{
    const auto text = emptyTextInANearlyFullNote(0, {50, 50, 100, 40});
    platform::appkit::setAlertRecordMode(true);
    platform::appkit::clearRecordedAlerts();
    for (int edit = 1; edit <= 2; ++edit) {
        canvas.startEditingGraphic(text.get(), nullptr);
        ASSERT_EQ(canvas.editingGraphic(), text.get());
        QTest::keyClicks(canvas.editorView(), QStringLiteral("abcd"));
        canvas.editorView()->insertPlainText(QStringLiteral("efgh"));
        canvas.endEditing();
        EXPECT_EQ(platform::appkit::recordedAlerts().size(), std::size_t(edit));
    }
    const auto alerts = platform::appkit::recordedAlerts();
    platform::appkit::setAlertRecordMode(false);
    EXPECT_TRUE(text->contents().isEmpty());
    EXPECT_EQ(VELM4DrawDocument::textCharactersOf(doc.graphics()), kMaxTextCharacters);
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].title, QStringLiteral("Not all of the text was kept."));
    EXPECT_EQ(alerts[0].message, notKept(QStringLiteral("a paste of 4 characters was refused (0 more fit), and the "
                                                        "text is as it was; the last 4 typed were not kept")));
}

TEST_F(Canvas, PicturesFromFilesTheClipboardAndDrops)
{
    QTemporaryDir dir;
    QImage pic(30, 20, QImage::Format_RGB32);
    pic.fill(Qt::magenta);
    const QString png = dir.filePath("p.png"), odd = dir.filePath("p.xyz"), broken = dir.filePath("b.png");
    ASSERT_TRUE(pic.save(png, "PNG"));
    ASSERT_TRUE(pic.save(odd, "PNG"));
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\x89PNG broken");
    f.close();

    const QString pipe = dir.filePath("pipe.png"); // refused, never waited on
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    struct Case {
        QString path;
        bool made;
    };
    for (const Case& c : {Case{odd, false}, Case{broken, false}, Case{dir.filePath("none.png"), false},
                          Case{pipe, false}, Case{png, true}})
        EXPECT_EQ(canvas.makeNewImageFromContentsOfFile(c.path, {5, 6}), c.made) << c.path.toStdString();
    ASSERT_EQ(doc.graphics().size(), 1u);
    EXPECT_EQ(doc.graphics()[0]->storedBounds(), QRectF(5, 6, 30, 20));
    EXPECT_TRUE(canvas.graphicIsSelected(doc.graphics()[0].get()));

    // As a drag arrives: enter, then drop.
    auto drop = [&](QMimeData* data, QPoint at) {
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(&canvas, &enter);
        QDropEvent e(QPointF(at), Qt::CopyAction | Qt::LinkAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(&canvas, &e);
    };
    // One local image file lands at the drop point; a web address or two
    // files do nothing.
    for (auto urls : {QList<QUrl>{QUrl("http://example.org/p.png")},
                      QList<QUrl>{QUrl::fromLocalFile(png), QUrl::fromLocalFile(png)},
                      QList<QUrl>{QUrl::fromLocalFile(png)}}) {
        QMimeData data;
        data.setUrls(urls);
        drop(&data, {200, 100});
    }
    ASSERT_EQ(doc.graphics().size(), 2u);
    EXPECT_EQ(doc.graphics()[0]->storedBounds(), QRectF(200, 100, 30, 20));

    // A colour on a graphic whose fill is off is stored without showing.
    auto box = add({300})[0];
    ASSERT_FALSE(box->drawsFill());
    QMimeData colour;
    colour.setColorData(QColor(0, 255, 0, 100));
    drop(&colour, {310, 20});
    EXPECT_EQ(box->fillColor(), QColor(0, 255, 0));
    EXPECT_FALSE(box->drawsFill());

    // PNG bytes from another program: the lower-left corner at the drop.
    QFile pngFile(png);
    ASSERT_TRUE(pngFile.open(QIODevice::ReadOnly));
    QMimeData bytes;
    bytes.setData("image/png", pngFile.readAll());
    drop(&bytes, {100, 300});
    EXPECT_EQ(doc.graphics()[0]->storedBounds(), QRectF(100, 280, 30, 20));
    QMimeData garbage;
    garbage.setData("image/png", "\x89PNG not really");
    const auto count = doc.graphics().size();
    drop(&garbage, {100, 300});
    EXPECT_EQ(doc.graphics().size(), count);

    // An image on the clipboard: its lower-left corner at (50, 250).
    QGuiApplication::clipboard()->setImage(pic);
    canvas.paste();
    EXPECT_EQ(doc.graphics()[0]->storedBounds(), QRectF(50, 230, 30, 20));
    EXPECT_EQ(doc.undoManager().undoActionName(), QStringLiteral("Paste"));
}

namespace {

const QString kBrainNote = QString::fromLatin1(VELM4DrawDocumentType);

QRectF frontBounds(const VELM4DrawDocument& d, int i = 0) { return d.graphics().at(size_t(i))->storedBounds(); }

} // namespace

TEST_F(Canvas, CopiedDrawingsPasteInACascadeThatFollowsTheLastMove)
{
    auto box = add({40})[0]; // (40, 10, 20, 20)
    canvas.selectGraphic(box.get());
    canvas.copy();
    const QByteArray asCopied = VELM4DrawDocument::TIFFRepresentationForGraphics({box}).value_or(QByteArray());
    box->setBounds({40, 10, 200, 120}); // the pictures, read later, show the drawing as it was copied
    const QMimeData* board = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(board->hasFormat(kBrainNote));
    EXPECT_EQ(QImage::fromData(board->data("image/tiff")).size(), QImage::fromData(asCopied).size());
    EXPECT_FALSE(QImage::fromData(asCopied).isNull());
    EXPECT_TRUE(board->data("application/pdf").startsWith("%PDF"));
    box->setBounds({40, 10, 20, 20});
    doc.undoManager().removeAllActions();

    // Each paste lands one cascade step further, in front and selected; a
    // move of the pasted copy becomes the step.
    canvas.paste();
    EXPECT_EQ(frontBounds(doc), QRectF(50, 20, 20, 20));
    EXPECT_TRUE(canvas.graphicIsSelected(doc.graphics()[0].get()));
    EXPECT_EQ(doc.undoManager().undoActionName(), QStringLiteral("Paste"));
    dragFromTo({60, 30}, {75, 35});
    EXPECT_EQ(frontBounds(doc), QRectF(65, 25, 20, 20));
    canvas.paste();
    EXPECT_EQ(frontBounds(doc), QRectF(90, 40, 20, 20)); // 2 x (25, 15)

    canvas.clearSelection();
    canvas.selectGraphic(box.get());
    canvas.copy();
    for (QPointF at : {QPointF(50, 20), QPointF(60, 30), QPointF(70, 40)}) {
        canvas.paste();
        EXPECT_EQ(frontBounds(doc).topLeft(), at);
    }

    // New clipboard contents paste where they were copied.
    VELM4DrawDocument other;
    auto far = VELM4Graphic::make<VELM4Rectangle>();
    far->setBounds({200, 100, 5, 5});
    auto* data = new QMimeData;
    data->setData(kBrainNote, other.drawDocumentDataForGraphics({far}));
    putMimeDataOnClipboard(data);
    canvas.paste();
    EXPECT_EQ(frontBounds(doc), QRectF(200, 100, 5, 5));

    // Nothing selected: nothing is copied or cut, the clipboard stays.
    canvas.clearSelection();
    const long count = pasteboardChangeCount();
    canvas.copy();
    canvas.cut();
    EXPECT_EQ(pasteboardChangeCount(), count);
    EXPECT_EQ(doc.undoManager().undoActionName(), QStringLiteral("Cut"));
}

// Thirteen rounds of select all, copy and paste make 8192 boxes; the note
// the program writes of them opens with every one. A paste past what a note
// holds pastes what fits and says so.
TEST_F(Canvas, WhatPastingMakesReopensWhole)
{
    add({40});
    for (int round = 0; round < 13; ++round) {
        canvas.selectAll();
        canvas.copy();
        canvas.paste();
    }
    ASSERT_EQ(doc.graphics().size(), 8192u);
    EXPECT_TRUE(reopensWhole(doc, 8192u));

    VELM4DrawDocument full;
    std::vector<GraphicPtr> many;
    for (int i = 0; i < kMaxGraphics - 1; ++i) {
        auto g = VELM4Graphic::make<VELM4Rectangle>();
        g->setBounds({1, 1, 2, 2});
        many.push_back(g);
    }
    full.setGraphics(many);
    canvas.setDrawDocument(&full);
    canvas.clearSelection();
    auto* data = new QMimeData;
    data->setData(kBrainNote, doc.drawDocumentDataForGraphics({doc.graphics()[0], doc.graphics()[1]}));
    putMimeDataOnClipboard(data);
    const auto alerts = alertsOf([&] { canvas.paste(); });
    canvas.setDrawDocument(&doc);
    EXPECT_EQ(full.graphics().size(), std::size_t(kMaxGraphics));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, QStringLiteral("Not all graphics were pasted."));
    EXPECT_EQ(alerts[0].message, QStringLiteral("A Brain Note holds no more: graphics beyond the first %1.").arg(kMaxGraphics));
}

// A paste goes on from the texts and pictures the drawing already holds: a
// copy of a text of more than half the characters a note holds, or of two
// 4096 x 4096 pictures, pasted
// beside itself is not pasted and the window says so; the note saved then
// reopens whole.
TEST_F(Canvas, PastedTextsAndPicturesStayWithinWhatANoteOpens)
{
    const auto text = [] {
        auto t = VELM4Graphic::make<VELM4TextArea>();
        t->setBounds({10, 10, 300, 200});
        t->setContents(QString(kMaxTextCharacters / 2 + 1, QLatin1Char('W')));
        return std::vector<GraphicPtr>{t};
    };
    const auto pictures = [] {
        QImage flat(4096, 4096, QImage::Format_RGB32);
        flat.fill(Qt::darkCyan);
        std::vector<GraphicPtr> out;
        for (double x : {0.0, 50.0}) {
            auto i = VELM4Graphic::make<VELM4Image>();
            i->setBounds({x, 0, 100, 100});
            i->setImage(flat.copy());
            out.push_back(i);
        }
        return out;
    };
    const struct {
        std::function<std::vector<GraphicPtr>()> make;
        QString reason;
    } cases[] = {
        {text, QStringLiteral("a text beyond the %1 characters a note holds").arg(kMaxTextCharacters)},
        {pictures, QStringLiteral("an image beyond the 160 MB of pictures a note holds")},
    };
    for (const auto& c : cases) {
        const std::vector<GraphicPtr> held = c.make();
        doc.setGraphics(held);
        canvas.selectAll();
        canvas.copy();
        const auto alerts = alertsOf([&] { canvas.paste(); });
        EXPECT_EQ(doc.graphics(), held) << c.reason.toStdString();
        ASSERT_EQ(alerts.size(), 1u) << c.reason.toStdString();
        EXPECT_EQ(alerts[0].message, QStringLiteral("A Brain Note holds no more: %1.").arg(c.reason));

        EXPECT_TRUE(reopensWhole(doc, held.size()));
    }
}

TEST_F(Canvas, CutDeletesAndUnreadableDrawingsShowTheErrorAndPasteNothing)
{
    platform::appkit::setAlertRecordMode(true);
    platform::appkit::clearRecordedAlerts();
    auto boxes = add({40, 100});
    canvas.selectGraphic(boxes[1].get());
    testing::internal::CaptureStdout();
    canvas.cut();
    EXPECT_TRUE(QByteArray::fromStdString(testing::internal::GetCapturedStdout()).startsWith("cut\n"));
    ASSERT_EQ(doc.graphics().size(), 1u);
    EXPECT_EQ(doc.undoManager().undoActionName(), QStringLiteral("Cut"));

    auto* junk = new QMimeData;
    junk->setData(kBrainNote, "not a note {");
    putMimeDataOnClipboard(junk);
    canvas.paste();
    EXPECT_EQ(doc.graphics().size(), 1u);
    const auto alerts = platform::appkit::recordedAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, QStringLiteral("VELM4 document data could not be read."));
    EXPECT_NE(doc.undoManager().undoActionName(), QStringLiteral("Paste"));
    platform::appkit::setAlertRecordMode(false);
    if (qEnvironmentVariableIsSet("BRAIN_NOTE_PICTURES")) { // the sheet as a person sees it
        canvas.show();
        canvas.paste();
        QTest::qWait(300);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != &canvas)
                w->grab().save(qEnvironmentVariable("BRAIN_NOTE_PICTURES") + "/paste-error-sheet.png");
    }
}

TEST_F(Canvas, ThePrivateBoardGivesTheDrawingBackWhereItWas)
{
    platform::appkit::setAlertRecordMode(true);
    platform::appkit::clearRecordedAlerts();
    add({40, 100});
    const long general = pasteboardChangeCount();
    canvas.selectAllX();
    canvas.cutX();
    EXPECT_TRUE(doc.graphics().empty());
    EXPECT_EQ(doc.undoManager().undoActionName(), QStringLiteral("Cut"));
    for (size_t n : {2u, 4u, 6u}) {
        canvas.pasteX();
        ASSERT_EQ(doc.graphics().size(), n);
        EXPECT_EQ(frontBounds(doc, 0), QRectF(40, 10, 20, 20));
        EXPECT_EQ(frontBounds(doc, 1), QRectF(100, 10, 20, 20));
    }
    EXPECT_EQ(canvas.pasteCascadeDelta(), QPointF(0, 0));

    // Deleting only leaves the board as it was.
    canvas.selectAllX();
    canvas.cutX2();
    EXPECT_TRUE(doc.graphics().empty());
    canvas.pasteX();
    EXPECT_EQ(doc.graphics().size(), 2u);
    EXPECT_EQ(pasteboardChangeCount(), general); // the clipboard is not touched

    // An empty drawing put aside comes back empty, not as the older one.
    canvas.selectAllX();
    canvas.cutX2();
    canvas.cutX();
    canvas.pasteX();
    EXPECT_TRUE(doc.graphics().empty());

    // Unreadable data on the private board: nothing, silently.
    canvas.privatePasteboard().declareTypes({kBrainNote});
    canvas.privatePasteboard().setData("{ broken", kBrainNote);
    canvas.pasteX();
    EXPECT_TRUE(doc.graphics().empty());
    EXPECT_TRUE(platform::appkit::recordedAlerts().empty());
    platform::appkit::setAlertRecordMode(false);
}

TEST_F(Canvas, BrainDataCopiesOncePerReload)
{
    QTemporaryDir backups;
    setBackupFolderForTesting(backups.path().toStdString());
    add({40});
    readyForCopy = 1;
    testing::internal::CaptureStdout();
    canvas.copyBrainData();
    EXPECT_TRUE(QByteArray::fromStdString(testing::internal::GetCapturedStdout()).startsWith("copyBrainData\n"));
    EXPECT_EQ(readyForCopy.load(), 0);
    const QMimeData* board = QGuiApplication::clipboard()->mimeData();
    ASSERT_EQ(board->formats(), QStringList{kBrainNote});
    auto dict = VELM4DrawDocument::drawDocumentDictionaryFromData(board->data(kBrainNote));
    ASSERT_TRUE(dict);
    EXPECT_TRUE(VELM4DrawDocument::graphicsFromDrawDocumentDictionary(*dict).empty());

    const long count = pasteboardChangeCount();
    canvas.copyBrainData();
    EXPECT_EQ(pasteboardChangeCount(), count);
    canvas.closeForReLoad();
    EXPECT_EQ(readyForCopy.load(), 1);
    canvas.paste(); // a note without a drawing adds nothing
    EXPECT_EQ(doc.graphics().size(), 1u);
    setBackupFolderForTesting("");
}

// The other program of the next test: copies a box and keeps the clipboard
// until the file the test names appears.
TEST(CanvasClipboardPeer, CopiesABoxAndHoldsTheClipboard)
{
    if (!qEnvironmentVariableIsSet("VELM4_CLIPBOARD_PEER"))
        GTEST_SKIP() << "run by Canvas.ACopyInAnotherProcessPastesHere";
    VELM4DrawDocument doc;
    VELM4GraphicView canvas;
    canvas.setDrawDocument(&doc);
    auto box = VELM4Graphic::make<VELM4Rectangle>();
    box->setBounds({70, 40, 30, 25});
    doc.insertGraphic(box, 0);
    canvas.selectGraphic(box.get());
    canvas.copy();
    std::printf("copied\n");
    std::fflush(stdout);
    const QString done = qEnvironmentVariable("VELM4_CLIPBOARD_PEER");
    (void)QTest::qWaitFor([&done] { return QFile::exists(done); }, 120000);
}

TEST_F(Canvas, ACopyInAnotherProcessPastesHere)
{
    add({40});
    canvas.selectAll();
    canvas.copy(); // this process's own copy comes first
    QTemporaryDir dir;
    const QString done = dir.filePath("done");
    QProcess peer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELM4_CLIPBOARD_PEER", done);
    peer.setProcessEnvironment(env);
    peer.start(QCoreApplication::applicationFilePath(),
               {"--gtest_filter=CanvasClipboardPeer.CopiesABoxAndHoldsTheClipboard"});
    ASSERT_TRUE(peer.waitForStarted());
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    while (!out.contains("copied") && clock.elapsed() < 60000) {
        peer.waitForReadyRead(100);
        out += peer.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains("copied")) << out.toStdString();
    const long before = pasteboardChangeCount();
    (void)QTest::qWaitFor([&] { return pasteboardChangeCount() != before; }, 60000);
    canvas.paste(); // another program's copy: where it was copied
    ASSERT_EQ(doc.graphics().size(), 2u);
    EXPECT_EQ(frontBounds(doc), QRectF(70, 40, 30, 25));
    QFile(done).open(QIODevice::WriteOnly);
    EXPECT_TRUE(peer.waitForFinished(60000));
}

TEST(CanvasRulers, ToggleAndEchoAMoveOnBothRulers)
{
    VELM4DrawDocument doc;
    platform::appkit::RulerScrollArea scroll;
    auto* canvas = new VELM4GraphicView;
    canvas->resize(600, 600);
    scroll.setWidget(canvas);
    scroll.resize(300, 300);
    canvas->setDrawDocument(&doc);
    auto g = VELM4Graphic::make<VELM4Rectangle>();
    g->setBounds({10, 10, 20, 20});
    doc.insertGraphic(g, 0);

    EXPECT_FALSE(canvas->rulersVisible());
    canvas->toggleRuler();
    EXPECT_TRUE(canvas->rulersVisible());
    EXPECT_EQ(scroll.horizontalRuler()->reservedThicknessForMarkers(), 8.0);
    EXPECT_EQ(scroll.verticalRuler()->reservedThicknessForAccessoryView(), 10.0);
    canvas->toggleRuler();
    EXPECT_FALSE(canvas->rulersVisible());
    scroll.horizontalRuler()->setReservedThicknessForMarkers(3);
    canvas->toggleRuler(); // the thicknesses are set the first time only
    EXPECT_EQ(scroll.horizontalRuler()->reservedThicknessForMarkers(), 3.0);

    // A move drag: three lines on each ruler follow the selection.
    QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(20, 20));
    for (QPoint p : {QPoint(25, 24), QPoint(40, 30)}) {
        QMouseEvent move(QEvent::MouseMove, QPointF(p), canvas->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(canvas, &move);
    }
    const std::vector<double> h = {30, 40, 50}, v = {20, 30, 40};
    auto sorted = [](std::vector<double> x) {
        std::sort(x.begin(), x.end());
        return x;
    };
    EXPECT_EQ(sorted(scroll.horizontalRuler()->rulerlines()), h);
    EXPECT_EQ(sorted(scroll.verticalRuler()->rulerlines()), v);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(40, 30));
    EXPECT_TRUE(scroll.horizontalRuler()->rulerlines().empty());
    EXPECT_TRUE(scroll.verticalRuler()->rulerlines().empty());
    EXPECT_EQ(g->storedBounds(), QRectF(30, 20, 20, 20));
}

// Texts read from a file are drawn from pictures that texts alike share: a
// text is drawn as it is drawn alone from its own document, whatever text
// of the same size, or the same text at another place within the pixel, was
// drawn before it.
TEST_F(Canvas, TextsAlikeShareTheirPictureAndEachIsDrawnAsAlone)
{
    const auto text = [](double x, double y, const char* string, const char* size) {
        return "{Class = TextArea; Bounds = \"{{" + std::to_string(x) + ", " + std::to_string(y) +
               "}, {12, 16}}\"; DrawsFill = NO; Text = {String = " + string +
               "; Runs = ({Location = 0; Length = 1; Font = Sans; Size = " + size +
               "; Bold = NO; Italic = NO; Color = \"0 0 0 1\";});};}";
    };
    const std::vector<std::string> texts = {text(20, 20, "W", "12"),   text(60, 20, "W", "12"),
                                            text(100, 20, "I", "12"),  text(140, 20, "W", "9"),
                                            text(180.5, 20.25, "W", "12"), text(220, 20, "W", "12")};
    // own: drawn from their own documents, no picture kept.
    const auto render = [](const std::vector<std::string>& graphics, bool own) {
        std::string note = "{VELM4 = 493; VELM4graphicsList = (";
        for (const std::string& g : graphics)
            note += g + ",";
        note += ");}";
        VELM4DrawDocument doc;
        auto dict = VELM4DrawDocument::drawDocumentDictionaryFromData(QByteArray::fromStdString(note));
        EXPECT_TRUE(dict);
        doc.setGraphics(VELM4DrawDocument::graphicsFromDrawDocumentDictionary(*dict));
        EXPECT_EQ(doc.graphics().size(), graphics.size());
        if (own)
            for (const GraphicPtr& g : doc.graphics())
                static_cast<VELM4TextArea&>(*g).contents();
        VELM4GraphicView canvas;
        canvas.setDrawDocument(&doc);
        canvas.resize(300, 60);
        QImage img(canvas.size(), QImage::Format_ARGB32_Premultiplied);
        canvas.render(&img);
        return img;
    };
    const QImage together = render(texts, false);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i]);
        const QImage alone = render({texts[i]}, true);
        const QRect area(int(18 + 40 * i), 16, 40, 24);
        EXPECT_EQ(together.copy(area), alone.copy(area));
        // Something of the text is drawn.
        QImage white(area.size(), alone.format());
        white.fill(Qt::white);
        EXPECT_NE(alone.copy(area), white);
    }
}
