// Brain Note files through velmhost as a user meets them: opened with --open,
// played, saved with --save-document and read again.
#include "platform/foundation/PropertyList.h"
#include "tests/support/HostOnDevice.h"
#include "tests/support/MediaFixtures.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <string>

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
    EXPECT_TRUE(out.contains("Some graphics of this Brain Note were left out.")) << out.toStdString();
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
