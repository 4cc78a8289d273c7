#pragma once
// Base class of every patch. A patch declares its ports in its constructor, in
// the order the host shows them, and answers the class questions (attributes,
// port attributes, execution and time mode, plug-in keys) through virtuals.
// The host only calls virtuals and reads plain data through this class, so a
// patch built into a bundle with its own copy of this code works in any host.
//
//   class Adder : public platform::qc::QCPlugIn {
//   public:
//       Adder() {
//           addInputPort("inputA", PortType::Number);
//           addInputPort("inputUpdate", PortType::Boolean);
//           addOutputPort("outputSum", PortType::Number);
//       }
//       PlugInAttributes attributes() const override { return {"Adder", "Adds."}; }
//       std::optional<PortAttributes> attributesForPropertyPortWithKey(const QString& key) const override {
//           if (key == "inputA") return PortAttributes{"A", 1.0, 100.0, {}};  // name, default, maximum, menu
//           return std::nullopt;
//       }
//       ExecutionMode executionMode() const override { return ExecutionMode::Processor; }
//       bool execute(QCPlugInContext* ctx, double time, const QVariantMap&) override {
//           setOutputNumber("outputSum", inputNumber("inputA") + 1);
//           return true;
//       }
//   };
//   VELM4_BUNDLE("adder", Adder)   // see QCBundle.h
//
// Order of calls by the host (all on its main thread, its GL context current):
// constructor, applyPortDefaults, inputs and keys from the composition,
// startExecution (false: the patch never executes), enableExecution, then
// execute per frame (consumer, provider) or when an input changed (processor;
// also its first frame), at the end disableExecution and stopExecution.
// Ports belong to the host's main thread: a patch's worker threads hand
// their results over rather than set outputs themselves.

#include "platform/qc/QCImage.h"
#include "platform/qc/QCPlugInContext.h"
#include "platform/qc/QCTypes.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <mutex>
#include <vector>

class QWidget;
class QMenu;

namespace platform::qc {

// Attribute keys, for code that prefers dictionaries.
inline constexpr const char* QCPlugInAttributeNameKey = "name";
inline constexpr const char* QCPlugInAttributeDescriptionKey = "description";
inline constexpr const char* QCPortAttributeNameKey = "name";
inline constexpr const char* QCPortAttributeDefaultValueKey = "defaultValue";
inline constexpr const char* QCPortAttributeMaximumValueKey = "maximumValue";
inline constexpr const char* QCPortAttributeMenuItemsKey = "menu";

struct Port {
    QString key;
    PortType type = PortType::Number;
    bool input = true;
    Value value;
    bool changed = false;  // inputs: set since the last execution
};

class QCPlugIn {
public:
    QCPlugIn() = default;
    virtual ~QCPlugIn() = default;
    QCPlugIn(const QCPlugIn&) = delete;
    QCPlugIn& operator=(const QCPlugIn&) = delete;

    // ---- class questions ----
    virtual PlugInAttributes attributes() const = 0;
    // Attributes of one port key; nullopt for a key the class does not know.
    virtual std::optional<PortAttributes> attributesForPropertyPortWithKey(const QString& key) const;
    virtual ExecutionMode executionMode() const = 0;
    virtual TimeMode timeMode() const { return TimeMode::None; }
    // Keys saved with the composition and shown by the settings view.
    virtual QStringList plugInKeys() const { return {}; }

    // ---- plug-in keys ----
    // The default implementation keeps the values in a map of this object;
    // a patch with a typed property (text) may override both.
    virtual QVariant valueForPlugInKey(const QString& key) const;
    virtual void setValueForPlugInKey(const QString& key, const QVariant& value);
    // The form saved in the composition file (JSON).
    virtual QJsonValue serializedValueForKey(const QString& key) const;
    virtual void setSerializedValueForKey(const QString& key, const QJsonValue& value);

    // ---- settings view ----
    // A new view for the settings of this patch, owned by parent; null when
    // the patch has none.
    virtual QWidget* createViewController(QWidget* parent);

    // ---- menus ----
    // Menus the patch offers the host's menu bar while it is loaded, owned by
    // parent; the host asks once per patch. None by default.
    virtual QList<QMenu*> menus(QWidget* parent);

    // ---- documents ----
    // Opens a document file given at launch; false (with the reason) when
    // the patch has no documents or the file could not be opened.
    virtual bool openDocumentFile(const QString& path, QString* error);
    // Saves the patch's front document (a new one when none is open).
    virtual bool saveFrontDocument(const QString& path, QString* error);
    // A line on the patch's state that the host shows in its status bar
    // (a device missing or lost); empty when there is nothing to say.
    virtual QString statusMessage() const { return {}; }

    // ---- execution (host's main thread, GL context current) ----
    virtual bool startExecution(QCPlugInContext* context);
    virtual void enableExecution(QCPlugInContext* context);
    virtual bool execute(QCPlugInContext* context, double time, const QVariantMap& arguments) = 0;
    virtual void disableExecution(QCPlugInContext* context);
    virtual void stopExecution(QCPlugInContext* context);

    // ---- ports, for the patch ----
    bool didValueForInputKeyChange(const QString& key) const;

    bool inputBool(const QString& key) const;
    unsigned inputIndex(const QString& key) const;
    double inputNumber(const QString& key) const;
    QString inputString(const QString& key) const;
    Color inputColor(const QString& key) const;
    // Null when no image is connected.
    QCPlugInInputImageSource* inputImage(const QString& key) const;
    QVariantMap inputStructure(const QString& key) const;

    void setOutputBool(const QString& key, bool v) { setValueForOutputKey(key, Value(v)); }
    void setOutputIndex(const QString& key, unsigned v) { setValueForOutputKey(key, Value(v)); }
    void setOutputNumber(const QString& key, double v) { setValueForOutputKey(key, Value(v)); }
    void setOutputString(const QString& key, const QString& v) { setValueForOutputKey(key, Value(v)); }
    void setOutputColor(const QString& key, const Color& v) { setValueForOutputKey(key, Value(v)); }
    // A null provider sets "no image".
    void setOutputImage(const QString& key, OutputImage v);
    void setOutputStructure(const QString& key, const QVariantMap& v) { setValueForOutputKey(key, Value(v)); }

    // ---- ports, generic (patch and host) ----
    // Unknown keys: the getters answer an empty Value, the setters return false.
    Value valueForInputKey(const QString& key) const;
    Value valueForOutputKey(const QString& key) const;
    // Stores the value converted to the port's type; marks the input changed
    // when the stored value differs.
    bool setValueForInputKey(const QString& key, const Value& v);
    bool setValueForOutputKey(const QString& key, const Value& v);

    const std::vector<Port>& ports() const { return ports_; }
    const Port* port(const QString& key) const;
    bool hasInputChanges() const;
    void clearInputChanges();
    // Applies the default values of the port attributes to every port; the
    // host calls it once after creating the patch (inputs start "changed").
    void applyPortDefaults();

protected:
    // Declaration of ports, normally in the constructor.
    void addInputPort(const QString& key, PortType type);
    void addOutputPort(const QString& key, PortType type);
    void removeInputPort(const QString& key);

private:
    Port* findPort(const QString& key, bool input);
    const Port* findPort(const QString& key, bool input) const;

    std::vector<Port> ports_;
    mutable std::mutex keysMutex_;  // the settings view and execute both touch the keys
    QVariantMap keys_;
};

}  // namespace platform::qc
