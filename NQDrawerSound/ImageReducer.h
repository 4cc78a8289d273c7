// The grab window's image reducer: scales the grabbed picture down to a
// maximum size (Lanczos-3), optionally sharpens it (unsharp mask) and, for
// the picture that is shown and saved, draws it on a transparent canvas with
// a white backing, a drop shadow and a border with rounded corners.
// Rectangles of the reducer's own rules are in pixels with the origin at the
// bottom left, as the grab window's frames are. Main thread only.
#pragma once

#include "platform/appkit/Nib.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <atomic>
#include <vector>

class QWidget;

namespace studio {

struct ReducerRect {
    float x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ReducerRect&) const = default;
};

// Selection of a timed auto-save, in the grabbed image (origin bottom left).
extern ReducerRect SelectSizeR;
// showImageReducerWindow (grab windows open as the menu controller counts
// them) lives with the menu controller.
// Frame proposed for the grab window with the last output bitmap.
extern ReducerRect imageDestinationRectX;

// Lanczos-3 resampling by `scale` (output size = floor of scale x size, at least 1).
QImage lanczosScaled(const QImage& image, double scale);
// out = in + intensity x (in - gaussian(in, radius)).
QImage unsharpMasked(const QImage& image, double radius, double intensity);
// The corner radius a rounded rectangle is drawn with: at most half the smaller side.
double roundedRectRadius(double width, double height, double radius);
// A rounded rectangle: nothing for an empty one, a plain one for radius <= 0.
QPainterPath bezierPathWithRoundedRect(const QRectF& rect, double radius);

class ImageReducerObserver {
public:
    virtual ~ImageReducerObserver() = default;
    // "outputCIImage", "addsShadow", "drawBorder", "borderCornerRadius".
    virtual void reducerDidChange(const char* key) = 0;
};

class ImageReducer : public QObject, public platform::appkit::NibObject {
public:
    explicit ImageReducer(QObject* parent = nullptr);
    ~ImageReducer() override;

    static ImageReducer& sharedImageReducer();

    void nibConnections(platform::appkit::NibConnections& c) override;

    void addObserver(ImageReducerObserver* o);
    void removeObserver(ImageReducerObserver* o);

    // Input: the picture, cut to SelectSizeR while a timed auto-save of the
    // selection runs.
    void setInputImage(const QImage& image);
    void setInputBitmapImageRep(const QImage& bitmap);
    const QImage& inputBitmapImageRep() const { return input_; }

    void setScalesImage(bool v);
    void setMaxPixelsWide(int v);
    void setMaxPixelsHigh(int v);
    void setSharpensImage(bool v);
    void setDrawBorder(bool v);
    void setBorderCornerRadius(float v);
    void setBorderThickness(float v);
    void setBorderColor(const QColor& c);
    void setAddsShadow(bool v);
    void setUnsharpRadius(double r);
    void setUnsharpIntensity(double i);
    void setShadowBlurRadius(double r);
    bool scalesImage() const { return scalesImage_; }
    int maxPixelsWide() const { return maxWide_; }
    int maxPixelsHigh() const { return maxHigh_; }
    bool sharpensImage() const { return sharpens_; }
    bool drawBorder() const { return drawBorder_; }
    float borderCornerRadius() const { return cornerRadius_; }
    float borderThickness() const { return thickness_; }
    QColor borderColor() const { return borderColor_; }
    bool addsShadow() const { return addsShadow_; }
    double unsharpRadius() const { return unsharpRadius_; }
    double unsharpIntensity() const { return unsharpIntensity_; }
    QPointF shadowOffset() const { return {6, -4}; }
    double shadowBlurRadius() const { return shadowBlur_; }

    double scaleFactor() const;
    int outputPixelsWide() const;
    int outputPixelsHigh() const;
    // The filtered picture (no backing, shadow or border); the input when the chain is empty.
    QImage outputCIImage() const;
    // The same, or a null image without an input.
    QImage outputImage() const;
    // The decorated picture; null without an input. Writes imageDestinationRectX.
    // Drawn once per change: the window shows it, sizes itself by it and saves it.
    QImage outputBitmapImageRep() const;
    // Times the chain was rebuilt (a setter with an unchanged value does not).
    int rebuildCount() const { return rebuilds_; }

    void closeXWindowB();
    void closeTheWindow(QWidget* w);
    void windowWillClose();

private:
    void updateOutputImage();
    void announce(const char* key);

    QImage input_;
    QImage output_; // the chain's result
    mutable QImage bitmap_; // the decorated result, until the next change
    mutable ReducerRect bitmapRect_;
    bool scalesImage_ = false;
    int maxWide_ = 400, maxHigh_ = 1000;
    bool sharpens_ = false;
    double unsharpRadius_ = 2.5, unsharpIntensity_ = 0.5;
    bool drawBorder_ = true;
    float cornerRadius_ = 0.0f, thickness_ = 2.0f;
    QColor borderColor_ = Qt::white;
    bool addsShadow_ = true;
    double shadowBlur_ = 9.0;
    int rebuilds_ = 0;
    std::vector<ImageReducerObserver*> observers_;
    QWidget* windowB = nullptr;
    bool closed_ = false;
};

} // namespace studio
