/*
 * Shows and edits the graphics selected in the main window's canvas, together with the brain
 * switch thresholds that belong to their bounds. Notices of a changed graphic, selection or main
 * window only mark the panel stale, and one queued windowDidUpdate() then fills the fields. Edits
 * go the other way through the action methods, which change the graphics and name the undo step,
 * or ask for a refresh when the note refuses the change. The chosen target and switch are kept in
 * variables outside the panel, which build() reads into the popups.
 */
#include "NQSketch/VELM4InspectorController.h"

#include "NQSketch/DocumentModel/SketchVariables.h"
#include "NQSketch/DocumentModel/VELM4DrawDocument.h"
#include "NQSketch/DocumentModel/VELM4Rectangle.h"
#include "NQSketch/VELM4BrainSwitchBoxes.h"
#include "NQSketch/VELM4DrawWindowController.h"
#include "NQSketch/VELM4GraphicView.h"
#include "platform/appkit/ColorWell.h"
#include "platform/appkit/Window.h"
#include "platform/foundation/NotificationCenter.h"
#include "studio/analysis/BrainSwitchTable.h"
#include "studio/mixer/BezierView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

namespace studio {

namespace {

using platform::foundation::NotificationCenter;

// The position in this list is the value stored in TargetBrainCH: 0 to 3 are single channels and 4
// to 9 are coherence pairs. FPTextFieldAction() relies on that split, so the order must stay.
const char* const kTargetItems[kBrainSources] = {
    "CH 1", "CH 2", "CH 3", "CH 4", "CH 1 & CH 2 coherence", "CH 3 & CH 4 coherence",
    "CH 1 & CH 3 coherence", "CH 2 & CH 4 coherence", "CH 1 & CH 4 coherence", "CH 2 & CH 3 coherence"};

// Names, labels and thresholds_ share one index, and windowDidUpdate() lists its values in the
// same order. The first four are frequency and power, the last four time.
const char* const kThresholdNames[8] = {"FLTextField", "PLTextField", "FHTextField", "PHTextField",
                                        "FTLTextField", "TLTextField", "FTHTextField", "THTextField"};
const char* const kThresholdLabels[8] = {"FL", "PL", "FH", "PH", "FTL", "TL", "FTH", "TH"};
const char* const kBoundsNames[4] = {"xTextField", "yTextField", "widthTextField", "heightTextField"};
const char* const kBoundsLabels[4] = {"X", "Y", "Width", "Height"};

QString number(float v) { return QString::number(double(v), 'f', 1); }

} // namespace

VELM4InspectorController& VELM4InspectorController::sharedInspectorController()
{
    static auto* c = new VELM4InspectorController;
    return *c;
}

VELM4InspectorController::VELM4InspectorController()
{
    resetMapping();
    // Lets a target chosen elsewhere show in the popup. It is set before the window is built,
    // hence the test; the block keeps the popup from announcing the change.
    selectTargetItem = [this](int c) {
        if (targetPopup_) {
            const QSignalBlocker block(targetPopup_);
            targetPopup_->setCurrentIndex(c);
        }
    };
}

// The autosave name is set after build() has given the window its default size and place, so that
// a saved frame can replace them.
QWidget* VELM4InspectorController::window()
{
    if (!window_) {
        build();
        platform::appkit::setFrameAutosaveName(window_, QStringLiteral("Inspector"));
    }
    return window_;
}

void VELM4InspectorController::showWindow()
{
    window()->show();
    window_->raise();
    setMainWindow(VELM4DrawWindowController::mainWindow());
}

void VELM4InspectorController::build()
{
    auto* w = new QWidget(nullptr, Qt::Tool);
    w->setObjectName(QStringLiteral("Inspector"));
    w->setWindowTitle(QStringLiteral("Inspector"));
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    // Set early, because setNeedsUpdate() at the end of build() queues nothing while window_ is
    // null.
    window_ = w;
    auto* column = new QVBoxLayout(w);

    auto* graphic = new QGroupBox(QStringLiteral("Graphic"), w);
    auto* grid = new QGridLayout(graphic);
    fillCheckbox_ = new QCheckBox(QStringLiteral("Fill"), graphic);
    fillCheckbox_->setObjectName(QStringLiteral("fillCheckbox"));
    fillWell_ = new platform::appkit::ColorWell(graphic);
    fillWell_->setObjectName(QStringLiteral("fillColorWell"));
    lineCheckbox_ = new QCheckBox(QStringLiteral("Line"), graphic);
    lineCheckbox_->setObjectName(QStringLiteral("lineCheckbox"));
    lineWell_ = new platform::appkit::ColorWell(graphic);
    lineWell_->setObjectName(QStringLiteral("lineColorWell"));
    lineWidthSlider_ = new QSlider(Qt::Horizontal, graphic);
    lineWidthSlider_->setObjectName(QStringLiteral("lineWidthSlider"));
    lineWidthSlider_->setRange(0, 20);
    lineWidthField_ = new QLineEdit(graphic);
    lineWidthField_->setObjectName(QStringLiteral("lineWidthTextField"));
    lineWidthField_->setMaximumWidth(60);
    grid->addWidget(fillCheckbox_, 0, 0);
    grid->addWidget(fillWell_, 0, 1);
    grid->addWidget(lineCheckbox_, 1, 0);
    grid->addWidget(lineWell_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Line width"), graphic), 2, 0);
    grid->addWidget(lineWidthSlider_, 2, 1, 1, 2);
    grid->addWidget(lineWidthField_, 2, 3);
    for (int i = 0; i < 4; ++i) {
        bounds_[i] = new QLineEdit(graphic);
        bounds_[i]->setObjectName(QString::fromLatin1(kBoundsNames[i]));
        bounds_[i]->setMaximumWidth(70);
        // Two pairs of label and field share a row: i = 3 goes to row 4, with its label in column
        // 2 and its field in column 3.
        const int r = 3 + i / 2, c = (i % 2) * 2;
        grid->addWidget(new QLabel(QString::fromLatin1(kBoundsLabels[i]), graphic), r, c, Qt::AlignRight);
        grid->addWidget(bounds_[i], r, c + 1);
    }
    column->addWidget(graphic);

    auto* bs = new QGroupBox(QStringLiteral("Brain Switch"), w);
    auto* form = new QGridLayout(bs);
    modePopup_ = new QComboBox(bs);
    modePopup_->setObjectName(QStringLiteral("BrainSWModepopup"));
    modePopup_->addItem(QStringLiteral("ON when data in the selection"));
    targetPopup_ = new QComboBox(bs);
    targetPopup_->setObjectName(QStringLiteral("TargetBrainCHpopup"));
    for (const char* t : kTargetItems)
        targetPopup_->addItem(QString::fromLatin1(t));
    switchPopup_ = new QComboBox(bs);
    switchPopup_->setObjectName(QStringLiteral("BrainSWCHpopup"));
    for (int k = 1; k <= 8; ++k)
        switchPopup_->addItem(QStringLiteral("Brain SW %1").arg(k));
    form->addWidget(modePopup_, 0, 0, 1, 4);
    form->addWidget(targetPopup_, 1, 0, 1, 2);
    form->addWidget(switchPopup_, 1, 2, 1, 2);
    for (int f = 0; f < 8; ++f) {
        thresholds_[f] = new QLineEdit(bs);
        thresholds_[f]->setObjectName(QString::fromLatin1(kThresholdNames[f]));
        thresholds_[f]->setMaximumWidth(70);
        // The same layout from row 2 on: f = 5 goes to row 4, columns 2 and 3. Eight fields fill
        // rows 2 to 5, so the button and checkbox below take row 6.
        const int r = 2 + (f / 2), c = (f % 2) * 2;
        form->addWidget(new QLabel(QString::fromLatin1(kThresholdLabels[f]), bs), r, c, Qt::AlignRight);
        form->addWidget(thresholds_[f], r, c + 1);
    }
    autoInc_ = new QCheckBox(QStringLiteral("Auto"), bs);
    autoInc_->setObjectName(QStringLiteral("AutoIncBSCH"));
    autoInc_->setChecked(AutoIncBSCHSW != 0);
    setBS_ = new QPushButton(QStringLiteral("Set"), bs);
    setBS_->setObjectName(QStringLiteral("SetBS"));
    form->addWidget(autoInc_, 6, 0, 1, 2);
    form->addWidget(setBS_, 6, 2, 1, 2);
    column->addWidget(bs);

    QObject::connect(fillCheckbox_, &QCheckBox::clicked, [this](bool on) { fillCheckboxAction(on); });
    QObject::connect(fillWell_, &platform::appkit::ColorWell::colorChanged, [this](const QColor& c) { fillColorWellAction(c); });
    QObject::connect(lineCheckbox_, &QCheckBox::clicked, [this](bool on) { lineCheckboxAction(on); });
    QObject::connect(lineWell_, &platform::appkit::ColorWell::colorChanged, [this](const QColor& c) { lineColorWellAction(c); });
    // Unlike valueChanged, sliderMoved is not sent by setValue(), so a refresh of the panel does
    // not write a width to the graphics.
    QObject::connect(lineWidthSlider_, &QSlider::sliderMoved, [this](int v) { lineWidthSliderAction(v); });
    QObject::connect(lineWidthField_, &QLineEdit::editingFinished, [this] { lineWidthTextFieldAction(); });
    for (auto* b : bounds_)
        QObject::connect(b, &QLineEdit::editingFinished, [this] { dimensionTextFieldAction(); });
    // Only FL, PL, FH and PH are connected; the four time fields have no action here.
    for (int f = 0; f < 4; ++f)
        QObject::connect(thresholds_[f], &QLineEdit::editingFinished, [this] { FPTextFieldAction(); });
    QObject::connect(targetPopup_, &QComboBox::activated, [this](int i) { selectTargetBrainCHpopup(i); });
    QObject::connect(switchPopup_, &QComboBox::activated, [this](int i) { setBrainSWCH(i); });
    QObject::connect(autoInc_, &QCheckBox::clicked, [this](bool on) { setAutoIncBSCH(on ? 1 : 0); });
    QObject::connect(setBS_, &QPushButton::clicked, [this] { setSetBSAction(0); });

    auto& center = NotificationCenter::defaultCenter();
    // A changed graphic matters only while something is selected. The selection notice refreshes
    // in any case, as the selection may just have become empty.
    center.addObserver("VELM4GraphicDidChange", [this] {
        if (inspecting_ && !inspecting_->selectedGraphics().empty())
            setNeedsUpdate();
    }, this);
    center.addObserver("VELM4GraphicViewSelectionDidChange", [this] { setNeedsUpdate(); }, this);
    VELM4DrawWindowController::observeMainWindow(w, [this](QWidget* main) { setMainWindow(main); });
    // activated is sent only for a choice by the user, so setting the index here does not run the
    // popup's action.
    targetPopup_->setCurrentIndex(TargetBrainCH.load());
    switchPopup_->setCurrentIndex(BrainSWCH);
    w->adjustSize();
    w->move(760, 80);
    setNeedsUpdate();
}

void VELM4InspectorController::setMainWindow(QWidget* w)
{
    setInspectedGraphicView(VELM4DrawWindowController::canvasOfWindow(w));
}

void VELM4InspectorController::setInspectedGraphicView(VELM4GraphicView* v)
{
    inspecting_ = v;
    setNeedsUpdate();
}

// Gathers many notices into one refresh: a move that reports 500 graphics in one turn of the event
// loop fills the fields once. Without a window only the flag is raised, and build() queues the
// refresh later.
void VELM4InspectorController::setNeedsUpdate()
{
    needsUpdate_ = true;
    if (updateQueued_ || !window_)
        return;
    updateQueued_ = true;
    QTimer::singleShot(0, window_, [this] {
        // Lowered before the refresh, so that a notice sent while it runs can queue another.
        updateQueued_ = false;
        windowDidUpdate();
    });
}

QLineEdit* VELM4InspectorController::thresholdField(Field f) const { return thresholds_[f]; }

// Has three outcomes: one graphic fills the fields with its values, several show them as mixed,
// and none leaves them blank. In the last two cases all of these controls are disabled.
void VELM4InspectorController::windowDidUpdate()
{
    if (!needsUpdate_ || !window_)
        return;
    // Lowered before the fields are filled, so that a change arriving meanwhile is not lost.
    needsUpdate_ = false;
    const auto selection = inspecting_ ? inspecting_->selectedGraphics() : std::vector<GraphicPtr>{};
    const int n = int(selection.size());
    std::printf("selectedGraphics %d\n", n);
    std::fflush(stdout);
    auto setFields = [](auto& fields, const QString& text) {
        for (auto* f : fields) {
            f->setText(text);
            f->setEnabled(false);
        }
    };
    if (n == 1) {
        const VELM4Graphic* g = selection.front().get();
        fillCheckbox_->setTristate(false);
        fillCheckbox_->setChecked(g->drawsFill());
        // The checkbox depends on whether the graphic can have a fill, the well on whether it
        // draws one now. The line controls follow the same rule.
        fillCheckbox_->setEnabled(g->canDrawFill());
        // An invalid colour means that none was set, and is shown as transparent.
        fillWell_->setColor(g->fillColor().isValid() ? g->fillColor() : QColor(Qt::transparent));
        fillWell_->setEnabled(g->drawsFill());
        lineCheckbox_->setTristate(false);
        lineCheckbox_->setChecked(g->drawsStroke());
        lineCheckbox_->setEnabled(g->canDrawStroke());
        lineWell_->setColor(g->strokeColor().isValid() ? g->strokeColor() : QColor(Qt::transparent));
        lineWidthSlider_->setValue(int(g->strokeLineWidth()));
        lineWidthField_->setText(QString::number(double(g->strokeLineWidth())));
        for (QWidget* c : {static_cast<QWidget*>(lineWell_), static_cast<QWidget*>(lineWidthSlider_),
                           static_cast<QWidget*>(lineWidthField_)})
            c->setEnabled(g->drawsStroke());
        const QRectF b = g->storedBounds();
        const double v[4] = {b.x(), b.y(), b.width(), b.height()};
        for (int i = 0; i < 4; ++i) {
            bounds_[i]->setText(QString::number(v[i]));
            bounds_[i]->setEnabled(true);
        }
        // Turns the bounds of the box into thresholds for the present channels. The result also
        // says which group applies, and below the first four fields and the last four are enabled
        // by separate flags.
        const Display d = setBrainSWrectA(b, BSCHX, VELMCHX);
        const float values[8] = {d.FL, d.PL, d.FH, d.PH, d.FTL, d.TL, d.FTH, d.TH};
        for (int f = 0; f < 8; ++f) {
            thresholds_[f]->setText(number(values[f]));
            thresholds_[f]->setEnabled(f < 4 ? d.frequencyPowerEnabled : d.timeEnabled);
        }
        std::printf("BSCHX = %d  VELMCHX = %d\n", BSCHX, VELMCHX);
        std::fflush(stdout);
        return;
    }
    // The dashes of a mixed selection are not a number, so the text field actions that check their
    // input reject them.
    const QString text = n > 1 ? QStringLiteral("--") : QString();
    for (QCheckBox* c : {fillCheckbox_, lineCheckbox_}) {
        // The partial mark of a mixed selection needs the third state; it is taken away again so
        // that a click on a single graphic only switches on and off.
        c->setTristate(n > 1);
        c->setCheckState(n > 1 ? Qt::PartiallyChecked : Qt::Unchecked);
        c->setEnabled(false);
    }
    for (auto* well : {fillWell_, lineWell_}) {
        well->setColor(Qt::white);
        well->setEnabled(false);
    }
    lineWidthSlider_->setValue(0);
    lineWidthSlider_->setEnabled(false);
    lineWidthField_->setText(n > 1 ? text : QStringLiteral("0"));
    lineWidthField_->setEnabled(false);
    setFields(bounds_, text);
    setFields(thresholds_, text);
}

// Applies f to each selected graphic in document order, then names the undo step once for all of
// them. With nothing selected no step is named. Nothing is checked against the note, so it suits
// changes of colour and not of size.
template <class F>
void VELM4InspectorController::eachSelected(const char* undoKey, F f)
{
    if (!inspecting_ || inspecting_->selectedGraphics().empty())
        return;
    for (const auto& g : inspecting_->orderedSelectedGraphics())
        f(*g);
    inspecting_->nameStep(QString::fromLatin1(undoKey));
}

// As eachSelected(), but the document may refuse the change; then no step is named and a refresh
// brings back the real values. The message for a refusal speaks of the line width, so the helper
// fits that change alone.
template <class F>
void VELM4InspectorController::eachSelectedWithinNote(const char* undoKey, F f)
{
    if (!inspecting_ || inspecting_->selectedGraphics().empty())
        return;
    const auto ordered = inspecting_->orderedSelectedGraphics();
    const bool made = inspecting_->changeWithinNote(ordered, QStringLiteral("The line width was not set."), [&] {
        for (const auto& g : ordered)
            f(*g);
    });
    if (made)
        inspecting_->nameStep(QString::fromLatin1(undoKey));
    else
        setNeedsUpdate();
}

void VELM4InspectorController::fillCheckboxAction(bool on)
{
    eachSelected("Set Fill Color", [on](VELM4Graphic& g) {
        g.setDrawsFill(on);
        // A graphic that never had a colour gets white, as switching on the fill would otherwise
        // show nothing.
        if (on && !g.fillColor().isValid())
            g.setFillColor(Qt::white);
    });
}

void VELM4InspectorController::fillColorWellAction(const QColor& c)
{
    eachSelected("Set Fill Color", [&c](VELM4Graphic& g) { g.setFillColor(c); });
}

void VELM4InspectorController::lineCheckboxAction(bool on)
{
    eachSelected("Set Stroke Color", [on](VELM4Graphic& g) {
        g.setDrawsStroke(on);
        // Black is the matching default for a line without a colour.
        if (on && !g.strokeColor().isValid())
            g.setStrokeColor(Qt::black);
    });
}

void VELM4InspectorController::lineColorWellAction(const QColor& c)
{
    eachSelected("Set Stroke Color", [&c](VELM4Graphic& g) { g.setStrokeColor(c); });
}

void VELM4InspectorController::lineWidthSliderAction(int w)
{
    eachSelectedWithinNote("Set Line Width", [w](VELM4Graphic& g) { g.setStrokeLineWidth(float(w)); });
    // The field follows the slider at once, and setText() does not send editingFinished, so the
    // width is not set twice. After a refusal the queued refresh replaces this text with the width
    // kept.
    if (lineWidthField_)
        lineWidthField_->setText(QString::number(w));
}

// Takes fractions as well, such as 0.5, where the slider gives whole numbers from 0 to 20.
void VELM4InspectorController::lineWidthTextFieldAction()
{
    bool ok = false;
    const float w = lineWidthField_->text().toFloat(&ok);
    if (!ok)
        return; // "--" of a mixed selection, or nothing typed
    eachSelectedWithinNote("Set Line Width", [w](VELM4Graphic& g) { g.setStrokeLineWidth(w); });
}

// All four fields must be numbers before anything is changed; one that cannot be read leaves the
// graphic as it is.
void VELM4InspectorController::dimensionTextFieldAction()
{
    double v[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = bounds_[i]->text().toDouble(&ok);
        if (!ok)
            return;
    }
    const QRectF r(v[0], v[1], v[2], v[3]);
    if (!inspecting_ || inspecting_->selectedGraphics().empty())
        return;
    // The fields are enabled for a single selected graphic only, so the first one is the one they
    // show.
    const GraphicPtr g = inspecting_->selectedGraphics().front();
    if (inspecting_->changeWithinNote({g}, QStringLiteral("The graphic was not resized."), [&] { g->setBounds(r); }))
        inspecting_->nameStep(QStringLiteral("Set Bounds"));
    else
        setNeedsUpdate(); // the fields show the bounds kept
}

void VELM4InspectorController::FPTextFieldAction()
{
    float pl = thresholds_[PLField]->text().toFloat(), ph = thresholds_[PHField]->text().toFloat();
    // For the coherence targets, 4 to 9, the typed power is ten times the value used: 5 becomes
    // 0.5. Single channels take it as typed.
    if (TargetBrainCH.load() > 3) {
        pl /= 10.0f;
        ph /= 10.0f;
    }
    const double fl = thresholds_[FLField]->text().toFloat(), fh = thresholds_[FHField]->text().toFloat();
    // The box moves to the typed thresholds through the document's own model
    // (the script runner is off): the one selected box, which the fields
    // show, else box 8 - numZ of the document.
    if (VELM4DrawDocument* doc = inspecting_ ? inspecting_->drawDocument() : nullptr) {
        GraphicPtr box;
        const auto& selected = inspecting_->selectedGraphics();
        // The cast keeps a selected graphic of another kind from being resized as a brain switch
        // box.
        if (selected.size() == 1 && dynamic_cast<VELM4Rectangle*>(selected.front().get()))
            box = selected.front();
        const std::vector<GraphicPtr> boxes = doc->rectangles();
        // Counts from 1: numZ = 7 gives box 1, at index 0, and numZ = 8 gives 0 and thus no box.
        // The range is tested below before the list is read.
        const int n = 8 - numZ;
        if (!box && n >= 1 && n <= int(boxes.size()))
            box = boxes[std::size_t(n - 1)];
        const QRectF r(brainSwitchBoxFor(double(pl), double(ph), fl, fh));
        if (box && !inspecting_->changeWithinNote({box}, QStringLiteral("The graphic was not resized."),
                                                  [&] { box->setBounds(r); })) {
            // The note refused the box, so the fields go back to the bounds kept and no step is
            // named.
            setNeedsUpdate();
            return;
        }
    }
    if (inspecting_ && !inspecting_->selectedGraphics().empty())
        inspecting_->nameStep(QStringLiteral("Set Bounds"));
}

// An index outside the list, such as the -1 of a popup without a choice, leaves the target
// unchanged.
void VELM4InspectorController::selectTargetBrainCHpopup(int i)
{
    if (i >= 0 && i < kBrainSources)
        TargetBrainCH = i;
}

// Brings n into 0 to 7, one value for each of the eight switches: 9 becomes 7 and -1 becomes 0.
// The popup is set too, because the call need not come from it, and it may not be built yet.
void VELM4InspectorController::setBrainSWCH(int n)
{
    if (n > 7)
        n = 7;
    if (n < 0)
        n = 0;
    if (switchPopup_) {
        const QSignalBlocker block(switchPopup_);
        switchPopup_->setCurrentIndex(n);
    }
    BrainSWCH = n;
}

// The button passes 0. The value is stored first, then the same value goes to the mixer as its
// reload switch before the repaint is asked for.
void VELM4InspectorController::setSetBSAction(int value)
{
    setSetBS(value);
    auto& mixer = BezierView::sharedBezierView();
    mixer.showBSWindow();
    mixer.setReloadSW(value);
    mixer.update();
}

} // namespace studio
