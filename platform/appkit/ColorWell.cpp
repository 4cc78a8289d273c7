/*
 * Push button that shows its colour as background and opens a colour dialog when clicked. A picked
 * colour goes through chooseColor(), which emits colorChanged; setColor() alone changes it without
 * a signal.
 */
#include "platform/appkit/ColorWell.h"

#include <QColorDialog>

namespace platform::appkit {

ColorWell::ColorWell(QWidget* parent)
    : QPushButton(parent)
{
    setMinimumSize(44, 22);
    setColor(color_);
    connect(this, &QPushButton::clicked, this, &ColorWell::choose);
}

void ColorWell::setColor(const QColor& c)
{
    color_ = c;
    setStyleSheet(QStringLiteral("background-color: %1;").arg(c.name(QColor::HexArgb)));
}

void ColorWell::choose()
{
    const QColor c = QColorDialog::getColor(color_, this, QString(), QColorDialog::ShowAlphaChannel);
    // A cancelled dialog returns an invalid colour, which leaves the old one.
    if (c.isValid())
        chooseColor(c);
}

void ColorWell::chooseColor(const QColor& c)
{
    setColor(c);
    emit colorChanged(c);
}

} // namespace platform::appkit
