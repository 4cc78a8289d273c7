// Class of a pane's top view that needs no code of its own.
#pragma once

#include "platform/appkit/Nib.h"

#include <QWidget>

namespace studio {

class SetOthers : public QWidget, public platform::appkit::NibObject {
public:
    explicit SetOthers(QWidget* parent = nullptr)
        : QWidget(parent)
    {
    }
    void awakeFromNib() override {}
};

} // namespace studio
