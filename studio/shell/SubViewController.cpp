/*
 * Loads a pane nib and hands on its owner's text fields, or null once that owner is gone.
 */
#include "studio/shell/SubViewController.h"

#include "studio/shell/WindowController.h"

namespace studio {

SubViewController::SubViewController(const QString& nibName, WindowController* owner)
    : QObject(owner)
    , _owner(owner)
    , ownerAlive_(owner)
{
    platform::appkit::loadNibNamed(nibName, this, QStringLiteral("velmstudio"), false);
    // The load fills the outlet; this QPointer copy turns null when the widget is deleted.
    view_ = viewOutlet_;
}

QLabel* SubViewController::ownerTextField() const
{
    return owner() ? owner()->textField() : nullptr;
}

QLabel* SubViewController::ownerTextFieldB() const
{
    return owner() ? owner()->textFieldB() : nullptr;
}

void SubViewController::nibConnections(platform::appkit::NibConnections& c)
{
    c.outlet("view", viewOutlet_);
}

} // namespace studio
