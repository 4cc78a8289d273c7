// Owner of one preferences pane nib: the nib connects its top view to `view`.
#pragma once

#include "platform/appkit/Nib.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

class QLabel;

namespace studio {

class WindowController;

class SubViewController : public QObject, public platform::appkit::NibObject {
public:
    // Loads the pane nib with this object as its owner; a nib that does not
    // load leaves view() null (and is not reported: the tab keeps its view).
    SubViewController(const QString& nibName, WindowController* owner);

    QWidget* view() const { return view_; }
    WindowController* owner() const { return ownerAlive_ ? _owner : nullptr; }
    // The preferences window's two text fields, for panes that show text there.
    QLabel* ownerTextField() const;
    QLabel* ownerTextFieldB() const;

    void nibConnections(platform::appkit::NibConnections& c) override;

private:
    QWidget* viewOutlet_ = nullptr;
    QPointer<QWidget> view_;
    WindowController* _owner; // not retained
    QPointer<QObject> ownerAlive_;
};

} // namespace studio
