// The Brain Note window and its panels as the bundle wires them: opened
// through the window openers, drawn on with the palette's tools, inspected.
#include "NQSerialFFT/NQInputStream.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "studio/shell/NQAppController.h"
#include "NQSketch/BrainNoteWiring.h"
#include "NQSketch/DocumentModel/SketchVariables.h"
#include "NQSketch/DocumentModel/VELM4DrawDocument.h"
#include "NQSketch/DocumentModel/VELM4Rectangle.h"
#include "NQSketch/DocumentModel/VELM4TextArea.h"
#include "NQSketch/VELM4BrainSwitchBoxes.h"
#include "NQSketch/VELM4DrawWindowController.h"
#include "NQSketch/VELM4GraphicView.h"
#include "NQSketch/VELM4GridPanelController.h"
#include "NQSketch/VELM4InspectorController.h"
#include "NQSketch/VELM4ToolPaletteController.h"
#include "platform/appkit/Alert.h"
#include "platform/appkit/ColorWell.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "studio/analysis/BrainSwitchTable.h"
#include "studio/mixer/BezierView.h"
#include "studio/shell/VELM4DrawAppDelegate.h"
#include "studio/shell/WindowOpeners.h"
#include "studio/waterfall/NQ3DSpectrumDecorations.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

using namespace studio;
using platform::foundation::NotificationCenter;

namespace {

using R = BrainSwitchRecord;

struct BrainNoteWindow : ::testing::Test {
    std::vector<std::string> posted;
    static constexpr const char* kWatched[] = {
        "selectAllCutBrainNoteNotification", "selectAllCut2BrainNoteNotification", "pasteBrainNoteNotification",
        "didchangeBSfromBrainNote", "didchangeSelectCH3BrainNote", "didchangeSelectCH1BrainNote"};

    void SetUp() override
    {
        wireBrainNoteWindows();
        initbrainSWX();
        VELM4InspectorController::sharedInspectorController().resetMapping();
        VELM4ToolPaletteController::sharedVELM4ToolPaletteController().selectArrowTool();
        for (const char* n : kWatched)
            NotificationCenter::defaultCenter().addObserver(n, [this, n] { posted.push_back(n); }, this);
    }
    void TearDown() override
    {
        NotificationCenter::defaultCenter().removeObserversOf(this);
        for (auto* c : std::vector(VELM4DrawWindowController::windowControllers()))
            delete c->window();
    }
    VELM4DrawWindowController* open()
    {
        QWidget* w = openWindowNib(QStringLiteral("DrawWindow"), nullptr);
        EXPECT_NE(w, nullptr);
        return VELM4DrawWindowController::controllerOfWindow(w);
    }
    static void drag(QWidget* canvas, QPoint a, QPoint b)
    {
        QTest::mousePress(canvas, Qt::LeftButton, {}, a);
        QMouseEvent move(QEvent::MouseMove, QPointF(b), canvas->mapToGlobal(QPointF(b)), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(canvas, &move);
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, b);
    }
    // One canvas pass, as the 0.3 s redraw makes it.
    static QImage paint(VELM4GraphicView* v)
    {
        QImage img(v->size(), QImage::Format_ARGB32);
        QPainter p(&img);
        v->drawRect(p, QRectF(QPointF(), QSizeF(v->size())));
        return img;
    }
};

// With every graphic of a large drawing selected, the window's status timer
// repaints none of the drawing while nothing changes; with a source shown it
// repaints the live spectrum's area, and only that, at each tick.
TEST_F(BrainNoteWindow, TheStatusTimerRepaintsOnlyWhatChangesWithEverythingSelected)
{
    auto* c = open();
    ASSERT_NE(c, nullptr);
    auto* canvas = c->graphicView();
    std::vector<GraphicPtr> boxes;
    for (int i = 0; i < 8000; ++i) {
        auto g = VELM4Graphic::make<VELM4Rectangle>();
        g->setBounds({20.0 + i % 50 * 10, 20.0 + i / 50 % 70 * 10, 6, 6});
        boxes.push_back(g);
    }
    c->document()->setGraphics(boxes);
    canvas->selectAll();
    c->window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(c->window()));
    struct Painted : QObject {
        qint64 area = 0;
        int paints = 0;
        QRegion all;
        int activations = 0; // the window's look changes with them: a repaint of its own
        // What the X server asks to be drawn again: another test's window on
        // the shared display uncovered part of this one.
        QWidget* canvas = nullptr;
        QRegion exposed;
        int exposures = 0;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Expose && o->isWindowType()) {
                ++exposures;
                const QPoint at = canvas->mapTo(canvas->window(), QPoint(0, 0));
                exposed += static_cast<QExposeEvent*>(e)->region().boundingRect().translated(-at);
            }
            if (e->type() == QEvent::ActivationChange || e->type() == QEvent::PaletteChange ||
                e->type() == QEvent::Resize || e->type() == QEvent::Show)
                ++activations;
            if (e->type() == QEvent::Paint) {
                ++paints;
                const QRegion r = static_cast<QPaintEvent*>(e)->region();
                for (const QRect& part : r)
                    area += qint64(part.width()) * part.height();
                all += r;
            }
            return false;
        }
    } painted;
    painted.canvas = canvas;
    canvas->installEventFilter(&painted);
    c->window()->windowHandle()->installEventFilter(&painted);
    // What showing and selecting asked for is drawn (a loaded machine may
    // draw it late): two ticks with no paint.
    for (int i = 0; i < 20; ++i) {
        painted.paints = 0;
        QTest::qWait(600);
        if (painted.paints == 0)
            break;
    }
    // Three ticks and more, measured again when something else (a dialog of
    // another test's device, the select's own late repaint) drew once: a
    // repaint at every tick shows in every measure. Only what the window
    // system uncovered may be drawn again.
    const auto measure = [&] {
        painted.area = painted.paints = painted.activations = painted.exposures = 0;
        painted.all = painted.exposed = QRegion();
        QTest::qWait(1000);
    };
    QRegion unasked;
    for (int i = 0; i < 10; ++i) {
        measure();
        unasked = painted.all - painted.exposed;
        if (painted.activations == 0 && painted.exposures == 0 && unasked.isEmpty())
            break;
    }
    EXPECT_TRUE(unasked.isEmpty()) << painted.paints << " paints (" << painted.area << " px), "
                                   << painted.exposures << " exposures, " << painted.activations
                                   << " activations; drawn unasked: " << unasked.boundingRect().width() << "x"
                                   << unasked.boundingRect().height();

    c->select(1); // a source's boxes over its live spectrum
    // The bars and the labels on their circles lie within this area.
    const QRegion live(0, 0, 1420, 620);
    QRegion outside;
    for (int i = 0; i < 10; ++i) {
        measure();
        outside = painted.all - painted.exposed - live;
        if (painted.paints >= 2 && painted.exposures == 0 && outside.isEmpty())
            break;
    }
    EXPECT_GE(painted.paints, 2);
    EXPECT_TRUE(outside.isEmpty()) << outside.boundingRect().width() << "x" << outside.boundingRect().height();
    canvas->removeEventFilter(&painted);
    c->window()->windowHandle()->removeEventFilter(&painted);
}

TEST_F(BrainNoteWindow, ABoxDrawnWithThePaletteBecomesASwitchAndTheInspectorShowsIt)
{
    auto* c = open();
    ASSERT_NE(c, nullptr);
    auto* canvas = c->graphicView();
    c->select(1); // CH 1 brain switches
    auto& palette = VELM4ToolPaletteController::sharedVELM4ToolPaletteController();
    palette.window()->findChild<QAbstractButton*>(QStringLiteral("boxTool"))->click();
    EXPECT_EQ(palette.currentGraphicClass(), QStringLiteral("VELM4Rectangle"));

    drag(canvas, {147, 78}, {174, 298}); // 8..10 Hz, 0.2..20 µV
    ASSERT_EQ(c->document()->graphics().size(), 1u);
    paint(canvas);
    EXPECT_NEAR(brainSWX[0].FL(1), 8.04f, 0.01f);
    EXPECT_NEAR(brainSWX[0].FH(1), 10.0f, 0.01f);
    EXPECT_NEAR(brainSWX[0].PL(1), 0.18f, 0.01f);
    EXPECT_EQ(brainSWX[0].PH(1), 20.0f);
    EXPECT_EQ(brainSWX[0].show(1), 2);

    auto& inspector = VELM4InspectorController::sharedInspectorController();
    inspector.showWindow();
    inspector.setMainWindow(c->window());
    canvas->selectAll();
    QApplication::processEvents();
    using F = VELM4InspectorController;
    EXPECT_EQ(inspector.thresholdField(F::FLField)->text(), QStringLiteral("8.0"));
    EXPECT_EQ(inspector.thresholdField(F::FHField)->text(), QStringLiteral("10.0"));
    EXPECT_EQ(inspector.thresholdField(F::PHField)->text(), QStringLiteral("20.0"));
    EXPECT_TRUE(inspector.thresholdField(F::FLField)->isEnabled());
    EXPECT_EQ(inspector.boundsField(0)->text(), QStringLiteral("147"));

    // Moving the box to 20..25 Hz moves the switch at the next redraw.
    canvas->moveSelectedGraphicsByPoint({147, 0});
    paint(canvas);
    EXPECT_NEAR(brainSWX[0].FL(1), 18.7f, 0.1f);
    EXPECT_NEAR(brainSWX[0].FH(1), 20.7f, 0.1f);
    if (qEnvironmentVariableIsSet("BRAIN_NOTE_PICTURES")) {
        c->timerUpdate();
        c->window()->grab().save(qEnvironmentVariable("BRAIN_NOTE_PICTURES") + "/window-box.png");
        inspector.window()->grab().save(qEnvironmentVariable("BRAIN_NOTE_PICTURES") + "/inspector-box.png");
    }
}

TEST_F(BrainNoteWindow, SourcePopupExchangesTheDrawingAndNamesTheSource)
{
    const int config = DeviceConfig.load();
    DeviceConfig = 1;
    auto* c = open();
    DeviceConfig = config;
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->popup()->itemText(3), QStringLiteral("CH 1 (L) Brain Switch Play only"));
    EXPECT_EQ(c->popup()->count(), 9);

    struct Step {
        int index;
        std::vector<std::string> posted;
        int kk;
    };
    const Step steps[] = {
        {3, {"selectAllCutBrainNoteNotification", "selectAllCut2BrainNoteNotification", "didchangeBSfromBrainNote",
             "didchangeSelectCH3BrainNote"}, 3},
        {1, {"selectAllCut2BrainNoteNotification", "didchangeBSfromBrainNote", "didchangeSelectCH1BrainNote"}, 1},
        {0, {"selectAllCut2BrainNoteNotification", "pasteBrainNoteNotification", "didchangeBSfromBrainNote"}, 0},
        {0, {"didchangeBSfromBrainNote"}, 0},
        {-1, {"didchangeBSfromBrainNote"}, 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.index);
        posted.clear();
        c->select(s.index);
        EXPECT_EQ(posted, s.posted);
        EXPECT_EQ(c->kk(), s.kk);
    }
    c->select(3);
    EXPECT_EQ(c->graphicView()->demoNumber(), 3);
    EXPECT_EQ(brainSWX[2].source(), 2);
    c->select(0);
    EXPECT_EQ(BrainCHXX.load(), 10);

    // A second window has its own exchange state.
    c->select(2);
    auto* other = open();
    ASSERT_NE(other, c);
    EXPECT_EQ(other->kk(), 0);
}

TEST_F(BrainNoteWindow, ASourceChangeMovesOnlyItsOwnWindowsDrawingAside)
{
    auto* a = open();
    auto* b = open();
    ASSERT_TRUE(a && b && a != b);
    auto draw = [](VELM4DrawWindowController* c, double x) {
        auto g = VELM4Graphic::make<VELM4Rectangle>();
        g->setBounds({x, 400, 30, 20});
        c->document()->insertGraphic(g, 0);
        return g;
    };
    auto mine = draw(a, 100);
    draw(b, 300);
    draw(b, 200); // front

    b->select(1); // CH 1's boxes take the place of b's drawing only
    EXPECT_TRUE(b->document()->graphics().empty()); // the box scripts run nothing here
    ASSERT_EQ(a->document()->graphics().size(), 1u);
    EXPECT_EQ(a->document()->graphics()[0], mine);

    b->select(2);
    b->select(0); // b's drawing comes back in place and order, nothing selected
    const auto& back = b->document()->graphics();
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0]->storedBounds(), QRectF(200, 400, 30, 20));
    EXPECT_EQ(back[1]->storedBounds(), QRectF(300, 400, 30, 20));
    EXPECT_TRUE(b->graphicView()->selectedGraphics().empty());
    ASSERT_EQ(a->document()->graphics().size(), 1u);
    EXPECT_EQ(a->document()->graphics()[0]->storedBounds(), QRectF(100, 400, 30, 20));

    // A post from no window reaches no canvas.
    NotificationCenter::defaultCenter().postNotificationName("selectAllCut2BrainNoteNotification");
    EXPECT_EQ(a->document()->graphics().size(), 1u);
    EXPECT_EQ(b->document()->graphics().size(), 2u);
}

// A source's live spectrum under the drawing moves: the canvas repaints it
// at the status timer's rate (a free drawing, which does not move, is not
// repainted: see below).
TEST_F(BrainNoteWindow, ACanvasShowingASourceRepaintsEveryThreeTenthsOfASecond)
{
    auto* c = open();
    ASSERT_NE(c, nullptr);
    c->select(1);
    struct Counter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            paints += e->type() == QEvent::Paint;
            return false;
        }
    } counter;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(c->graphicView()->window(), 60000));
    QTest::qWait(300); // the window settles
    c->graphicView()->installEventFilter(&counter);
    // Ten ticks of a timer like the canvas's own, which a loaded machine
    // delays alike, stand for three seconds.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(300);
    ASSERT_TRUE(QTest::qWaitFor([&ticks] { return ticks >= 10; }, 60000));
    EXPECT_GE(counter.paints, 7);
    EXPECT_LE(counter.paints, 13);
}

TEST_F(BrainNoteWindow, StatusFieldsAndTheScriptForm)
{
    EXPECT_EQ(VELM4DrawWindowController::timeStampText(432000, 120), QStringLiteral("01:00:00.000"));
    EXPECT_EQ(VELM4DrawWindowController::timeStampText(121, 120), QStringLiteral("00:00:01.008"));
    EXPECT_EQ(VELM4DrawWindowController::timeStampText(121, 0), QStringLiteral("00:00:01.008"));

    auto* c = open();
    ASSERT_NE(c, nullptr);
    c->ShowsearchFieldOutlet(6);
    c->timerUpdate();
    EXPECT_EQ(c->searchFieldOutlet()->text(), QStringLiteral("7"));
    EXPECT_NE(c->window()->findChild<QToolBar*>(), nullptr);

    // A window sets backups to every 2 minutes unless the user chose an interval.
    timeMX = 0;
    open();
    EXPECT_EQ(timeMX.load(), 2);
    autoSaveDataChosen = 1;
    timeMX = 30;
    open();
    EXPECT_EQ(timeMX.load(), 30);
    autoSaveDataChosen = 0;

    // Activation tells the mixer to reload.
    thisIsMainWindow = 1;
    needsUpdateX = false;
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(c->window(), &activate);
    EXPECT_EQ(thisIsMainWindow.load(), 0);
    EXPECT_TRUE(needsUpdateX.load());

    scriptWindow = 1;
    auto* small = open();
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(scriptWindow.load(), 0);
    EXPECT_EQ(small->window()->geometry(), QRect(100, 100, 120, 40));
    EXPECT_EQ(small->window()->findChild<QToolBar*>(), nullptr);
    EXPECT_FALSE(small->graphicView()->isVisibleTo(small->window()));
    auto* next = open();
    EXPECT_NE(next->window()->findChild<QToolBar*>(), nullptr);
}

TEST_F(BrainNoteWindow, InspectorShowsSelectionsAndActsOnThem)
{
    auto* c = open();
    ASSERT_NE(c, nullptr);
    auto* doc = c->document();
    auto a = VELM4Graphic::make<VELM4Rectangle>();
    a->setBounds({40, 40, 30, 30});
    a->setDrawsStroke(true);
    auto b = VELM4Graphic::make<VELM4Rectangle>();
    b->setBounds({100, 40, 30, 30});
    doc->insertGraphic(a, 0);
    doc->insertGraphic(b, 0);
    auto& inspector = VELM4InspectorController::sharedInspectorController();
    inspector.window();
    inspector.setMainWindow(c->window());

    c->graphicView()->selectAll();
    QApplication::processEvents();
    EXPECT_EQ(inspector.fillCheckbox()->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(inspector.lineCheckbox()->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(inspector.boundsField(2)->text(), QStringLiteral("--"));
    EXPECT_EQ(inspector.thresholdField(VELM4InspectorController::THField)->text(), QStringLiteral("--"));
    EXPECT_EQ(inspector.lineWidthField()->text(), QStringLiteral("--"));
    EXPECT_FALSE(inspector.boundsField(0)->isEnabled());
    EXPECT_EQ(inspector.fillColorWell()->color(), QColor(Qt::white));

    // Fill without a colour gets white, the line without one black.
    a->setFillColor(QColor());
    b->setStrokeColor(QColor());
    inspector.fillCheckboxAction(true);
    inspector.lineCheckboxAction(true);
    EXPECT_EQ(a->fillColor(), QColor(Qt::white));
    EXPECT_TRUE(a->drawsFill() && b->drawsFill());
    EXPECT_EQ(b->strokeColor(), QColor(Qt::black));
    EXPECT_EQ(doc->undoManager().undoActionName(), QStringLiteral("Set Stroke Color"));

    c->graphicView()->clearSelection();
    QApplication::processEvents();
    EXPECT_TRUE(inspector.boundsField(0)->text().isEmpty());
    EXPECT_FALSE(inspector.fillCheckbox()->isEnabled());

    inspector.setBrainSWCH(9);
    EXPECT_EQ(inspector.brainSWCHpopup()->currentText(), QStringLiteral("Brain SW 8"));
    EXPECT_EQ(BrainSWCH, 7);
    inspector.selectTargetBrainCHpopup(5);
    EXPECT_EQ(TargetBrainCH.load(), 5);
}

TEST_F(BrainNoteWindow, TypedThresholdsMoveTheBoxInOneUndoStep)
{
    auto* c = open();
    ASSERT_NE(c, nullptr);
    auto box = VELM4Graphic::make<VELM4Rectangle>();
    box->setBounds({40, 40, 30, 30});
    c->document()->insertGraphic(box, 0);
    auto& inspector = VELM4InspectorController::sharedInspectorController();
    inspector.window();
    inspector.setMainWindow(c->window());
    c->graphicView()->selectAll();
    QApplication::processEvents();
    using F = VELM4InspectorController;
    struct Case {
        int source;
        const char *pl, *ph, *fl, *fh;
        QRectF moved;
    };
    // Power 0..20 at 0..10 Hz; a coherence source types its power times 10.
    for (const Case& k : {Case{0, "0", "20", "0", "10", {36, 78, 138, 221}},
                          Case{4, "0", "200", "0", "10", {36, 78, 138, 221}}}) {
        SCOPED_TRACE(k.source);
        box->setBounds({40, 40, 30, 30});
        TargetBrainCH = k.source;
        numZ = 0; // box 8 would be the switch's; the one selected box moves
        inspector.thresholdField(F::PLField)->setText(k.pl);
        inspector.thresholdField(F::PHField)->setText(k.ph);
        inspector.thresholdField(F::FLField)->setText(k.fl);
        inspector.thresholdField(F::FHField)->setText(k.fh);
        emit inspector.thresholdField(F::FHField)->editingFinished();
        EXPECT_EQ(box->bounds(), k.moved);
        EXPECT_EQ(c->document()->undoManager().undoActionName(), QStringLiteral("Set Bounds"));
        c->document()->undoManager().undo();
        EXPECT_EQ(box->bounds(), QRectF(40, 40, 30, 30));
    }
    // Nothing selected: box 8 - numZ of the document.
    c->graphicView()->clearSelection();
    QApplication::processEvents();
    TargetBrainCH = 0;
    numZ = 7;
    inspector.thresholdField(F::PLField)->setText("0");
    inspector.thresholdField(F::PHField)->setText("20");
    inspector.thresholdField(F::FLField)->setText("0");
    inspector.thresholdField(F::FHField)->setText("10");
    emit inspector.thresholdField(F::FLField)->editingFinished();
    EXPECT_EQ(box->bounds(), QRectF(36, 78, 138, 221));
    numZ = 0;
}

TEST_F(BrainNoteWindow, GridPanelAndPaletteFollowTheCanvas)
{
    auto& grid = VELM4GridPanelController::sharedGridPanelController();
    grid.window();
    grid.setMainWindow(nullptr);
    EXPECT_FALSE(grid.showsGridCheckbox()->isEnabled());
    EXPECT_FALSE(grid.gridSpacingSlider()->isEnabled());
    EXPECT_EQ(grid.gridSpacingSlider()->value(), 8);
    EXPECT_EQ(grid.gridColorWell()->color(), QColor(Qt::lightGray));

    auto* c = open();
    grid.setMainWindow(c->window());
    EXPECT_TRUE(grid.showsGridCheckbox()->isEnabled());
    grid.showsGridCheckbox()->click();
    EXPECT_TRUE(c->graphicView()->showsGrid());
    grid.gridSpacingSlider()->setValue(20);
    EXPECT_EQ(c->graphicView()->gridSpacing(), 20.0f);
    // The canvas's own grid commands reach the panel.
    c->graphicView()->showsGridMenuAction();
    EXPECT_FALSE(grid.showsGridCheckbox()->isChecked());

    const QString rows[] = {"", "VELM4Rectangle", "VELM4Circle", "VELM4Line", "VELM4TextArea", ""};
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(VELM4ToolPaletteController::graphicClassOfRow(row), rows[row]) << row;
    int changes = 0;
    NotificationCenter::defaultCenter().addObserver(kSelectedToolDidChange, [&] { ++changes; }, &changes);
    VELM4DrawAppDelegate::sharedVELM4DrawAppDelegate().selectArrowToolAction();
    NotificationCenter::defaultCenter().removeObserversOf(&changes);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(VELM4ToolPaletteController::sharedVELM4ToolPaletteController().currentGraphicClass().isEmpty());
}

TEST_F(BrainNoteWindow, TheMixerMovesBoxesByScript)
{
    // The mixer's box request goes to the script runner, which runs nothing
    // here: no document changes.
    auto* c = open();
    setBSrectangle(1, 2.0f, 10.0f, 8.0f, 12.0f);
    EXPECT_TRUE(c->document()->graphics().empty());
    EXPECT_TRUE(static_cast<bool>(setBSrectangleHandler()));
}

// A text being typed into when its window or document goes: the edit ends
// while the text area is still there (it used to end on a freed document).
TEST_F(BrainNoteWindow, ClosingWhileATextIsEditedEndsTheEditFirst)
{
    using Close = std::function<void(VELM4DrawWindowController*)>;
    const std::pair<const char*, Close> ways[] = {
        {"window closed", [](VELM4DrawWindowController* c) { c->window()->close(); }},
        {"document closed", [](VELM4DrawWindowController* c) { brainNoteDocuments().type().close(c->document()); }},
        {"window deleted", [](VELM4DrawWindowController* c) { delete c->window(); }},
    };
    for (const auto& [name, close] : ways) {
        SCOPED_TRACE(name);
        auto* c = open();
        ASSERT_NE(c, nullptr);
        auto* canvas = c->graphicView();
        auto text = VELM4Graphic::make<VELM4TextArea>();
        text->setBounds({50, 50, 100, 40});
        c->document()->insertGraphic(text, 0);
        QPointF at(60, 60);
        canvas->startEditingGraphic(text.get(), &at);
        ASSERT_NE(canvas->editorView(), nullptr);
        QTest::keyClick(canvas->editorView(), Qt::Key_A);
        c->document()->updateChangeCount(VELM4DrawDocument::ChangeCleared); // no question on close
        std::weak_ptr<VELM4Graphic> watched = text;
        text.reset();
        QPointer<QWidget> window = c->window();
        close(c);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull());
        EXPECT_TRUE(watched.expired());
    }
}

// The window's Save, from its toolbar button or Ctrl+S typed on the canvas as
// a keyboard sends it (to the window, shortcuts first), saves its own note:
// Save As the first time, then to the same file without asking. The file
// holds the drawing as the canvas shows it, read back from the disk.
TEST_F(BrainNoteWindow, SaveFromTheToolbarOrCtrlSSavesItsOwnNote)
{
    // Keys reach the window as the keyboard hands them over: to the focused
    // canvas of the active window, with the window's shortcuts tried first.
    const auto type = [](VELM4DrawWindowController* c, QKeyCombination k) {
        QApplication::setActiveWindow(c->window());
        c->graphicView()->setFocus();
        QTest::keyClick(c->window()->windowHandle(), k.key(), k.keyboardModifiers());
    };
    struct Way {
        const char* name;
        std::function<void(VELM4DrawWindowController*)> save;
    };
    const Way ways[] = {
        {"toolbar Save",
         [](VELM4DrawWindowController* c) {
             QAction* save = c->window()->findChild<QAction*>(QStringLiteral("Save Document Item Identifier"));
             ASSERT_NE(save, nullptr);
             save->trigger();
         }},
        {"Ctrl+S on the canvas", [&](VELM4DrawWindowController* c) { type(c, Qt::ControlModifier | Qt::Key_S); }},
    };
    const auto savedBounds = [](const QString& file) {
        QFile f(file);
        std::vector<QRectF> bounds;
        if (!f.open(QIODevice::ReadOnly))
            return bounds;
        const auto dict = VELM4DrawDocument::drawDocumentDictionaryFromData(f.readAll());
        if (dict)
            for (const auto& g : VELM4DrawDocument::graphicsFromDrawDocumentDictionary(*dict))
                bounds.push_back(g->bounds());
        return bounds;
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("note.brainnote"));
        int asked = 0;
        brainNoteDocuments().askSavePath = [&](const QString&) {
            ++asked;
            return path;
        };
        auto* c = open();
        ASSERT_NE(c, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(c->window()));
        auto box = VELM4Graphic::make<VELM4Rectangle>();
        box->setBounds({10, 10, 40, 30});
        c->document()->insertGraphic(box, 0);
        way.save(c);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(brainNoteDocuments().fileOf(c->document()), path);
        EXPECT_FALSE(c->document()->isDocumentEdited());
        EXPECT_EQ(savedBounds(path), std::vector<QRectF>{QRectF(10, 10, 40, 30)});
        // Moved by keys, saved again in place: the file has the box where the canvas has it.
        for (const QKeyCombination k : {Qt::ControlModifier | Qt::Key_A, QKeyCombination(Qt::Key_Right),
                                        QKeyCombination(Qt::Key_Right), QKeyCombination(Qt::Key_Down)})
            type(c, k);
        EXPECT_EQ(box->bounds(), QRectF(12, 11, 40, 30));
        c->document()->insertGraphic(VELM4Graphic::make<VELM4Rectangle>(), 0);
        way.save(c);
        EXPECT_EQ(asked, 1);
        EXPECT_FALSE(c->document()->isDocumentEdited());
        const std::vector<QRectF> saved = savedBounds(path);
        ASSERT_EQ(saved.size(), 2u);
        EXPECT_EQ(saved[1], QRectF(12, 11, 40, 30));
        brainNoteDocuments().askSavePath = nullptr;
        delete c->window();
    }
}

// A recording's end saves the front note under the recording's name in the
// documents folder without asking: when that note opened with parts left out
// and the name is its own file's, it goes beside it, never over it.
TEST_F(BrainNoteWindow, ARecordingsEndNeverSavesOverANoteThatOpenedCut)
{
    QTemporaryDir home;
    const QByteArray savedHome = qgetenv("HOME"), savedConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    const int savedOpened = applicationisOpened.load();
    applicationisOpened = 1; // no application start-up in this process
    platform::appkit::setAlertRecordMode(true);
    const QString docs = QString::fromStdString(platform::foundation::documentsDir());
    EXPECT_TRUE(docs.startsWith(home.path())) << docs.toStdString();
    const QByteArray original = "{VELM4graphicsList = ({Class = Rectangle; Bounds = \"{{10, 20}, {30, 40}}\"; "
                                "DrawsStroke = YES; StrokeLineWidth = 1000000.00;}, {Class = Rectangle; Bounds = "
                                "\"{{50, 20}, {30, 40}}\";});}";
    const auto contents = [](const QString& p) {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    for (const bool cut : {true, false}) {
        SCOPED_TRACE(cut ? "opened cut" : "opened whole");
        const QString note = docs + QStringLiteral("take.brainnote");
        QFile::remove(note);
        QFile::remove(docs + QStringLiteral("take 2.brainnote"));
        QFile out(note);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(cut ? original : QByteArray("{}"));
        out.close();
        void* doc = brainNoteDocuments().openDocumentWithContentsOfFile(note);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(brainNoteDocuments().leftOutOf(doc).isEmpty(), !cut);
        ASSERT_TRUE(VELM4DrawAppDelegate::panelActions().saveRecordingNamed(QStringLiteral("take")));
        if (cut) {
            EXPECT_EQ(contents(note), original);
            EXPECT_EQ(brainNoteDocuments().fileOf(doc), docs + QStringLiteral("take 2.brainnote"));
        } else { // its own whole file: saved in place
            EXPECT_NE(contents(note), QByteArray("{}"));
            EXPECT_EQ(brainNoteDocuments().fileOf(doc), note);
        }
        brainNoteDocuments().type().close(doc);
    }
    platform::appkit::setAlertRecordMode(false);
    applicationisOpened = savedOpened;
    qputenv("HOME", savedHome);
    qputenv("XDG_CONFIG_HOME", savedConfig);
}

} // namespace

