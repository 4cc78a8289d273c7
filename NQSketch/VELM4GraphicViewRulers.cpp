// The canvas's rulers: shown and hidden with the enclosing scroll area's,
// and three lines on each that follow an area while it moves.
#include "NQSketch/VELM4GraphicView.h"
#include "platform/appkit/RulerView.h"

namespace studio {

namespace {

// Shows and hides the rulers of the scroll area around the canvas, and moves three lines on each
// ruler with an area: its two edges and its middle. A move is echoed by one begin, any number of
// continues and one stop. They share horizontalRulerLineRect_ and verticalRulerLineRect_, which
// hold where the lines stand now, since a line is moved by naming its old position.
platform::appkit::RulerScrollArea* enclosingScrollArea(const QWidget* canvas)
{
    // The canvas's parent is the viewport and the scroll area is one level further up; any other
    // kind of widget there gives null.
    const QWidget* viewport = canvas->parentWidget();
    return viewport ? dynamic_cast<platform::appkit::RulerScrollArea*>(viewport->parentWidget()) : nullptr;
}

// Moves the near edge, middle and far edge in turn: from 10 with length 20 to 15 with length 20
// moves 10 to 15, 20 to 25 and 30 to 35.
void moveLines(platform::appkit::RulerView* ruler, double fromMin, double fromLength, double toMin, double toLength)
{
    const double from[3] = {fromMin, fromMin + 0.5 * fromLength, fromMin + fromLength};
    const double to[3] = {toMin, toMin + 0.5 * toLength, toMin + toLength};
    for (int i = 0; i < 3; ++i)
        ruler->moveRulerline(from[i], to[i]);
}

} // namespace

bool VELM4GraphicView::rulersVisible() const
{
    auto* scroll = enclosingScrollArea(this);
    return scroll && scroll->rulersVisible();
}

void VELM4GraphicView::updateRulers()
{
    auto* scroll = enclosingScrollArea(this);
    if (!scroll || !scroll->rulersVisible())
        return;
    scroll->horizontalRuler()->clearMarkers();
    scroll->verticalRuler()->clearMarkers();
}

void VELM4GraphicView::toggleRuler()
{
    auto* scroll = enclosingScrollArea(this);
    if (!scroll)
        return;
    if (scroll->rulersVisible()) {
        scroll->setRulersVisible(false);
        return;
    }
    // The space is reserved once, the first time the rulers are shown.
    if (!initedRulers_) {
        for (auto* ruler : {scroll->horizontalRuler(), scroll->verticalRuler()}) {
            ruler->setReservedThicknessForMarkers(8.0);
            ruler->setReservedThicknessForAccessoryView(10.0);
        }
        initedRulers_ = true;
    }
    scroll->setRulersVisible(true);
    // Must follow setRulersVisible, because updateRulers returns early while the rulers are
    // hidden.
    updateRulers();
}

void VELM4GraphicView::beginEchoingMoveToRulers(const QRectF& r)
{
    auto* scroll = enclosingScrollArea(this);
    if (!scroll)
        return;
    horizontalRulerLineRect_ = r;
    verticalRulerLineRect_ = r;
    moveLines(scroll->horizontalRuler(), -1, 0, r.x(), r.width());
    // moveLines with from -1 adds all three (their "from" is never a line).
    moveLines(scroll->verticalRuler(), -1, 0, r.y(), r.height());
}

void VELM4GraphicView::continueEchoingMoveToRulers(const QRectF& r)
{
    auto* scroll = enclosingScrollArea(this);
    if (!scroll)
        return;
    // These must be the rectangles last drawn, or the old positions would not match the lines; the
    // new one is therefore stored after both moves.
    const QRectF h = horizontalRulerLineRect_, v = verticalRulerLineRect_;
    moveLines(scroll->horizontalRuler(), h.x(), h.width(), r.x(), r.width());
    moveLines(scroll->verticalRuler(), v.y(), v.height(), r.y(), r.height());
    horizontalRulerLineRect_ = r;
    verticalRulerLineRect_ = r;
}

void VELM4GraphicView::stopEchoingMoveToRulers()
{
    auto* scroll = enclosingScrollArea(this);
    if (scroll) {
        const QRectF h = horizontalRulerLineRect_, v = verticalRulerLineRect_;
        // The same sums as in moveLines, so that each old position matches. A target of -1 undoes
        // the start from -1 in beginEchoingMoveToRulers.
        for (double x : {h.x(), h.x() + 0.5 * h.width(), h.x() + h.width()})
            scroll->horizontalRuler()->moveRulerline(x, -1);
        for (double y : {v.y(), v.y() + 0.5 * v.height(), v.y() + v.height()})
            scroll->verticalRuler()->moveRulerline(y, -1);
    }
    // Cleared even without a scroll area, so no old positions outlast the move.
    horizontalRulerLineRect_ = QRectF();
    verticalRulerLineRect_ = QRectF();
}

} // namespace studio
