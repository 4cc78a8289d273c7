// The PreSet pane (nib "SetPreSet"): the load and save check boxes, the
// group switches of both columns, the preferences file name and its Load and
// Save buttons. The flags and the name live in the shared preset model; the
// pane shows them and changes them.
#pragma once

#include "platform/appkit/Nib.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;

namespace studio {

class SetPreSetView : public QWidget, public platform::appkit::NibObject {
public:
    explicit SetPreSetView(QWidget* parent = nullptr);
    void awakeFromNib() override;
    // Every check box from its flag, the field from the model's file name.
    void setWindowSetup();
    // setWindowSetup on every pane there is.
    static void setWindowSetupAll();

private:
    void connectBoxes();
    QLineEdit* outputPathTextField_ = nullptr;
};

void registerSetPreSetNibClass();

} // namespace studio
