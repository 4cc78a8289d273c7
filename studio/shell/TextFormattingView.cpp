/*
 * Fills two colour wells from a text field's palette when the nib wakes, and passes a colour
 * picked later to a process-wide callback. While no callback is registered, the picked colour goes
 * nowhere.
 */
#include "studio/shell/TextFormattingView.h"

#include "studio/shell/SubViewController.h"

#include <QLabel>

#include <cstdio>

namespace studio {

TextFormattingView::TextFormattingView(QWidget* parent)
    : QWidget(parent)
{
}

std::function<void(const QColor&)>& TextFormattingView::ploopFieldBackground()
{
    // Made on the first call, so a callback can be registered before any pane exists.
    static std::function<void(const QColor&)> link;
    return link;
}

std::function<void(const QColor&)>& TextFormattingView::bandField1TextColor()
{
    static std::function<void(const QColor&)> link;
    return link;
}

void TextFormattingView::nibConnections(platform::appkit::NibConnections& c)
{
    c.outlet("backgroundColorWell", backgroundColorWell);
    c.outlet("owner", owner);
    c.outlet("textColorWell", textColorWell);
    c.action("setBackgroundColor", [this](QObject* s) { setBackgroundColor(s); });
    c.action("setTextColor", [this](QObject* s) { setTextColor(s); });
}

void TextFormattingView::awakeFromNib()
{
    // Without an owner, or once the owner's window is gone, the wells keep the colours they have.
    QLabel* field = owner ? owner->ownerTextField() : nullptr;
    if (!field)
        return;
    const QPalette p = field->palette();
    if (textColorWell)
        textColorWell->setColor(p.color(field->foregroundRole()));
    if (backgroundColorWell)
        backgroundColorWell->setColor(p.color(field->backgroundRole()));
}

void TextFormattingView::setBackgroundColor(QObject* well)
{
    // A null sender or one that is not a ColorWell casts to null and is ignored.
    auto* w = qobject_cast<platform::appkit::ColorWell*>(well);
    if (w && ploopFieldBackground())
        ploopFieldBackground()(w->color());
}

void TextFormattingView::setTextColor(QObject* well)
{
    auto* w = qobject_cast<platform::appkit::ColorWell*>(well);
    if (w && bandField1TextColor())
        bandField1TextColor()(w->color());
    std::printf("setTextColor\n");
    std::fflush(stdout);
}

} // namespace studio
