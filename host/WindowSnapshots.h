#pragma once
// Pictures of the shown windows: the patches' and velmhost's own, their
// OpenGL views included.

#include <QImage>
#include <QList>
#include <QString>

class QWidget;

namespace velmhost {

// Shown top-level windows (menus, tool tips and `excluded` left out), in
// the order the application lists them.
QList<QWidget*> shownWindows(const QList<QWidget*>& excluded);
// The window as it looks, OpenGL views drawn in.
QImage grabWindow(QWidget* window);
// A file name for a title: characters a path cannot hold become '_'; an
// empty title is "untitled".
QString fileNameForTitle(const QString& title);

// Writes the bytes to `path` whole, never through a link standing there;
// false with the system's reason and the path in *error.
bool saveBytes(const QString& path, const QByteArray& bytes, QString* error);
// The same with the image as PNG.
bool savePng(const QString& path, const QImage& image, QString* error);

// --window-snapshots DIR: one PNG per shown window, named by its title
// ("T.png", then "T 2.png" for a second window of that title). False with
// *error when the folder or a file cannot be written.
bool writeWindowSnapshots(const QString& dir, const QList<QWidget*>& excluded, QStringList* written,
                          QString* error);
// --window-snapshot TITLE=FILE: the first shown window of that title.
bool writeWindowSnapshot(const QString& title, const QString& file, const QList<QWidget*>& excluded,
                         QString* error);

}  // namespace velmhost
