#pragma once
// Base of the patches that keep one plug-in key, "text", and show it in the
// bundle's "SimpleTextSettings" view. The text is read by the settings view
// and written by the execution thread, so it is guarded.

#include "platform/qc/QCPlugIn.h"
#include "platform/qc/QCPortTable.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <mutex>
#include <vector>

class QWidget;

namespace platform::qc {

class QCTextPlugIn : public QCPlugIn {
public:
    // bundle: the resource folder of the settings form (":/<bundle>/...").
    explicit QCTextPlugIn(QString bundle);

    QStringList plugInKeys() const override { return {QStringLiteral("text")}; }
    QVariant valueForPlugInKey(const QString& key) const override;
    void setValueForPlugInKey(const QString& key, const QVariant& value) override;
    QWidget* createViewController(QWidget* parent) override;

    QString text() const;
    void setText(const QString& t);

protected:
    // Creates one port per row, input or output as the row says.
    void addPorts(const std::vector<PortSpec>& specs);

private:
    const QString bundle_;
    mutable std::mutex textMutex_;
    QString text_;
};

}  // namespace platform::qc
