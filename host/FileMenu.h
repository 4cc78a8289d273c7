#pragma once
// velmhost's own File menu (Save Composition As, Quit). It stands first in
// the window's menu bar and is there for --menu and --list-menus with or
// without the window, as the patches' menus are.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QMenu;

namespace velmhost {

class CompositionRunner;

class FileMenu {
public:
    FileMenu(const CompositionRunner& runner, QString compositionPath);
    ~FileMenu();
    FileMenu(const FileMenu&) = delete;
    FileMenu& operator=(const FileMenu&) = delete;

    QMenu* menu() const { return menu_; }
    // The window that the save dialog and its alerts belong to; none
    // without the window.
    void setDialogParent(QWidget* window) { parent_ = window; }

private:
    void saveCompositionAs();

    const CompositionRunner& runner_;
    QString path_;
    std::unique_ptr<QWidget> owner_;
    QMenu* menu_ = nullptr;
    QPointer<QWidget> parent_;
};

}  // namespace velmhost
