/*
 * Outlines the graphic as the ellipse that fills its stored bounds.
 */
#include "NQSketch/DocumentModel/VELM4Circle.h"

namespace studio {

std::optional<QPainterPath> VELM4Circle::bezierPath() const
{
    QPainterPath path;
    path.addEllipse(storedBounds());
    return path;
}

} // namespace studio
