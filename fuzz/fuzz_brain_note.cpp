// Brain Note documents come from disk and pasteboards: any bytes give a
// dictionary with its graphics or the reader's error, and no picture,
// drawing cost or recorded length asks for more than the limits allow.
#include "NQSketch/DocumentModel/GraphicValues.h"
#include "NQSketch/DocumentModel/VELM4DrawDocument.h"
#include "NQSketch/DocumentModel/VELM4Image.h"

#include <QByteArray>
#include <QImage>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace studio;
    static const bool quiet = [] {
        std::freopen("/dev/null", "w", stdout); // the reader reports left-out graphics
        return true;
    }();
    (void)quiet;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    DocumentError error;
    const auto dict = VELM4DrawDocument::drawDocumentDictionaryFromData(bytes, &error);
    if (!dict) {
        if (error.code != 1)
            std::abort();
        return 0;
    }
    GraphicLoadReport report;
    const auto graphics = VELM4DrawDocument::graphicsFromDrawDocumentDictionary(*dict, &report);
    // What the drawing may cost to keep and draw stays within its ceilings.
    if (graphics.size() > std::size_t(kMaxGraphics) || report.pictureBytes > kMaxPictureBytes ||
        report.textCharacters > kMaxTextCharacters || report.fontFamilies.size() > kMaxFontFamilies)
        std::abort();
    for (const GraphicPtr& g : graphics) {
        if (!g->beyondDrawingLimits().isEmpty() || g->strokeLineWidth() > kMaxStrokeLineWidth)
            std::abort();
        auto* image = dynamic_cast<VELM4Image*>(g.get());
        if (!image)
            continue;
        if (!imageSizeWithinLimits(image->image().width(), image->image().height()))
            std::abort();
        const QImage& drawn = image->transformedImage();
        if (qint64(drawn.width()) * drawn.height() > kMaxImagePixels || VELM4Image::drawnCopyBytesInAll() > kMaxDrawnCopyBytes)
            std::abort();
    }
    return 0;
}
