/*
 * Brings values to the storage type of a port. coerceValue chooses by port type and takes numbers
 * through asNumber, and for Index ports on through toIndex. A value that cannot be converted
 * becomes the type's default or empty value, so callers get no error to handle.
 */
#include "platform/qc/QCTypes.h"

#include "platform/qc/QCImage.h"

#include <cmath>
#include <limits>

namespace platform::qc {

Value defaultValueForType(PortType type)
{
    switch (type) {
    case PortType::Boolean: return false;
    case PortType::Index: return 0u;
    case PortType::Number: return 0.0;
    case PortType::String: return QString();
    case PortType::Color: return Color{};
    case PortType::Image: return std::monostate{};
    case PortType::Structure: return QVariantMap();
    }
    return std::monostate{};
}

namespace {

double asNumber(const Value& v, bool* ok)
{
    *ok = true;
    if (auto b = std::get_if<bool>(&v)) return *b ? 1.0 : 0.0;
    if (auto i = std::get_if<unsigned>(&v)) return *i;
    if (auto d = std::get_if<double>(&v)) return *d;
    // Text that is no number clears ok, and the caller then uses the default.
    if (auto s = std::get_if<QString>(&v)) return s->toDouble(ok);
    *ok = false;
    return 0.0;
}

unsigned toIndex(double d)
{
    if (!(d > 0.0)) return 0;  // negatives and NaN
    // Clamped before rounding: a larger value would wrap in the cast to unsigned, and llround has
    // no defined result for infinity.
    if (d >= double(std::numeric_limits<unsigned>::max())) return std::numeric_limits<unsigned>::max();
    // Halves round away from zero: 2.5 gives 3, and 0.4 gives 0.
    return unsigned(std::llround(d));
}

}  // namespace

Value coerceValue(PortType type, const Value& v)
{
    bool ok = false;
    switch (type) {
    case PortType::Boolean:
        // Text is judged by its words before asNumber is tried: "2" gives false here, while the
        // number 2.0 gives true.
        if (auto s = std::get_if<QString>(&v)) {
            const QString t = s->trimmed().toLower();
            return t == "1" || t == "true" || t == "yes" || t == "on";
        }
        {
            const double d = asNumber(v, &ok);
            return ok ? Value(d != 0.0) : defaultValueForType(type);
        }
    case PortType::Index: {
        const double d = asNumber(v, &ok);
        return ok ? Value(toIndex(d)) : defaultValueForType(type);
    }
    case PortType::Number: {
        const double d = asNumber(v, &ok);
        return ok ? Value(d) : defaultValueForType(type);
    }
    case PortType::String:
        if (auto s = std::get_if<QString>(&v)) return *s;
        // With 17 significant digits the text parses back to the same double, though 0.1 then
        // reads 0.10000000000000001.
        if (auto d = std::get_if<double>(&v)) return QString::number(*d, 'g', 17);
        if (auto i = std::get_if<unsigned>(&v)) return QString::number(*i);
        if (auto b = std::get_if<bool>(&v)) return QString(*b ? "1" : "0");
        return QString();
    case PortType::Color:
        if (auto c = std::get_if<Color>(&v)) return *c;
        return defaultValueForType(type);
    case PortType::Image:
        if (std::holds_alternative<OutputImage>(v) || std::holds_alternative<InputImage>(v)) return v;
        return std::monostate{};
    case PortType::Structure:
        if (auto m = std::get_if<QVariantMap>(&v)) return *m;
        return QVariantMap();
    }
    // Reached only with a type outside the enumeration.
    return v;
}

const char* portTypeName(PortType type)
{
    switch (type) {
    case PortType::Boolean: return "Boolean";
    case PortType::Index: return "Index";
    case PortType::Number: return "Number";
    case PortType::String: return "String";
    case PortType::Color: return "Color";
    case PortType::Image: return "Image";
    case PortType::Structure: return "Structure";
    }
    return "?";
}

}  // namespace platform::qc
