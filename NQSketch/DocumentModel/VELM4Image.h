// A picture in a Brain Note drawing, drawn scaled to its bounds and mirrored
// by its flips through a cached transformed copy.
#pragma once

#include "NQSketch/DocumentModel/VELM4Graphic.h"

#include <QImage>

namespace studio {

class VELM4Image : public VELM4Graphic {
public:
    QString graphicType() const override { return QStringLiteral("VELM4Image"); }
    GraphicPtr copy() const override;

    void setImage(const QImage& image); // a null image = none
    const QImage& image() const { return image_; }
    void setFlippedHorizontally(bool on);
    bool flippedHorizontally() const { return flippedHorizontally_; }
    void setFlippedVertically(bool on);
    bool flippedVertically() const { return flippedVertically_; }

    // The drawn form at the current size and flips; the image itself when
    // neither scaling nor flipping is needed; null when the bounds are empty.
    const QImage& transformedImage();
    bool cacheIsImageItself() const { return cacheIsImage_; }
    void VELM4_clearCachedImage();
    void releaseDrawingCache() override { VELM4_clearCachedImage(); }
    bool keepsWhatItDraws() const override { return image_.isNull() || !cached_.isNull() || cacheIsImage_; }
    // What the drawn copies of all pictures take now.
    static qint64 drawnCopyBytesInAll();
    ~VELM4Image() override;

    // Scripting: loads the file (a leading "~" expanded); an unreadable file
    // changes nothing. The file name is not kept.
    void setImageFile(const QString& path);
    QString imageFile() const { return {}; }

    void setBounds(const QRectF& r) override;
    void flipHorizontally() override { setFlippedHorizontally(!flippedHorizontally_); }
    void flipVertically() override { setFlippedVertically(!flippedVertically_); }
    bool drawsStroke() const override { return false; }
    bool canDrawStroke() const override { return false; }
    void makeNaturalSize() override;
    void drawInView(QPainter& p, VELM4GraphicHost* view, bool isSelected) override;

    platform::foundation::PropertyList::Dictionary propertyListRepresentation() const override;
    void loadPropertyListRepresentation(const platform::foundation::PropertyList::Dictionary& d,
                                        GraphicLoadReport* report = nullptr) override;

protected:
    // A decoded picture is read whole: it is written as our own encoding.
    const char* keyReadWhole() const override { return image_.isNull() ? nullptr : "Image"; }
    friend class VELM4Graphic;
    VELM4Image() = default;

private:
    QImage image_, cached_;
    // The picture's bytes as the file held them, written back while the
    // picture is the one they gave (its cache key); up to a size, beyond
    // which the same picture is written in our encoding.
    std::shared_ptr<const platform::foundation::PropertyList> imageRead_;
    qint64 imageReadKey_ = 0;
    bool cacheIsImage_ = false;
    bool flippedHorizontally_ = false, flippedVertically_ = false;
};

} // namespace studio
