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
#include <QSet>
#include <QString>
#include <QTextCharFormat>

#include <optional>
#include <string>
#include <utility>
#include <vector>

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
// All decoded pictures of one drawing together, and the drawn (scaled or
// mirrored) copies of all drawings together.
inline constexpr qint64 kMaxPictureBytes = qint64(160) << 20;
inline constexpr qint64 kMaxDrawnCopyBytes = qint64(64) << 20;

// What drawing a graphic of a file may cost. Drawing work grows with the
// outline's reach (a line a million points wide held the window thread for
// minutes), so bounds, line widths and texts have ceilings, and a whole
// drawing may cover its page only so many times over.
inline constexpr double kMaxGraphicCoordinate = 32768; // points, origin and size
inline constexpr double kMaxStrokeLineWidth = 1000;
inline constexpr int kMaxTextCharacters = 16777216; // all texts of a drawing
// A box and its entry in the file's tree take about 1 KB (65536 of them
// opened within 75 MB): the count stays within a note's memory, and no paste
// goes past it, so what the editor makes opens whole.
inline constexpr int kMaxGraphics = 65536;
inline constexpr double kMaxCoveredPages = 256;
// What a note's file may cost as a parsed tree. Each of the most texts a
// note holds takes some 2.5 KB of it as the program saves it (164 MB at
// 65536 texts): a read past the general budget would leave out what the
// window made.
inline constexpr std::size_t kMaxNoteTreeBytes = std::size_t(256) << 20;
// PNG or TIFF bytes, plain or inside an archived image. The size in the
// header is checked before anything is decoded: beyond the limits nothing,
// with `tooLarge` set.
// An image of more than `maxBytes` decoded gives nothing with `overBudget`
// set; the header is asked first here too.
std::optional<QImage> imageFromValue(const platform::foundation::PropertyList& v, bool* tooLarge = nullptr,
                                     qint64 maxBytes = -1, bool* overBudget = nullptr);
std::optional<QImage> imageFromBytes(const QByteArray& bytes, bool* tooLarge = nullptr, qint64 maxBytes = -1,
                                     bool* overBudget = nullptr);

platform::foundation::PropertyList textValue(const QTextDocument& text);
// The same value as textValue of a document that fillTextPieces filled with
// `pieces` and whose default font is `defaultFont`, made without the document.
platform::foundation::PropertyList textValue(const std::vector<std::pair<QString, QTextCharFormat>>& pieces,
                                             const QFont& defaultFont);
// Formats of a text: distinct formats of one text, distinct font families of
// one note, and the longest family name taken (no font has a name near it).
inline constexpr int kMaxTextFormats = 256;
inline constexpr int kMaxFontFamilies = 256;
inline constexpr int kMaxFontNameCharacters = 256;
struct TextReadReport {
    bool tooLong = false;      // more characters than were allowed: nothing was filled
    int runsLeftOut = 0;       // formatting runs past the text's count of characters
    int runsInFirstFormat = 0; // runs past the distinct formats, set in the text's first
    int fontNamesDropped = 0;  // family names too long to be a font's
    int coloursUnread = 0;     // run colours no decoder reads (drawn in the default)
    // Families the note's texts have used so far; null: this text alone counts.
    QSet<QString>* families = nullptr;
    // When set: the pieces the text was filled with, in order, so that
    // fillTextPieces can make the same text again.
    std::vector<std::pair<QString, QTextCharFormat>>* pieces = nullptr;
};
// Whether two dictionaries hold the same entries once those whose key
// `skip` names are passed over in both.
template <class Skip>
bool sameDictionaryBut(const platform::foundation::PropertyList::Dictionary& a,
                       const platform::foundation::PropertyList::Dictionary& b, Skip skip)
{
    auto i = a.begin(), j = b.begin();
    for (;;) {
        while (i != a.end() && skip(i->first))
            ++i;
        while (j != b.end() && skip(j->first))
            ++j;
        if (i == a.end() || j == b.end())
            return i == a.end() && j == b.end();
        if (i->first != j->first || !(i->second == j->second))
            return false;
        ++i;
        ++j;
    }
}
// Whether a text as read holds the same characters in the same looks as
// `written` (what textValue made of it): its runs only laid otherwise (one
// run over line breaks, where the writer breaks it) and its line breaks
// spelled otherwise (CR LF). Runs that overlap, format nothing or spell a
// look otherwise than the writer are not the same.
bool textReadAsWritten(const platform::foundation::PropertyList& read,
                       const platform::foundation::PropertyList& written);
void fillTextPieces(QTextDocument& into, const std::vector<std::pair<QString, QTextCharFormat>>& pieces);
// Fills `into` from our dictionary or an archived attributed text; false when
// neither decodes or the text holds more than `maxCharacters` (when not
// negative); then `into` is untouched. A text keeps at most as many
// formatting runs as it has characters.
bool textFromValue(const platform::foundation::PropertyList& v, QTextDocument& into, int maxCharacters = -1,
                   TextReadReport* report = nullptr);

// Gives the pages a note's file tree held back to the system. The tree of a
// large note is hundreds of thousands of small blocks: once freed they stay
// in the process's heap, and the next large step (a save, a copy's pictures)
// would take its memory on top of them.
void releaseFreedMemory();

} // namespace studio
