/*
 * Converts port values between their typed form, text and JSON. The port type decides how input is
 * read, while output goes by the alternative the Value holds. The two readers write *out only on
 * success, and valueFromJson hands strings for index and colour ports to parseValue so that both
 * accept the same spellings. formatValue is for display and does not reverse parseValue: it quotes
 * and escapes strings, which parseValue takes literally, and reduces an image to its size.
 */
#include "host/ValueText.h"

#include "platform/qc/QCImage.h"

#include <QColor>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <cmath>

using namespace platform::qc;

namespace velmhost {

namespace {

QString number(double d)
{
    // The fewest digits that read back as the same double: 0.1 gives "0.1", not a long tail of
    // digits.
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

QString quoted(const QString& s)
{
    QString out = QStringLiteral("\"");
    for (QChar c : s) {
        // The backslash is escaped too, so a typed backslash followed by n stays distinct from a
        // real line break.
        switch (c.unicode()) {
        case '"': out += QStringLiteral("\\\""); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default:
            // The remaining control characters become two hex digits, padded with a zero: code 27
            // gives \x1b and code 7 gives \x07.
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out + '"';
}

}  // namespace

QString formatValue(const Value& v)
{
    if (auto b = std::get_if<bool>(&v)) return *b ? QStringLiteral("true") : QStringLiteral("false");
    if (auto i = std::get_if<unsigned>(&v)) return QString::number(*i);
    if (auto d = std::get_if<double>(&v)) return number(*d);
    if (auto s = std::get_if<QString>(&v)) return quoted(*s);
    // Components are printed as held, not scaled to 0..255: "#ff0000" once parsed shows as rgba(1,
    // 0, 0, 1).
    if (auto c = std::get_if<Color>(&v))
        return QStringLiteral("rgba(%1, %2, %3, %4)")
            .arg(number(c->red), number(c->green), number(c->blue), number(c->alpha));
    if (auto img = std::get_if<OutputImage>(&v)) {
        // A null image pointer reads the same as a value of no listed kind.
        if (!*img) return QStringLiteral("none");
        const QRectF b = (*img)->imageBounds();
        return QStringLiteral("image %1x%2").arg(number(b.width()), number(b.height()));
    }
    if (auto img = std::get_if<InputImage>(&v)) {
        if (!*img) return QStringLiteral("none");
        const QRectF b = (*img)->imageBounds();
        return QStringLiteral("image %1x%2").arg(number(b.width()), number(b.height()));
    }
    if (auto m = std::get_if<QVariantMap>(&v))
        return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(*m)).toJson(QJsonDocument::Compact));
    return QStringLiteral("none");
}

bool parseValue(PortType type, const QString& text, const QStringList& menuItems, Value* out, QString* error)
{
    const QString t = text.trimmed();
    // The C locale keeps '.' as the decimal point whatever the user's settings, which also leaves
    // ',' free to separate colour components.
    const QLocale c = QLocale::c();
    bool ok = false;
    switch (type) {
    case PortType::Boolean: {
        const QString l = t.toLower();
        if (l == "true" || l == "1" || l == "on" || l == "yes") { *out = true; return true; }
        if (l == "false" || l == "0" || l == "off" || l == "no") { *out = false; return true; }
        *error = QStringLiteral("\"%1\" is not a Boolean (true/false)").arg(text);
        return false;
    }
    case PortType::Index: {
        const qulonglong n = c.toULongLong(t, &ok);
        // A number is tried first, so the text "2" means index 2 even when a menu item is titled
        // "2". The limit is the largest 32-bit unsigned value; anything above it is looked up as
        // an item title instead.
        if (ok && n <= 0xffffffffull) { *out = unsigned(n); return true; }
        // Compared untrimmed, so spaces around a title matter here, though not around a number.
        const qsizetype item = menuItems.indexOf(text);
        if (item >= 0) { *out = unsigned(item); return true; }
        *error = QStringLiteral("\"%1\" is not an index (a whole number 0 or more%2)")
                     .arg(text, menuItems.isEmpty() ? QString() : QStringLiteral(" or a menu item"));
        return false;
    }
    case PortType::Number: {
        const double d = c.toDouble(t, &ok);
        // "inf" and "nan" convert successfully and are refused only by the finite test.
        if (ok && std::isfinite(d)) { *out = d; return true; }
        *error = QStringLiteral("\"%1\" is not a number").arg(text);
        return false;
    }
    // Taken as given, with surrounding spaces, and an empty text is valid.
    case PortType::String:
        *out = text;
        return true;
    case PortType::Color: {
        if (t.startsWith('#')) {
            // QColor reads nine characters as #aarrggbb, so the alpha digits move to the front:
            // "#11223380" becomes "#80112233".
            QColor q = QColor::fromString(t.size() == 9 ? QStringLiteral("#") + t.mid(7, 2) + t.mid(1, 6) : t);
            // The length test refuses other forms that QColor knows, such as "#rgb".
            if (q.isValid() && (t.size() == 7 || t.size() == 9)) {
                *out = Color{q.redF(), q.greenF(), q.blueF(), q.alphaF()};
                return true;
            }
        } else {
            const QStringList parts = t.split(',');
            if (parts.size() == 3 || parts.size() == 4) {
                // Alpha starts at 1, so "0.2, 0.4, 1" is opaque. Components outside 0..1 are not
                // clamped.
                double comp[4] = {0, 0, 0, 1};
                bool all = true;
                for (int i = 0; i < parts.size(); ++i) {
                    comp[i] = c.toDouble(parts[i].trimmed(), &ok);
                    all = all && ok && std::isfinite(comp[i]);
                }
                if (all) { *out = Color{comp[0], comp[1], comp[2], comp[3]}; return true; }
            }
        }
        *error = QStringLiteral("\"%1\" is not a colour (r,g,b[,a] or #rrggbb[aa])").arg(text);
        return false;
    }
    case PortType::Image:
        *error = QStringLiteral("an image port cannot be set from text");
        return false;
    case PortType::Structure: {
        QJsonParseError pe;
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &pe);
        // Malformed text gives a null document, so this one test refuses both syntax errors and a
        // top-level array.
        if (doc.isObject()) { *out = doc.object().toVariantMap(); return true; }
        *error = QStringLiteral("\"%1\" is not a JSON object").arg(text);
        return false;
    }
    }
    return false;
}

// A value that fits no case breaks out to the shared message at the end. A JSON document holds
// only an array or an object, so the message wraps the value in an array, prints it and cuts off
// the two brackets.
bool valueFromJson(PortType type, const QJsonValue& json, const QStringList& menuItems, Value* out,
                   QString* error)
{
    switch (type) {
    case PortType::Boolean:
        if (json.isBool()) { *out = json.toBool(); return true; }
        // Zero is false and other numbers are true, so 0.5 counts as true.
        if (json.isDouble()) { *out = json.toDouble() != 0.0; return true; }
        break;
    case PortType::Index:
        if (json.isDouble()) {
            const double d = json.toDouble();
            // The range and whole-number tests come before the cast, which is undefined for a
            // double outside the range of unsigned; 1.5 and -1 end in the shared message.
            if (d >= 0 && d <= 4294967295.0 && d == std::floor(d)) { *out = unsigned(d); return true; }
        }
        // A string may name a menu item or spell a number, and a failure carries the message of
        // parseValue.
        if (json.isString()) return parseValue(type, json.toString(), menuItems, out, error);
        break;
    case PortType::Number:
        if (json.isDouble()) { *out = json.toDouble(); return true; }
        break;
    case PortType::String:
        if (json.isString()) { *out = json.toString(); return true; }
        // A number becomes its shortest text, so 1.0 gives "1".
        if (json.isDouble()) { *out = QString::number(json.toDouble(), 'g', QLocale::FloatingPointShortest); return true; }
        break;
    case PortType::Color:
        if (json.isArray()) {
            const QJsonArray a = json.toArray();
            if (a.size() == 3 || a.size() == 4) {
                double comp[4] = {0, 0, 0, 1};
                bool all = true;
                for (int i = 0; i < a.size(); ++i) {
                    // Elements must be JSON numbers: ["1", 0, 0] is refused, though parseValue
                    // accepts the text "1,0,0".
                    all = all && a[i].isDouble();
                    comp[i] = a[i].toDouble();
                }
                if (all) { *out = Color{comp[0], comp[1], comp[2], comp[3]}; return true; }
            }
        }
        if (json.isString()) return parseValue(type, json.toString(), menuItems, out, error);
        break;
    case PortType::Structure:
        if (json.isObject()) { *out = json.toObject().toVariantMap(); return true; }
        break;
    case PortType::Image:
        *error = QStringLiteral("an image port cannot be set in the composition; connect it");
        return false;
    }
    *error = QStringLiteral("%1 does not fit a %2 port")
                 .arg(QString::fromUtf8(QJsonDocument(QJsonArray{json}).toJson(QJsonDocument::Compact)).mid(1).chopped(1),
                      QString::fromLatin1(portTypeName(type)));
    return false;
}

QJsonValue valueToJson(const Value& v)
{
    if (auto b = std::get_if<bool>(&v)) return *b;
    // JSON numbers are doubles, which hold any 32-bit index exactly.
    if (auto i = std::get_if<unsigned>(&v)) return double(*i);
    if (auto d = std::get_if<double>(&v)) return *d;
    if (auto s = std::get_if<QString>(&v)) return *s;
    // Alpha is written even when it is 1; valueFromJson reads the four numbers back in this order.
    if (auto c = std::get_if<Color>(&v)) return QJsonArray{c->red, c->green, c->blue, c->alpha};
    if (auto m = std::get_if<QVariantMap>(&v)) return QJsonObject::fromVariantMap(*m);
    // Images and unset values become JSON null, which valueFromJson accepts for no port type.
    return QJsonValue();
}

}  // namespace velmhost
