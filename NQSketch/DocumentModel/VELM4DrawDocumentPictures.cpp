// Pictures of graphics for the pasteboards, and printing.
#include "NQSketch/DocumentModel/StringTables.h"
#include "NQSketch/DocumentModel/VELM4DrawDocument.h"
#include "NQSketch/DocumentModel/VELM4RenderingView.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <cmath>

namespace studio {

// Turns lists of graphics into TIFF or PDF bytes and prints the document's own graphics. The
// bounds methods unite the rectangles of a list, and an empty list gives a null rectangle. The
// drawing bounds set the size and origin of both picture forms. TIFF is painted here graphic by
// graphic, while PDF and print go through a VELM4RenderingView; dataOfType picks the form by MIME
// type.
QRectF VELM4DrawDocument::boundsForGraphics(const std::vector<GraphicPtr>& list)
{
    QRectF r;
    for (std::size_t i = 0; i < list.size(); ++i)
        r = i == 0 ? list[i]->storedBounds() : r.united(list[i]->storedBounds());
    return r;
}

// Unites what the graphics report as their drawing bounds instead of their stored ones, so a
// picture sized by it has room for all they draw.
QRectF VELM4DrawDocument::drawingBoundsForGraphics(const std::vector<GraphicPtr>& list)
{
    QRectF r;
    for (std::size_t i = 0; i < list.size(); ++i)
        r = i == 0 ? list[i]->drawingBounds() : r.united(list[i]->drawingBounds());
    return r;
}

std::optional<QByteArray> VELM4DrawDocument::TIFFRepresentationForGraphics(const std::vector<GraphicPtr>& list,
                                                                           DocumentError* error)
{
    const QRectF r = drawingBoundsForGraphics(list);
    // One pixel per drawing unit, rounded up so that a partly covered edge is kept: a width of
    // 10.2 gives 11 pixels.
    const int w = int(std::ceil(r.width())), h = int(std::ceil(r.height()));
    // An image without area cannot be painted or written, so an empty list ends here with error
    // code 2.
    if (r.isEmpty() || w <= 0 || h <= 0) {
        if (error) {
            error->domain = QStringLiteral("VELM4ErrorDomain");
            error->code = 2;
            error->description = localizedString(QStringLiteral("ErrorStrings"), QStringLiteral("EmptyTIFF"));
            error->failureReason = localizedString(QStringLiteral("ErrorStrings"), QStringLiteral("EmptyTIFFReason"));
        }
        return std::nullopt;
    }
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        // The block ends the painter before the image is handed to the writer.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // Moves the top left corner of the bounds to pixel 0,0; graphics at x = 300 would
        // otherwise fall outside a small image.
        p.translate(-r.x(), -r.y());
        // Runs from the back of the list, so the first graphic is painted last and ends up on top.
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            // Save and restore keep one graphic's clip from cutting the next, since clips set with
            // IntersectClip add up.
            p.save();
            p.setClipRect((*it)->drawingBounds(), Qt::IntersectClip);
            (*it)->drawInView(p, nullptr, false);
            p.restore();
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    if (!writer.write(image))
        return std::nullopt;
    return bytes;
}

QByteArray VELM4DrawDocument::PDFRepresentationForGraphics(const std::vector<GraphicPtr>& list)
{
    const QRectF r = drawingBoundsForGraphics(list);
    VELM4RenderingView view(r, list);
    return view.dataWithPDFInsideRect(r);
}

std::optional<QByteArray> VELM4DrawDocument::dataOfType(const QString& type, DocumentError* error) const
{
    if (type == QLatin1String("application/pdf"))
        return PDFRepresentationForGraphics(graphics_);
    if (type == QLatin1String("image/tiff"))
        return TIFFRepresentationForGraphics(graphics_, error);
    return std::nullopt;
}

bool VELM4DrawDocument::printOnPrinter(QPrinter& printer) const
{
    // Set before the painter begins, so that the first page already has this layout.
    printer.setPageLayout(printInfo_);
    const QSizeF size = documentSize();
    VELM4RenderingView view(QRectF(QPointF(0, 0), size), graphics_);
    QPainter p;
    if (!p.begin(&printer))
        return false;
    p.setRenderHint(QPainter::Antialiasing);
    // Points on the page: the printer's resolution is in dots per inch.
    const double scale = printer.resolution() / 72.0;
    // At 600 dots per inch the scale is about 8.33, so 72 points cover 600 dots, one inch.
    p.scale(scale, scale);
    view.drawRect(p, QRectF(QPointF(0, 0), size));
    return p.end();
}

bool VELM4DrawDocument::printShowingPrintPanel(bool showPanel)
{
    QPrinter printer(QPrinter::HighResolution);
    // Given to the printer before the dialog, so the panel opens with the document's layout.
    printer.setPageLayout(printInfo_);
    if (showPanel) {
        QPrintDialog dialog(&printer, appropriateWindowForDocModalOperations());
        // Cancelling returns false before anything is drawn, the same result as a print that
        // fails.
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
    return printOnPrinter(printer);
}

} // namespace studio
