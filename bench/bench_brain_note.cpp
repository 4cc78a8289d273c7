// A Brain Note at its limits: 65536 boxes, or 65536 one-character texts.
// Opening (reading the file's text, making the graphics, the first full
// redraw), Select All, copy, paste of half the drawing onto the other half,
// undoing that paste, and saving. Each step reports the process's peak
// memory while it ran ("peak_MB") besides its time. Opening and saving also
// for notes of long texts: 65536 texts of 32 characters, one text of 1, 4 or
// 8 MB (the most characters a note holds). Besides, how laying out one long
// text grows with its length (BM_LayOutText), and
// what a key typed into a text costs in a large note (BM_KeyInText).
#include "bench/support/PeakMemory.h"
#include "NQSketch/BrainNoteFiles.h"
#include "NQSketch/DocumentModel/GraphicValues.h"
#include "NQSketch/DocumentModel/VELM4DrawDocument.h"
#include "NQSketch/DocumentModel/VELM4TextArea.h"
#include "NQSketch/VELM4GraphicView.h"
#include "platform/foundation/RegularFile.h"
#include "bench/support/OwnFolder.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QClipboard>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>
#include <QTextEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextOption>

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

using namespace studio;
using velm4bench::peakMegabytes;
using velm4bench::resetPeakMemory;

namespace {

enum Kind { Boxes = 0, Texts = 1, TextsOf32 = 2, OneText = 3 };

// Words of a few letters, a space after each, `characters` in all.
std::string wordsOf(int characters, quint32 seed)
{
    std::string s;
    s.reserve(std::size_t(characters) + 16);
    quint32 x = seed;
    while (int(s.size()) < characters) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        const int letters = 1 + int(x % 9);
        for (int i = 0; i < letters; ++i)
            s += char('a' + (x >> (i + 4)) % 26);
        s += ' ';
    }
    s.resize(std::size_t(characters));
    return s;
}

std::string textEntry(const std::string& at, const std::string& size, const std::string& string)
{
    return "{Class = TextArea; Bounds = " + at + "}, {" + size + "}}\"; DrawsFill = NO; DrawsStroke = NO; "
           "Text = {String = \"" + string + "\"; Runs = ({Location = 0; Length = " + std::to_string(string.size()) +
           "; Font = Sans; Size = 12; Bold = NO; Italic = NO; Color = \"0 0 0 1\";});};},";
}

// A note of `count` graphics as its file holds them (of OneText: one text
// of `count` characters).
QByteArray noteText(Kind kind, int count)
{
    std::string s = "{VELM4 = 493; VELM4graphicsList = (";
    if (kind == OneText)
        return QByteArray::fromStdString(s + textEntry("\"{{20, 20", "500, 700", wordsOf(count, 2463534242u)) + ");}");
    s.reserve(std::size_t(count) * 200);
    for (int i = 0; i < count; ++i) {
        const std::string at = "\"{{" + std::to_string(20 + i % 50 * 10) + ", " + std::to_string(20 + i / 50 % 70 * 10);
        if (kind == TextsOf32) // side by side, most beyond the page
            s += textEntry("\"{{" + std::to_string(20 + i % 128 * 210) + ", " + std::to_string(20 + i / 128 * 20),
                           "200, 15", wordsOf(32, 2463534242u + quint32(i)));
        else if (kind == Boxes)
            s += "{Class = Rectangle; Bounds = " + at + "}, {6, 6}}\"; DrawsFill = YES; FillColor = \"1 0 0 1\"; "
                 "DrawsStroke = YES; StrokeColor = \"0 0 0 1\"; StrokeLineWidth = 1;},";
        else
            s += "{Class = TextArea; Bounds = " + at + "}, {10, 15}}\"; DrawsFill = NO; DrawsStroke = NO; "
                 "Text = {String = W; Runs = ({Location = 0; Length = 1; Font = Sans; Size = 12; Bold = NO; "
                 "Italic = NO; Color = \"0 0 0 1\";});};},";
    }
    s += ");}";
    return QByteArray::fromStdString(s);
}

int limitOf(Kind kind)
{
    return kind == Boxes || kind == Texts || kind == TextsOf32 ? kMaxGraphics : kMaxTextCharacters;
}

struct Window : VELM4DrawDocumentWindow {
    VELM4GraphicView* canvas = nullptr;
    void invalidateGraphic(VELM4Graphic* g) override { canvas->invalidateGraphic(g); }
    void invalidateRect(const QRectF& r) override { canvas->setNeedsDisplayInRect(r); }
    void graphicsMovedBy(const QRectF& r, QPointF by, bool everything) override { canvas->drawingMoved(r, by, everything); }
};

// A note in a canvas, as its window holds it.
struct Note {
    VELM4DrawDocument doc;
    Window window;
    VELM4GraphicView canvas;

    Note()
    {
        window.canvas = &canvas;
        doc.addWindowController(&window);
        canvas.setDrawDocument(&doc);
        canvas.resize(VELM4DrawDocument::defaultDocumentSize().toSize());
    }
    ~Note() { doc.removeWindowController(&window); }

    void open(const QByteArray& bytes)
    {
        // As the window's open does: the file's tree goes once read.
        auto dict = VELM4DrawDocument::drawDocumentDictionaryFromData(bytes);
        doc.setGraphics(VELM4DrawDocument::graphicsFromDrawDocumentDictionary(*dict));
        dict.reset();
        releaseFreedMemory();
        doc.updateChangeCount(VELM4DrawDocument::ChangeCleared);
        redraw();
    }
    void redraw()
    {
        QImage image(canvas.size(), QImage::Format_ARGB32_Premultiplied);
        canvas.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
};

// Runs `step` once on a note made ready by `prepare` (not timed).
template <class Prepare, class Step>
void measure(benchmark::State& state, Prepare prepare, Step step)
{
    const Kind kind = Kind(state.range(0));
    const int count = state.range(1) > 0 ? int(state.range(1)) : limitOf(kind);
    const QByteArray bytes = noteText(kind, count);
    for (auto _ : state) {
        state.PauseTiming();
        auto note = std::make_unique<Note>();
        note->doc.undoManager().setGroupsByEvent(false);
        prepare(*note, bytes);
        resetPeakMemory();
        state.ResumeTiming();
        step(*note, bytes);
        state.PauseTiming();
        state.counters["peak_MB"] = peakMegabytes();
        note.reset();
        QApplication::clipboard()->clear();
        state.ResumeTiming();
    }
    state.counters["graphics"] = kind == OneText ? 1 : count;
    state.SetLabel(kind == Boxes       ? "boxes"
                   : kind == Texts     ? "one-character texts"
                   : kind == TextsOf32 ? "texts of 32 characters"
                                       : "one text of " + std::to_string(count) + " characters");
}

void BM_Open(benchmark::State& state)
{
    measure(state, [](Note&, const QByteArray&) {}, [](Note& n, const QByteArray& bytes) { n.open(bytes); });
}

void BM_SelectAll(benchmark::State& state)
{
    measure(state, [](Note& n, const QByteArray& bytes) { n.open(bytes); },
            [](Note& n, const QByteArray&) {
                n.canvas.selectAll();
                n.redraw();
            });
}

void BM_Copy(benchmark::State& state)
{
    measure(state,
            [](Note& n, const QByteArray& bytes) {
                n.open(bytes);
                n.canvas.selectAll();
            },
            [](Note& n, const QByteArray&) { n.canvas.copy(); });
}

// The back half of the drawing copied and taken away: the paste fills the
// note again.
void preparePaste(Note& n, const QByteArray& bytes)
{
    n.open(bytes);
    const std::vector<GraphicPtr> all = n.doc.graphics();
    const int half = int(all.size() / 2);
    for (std::size_t i = std::size_t(half); i < all.size(); ++i)
        n.canvas.selectGraphic(all[i].get());
    n.canvas.copy();
    n.doc.removeGraphicsAt(half, int(all.size()) - half);
    n.doc.updateChangeCount(VELM4DrawDocument::ChangeCleared);
}

void BM_Paste(benchmark::State& state)
{
    measure(state, preparePaste, [](Note& n, const QByteArray&) {
        n.canvas.paste();
        n.redraw();
    });
}

void BM_UndoPaste(benchmark::State& state)
{
    measure(state,
            [](Note& n, const QByteArray& bytes) {
                preparePaste(n, bytes);
                n.canvas.paste();
            },
            [](Note& n, const QByteArray&) {
                n.doc.undoManager().undo();
                n.redraw();
            });
}

void BM_Save(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("limit.brainnote"));
    measure(state, [](Note& n, const QByteArray& bytes) { n.open(bytes); },
            [&](Note& n, const QByteArray&) { benchmark::DoNotOptimize(saveBrainNoteToFile(n.doc, path)); });
}

// {kind, graphics (0: the limit)}; each step once, it is seconds long.
void atLimits(benchmark::internal::Benchmark* b)
{
    b->Args({Boxes, 0})->Args({Texts, 0})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}

// Notes of long texts: {kind, graphics or characters}.
void ofLongTexts(benchmark::internal::Benchmark* b)
{
    b->Args({TextsOf32, 0})
        ->Args({OneText, 1 << 20})
        ->Args({OneText, 4 << 20})
        ->Args({OneText, 0})
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

BENCHMARK(BM_Open)->Apply(atLimits)->Apply(ofLongTexts);
BENCHMARK(BM_SelectAll)->Apply(atLimits);
BENCHMARK(BM_Copy)->Apply(atLimits);
BENCHMARK(BM_Paste)->Apply(atLimits);
BENCHMARK(BM_UndoPaste)->Apply(atLimits);
BENCHMARK(BM_Save)->Apply(atLimits)->Apply(ofLongTexts);

// What laying one long text out costs, and how that grows with its length:
// {text: 0 words of a few letters, 1 one run with no break opportunity, 2
// words of 256 letters; characters; wrap: 0 as a text area lays itself out
// (word wrapping unless its runs would cost more than so many passes, then
// break anywhere), 1 break anywhere, 2 word boundaries only, 3 Qt's default
// (word boundaries, else anywhere: what a text area did before); box width
// in points}.
// Measured (one core of a loaded machine): Qt's default is quadratic in a
// run without a break (16K 50 ms, 64K 0.4 to 0.8 s at 300 points; a
// QTextDocument alone took 13 s for 128K and minutes for 1M), and words of
// 256 letters in a box a point wide held it past 100 s; break anywhere and
// word boundaries only stay linear. A document without a page height held
// its layout for minutes once laid out taller than some 8.4 million pixels
// (600000 characters a line each in a box one character wide; 6000 of size
// 1000 in a box 2000 wide); a text area lays out on pages of 2^20 pixels,
// where those took 0.3 s and 1M characters a line each 2.3 s.
// A text area now breaks anywhere once its runs would cost word wrapping more
// than 64 passes over it: one run of 64K at 300 points 15 ms (Qt's default
// 0.3 s), of 1M 0.6 s, of 4M 2.2 s, 1M in the narrowest box or words of 256
// letters at a point 1.1 to 2 s; words of 4M keep word wrapping, 1.9 s
// where word boundaries only took 1.2 s (choosing took 48 ms of it), all on
// a machine at load 20 to 30.
QString textOf(int kind, int characters)
{
    if (kind == 1)
        return QString(characters, QLatin1Char('W'));
    if (kind == 2) {
        QString s;
        s.reserve(characters + 257);
        for (int i = 0; s.size() < characters; ++i)
            s += QString(256, QChar(u'a' + i % 26)) + u' ';
        s.truncate(characters);
        return s;
    }
    return QString::fromStdString(wordsOf(characters, 2463534242u));
}

void BM_LayOutText(benchmark::State& state)
{
    const int kind = int(state.range(0));
    const int characters = int(state.range(1));
    const int wrap = int(state.range(2));
    const double width = double(state.range(3));
    const QString text = textOf(kind, characters);
    for (auto _ : state) {
        state.PauseTiming();
        auto area = VELM4Graphic::make<VELM4TextArea>();
        QTextDocument doc;
        doc.setDocumentMargin(0);
        if (wrap == 0) {
            area->setBounds(QRectF(0, 0, width, 100));
            area->setContents(text);
        } else {
            QTextOption option = doc.defaultTextOption();
            option.setWrapMode(wrap == 1   ? QTextOption::WrapAnywhere
                               : wrap == 2 ? QTextOption::WordWrap
                                           : QTextOption::WrapAtWordBoundaryOrAnywhere);
            doc.setDefaultTextOption(option);
            doc.setPlainText(text);
        }
        resetPeakMemory();
        state.ResumeTiming();
        if (wrap == 0) {
            benchmark::DoNotOptimize(area->requiredSize(width));
        } else {
            doc.setPageSize(QSizeF(width, double(1 << 20)));
            benchmark::DoNotOptimize(doc.size());
        }
        state.PauseTiming();
        state.counters["peak_MB"] = peakMegabytes();
        state.ResumeTiming();
    }
    state.counters["characters"] = characters;
    static const char* const kinds[] = {"words", "one unbreakable run", "words of 256 letters"};
    static const char* const wraps[] = {", as a text area", ", break anywhere", ", word boundaries only",
                                        ", Qt's default"};
    state.SetLabel(std::string(kinds[kind]) + wraps[wrap] + " at " + std::to_string(int(width)) + " points");
}
BENCHMARK(BM_LayOutText)
    ->ArgsProduct({{0}, {65536, 1 << 20, 4 << 20}, {0, 1, 2}, {300}})
    ->ArgsProduct({{1}, {16384, 65536}, {0, 1, 2, 3}, {300}})
    ->ArgsProduct({{1}, {1 << 20, 4 << 20}, {0, 1, 2}, {300}})
    ->ArgsProduct({{1}, {1 << 20}, {0, 1}, {1, 10}})
    ->ArgsProduct({{1}, {65536}, {3}, {10}})
    ->ArgsProduct({{2}, {65536}, {0, 1, 3}, {1, 10}})
    ->ArgsProduct({{2}, {1 << 20}, {0, 1}, {1, 10}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A key typed into a text being edited in place, with the canvas shown and
// everything it repaints painted: {note: 0 one text of 1 MB in lines of some
// 60 characters, 1 one text of 1 MB in one paragraph, 2 65536 texts of 32
// characters; where: 0 at the text's end, 1 in its middle}. Each iteration
// is one key (a letter, or every 8th a Backspace).
enum KeyNote { LinesOf1MB = 0, ParagraphOf1MB = 1, ManyTexts = 2 };

QString textInLines(int characters, int lineLength)
{
    QString s = textOf(false, characters);
    for (int i = lineLength; i < s.size(); i += lineLength)
        s[i] = u'\n';
    return s;
}

QByteArray manyTextsNote(int count, int characters)
{
    std::string s = "{VELM4 = 493; VELM4graphicsList = (";
    s.reserve(std::size_t(count) * 300);
    const std::string text = textOf(false, characters).toStdString();
    for (int i = 0; i < count; ++i) {
        // Boxes of 100 x 15: the most of them cover the page as often as a
        // note allows, and a 32-character text shows its first words.
        const std::string at = "\"{{" + std::to_string(20 + i % 4 * 110) + ", " + std::to_string(20 + i / 4 % 40 * 18);
        s += "{Class = TextArea; Bounds = " + at + "}, {100, 15}}\"; DrawsFill = NO; DrawsStroke = NO; "
             "Text = {String = \"" + text + "\"; Runs = ({Location = 0; Length = " + std::to_string(characters) +
             "; Font = Sans; Size = 12; Bold = NO; Italic = NO; Color = \"0 0 0 1\";});};},";
    }
    s += ");}";
    return QByteArray::fromStdString(s);
}

void BM_KeyInText(benchmark::State& state)
{
    const auto note = KeyNote(state.range(0));
    const bool middle = state.range(1) != 0;
    Note n;
    VELM4TextArea* text = nullptr;
    if (note == ManyTexts) {
        n.open(manyTextsNote(kMaxGraphics, 32));
        text = static_cast<VELM4TextArea*>(n.doc.graphics()[10].get());
    } else {
        auto area = VELM4Graphic::make<VELM4TextArea>();
        area->setBounds({20, 20, 500, 600});
        area->setContents(note == LinesOf1MB ? textInLines(1 << 20, 60) : textOf(false, 1 << 20));
        n.doc.insertGraphic(area, 0);
        n.doc.updateChangeCount(VELM4DrawDocument::ChangeCleared);
        text = area.get();
    }
    n.canvas.show();
    QApplication::processEvents();
    n.canvas.startEditingGraphic(text, nullptr);
    QTextEdit* editor = n.canvas.editorView();
    if (!editor) {
        state.SkipWithError("no editor");
        return;
    }
    QTextCursor at = editor->textCursor();
    at.setPosition(middle ? text->contents().characterCount() / 2 : text->contents().characterCount() - 1);
    editor->setTextCursor(at);
    QApplication::processEvents();
    int keys = 0;
    for (auto _ : state) {
        const bool back = ++keys % 8 == 0;
        const int key = back ? Qt::Key_Backspace : Qt::Key_A;
        const QString typed = back ? QString() : QStringLiteral("a");
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, typed);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, typed);
        QApplication::sendEvent(editor, &press);
        QApplication::sendEvent(editor, &release);
        QApplication::processEvents(); // the repaints the key asked for
    }
    n.canvas.endEditing();
    state.counters["characters"] = double(n.doc.textCharacters());
    state.SetLabel(note == LinesOf1MB       ? "1 MB text in lines"
                   : note == ParagraphOf1MB ? "1 MB text in one paragraph"
                                            : "65536 texts of 32 characters");
}
BENCHMARK(BM_KeyInText)
    ->ArgsProduct({{LinesOf1MB, ParagraphOf1MB, ManyTexts}, {0, 1}})
    ->Iterations(64)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The most pictures a note holds (160 MB decoded) as noise, which does not
// compress: the note's file is some 380 MB of text. Opened from the file as
// the window opens it, and drawn.
void BM_OpenPictureFile(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pictures.brainnote"));
    {
        std::ofstream out(QFile::encodeName(path).constData(), std::ios::binary);
        out << "{VELM4 = 493; VELM4graphicsList = (";
        const int heights[] = {4096, 4096, 2048};
        for (int i = 0; i < 3; ++i) {
            QImage noise(4096, heights[i], QImage::Format_ARGB32);
            quint32 x = 2463534242u + quint32(i);
            for (int y = 0; y < noise.height(); ++y) {
                auto* line = reinterpret_cast<quint32*>(noise.scanLine(y));
                for (int k = 0; k < noise.width(); ++k) {
                    x ^= x << 13;
                    x ^= x >> 17;
                    x ^= x << 5;
                    line[k] = x;
                }
            }
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            noise.save(&buffer, "PNG", 0);
            out << "{Class = Image; Bounds = \"{{" << 100 * i << ", 0}, {4096, " << heights[i] << "}}\"; Image = <"
                << png.toHex(' ').replace(" ", "").constData() << ">;},";
        }
        out << ");}";
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto note = std::make_unique<Note>();
        releaseFreedMemory(); // what making the file took
        resetPeakMemory();
        state.ResumeTiming();
        std::string why;
        auto bytes = platform::foundation::readRegularFile(QFile::encodeName(path).toStdString(),
                                                           &VELM4DrawDocument::maxFileBytes, &why);
        GraphicLoadReport report;
        auto dict = VELM4DrawDocument::drawDocumentDictionaryFromBytes(std::move(*bytes));
        note->doc.setGraphics(VELM4DrawDocument::graphicsFromDrawDocumentDictionary(std::move(*dict), &report));
        dict.reset();
        releaseFreedMemory();
        note->redraw();
        state.PauseTiming();
        state.counters["peak_MB"] = peakMegabytes();
        state.counters["graphics"] = double(note->doc.graphics().size());
        state.counters["picture_MB"] = double(report.pictureBytes >> 20);
        note.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenPictureFile)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    const velmbench::OwnFolder ownFolder;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
