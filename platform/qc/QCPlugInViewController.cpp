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
            plain->setPlainText(current);
            QObject::connect(plain, &QPlainTextEdit::textChanged, view, [plugIn, key, plain] {
                if (plain->hasFocus()) plugIn->setValueForPlugInKey(key, plain->toPlainText());
            });
            QObject::connect(refresh, &QTimer::timeout, plain, [plugIn, key, plain] {
                const QString t = plugIn->valueForPlugInKey(key).toString();
                if (!plain->hasFocus() && plain->toPlainText() != t) plain->setPlainText(t);
            });
        } else if (auto* rich = view->findChild<QTextEdit*>(key)) {
            rich->setPlainText(current);
            QObject::connect(rich, &QTextEdit::textChanged, view, [plugIn, key, rich] {
                if (rich->hasFocus()) plugIn->setValueForPlugInKey(key, rich->toPlainText());
            });
            QObject::connect(refresh, &QTimer::timeout, rich, [plugIn, key, rich] {
                const QString t = plugIn->valueForPlugInKey(key).toString();
                if (!rich->hasFocus() && rich->toPlainText() != t) rich->setPlainText(t);
            });
        }
    }
    refresh->start();
    return view;
}

}  // namespace platform::qc
