// Pictures from files, mime data and drops, and dropped colours. Data
// from other programs is outside input: only file: URLs of readable image
// files, and images through the image reader with its allocation limit.
#include "NQSketch/DocumentModel/GraphicValues.h"
#include "NQSketch/DocumentModel/VELM4DrawDocument.h"
#include "NQSketch/DocumentModel/VELM4Image.h"
#include "NQSketch/VELM4GraphicView.h"

#include <QBuffer>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFile>
#include <QImageReader>

#include <unistd.h>

#include "platform/foundation/RegularFile.h"
#include <QMimeData>
#include <QUrl>

namespace studio {

QString VELM4GraphicView::singleLocalFile(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return {};
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return {};
    return urls.front().toLocalFile();
}

namespace {

std::optional<QImage> imageFromMimeData(const QMimeData* data)
{
    if (!data)
        return std::nullopt;
    // An image of this process is already decoded.
    if (data->formats().contains(QLatin1String("application/x-qt-image"))) {
        const QImage image = qvariant_cast<QImage>(data->imageData());
        if (!image.isNull())
            return image;
    }
    const auto readable = QImageReader::supportedMimeTypes();
    for (const QString& format : data->formats()) {
        if (!format.startsWith(QLatin1String("image/")) || !readable.contains(format.toLatin1()))
            continue;
        QByteArray bytes = data->data(format);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        QImage image;
        if (reader.read(&image) && !image.isNull())
            return image;
    }
    return std::nullopt;
}

} // namespace

void VELM4GraphicView::insertNewImage(const QImage& image, QPointF topLeft)
{
    auto g = VELM4Graphic::make<VELM4Image>();
    g->setBounds(QRectF(topLeft, QSizeF(image.size())));
    g->setImage(image);
    document_->insertGraphic(g, 0);
    clearSelection();
    selectGraphic(g.get());
}

bool VELM4GraphicView::makeNewImageFromContentsOfFile(const QString& path, QPointF p)
{
    if (!document_)
        return false;
    const QFileInfo info(path);
    if (!QImageReader::supportedImageFormats().contains(info.suffix().toLower().toLatin1()) || !info.isReadable())
        return false;
    // A pipe or device named like a picture is refused, never waited on.
    const int fd = platform::foundation::openRegularFile(QFile::encodeName(path).toStdString(), nullptr);
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    QImageReader reader(&file, info.suffix().toLower().toLatin1());
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return false;
    insertNewImage(image, p);
    return true;
}

bool VELM4GraphicView::makeNewImageFromMimeData(const QMimeData* data, QPointF p)
{
    if (!document_)
        return false;
    auto image = imageFromMimeData(data);
    if (!image)
        return false;
    insertNewImage(*image, QPointF(p.x(), p.y() - image->height()));
    return true;
}

Qt::DropAction VELM4GraphicView::dropActionFor(const QMimeData* data, QPointF p) const
{
    if (data->hasColor() && graphicUnderPoint(p))
        return Qt::LinkAction; // the generic operation: the colour goes onto the graphic
    if (data->hasUrls())
        return Qt::CopyAction;
    for (const QString& f : data->formats())
        if (f.startsWith(QLatin1String("image/")))
            return Qt::CopyAction;
    return Qt::IgnoreAction;
}

// An entering drag is answered as a move over the same point.
void VELM4GraphicView::dragEnterEvent(QDragEnterEvent* e) { VELM4GraphicView::dragMoveEvent(e); }

void VELM4GraphicView::dragMoveEvent(QDragMoveEvent* e)
{
    const Qt::DropAction a = dropActionFor(e->mimeData(), e->position());
    if (a == Qt::IgnoreAction) {
        e->ignore();
        return;
    }
    e->setDropAction(a);
    e->accept();
}

void VELM4GraphicView::dropEvent(QDropEvent* e)
{
    const QMimeData* data = e->mimeData();
    const QPointF p = e->position();
    if (data->hasColor()) {
        if (GraphicPtr g = graphicUnderPoint(p)) {
            QColor c = qvariant_cast<QColor>(data->colorData());
            c.setAlphaF(1.0f);
            // The colour is stored; whether it shows stays as it was.
            const bool fill = g->drawsFill();
            g->setFillColor(c);
            g->setDrawsFill(fill);
            nameStep(QStringLiteral("Set Fill Color"));
        }
    } else if (data->hasUrls()) {
        const QString file = singleLocalFile(data);
        if (!file.isEmpty())
            makeNewImageFromContentsOfFile(file, p);
    } else {
        makeNewImageFromMimeData(data, p);
    }
    e->acceptProposedAction();
}

} // namespace studio
