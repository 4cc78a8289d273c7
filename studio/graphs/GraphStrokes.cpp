#include "studio/graphs/GraphStrokes.h"

#include <QPaintEngine>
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

void fillGraphBackground(QPainter* context, const QRectF& rect, const QRectF& bounds, const QColor& background)
{
    if (!context)
        return;
    const bool covers = background.isValid() && background.alpha() == 255 && bounds.contains(rect);
    if (!covers)
        context->fillRect(rect, Qt::white);
    if (background.isValid())
        context->fillRect(bounds, background);
}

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
    // A raster painter on a 32-bit image (a widget's backing store, an image):
    // opaque pixels go straight into it, inside the painter's clip.
    QPaintEngine* engine = context_->paintEngine();
    if (engine && engine->type() == QPaintEngine::Raster && context_->deviceTransform().type() <= QTransform::TxScale) {
        auto* image = dynamic_cast<QImage*>(engine->paintDevice());
        const auto f = image ? image->format() : QImage::Format_Invalid;
        if (f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied) {
            target_ = image;
            deviceTransform_ = context_->deviceTransform();
            clip_ = image->rect();
            if (!engine->systemClip().isEmpty())
                clip_ &= engine->systemClip().boundingRect();
            if (context_->hasClipping())
                clip_ &= transform_.mapRect(context_->clipBoundingRect()).toAlignedRect();
            return;
        }
    }
    // Otherwise a transparent layer of the device's size, drawn on at the end.
    // One layer for every view: they all draw on the thread that runs the
    // windows, one frame at a time. It is left transparent after each frame.
    const QSize size(context_->device()->width(), context_->device()->height());
    static QImage layer;
    if (layer.size() != size) {
        layer = QImage(size, QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
    }
    if (!layer.isNull()) {
        layer_ = &layer;
        deviceTransform_ = transform_;
        clip_ = layer.rect();
    }
}

StrokeCanvas::~StrokeCanvas() { finish(); }

void StrokeCanvas::fill(const QRectF& rect, const QColor& colour)
{
    if (!context_)
        return;
    QImage* into = layer_ ? layer_ : (target_ && colour.alpha() == 255 ? target_ : nullptr);
    if (!into) {
        flush();
        context_->fillRect(rect, colour);
        return;
    }
    const QRectF d = deviceTransform_.mapRect(rect);
    // Pixels whose centres lie inside the rectangle, as an unsmoothed fill.
    const int x0 = std::max(clip_.left(), static_cast<int>(std::ceil(d.left() - 0.5)));
    const int x1 = std::min(clip_.right() + 1, static_cast<int>(std::ceil(d.right() - 0.5)));
    const int y0 = std::max(clip_.top(), static_cast<int>(std::ceil(d.top() - 0.5)));
    const int y1 = std::min(clip_.bottom() + 1, static_cast<int>(std::ceil(d.bottom() - 0.5)));
    if (x0 >= x1 || y0 >= y1)
        return;
    // Queued and written row by row a few dozen at a time: neighbouring
    // narrow strokes then fill contiguous memory. Later strokes still win.
    if (!pending_.empty() && pendingInto_ != into)
        flush();
    pendingInto_ = into;
    pending_.push_back({x0, x1, y0, y1, qPremultiply(colour.rgba())});
    if (pending_.size() >= 64)
        flush();
    if (into != layer_)
        return;
    left_ = right_ < left_ ? x0 : std::min(left_, x0);
    right_ = std::max(right_, x1 - 1);
    top_ = bottom_ < top_ ? y0 : std::min(top_, y0);
    bottom_ = std::max(bottom_, y1 - 1);
}

void StrokeCanvas::flush()
{
    if (pending_.empty() || !pendingInto_)
        return;
    int top = pending_[0].y0, bottom = pending_[0].y1;
    for (const Span& s : pending_) {
        top = std::min(top, s.y0);
        bottom = std::max(bottom, s.y1);
    }
    const qsizetype stride = pendingInto_->bytesPerLine() / 4;
    QRgb* row = reinterpret_cast<QRgb*>(pendingInto_->bits()) + top * stride;
    for (int y = top; y < bottom; ++y, row += stride)
        for (const Span& s : pending_)
            if (y >= s.y0 && y < s.y1)
                std::fill(row + s.x0, row + s.x1, s.pixel);
    pending_.clear();
}

void StrokeCanvas::finish()
{
    flush();
    target_ = nullptr;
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
