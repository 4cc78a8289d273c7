/*
 * Draws rulers along the top and left of a scroll area and keeps them in step with the scrolled
 * widget. Resizing, scrolling and showing lead to layoutRulers, which reserves viewport margins,
 * places both rulers in them and passes each the scroll position as its origin. Markers and lines
 * are kept in content coordinates, and painting subtracts the origin to place them. After changing
 * a reserved thickness, call layoutRulers, as the setters do not move the viewport margins.
 */
#include "platform/appkit/RulerView.h"

#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace platform::appkit {

namespace {
constexpr int kScaleThickness = 16;
}

RulerView::RulerView(Qt::Orientation orientation, QWidget* parent) : QWidget(parent), orientation_(orientation)
{
    setAutoFillBackground(true);
}

void RulerView::setReservedThicknessForMarkers(double t)
{
    markers_ = std::max(0.0, t);
    updateGeometry();
    update();
}

void RulerView::setReservedThicknessForAccessoryView(double t)
{
    accessory_ = std::max(0.0, t);
    updateGeometry();
    update();
}

int RulerView::ruleThickness() const
{
    // The sum is rounded up, not each part: markers 10.2 and accessory 4.3 make 14.5, so 15, and
    // 31 with the scale.
    return kScaleThickness + int(std::ceil(markers_ + accessory_));
}

void RulerView::setOriginOffset(double offset)
{
    // layoutRulers calls this on every scroll and resize, so an unchanged offset must not cost a
    // repaint.
    if (offset == offset_)
        return;
    offset_ = offset;
    update();
}

void RulerView::clearMarkers()
{
    if (markerLocations_.empty())
        return;
    markerLocations_.clear();
    update();
}

void RulerView::moveRulerline(double from, double to)
{
    // moveRulerline(-1, 40) adds a line, (40, 55) moves it and (55, -1) removes it. The match is
    // exact, so pass the very value given before; if it is not found, the new line is still added.
    if (from >= 0) {
        auto it = std::find(lines_.begin(), lines_.end(), from);
        if (it != lines_.end())
            lines_.erase(it);
    }
    if (to >= 0)
        lines_.push_back(to);
    update();
}

void RulerView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    p.setPen(palette().color(QPalette::WindowText));
    const bool h = orientation_ == Qt::Horizontal;
    const int length = h ? width() : height();
    const int thick = h ? height() : width();
    QFont f = font();
    f.setPointSizeF(7);
    p.setFont(f);
    // Ticks every 10 points, numbers every 50, along the edge next to the content.
    const int first = int(std::floor(offset_ / 10.0)) * 10;
    // Starts at the multiple of 10 at or before the origin: offset 37 gives 30, drawn at -7. The
    // floor keeps this right for negative offsets, where -5 gives -10.
    for (int v = first; v - offset_ <= length; v += 10) {
        const double at = v - offset_;
        const int tick = v % 50 == 0 ? 8 : 4;
        if (h)
            p.drawLine(QPointF(at, thick), QPointF(at, thick - tick));
        else
            p.drawLine(QPointF(thick, at), QPointF(thick - tick, at));
        if (v % 100 == 0) {
            if (h)
                p.drawText(QPointF(at + 2, thick - 8), QString::number(v));
            else
                p.drawText(QPointF(1, at + 10), QString::number(v));
        }
    }
    p.setPen(Qt::gray);
    if (h)
        p.drawLine(0, thick - 1, length, thick - 1);
    else
        p.drawLine(thick - 1, 0, thick - 1, length);
    // Markers as small triangles in their reserved room.
    p.setBrush(palette().color(QPalette::Highlight));
    for (double m : markerLocations_) {
        const double at = m - offset_;
        QPolygonF tri;
        if (h)
            tri << QPointF(at - 3, 1) << QPointF(at + 3, 1) << QPointF(at, 7);
        else
            tri << QPointF(1, at - 3) << QPointF(1, at + 3) << QPointF(7, at);
        p.drawPolygon(tri);
    }
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    for (double l : lines_) {
        const double at = l - offset_;
        if (h)
            p.drawLine(QPointF(at, 0), QPointF(at, thick));
        else
            p.drawLine(QPointF(0, at), QPointF(thick, at));
    }
}

RulerScrollArea::RulerScrollArea(QWidget* parent)
    : QScrollArea(parent), horizontal_(new RulerView(Qt::Horizontal, this)), vertical_(new RulerView(Qt::Vertical, this))
{
    horizontal_->hide();
    vertical_->hide();
}

void RulerScrollArea::setRulersVisible(bool on)
{
    if (on == visible_)
        return;
    visible_ = on;
    horizontal_->setVisible(on);
    vertical_->setVisible(on);
    layoutRulers();
}

void RulerScrollArea::layoutRulers()
{
    if (!visible_) {
        setViewportMargins(0, 0, 0, 0);
        return;
    }
    const int ht = horizontal_->ruleThickness(), vt = vertical_->ruleThickness();
    // The margins must be set before the viewport's geometry is read, since they move it and the
    // rulers are placed against its new edges.
    setViewportMargins(vt, ht, 0, 0);
    const QRect vp = viewport()->geometry();
    horizontal_->setGeometry(vp.left(), vp.top() - ht, vp.width(), ht);
    vertical_->setGeometry(vp.left() - vt, vp.top(), vt, vp.height());
    // The rulers count in the scrolled widget's own coordinates.
    horizontal_->setOriginOffset(widget() ? -widget()->x() : 0);
    // Scrolling down moves the widget up, so a widget at y -120 gives an origin of 120.
    vertical_->setOriginOffset(widget() ? -widget()->y() : 0);
}

void RulerScrollArea::resizeEvent(QResizeEvent* e)
{
    QScrollArea::resizeEvent(e);
    layoutRulers();
}

void RulerScrollArea::scrollContentsBy(int dx, int dy)
{
    // The base class moves the widget first; layoutRulers then reads its new position.
    QScrollArea::scrollContentsBy(dx, dy);
    layoutRulers();
}

} // namespace platform::appkit
