#include "host/PortTree.h"

#include "host/ValueCellDelegate.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QPaintEvent>

#include <utility>

namespace velmhost {

PortTree::PortTree(QWidget* parent) : QTreeWidget(parent)
{
    cells_ = new ValueCellDelegate(this);
    setItemDelegate(cells_);
}

bool PortTree::plainLine(const QString& text)
{
    if (!fontHasAscii_ || checkedFont_ != font()) {
        checkedFont_ = font();
        const QFontMetrics metrics(checkedFont_);
        fontHasAscii_ = true;
        for (char16_t c = 0x20; c < 0x7f && fontHasAscii_; ++c) fontHasAscii_ = metrics.inFont(QChar(c));
    }
    if (!fontHasAscii_) return false;
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() >= 0x7f) return false;
    return true;
}

void PortTree::beginValues() { changed_ = QRegion(); }

void PortTree::setValueText(QTreeWidgetItem* item, const QString& text)
{
    const QString old = item->text(1);
    if (old == text) return;
    // Accessibility tools hear of changes through the whole path.
    keepRowHeight_ = !QAccessible::isActive() && plainLine(old) && plainLine(text);
    item->setText(1, text);
    if (keepRowHeight_) changed_ += visualRect(indexFromItem(item, 1));
    keepRowHeight_ = false;
}

void PortTree::endValues()
{
    unpainted_ += changed_;
    changed_ = QRegion();
}

void PortTree::paintEvent(QPaintEvent* event)
{
    // Cells scrolled out of sight are not in the event.
    const QRegion cells = std::exchange(unpainted_, QRegion()) & viewport()->rect();
    // Just the value cells of refreshes: nothing else of their rows. Anything
    // else goes the whole way.
    if (cells.isEmpty() || event->region() != cells) {
        QTreeWidget::paintEvent(event);
        return;
    }
    cells_->setPaintedArea(cells);
    QTreeWidget::paintEvent(event);
    cells_->setPaintedArea(QRegion());
}

void PortTree::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const
{
    const QRegion& painting = cells_->paintedArea();
    if (painting.isEmpty() || painting.intersects(rect)) QTreeWidget::drawBranches(painter, rect, index);
}

void PortTree::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    if (keepRowHeight_)
        QAbstractItemView::dataChanged(topLeft, bottomRight, roles);  // the row keeps its measured height
    else
        QTreeWidget::dataChanged(topLeft, bottomRight, roles);
}

}  // namespace velmhost
