// Draws a list of graphics outside the canvas, for PDF pictures and printing:
// white ground, no selection handles, each graphic clipped to its drawing
// bounds, the list drawn from its end so the first graphic lies on top.
#pragma once

#include "NQSketch/DocumentModel/VELM4Graphic.h"

#include <QWidget>

#include <vector>

namespace studio {

class VELM4RenderingView : public QWidget {
public:
    VELM4RenderingView(const QRectF& frame, std::vector<GraphicPtr> graphics, QWidget* parent = nullptr);

    const QRectF& frameRect() const { return frame_; }
    // Draws the part r (view coordinates, the frame's origin at its top-left).
    void drawRect(QPainter& p, const QRectF& r) const;
    // One page of PDF holding the rectangle r.
    QByteArray dataWithPDFInsideRect(const QRectF& r) const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QRectF frame_;
    std::vector<GraphicPtr> graphics_;
};

} // namespace studio
