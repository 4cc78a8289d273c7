/*
 * Paints the round overlay: clears it to transparent, draws a picture picked by the window's
 * opacity, then puts the raw wave on top. awakeFromNib loads both pictures, so a later change of
 * WindowMode does not change the circle picture.
 */
#include "studio/graphs/NQRoundCustomView.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "studio/analysis/Rawwave.h"
#include "studio/graphs/NQRawwaveGraphView.h"
#include "studio/shell/SetDisplay.h"

#include <QPainter>

#include <mutex>

namespace studio {

QImage roundOverlayPicture(const QString& name)
{
    return QImage(QStringLiteral(":/velmstudio/images/%1.png").arg(name));
}

NQRoundCustomView::NQRoundCustomView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void NQRoundCustomView::awakeFromNib()
{
    static const char* const names[4] = {"VELMa1", "VELMc", "VELMd", "VELMe"};
    const int mode = WindowMode;
    circleImage = mode >= 0 && mode <= 3 ? roundOverlayPicture(names[mode]) : QImage();
    pentaImage = roundOverlayPicture(QStringLiteral("pentagram"));
    update();
}

void NQRoundCustomView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    drawRect(&p);
}

void NQRoundCustomView::drawRect(QPainter* p)
{
    const QRect r = rect();
    // Source mode replaces the old pixels with transparent ones; under SourceOver a transparent
    // fill would change nothing.
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->fillRect(r, Qt::transparent);
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QWidget* w = window();
    const QImage& picture = w && w->windowOpacity() > 0.7 ? circleImage : pentaImage;
    if (!picture.isNull())
        p->drawImage(QPoint(0, 0), picture);
    // Read once, so the four fetches below work from the same index even if ploop moves on
    // meanwhile.
    const long index = ploop.load();
    getARawwave(index);
    getBRawwave(index);
    getDRawwave(index);
    getERawwave(index);
    // The raw-wave drawing works with y up.
    p->save();
    // In a view 500 high, y = 0 now lands on the bottom edge and y = 500 on the top.
    p->translate(0, r.height());
    p->scale(1, -1);
    {
        std::lock_guard lock(rawwaveMutex());
        NQRawwaveGraphView::sharedNQRawwaveGraphView().drawRawwave1LR(p, QRectF(r), 1, 0.7f, 1.0f, 0.0f, 0.0f,
                                                                      cursorColor, 1);
    }
    p->restore();
}

} // namespace studio
