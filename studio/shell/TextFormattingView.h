// A pane view with two colour wells: the text and background colours of the
// preferences window's first text field, handed to two fields elsewhere.
#pragma once

#include "platform/appkit/ColorWell.h"
#include "platform/appkit/Nib.h"

#include <QColor>
#include <QWidget>

#include <functional>

namespace studio {

class SubViewController;

class TextFormattingView : public QWidget, public platform::appkit::NibObject {
public:
    explicit TextFormattingView(QWidget* parent = nullptr);

    // Where the chosen colours go: the background of the BS mix window's
    // play-position field and the text colour of the rhythm MIDI pane's
    // band-1 field. The windows that own those fields set these.
    static std::function<void(const QColor&)>& ploopFieldBackground();
    static std::function<void(const QColor&)>& bandField1TextColor();

    void nibConnections(platform::appkit::NibConnections& c) override;
    void awakeFromNib() override;

    void setBackgroundColor(QObject* well);
    void setTextColor(QObject* well);

private:
    platform::appkit::ColorWell* backgroundColorWell = nullptr;
    SubViewController* owner = nullptr;
    platform::appkit::ColorWell* textColorWell = nullptr;
};

} // namespace studio
