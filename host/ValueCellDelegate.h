#pragma once
// Paints the port panel's value cells as the style paints an item view's
// text cell, with one text layout instead of the several the style makes
// (it measures the text for each part of the cell's layout and again to
// elide and to draw). A value cell changes ten times a second; the text
// layout is most of its cost. Cells the fast path does not cover (icons,
// check boxes, focus, editing, wrapping, several lines, no elision) go to
// the style. It serves any text cell; the panel uses it for both columns.

#include <QFont>
#include <QRect>
#include <QRegion>
#include <QStyledItemDelegate>

namespace velmhost {

class ValueCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // While set (not empty), cells outside area are not painted: the view
    // paints only that area and clips the rest away.
    void setPaintedArea(const QRegion& area) { area_ = area; }
    const QRegion& paintedArea() const { return area_; }

private:
    QRegion area_;
    // The style's text rectangle for a cell of option's geometry, relative
    // to the cell; it does not depend on the text when the whole row shows
    // as selected.
    QRect textRectFor(const QStyleOptionViewItem& option, const QStyle* style) const;

    struct RectKey {
        QSize size;
        QFont font;
        int features = 0;
        int direction = 0;
        int alignment = 0;
        int decorationPosition = 0;
        const QStyle* style = nullptr;
        bool operator==(const RectKey&) const = default;
    };
    mutable RectKey rectKey_;
    mutable QRect textRect_;
    mutable bool rectKnown_ = false;
};

}  // namespace velmhost
