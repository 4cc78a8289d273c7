/*
 * Builds a menu that writes the runner's composition, as it stands when the entry is triggered, to
 * a JSON file the user picks, and that quits the program; the runner is held by reference and must
 * outlive the menu.
 */
#include "host/FileMenu.h"

#include "host/CompositionRunner.h"
#include "host/WindowSnapshots.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QJsonDocument>
#include <QKeySequence>
#include <QMenu>
#include <QMessageBox>

namespace velmhost {

FileMenu::FileMenu(const CompositionRunner& runner, QString compositionPath)
    : runner_(runner), path_(std::move(compositionPath)), owner_(std::make_unique<QWidget>())
{
    // A menu bar does not take over a menu added to it, so owner_, a widget that is not shown
    // here, is the parent that deletes this one.
    menu_ = new QMenu(QStringLiteral("&File"), owner_.get());
    menu_->addAction(QStringLiteral("Save Composition &As\u2026"), QKeySequence::SaveAs, menu_,
                     [this] { saveCompositionAs(); });
    menu_->addSeparator();
    // Quit ends the program whatever else is open: the run ends as at its
    // normal end (the patches stop, their settings are written).
    menu_->addAction(QStringLiteral("&Quit"), QKeySequence::Quit, menu_, [] { QCoreApplication::quit(); });
}

FileMenu::~FileMenu() = default;

void FileMenu::saveCompositionAs()
{
    const QString path = QFileDialog::getSaveFileName(parent_, QStringLiteral("Save Composition"), path_,
                                                      QStringLiteral("Compositions (*.json)"));
    // A cancelled dialog gives an empty path.
    if (path.isEmpty()) return;
    QString why;
    if (!saveBytes(path, QJsonDocument(runner_.save()).toJson(QJsonDocument::Indented), &why))
        QMessageBox::warning(parent_, QStringLiteral("Save Composition"), why);
}

}  // namespace velmhost
