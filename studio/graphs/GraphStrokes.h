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

// Strokes the lines with the current pen and empties the batch.
void strokeLines(QPainter* context, std::vector<QLineF>& lines);
// Strokes the polyline with the current pen and keeps the batch.
void strokePolyline(QPainter* context, std::vector<QPointF>& points);

// Whole-pixel rectangles of many colours (the bars of a frame), painted in
// order into a device-sized layer of its own and drawn onto the painter
// once, which costs far less than a painter call per bar. Falls back to one
// fill per rectangle under a rotating or shearing painter.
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
    int left_ = 0, top_ = 0, right_ = -1, bottom_ = -1; // touched pixels
};

// A vertical stroke of a flat-ended pen as a rectangle.
QRectF verticalStroke(double x, double y0, double y1, double width);

} // namespace studio
