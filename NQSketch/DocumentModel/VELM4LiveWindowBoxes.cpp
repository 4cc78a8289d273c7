/*
 * Outlines a live window's box as the plain rectangle of its bounds.
 */
#include "NQSketch/DocumentModel/VELM4LiveWindowBoxes.h"

namespace studio {

std::optional<QPainterPath> VELM4LiveWindowBox::bezierPath() const
{
    QPainterPath path;
    path.addRect(storedBounds());
    return path;
}

} // namespace studio
