// The values of a graphic's property list in our own encoding: rectangles as
// "{{x, y}, {w, h}}", flags "YES"/"NO", widths "%.2f", colours as the text
// "r g b a" (0..1), images as PNG bytes, texts as {String; Runs = (...)}.
// Data blocks from older files hold sequential-archive blocks instead; those
// go through the allow-listed reader (ArchivedValues.h).
#pragma once

#include "platform/foundation/PropertyList.h"

#include <QColor>
#include <QImage>
#include <QRectF>

#include <optional>
#include <string>

class QTextDocument;

namespace studio {

std::string rectText(const QRectF& r);
// Four finite numbers in order, else nothing.
std::optional<QRectF> rectFromText(const std::string& text);
std::optional<float> finiteNumber(const std::string& text);
std::string numberText(double v, int decimals);

platform::foundation::PropertyList colorValue(const QColor& c);
// Our text form or an archived colour; nothing when neither decodes.
std::optional<QColor> colorFromValue(const platform::foundation::PropertyList& v);

platform::foundation::PropertyList imageValue(const QImage& image);
// Pictures of a drawing: at most this many pixels a side and in all, so a
// small file cannot ask for gigabytes.
inline constexpr int kMaxImageSide = 8192;
inline constexpr qint64 kMaxImagePixels = qint64(4096) * 4096;
bool imageSizeWithinLimits(double width, double height);
// PNG or TIFF bytes, plain or inside an archived image. The size in the
// header is checked before anything is decoded: beyond the limits nothing,
// with `tooLarge` set.
std::optional<QImage> imageFromValue(const platform::foundation::PropertyList& v, bool* tooLarge = nullptr);
std::optional<QImage> imageFromBytes(const QByteArray& bytes, bool* tooLarge = nullptr);

platform::foundation::PropertyList textValue(const QTextDocument& text);
// Fills `into` from our dictionary or an archived attributed text; false when
// neither decodes (then `into` is untouched).
bool textFromValue(const platform::foundation::PropertyList& v, QTextDocument& into);

} // namespace studio
