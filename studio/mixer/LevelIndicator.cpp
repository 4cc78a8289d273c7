/*
 * Paints a horizontal bar for one value within a range, with a mark at the warning level. The
 * setters pass through one shared check that schedules a repaint, and painting reads the stored
 * numbers afresh.
 */
#include "studio/mixer/LevelIndicator.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace studio {

LevelIndicator::LevelIndicator(QWidget* parent)
    : QWidget(parent)
{
    setMinimumSize(40, 12);
}

// NaN is refused because it compares unequal even to itself, so it would repaint on every call.
void LevelIndicator::changed(double& field, double v)
{
    if (field == v || std::isnan(v))
        return;
    field = v;
    update();
}

void LevelIndicator::setMinValue(double v) { changed(min_, v); }
void LevelIndicator::setMaxValue(double v) { changed(max_, v); }
void LevelIndicator::setWarningValue(double v) { changed(warning_, v); }
void LevelIndicator::setDoubleValue(double v) { changed(value_, v); }

void LevelIndicator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.fillRect(frame, QColor(40, 40, 40));
    const double span = max_ - min_;
    // An empty or reversed range gives 0 instead of dividing by zero.
    auto fraction = [&](double v) { return span > 0 ? std::clamp((v - min_) / span, 0.0, 1.0) : 0.0; };
    const double fill = fraction(value_) * frame.width();
    // A warning level at or below the minimum turns warnings off, as with the initial 0 and 0.
    // With range 0 to 64 and warning 48, a value of 50 fills 50/64 of the width in amber, while
    // exactly 48 stays green.
    const bool warn = warning_ > min_ && value_ > warning_;
    p.fillRect(QRectF(frame.left(), frame.top(), fill, frame.height()), warn ? QColor(240, 180, 0) : QColor(40, 200, 60));
    if (warning_ > min_) {
        const double x = frame.left() + fraction(warning_) * frame.width();
        p.setPen(QPen(QColor(230, 60, 40), 2));
        p.drawLine(QPointF(x, frame.top()), QPointF(x, frame.bottom()));
    }
    p.setPen(QColor(120, 120, 120));
    p.drawRect(frame);
}

} // namespace studio
