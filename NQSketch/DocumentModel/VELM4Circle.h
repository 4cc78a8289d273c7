// The oval of a Brain Note drawing, inscribed in its bounds.
#pragma once

#include "NQSketch/DocumentModel/VELM4Graphic.h"

namespace studio {

class VELM4Circle : public VELM4Graphic {
public:
    QString graphicType() const override { return QStringLiteral("VELM4Circle"); }
    std::optional<QPainterPath> bezierPath() const override;
    bool drawsWithinDrawingBounds() const override { return true; }
    void makeNaturalSize() override { makeSquareOfSmallerSide(*this); }

protected:
    friend class VELM4Graphic;
    VELM4Circle() = default;
};

} // namespace studio
