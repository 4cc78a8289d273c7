/*
 * Gives the overlay its window behaviour: frameless, dragged by its content, and closed from a
 * spot in the picture or by an action. showEvent and closeEvent keep a registry of the open
 * overlays, and openOverlays filters it by visibility. The shared instance uses that list to close
 * the others, while an ordinary instance closes just itself.
 */
#include "studio/graphs/NQRoundCustomWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <cstdio>

namespace studio {

namespace {

// QPointer entries turn null when their window is destroyed, so one deleted without a close event
// leaves no dangling pointer; the next showEvent sweeps the nulls out.
std::vector<QPointer<NQRoundCustomWindow>>& registry()
{
    static std::vector<QPointer<NQRoundCustomWindow>> open;
    return open;
}

} // namespace

NQRoundCustomWindow::NQRoundCustomWindow(QWidget* parent) : QWidget(parent)
{
    // Borderless, above ordinary windows, see-through where nothing is drawn.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowOpacity(1.0);
    // The menu's "Close Round Wave" finds the open overlays by this name,
    // however they were opened.
    setProperty("nibName", QStringLiteral("NQRoundWindow"));
}

NQRoundCustomWindow::~NQRoundCustomWindow() = default;

NQRoundCustomWindow& NQRoundCustomWindow::sharedNQRoundCustomWindow()
{
    // Allocated once and not deleted, so no static destructor runs on a widget after the
    // application object has gone.
    static NQRoundCustomWindow* shared = [] {
        auto* w = new NQRoundCustomWindow(nullptr);
        w->shared_ = true;
        return w;
    }();
    return *shared;
}

std::vector<NQRoundCustomWindow*> NQRoundCustomWindow::openOverlays()
{
    // A separate list, because closeWindow walks it while close() edits the registry through
    // closeEvent.
    std::vector<NQRoundCustomWindow*> out;
    for (const auto& w : registry())
        if (w && w->isVisible())
            out.push_back(w);
    return out;
}

void NQRoundCustomWindow::nibConnections(platform::appkit::NibConnections& c)
{
    c.action("closeWindowX", [this](QObject* s) { closeWindowX(s); });
}

void NQRoundCustomWindow::closeWindowX(QObject*) { closeWindow(); }

void NQRoundCustomWindow::closeWindow()
{
    if (!shared_) {
        close();
        return;
    }
    // The shared window is never shown: it closes the overlays that are.
    for (NQRoundCustomWindow* w : openOverlays())
        w->close();
}

void NQRoundCustomWindow::showEvent(QShowEvent* e)
{
    auto& open = registry();
    open.erase(std::remove(open.begin(), open.end(), nullptr), open.end());
    // A window hidden and shown again gets here more than once; the search keeps it listed once.
    if (std::find(open.begin(), open.end(), this) == open.end())
        open.push_back(this);
    QWidget::showEvent(e);
}

void NQRoundCustomWindow::closeEvent(QCloseEvent* e)
{
    auto& open = registry();
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
    QWidget::closeEvent(e);
}

void NQRoundCustomWindow::mouseDownAt(QPoint windowPos)
{
    // Flips y to a lower-left origin. In a window 500 high, a press at y = 480 is stored as 20,
    // within the close spot's 14 to 33.
    initialLocation_ = QPoint(windowPos.x(), height() - windowPos.y());
    const int x = initialLocation_.x(), y = initialLocation_.y();
    std::printf("initialLocation.x = %d, initialLocation.y = %d \n", x, y);
    std::fflush(stdout);
    // The close spot of the picture.
    if (x >= 441 && x <= 514 && y >= 14 && y <= 33)
        close();
}

void NQRoundCustomWindow::mouseDraggedTo(QPoint globalPos)
{
    // The grabbed point stays under the pointer; only the top edge is bounded.
    QPoint topLeft(globalPos.x() - initialLocation_.x(), globalPos.y() - (height() - initialLocation_.y()));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        topLeft.setY(std::max(topLeft.y(), screen->geometry().top()));
    move(topLeft);
}

void NQRoundCustomWindow::mousePressEvent(QMouseEvent* e)
{
    mouseDownAt(e->position().toPoint());
    e->accept();
}

void NQRoundCustomWindow::mouseMoveEvent(QMouseEvent* e)
{
    // Dragging relies on the position stored by the last press.
    if (e->buttons() & Qt::LeftButton)
        mouseDraggedTo(e->globalPosition().toPoint());
    e->accept();
}

} // namespace studio
