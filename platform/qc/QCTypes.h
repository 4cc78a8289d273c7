#pragma once
// Value types shared by the plug-in interface and the host: port types,
// execution and time modes, colours, port values and port attributes.

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <variant>

namespace platform::qc {

class QCPlugInOutputImageProvider;
class QCPlugInInputImageSource;

enum class PortType { Boolean, Index, Number, String, Color, Image, Structure };

// Processor: executed when an input changed (and on the first frame).
// Consumer: executed on every rendered frame, may draw. Provider: no inputs
// of consequence, executed on every frame.
enum class ExecutionMode { Provider = 1, Processor = 2, Consumer = 3 };
enum class TimeMode { None = 0, Idle = 1, TimeBase = 2 };

// An RGBA colour in generic RGB, components 0..1.
struct Color {
    double red = 1.0;
    double green = 1.0;
    double blue = 1.0;
    double alpha = 1.0;
    friend bool operator==(const Color&, const Color&) = default;
};

using OutputImage = std::shared_ptr<QCPlugInOutputImageProvider>;
using InputImage = std::shared_ptr<QCPlugInInputImageSource>;

// The value of one port. monostate is "no value" (an empty image port).
// Index ports hold unsigned, number ports double.
using Value = std::variant<std::monostate, bool, unsigned, double, QString, Color, OutputImage,
                           InputImage, QVariantMap>;

// The default value a port of the given type starts with when its
// attributes name none: off, 0, 0.0, empty, opaque white, no image.
Value defaultValueForType(PortType type);

// Converts v to the storage type of a port of the given type (a number set on
// an index port is rounded and clamped at 0, and so on). An image value is
// kept only on an image port.
Value coerceValue(PortType type, const Value& v);

const char* portTypeName(PortType type);

// What the class answers for "attributes": its name and description.
struct PlugInAttributes {
    QString name;
    QString description;
};

// What the class answers for one port key. No minimum exists on purpose.
struct PortAttributes {
    QString name;
    std::optional<Value> defaultValue;
    std::optional<double> maximumValue;
    QStringList menuItems;
};

}  // namespace platform::qc
