// A line along the diagonal of its bounds; which diagonal is its direction.
#pragma once

#include "NQSketch/DocumentModel/VELM4Graphic.h"

namespace studio {

class VELM4Line : public VELM4Graphic {
public:
    QString graphicType() const override { return QStringLiteral("VELM4Line"); }
    GraphicPtr copy() const override;

    void setStartsAtLowerLeft(bool on);
    bool startsAtLowerLeft() const { return startsAtLowerLeft_; }

    std::optional<QPainterPath> bezierPath() const override;
    // Both flips toggle the direction, so a dragged end stays under the mouse.
    void flipHorizontally() override { setStartsAtLowerLeft(!startsAtLowerLeft_); }
    void flipVertically() override { setStartsAtLowerLeft(!startsAtLowerLeft_); }
    bool drawsFill() const override { return false; }
    bool canDrawFill() const override { return false; }
    bool hasNaturalSize() const override { return false; }
    unsigned knobMask() const override;
    bool hitTest(QPointF p, bool isSelected) const override;

    platform::foundation::PropertyList::Dictionary propertyListRepresentation() const override;
    void loadPropertyListRepresentation(const platform::foundation::PropertyList::Dictionary& d,
                                        GraphicLoadReport* report = nullptr) override;

protected:
    friend class VELM4Graphic;
    VELM4Line() = default;

private:
    bool startsAtLowerLeft_ = false;
};

} // namespace studio
