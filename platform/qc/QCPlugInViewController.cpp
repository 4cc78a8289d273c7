#include "platform/qc/QCPlugInViewController.h"

#include "platform/qc/QCPlugIn.h"

#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QUiLoader>
#include <QWidget>

namespace platform::qc {

namespace {

// A plain or rich text view bound to a key: what is typed goes to the patch,
// and the view follows the key on each refresh while it has no focus.
template <typename Edit>
void bindTextEdit(Edit* edit, QCPlugIn* plugIn, const QString& key, const QString& current, QWidget* view,
                  QTimer* refresh)
{
    edit->setPlainText(current);
    QObject::connect(edit, &Edit::textChanged, view, [plugIn, key, edit] {
        if (edit->hasFocus()) plugIn->setValueForPlugInKey(key, edit->toPlainText());
    });
    QObject::connect(refresh, &QTimer::timeout, edit, [plugIn, key, edit] {
        const QString t = plugIn->valueForPlugInKey(key).toString();
        if (!edit->hasFocus() && edit->toPlainText() != t) edit->setPlainText(t);
    });
}

}  // namespace

QWidget* QCPlugInViewController::create(QCPlugIn* plugIn, const QString& bundle,
                                        const QString& nibName, QWidget* parent)
{
    QFile file(QStringLiteral(":/%1/%2.ui").arg(bundle, nibName));
    QWidget* view = nullptr;
    if (file.open(QIODevice::ReadOnly)) {
        QUiLoader loader;
        view = loader.load(&file, parent);
    }
    if (!view) {
        qWarning("Failed to load %s.nib", qPrintable(nibName));
        return nullptr;
    }

    // The patch may change a key while executing; the view follows it by
    // polling, except while the person is typing into it.
    auto* refresh = new QTimer(view);
    refresh->setInterval(250);
    for (const QString& key : plugIn->plugInKeys()) {
        const QString current = plugIn->valueForPlugInKey(key).toString();
        if (auto* line = view->findChild<QLineEdit*>(key)) {
            line->setText(current);
            QObject::connect(line, &QLineEdit::textEdited, view,
                             [plugIn, key](const QString& t) { plugIn->setValueForPlugInKey(key, t); });
            QObject::connect(refresh, &QTimer::timeout, line, [plugIn, key, line] {
                const QString t = plugIn->valueForPlugInKey(key).toString();
                if (!line->hasFocus() && line->text() != t) line->setText(t);
            });
        } else if (auto* plain = view->findChild<QPlainTextEdit*>(key)) {
            bindTextEdit(plain, plugIn, key, current, view, refresh);
        } else if (auto* rich = view->findChild<QTextEdit*>(key)) {
            bindTextEdit(rich, plugIn, key, current, view, refresh);
        }
    }
    refresh->start();
    return view;
}

}  // namespace platform::qc
