#include "host/WindowSnapshots.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QWidget>

namespace velmhost {

QList<QWidget*> shownWindows(const QList<QWidget*>& excluded)
{
    QList<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || !w->isWindow() || excluded.contains(w) || qobject_cast<QMenu*>(w)) continue;
        const Qt::WindowType type = w->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop) continue;
        out << w;
    }
    return out;
}

QImage grabWindow(QWidget* window)
{
    // A widget grab renders the OpenGL views' framebuffers in place, under
    // any widgets that lie over them.
    return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QString fileNameForTitle(const QString& title)
{
    QString name = title.trimmed();
    for (QChar& c : name)
        if (c == '/' || c == '\\' || c.unicode() < 0x20 || c == QChar(0x7f)) c = '_';
    if (name.isEmpty() || name == "." || name == "..") name = QStringLiteral("untitled");
    return name;
}

bool writeWindowSnapshots(const QString& dir, const QList<QWidget*>& excluded, QStringList* written,
                          QString* error)
{
    if (!QDir().mkpath(dir)) {
        *error = QStringLiteral("--window-snapshots: cannot make the folder %1").arg(dir);
        return false;
    }
    QStringList used;
    for (QWidget* w : shownWindows(excluded)) {
        const QString base = fileNameForTitle(w->windowTitle());
        QString name = base;
        for (int n = 2; used.contains(name); ++n) name = QStringLiteral("%1 %2").arg(base).arg(n);
        used << name;
        const QString path = QDir(dir).filePath(name + ".png");
        if (!grabWindow(w).save(path, "PNG")) {
            *error = QStringLiteral("--window-snapshots: cannot write %1").arg(path);
            return false;
        }
        if (written) *written << path;
    }
    return true;
}

bool writeWindowSnapshot(const QString& title, const QString& file, const QList<QWidget*>& excluded,
                         QString* error)
{
    for (QWidget* w : shownWindows(excluded)) {
        if (w->windowTitle() != title) continue;
        if (grabWindow(w).save(file, "PNG")) return true;
        *error = QStringLiteral("--window-snapshot: cannot write %1").arg(file);
        return false;
    }
    QStringList titles;
    for (QWidget* w : shownWindows(excluded)) titles << '"' + w->windowTitle() + '"';
    *error = QStringLiteral("--window-snapshot: no shown window is titled \"%1\" (shown: %2)")
                 .arg(title, titles.isEmpty() ? QStringLiteral("none") : titles.join(", "));
    return false;
}

}  // namespace velmhost
