/*
 * Stores a patch's ports and plug-in keys and supplies the behaviour a patch gets when it
 * overrides nothing. Inputs arrive through setValueForInputKey, which converts the value and marks
 * a real change; the patch reads them with the typed getters and publishes through
 * setValueForOutputKey. The marks stay until clearInputChanges. The keys have a mutex, while the
 * ports have none and belong to one thread.
 */
#include "platform/qc/QCPlugIn.h"

#include <QDebug>
#include <QJsonDocument>

#include <algorithm>

namespace platform::qc {

std::optional<PortAttributes> QCPlugIn::attributesForPropertyPortWithKey(const QString&) const
{
    return std::nullopt;
}

QVariant QCPlugIn::valueForPlugInKey(const QString& key) const
{
    std::lock_guard lock(keysMutex_);
    return keys_.value(key);
}

void QCPlugIn::setValueForPlugInKey(const QString& key, const QVariant& value)
{
    std::lock_guard lock(keysMutex_);
    keys_.insert(key, value);
}

QJsonValue QCPlugIn::serializedValueForKey(const QString& key) const
{
    // Goes through the virtual getter, so a patch that overrides only valueForPlugInKey is saved
    // with its own value and not the map's.
    return QJsonValue::fromVariant(valueForPlugInKey(key));
}

void QCPlugIn::setSerializedValueForKey(const QString& key, const QJsonValue& value)
{
    setValueForPlugInKey(key, value.toVariant());
}

QWidget* QCPlugIn::createViewController(QWidget*)
{
    return nullptr;
}

QList<QMenu*> QCPlugIn::menus(QWidget*)
{
    return {};
}

bool QCPlugIn::openDocumentFile(const QString&, QString* error)
{
    if (error)
        *error = QStringLiteral("this patch opens no documents");
    return false;
}

bool QCPlugIn::saveFrontDocument(const QString&, QString* error)
{
    if (error)
        *error = QStringLiteral("this patch saves no documents");
    return false;
}

bool QCPlugIn::startExecution(QCPlugInContext*)
{
    return true;
}
void QCPlugIn::enableExecution(QCPlugInContext*) {}
void QCPlugIn::disableExecution(QCPlugInContext*) {}
void QCPlugIn::stopExecution(QCPlugInContext*) {}

Port* QCPlugIn::findPort(const QString& key, bool input)
{
    // The pointer leads into ports_, so adding or removing a port can leave it dangling: use it at
    // once and don't keep it.
    for (auto& p : ports_)
        if (p.input == input && p.key == key) return &p;
    return nullptr;
}

const Port* QCPlugIn::findPort(const QString& key, bool input) const
{
    for (auto& p : ports_)
        if (p.input == input && p.key == key) return &p;
    return nullptr;
}

const Port* QCPlugIn::port(const QString& key) const
{
    for (auto& p : ports_)
        if (p.key == key) return &p;
    return nullptr;
}

void QCPlugIn::addInputPort(const QString& key, PortType type)
{
    // Searches inputs and outputs alike, so one key cannot name both; the first declaration stays.
    if (port(key)) {
        qWarning("QCPlugIn: port %s declared twice", qPrintable(key));
        return;
    }
    ports_.push_back(Port{key, type, true, defaultValueForType(type), true});
}

void QCPlugIn::addOutputPort(const QString& key, PortType type)
{
    if (port(key)) {
        qWarning("QCPlugIn: port %s declared twice", qPrintable(key));
        return;
    }
    ports_.push_back(Port{key, type, false, defaultValueForType(type), false});
}

void QCPlugIn::removeInputPort(const QString& key)
{
    std::erase_if(ports_, [&](const Port& p) { return p.input && p.key == key; });
}

void QCPlugIn::applyPortDefaults()
{
    for (auto& p : ports_) {
        // A virtual call, so the object must be fully constructed: from a base constructor it
        // would not reach the derived patch's answer.
        auto attrs = attributesForPropertyPortWithKey(p.key);
        // A default of another type is converted: 1.0 given for an Index port is stored as
        // unsigned 1. Without a default the port keeps its present value.
        if (attrs && attrs->defaultValue) p.value = coerceValue(p.type, *attrs->defaultValue);
        if (p.input) p.changed = true;
    }
}

bool QCPlugIn::didValueForInputKeyChange(const QString& key) const
{
    const Port* p = findPort(key, true);
    return p && p->changed;
}

bool QCPlugIn::hasInputChanges() const
{
    return std::any_of(ports_.begin(), ports_.end(), [](const Port& p) { return p.input && p.changed; });
}

void QCPlugIn::clearInputChanges()
{
    for (auto& p : ports_) p.changed = false;
}

Value QCPlugIn::valueForInputKey(const QString& key) const
{
    const Port* p = findPort(key, true);
    return p ? p->value : Value{};
}

Value QCPlugIn::valueForOutputKey(const QString& key) const
{
    const Port* p = findPort(key, false);
    return p ? p->value : Value{};
}

bool QCPlugIn::setValueForInputKey(const QString& key, const Value& v)
{
    Port* p = findPort(key, true);
    if (!p) return false;
    Value c = coerceValue(p->type, v);
    // Compared after conversion: 2.2 sent to an Index port that holds 2 becomes 2 and sets no
    // mark. An equal value leaves an earlier mark standing. NaN differs from itself, so it marks
    // the input each time.
    if (!(c == p->value)) {
        p->value = std::move(c);
        p->changed = true;
    }
    return true;
}

bool QCPlugIn::setValueForOutputKey(const QString& key, const Value& v)
{
    Port* p = findPort(key, false);
    if (!p) {
        qWarning("QCPlugIn: no output port %s", qPrintable(key));
        return false;
    }
    p->value = coerceValue(p->type, v);
    return true;
}

void QCPlugIn::setOutputImage(const QString& key, OutputImage v)
{
    // A null pointer stored as an OutputImage would still differ from monostate, so it is turned
    // into "no value" first.
    if (v)
        setValueForOutputKey(key, Value(std::move(v)));
    else
        setValueForOutputKey(key, Value(std::monostate{}));
}

bool QCPlugIn::inputBool(const QString& key) const
{
    const Value v = valueForInputKey(key);
    // The typed getters don't convert: asking for a bool on a Number port gives false even when it
    // holds 1.0.
    auto b = std::get_if<bool>(&v);
    return b && *b;
}

unsigned QCPlugIn::inputIndex(const QString& key) const
{
    const Value v = valueForInputKey(key);
    auto i = std::get_if<unsigned>(&v);
    return i ? *i : 0u;
}

double QCPlugIn::inputNumber(const QString& key) const
{
    const Value v = valueForInputKey(key);
    auto d = std::get_if<double>(&v);
    return d ? *d : 0.0;
}

QString QCPlugIn::inputString(const QString& key) const
{
    const Value v = valueForInputKey(key);
    auto s = std::get_if<QString>(&v);
    return s ? *s : QString();
}

Color QCPlugIn::inputColor(const QString& key) const
{
    const Value v = valueForInputKey(key);
    auto c = std::get_if<Color>(&v);
    return c ? *c : Color{};
}

QCPlugInInputImageSource* QCPlugIn::inputImage(const QString& key) const
{
    // Reads the port in place. The raw pointer shares no ownership and lasts only while something
    // else holds the source, so fetch it anew for each execution.
    const Port* p = findPort(key, true);
    if (!p) return nullptr;
    auto i = std::get_if<InputImage>(&p->value);
    return i ? i->get() : nullptr;
}

QVariantMap QCPlugIn::inputStructure(const QString& key) const
{
    const Value v = valueForInputKey(key);
    auto m = std::get_if<QVariantMap>(&v);
    return m ? *m : QVariantMap();
}

}  // namespace platform::qc
