// The round overlay's content: the picture chosen by WindowMode (or the
// pentagram while the window is 0.7 or less opaque) and the live left/right
// raw wave drawn by the shared raw-wave view.
#pragma once

#include "platform/appkit/Nib.h"

#include <QColor>
#include <QImage>
#include <QWidget>

namespace studio {

class NQRoundCustomView : public QWidget, public platform::appkit::NibObject {
public:
    explicit NQRoundCustomView(QWidget* parent = nullptr);

    void awakeFromNib() override;

    const QImage& circleImageValue() const { return circleImage; }
    // One frame into `context` (y down, the view's own size).
    void drawRect(QPainter* context);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage circleImage, pentaImage;
    // The raw-wave drawing's cursor colour: nothing else sets it.
    QColor cursorColor{255, 255, 255};
};

// The overlay's named pictures: "VELMa1", "VELMc", "VELMd", "VELMe",
// "pentagram"; a null image for another name.
QImage roundOverlayPicture(const QString& name);

} // namespace studio
