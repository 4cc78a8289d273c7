#include "host/PortTree.h"

#include <QAccessible>
#include <QFontMetrics>

namespace velmhost {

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

void PortTree::beginValues() { changed_ = QRect(); }

void PortTree::setValueText(QTreeWidgetItem* item, const QString& text)
{
    const QString old = item->text(1);
    if (old == text) return;
    // Accessibility tools hear of changes through the whole path.
    keepRowHeight_ = !QAccessible::isActive() && plainLine(old) && plainLine(text);
    item->setText(1, text);
    if (keepRowHeight_) changed_ |= visualRect(indexFromItem(item, 1));
    keepRowHeight_ = false;
}

void PortTree::endValues()
{
    // One rectangle: several would make the tree repaint whole rows.
    if (changed_.isValid() && isVisible()) viewport()->update(changed_);
    changed_ = QRect();
}

void PortTree::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    if (keepRowHeight_)
        QAbstractItemView::dataChanged(topLeft, bottomRight, roles);  // the row keeps its measured height
    else
        QTreeWidget::dataChanged(topLeft, bottomRight, roles);
}

}  // namespace velmhost
