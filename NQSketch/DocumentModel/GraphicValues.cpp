#include "NQSketch/DocumentModel/GraphicValues.h"

#include "NQSketch/DocumentModel/ArchivedValues.h"

#include <QBuffer>
#include <QImageReader>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace studio {

using platform::foundation::PropertyList;

namespace {

std::string shortest(float v)
{
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Numbers of a text in order, in the "C" locale.
std::vector<double> numbersIn(const std::string& text, std::size_t max)
{
    std::vector<double> out;
    const char* p = text.c_str();
    const char* end = p + text.size();
    while (p < end && out.size() < max) {
        // "inf" and "nan" are numbers too, which the callers refuse.
        const bool numberStart = (*p >= '0' && *p <= '9') || *p == '-' || *p == '+' || *p == '.' || *p == 'i' ||
                                 *p == 'n' || *p == 'I' || *p == 'N';
        if (numberStart) {
            double v = 0;
            auto r = std::from_chars(p, end, v);
            if (r.ec == std::errc() && r.ptr != p) {
                out.push_back(v);
                p = r.ptr;
                continue;
            }
            if (r.ec == std::errc::result_out_of_range) {
                out.push_back(HUGE_VAL);
                p = r.ptr;
                continue;
            }
        }
        ++p;
    }
    return out;
}

float unit(double v)
{
    return static_cast<float>(std::clamp(v, 0.0, 1.0));
}

} // namespace

std::string rectText(const QRectF& r)
{
    return "{{" + shortest(float(r.x())) + ", " + shortest(float(r.y())) + "}, {" + shortest(float(r.width())) + ", " +
           shortest(float(r.height())) + "}}";
}

std::optional<QRectF> rectFromText(const std::string& text)
{
    auto n = numbersIn(text, 4);
    if (n.size() != 4)
        return std::nullopt;
    for (double v : n)
        if (!std::isfinite(v) || !std::isfinite(float(v)))
            return std::nullopt;
    return QRectF(float(n[0]), float(n[1]), float(n[2]), float(n[3]));
}

std::optional<float> finiteNumber(const std::string& text)
{
    auto n = numbersIn(text, 1);
    if (n.empty())
        return 0.0f; // a text without a number reads as 0
    if (!std::isfinite(n[0]) || !std::isfinite(float(n[0])))
        return std::nullopt;
    return float(n[0]);
}

std::string numberText(double v, int decimals)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

PropertyList colorValue(const QColor& c)
{
    const QColor rgb = c.toRgb();
    return PropertyList(shortest(float(rgb.redF())) + " " + shortest(float(rgb.greenF())) + " " +
                        shortest(float(rgb.blueF())) + " " + shortest(float(rgb.alphaF())));
}

std::optional<QColor> colorFromValue(const PropertyList& v)
{
    if (const auto* t = v.text()) {
        auto n = numbersIn(*t, 4);
        if (n.size() < 3)
            return std::nullopt;
        for (double x : n)
            if (!std::isfinite(x))
                return std::nullopt;
        return QColor::fromRgbF(unit(n[0]), unit(n[1]), unit(n[2]), n.size() > 3 ? unit(n[3]) : 1.0f);
    }
    if (const auto* d = v.data())
        return archived::decodeColor(*d);
    return std::nullopt;
}

PropertyList imageValue(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return PropertyList(PropertyList::Data(bytes.begin(), bytes.end()));
}

bool imageSizeWithinLimits(double width, double height)
{
    return std::isfinite(width) && std::isfinite(height) && width <= kMaxImageSide && height <= kMaxImageSide &&
           std::max(width, 0.0) * std::max(height, 0.0) <= double(kMaxImagePixels);
}

std::optional<QImage> imageFromBytes(const QByteArray& bytes, bool* tooLarge, qint64 maxBytes, bool* overBudget)
{
    const auto refuseOverBudget = [&](qint64 need) {
        if (maxBytes < 0 || need <= maxBytes)
            return false;
        if (overBudget)
            *overBudget = true;
        return true;
    };
    QByteArray format;
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        format = "png";
    else if (bytes.startsWith(QByteArray("II*\0", 4)) || bytes.startsWith(QByteArray("MM\0*", 4)))
        format = "tiff";
    else
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    const QSize size = reader.size();
    if (size.isValid() && !imageSizeWithinLimits(size.width(), size.height())) {
        if (tooLarge)
            *tooLarge = true;
        return std::nullopt;
    }
    if (size.isValid() && refuseOverBudget(qint64(size.width()) * size.height() * 4))
        return std::nullopt;
    reader.setAllocationLimit(int((kMaxImagePixels * 4) >> 20) + 1);
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return std::nullopt;
    if (!imageSizeWithinLimits(image.width(), image.height())) { // a header that gave no size
        if (tooLarge)
            *tooLarge = true;
        return std::nullopt;
    }
    if (refuseOverBudget(image.sizeInBytes()))
        return std::nullopt;
    return image;
}

std::optional<QImage> imageFromValue(const PropertyList& v, bool* tooLarge, qint64 maxBytes, bool* overBudget)
{
    const auto* d = v.data();
    if (!d)
        return std::nullopt;
    if (archived::isArchivedBlock(*d)) {
        auto bytes = archived::decodeImageBytes(*d);
        if (!bytes)
            return std::nullopt;
        return imageFromBytes(*bytes, tooLarge, maxBytes, overBudget);
    }
    return imageFromBytes(QByteArray(reinterpret_cast<const char*>(d->data()), qsizetype(d->size())), tooLarge,
                          maxBytes, overBudget);
}

PropertyList textValue(const QTextDocument& text)
{
    PropertyList::Dictionary out;
    out["String"] = PropertyList(text.toPlainText().toStdString());
    PropertyList::Array runs;
    for (QTextBlock b = text.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.isValid())
                continue;
            const QTextCharFormat cf = f.charFormat();
            const QFont font = cf.font();
            PropertyList::Dictionary run;
            run["Location"] = PropertyList(std::to_string(f.position()));
            run["Length"] = PropertyList(std::to_string(f.length()));
            run["Font"] = PropertyList(font.family().toStdString());
            run["Size"] = PropertyList(numberText(font.pointSizeF() > 0 ? font.pointSizeF() : 12.0, 2));
            run["Bold"] = PropertyList(font.bold() ? "YES" : "NO");
            run["Italic"] = PropertyList(font.italic() ? "YES" : "NO");
            const QColor c = cf.foreground().style() == Qt::NoBrush ? QColor(Qt::black) : cf.foreground().color();
            run["Color"] = colorValue(c);
            runs.push_back(PropertyList(std::move(run)));
        }
    }
    out["Runs"] = PropertyList(std::move(runs));
    return PropertyList(std::move(out));
}

namespace {

struct Run {
    int location = 0, length = 0;
    QTextCharFormat format;
};

void fill(QTextDocument& into, const QString& string, const std::vector<Run>& runs)
{
    into.clear();
    QTextCursor cursor(&into);
    cursor.insertText(string);
    const int n = int(string.size());
    for (const Run& r : runs) {
        const int from = std::clamp(r.location, 0, n);
        const int to = int(std::clamp<long long>((long long)r.location + r.length, from, n));
        if (to <= from)
            continue;
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        cursor.setCharFormat(r.format);
    }
}

int intOf(const PropertyList::Dictionary& d, const char* key)
{
    auto it = d.find(key);
    if (it == d.end() || !it->second.text())
        return -1;
    auto n = numbersIn(*it->second.text(), 1);
    if (n.empty() || !std::isfinite(n[0]) || n[0] < 0 || n[0] > 1e9)
        return -1;
    return int(n[0]);
}

} // namespace

bool textFromValue(const PropertyList& v, QTextDocument& into)
{
    if (const auto* d = v.data()) {
        auto text = archived::decodeText(*d);
        if (!text)
            return false;
        std::vector<Run> runs;
        for (const auto& r : text->runs) {
            Run run{r.location, r.length, {}};
            if (r.size > 0 && std::isfinite(r.size))
                run.format.setFontPointSize(std::clamp(r.size, 1.0, 1000.0));
            if (!r.fontName.isEmpty())
                run.format.setFontFamilies({r.fontName});
            if (r.color.isValid())
                run.format.setForeground(r.color);
            runs.push_back(run);
        }
        fill(into, text->string, runs);
        return true;
    }
    const auto* dict = v.dictionary();
    if (!dict)
        return false;
    auto s = dict->find("String");
    if (s == dict->end() || !s->second.text())
        return false;
    std::vector<Run> runs;
    if (auto r = dict->find("Runs"); r != dict->end() && r->second.array()) {
        for (const PropertyList& item : *r->second.array()) {
            const auto* rd = item.dictionary();
            if (!rd)
                continue;
            Run run{intOf(*rd, "Location"), intOf(*rd, "Length"), {}};
            if (run.location < 0 || run.length < 0)
                continue;
            if (auto f = rd->find("Font"); f != rd->end() && f->second.text() && !f->second.text()->empty())
                run.format.setFontFamilies({QString::fromStdString(*f->second.text())});
            if (auto z = rd->find("Size"); z != rd->end() && z->second.text())
                if (auto size = finiteNumber(*z->second.text()); size && *size > 0)
                    run.format.setFontPointSize(std::clamp(double(*size), 1.0, 1000.0));
            if (auto b = rd->find("Bold"); b != rd->end() && b->second.text())
                run.format.setFontWeight(*b->second.text() == "YES" ? QFont::Bold : QFont::Normal);
            if (auto i = rd->find("Italic"); i != rd->end() && i->second.text())
                run.format.setFontItalic(*i->second.text() == "YES");
            if (auto c = rd->find("Color"); c != rd->end())
                if (auto color = colorFromValue(c->second))
                    run.format.setForeground(*color);
            runs.push_back(run);
        }
    }
    fill(into, QString::fromStdString(*s->second.text()), runs);
    return true;
}

} // namespace studio
