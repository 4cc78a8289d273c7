// Boxes that stand in a drawing for the live graph windows: raw wave, bar
// graph, 3D waterfall and BS mix waterfall. They draw and size like the box.
#pragma once

#include "NQSketch/DocumentModel/VELM4Graphic.h"

namespace studio {

// The common base gives the four boxes one outline and one sizing rule, and lets isLiveWindowBox()
// in the scripting code recognise them with a single cast.
class VELM4LiveWindowBox : public VELM4Graphic {
public:
    std::optional<QPainterPath> bezierPath() const override;
    bool drawsWithinDrawingBounds() const override { return true; }
    void makeNaturalSize() override { makeSquareOfSmallerSide(*this); }

protected:
    // Protected, so only the derived boxes can be made, not this base by itself.
    VELM4LiveWindowBox() = default;
};

// The class name is also the text graphicType() returns, so the two cannot drift apart. The friend
// line lets VELM4Graphic reach the protected constructor.
#define VELM4_LIVE_WINDOW_BOX(Name)                                                                                   \
    class Name : public VELM4LiveWindowBox {                                                                          \
    public:                                                                                                           \
        QString graphicType() const override { return QStringLiteral(#Name); }                                       \
                                                                                                                      \
    protected:                                                                                                        \
        friend class VELM4Graphic;                                                                                    \
        Name() = default;                                                                                             \
    };

// A box added here also needs a branch in VELM4Graphic::graphicOfClass(), or it cannot be made by
// name.
VELM4_LIVE_WINDOW_BOX(VELM4RawwaveWindow)
VELM4_LIVE_WINDOW_BOX(VELM4BargraphWindow)
VELM4_LIVE_WINDOW_BOX(VELM4WaterFallWindow)
VELM4_LIVE_WINDOW_BOX(VELM4WaterFallBSWindow)

#undef VELM4_LIVE_WINDOW_BOX

} // namespace studio
