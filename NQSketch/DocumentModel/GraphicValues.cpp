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
#include <memory>
#include <vector>

#include <malloc.h>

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
    // Read in place: a copy of a picture of a hundred megabytes would double it.
    return imageFromBytes(QByteArray::fromRawData(reinterpret_cast<const char*>(d->data()), qsizetype(d->size())),
                          tooLarge, maxBytes, overBudget);
}

namespace {

// A run's dictionary but for its place: what its format and font write.
PropertyList::Dictionary runLooks(const QTextCharFormat& cf, const QFont& font)
{
    PropertyList::Dictionary run;
    run["Font"] = PropertyList(font.family().toStdString());
    run["Size"] = PropertyList(numberText(font.pointSizeF() > 0 ? font.pointSizeF() : 12.0, 2));
    run["Bold"] = PropertyList(font.bold() ? "YES" : "NO");
    run["Italic"] = PropertyList(font.italic() ? "YES" : "NO");
    const QColor c = cf.foreground().style() == Qt::NoBrush ? QColor(Qt::black) : cf.foreground().color();
    run["Color"] = colorValue(c);
    return run;
}

// A format's look: what its runs write but their place.
struct Look {
    QTextCharFormat format;
    QFont defaultFont;
    PropertyList::Dictionary written;
};

// The texts of a note share a few formats: each one's look is made once and
// kept (the 64 last used), and a text's runs hold it.
std::shared_ptr<const Look> lookOf(const QTextCharFormat& format, const QFont& defaultFont)
{
    thread_local std::vector<std::shared_ptr<const Look>> seen;
    for (auto s = seen.rbegin(); s != seen.rend(); ++s)
        if ((*s)->format == format && (*s)->defaultFont == defaultFont)
            return *s;
    if (seen.size() >= 64)
        seen.erase(seen.begin());
    seen.push_back(std::make_shared<const Look>(
        Look{format, defaultFont, runLooks(format, format.font().resolve(defaultFont))}));
    return seen.back();
}

PropertyList placedRun(PropertyList::Dictionary run, int location, int length)
{
    run["Location"] = PropertyList(std::to_string(location));
    run["Length"] = PropertyList(std::to_string(length));
    return PropertyList(std::move(run));
}

} // namespace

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
            runs.push_back(placedRun(runLooks(cf, cf.font()), f.position(), f.length()));
        }
    }
    out["Runs"] = PropertyList(std::move(runs));
    return PropertyList(std::move(out));
}

// Follows what the document does with each piece: every line break (CR LF
// as one, and a CR or LF split across two pieces as two) starts a new
// paragraph and takes one place; the plain text shows it, a line separator
// and the frame marks as a newline and a no-break space as a space. Text of
// one format right after text of the same format, in one piece or the next,
// is one run.
PropertyList textValue(const std::vector<std::pair<QString, QTextCharFormat>>& pieces, const QFont& defaultFont)
{
    struct Fragment {
        int location, length;
        std::shared_ptr<const Look> look;
    };
    std::vector<Fragment> fragments;
    QString plain;
    int position = 0;
    for (const auto& [text, given] : pieces) {
        if (text.isEmpty())
            continue;
        QTextCharFormat format = given;
        // Left shared where there is nothing to clear: a shared format is
        // found equal to its kept look at once.
        if (format.hasProperty(QTextFormat::ObjectIndex))
            format.clearProperty(QTextFormat::ObjectIndex);
        const std::shared_ptr<const Look> look = lookOf(format, defaultFont);
        int start = position;
        const auto flush = [&] {
            const int length = position - start;
            if (length <= 0)
                return;
            // One format is one run, also where a text of more formats than
            // are kept made its look again.
            if (!fragments.empty() && fragments.back().location + fragments.back().length == start &&
                (fragments.back().look == look || fragments.back().look->format == look->format))
                fragments.back().length += length;
            else
                fragments.push_back({start, length, look});
        };
        for (qsizetype i = 0; i < text.size(); ++i) {
            char16_t ch = text[i].unicode();
            if (ch == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ch = text[++i].unicode();
            if (ch == u'\n' || ch == QChar::ParagraphSeparator || ch == 0xfdd0 || ch == 0xfdd1 || ch == u'\r') {
                flush();
                plain += u'\n';
                start = ++position;
                continue;
            }
            plain += ch == QChar::LineSeparator ? u'\n' : ch == QChar::Nbsp ? u' ' : ch;
            ++position;
        }
        flush();
    }
    PropertyList::Array runs;
    runs.reserve(fragments.size());
    for (const Fragment& f : fragments)
        runs.push_back(placedRun(f.look->written, f.location, f.length));
    PropertyList::Dictionary out;
    out["String"] = PropertyList(plain.toStdString());
    out["Runs"] = PropertyList(std::move(runs));
    return PropertyList(std::move(out));
}

namespace {

struct Run {
    int location = 0, length = 0;
    QTextCharFormat format;
};

// Fills the text in one pass: which run formats each character (a later run
// wins, as when each was set over the ones before) is found first, then the
// text goes in piece by piece with its format. Setting formats run by run
// laid the block out again each time.
void fill(QTextDocument& into, const QString& string, const std::vector<Run>& runs,
          std::vector<std::pair<QString, QTextCharFormat>>* pieces)
{
    const int n = int(string.size());
    // owner[i]: the run formatting character i, -1 for none. Runs are laid
    // from the last; `next` skips characters already taken, so each is
    // visited once.
    std::vector<int> owner(std::size_t(n), -1);
    std::vector<int> next(std::size_t(n) + 1);
    for (int i = 0; i <= n; ++i)
        next[std::size_t(i)] = i;
    const auto freeFrom = [&](int i) {
        int root = i;
        while (next[std::size_t(root)] != root)
            root = next[std::size_t(root)];
        while (next[std::size_t(i)] != root) {
            const int up = next[std::size_t(i)];
            next[std::size_t(i)] = root;
            i = up;
        }
        return root;
    };
    for (int k = int(runs.size()) - 1; k >= 0; --k) {
        const Run& r = runs[std::size_t(k)];
        const int from = std::clamp(r.location, 0, n);
        const int to = int(std::clamp<long long>((long long)r.location + r.length, from, n));
        for (int i = freeFrom(from); i < to; i = freeFrom(i)) {
            owner[std::size_t(i)] = k;
            next[std::size_t(i)] = i + 1;
        }
    }
    std::vector<std::pair<QString, QTextCharFormat>> own;
    std::vector<std::pair<QString, QTextCharFormat>>& out = pieces ? *pieces : own;
    out.clear();
    const QTextCharFormat plain;
    for (int start = 0; start < n;) {
        int end = start + 1;
        while (end < n && owner[std::size_t(end)] == owner[std::size_t(start)])
            ++end;
        const int k = owner[std::size_t(start)];
        out.emplace_back(string.mid(start, end - start), k < 0 ? plain : runs[std::size_t(k)].format);
        start = end;
    }
    fillTextPieces(into, out);
}

} // namespace

void fillTextPieces(QTextDocument& into, const std::vector<std::pair<QString, QTextCharFormat>>& pieces)
{
    into.clear();
    const bool undo = into.isUndoRedoEnabled();
    into.setUndoRedoEnabled(false);
    QTextCursor cursor(&into);
    cursor.beginEditBlock(); // the layout waits for the end
    for (const auto& [text, format] : pieces)
        cursor.insertText(text, format);
    cursor.endEditBlock();
    into.setUndoRedoEnabled(undo);
}

namespace {

// A text holds no more runs than characters: those past that are left out.
// Every distinct format and font family costs the layout a font of its own
// (a font family the system lacks is searched for anew), so a text keeps at
// most kMaxTextFormats formats and a note kMaxFontFamilies families: a run
// beyond them takes the text's first format.
struct FormatBook {
    QSet<QString> formats;
    QSet<QString>* families = nullptr; // the note's, when it keeps them
};

QString formatKey(const QTextCharFormat& f)
{
    return f.fontFamilies().toStringList().join(QChar(0x1f)) + QChar(0x1e) + QString::number(f.fontPointSize()) +
           QChar(0x1e) + QString::number(f.fontWeight()) + QChar(0x1e) + QString::number(int(f.fontItalic())) +
           QChar(0x1e) + (f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color().name(QColor::HexArgb)
                                                                      : QString());
}

void keepRun(std::vector<Run>& runs, Run run, int characters, TextReadReport* report, FormatBook& book)
{
    if (int(runs.size()) >= characters) {
        if (report)
            ++report->runsLeftOut;
        return;
    }
    const QString key = formatKey(run.format);
    if (!book.formats.contains(key)) {
        const QStringList families = run.format.fontFamilies().toStringList();
        const bool newFamily = book.families && !families.isEmpty() && !book.families->contains(families.front());
        if (book.formats.size() >= kMaxTextFormats || (newFamily && book.families->size() >= kMaxFontFamilies)) {
            run.format = runs.empty() ? QTextCharFormat() : runs.front().format;
            if (report)
                ++report->runsInFirstFormat;
        } else {
            book.formats.insert(key);
            if (newFamily)
                book.families->insert(families.front());
        }
    }
    runs.push_back(std::move(run));
}

// A family name longer than any font's is no font: the run keeps the text's
// default family.
std::optional<QString> familyOf(const char* utf8, std::size_t bytes, TextReadReport* report)
{
    if (bytes == 0)
        return std::nullopt;
    const QString name = QString::fromUtf8(utf8, qsizetype(std::min(bytes, std::size_t(kMaxFontNameCharacters) * 4 + 4)));
    if (name.size() > kMaxFontNameCharacters) {
        if (report)
            ++report->fontNamesDropped;
        return std::nullopt;
    }
    return name;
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

bool textFromValue(const PropertyList& v, QTextDocument& into, int maxCharacters, TextReadReport* report)
{
    FormatBook book;
    book.families = report ? report->families : nullptr;
    // The ceiling is checked before anything is built.
    const auto fits = [&](qsizetype characters) {
        if (maxCharacters < 0 || characters <= maxCharacters)
            return true;
        if (report)
            report->tooLong = true;
        return false;
    };
    if (const auto* d = v.data()) {
        auto text = archived::decodeText(*d);
        if (!text)
            return false;
        if (!fits(text->string.size()))
            return false;
        const int characters = int(text->string.size());
        std::vector<Run> runs;
        for (const auto& r : text->runs) {
            if (r.length <= 0 || r.location < 0 || r.location >= characters)
                continue;
            if (int(runs.size()) >= characters) {
                keepRun(runs, {}, characters, report, book);
                continue;
            }
            Run run{r.location, r.length, {}};
            if (r.size > 0 && std::isfinite(r.size))
                run.format.setFontPointSize(std::clamp(r.size, 1.0, 1000.0));
            if (r.fontName.size() > kMaxFontNameCharacters) {
                if (report)
                    ++report->fontNamesDropped;
            } else if (!r.fontName.isEmpty()) {
                run.format.setFontFamilies({r.fontName});
            }
            if (r.color.isValid())
                run.format.setForeground(r.color);
            else if (r.colorUnread && report)
                ++report->coloursUnread;
            keepRun(runs, std::move(run), characters, report, book);
        }
        fill(into, text->string, runs, report ? report->pieces : nullptr);
        return true;
    }
    const auto* dict = v.dictionary();
    if (!dict)
        return false;
    auto s = dict->find("String");
    if (s == dict->end() || !s->second.text())
        return false;
    // UTF-8 takes at least a byte per character: a longer text is measured.
    const std::string& utf8 = *s->second.text();
    if (maxCharacters >= 0 && utf8.size() > std::size_t(maxCharacters) &&
        !fits(QString::fromStdString(utf8).size()))
        return false;
    const QString string = QString::fromStdString(utf8);
    const int characters = int(string.size());
    std::vector<Run> runs;
    if (auto r = dict->find("Runs"); r != dict->end() && r->second.array()) {
        for (const PropertyList& item : *r->second.array()) {
            const auto* rd = item.dictionary();
            if (!rd)
                continue;
            Run run{intOf(*rd, "Location"), intOf(*rd, "Length"), {}};
            // A run that formats nothing costs nothing and is not counted.
            if (run.location < 0 || run.length <= 0 || run.location >= characters)
                continue;
            if (int(runs.size()) >= characters) {
                keepRun(runs, {}, characters, report, book);
                continue;
            }
            if (auto f = rd->find("Font"); f != rd->end() && f->second.text())
                if (auto family = familyOf(f->second.text()->data(), f->second.text()->size(), report))
                    run.format.setFontFamilies({*family});
            if (auto z = rd->find("Size"); z != rd->end() && z->second.text())
                if (auto size = finiteNumber(*z->second.text()); size && *size > 0)
                    run.format.setFontPointSize(std::clamp(double(*size), 1.0, 1000.0));
            if (auto b = rd->find("Bold"); b != rd->end() && b->second.text())
                run.format.setFontWeight(*b->second.text() == "YES" ? QFont::Bold : QFont::Normal);
            if (auto i = rd->find("Italic"); i != rd->end() && i->second.text())
                run.format.setFontItalic(*i->second.text() == "YES");
            if (auto c = rd->find("Color"); c != rd->end()) {
                if (auto color = colorFromValue(c->second))
                    run.format.setForeground(*color);
                else if (report)
                    ++report->coloursUnread;
            }
            keepRun(runs, std::move(run), characters, report, book);
        }
    }
    fill(into, string, runs, report ? report->pieces : nullptr);
    return true;
}

namespace {

// A text's runs as places and looks (a run's dictionary but its place), in
// order; nothing when one is no dictionary, its place is not a count as the
// writer writes it, or it formats nothing or what another formats.
struct PlacedLook {
    int location, length;
    const PropertyList::Dictionary* run;
};

std::optional<int> countIn(const PropertyList::Dictionary& d, const char* key)
{
    const auto it = d.find(key);
    if (it == d.end() || !it->second.text())
        return std::nullopt;
    const std::string& t = *it->second.text();
    if (t.empty() || t.size() > 9 || (t.size() > 1 && t[0] == '0'))
        return std::nullopt;
    int n = 0;
    for (char c : t) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

std::optional<std::vector<PlacedLook>> placedLooks(const PropertyList::Dictionary& text, int characters)
{
    std::vector<PlacedLook> out;
    const auto r = text.find("Runs");
    if (r == text.end())
        return out;
    if (!r->second.array())
        return std::nullopt;
    int end = 0;
    for (const PropertyList& item : *r->second.array()) {
        const auto* d = item.dictionary();
        if (!d)
            return std::nullopt;
        const auto location = countIn(*d, "Location"), length = countIn(*d, "Length");
        if (!location || !length || *length == 0 || *location < end || *location + *length > characters)
            return std::nullopt;
        out.push_back({*location, *length, d});
        end = *location + *length;
    }
    return out;
}

bool sameLook(const PropertyList::Dictionary& a, const PropertyList::Dictionary& b)
{
    // A size is a number: "12" reads as the "12.00" the writer spells.
    const auto x = a.find("Size"), y = b.find("Size");
    if ((x == a.end()) != (y == b.end()))
        return false;
    if (x != a.end() && !(x->second == y->second)) {
        const auto m = x->second.text() ? finiteNumber(*x->second.text()) : std::nullopt;
        const auto n = y->second.text() ? finiteNumber(*y->second.text()) : std::nullopt;
        if (!m || !n || *m != *n)
            return false;
    }
    return sameDictionaryBut(a, b, [](const std::string& k) { return k == "Location" || k == "Length" || k == "Size"; });
}

} // namespace

bool textReadAsWritten(const PropertyList& read, const PropertyList& written)
{
    const auto* r = read.dictionary();
    const auto* w = written.dictionary();
    if (!r || !w)
        return false;
    const auto rs = r->find("String"), ws = w->find("String");
    if (rs == r->end() || ws == w->end() || !rs->second.text() || !ws->second.text())
        return false;
    const std::string& readUtf8 = *rs->second.text();
    const QString from = QString::fromStdString(readUtf8);
    // Bytes that are no UTF-8 did not read as they stand.
    if (from.toStdString() != readUtf8)
        return false;
    const QString to = QString::fromStdString(*ws->second.text());
    const auto readRuns = placedLooks(*r, int(from.size()));
    const auto writtenRuns = placedLooks(*w, int(to.size()));
    if (!readRuns || !writtenRuns)
        return false;
    // Walks both texts character by character, each run of either once.
    std::size_t a = 0, b = 0;
    const auto lookAt = [](const std::vector<PlacedLook>& runs, std::size_t& k, int at) -> const PropertyList::Dictionary* {
        while (k < runs.size() && runs[k].location + runs[k].length <= at)
            ++k;
        return k < runs.size() && runs[k].location <= at ? runs[k].run : nullptr;
    };
    const PropertyList::Dictionary *lastRead = nullptr, *lastWritten = nullptr;
    qsizetype j = 0;
    for (qsizetype i = 0; i < from.size(); ++i, ++j) {
        char16_t c = from[i].unicode();
        if (c == u'\r' && i + 1 < from.size() && from[i + 1] == u'\n')
            c = from[++i].unicode();
        if (j >= to.size())
            return false;
        const bool paragraph = c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == 0xfdd0 || c == 0xfdd1;
        const char16_t shown = paragraph || c == QChar::LineSeparator ? u'\n' : c == QChar::Nbsp ? u' ' : c;
        if (to[j].unicode() != shown)
            return false;
        const PropertyList::Dictionary* x = lookAt(*readRuns, a, int(i));
        const PropertyList::Dictionary* y = lookAt(*writtenRuns, b, int(j));
        // A line break takes no run's look; a character no run formats is
        // in the text's own, which the writer writes.
        if (paragraph || !x)
            continue;
        if (!y)
            return false;
        if (x == lastRead && y == lastWritten)
            continue;
        if (!sameLook(*x, *y))
            return false;
        lastRead = x;
        lastWritten = y;
    }
    return j == to.size();
}

void releaseFreedMemory()
{
    malloc_trim(0);
}

} // namespace studio
