/*
 * Keeps the key "text" in a guarded string of its own and passes other keys on to the map in
 * QCPlugIn. Access by key and direct access both end in text() and setText(), so they see the same
 * value.
 */
#include "platform/qc/QCTextPlugIn.h"

#include "platform/qc/QCPlugInViewController.h"

#include <utility>

namespace platform::qc {

QCTextPlugIn::QCTextPlugIn(QString bundle) : bundle_(std::move(bundle)) {}

QString QCTextPlugIn::text() const
{
    // The lock lasts until the returned copy is made, so a caller never holds a reference into
    // text_ while another thread assigns it.
    std::lock_guard<std::mutex> lock(textMutex_);
    return text_;
}

void QCTextPlugIn::setText(const QString& t)
{
    std::lock_guard<std::mutex> lock(textMutex_);
    text_ = t;
}

QVariant QCTextPlugIn::valueForPlugInKey(const QString& key) const
{
    if (key == QLatin1String("text"))
        return text();
    return QCPlugIn::valueForPlugInKey(key);
}

void QCTextPlugIn::setValueForPlugInKey(const QString& key, const QVariant& value)
{
    if (key == QLatin1String("text"))
        setText(value.toString());
    else
        QCPlugIn::setValueForPlugInKey(key, value);
}

QWidget* QCTextPlugIn::createViewController(QWidget* parent)
{
    return QCPlugInViewController::create(this, bundle_, QStringLiteral("SimpleTextSettings"), parent);
}

void QCTextPlugIn::addPorts(const std::vector<PortSpec>& specs)
{
    for (const PortSpec& p : specs) {
        if (p.input)
            addInputPort(QString::fromLatin1(p.key), p.type);
        else
            addOutputPort(QString::fromLatin1(p.key), p.type);
    }
}

}  // namespace platform::qc
