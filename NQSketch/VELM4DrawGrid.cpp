/*
 * Strokes evenly spaced vertical and horizontal lines across a rectangle; both axes take their
 * positions from one helper, and the painter's state is put back afterwards.
 */
#include "NQSketch/VELM4DrawGrid.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace studio {

std::vector<double> gridLinePositions(double spacing, double origin, double from, double to)
{
    const double s = std::max(1.0, spacing);
    std::vector<double> out;
    // Starts at the first line at or after from, counted from origin: spacing 10, origin 3, range
    // 0 to 25 gives 3, 13, 23.
    for (double v = origin + std::ceil((from - origin) / s) * s; v <= to; v += s)
        out.push_back(v);
    return out;
}

void VELM4DrawGridWithSettingsInRect(QPainter& p, double spacing, const QColor& color, const QRectF& rect,
                                     QPointF origin)
{
    p.save();
    p.setPen(QPen(color, 1));
    p.setRenderHint(QPainter::Antialiasing, false);
    for (double x : gridLinePositions(spacing, origin.x(), rect.left(), rect.right()))
        p.drawLine(QPointF(x, rect.top()), QPointF(x, rect.bottom()));
    for (double y : gridLinePositions(spacing, origin.y(), rect.top(), rect.bottom()))
        p.drawLine(QPointF(rect.left(), y), QPointF(rect.right(), y));
    p.restore();
}

} // namespace studio
