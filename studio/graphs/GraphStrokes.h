// Batched strokes of the graph views. The views draw thousands of segments a
// frame, usually through a flipped (y up) painter; a scaled painter would send
// every segment down the raster engine's general path, so a batch whose
// transform only scales and translates is mapped here and drawn untransformed.
#pragma once

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QRectF>
#include <QTransform>

#include <vector>

class QPainter;

namespace studio {

// White over rect, then the background colour (when valid) over the view's
// bounds; an opaque background that covers rect spares the white.
void fillGraphBackground(QPainter* context, const QRectF& rect, const QRectF& bounds, const QColor& background);

// Strokes the lines with the current pen and empties the batch.
void strokeLines(QPainter* context, std::vector<QLineF>& lines);
// Strokes the polyline with the current pen and keeps the batch.
void strokePolyline(QPainter* context, std::vector<QPointF>& points);

// Whole-pixel rectangles of many colours (the bars and dense traces of a
// frame), far cheaper than a painter call each: opaque ones are written
// straight into a raster painter's 32-bit image inside its clip; otherwise
// they are painted in order into a device-sized layer drawn on once at the
// end. Falls back to one fill per rectangle under a rotating painter.
class StrokeCanvas {
public:
    explicit StrokeCanvas(QPainter* context);
    ~StrokeCanvas(); // finish()
    void fill(const QRectF& rect, const QColor& colour);
    // Draws the layer onto the painter (once; later fills go directly).
    void finish();

private:
    QPainter* context_;
    QTransform transform_;
    QImage* layer_ = nullptr;
    QImage* target_ = nullptr; // the painter's own image, for opaque fills
    QTransform deviceTransform_;
    QRect clip_;
    struct Span {
        int x0, x1, y0, y1;
        QRgb pixel;
    };
    std::vector<Span> pending_; // device pixels not yet written
    QImage* pendingInto_ = nullptr;
    void flush();
    int left_ = 0, top_ = 0, right_ = -1, bottom_ = -1; // touched pixels
};

// A vertical stroke of a flat-ended pen as a rectangle.
QRectF verticalStroke(double x, double y0, double y1, double width);

} // namespace studio
