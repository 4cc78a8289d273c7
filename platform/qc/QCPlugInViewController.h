#pragma once
// Settings views of patches: a Qt Designer form from the bundle's resources
// whose editable text widgets are bound to the plug-in keys of the same
// object name (a QLineEdit, QPlainTextEdit or QTextEdit named "text" shows
// and edits the key "text").

#include <QString>

class QWidget;

namespace platform::qc {

class QCPlugIn;

class QCPlugInViewController {
public:
    // Loads ":/<bundle>/<nibName>.ui" and binds it to plugIn. Returns null
    // (after a warning "Failed to load <nibName>.nib") when the form is
    // missing or broken. The view is owned by parent and must not outlive
    // plugIn.
    static QWidget* create(QCPlugIn* plugIn, const QString& bundle, const QString& nibName,
                           QWidget* parent);
};

}  // namespace platform::qc
