// Brain Note files through velmhost as a user meets them: opened with --open,
// played, saved with --save-document and read again.
#include "platform/foundation/PropertyList.h"
#include "tests/support/HostOnDevice.h"
#include "tests/support/MediaFixtures.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::foundation::PropertyList;

using velmtest::kComposition;
const QString kNotes = QStringLiteral(VELM4_FIXTURES "/brainnote/");

class BrainNoteHost : public velmtest::HostOnDevice {
protected:
    BrainNoteHost() : HostOnDevice({"libvelmstudio.so"})
    {
        env_.insert("VELM4_RECORD_ALERTS", "1");
        env_.insert("HOME", dir_.path()); // backups and preferences stay in the scratch folder
    }
    // velmhost's standard output; the run must end well.
    QString run(double seconds, const QStringList& extra)
    {
        return QString::fromUtf8(runWell(bundleArgs(kComposition) + deviceArgs(seconds) +
                                         QStringList{"--no-window", "--set", "studio.inputPortON=false"} + extra));
    }
    // A note of these bytes in the scratch folder; empty when it cannot be written.
    QString write(const QString& name, const QByteArray& text)
    {
        const QString path = dir_.filePath(name);
        QFile out(path);
        return out.open(QIODevice::WriteOnly) && out.write(text) == text.size() ? path : QString();
    }
    static std::optional<PropertyList> read(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QByteArray bytes = f.readAll();
        return platform::foundation::parsePropertyList(std::string_view(bytes.constData(), size_t(bytes.size())));
    }
    static std::string dataField(const PropertyList& note, size_t field)
    {
        const PropertyList* data = note.find("VELM4data");
        return data && data->array() && data->array()->size() > field ? *data->array()->at(field).text() : "";
    }
    static long samples(const PropertyList& note, int k)
    {
        const PropertyList* v = note.find("VELM4dataCH" + std::to_string(k));
        return v && v->data() ? long(v->data()->size() / 4) : -1;
    }
};

} // namespace

// Six seconds of playing leave the transport far inside the recording; the
// save keeps all of it, and what it says it holds.
TEST_F(BrainNoteHost, ASaveAfterPlayingKeepsEverySample)
{
    const QString saved = dir_.filePath("again.brainnote");
    run(6.0, {"--open", kNotes + "recording-1623.brainnote", "--save-document", saved});
    const auto note = read(saved);
    ASSERT_TRUE(note);
    EXPECT_EQ(dataField(*note, 9), "1623");
    EXPECT_EQ(samples(*note, 0), 1623);
    EXPECT_EQ(samples(*note, 1), 1623);
    for (int k = 2; k < 5; ++k) // by their save flags
        EXPECT_TRUE(samples(*note, k) == 1623 || samples(*note, k) == -1) << "CH" << k;
    const auto original = read(kNotes + "recording-1623.brainnote");
    ASSERT_TRUE(original);
    EXPECT_EQ(*note->find("VELM4dataCH1"), *original->find("VELM4dataCH1"));
}

// A 2 KB note with a picture of 30000 x 30000 points, one whose header claims
// 20000 x 20000 pixels and a length of six million samples it does not hold.
TEST_F(BrainNoteHost, AHostileNoteOpensWithoutItsOversizedPictures)
{
    const QString saved = dir_.filePath("hostile-saved.brainnote");
    const QString out = run(1.0, {"--open", kNotes + "hostile-image.brainnote", "--save-document", saved});
    EXPECT_TRUE(out.contains("Some pictures of this Brain Note were left out.")) << out.toStdString();
    EXPECT_TRUE(out.contains("an image with bounds of 30000 x 30000 points")) << out.toStdString();
    const auto note = read(saved);
    ASSERT_TRUE(note);
    const PropertyList* graphics = note->find("VELM4graphicsList");
    ASSERT_TRUE(graphics && graphics->array());
    ASSERT_EQ(graphics->array()->size(), 1u);
    EXPECT_EQ(*graphics->array()->at(0).find("Class")->text(), "Rectangle");
    EXPECT_EQ(dataField(*note, 9), "10");
    EXPECT_EQ(samples(*note, 0), 10);
}

// A note made to hold the window thread and the memory: five thousand boxes
// with lines a million points wide, a circle two million points across, texts
// and flat pictures of 4096 x 4096 beyond what a note holds. It opens with
// what fits, tells what was left out, and the run ends on time.
TEST_F(BrainNoteHost, ANoteThatWouldHoldTheWindowOpensWithWhatFits)
{
    QFile fixture(kNotes + "hostile-image.brainnote");
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray original = fixture.readAll();
    QByteArray text = original.left(original.indexOf("\tVELM4graphicsList"));
    QImage flat(4096, 4096, QImage::Format_RGB32);
    flat.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    flat.save(&buffer, "PNG");
    QByteArrayList graphics;
    for (int i = 0; i < 5000; ++i)
        graphics << "{Class = Rectangle; Bounds = \"{{10, 20}, {30, 40}}\"; DrawsStroke = YES; "
                    "StrokeColor = \"0 0 0 1\"; StrokeLineWidth = 1000000.00;}";
    graphics << "{Class = Circle; Bounds = \"{{-1000000, -1000000}, {2000000, 2000000}}\"; DrawsFill = YES; "
                "FillColor = \"0 0 1 1\";}";
    for (int i = 0; i < 3; ++i)
        graphics << "{Class = Image; Bounds = \"{{0, 0}, {4000, 4000}}\"; FlippedVertically = YES; Image = <" +
                        png.toHex() + ">;}";
    graphics << "{Class = Rectangle; Bounds = \"{{10, 20}, {30, 40}}\"; DrawsStroke = YES; "
                "StrokeColor = \"0 0 0 1\"; StrokeLineWidth = 4.00;}";
    text += "\tVELM4graphicsList = (" + graphics.join(",\n") + ");\n}\n";
    const QString note = write("hold.brainnote", text);
    ASSERT_FALSE(note.isEmpty());

    const QString saved = dir_.filePath("hold-saved.brainnote");
    const QString printed = run(1.0, {"--open", note, "--save-document", saved});
    EXPECT_TRUE(printed.contains("a graphic with a line 1000000 points wide (5000 times)")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("a graphic with bounds of 2000000 x 2000000 points")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("an image beyond the 160 MB of pictures a note holds")) << printed.toStdString();
    const auto kept = read(saved);
    ASSERT_TRUE(kept);
    const PropertyList* list = kept->find("VELM4graphicsList");
    ASSERT_TRUE(list && list->array());
    ASSERT_EQ(list->array()->size(), 3u); // two pictures and the last box
    EXPECT_EQ(*list->array()->at(2).find("StrokeLineWidth")->text(), "4.00");
}

// The windows a note had open come back with it: the 3D waterfall window, and
// the movie window at the frame the note saved (900 x 800).
TEST_F(BrainNoteHost, TheWindowsOfANoteComeBackWithIt)
{
    const QString movie = dir_.filePath("clip.mov");
    ASSERT_TRUE(velmtest::makeMovie(movie.toStdString(), 30, 10, false));
    QFile fixture(kNotes + "windows-open.brainnote");
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    QByteArray text = fixture.readAll();
    text.replace("/Users/Shared/VELM4.mov", movie.toUtf8());
    const QString note = write("windows.brainnote", text);
    ASSERT_FALSE(note.isEmpty());
    const QString shots = dir_.filePath("shots");
    run(3.0, {"--open", note, "--window-snapshots", shots});
    EXPECT_TRUE(QFile::exists(shots + "/Waterfall Window.png"));
    const QImage shown(shots + "/Movie Window.png");
    EXPECT_EQ(shown.size(), QSize(900, 800));
}

namespace {

// The fixture's records and recording with these graphics (text form).
QByteArray noteWithGraphics(const QByteArray& graphics, const QByteArray& extra = {})
{
    QFile fixture(kNotes + "hostile-image.brainnote");
    if (!fixture.open(QIODevice::ReadOnly))
        return {};
    const QByteArray original = fixture.readAll();
    return original.left(original.indexOf("\tVELM4graphicsList")) + extra + "\tVELM4graphicsList = (" + graphics +
           ");\n}\n";
}

// One text of `characters` characters with `runs` one-character runs of
// alternating colours, laid over the text again and again.
QByteArray textWithRuns(int characters, int runs)
{
    QByteArray out = "{Class = TextArea; Bounds = \"{{10, 20}, {400, 300}}\"; Text = {String = \"" +
                     QByteArray(characters, 'x') + "\"; Runs = (";
    for (int i = 0; i < runs; ++i) {
        out += "{Location = " + QByteArray::number(i % characters) + "; Length = 1; Color = \"" +
               (i % 2 ? "1 0 0 1" : "0 0 1 1") + "\";}";
        if (i + 1 < runs)
            out += ",";
    }
    return out + ");};}";
}

// A binary note whose graphics list refers `count` times to one graphic.
QByteArray sharedObjectsNote(quint32 count)
{
    const auto text = [](const QByteArray& s) {
        return (s.size() < 15 ? QByteArray(1, char(0x50 | s.size())) : QByteArray("\x5f\x10", 2) + char(s.size())) + s;
    };
    QList<QByteArray> objects;
    objects << QByteArray("\xd1\x01\x02", 3) << text("VELM4graphicsList");
    QByteArray list("\xaf\x12", 2);
    for (int shift = 24; shift >= 0; shift -= 8)
        list += char((count >> shift) & 0xff);
    objects << list + QByteArray(qsizetype(count), '\x03');
    objects << QByteArray("\xd2\x04\x05\x06\x07", 5) << text("Class") << text("Bounds") << text("Rectangle")
            << text("{{1, 2}, {3, 4}}");
    QByteArray out = "bplist00";
    QList<quint32> offsets;
    for (const QByteArray& o : objects) {
        offsets << quint32(out.size());
        out += o;
    }
    const quint32 table = quint32(out.size());
    for (quint32 o : offsets)
        for (int shift = 24; shift >= 0; shift -= 8)
            out += char((o >> shift) & 0xff);
    QByteArray trailer(32, '\0');
    trailer[6] = 4; // offset size
    trailer[7] = 1; // reference size
    trailer[15] = char(objects.size());
    for (int i = 0; i < 4; ++i)
        trailer[28 + i] = char((table >> (24 - 8 * i)) & 0xff);
    return out + trailer;
}

// The largest peak memory of the children run so far, in MB.
long childrenPeakMB()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss / 1024;
}

constexpr long kPeakMB = 600;

} // namespace

// A note whose one text has more formatting runs than a window can lay out
// one at a time: each opens on time and within its memory; runs past the
// text's characters are left out and said, and the text is kept.
TEST_F(BrainNoteHost, TextsWithManyFormattingRunsOpen)
{
    const struct {
        int characters, runs;
        const char* told; // in the output, or nothing to tell
    } cases[] = {
        {16000, 16000, nullptr},
        {60000, 60000, nullptr},
        {65536, 300000, "234464 formatting runs beyond the characters of their text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.runs);
        const QString note = write("runs.brainnote", noteWithGraphics(textWithRuns(c.characters, c.runs)));
        ASSERT_FALSE(note.isEmpty());
        const QString saved = dir_.filePath("runs-saved.brainnote");
        const QString printed = run(5.0, {"--open", note, "--save-document", saved});
        if (c.told) {
            EXPECT_TRUE(printed.contains(QLatin1String(c.told))) << printed.right(2000).toStdString();
        } else {
            EXPECT_FALSE(printed.contains("were left out")) << printed.right(2000).toStdString();
        }
        const auto kept = read(saved);
        ASSERT_TRUE(kept);
        const PropertyList* list = kept->find("VELM4graphicsList");
        ASSERT_TRUE(list && list->array() && list->array()->size() == 1u);
        const PropertyList* text = list->array()->at(0).find("Text");
        ASSERT_TRUE(text && text->find("String") && text->find("Runs"));
        EXPECT_EQ(text->find("String")->text()->size(), std::size_t(c.characters));
        EXPECT_EQ(text->find("Runs")->array()->size(), std::size_t(std::min(c.characters, c.runs)));
        EXPECT_LT(childrenPeakMB(), kPeakMB);
    }
}

// Binary notes of 5 and 10 MB whose graphics list refers millions of times
// to one graphic: the read stops building past its memory and says so.
TEST_F(BrainNoteHost, BinaryNotesOfSharedObjectsOpenWithinTheirMemory)
{
    for (const quint32 count : {5u << 20, 10u << 20}) {
        SCOPED_TRACE(count);
        const QString note = write("shared.brainnote", sharedObjectsNote(count));
        ASSERT_FALSE(note.isEmpty());
        const QString printed = run(5.0, {"--open", note});
        EXPECT_TRUE(printed.contains("Brain Note opened: ")) << printed.right(2000).toStdString();
        EXPECT_TRUE(printed.contains("values that would take the note past the 256 MB it may take in memory"))
            << printed.right(2000).toStdString();
        EXPECT_TRUE(printed.contains("graphics beyond the first 65536")) << printed.right(2000).toStdString();
        EXPECT_LT(childrenPeakMB(), kPeakMB);
    }
}

// A 30 MB text note of fifteen million small values and a 45 MB note of a
// million one-line graphics.
TEST_F(BrainNoteHost, TextNotesOfManySmallValuesOpenWithinTheirMemory)
{
    QByteArray values = "\tVELM4Extra = (";
    values.reserve(31 << 20);
    for (int i = 0; i < 15'000'000; ++i)
        values += "a,";
    values += "a);\n";
    QByteArray lines;
    lines.reserve(46 << 20);
    for (int i = 0; i < 1'000'000; ++i)
        lines += "{Class = Rectangle; Bounds = \"{{1, 2}, {3, 4}}\";},\n";
    lines.chop(2);
    const struct {
        QByteArray note;
        const char* told;
    } cases[] = {
        {noteWithGraphics("{Class = Rectangle; Bounds = \"{{10, 20}, {30, 40}}\";}", values), nullptr},
        {noteWithGraphics(lines), "graphics beyond the first 65536"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note.size());
        const QString note = write("many.brainnote", c.note);
        ASSERT_FALSE(note.isEmpty());
        const QString printed = run(5.0, {"--open", note});
        EXPECT_TRUE(printed.contains("Brain Note opened: ")) << printed.right(2000).toStdString();
        EXPECT_TRUE(printed.contains("values that would take the note past the 256 MB it may take in memory"))
            << printed.right(2000).toStdString();
        if (c.told) {
            EXPECT_TRUE(printed.contains(QLatin1String(c.told))) << printed.right(2000).toStdString();
        }
        EXPECT_LT(childrenPeakMB(), kPeakMB);
    }
}

// --save-document onto a link that leads nowhere: the note takes the link's
// place, and nothing is written where the link pointed.
TEST_F(BrainNoteHost, ASaveOntoADanglingLinkReplacesTheLink)
{
    const QString outside = dir_.filePath("outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    const QString link = dir_.filePath("linked.brainnote");
    ASSERT_EQ(::symlink((outside + "/stolen.brainnote").toLocal8Bit().constData(), link.toLocal8Bit().constData()), 0);
    const QString printed = run(1.0, {"--open", kNotes + "recording-1623.brainnote", "--save-document", link});
    EXPECT_TRUE(printed.contains("Brain Note saved: " + link)) << printed.right(2000).toStdString();
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo(link).isFile());
    EXPECT_TRUE(QDir(outside).isEmpty());
    const auto note = read(link);
    ASSERT_TRUE(note);
    EXPECT_EQ(dataField(*note, 9), "1623");
}

// A note opened through the user's link to a file elsewhere, drawn in and
// saved with Brain Note > Save: the file the link leads to takes the
// drawing and keeps its mode, the link stays; a new run reads the drawing
// through either name.
TEST_F(BrainNoteHost, ANoteOpenedThroughALinkIsSavedIntoTheFileItLeadsTo)
{
    const QString real = dir_.filePath("real/target.brainnote"), link = dir_.filePath("notes/link.brainnote");
    ASSERT_TRUE(QDir().mkpath(dir_.filePath("real")) && QDir().mkpath(dir_.filePath("notes")));
    ASSERT_TRUE(QFile::copy(kNotes + "recording-1623.brainnote", real));
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0644), 0);
    ASSERT_TRUE(QFile::link(real, link));
    const QString printed = run(3.0, {"--open", link, "--menu", "Brain Note/Tool Palette@0.5", "--control",
                                      "Tools/boxTool@0.8", "--control", "link/graphicView=drag:200,200,380,320@1.2",
                                      "--menu", "Brain Note/Save@2"});
    EXPECT_TRUE(printed.contains("Brain Note opened: " + link)) << printed.right(2000).toStdString();
    // The menu's Save over the note's own file says so, as every other save does.
    EXPECT_TRUE(printed.contains("Brain Note saved: " + link)) << printed.right(2000).toStdString();
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), real);
    EXPECT_EQ(QDir(dir_.filePath("notes")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{"link.brainnote"});
    EXPECT_EQ(QDir(dir_.filePath("real")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{"target.brainnote"});
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    for (const QString& name : {link, real}) {
        SCOPED_TRACE(name.toStdString());
        const QString again = dir_.filePath("again.brainnote");
        QFile::remove(again);
        run(1.0, {"--open", name, "--save-document", again});
        const auto note = read(again);
        ASSERT_TRUE(note);
        EXPECT_EQ(dataField(*note, 9), "1623");
        const PropertyList* graphics = note->find("VELM4graphicsList");
        ASSERT_TRUE(graphics && graphics->array());
        bool drawn = false;
        for (const PropertyList& g : *graphics->array())
            drawn = drawn || (g.find("Bounds") && g.find("Bounds")->text() &&
                              *g.find("Bounds")->text() == "{{200, 200}, {180, 120}}");
        EXPECT_TRUE(drawn) << "the box drawn in the first run is not in the note";
    }
}

namespace {

// A binary note whose one picture holds `blob` bytes, written piece by piece.
bool writeBinaryNoteWithBlob(const QString& path, qint64 blob)
{
    const auto text = [](const QByteArray& s) {
        return (s.size() < 15 ? QByteArray(1, char(0x50 | s.size())) : QByteArray("\x5f\x10", 2) + char(s.size())) + s;
    };
    const auto be = [](quint64 v, int bytes) {
        QByteArray out;
        for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
            out += char((v >> shift) & 0xff);
        return out;
    };
    // 0 root {1: 2}, 2 list (3), 3 {4: 5, 6: 7, 8: 9}, 9 the picture's bytes.
    QList<QByteArray> objects;
    objects << QByteArray("\xd1\x01\x02", 3) << text("VELM4graphicsList") << QByteArray("\xa1\x03", 2)
            << QByteArray("\xd3\x04\x06\x08\x05\x07\x09", 7) << text("Class") << text("Image") << text("Bounds")
            << text("{{0, 0}, {20, 20}}") << text("Image") << QByteArray("\x4f\x13", 2) + be(quint64(blob), 8);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QList<quint64> offsets;
    quint64 at = 8;
    out.write("bplist00");
    for (const QByteArray& o : objects) {
        offsets << at;
        out.write(o);
        at += quint64(o.size());
    }
    const QByteArray zeros(1 << 20, '\0');
    for (qint64 left = blob; left > 0; left -= zeros.size())
        if (out.write(zeros.constData(), std::min<qint64>(left, zeros.size())) < 0)
            return false;
    at += quint64(blob);
    QByteArray table;
    for (quint64 o : offsets)
        table += be(o, 8);
    QByteArray trailer(32, '\0');
    trailer[6] = 8; // offset size
    trailer[7] = 1; // reference size
    trailer.replace(8, 8, be(quint64(objects.size()), 8));
    trailer.replace(24, 8, be(at, 8));
    return out.write(table + trailer) == table.size() + trailer.size();
}

// One text of `runs` one-character runs, run i in the font `font(i)`.
QByteArray textInFonts(int runs, const std::function<QByteArray(int)>& font)
{
    QByteArrayList list;
    for (int i = 0; i < runs; ++i)
        list << "{Location = " + QByteArray::number(i) + "; Length = 1; Font = \"" + font(i) + "\"; Size = 12.00;}";
    return "{Class = TextArea; Bounds = \"{{10, 20}, {400, 300}}\"; Text = {String = \"" + QByteArray(runs, 'x') +
           "\"; Runs = (" + list.join(",") + ");};}";
}

} // namespace

// Notes whose texts name tens of thousands of fonts or fonts of names
// kilobytes long, and a binary note with one picture of 155 MB: each opens
// within its memory, and says what it left out. A binary note of 400 MB,
// more than a note's tree holds, is refused before it is read.
TEST_F(BrainNoteHost, NotesOfManyFontsLongNamesAndLargeBlobsOpenWithinTheirMemory)
{
    const auto numbered = [](int i) { return "Font" + QByteArray::number(10000000 + i); };
    const struct {
        const char* name;
        std::function<bool(const QString&)> write;
        const char* told;
    } cases[] = {
        {"60000 fonts",
         [&](const QString& p) {
             QFile f(p);
             return f.open(QIODevice::WriteOnly) && f.write(noteWithGraphics(textInFonts(60000, numbered))) > 0;
         },
         "59744 formatting runs beyond the 256 formats a text or the 256 font families a note keeps"},
        {"16000 names of 2.4 KB",
         [&](const QString& p) {
             QFile f(p);
             return f.open(QIODevice::WriteOnly) &&
                    f.write(noteWithGraphics(textInFonts(16000, [](int i) { return QByteArray::number(i).repeated(2400 / 5); }))) > 0;
         },
         "16000 font names longer than the 256 characters of any font"},
        {"5000 names of 20 KB",
         [&](const QString& p) {
             QFile f(p);
             return f.open(QIODevice::WriteOnly) &&
                    f.write(noteWithGraphics(textInFonts(5000, [](int i) { return QByteArray::number(10000 + i).repeated(4000); }))) > 0;
         },
         "5000 font names longer than the 256 characters of any font"},
        {"a picture of 155 MB that no decoder reads",
         [](const QString& p) { return writeBinaryNoteWithBlob(p, qint64(155) << 20); },
         "a picture whose bytes no decoder reads"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString note = dir_.filePath("shape.brainnote");
        ASSERT_TRUE(c.write(note));
        const QString printed = run(3.0, {"--open", note});
        EXPECT_TRUE(printed.contains("Brain Note opened: ")) << printed.right(2000).toStdString();
        EXPECT_TRUE(printed.contains(QLatin1String(c.told))) << printed.right(2000).toStdString();
        EXPECT_LT(childrenPeakMB(), kPeakMB);
        QFile::remove(note);
    }
    const QString note = dir_.filePath("blob.brainnote");
    ASSERT_TRUE(writeBinaryNoteWithBlob(note, qint64(400) << 20));
    const velmtest::HostRun refused = runHost(bundleArgs(kComposition) + deviceArgs(3.0) +
                                    QStringList{"--no-window", "--set", "studio.inputPortON=false", "--open", note});
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_TRUE(refused.err.contains("is too large (419430")) << refused.err.toStdString();
    EXPECT_FALSE(refused.out.contains("Brain Note opened: "));
    EXPECT_LT(childrenPeakMB(), kPeakMB);
    QFile::remove(note);
}

namespace {

// Words of one to nine letters, a space after each, `characters` in all;
// now and then a run of `run` letters without a break, or a line break.
std::string wordsOf(std::size_t characters, std::mt19937& random, std::size_t run = 0)
{
    std::string s;
    s.reserve(characters + run + 16);
    while (s.size() < characters) {
        const unsigned pick = random() % 1000;
        if (run > 0 && pick == 0) {
            s.append(run, char('A' + random() % 26));
        } else if (pick < 3) {
            s += '\n';
            continue;
        } else {
            for (unsigned i = 1 + random() % 9; i > 0; --i)
                s += char('a' + random() % 26);
        }
        s += ' ';
    }
    s.resize(characters);
    return s;
}

// A text graphic as this program writes it.
PropertyList textGraphic(int x, int y, int width, int height, std::string string)
{
    const std::size_t length = string.size();
    PropertyList::Dictionary run{{"Bold", PropertyList("NO")},      {"Color", PropertyList("0 0 0 1")},
                                 {"Font", PropertyList("Sans")},    {"Italic", PropertyList("NO")},
                                 {"Location", PropertyList("0")},   {"Length", PropertyList(std::to_string(length))},
                                 {"Size", PropertyList("12")}};
    PropertyList::Dictionary text{{"String", PropertyList(std::move(string))}};
    if (length > 0)
        text["Runs"] = PropertyList(PropertyList::Array{PropertyList(std::move(run))});
    return PropertyList(PropertyList::Dictionary{
        {"Bounds", PropertyList("{{" + std::to_string(x) + ", " + std::to_string(y) + "}, {" + std::to_string(width) +
                                ", " + std::to_string(height) + "}}")},
        {"Class", PropertyList("TextArea")},
        {"DrawsFill", PropertyList("NO")},
        {"DrawsStroke", PropertyList("NO")},
        {"Text", PropertyList(std::move(text))}});
}

} // namespace

// Notes of long texts as a user writes them, each opened by velmhost and
// saved over its file with Brain Note > Save, then opened by another
// velmhost, a new process, and saved elsewhere: 65536 texts of 32
// characters, one text of 1 MB, and generated notes (texts of 0 to 4 MB,
// runs of thousands of letters without a break, line breaks, many small
// texts). Nothing is left out, both saves hold every graphic as the note
// did, value for value, and each run stays within a note's memory.
TEST_F(BrainNoteHost, NotesOfLongTextsComeBackWholeThroughSavesInNewProcesses)
{
    const auto original = read(kNotes + "hostile-image.brainnote");
    ASSERT_TRUE(original);
    const auto noteOf = [&](PropertyList::Array graphics) {
        PropertyList note = *original;
        (*note.dictionary())["VELM4graphicsList"] = PropertyList(std::move(graphics));
        return note;
    };
    struct Case {
        std::string name;
        std::function<PropertyList()> make;
    };
    std::vector<Case> cases = {
        {"65536 texts of 32 characters",
         [&] {
             std::mt19937 random(1);
             PropertyList::Array graphics;
             for (int i = 0; i < 65536; ++i) // side by side, most beyond the page
                 graphics.push_back(textGraphic(20 + i % 128 * 210, 20 + i / 128 * 20, 200, 15, wordsOf(32, random)));
             return noteOf(std::move(graphics));
         }},
        {"one text of 1 MB",
         [&] {
             std::mt19937 random(2);
             return noteOf({textGraphic(20, 20, 500, 700, wordsOf(std::size_t(1) << 20, random))});
         }},
    };
    for (unsigned seed = 11; seed <= 13; ++seed)
        cases.push_back({"generated, seed " + std::to_string(seed), [&, seed] {
                             std::mt19937 random(seed);
                             PropertyList::Array graphics;
                             std::size_t characters = 0;
                             // A few long texts, one of them of up to 4 MB, in boxes of any width.
                             for (int i = 0; i < 3; ++i) {
                                 const std::size_t size = i == 0 ? random() % (std::size_t(4) << 20)
                                                                 : random() % (std::size_t(1) << 20);
                                 const std::size_t run = random() % 3 == 0 ? 0 : 1000 + random() % 50000;
                                 characters += size;
                                 graphics.push_back(textGraphic(20 + 150 * i, 20, 10 + int(random() % 500),
                                                                15 + int(random() % 700), wordsOf(size, random, run)));
                             }
                             // Many small ones, empty ones among them.
                             for (int i = 0, n = int(random() % 20000); i < n; ++i)
                                 graphics.push_back(textGraphic(20 + i % 128 * 210, 800 + i / 128 * 20, 200, 15,
                                                                wordsOf(random() % 40, random)));
                             EXPECT_LT(characters, std::size_t(8) << 20);
                             return noteOf(std::move(graphics));
                         }});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PropertyList made = c.make();
        const QString note = write("long.brainnote", QByteArray::fromStdString(platform::foundation::propertyListText(made)));
        ASSERT_FALSE(note.isEmpty());
        const QString printed = run(2.0, {"--open", note, "--menu", "Brain Note/Save@1"});
        EXPECT_TRUE(printed.contains("Brain Note saved: " + note)) << printed.right(2000).toStdString();
        EXPECT_FALSE(printed.contains("left out")) << printed.right(2000).toStdString();
        const QString again = dir_.filePath("long-again.brainnote");
        const QString reopened = run(2.0, {"--open", note, "--save-document", again});
        EXPECT_FALSE(reopened.contains("left out")) << reopened.right(2000).toStdString();
        for (const QString& path : {note, again}) {
            const auto saved = read(path);
            ASSERT_TRUE(saved) << path.toStdString();
            const PropertyList* graphics = saved->find("VELM4graphicsList");
            ASSERT_TRUE(graphics && graphics->array()) << path.toStdString();
            const PropertyList::Array& want = *made.find("VELM4graphicsList")->array();
            ASSERT_EQ(graphics->array()->size(), want.size()) << path.toStdString();
            for (std::size_t i = 0; i < want.size(); ++i)
                ASSERT_EQ(graphics->array()->at(i), want[i]) << path.toStdString() << ", graphic " << i;
        }
        EXPECT_LT(childrenPeakMB(), kPeakMB);
    }
}

// A note that opened without part of its file is never saved over it:
// Brain Note > Save says so and asks for a new name (the save panel), or
// cancels; the original stays as it was.
TEST_F(BrainNoteHost, ANoteThatOpenedCutIsNeverSavedOver)
{
    const QByteArray original = noteWithGraphics(
        "{Class = Rectangle; Bounds = \"{{10, 20}, {30, 40}}\"; DrawsStroke = YES; StrokeLineWidth = 1000000.00;},"
        "{Class = Rectangle; Bounds = \"{{50, 60}, {30, 40}}\"; DrawsStroke = YES; StrokeLineWidth = 2.00;}");
    const struct {
        const char* reply; // to the question
        bool savedElsewhere;
    } cases[] = {{"alternate", false}, {"default", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        const QString note = write("cut.brainnote", original);
        ASSERT_FALSE(note.isEmpty());
        const QString elsewhere = dir_.filePath("elsewhere.brainnote");
        QFile::remove(elsewhere);
        env_.insert("VELM4_ALERT_REPLY", c.reply);
        QStringList args{"--open", note, "--menu", "Brain Note/Save@1.5"};
        if (c.savedElsewhere) // the save panel is up: a name and Return
            args << "--control" << "Save Brain Note/fileNameEdit=" + elsewhere + "@2.5" << "--control"
                 << "Save Brain Note/fileNameEdit=key:Return@3";
        const QString printed = run(4.0, args);
        env_.remove("VELM4_ALERT_REPLY");
        EXPECT_TRUE(printed.contains("\u201ccut.brainnote\u201d opened without graphics."))
            << printed.right(2000).toStdString();
        QFile kept(note);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), original);
        EXPECT_EQ(QFile::exists(elsewhere), c.savedElsewhere);
        if (c.savedElsewhere) {
            const auto saved = read(elsewhere);
            ASSERT_TRUE(saved);
            ASSERT_TRUE(saved->find("VELM4graphicsList"));
            EXPECT_EQ(saved->find("VELM4graphicsList")->array()->size(), 1u);
        }
    }
}
