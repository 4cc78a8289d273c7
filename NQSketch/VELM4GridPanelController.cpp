/*
 * Shows and edits the grid settings of one canvas, that of the main window, in a tool window built
 * on first use. The values live in the canvas: the controls write to it through their actions, and
 * updatePanel() copies them back with signals blocked. When the main window changes, its canvas is
 * looked up and the panel follows it. Without a canvas the getters give fixed defaults and the
 * controls are disabled.
 */
#include "NQSketch/VELM4GridPanelController.h"

#include "platform/appkit/Window.h"

#include "NQSketch/VELM4DrawGrid.h"
#include "NQSketch/VELM4DrawWindowController.h"
#include "NQSketch/VELM4GraphicView.h"
#include "platform/appkit/ColorWell.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

namespace studio {

VELM4GridView::VELM4GridView(VELM4GridPanelController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller)
{
    // paintEvent() fills the whole widget, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(120, 120);
}

void VELM4GridView::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.frameShape = QFrame::StyledPanel;
    frame.state |= QStyle::State_Sunken;
    frame.lineWidth = 2;
    style()->drawPrimitive(QStyle::PE_Frame, &frame, &p, this);
    // Leaves 2 pixels on each side for the bezel and cuts the rest to the part being repainted: a
    // view of 120 by 120 has an inside of 116 by 116.
    const QRectF inside = QRectF(rect()).adjusted(2, 2, -2, -2).intersected(QRectF(e->rect()));
    p.setClipRect(inside);
    VELM4DrawGridWithSettingsInRect(p, controller_->gridSpacing(), controller_->gridColor(), inside, {2.0, 2.0});
}

VELM4GridPanelController& VELM4GridPanelController::sharedGridPanelController()
{
    // Made on first use and kept until the program ends, so the this held by the lambdas below
    // stays valid.
    static auto* c = new VELM4GridPanelController;
    return *c;
}

QWidget* VELM4GridPanelController::window()
{
    // window_ is a QPointer: should the widget be destroyed, it reads null and the next call
    // builds a new one.
    if (window_)
        return window_;
    auto* w = new QWidget(nullptr, Qt::Tool);
    w->setObjectName(QStringLiteral("GridPanel"));
    w->setWindowTitle(QStringLiteral("Grid"));
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    window_ = w;
    auto* column = new QVBoxLayout(w);
    snaps_ = new QCheckBox(QStringLiteral("Snap to Grid"), w);
    snaps_->setObjectName(QStringLiteral("snapsToGridCheckbox"));
    shows_ = new QCheckBox(QStringLiteral("Show Grid"), w);
    shows_->setObjectName(QStringLiteral("showsGridCheckbox"));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Spacing"), w));
    spacing_ = new QSlider(Qt::Horizontal, w);
    spacing_->setObjectName(QStringLiteral("gridSpacingSlider"));
    spacing_->setRange(1, 64);
    row->addWidget(spacing_);
    color_ = new platform::appkit::ColorWell(w);
    color_->setObjectName(QStringLiteral("gridColorWell"));
    row->addWidget(color_);
    gridView_ = new VELM4GridView(this, w);
    gridView_->setObjectName(QStringLiteral("gridView"));
    column->addWidget(snaps_);
    column->addWidget(shows_);
    column->addLayout(row);
    column->addWidget(gridView_, 1);
    // clicked comes only from the user, but valueChanged of the slider also follows setValue(), so
    // updatePanel() has to block signals.
    QObject::connect(snaps_, &QCheckBox::clicked, [this](bool on) { snapsToGridCheckboxAction(on); });
    QObject::connect(shows_, &QCheckBox::clicked, [this](bool on) { showsGridCheckboxAction(on); });
    QObject::connect(spacing_, &QSlider::valueChanged, [this](int v) { gridSpacingSliderAction(v); });
    QObject::connect(color_, &platform::appkit::ColorWell::colorChanged, [this](const QColor& c) { gridColorWellAction(c); });
    VELM4DrawWindowController::observeMainWindow(w, [this](QWidget* main) { setMainWindow(main); });
    // The default size and place are set before the autosave name, so that a saved frame can
    // replace them.
    w->resize(220, 260);
    w->move(760, 560);
    platform::appkit::setFrameAutosaveName(w, QStringLiteral("Grid"));
    updatePanel();
    return w;
}

void VELM4GridPanelController::showWindow()
{
    // window() has to come first, as it fills window_ for the next line.
    window()->show();
    window_->raise();
    setMainWindow(VELM4DrawWindowController::mainWindow());
}

void VELM4GridPanelController::setMainWindow(QWidget* w)
{
    setInspectedGraphicView(VELM4DrawWindowController::canvasOfWindow(w));
}

void VELM4GridPanelController::setInspectedGraphicView(VELM4GraphicView* v)
{
    // Null is allowed and leaves the panel disabled.
    inspecting_ = v;
    updatePanel();
}

// inspecting_ reads null once its canvas is destroyed, so the getters then fall back to their
// defaults.
bool VELM4GridPanelController::snapsToGrid() const { return inspecting_ ? inspecting_->snapsToGrid() : false; }
bool VELM4GridPanelController::showsGrid() const { return inspecting_ ? inspecting_->showsGrid() : false; }
float VELM4GridPanelController::gridSpacing() const { return inspecting_ ? inspecting_->gridSpacing() : 8.0f; }
QColor VELM4GridPanelController::gridColor() const
{
    return inspecting_ ? inspecting_->gridColor() : QColor(Qt::lightGray);
}

void VELM4GridPanelController::updatePanel()
{
    // Before the window is built there is nothing to fill; window() calls this again at its end.
    if (!window_)
        return;
    const bool on = inspecting_ != nullptr;
    {
        // Unblocked, the refresh would change the canvas: a spacing of 7.5 shows as 7 on the
        // slider, and its valueChanged would write 7 back.
        const QSignalBlocker b1(snaps_), b2(shows_), b3(spacing_), b4(color_);
        snaps_->setChecked(snapsToGrid());
        shows_->setChecked(showsGrid());
        spacing_->setValue(int(gridSpacing()));
        color_->setColor(gridColor());
    }
    for (QWidget* c : {static_cast<QWidget*>(snaps_), static_cast<QWidget*>(shows_), static_cast<QWidget*>(spacing_),
                       static_cast<QWidget*>(color_)})
        c->setEnabled(on);
    gridView_->update();
}

void VELM4GridPanelController::snapsToGridCheckboxAction(bool on)
{
    if (inspecting_)
        inspecting_->setSnapsToGrid(on);
}

void VELM4GridPanelController::showsGridCheckboxAction(bool on)
{
    if (inspecting_)
        inspecting_->setShowsGrid(on);
}

void VELM4GridPanelController::gridSpacingSliderAction(int spacing)
{
    if (inspecting_)
        inspecting_->setGridSpacing(float(spacing));
    // The action can be called before the window exists, so the preview is tested; it reads the
    // spacing from the canvas and must be redrawn after the canvas is set.
    if (gridView_)
        gridView_->update();
}

void VELM4GridPanelController::gridColorWellAction(const QColor& c)
{
    if (inspecting_)
        inspecting_->setGridColor(c);
    if (gridView_)
        gridView_->update();
}

} // namespace studio
