// The box of a Brain Note drawing (it doubles as a brain switch).
#pragma once

#include "NQSketch/DocumentModel/VELM4Graphic.h"

namespace studio {

class VELM4Rectangle : public VELM4Graphic {
public:
    QString graphicType() const override { return QStringLiteral("VELM4Rectangle"); }
    std::optional<QPainterPath> bezierPath() const override;
    bool drawsWithinDrawingBounds() const override { return true; }
    void makeNaturalSize() override { makeSquareOfSmallerSide(*this); }

protected:
    friend class VELM4Graphic;
    VELM4Rectangle() = default;
};

} // namespace studio
