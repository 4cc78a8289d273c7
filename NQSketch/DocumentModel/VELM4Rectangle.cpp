/*
 * Outlines the box as the plain rectangle of its bounds.
 */
#include "NQSketch/DocumentModel/VELM4Rectangle.h"

namespace studio {

std::optional<QPainterPath> VELM4Rectangle::bezierPath() const
{
    QPainterPath path;
    path.addRect(storedBounds());
    return path;
}

} // namespace studio
