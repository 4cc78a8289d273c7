#pragma once
// Port values as text (printed outputs, the --set option) and as JSON (the
// composition file). Numbers always in the "C" locale.

#include "platform/qc/QCTypes.h"

#include <QJsonValue>
#include <QString>

namespace velmhost {

// One-line text of a value: true/false, integers, shortest round-trip
// doubles, strings quoted with C escapes, colours as "rgba(r, g, b, a)",
// images as "image WxH" or "none".
QString formatValue(const platform::qc::Value& v);

// Parses text given for a port of the given type. Booleans: true/false,
// 1/0, on/off, yes/no; index: a whole number or a menu item; number: a
// decimal; colour: "r,g,b[,a]" (0..1) or "#rrggbb[aa]"; string: as is.
// Returns false with *error set when the text does not fit the type.
bool parseValue(platform::qc::PortType type, const QString& text, const QStringList& menuItems,
                platform::qc::Value* out, QString* error);

// JSON form of input values: Boolean, number, string, [r, g, b, a].
bool valueFromJson(platform::qc::PortType type, const QJsonValue& json, const QStringList& menuItems,
                   platform::qc::Value* out, QString* error);
QJsonValue valueToJson(const platform::qc::Value& v);

}  // namespace velmhost
