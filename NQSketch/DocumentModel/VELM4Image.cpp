/*
 * Holds a picture with two flips, draws it at the size of its bounds, and reads and writes it as a
 * property list. Drawing asks transformedImage() for a ready copy and falls back to scaling the
 * source picture on the spot when there is none. The setters for picture, flips and size drop that
 * copy, which the next drawing makes again. All pictures share one byte count of their copies, so
 * each copy added to it must be taken off through VELM4_clearCachedImage().
 */
#include "NQSketch/DocumentModel/VELM4Image.h"

#include "NQSketch/DocumentModel/GraphicValues.h"

#include <QDir>
#include <QFile>
#include <QPainter>

#include <cmath>

namespace studio {

using platform::foundation::PropertyList;

// The copied QImage shares its data and cache key with the source, so imageReadKey_ still matches
// and the copy also writes back the bytes that were read.
GraphicPtr VELM4Image::copy() const
{
    auto g = VELM4Graphic::copy();
    auto& i = static_cast<VELM4Image&>(*g);
    i.setImage(image_);
    i.imageRead_ = imageRead_;
    i.imageReadKey_ = imageReadKey_;
    i.setFlippedHorizontally(flippedHorizontally_);
    i.setFlippedVertically(flippedVertically_);
    return g;
}

void VELM4Image::setImage(const QImage& image)
{
    // Equal cache keys mean the same shared pixel data. A separately decoded picture with equal
    // pixels has another key and counts as a change.
    if (image.cacheKey() == image_.cacheKey() && image.isNull() == image_.isNull())
        return;
    // Undo calls this setter again, which registers the opposite step and so gives redo. The size
    // of the old picture goes along because the step keeps its pixels alive.
    registerUndo([old = image_](VELM4Graphic& g) { static_cast<VELM4Image&>(g).setImage(old); },
                 std::size_t(image_.sizeInBytes()));
    image_ = image;
    VELM4_clearCachedImage();
    didChange();
}

void VELM4Image::setFlippedHorizontally(bool on)
{
    if (on == flippedHorizontally_)
        return;
    registerUndo([old = flippedHorizontally_](VELM4Graphic& g) { static_cast<VELM4Image&>(g).setFlippedHorizontally(old); });
    flippedHorizontally_ = on;
    VELM4_clearCachedImage();
    didChange();
}

void VELM4Image::setFlippedVertically(bool on)
{
    if (on == flippedVertically_)
        return;
    registerUndo([old = flippedVertically_](VELM4Graphic& g) { static_cast<VELM4Image&>(g).setFlippedVertically(old); });
    flippedVertically_ = on;
    VELM4_clearCachedImage();
    didChange();
}

namespace {
// Bytes of all drawn copies, of every drawing (main thread only).
qint64 drawnCopyBytes = 0;
} // namespace

// Static and shared by all drawings, so the budget tested in transformedImage() is one for the
// whole program.
qint64 VELM4Image::drawnCopyBytesInAll() { return drawnCopyBytes; }

// Gives the copy's bytes back to the shared count, which would otherwise stay too high and leave
// less room for other pictures.
VELM4Image::~VELM4Image() { VELM4_clearCachedImage(); }

void VELM4Image::VELM4_clearCachedImage()
{
    // A cache that is the image itself was never added to the count, so it must not be subtracted.
    // An empty cache has zero bytes, which makes repeated calls harmless.
    if (!cacheIsImage_)
        drawnCopyBytes -= cached_.sizeInBytes();
    cached_ = QImage();
    cacheIsImage_ = false;
}

void VELM4Image::setBounds(const QRectF& r)
{
    // The copy depends on the size but not on the position, so dragging a picture keeps it.
    if (r.size() != storedBounds().size())
        VELM4_clearCachedImage();
    VELM4Graphic::setBounds(r);
}

// A null result for a picture that is not null means no copy could be made or afforded, and
// drawInView() then draws from image_ directly.
const QImage& VELM4Image::transformedImage()
{
    if (!cached_.isNull() || image_.isNull())
        return cached_;
    const QRectF b = storedBounds();
    if (!imageSizeWithinLimits(b.width(), b.height()))
        return cached_; // drawn straight from the image instead
    // Sizes are rounded to whole pixels: bounds of 99.6 x 50.4 give a copy of 100 x 50, and a side
    // below 0.5 gives 0 and no copy.
    const int w = int(std::lround(b.width())), h = int(std::lround(b.height()));
    if (w <= 0 || h <= 0)
        return cached_;
    // Flips always apply, also at the image's own size.
    if (QSize(w, h) == image_.size() && !flippedHorizontally_ && !flippedVertically_) {
        // Shares the pixels instead of copying them. The flag keeps them out of the shared count.
        cached_ = image_;
        cacheIsImage_ = true;
        return cached_;
    }
    // Past the budget of drawn copies it is drawn straight each time.
    if (drawnCopyBytes + qint64(w) * h * 4 > kMaxDrawnCopyBytes)
        return cached_;
    cached_ = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    if (cached_.isNull())
        return cached_;
    // Counted only after the allocation has succeeded. VELM4_clearCachedImage() later subtracts
    // the same size.
    drawnCopyBytes += cached_.sizeInBytes();
    // A new QImage holds uninitialised pixels, which would show through the transparent parts of
    // the picture.
    cached_.fill(Qt::transparent);
    QPainter p(&cached_);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Mirroring needs the shift as well as the negative scale: with w = 100, x = 10 is drawn at
    // 100 - 10 = 90. Without the shift the picture would fall outside the copy.
    p.translate(flippedHorizontally_ ? w : 0, flippedVertically_ ? h : 0);
    p.scale(flippedHorizontally_ ? -1 : 1, flippedVertically_ ? -1 : 1);
    p.drawImage(QRectF(0, 0, w, h), image_);
    return cached_;
}

void VELM4Image::makeNaturalSize()
{
    const QRectF b = storedBounds();
    // Without a picture the natural size is 10 x 10. The top left corner stays in place.
    const QSizeF size = image_.isNull() ? QSizeF(10, 10) : QSizeF(image_.size());
    setBounds(QRectF(b.topLeft(), size));
    setFlippedHorizontally(false);
    setFlippedVertically(false);
}

void VELM4Image::drawInView(QPainter& p, VELM4GraphicHost* view, bool isSelected)
{
    const QRectF b = storedBounds();
    if (drawsFill() && fillColor().isValid())
        p.fillRect(b, fillColor());
    const QImage& img = transformedImage();
    if (!img.isNull()) {
        const auto mode = p.compositionMode();
        // SourceOver lets the fill show through transparent pixels. The caller's mode is put back
        // before the base class draws.
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // Drawn at the copy's own pixel size, not at the fractional bounds, so it is not scaled a
        // second time.
        p.drawImage(QRectF(b.topLeft(), QSizeF(img.size())), img);
        p.setCompositionMode(mode);
    } else if (!image_.isNull() && b.width() > 0 && b.height() > 0) {
        // Too large to cache, or the cache budget spent: scaled and mirrored as it is drawn.
        p.save();
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.translate(b.x() + (flippedHorizontally_ ? b.width() : 0), b.y() + (flippedVertically_ ? b.height() : 0));
        p.scale(flippedHorizontally_ ? -1 : 1, flippedVertically_ ? -1 : 1);
        p.drawImage(QRectF(0, 0, b.width(), b.height()), image_);
        p.restore();
    }
    VELM4Graphic::drawInView(p, view, isSelected);
}

void VELM4Image::setImageFile(const QString& path)
{
    QString p = path;
    // Only the user's own home is expanded: "~/a.png" becomes the home path plus "/a.png", while
    // "~name/a.png" stays as written.
    if (p == QLatin1String("~") || p.startsWith(QLatin1String("~/")))
        p = QDir::homePath() + p.mid(1);
    p = QDir::cleanPath(p);
    QFile file(p);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Files are outside input: PNG or TIFF bytes through the limited reader,
    // other formats through the image reader as well.
    const QByteArray bytes = file.read(qint64(256) << 20);
    if (auto image = imageFromBytes(bytes)) {
        setImage(*image);
        return;
    }
    QImage image;
    if (image.loadFromData(bytes) && !image.isNull())
        setImage(image);
}

PropertyList::Dictionary VELM4Image::propertyListRepresentation() const
{
    auto d = VELM4Graphic::propertyListRepresentation();
    // The bytes that were read are reused while image_ still has their key. Undoing a change of
    // picture brings the old key back, and with it the old bytes.
    if (!image_.isNull() && !comparingWithRead())
        d["Image"] = imageRead_ && image_.cacheKey() == imageReadKey_ ? *imageRead_ : imageValue(image_);
    d["FlippedHorizontally"] = PropertyList(flippedHorizontally_ ? "YES" : "NO");
    d["FlippedVertically"] = PropertyList(flippedVertically_ ? "YES" : "NO");
    return d;
}

void VELM4Image::loadPropertyListRepresentation(const PropertyList::Dictionary& d, GraphicLoadReport* report)
{
    const qsizetype leftOutBefore = report ? report->leftOut.size() : 0;
    VELM4Graphic::loadPropertyListRepresentation(d, report);
    // The base class has already refused the graphic, so decoding its picture would be wasted
    // work.
    if (report && report->leftOut.size() != leftOutBefore)
        return;
    // Checked before the picture is decoded or drawn at that size.
    const QRectF b = storedBounds();
    if (!imageSizeWithinLimits(b.width(), b.height())) {
        if (report)
            report->leftOut << QStringLiteral("an image with bounds of %1 x %2 points")
                                   .arg(b.width(), 0, 'f', 0)
                                   .arg(b.height(), 0, 'f', 0);
        return;
    }
    if (auto it = d.find("Image"); it != d.end()) {
        bool tooLarge = false, overBudget = false;
        // What is left for pictures is clamped at 0, so a spent budget stays distinct from the -1
        // passed when there is no report.
        const qint64 budget = report ? std::max<qint64>(kMaxPictureBytes - report->pictureBytes, 0) : -1;
        if (auto image = imageFromValue(it->second, &tooLarge, budget, &overBudget)) {
            if (report)
                report->pictureBytes += image->sizeInBytes();
            setImage(*image);
            // Kept beside the decoded picture only while small, and within
            // what a note keeps in all: a note of the most pictures would
            // hold them twice. Beyond, the same picture is written anew.
            constexpr std::size_t kKeptPictureBytes = std::size_t(8) << 20;
            // The limit is 8 MB, 8,388,608 bytes, for one picture. The running total in the report
            // is tested as well.
            const std::size_t bytes = KeptValues::cost(it->second, kKeptPictureBytes);
            const std::size_t kept = report ? report->keptBytes : 0;
            if (bytes <= kKeptPictureBytes && kept + bytes <= kMaxKeptValueBytes) {
                imageRead_ = std::make_shared<const PropertyList>(it->second);
                // Taken from image_ after setImage(), so it is the key of the picture now held.
                imageReadKey_ = image_.cacheKey();
                if (report)
                    report->keptBytes += bytes;
            }
        } else if (tooLarge || overBudget) {
            if (report)
                report->leftOut << (tooLarge ? QStringLiteral("an image too large to hold")
                                             : QStringLiteral("an image beyond the %1 MB of pictures a note holds")
                                                   .arg(kMaxPictureBytes >> 20));
            return;
        } else if (report) {
            // The graphic is still kept, as nothing is added to leftOut. With image_ null,
            // keyReadWhole() does not claim "Image" as read.
            ++report->undecodedValues;
            ++report->undecodedPictures;
        }
    }
    bool present = false;
    // A missing flip key leaves the flip as it was instead of turning it off.
    bool on = yes(d, "FlippedHorizontally", &present);
    if (present)
        setFlippedHorizontally(on);
    on = yes(d, "FlippedVertically", &present);
    if (present)
        setFlippedVertically(on);
    // The setters return early on equal values without clearing, so the copy is dropped here
    // whatever they found.
    VELM4_clearCachedImage();
}

} // namespace studio
