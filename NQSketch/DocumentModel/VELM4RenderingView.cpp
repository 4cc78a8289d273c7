/*
 * Screen painting and PDF output share drawRect: paintEvent passes it the exposed area in frame
 * coordinates, dataWithPDFInsideRect the requested rectangle, with the page origin moved to its
 * corner.
 */
#include "NQSketch/DocumentModel/VELM4RenderingView.h"

#include <QBuffer>
#include <QPageSize>
#include <QPaintEvent>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>

namespace studio {

VELM4RenderingView::VELM4RenderingView(const QRectF& frame, std::vector<GraphicPtr> graphics, QWidget* parent)
    : QWidget(parent), frame_(frame), graphics_(std::move(graphics))
{
    // Qt then leaves the background unerased, so drawRect's white fill has to cover the exposed
    // area.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(frame.toAlignedRect());
}

void VELM4RenderingView::drawRect(QPainter& p, const QRectF& r) const
{
    p.fillRect(r, Qt::white);
    for (auto it = graphics_.rbegin(); it != graphics_.rend(); ++it) {
        const QRectF db = (*it)->drawingBounds();
        if (!db.intersects(r))
            continue;
        // IntersectClip only narrows the clip: without save and restore, later graphics would also
        // be cut to this one's bounds.
        p.save();
        p.setClipRect(db, Qt::IntersectClip);
        (*it)->drawInView(p, nullptr, false);
        p.restore();
    }
}

void VELM4RenderingView::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Widget coordinates start at the frame's origin.
    p.translate(-frame_.topLeft());
    drawRect(p, QRectF(e->rect()).translated(frame_.topLeft()));
}

QByteArray VELM4RenderingView::dataWithPDFInsideRect(const QRectF& r) const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // Leaving this block ends the painter, then the writer, so the PDF is complete before
        // bytes is returned.
        QPdfWriter pdf(&buffer);
        // At 72 dpi one painter unit is one point, so r's size needs no conversion.
        pdf.setResolution(72);
        // A page cannot be empty: a zero rectangle gives a page of one point.
        const QSizeF size(std::max(1.0, r.width()), std::max(1.0, r.height()));
        pdf.setPageSize(QPageSize(size, QPageSize::Point, QString(), QPageSize::ExactMatch));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        pdf.setCreator(QStringLiteral("velmstudio"));
        QPainter p(&pdf);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(-r.topLeft());
        if (!r.isEmpty())
            drawRect(p, r);
    }
    return bytes;
}

} // namespace studio
