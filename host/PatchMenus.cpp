/*
 * Turns menu trees into lists of text paths and leads a path back to its action. Both directions
 * build titles with plainTitle, so the text that collect writes is the text that findIn compares.
 * When several items share a path, the first in menu order is found.
 */
#include "host/PatchMenus.h"

#include "host/CompositionRunner.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace velmhost {

namespace {

void collect(const QList<QAction*>& actions, const QString& prefix, QStringList* out)
{
    for (QAction* a : actions) {
        if (a->isSeparator()) continue;
        const QString path = prefix + PatchMenus::plainTitle(a->text());
        if (QMenu* sub = a->menu())
            collect(sub->actions(), path + '/', out);
        else
            *out << path;
    }
}

// Titles may hold '/', so each level takes the title the path starts with.
QAction* findIn(const QList<QAction*>& actions, QStringView path)
{
    for (QAction* a : actions) {
        if (a->isSeparator()) continue;
        const QString title = PatchMenus::plainTitle(a->text());
        // For "A/B/C", a submenu "A" and a submenu "A/B" both pass this test. When the first leads
        // nowhere, the loop goes on to the next, so a '/' in a title needs no escaping.
        if (!path.startsWith(title)) continue;
        const QStringView rest = path.mid(title.size());
        if (rest.isEmpty() && !a->menu()) return a;
        if (a->menu() && rest.startsWith('/'))
            if (QAction* found = findIn(a->menu()->actions(), rest.mid(1))) return found;
    }
    return nullptr;
}

}  // namespace

PatchMenus::PatchMenus(const CompositionRunner& runner) : owner_(std::make_unique<QWidget>())
{
    for (const auto& p : runner.patches())
        for (QMenu* menu : p->plugIn->menus(owner_.get()))
            if (menu) menus_ << menu;
}

// Defined here because deleting owner_ needs the complete QWidget, which the header only declares.
PatchMenus::~PatchMenus() = default;

QString PatchMenus::plainTitle(const QString& text)
{
    // Without a tab, indexOf gives -1, and left(-1) is the whole string.
    QString t = text.left(text.indexOf('\t'));
    QString out;
    out.reserve(t.size());
    for (qsizetype i = 0; i < t.size(); ++i) {
        // The character after the mark is copied unexamined; a lone '&' at the end stays.
        if (t[i] == '&' && i + 1 < t.size()) ++i;  // "&&" keeps one '&'
        out += t[i];
    }
    return out;
}

QStringList PatchMenus::paths(const QList<QMenu*>& menus)
{
    QStringList out;
    for (QMenu* menu : menus) collect(menu->actions(), plainTitle(menu->title()) + '/', &out);
    return out;
}

QAction* PatchMenus::find(const QList<QMenu*>& menus, const QString& path)
{
    for (QMenu* menu : menus) {
        // The '/' is part of the test below, so that a menu "File" does not take "Files/Open".
        const QString title = plainTitle(menu->title());
        if (path.startsWith(title + '/'))
            if (QAction* a = findIn(menu->actions(), QStringView(path).mid(title.size() + 1))) return a;
    }
    return nullptr;
}

}  // namespace velmhost
