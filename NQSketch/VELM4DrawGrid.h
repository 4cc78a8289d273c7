// The drawing grid shared by the canvas and the grid panel's preview.
#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>

#include <vector>

class QPainter;

namespace studio {

// One-point lines every `spacing` points from `origin`, inside `rect`.
// A spacing below 1 is taken as 1.
void VELM4DrawGridWithSettingsInRect(QPainter& p, double spacing, const QColor& color, const QRectF& rect,
                                     QPointF origin = {});

// The grid lines' positions along one axis inside [from, to].
std::vector<double> gridLinePositions(double spacing, double origin, double from, double to);

} // namespace studio
