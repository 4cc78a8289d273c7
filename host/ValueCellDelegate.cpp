#include "host/ValueCellDelegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QTextOption>

namespace velmhost {

namespace {

// One line of text that neither the layout nor the elision treats apart.
bool singleLine(const QString& text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7f && u < 0xa0) || u == 0x2028 || u == 0x2029) return false;
    }
    return true;
}

// The style's text layout of one cell: a line as wide as the text rectangle.
void layOut(QTextLayout& layout, const QTextOption& option, int width)
{
    layout.setCacheEnabled(true);  // drawn from the glyphs of the layout, not shaped again
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, 0));
    }
    layout.endLayout();
}

}  // namespace

QRect ValueCellDelegate::textRectFor(const QStyleOptionViewItem& option, const QStyle* style) const
{
    // The parts a cell has count for the layout, not how its row is shaded.
    const auto parts = option.features & ~QStyleOptionViewItem::ViewItemFeatures(QStyleOptionViewItem::Alternate);
    RectKey key{option.rect.size(), option.font,        int(parts),
                int(option.direction), int(option.displayAlignment), int(option.decorationPosition), style};
    if (!rectKnown_ || !(key == rectKey_)) {
        // A one-character text stands for any: the whole row shows as
        // selected, so the text gets all the room the cell leaves it.
        QStyleOptionViewItem probe = option;
        probe.text = QStringLiteral("0");
        probe.rect.moveTopLeft(QPoint(0, 0));
        textRect_ = style->subElementRect(QStyle::SE_ItemViewItemText, &probe, option.widget);
        rectKey_ = std::move(key);
        rectKnown_ = true;
    }
    return textRect_.translated(option.rect.topLeft());
}

void ValueCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Nothing of a cell outside the area would show.
    if (!area_.isEmpty() && !area_.intersects(option.rect)) return;
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    const auto other = QStyleOptionViewItem::WrapText | QStyleOptionViewItem::HasCheckIndicator |
                       QStyleOptionViewItem::HasDecoration;
    if (opt.text.isEmpty() || (opt.features & other) || !opt.showDecorationSelected ||
        (opt.state & (QStyle::State_HasFocus | QStyle::State_Editing)) || opt.textElideMode == Qt::ElideNone ||
        !singleLine(opt.text)) {
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        return;
    }
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = textRectFor(opt, style).adjusted(margin, 0, -margin, 0);
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::ManualWrap);
    textOption.setTextDirection(opt.direction);
    textOption.setAlignment(QStyle::visualAlignment(opt.direction, opt.displayAlignment));
    QTextLayout layout(opt.text, opt.font);
    layOut(layout, textOption, textRect.width());
    const QRectF bounds = layout.boundingRect();
    if (layout.lineCount() != 1 || bounds.height() > textRect.height()) {
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        return;
    }
    // Where the style starts the text: its rectangle's left, the line placed
    // by the vertical alignment.
    const QRect placed =
        QStyle::alignedRect(Qt::LayoutDirectionAuto, opt.displayAlignment, bounds.size().toSize(), textRect);
    const QPointF at(textRect.x(), placed.top());

    painter->save();
    painter->setClipRect(opt.rect);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
    QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(opt.state & QStyle::State_Active)) group = QPalette::Inactive;
    painter->setPen(opt.palette.color(group, opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                 : QPalette::Text));
    if (layout.lineAt(0).naturalTextWidth() > textRect.width()) {
        QTextLayout elided(QFontMetrics(opt.font).elidedText(opt.text, opt.textElideMode, textRect.width()),
                           opt.font);
        layOut(elided, textOption, textRect.width());
        elided.draw(painter, at);
    } else {
        layout.draw(painter, at);
    }
    painter->restore();
}

}  // namespace velmhost
