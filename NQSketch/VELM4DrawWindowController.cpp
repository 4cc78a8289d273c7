/*
 * Builds a drawing window around a document and keeps it in step with live signal values. The
 * constructor registers with the document and starts two timers; loadWindow then creates the
 * widgets and adds the controller to the list that the static lookups search. A chosen source goes
 * through select, which clears or restores the canvas by notifications, draws the source's boxes
 * from its record and then tells other listeners. Either the controller or its window may be
 * destroyed first, so the destructor and the window's destroyed handler both take the controller
 * off the list.
 */
#include "NQSketch/VELM4DrawWindowController.h"

#include "NQDrawerSound/NQMovieController.h"

#include "NQSerialFFT/NQInputStream.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "NQSketch/DocumentModel/SketchVariables.h"
#include "NQSketch/VELM4BrainSwitchBoxes.h"
#include "NQSketch/VELM4GraphicView.h"
#include "NQSketch/VELM4ToolPaletteController.h"
#include "platform/appkit/DocumentController.h"
#include "platform/appkit/RulerView.h"
#include "platform/foundation/NotificationCenter.h"
#include "studio/analysis/BrainSwitchTable.h"
#include "studio/mixer/BezierView.h"
#include "studio/analysis/NQFFT.h"
#include "studio/shell/AppleScript.h"
#include "studio/shell/NQAppController.h"
#include "studio/shell/SetDisplay.h"
#include "studio/shell/VELM4DrawAppDelegate.h"
#include "studio/shell/VelmStudioPlugIn.h"
#include "studio/waterfall/NQ3DSpectrumDecorations.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QKeySequence>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace studio {

int firstTimeRunAplication = 1;
// Zero at start; the first controller built sets all eight entries to 1.
int firsttimeBrainNote[8] = {};
int openFromBrainNote = 0;
// Counted from 0 and shared by all windows. timerUpdate shows it plus one, so 0 reads "1" in the
// search field.
int BSnumberFieldX = 0;

namespace {

using platform::foundation::NotificationCenter;

// Closes document 1 unless it is the script document. It goes through the
// script runner only: closing a document directly could lose unsaved work.
const char* const kCloseFirstDocumentScript =
    "tell application \"VELM4\"\nset NameofDocument to name of the document 1\nset x to 0\n"
    "if NameofDocument is equal to \"Untitled\" then\nset x to 0\nelse if NameofDocument is equal to \"script\" "
    "then\nset x to 1\nend if\nif x is equal to 0 then\ntry\nclose document 1\nend try\nend if\nend tell";

// Indexed by pop-up position minus one, so the order has to follow the longest list in
// sourceItems: position 7, "CH 1 & CH 3 Coherence Brain Switch", posts entry 6, the Coherence13
// name.
const char* const kSourceNotifications[10] = {
    "didchangeSelectCH1BrainNote",         "didchangeSelectCH2BrainNote",         "didchangeSelectCH3BrainNote",
    "didchangeSelectCH4BrainNote",         "didchangeSelectCoherenceBrainNote",   "didchangeSelectCoherence34BrainNote",
    "didchangeSelectCoherence13BrainNote", "didchangeSelectCoherence24BrainNote", "didchangeSelectCoherence14BrainNote",
    "didchangeSelectCoherence23BrainNote"};

// Controllers with a loaded window, in loading order. The list owns nothing, so a controller has
// to be erased before it dies. As a static inside a function it is ready at the first call,
// whatever order other globals start in.
std::vector<VELM4DrawWindowController*>& shown()
{
    static std::vector<VELM4DrawWindowController*> list;
    return list;
}

constexpr const char* kControllerProperty = "velm4DrawWindowController";

// The window becoming the active one tells the brain-switch mixer to reload.
class BecameMainFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::WindowActivate) {
            std::printf("windowDidBecomeMainDrawWindowController: \n");
            std::fflush(stdout);
            thisIsMainWindow = 0;
            needsUpdateX = true;
        }
        // The base class answers false, so the window still receives the activation event itself.
        return QObject::eventFilter(o, e);
    }
};

} // namespace

// The document may be null, as it is for the shared instance. The timer slots capture this without
// a context object; that holds because the timers are members and their connections end with the
// controller. Ticks can arrive before loadWindow has run, so the slots must cope with having no
// window.
VELM4DrawWindowController::VELM4DrawWindowController(VELM4DrawDocument* document) : document_(document)
{
    // Runs for each controller built, before it is registered with its own document.
    SimpleRunAppleScript(kCloseFirstDocumentScript);
    QObject::connect(&timer_, &QTimer::timeout, [this] { timerUpdate(); });
    QObject::connect(&timerX_, &QTimer::timeout, [this] { timerUpdateX(); });
    timer_.start(300);
    timerX_.start(300);
    if (firstTimeRunAplication != 0) {
        // The record store, port pane, hand-over and menu controller were
        // brought up by the patch's first start; sizing the store again here
        // would cut a longer store and recording back to one hour.
        std::fill(std::begin(firsttimeBrainNote), std::end(firsttimeBrainNote), 1);
        firstTimeRunAplication = 0;
    }
    if (document_)
        document_->addWindowController(this);
}

// The order matters: observers go first so that no notification reaches a controller being taken
// down, and editing ends while both the canvas and the document link are still there. The list
// entry goes before the window, so lookups cannot find a controller whose window is being deleted.
VELM4DrawWindowController::~VELM4DrawWindowController()
{
    NotificationCenter::defaultCenter().removeObserversOf(this);
    endEditing();
    if (document_)
        document_->removeWindowController(this);
    timer_.stop();
    timerX_.stop();
    auto& list = shown();
    // Does nothing when this controller was not listed: no window was loaded, or the window went
    // first and its destroyed handler has already erased the entry.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (window_) {
        // Setting an invalid QVariant removes a dynamic property from the object.
        window_->setProperty(kControllerProperty, QVariant());
        // Deleted in the destructor's body, while the members still exist, because the window's
        // destroyed handler runs during this call and uses them. It also means the window cannot
        // outlive the controller its slots have captured.
        delete window_.data();
    }
    std::printf("dealloc Document window\n");
    std::fflush(stdout);
}

VELM4DrawWindowController& VELM4DrawWindowController::sharedVELM4DrawWindowController()
{
    // Allocated once and not deleted, so the destructor does not run for it at exit. It has no
    // document, but its timers run like those of other controllers.
    static auto* c = new VELM4DrawWindowController(nullptr);
    return *c;
}

const std::vector<VELM4DrawWindowController*>& VELM4DrawWindowController::windowControllers() { return shown(); }

VELM4DrawWindowController* VELM4DrawWindowController::controllerOfWindow(const QWidget* w)
{
    if (!w)
        return nullptr;
    // Compares top-level windows, so a label or button deep inside a window finds that window's
    // controller too.
    for (auto* c : shown())
        if (c->window() == w->window())
            return c;
    return nullptr;
}

VELM4GraphicView* VELM4DrawWindowController::canvasOfWindow(const QWidget* w)
{
    auto* c = controllerOfWindow(w);
    return c ? c->graphicView() : nullptr;
}

QWidget* VELM4DrawWindowController::mainWindow()
{
    QWidget* w = QApplication::activeWindow();
    if (w && !(w->windowFlags() & Qt::Tool) && w->isVisible())
        return w;
    // Floating panels and a display without a window manager leave no main
    // window active: the Brain Note window shown last serves.
    for (auto it = shown().rbegin(); it != shown().rend(); ++it)
        if ((*it)->window() && (*it)->window()->isVisible())
            return (*it)->window();
    return nullptr;
}

void VELM4DrawWindowController::observeMainWindow(QObject* context, std::function<void(QWidget*)> fn)
{
    QObject::connect(qApp, &QApplication::focusChanged, context, [fn](QWidget*, QWidget*) {
        QWidget* w = QApplication::activeWindow();
        if (w && (w->windowFlags() & Qt::Tool))
            return; // a panel became active: the main window stays
        if (w)
            fn(w);
    });
}

QWidget* VELM4DrawWindowController::window() const { return window_.data(); }

// The position of an item is what counts, since select takes it as the source number. The dashes
// hold places: with configuration 2, "CH 1 & CH 3 Coherence Brain Switch" stays at position 7, as
// in the default list. Configurations 0 to 2 give nine items, others eleven.
QStringList VELM4DrawWindowController::sourceItems(int deviceConfig)
{
    switch (deviceConfig) {
    case 0:
        return {"Note", "CH 1 Brain Switch", "-", "CH 1 Brain Switch Play only", "-", "-", "-", "-", "-"};
    case 1:
        return {"Note",
                "CH 1 (L) Brain Switch",
                "CH 2 (R) Brain Switch",
                "CH 1 (L) Brain Switch Play only",
                "CH 2 (R) Brain Switch Play only",
                "Coherence Brain Switch",
                "Coherence Brain Switch Play only",
                "---",
                "---"};
    case 2:
        return {"Note",
                "CH 1 Brain Switch",
                "CH 2 Brain Switch",
                "CH 3 Brain Switch",
                "-",
                "CH 1 & CH 2 Coherence Brain Switch",
                "--",
                "CH 1 & CH 3 Coherence Brain Switch",
                "---"};
    default:
        return {"Note",
                "CH 1 Brain Switch",
                "CH 2 Brain Switch",
                "CH 3 Brain Switch",
                "CH 4 Brain Switch",
                "CH 1 & CH 2 Coherence Brain Switch",
                "CH 3 & CH 4 Coherence Brain Switch",
                "CH 1 & CH 3 Coherence Brain Switch",
                "CH 2 & CH 4 Coherence Brain Switch",
                "CH 1 & CH 4 Coherence Brain Switch",
                "CH 2 & CH 3 Coherence Brain Switch"};
    }
}

QMainWindow* VELM4DrawDocument::makeWindowControllers()
{
    // The pointer need not be kept here: the constructor hands the controller to the document
    // through addWindowController.
    auto* controller = new VELM4DrawWindowController(this);
    return controller->loadWindow();
}

// A second call returns the window already built. The steps depend on each other: the canvas needs
// its document before it is sized, the search field must exist before setupToolbar places it, and
// the controller is listed once its parts are complete.
QMainWindow* VELM4DrawWindowController::loadWindow()
{
    if (window_)
        return window_;
    std::printf("windowWillLoad: \n");
    auto* w = new QMainWindow;
    w->setObjectName(QStringLiteral("DrawWindow"));
    // Closing must not make Qt delete the window; the destructor does that.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->setProperty("nibName", QStringLiteral("DrawWindow"));
    w->setWindowTitle(document_ ? document_->displayName() : QStringLiteral("Untitled"));
    window_ = w;
    // The window may go first (closed by the user): forget its parts.
    QObject::connect(w, &QObject::destroyed, [this] {
        endEditing(); // the canvas still stands; the document may go next
        // scroll_ and popup_ are plain pointers that do not clear themselves, and
        // selectedToolDidChange and select test them for null, so they are reset by hand.
        window_ = nullptr;
        graphicView_ = nullptr;
        scroll_ = nullptr;
        popup_ = nullptr;
        auto& list = shown();
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    });

    auto* central = new QWidget(w);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(4);
    auto* row = new QHBoxLayout;
    popup_ = new QComboBox(central);
    popup_->setObjectName(QStringLiteral("popup"));
    // DeviceConfig is read once here; a later change does not by itself alter this window's list.
    popup_->addItems(sourceItems(DeviceConfig.load()));
    // activated fires only when the user picks an item, also when it is the current one again.
    // Setting the index from code does not come back into select this way.
    QObject::connect(popup_, &QComboBox::activated, [this](int i) { select(i); });
    row->addWidget(popup_);
    showFrequencyTime_ = new QCheckBox(QStringLiteral("Frequency Time"), central);
    showFrequencyTime_->setObjectName(QStringLiteral("ShowFrequencyTime"));
    QObject::connect(showFrequencyTime_, &QCheckBox::toggled, [this](bool on) { ShowFrequencyTime(on ? 1 : 0); });
    row->addWidget(showFrequencyTime_);
    // Adds a caption and its value label to the row. The member pointer is passed by reference, so
    // the new label is stored straight into the controller.
    auto field = [&](const char* label, const char* name, QLabel*& value, int width) {
        row->addWidget(new QLabel(QString::fromLatin1(label), central));
        value = new QLabel(central);
        value->setObjectName(QString::fromLatin1(name));
        value->setMinimumWidth(width);
        row->addWidget(value);
    };
    field("Time", "displayHereploop", displayHereploop_, 90);
    field("Length", "displayHereFPS", displayHereFPS_, 90);
    field("FFT", "displayHereFFTpoint", displayHereFFTpoint_, 40);
    field("Hz", "displayHereSampleSpeed", displayHereSampleSpeed_, 40);
    field("Resolution", "displayHereFez", displayHereFez_, 50);
    row->addStretch(1);
    column->addLayout(row);

    scroll_ = new platform::appkit::RulerScrollArea(central);
    graphicView_ = new VELM4GraphicView;
    graphicView_->setObjectName(QStringLiteral("graphicView"));
    graphicView_->setDrawDocument(document_);
    // The canvas is given this controller because post sends with the same pointer as the sender.
    graphicView_->observeExchangesOf(this);
    scroll_->setWidget(graphicView_);
    scroll_->setRulersVisible(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    column->addWidget(scroll_, 1);
    w->setCentralWidget(central);

    // Starts as a child of the window and moves into the toolbar in setupToolbar. The script form
    // has no toolbar, yet the field is still needed there because timerUpdate writes to it.
    searchFieldOutlet_ = new QLineEdit(w);
    searchFieldOutlet_->setObjectName(QStringLiteral("searchFieldOutlet"));
    searchFieldOutlet_->setMinimumWidth(30);
    searchFieldOutlet_->setMaximumWidth(400);
    searchFieldOutlet_->setText(QStringLiteral("1"));

    setUpGraphicView();
    graphicView_->setFocus();
    // Called once directly for the starting cursor, since the observer registered next hears only
    // of later changes. It is registered under this, which the destructor passes to
    // removeObserversOf.
    selectedToolDidChange();
    NotificationCenter::defaultCenter().addObserver(kSelectedToolDidChange, [this] { selectedToolDidChange(); }, this);

    if (scriptWindow.load() != 0) {
        // The small "script" document: no canvas, no toolbar.
        scroll_->hide();
        popup_->hide();
        showFrequencyTime_->hide();
        central->setMinimumSize(1, 1); // the status row may be cut off
        w->setGeometry(100, 100, 120, 40);
        // Used up by this window, so the next one loaded gets the full form unless the flag is set
        // again.
        scriptWindow = 0;
    } else {
        setupToolbar();
        w->resize(700, 720);
    }
    documentNameX = document_ ? document_->filePath().toStdString() : std::string();
    std::printf("File pass and Name %s\n", documentNameX.c_str());
    std::fflush(stdout);
    // The user's own "Auto Save Data" choice stands.
    if (autoSaveDataChosen.load() == 0)
        NQInputStream::sharedNQInputStream().setTimeforAutoSaveData(2);
    numX = 0;
    // Added at the end, which keeps the oldest first; mainWindow searches backwards for the
    // latest.
    shown().push_back(this);
    // The windows the opened file had open come back with its window.
    if (openFromBrainNote == 1) {
        VELM4DrawDocument::windowOpingseting(0);
        // Cleared so that only the first window loaded after the flag was set restores the others.
        openFromBrainNote = 0;
    }
    // Ctrl+S anywhere in the window saves its note, as File > Save does
    // (Save As while it has no file yet); the script form too.
    auto* saveKey = new QAction(w);
    saveKey->setShortcut(QKeySequence::Save);
    saveKey->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(saveKey, &QAction::triggered, [this] { saveDocument(); });
    // An action reacts to its shortcut only when a widget holds it, and this one is in no menu or
    // toolbar.
    w->addAction(saveKey);
    w->setProperty(kControllerProperty, true);
    // The filter is a child of the window it watches, so it is deleted with it.
    w->installEventFilter(new BecameMainFilter(w));
    return w;
}

// Does nothing when no document controller keeps this document.
void VELM4DrawWindowController::saveDocument()
{
    if (auto* documents = platform::appkit::DocumentController::keeperOf(document_))
        documents->saveDocument(document_);
}

// Needs window_ and searchFieldOutlet_ to be set already.
void VELM4DrawWindowController::setupToolbar()
{
    auto* bar = new QToolBar(QStringLiteral("My Document Toolbar Identifier"), window_);
    bar->setObjectName(QStringLiteral("My Document Toolbar Identifier"));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->setMovable(false);
    QStyle* st = window_->style();
    QAction* save = bar->addAction(st->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Save"));
    save->setObjectName(QStringLiteral("Save Document Item Identifier"));
    save->setToolTip(QStringLiteral("Save Your Document"));
    QObject::connect(save, &QAction::triggered, [this] { saveDocument(); });
    QAction* print = bar->addAction(st->standardIcon(QStyle::SP_FileDialogDetailedView), QStringLiteral("Print"));
    print->setToolTip(QStringLiteral("Print Your Document"));
    QObject::connect(print, &QAction::triggered, [this] {
        if (document_)
            document_->printShowingPrintPanel(true);
    });
    bar->addSeparator();
    QAction* colors = bar->addAction(QStringLiteral("Colors"));
    colors->setToolTip(QStringLiteral("Show Colors"));
    QObject::connect(colors, &QAction::triggered, [this] {
        const QColor c = QColorDialog::getColor(Qt::white, window_, QStringLiteral("Colors"));
        // A cancelled dialog returns an invalid colour. The canvas is tested after the dialog, not
        // before, because events are still handled while it is open and the window may have gone.
        if (c.isValid() && graphicView_)
            graphicView_->changeColor(c);
    });
    QAction* fonts = bar->addAction(QStringLiteral("Fonts"));
    fonts->setToolTip(QStringLiteral("Show Fonts"));
    QObject::connect(fonts, &QAction::triggered, [this] {
        bool ok = false;
        QFontDialog::getFont(&ok, window_);
    });
    auto* spacer = new QWidget(bar);
    // The stretching blank widget pushes the search label and field to the far end of the bar.
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);
    bar->addWidget(new QLabel(QStringLiteral("Search "), bar));
    // The toolbar takes over the field as its parent, and the returned action stands for it in the
    // bar.
    QAction* search = bar->addWidget(searchFieldOutlet_);
    search->setToolTip(QStringLiteral("Search Your Document"));
    window_->addToolBar(bar);
}

// The graphic must still be alive, because the canvas reads its drawing bounds. The canvas also
// deselects a graphic the document no longer holds. Like the two methods below, this does nothing
// while there is no canvas.
void VELM4DrawWindowController::invalidateGraphic(VELM4Graphic* g)
{
    if (graphicView_)
        graphicView_->invalidateGraphic(g);
}

void VELM4DrawWindowController::invalidateRect(const QRectF& r)
{
    // The canvas widens the area to whole pixels and one more on each side: 10.2 to 19.6 becomes 9
    // to 21.
    if (graphicView_)
        graphicView_->setNeedsDisplayInRect(r);
}

void VELM4DrawWindowController::graphicsMovedBy(const QRectF& area, QPointF by, bool everything)
{
    if (graphicView_)
        graphicView_->drawingMoved(area, by, everything);
}

VELM4GraphicView* VELM4DrawWindowController::graphicView() const
{
    return graphicView_.data();
}

// When the destructor deletes a loaded window, this runs a second time from the destroyed handler,
// so ending an edit twice has to be harmless.
void VELM4DrawWindowController::endEditing()
{
    if (graphicView_)
        graphicView_->endEditing();
}

QSizeF VELM4DrawWindowController::documentSize() const
{
    if (document_)
        return document_->documentSize();
    // The size used when there is no document.
    return {468, 612};
}

void VELM4DrawWindowController::setUpGraphicView()
{
    if (!graphicView_)
        return;
    // toSize rounds to the nearest whole number, so 612.4 becomes 612. An unchanged size brings no
    // resize event, which is why a repaint is asked for separately.
    graphicView_->resize(documentSize().toSize());
    graphicView_->update();
}

void VELM4DrawWindowController::selectedToolDidChange()
{
    // Null before loadWindow and again after the window is destroyed, while the observer may still
    // be called.
    if (!scroll_)
        return;
    const QString cls = VELM4ToolPaletteController::sharedVELM4ToolPaletteController().currentGraphicClass();
    scroll_->viewport()->setCursor(cls.isEmpty() ? QCursor(Qt::ArrowCursor) : VELM4Graphic::creationCursor());
    // The canvas gets the viewport's cursor as well, so the pointer looks the same on the drawing
    // and on the area around it.
    graphicView_->setCursor(scroll_->viewport()->cursor());
}

void VELM4DrawWindowController::post(const char* name)
{
    // Sent as this window's: its canvas answers, other windows' canvases don't.
    NotificationCenter::defaultCenter().postNotificationName(name, this);
}

// Moves the canvas between the free drawing and a source's boxes, with kk_ holding where it is
// now. From 0, select(2) posts the Cut and Cut2 names and sets kk_ to 2; select(5) then posts only
// Cut2; select(0) posts Cut2 and then the paste, and kk_ is 0 again. The plain Cut is thus sent
// only on leaving the free drawing. These posts come before the loop that draws the new boxes.
void VELM4DrawWindowController::select(int i)
{
    std::printf("select untile \n");
    if (i >= 0) {
        if (kk_ > 0 && i == 0) {
            post("selectAllCut2BrainNoteNotification");
            post("pasteBrainNoteNotification");
            std::printf("select paste \n");
            kk_ = 0;
        } else if (kk_ > 0 && i > 0) {
            post("selectAllCut2BrainNoteNotification");
            std::printf("select cut always \n");
            kk_ = i;
        } else if (kk_ == 0 && i > 0) {
            post("selectAllCutBrainNoteNotification");
            std::printf("select cut \n");
            post("selectAllCut2BrainNoteNotification");
            std::printf("select cut always \n");
            kk_ = i;
        }
    }
    std::fflush(stdout);
    if (popup_ && i >= 0 && i < popup_->count() && popup_->currentIndex() != i) {
        // Matters when select is called from code: the pop-up follows, but its signals stay
        // blocked until the end of this scope, so nobody hears of a second change.
        const QSignalBlocker block(popup_);
        popup_->setCurrentIndex(i);
    }
    if (graphicView_)
        graphicView_->setDemoNumber(i);
    if (i > 0 && i <= kBrainSources) {
        const BrainSwitchRecord& r = brainSWX[i - 1];
        using R = BrainSwitchRecord;
        for (int n = 1; n <= 8; ++n) {
            // Cells are read in reverse: box 1 takes offset 7 and box 8 takes offset 0.
            const int k = 8 - n;
            drawBSrectangle(n, r.floatCell(R::kPLCell + k), r.floatCell(R::kPHCell + k), r.floatCell(R::kFLCell + k),
                            r.floatCell(R::kFHCell + k));
        }
        // Stored counted from 0, so pop-up position 3 writes 2.
        brainSWX[i - 1].setIntCell(R::kSourceCell, i - 1);
    }
    // Sent for the free drawing too, and only after the record is up to date, so a listener that
    // reads it finds the new source cell.
    post("didchangeBSfromBrainNote");
    post("didchangeBSfromBrainNoteToMIDIband");
    if (i == 0)
        BrainCHXX = 10;
    else if (i >= 1 && i <= 10)
        post(kSourceNotifications[i - 1]);
    if (graphicView_)
        graphicView_->update();
}

// The extra bar layer shows only while a source is chosen, because drawBrainGraph returns at once
// for number 0.
void VELM4DrawWindowController::ShowFrequencyTime(int on)
{
    if (graphicView_) {
        graphicView_->setShowFrequencyTime(on);
        graphicView_->update();
    }
}

QString VELM4DrawWindowController::timeStampText(int n, int sampleSpeed)
{
    // The studio:: prefix is needed: without it the name would find this member and call itself
    // endlessly.
    return studio::timeStampText(n, sampleSpeed).mid(1); // without the leading space
}

void VELM4DrawWindowController::timerStamp(int t, int m)
{
    // Read once so that both labels are worked out with the same rate.
    const int rate = SampleSpeed.load();
    if (displayHereploop_)
        displayHereploop_->setText(timeStampText(t, rate));
    if (displayHereFPS_)
        displayHereFPS_->setText(timeStampText(m, rate));
}

void VELM4DrawWindowController::timerUpdate()
{
    // The labels do not exist before loadWindow, and their plain pointers are not cleared when the
    // window is destroyed; this return covers both cases.
    if (!window_)
        return;
    timerStamp(ploop.load(), maxploop.load());
    const int points = fftp.load();
    const int rate = SampleSpeed.load();
    displayHereFFTpoint_->setText(QString::number(points));
    displayHereSampleSpeed_->setText(QString::number(rate));
    // Hertz per FFT point: a rate of 256 with 1024 points shows "0.250". With 0 points the label
    // is left blank instead of dividing by zero.
    displayHereFez_->setText(points > 0 ? QString::number(double(rate) / points, 'f', 3) : QString());
    searchFieldOutlet_->setText(QString::number(BSnumberFieldX + 1));
    // Repaints just the spectrum's area, and nothing while the canvas holds the free drawing.
    graphicView_->redrawLiveParts();
}

// Needs no window, so there is no test for one. While both values are nonzero, each controller
// posts at every tick under its own pointer.
void VELM4DrawWindowController::timerUpdateX()
{
    if (AlwaysUpdateBSX != 0 && mouseDownX != 0)
        post("WaterfallBSupdate");
}

} // namespace studio
