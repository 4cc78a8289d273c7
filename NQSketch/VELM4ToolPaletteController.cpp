/*
 * Draws a floating panel of five exclusive tool buttons and keeps the number of the selected row.
 * That row is the one shared key: it picks the icon, the object name, the tooltip, the button's id
 * in the group and the graphic class a canvas asks for. A click and a call from code both store
 * the row first and then post one notification, so an observer that reads the class afterwards
 * gets the new tool.
 */
#include "NQSketch/VELM4ToolPaletteController.h"

#include "platform/appkit/Window.h"

#include "platform/foundation/NotificationCenter.h"

#include <QButtonGroup>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

namespace studio {

namespace {

// The tools' icons, drawn: the palette has no artwork of its own.
QIcon toolIcon(int row)
{
    QPixmap pm(28, 28);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.5));
    switch (row) {
    case 0: {
        const QPointF arrow[] = {{9, 5}, {9, 22}, {13, 18}, {17, 25}, {19, 24}, {15, 17}, {21, 17}};
        p.setBrush(Qt::black);
        p.drawPolygon(arrow, 7);
        break;
    }
    case 1: p.drawRect(QRectF(5, 7, 18, 14)); break;
    case 2: p.drawEllipse(QRectF(5, 5, 18, 18)); break;
    case 3: p.drawLine(QPointF(5, 23), QPointF(23, 5)); break;
    case 4: {
        QFont f = p.font();
        f.setPixelSize(18);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(0, 0, 28, 28), Qt::AlignCenter, QStringLiteral("A"));
        break;
    }
    }
    return QIcon(pm);
}

// Indexed by row, in the same order as the cases of toolIcon and graphicClassOfRow; a tool moved
// in one place has to move in all of them.
const char* const kToolNames[5] = {"arrowTool", "boxTool", "circleTool", "lineTool", "textTool"};
const char* const kToolTips[5] = {"Select", "Box", "Circle", "Line", "Text"};

} // namespace

VELM4ToolPaletteController& VELM4ToolPaletteController::sharedVELM4ToolPaletteController()
{
    // Held by pointer and not deleted, so no destructor runs at exit, when the QApplication may
    // already be gone.
    static VELM4ToolPaletteController* c = new VELM4ToolPaletteController;
    return *c;
}

QString VELM4ToolPaletteController::graphicClassOfRow(int row)
{
    switch (row) {
    case 1: return QStringLiteral("VELM4Rectangle");
    case 2: return QStringLiteral("VELM4Circle");
    case 3: return QStringLiteral("VELM4Line");
    case 4: return QStringLiteral("VELM4TextArea");
    default: return {};
    }
}

QString VELM4ToolPaletteController::currentGraphicClass() const { return graphicClassOfRow(row_); }

QWidget* VELM4ToolPaletteController::window()
{
    // The QPointer turns null when the panel is destroyed, and the next call then builds a new
    // one.
    if (window_)
        return window_;
    auto* w = new QWidget(nullptr, Qt::Tool | Qt::WindowDoesNotAcceptFocus);
    w->setObjectName(QStringLiteral("ToolPalette"));
    w->setWindowTitle(QStringLiteral("Tools"));
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    group_ = new QButtonGroup(w);
    group_->setExclusive(true);
    for (int row = 0; row < 5; ++row) {
        auto* b = new QToolButton(w);
        b->setObjectName(QString::fromLatin1(kToolNames[row]));
        b->setToolTip(QString::fromLatin1(kToolTips[row]));
        b->setIcon(toolIcon(row));
        b->setIconSize(QSize(28, 28));
        b->setCheckable(true);
        b->setFocusPolicy(Qt::NoFocus); // the canvas keeps the keys
        // A row chosen before the panel existed shows here: after selectRow(2), the circle button
        // starts checked.
        b->setChecked(row == row_);
        group_->addButton(b, row);
        layout->addWidget(b);
    }
    // idClicked comes from clicks and not from setChecked, so selectRow can check a button without
    // a second notification.
    QObject::connect(group_, &QButtonGroup::idClicked, w, [this](int id) {
        row_ = id;
        selectToolAction();
    });
    w->adjustSize();
    w->setFixedSize(w->sizeHint());
    // The starting place, set before the autosave name so that it cannot override a remembered
    // frame.
    w->move(20, 80);
    platform::appkit::setFrameAutosaveName(w, QStringLiteral("ToolPalette"));
    window_ = w;
    return w;
}

void VELM4ToolPaletteController::showWindow()
{
    window()->show();
    window_->raise();
}

void VELM4ToolPaletteController::selectToolAction()
{
    platform::foundation::NotificationCenter::defaultCenter().postNotificationName(kSelectedToolDidChange);
}

void VELM4ToolPaletteController::selectRow(int row)
{
    row_ = row;
    if (group_)
        if (auto* b = group_->button(row))
            b->setChecked(true);
    selectToolAction();
}

void VELM4ToolPaletteController::selectArrowTool() { selectRow(0); }

} // namespace studio
