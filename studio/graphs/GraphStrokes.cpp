#include "studio/graphs/GraphStrokes.h"

#include <QPainter>
#include <QPen>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace studio {

namespace {

// Draws `draw` with an identity transform after mapping the batch through the
// painter's transform, when that only scales and translates.
template <class T, class Draw>
void untransformed(QPainter* context, std::vector<T>& batch, Draw draw)
{
    const QTransform t = context->worldTransform();
    if (t.type() > QTransform::TxScale) {
        draw(batch);
        return;
    }
    for (T& item : batch) {
        item = t.map(item);
    }
    context->resetTransform();
    draw(batch);
    context->setWorldTransform(t);
}

} // namespace

void strokeLines(QPainter* context, std::vector<QLineF>& lines)
{
    if (!context || lines.empty()) {
        lines.clear();
        return;
    }
    const bool keepWidth = !context->pen().isCosmetic() && context->worldTransform().isScaling();
    untransformed(context, lines, [&](std::vector<QLineF>& l) {
        if (keepWidth) {
            // The width was given in the drawing's units: scale it as the painter would.
            QPen pen = context->pen();
            const QPen before = pen;
            pen.setWidthF(pen.widthF() * std::sqrt(std::abs(context->worldTransform().determinant())));
            context->setPen(pen);
            context->drawLines(l.data(), static_cast<int>(l.size()));
            context->setPen(before);
        } else {
            context->drawLines(l.data(), static_cast<int>(l.size()));
        }
    });
    lines.clear();
}

void strokePolyline(QPainter* context, std::vector<QPointF>& points)
{
    if (!context || points.size() < 2)
        return;
    const QTransform t = context->worldTransform();
    if (t.type() > QTransform::TxScale || !context->pen().isCosmetic()) {
        context->drawPolyline(points.data(), static_cast<int>(points.size()));
        return;
    }
    for (QPointF& p : points)
        p = t.map(p);
    context->resetTransform();
    context->drawPolyline(points.data(), static_cast<int>(points.size()));
    context->setWorldTransform(t);
}

StrokeCanvas::StrokeCanvas(QPainter* context) : context_(context)
{
    if (!context_ || !context_->device())
        return;
    transform_ = context_->worldTransform();
    if (transform_.type() > QTransform::TxScale)
        return;
    const QSize size(context_->device()->width(), context_->device()->height());
    // One layer for every view: they all draw on the thread that runs the
    // windows, one frame at a time. It is left transparent after each frame.
    static QImage layer;
    if (layer.size() != size) {
        layer = QImage(size, QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
    }
    if (!layer.isNull())
        layer_ = &layer;
}

StrokeCanvas::~StrokeCanvas() { finish(); }

void StrokeCanvas::fill(const QRectF& rect, const QColor& colour)
{
    if (!context_)
        return;
    if (!layer_) {
        context_->fillRect(rect, colour);
        return;
    }
    const QRectF d = transform_.mapRect(rect);
    // Pixels whose centres lie inside the rectangle, as an unsmoothed fill.
    const int x0 = std::max(0, static_cast<int>(std::ceil(d.left() - 0.5)));
    const int x1 = std::min(layer_->width(), static_cast<int>(std::ceil(d.right() - 0.5)));
    const int y0 = std::max(0, static_cast<int>(std::ceil(d.top() - 0.5)));
    const int y1 = std::min(layer_->height(), static_cast<int>(std::ceil(d.bottom() - 0.5)));
    if (x0 >= x1 || y0 >= y1)
        return;
    const QRgb p = qPremultiply(colour.rgba());
    const qsizetype stride = layer_->bytesPerLine() / 4;
    QRgb* row = reinterpret_cast<QRgb*>(layer_->bits()) + y0 * stride;
    if (x1 - x0 == 1) {
        for (int y = y0; y < y1; ++y, row += stride)
            row[x0] = p;
    } else {
        for (int y = y0; y < y1; ++y, row += stride)
            std::fill(row + x0, row + x1, p);
    }
    left_ = right_ < left_ ? x0 : std::min(left_, x0);
    right_ = std::max(right_, x1 - 1);
    top_ = bottom_ < top_ ? y0 : std::min(top_, y0);
    bottom_ = std::max(bottom_, y1 - 1);
}

void StrokeCanvas::finish()
{
    if (!layer_)
        return;
    if (right_ >= left_ && bottom_ >= top_) {
        const QRect touched(left_, top_, right_ - left_ + 1, bottom_ - top_ + 1);
        context_->setWorldTransform(QTransform());
        context_->drawImage(touched.topLeft(), *layer_, touched);
        context_->setWorldTransform(transform_);
        const qsizetype stride = layer_->bytesPerLine() / 4;
        QRgb* row = reinterpret_cast<QRgb*>(layer_->bits()) + touched.top() * stride;
        for (int y = touched.top(); y <= touched.bottom(); ++y, row += stride)
            std::fill(row + touched.left(), row + touched.right() + 1, QRgb(0));
    }
    layer_ = nullptr;
}

QRectF verticalStroke(double x, double y0, double y1, double width)
{
    return QRectF(x - width / 2, std::min(y0, y1), width, std::abs(y1 - y0));
}

} // namespace studio
