/*
 * Keeps a line as its bounds plus one flag that says which diagonal it follows. The path, the
 * knobs and the hit test all read that flag and must agree on it. Y grows downwards, so the lower
 * left corner is at y + height.
 */
#include "NQSketch/DocumentModel/VELM4Line.h"

#include <cmath>

namespace studio {

using platform::foundation::PropertyList;

GraphicPtr VELM4Line::copy() const
{
    auto g = VELM4Graphic::copy();
    static_cast<VELM4Line&>(*g).setStartsAtLowerLeft(startsAtLowerLeft_);
    return g;
}

void VELM4Line::setStartsAtLowerLeft(bool on)
{
    if (on == startsAtLowerLeft_)
        return;
    registerUndo([old = startsAtLowerLeft_](VELM4Graphic& g) { static_cast<VELM4Line&>(g).setStartsAtLowerLeft(old); });
    startsAtLowerLeft_ = on;
    didChange();
}

std::optional<QPainterPath> VELM4Line::bezierPath() const
{
    const QRectF b = storedBounds();
    QPainterPath path;
    if (startsAtLowerLeft_) {
        path.moveTo(b.x(), b.y() + b.height());
        path.lineTo(b.x() + b.width(), b.y());
    } else {
        path.moveTo(b.x(), b.y());
        path.lineTo(b.x() + b.width(), b.y() + b.height());
    }
    return path;
}

// Only the two ends of the drawn diagonal get knobs; the other two corners are not on the line.
unsigned VELM4Line::knobMask() const
{
    return startsAtLowerLeft_ ? (1u << UpperRightKnob) | (1u << LowerLeftKnob)
                              : (1u << UpperLeftKnob) | (1u << LowerRightKnob);
}

bool VELM4Line::hitTest(QPointF p, bool isSelected) const
{
    if (isSelected && knobUnderPoint(p) != NoKnob)
        return true;
    const QRectF b = storedBounds();
    // Half the stroke plus 2 points of slack: a stroke 4 wide can be hit up to 4 away.
    const double t = strokeLineWidth() * 0.5 + 2.0;
    // A vertical line has no slope, and the division below would be by zero.
    if (b.width() == 0)
        return std::abs(p.x() - b.x()) <= t;
    double s = b.height() / b.width(), y0 = b.y();
    if (startsAtLowerLeft_) {
        s = -s;
        y0 = b.y() + b.height();
    }
    // Compares p with the line's height at the same x. For bounds 0, 0, 100 x 50 from the lower
    // left, s = -0.5 and y0 = 50, so the point 40, 30 gives -20 - (-20) = 0, a hit.
    return std::abs(s * (p.x() - b.x()) - (p.y() - y0)) <= t;
}

PropertyList::Dictionary VELM4Line::propertyListRepresentation() const
{
    auto d = VELM4Graphic::propertyListRepresentation();
    d["LineStartsAtLowerLeft"] = PropertyList(startsAtLowerLeft_ ? "YES" : "NO");
    return d;
}

void VELM4Line::loadPropertyListRepresentation(const PropertyList::Dictionary& d, GraphicLoadReport* report)
{
    // The base class loads first; a missing key leaves the direction unchanged.
    VELM4Graphic::loadPropertyListRepresentation(d, report);
    bool present = false;
    const bool on = yes(d, "LineStartsAtLowerLeft", &present);
    if (present)
        setStartsAtLowerLeft(on);
}

} // namespace studio
