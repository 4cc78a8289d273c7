#include "host/WindowControls.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QWidget>

namespace velmhost {

namespace {

QWidget* shownWindow(const QString& name)
{
    // Of several windows with that title, the one in front.
    const auto named = [&](const QWidget* w) {
        return w && w->isVisible() && (w->windowTitle() == name || w->objectName() == name);
    };
    if (named(QApplication::activeWindow())) return QApplication::activeWindow();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && (w->windowTitle() == name || w->objectName() == name)) return w;
    return nullptr;
}

}  // namespace

bool operateControl(const QString& spec, QString* error)
{
    const qsizetype eq = spec.indexOf('=');
    const QString path = eq < 0 ? spec : spec.left(eq);
    const QString value = eq < 0 ? QString() : spec.mid(eq + 1);
    const qsizetype slash = path.lastIndexOf('/');
    if (slash <= 0 || slash == path.size() - 1) {
        *error = QStringLiteral("give Window/control[=value]");
        return false;
    }
    QWidget* window = shownWindow(path.left(slash));
    if (!window) {
        *error = QStringLiteral("no shown window \"%1\"").arg(path.left(slash));
        return false;
    }
    QWidget* control = window->findChild<QWidget*>(path.mid(slash + 1));
    if (!control) {
        *error = QStringLiteral("no control \"%1\" in \"%2\"").arg(path.mid(slash + 1), path.left(slash));
        return false;
    }
    if (auto* popup = qobject_cast<QComboBox*>(control)) {
        const int at = popup->findText(value);
        if (at < 0) {
            *error = QStringLiteral("\"%1\" has no item \"%2\"").arg(path, value);
            return false;
        }
        popup->setCurrentIndex(at);
        emit popup->activated(at);
    } else if (auto* tabs = qobject_cast<QTabWidget*>(control)) {
        int at = -1;
        for (int i = 0; i < tabs->count() && at < 0; ++i)
            if (tabs->tabText(i) == value) at = i;
        if (at < 0) {
            *error = QStringLiteral("\"%1\" has no tab \"%2\"").arg(path, value);
            return false;
        }
        tabs->setCurrentIndex(at);
    } else if (auto* view = qobject_cast<QAbstractItemView*>(control)) {
        // A path of item titles from the top, "/"-separated; a leading "/"
        // is the root's own title in a file browser and is skipped.
        QModelIndex at;
        const QAbstractItemModel* model = view->model();
        for (const QString& name : value.split('/', Qt::SkipEmptyParts)) {
            QModelIndex found;
            for (int r = 0; model && r < model->rowCount(at) && !found.isValid(); ++r)
                if (model->index(r, 0, at).data(Qt::DisplayRole).toString() == name) found = model->index(r, 0, at);
            if (!found.isValid()) {
                *error = QStringLiteral("\"%1\" has no item \"%2\"").arg(path, value);
                return false;
            }
            at = found;
        }
        if (!at.isValid()) {
            *error = QStringLiteral("give %1=item/path").arg(path);
            return false;
        }
        view->setCurrentIndex(at);
        view->scrollTo(at);
        emit view->clicked(at);
    } else if (auto* field = qobject_cast<QLineEdit*>(control)) {
        field->setText(value);
        emit field->editingFinished();
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        const bool toState = value == QLatin1String("1");
        if (value.isEmpty() || !button->isCheckable() || button->isChecked() != toState) button->click();
    } else {
        *error = QStringLiteral("\"%1\" is no button, pop-up, tab view, item view or text field").arg(path);
        return false;
    }
    return true;
}

}  // namespace velmhost
