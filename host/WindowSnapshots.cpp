/*
 * Turns the application's shown top-level windows into PNG files, either all of them into a folder
 * or one picked by title. Both ways take the same path: the windows are filtered from Qt's list,
 * drawn to an image, encoded in memory and written in one go. Nothing is kept between calls, so a
 * window must still be shown when its picture is asked for. The two window writers need a non-null
 * error pointer, while the byte and PNG savers accept null.
 */
#include "host/WindowSnapshots.h"

#include "host/HostWindow.h"
#include "platform/foundation/SafeWrite.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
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
    // The host's own window supplies its picture itself; other widgets take the general grab
    // below.
    if (auto* host = dynamic_cast<HostWindow*>(window)) return host->picture();
    // A widget grab renders the OpenGL views' framebuffers in place, under
    // any widgets that lie over them.
    return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

bool saveBytes(const QString& path, const QByteArray& bytes, QString* error)
{
    std::string why;
    if (platform::foundation::writeFileSafely(QFile::encodeName(path).toStdString(),
                                              std::string_view(bytes.constData(), size_t(bytes.size())),
                                              platform::foundation::WriteMode::Replace,
                                              platform::foundation::Access::Usual, &why))
        return true;
    if (error) *error = QString::fromLocal8Bit(why.c_str());
    return false;
}

bool savePng(const QString& path, const QImage& image, QString* error)
{
    // Encoding into memory first means a picture that fails to encode leaves a file already at the
    // path untouched.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "PNG")) {
        if (error) *error = QStringLiteral("\"%1\" could not be saved: the picture could not be encoded").arg(path);
        return false;
    }
    return saveBytes(path, png, error);
}

QString fileNameForTitle(const QString& title)
{
    QString name = title.trimmed();
    for (QChar& c : name)
        if (c == '/' || c == '\\' || c.unicode() < 0x20 || c == QChar(0x7f)) c = '_';
    // Checked after trimming and replacing: a title of blanks ends here, while "/" has become "_"
    // and stays.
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
        // Compares cleaned names, not titles: "A/B" and "A_B" both give "A_B", so the second is
        // saved as "A_B 2". A number already taken by another window's title is passed over.
        for (int n = 2; used.contains(name); ++n) name = QStringLiteral("%1 %2").arg(base).arg(n);
        used << name;
        const QString path = QDir(dir).filePath(name + ".png");
        QString why;
        // The first failure ends the loop; pictures saved before it stay on disk and in the
        // written list.
        if (!savePng(path, grabWindow(w), &why)) {
            *error = QStringLiteral("--window-snapshots: %1").arg(why);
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
        // The match is exact, and the first one decides: if saving it fails, no later window of
        // that title is tried.
        if (w->windowTitle() != title) continue;
        QString why;
        if (savePng(file, grabWindow(w), &why)) return true;
        *error = QStringLiteral("--window-snapshot: %1").arg(why);
        return false;
    }
    QStringList titles;
    for (QWidget* w : shownWindows(excluded)) titles << '"' + w->windowTitle() + '"';
    *error = QStringLiteral("--window-snapshot: no shown window is titled \"%1\" (shown: %2)")
                 .arg(title, titles.isEmpty() ? QStringLiteral("none") : titles.join(", "));
    return false;
}

}  // namespace velmhost
