#pragma once
// The menus that the loaded patches offer, built once and owned here so that
// the window's menu bar and headless runs (--menu, --list-menus) trigger the
// same items. An item is named by its path of titles, "Menu/Sub/Item", with
// mnemonic marks and shortcut texts left out; a title may itself hold '/'.

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QAction;
class QMenu;
class QWidget;

namespace velmhost {

class CompositionRunner;

class PatchMenus {
public:
    explicit PatchMenus(const CompositionRunner& runner);
    ~PatchMenus();
    PatchMenus(const PatchMenus&) = delete;
    PatchMenus& operator=(const PatchMenus&) = delete;

    const QList<QMenu*>& menus() const { return menus_; }
    // Every item that does something (no separators, no submenus), in menu order.
    QStringList paths() const { return paths(menus_); }
    // The same for any menus (velmhost's own File menu, say).
    static QStringList paths(const QList<QMenu*>& menus);
    // The item at a path; null when there is none.
    QAction* find(const QString& path) const { return find(menus_, path); }
    // The item at a path in any menus (the host window's own, say).
    static QAction* find(const QList<QMenu*>& menus, const QString& path);

    // A title as a reader sees it: "&Save\tCtrl+S" -> "Save".
    static QString plainTitle(const QString& text);

private:
    std::unique_ptr<QWidget> owner_;
    QList<QMenu*> menus_;
};

}  // namespace velmhost
