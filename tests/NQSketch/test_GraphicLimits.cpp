// Brain Notes from anywhere: what a file's drawing may cost to load, keep
// and draw is bounded, what goes beyond is left out and told, and a note
// that names a server and user is written for its owner only.
#include "NQSketch/BrainNoteWiring.h"
#include "NQSketch/DocumentModel/BrainNoteSaveFlags.h"
#include "NQSketch/DocumentModel/GraphicValues.h"
#include "NQSketch/DocumentModel/VELM4DrawDocument.h"
#include "NQSketch/DocumentModel/VELM4Image.h"
#include "NQSketch/DocumentModel/VELM4TextArea.h"
#include "platform/appkit/Alert.h"
#include "studio/shell/VELM4DrawAppDelegate.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

using namespace studio;
using platform::foundation::PropertyList;

namespace {

std::string box(const std::string& cls, const std::string& bounds, const std::string& width)
{
    return "{Class = " + cls + "; Bounds = \"" + bounds +
           "\"; DrawsFill = YES; FillColor = \"1 0 0 1\"; DrawsStroke = YES; StrokeColor = \"0 0 0 1\"; "
           "StrokeLineWidth = " + width + ";}";
}

std::string text(int characters)
{
    return "{Class = TextArea; Bounds = \"{{10, 10}, {300, 200}}\"; Text = {String = \"" +
           std::string(std::size_t(characters), 'W') + "\"; Runs = ();};}";
}

// A flat picture: tens of megabytes decoded from a few kilobytes.
std::string picture(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return "{Class = Image; Bounds = \"{{0, 0}, {" + std::to_string(side) + ", " + std::to_string(side) +
           "}}\"; FlippedVertically = YES; Image = <" + png.toHex().toStdString() + ">;}";
}

struct Loaded {
    std::vector<GraphicPtr> graphics;
    GraphicLoadReport report;
};

Loaded load(const std::vector<std::string>& entries)
{
    std::string note = "{VELM4graphicsList = (";
    for (std::size_t i = 0; i < entries.size(); ++i)
        note += (i ? ", " : "") + entries[i];
    note += ");}";
    Loaded out;
    const auto dict = VELM4DrawDocument::drawDocumentDictionaryFromData(QByteArray::fromStdString(note));
    EXPECT_TRUE(dict);
    if (dict)
        out.graphics = VELM4DrawDocument::graphicsFromDrawDocumentDictionary(*dict, &out.report);
    return out;
}

// A device that keeps the reach of every outline it is asked to draw.
class ReachRecorder : public QPaintEngine {
public:
    QRectF reach;
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPolygon(const QPointF* points, int n, PolygonDrawMode) override
    {
        const QRectF r = QPolygonF(QList<QPointF>(points, points + n)).boundingRect();
        reach = reach.isNull() ? r : reach.united(r);
    }
    void drawPath(const QPainterPath& path) override
    {
        const double w = painter()->pen().style() == Qt::NoPen ? 0.0 : painter()->pen().widthF();
        const QRectF r = painter()->transform().mapRect(path.boundingRect()).adjusted(-w, -w, w, w);
        reach = reach.isNull() ? r : reach.united(r);
    }
    Type type() const override { return User; }
};

class RecordingDevice : public QPaintDevice {
public:
    ReachRecorder engine;
    QPaintEngine* paintEngine() const override { return const_cast<ReachRecorder*>(&engine); }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: case PdmHeight: return 100;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 72;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 0;
        }
    }
};

} // namespace

// Each graphic whose drawing a file could make endless is left out with the
// reason; its neighbours load, and ordinary widths and sizes are untouched.
TEST(GraphicLimits, EachGraphicBeyondWhatDrawingMayCostIsLeftOutWithItsReason)
{
    const struct {
        std::string entry;
        const char* reason; // null: kept
    } cases[] = {
        {box("Rectangle", "{{10, 20}, {30, 40}}", "1000000.00"), "a graphic with a line 1000000 points wide"},
        {box("Circle", "{{-1000000, -1000000}, {2000000, 2000000}}", "1.00"),
         "a graphic with bounds of 2000000 x 2000000 points at -1000000, -1000000"},
        {box("Line", "{{40000, 0}, {10, 10}}", "1.00"), "a graphic with bounds of 10 x 10 points at 40000, 0"},
        {text(kMaxTextCharacters + 1), "a text beyond the 16777216 characters a note holds"},
        {box("Rectangle", "{{10, 20}, {30, 40}}", "1000.00"), nullptr},
        {box("Line", "{{-16000, -16000}, {32000, 32000}}", "10.00"), nullptr},
        {text(100), nullptr},
    };
    for (const auto& c : cases) {
        const Loaded l = load({box("Rectangle", "{{1, 2}, {3, 4}}", "1.00"), c.entry});
        if (!c.reason) {
            EXPECT_EQ(l.graphics.size(), 2u) << c.entry.substr(0, 120);
            EXPECT_TRUE(l.report.leftOut.isEmpty()) << l.report.leftOut.join(", ").toStdString();
            continue;
        }
        ASSERT_EQ(l.graphics.size(), 1u) << c.reason;
        EXPECT_EQ(l.graphics[0]->bounds(), QRectF(1, 2, 3, 4));
        EXPECT_EQ(l.report.leftOut, QStringList{QString::fromLatin1(c.reason)});
    }
    // Set by hand (inspector, scripts) a width is held at the ceiling.
    GraphicPtr g = VELM4Graphic::graphicOfClass(QStringLiteral("Rectangle"));
    g->setStrokeLineWidth(1e6f);
    EXPECT_EQ(g->strokeLineWidth(), float(kMaxStrokeLineWidth));
}

// A whole drawing has ceilings too: the number of graphics, how often they
// cover the page over, all texts and all decoded pictures together.
TEST(GraphicLimits, ADrawingsCountCoverageTextsAndPicturesHaveCeilings)
{
    const QSizeF page = VELM4DrawDocument::defaultDocumentSize();
    const std::string pageBox = box("Rectangle",
                                    "{{0, 0}, {" + std::to_string(int(page.width())) + ", " +
                                        std::to_string(int(page.height())) + "}}",
                                    "0.00");
    const struct {
        std::vector<std::string> entries;
        std::size_t kept;
        QString reason;
    } cases[] = {
        {std::vector<std::string>(kMaxGraphics + 10, box("Rectangle", "{{1, 2}, {3, 4}}", "1.00")),
         std::size_t(kMaxGraphics), QStringLiteral("graphics beyond the first 65536")},
        {std::vector<std::string>(300, pageBox), std::size_t(kMaxCoveredPages),
         QStringLiteral("graphics covering the page more than 256 times over")},
        {std::vector<std::string>(3, text(kMaxTextCharacters / 2 + 1)), 1,
         QStringLiteral("a text beyond the %1 characters a note holds").arg(kMaxTextCharacters)},
        {std::vector<std::string>(3, picture(4096)), std::size_t(kMaxPictureBytes / (qint64(4096) * 4096 * 4)),
         QStringLiteral("an image beyond the 160 MB of pictures a note holds")},
    };
    for (const auto& c : cases) {
        const Loaded l = load(c.entries);
        EXPECT_EQ(l.graphics.size(), c.kept) << c.reason.toStdString();
        EXPECT_EQ(qsizetype(l.report.leftOut.size()), qsizetype(c.entries.size() - c.kept));
        EXPECT_TRUE(l.report.leftOut.isEmpty() || l.report.leftOut.front() == c.reason)
            << l.report.leftOut.front().toStdString();
        EXPECT_LE(l.report.pictureBytes, kMaxPictureBytes);
    }
}

// A note at the most texts it holds, as the program saves it, opens whole:
// its file is read within the memory a note may take. Written a graphic at a
// time, it is what the whole tree writes (shown on a few graphics: the tree
// of the most texts would cost as much again as the rest of the test).
TEST(GraphicLimits, ANoteSavedAtTheMostTextsOpensWhole)
{
    const auto textAt = [](int i) {
        return "{Class = TextArea; Bounds = \"{{" + std::to_string(20 + i % 50 * 10) + ", " +
               std::to_string(20 + i / 50 % 70 * 10) +
               "}, {10, 15}}\"; Text = {String = W; Runs = ({Location = 0; Length = 1; Font = Sans; "
               "Size = 12; Color = \"0 0 0 1\";});};}";
    };
    VELM4DrawDocument doc;
    {
        const Loaded few = load({textAt(0), box("Rectangle", "{{1, 2}, {3, 4}}", "1.00"), textAt(51),
                                 box("Circle", "{{5, 6}, {7, 8}}", "2.00")});
        ASSERT_EQ(few.graphics.size(), 4u);
        EXPECT_EQ(doc.drawDocumentDataForGraphics(few.graphics),
                  QByteArray::fromStdString(platform::foundation::propertyListText(
                      PropertyList(doc.drawDocumentDictionaryForGraphics(few.graphics)))));
    }
    std::vector<std::string> entries;
    entries.reserve(kMaxGraphics);
    for (int i = 0; i < kMaxGraphics; ++i)
        entries.push_back(textAt(i));
    const Loaded made = load(entries);
    ASSERT_EQ(made.graphics.size(), std::size_t(kMaxGraphics));
    const QByteArray saved = doc.drawDocumentDataForGraphics(made.graphics);

    QStringList leftOut;
    const auto dict = VELM4DrawDocument::drawDocumentDictionaryFromData(saved, nullptr, &leftOut);
    ASSERT_TRUE(dict);
    EXPECT_EQ(leftOut, QStringList());
    GraphicLoadReport report;
    const auto back = VELM4DrawDocument::graphicsFromDrawDocumentDictionary(*dict, &report);
    EXPECT_EQ(back.size(), std::size_t(kMaxGraphics));
    EXPECT_EQ(report.leftOut, QStringList());
    EXPECT_EQ(report.textCharacters, kMaxGraphics);
}

// A text a note holds that lays out taller than millions of pixels (each
// character of size 1000 on a line of its own) is measured and drawn, kept
// as read and as set: its layout once held the window for minutes.
TEST(GraphicLimits, ATextLaidOutTallerThanAnyBoxIsMeasuredAndDrawn)
{
    const std::string tall = "{Class = TextArea; Bounds = \"{{0, 0}, {2000, 3000}}\"; Text = {String = \"" +
                             std::string(6000, 'W') +
                             "\"; Runs = ({Location = 0; Length = 6000; Font = Sans; Size = 1000;});};}";
    const Loaded l = load({tall});
    ASSERT_EQ(l.graphics.size(), 1u);
    auto* read = dynamic_cast<VELM4TextArea*>(l.graphics[0].get());
    ASSERT_NE(read, nullptr);
    auto set = VELM4Graphic::make<VELM4TextArea>();
    set->setBounds({0, 0, 2000, 3000});
    set->setContents(read->contents());
    for (VELM4TextArea* text : {read, set.get()}) {
        EXPECT_EQ(text->characterCount(), 6000);
        QImage image(2000, 1600, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        text->drawInView(p, nullptr, false);
        p.end();
        QImage white(image.size(), QImage::Format_RGB32);
        white.fill(Qt::white);
        EXPECT_NE(image, white); // the first W
        EXPECT_GT(text->requiredSize(2000).height(), 1000.0);
    }
}

// A value no decoder reads is named as kept unread, not left out: its
// graphic keeps it as the file held it for the next save.
TEST(GraphicLimits, ValuesNoDecoderReadsAreNamedAsKeptUnread)
{
    const struct {
        std::string entry;
        const char* reason;
        const char* kind;
    } cases[] = {
        {"{Class = Image; Bounds = \"{{0, 0}, {40, 30}}\"; Image = <00010203 04050607>;}",
         "a picture whose bytes no decoder reads", "pictures"},
        {"{Class = TextArea; Bounds = \"{{0, 0}, {40, 30}}\"; Text = <0badc0de>;}",
         "a text whose stored form could not be read", "texts"},
        {"{Class = Rectangle; Bounds = \"{{0, 0}, {40, 30}}\"; FillColor = \"sea green\";}",
         "a colour that could not be read (the default colour is drawn)", "colours"},
    };
    for (const auto& c : cases) {
        const Loaded l = load({box("Rectangle", "{{1, 2}, {3, 4}}", "1.00"), c.entry, c.entry});
        EXPECT_EQ(l.graphics.size(), 3u) << c.reason;
        EXPECT_EQ(l.report.leftOut, QStringList());
        EXPECT_EQ(l.report.keptUnread, QStringList(2, QString::fromLatin1(c.reason)));
        EXPECT_EQ(VELM4DrawDocument::leftOutKinds(l.report.keptUnread), QString::fromLatin1(c.kind));
    }
}

// An entry or value no reader reads is never lost without a word: the open
// names it (without the picture and line limits, which did not cut it) and
// Save asks before the file is written without it. A value no decoder reads
// in a graphic the open made is kept: named as such, and saved back over
// the file as it was.
TEST(GraphicLimits, EntriesAndValuesNoReaderReadsAreNamedAndSaveAsks)
{
    const std::string good = box("Rectangle", "{{1, 2}, {3, 4}}", "1.00");
    const char* const notGraphic = "an entry of the graphics list that is not a graphic";
    const char* const noBounds = "a graphic whose bounds could not be read";
    const struct {
        const char* name;
        std::string entry;
        const char* reason;
        const char* kind;
        std::size_t kept;
    } cases[] = {
        {"a text", "\"a note to self\"", notGraphic, "graphics", 1},
        {"a number", "42", notGraphic, "graphics", 1},
        {"a list", "({Class = Rectangle; Bounds = \"{{1, 2}, {3, 4}}\";})", notGraphic, "graphics", 1},
        {"data", "<00112233>", notGraphic, "graphics", 1},
        {"no class", "{Bounds = \"{{1, 2}, {3, 4}}\"; DrawsFill = YES;}", "a graphic that names no class", "graphics", 1},
        {"a class given as a list", "{Class = (Rectangle); Bounds = \"{{1, 2}, {3, 4}}\";}",
         "a graphic that names no class", "graphics", 1},
        {"a class no reader knows", "{Class = Hexagon; Bounds = \"{{1, 2}, {3, 4}}\";}",
         "a graphic of a class no reader knows", "graphics", 1},
        {"bounds that do not read", box("Rectangle", "wide and tall", "1.00"), noBounds, "graphics", 1},
        {"bounds given as data", "{Class = Circle; Bounds = <0102>;}", noBounds, "graphics", 1},
        {"a run colour that does not read",
         "{Class = TextArea; Bounds = \"{{0, 0}, {90, 30}}\"; Text = {String = Hi; Runs = ({Location = 0; "
         "Length = 2; Color = \"sea green\";});};}",
         "a colour that could not be read (the default colour is drawn)", "colours", 2},
        {"a run colour given as a list",
         "{Class = TextArea; Bounds = \"{{0, 0}, {90, 30}}\"; Text = {String = Hi; Runs = ({Location = 0; "
         "Length = 2; Color = (1, 0, 0);});};}",
         "a colour that could not be read (the default colour is drawn)", "colours", 2},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int savedOpened = applicationisOpened.load();
    applicationisOpened = 1; // no application start-up in this process
    // Save's question is answered Cancel.
    platform::appkit::setAlertRecordMode(true, platform::appkit::AlertAlternateReturn);
    auto& docs = brainNoteDocuments();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("cut.brainnote"));
        const QByteArray bytes = QByteArray::fromStdString("{VELM4graphicsList = (" + good + ", " + c.entry + ");}");
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        out.close();
        platform::appkit::clearRecordedAlerts();
        void* doc = docs.openDocumentWithContentsOfFile(path);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(static_cast<VELM4DrawDocument*>(doc)->graphics().size(), c.kept);
        auto alerts = platform::appkit::recordedAlerts();
        ASSERT_EQ(alerts.size(), 1u);
        if (c.kept == 2) {
            EXPECT_EQ(alerts[0].title, QStringLiteral("This Brain Note holds values this program does not read."));
            EXPECT_EQ(alerts[0].message, QStringLiteral("Kept as the file holds them, and saved back so: %1.").arg(c.reason));
            EXPECT_EQ(docs.leftOutOf(doc), QString());
            platform::appkit::clearRecordedAlerts();
            EXPECT_TRUE(docs.saveDocument(doc));
            EXPECT_TRUE(platform::appkit::recordedAlerts().empty());
            QFile in(path);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            const auto back = platform::foundation::parsePropertyList(in.readAll().toStdString());
            const auto entry = platform::foundation::parsePropertyList(c.entry);
            ASSERT_TRUE(back && entry);
            EXPECT_EQ((*back->find("VELM4graphicsList")->array())[1], *entry);
            docs.type().close(doc);
            continue;
        }
        EXPECT_EQ(alerts[0].title, QStringLiteral("Some %1 of this Brain Note were left out.").arg(c.kind));
        EXPECT_EQ(alerts[0].message, QStringLiteral("Left out: %1.").arg(c.reason));
        EXPECT_EQ(docs.leftOutOf(doc), QString::fromLatin1(c.kind));
        platform::appkit::clearRecordedAlerts();
        EXPECT_FALSE(docs.saveDocument(doc));
        alerts = platform::appkit::recordedAlerts();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].title, QStringLiteral("This Brain Note opened without part of its file"));
        QFile in(path);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        EXPECT_EQ(in.readAll(), bytes);
        docs.type().close(doc);
    }
    platform::appkit::setAlertRecordMode(false);
    applicationisOpened = savedOpened;
}

// Thousands of refusals make one short alert: each reason once, with its count.
TEST(GraphicLimits, TheAlertTellsEachReasonOnceWithItsCount)
{
    platform::appkit::setAlertRecordMode(true);
    platform::appkit::clearRecordedAlerts();
    QStringList leftOut;
    for (int i = 0; i < 5000; ++i)
        leftOut << QStringLiteral("a graphic with a line 1000000 points wide");
    for (int i = 0; i < 10; ++i)
        leftOut << QStringLiteral("a graphic with bounds of %1 x 1 points at 0, 0").arg(40000 + i);
    VELM4DrawDocument::reportLeftOutGraphics(leftOut);
    const auto alerts = platform::appkit::recordedAlerts();
    platform::appkit::setAlertRecordMode(false);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, QStringLiteral("Some graphics of this Brain Note were left out."));
    EXPECT_TRUE(alerts[0].message.contains(QStringLiteral("a graphic with a line 1000000 points wide (5000 times)")))
        << alerts[0].message.toStdString();
    EXPECT_TRUE(alerts[0].message.contains(QStringLiteral("3 more"))) << alerts[0].message.toStdString();
    EXPECT_LT(alerts[0].message.size(), 1000);
    // The limits that cut them are told.
    EXPECT_TRUE(alerts[0].message.contains(QStringLiteral("(A Brain Note holds pictures of at most 8192 points or "
                                                          "pixels a side and lines of at most 1000 points wide.)")))
        << alerts[0].message.toStdString();
}

// Rasterizing costs what an outline spans: a shape or line reaching far past
// the device reaches the painter cut to what it can draw.
TEST(GraphicLimits, FarReachingOutlinesReachThePainterCutToWhatItCanDraw)
{
    const struct {
        const char* cls;
        QRectF bounds;
        float width;
    } cases[] = {
        {"Rectangle", {10, 20, 30, 40}, 1000},
        {"Circle", {-30000, -30000, 60000, 60000}, 1},
        {"Line", {-30000, -30000, 60000, 60000}, 1000},
        {"Line", {-30000, -30000, 60000, 60000}, 0}, // a hairline
    };
    for (const auto& c : cases) {
        GraphicPtr g = VELM4Graphic::graphicOfClass(QString::fromLatin1(c.cls));
        g->setBounds(c.bounds);
        g->setStrokeLineWidth(c.width);
        g->setDrawsFill(true);
        g->setFillColor(Qt::red);
        RecordingDevice device;
        {
            QPainter p(&device);
            p.setClipRect(g->drawingBounds(), Qt::IntersectClip);
            g->drawInView(p, nullptr, false);
        }
        EXPECT_FALSE(device.engine.reach.isNull()) << c.cls;
        if (c.width > 0) {
            EXPECT_TRUE(QRectF(-10, -10, 120, 120).contains(device.engine.reach))
                << c.cls << " reaches " << device.engine.reach.width() << " x " << device.engine.reach.height();
        }
    }
}

// Cut for a widget drawn inside its window, the outline still covers all of
// the widget: the window's offset is no part of the widget's coordinates.
TEST(GraphicLimits, ACutOutlineStillCoversAWidgetInsideItsWindow)
{
    struct Canvas : QWidget {
        GraphicPtr line = VELM4Graphic::graphicOfClass(QStringLiteral("Line"));
        void paintEvent(QPaintEvent*) override
        {
            QPainter p(this);
            p.fillRect(rect(), Qt::white);
            line->drawInView(p, nullptr, false);
        }
    };
    QWidget window;
    window.resize(300, 300);
    auto* canvas = new Canvas;
    canvas->setParent(&window);
    canvas->setGeometry(100, 100, 150, 150);
    canvas->line->setBounds(QRectF(-16000, -16000, 32000, 32000));
    canvas->line->setStrokeLineWidth(1000); // covers the whole canvas
    canvas->line->setStrokeColor(Qt::black);
    QImage shot(300, 300, QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::white);
    window.render(&shot);
    for (QPoint at : {QPoint(101, 101), QPoint(175, 175), QPoint(248, 248), QPoint(248, 101), QPoint(101, 248)})
        EXPECT_EQ(shot.pixelColor(at), QColor(Qt::black)) << at.x() << ", " << at.y();
}

// Scaled or mirrored copies of pictures share one budget; past it a picture
// is drawn straight, and a copy off screen can be let go.
TEST(GraphicLimits, DrawnCopiesOfPicturesStayWithinTheirBudget)
{
    std::vector<std::shared_ptr<VELM4Image>> pictures;
    QImage canvas(64, 64, QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < 6; ++i) {
        auto image = VELM4Graphic::make<VELM4Image>();
        QImage source(2048, 2048, QImage::Format_RGB32);
        source.fill(Qt::blue);
        image->setImage(source);
        image->setBounds(QRectF(0, 0, 3000, 3000)); // a copy of 36 MB
        image->setFlippedVertically(true);
        canvas.fill(Qt::white);
        QPainter p(&canvas);
        image->drawInView(p, nullptr, false);
        p.end();
        EXPECT_EQ(canvas.pixelColor(32, 32), QColor(Qt::blue)) << i;
        EXPECT_LE(VELM4Image::drawnCopyBytesInAll(), kMaxDrawnCopyBytes);
        pictures.push_back(image);
    }
    EXPECT_GT(VELM4Image::drawnCopyBytesInAll(), 0);
    for (auto& image : pictures)
        image->releaseDrawingCache();
    EXPECT_EQ(VELM4Image::drawnCopyBytesInAll(), 0);
}

// A new note that holds the Internet record names the server and the user: it
// is written readable by its owner alone, through the document commands as
// well; a note the owner made readable by others stays so when saved again.
TEST(PrivateNotes, ANoteWithTheInternetRecordIsWrittenForItsOwnerOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int savedFlag = setInternetSaveX.load();
    const mode_t savedMask = ::umask(022);
    VELM4DrawDocument document;
    for (int flag : {1, 0}) {
        setInternetSaveX = flag;
        const QString path = dir.filePath(QStringLiteral("note%1.brainnote").arg(flag));
        QString error;
        ASSERT_TRUE(brainNoteDocuments().type().write);
        ASSERT_TRUE(brainNoteDocuments().saveDocumentTo(&document, path, &error)) << error.toStdString();
        const bool carries = VELM4DrawDocument::drawDocumentDictionaryFromData(
                                 brainNoteDocuments().type().write(&document))
                                 ->find("VELM4Internet") != nullptr;
        EXPECT_EQ(carries, flag == 1);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, flag ? 0600u : 0644u) << "Internet record " << flag;
    }
    // The owner may share a note: saved again, it keeps the mode it was given.
    const QString shared = dir.filePath(QStringLiteral("note1.brainnote"));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0644), 0);
    setInternetSaveX = 1;
    ASSERT_TRUE(brainNoteDocuments().saveDocumentTo(&document, shared));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(shared).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    brainNoteDocuments().documentClosed(&document);
    ::umask(savedMask);
    setInternetSaveX = savedFlag;
}

namespace {

// A text of `characters` with `runs` one-character runs of alternating
// colours, laid over it again and again.
std::string textWithRuns(int characters, int runs)
{
    std::string out = "{Class = TextArea; Bounds = \"{{10, 10}, {300, 200}}\"; Text = {String = \"" +
                      std::string(std::size_t(characters), 'W') + "\"; Runs = (";
    for (int i = 0; i < runs; ++i)
        out += (i ? ", {Location = " : "{Location = ") + std::to_string(i % characters) + "; Length = 1; Color = \"" +
               (i % 2 ? "1 0 0 1" : "0 0 1 1") + "\";}";
    return out + ");};}";
}

int fragments(const QTextDocument& d)
{
    int n = 0;
    for (QTextBlock b = d.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            ++n;
    return n;
}

} // namespace

// Filling a text sets each run's format in one pass, and a text keeps no
// more runs than characters: hundreds of thousands of runs load at once. A
// text beyond the ceiling is refused before it is built.
TEST(GraphicLimits, ATextsRunsAreBoundByItsCharacters)
{
    const struct {
        std::vector<std::string> entries;
        std::size_t kept;
        int fragments;     // of the last text kept
        QStringList reasons; // told, in order
    } cases[] = {
        {{textWithRuns(60000, 60000)}, 1, 60000, {}},
        {{textWithRuns(65536, 300000)},
         1,
         65536,
         // Runs that do not read are kept for the save, but not 300000 of them.
         {QStringLiteral("a value of a TextArea beyond the 64 MB a note keeps of what no reader reads"),
          QStringLiteral("234464 formatting runs beyond the characters of their text")}},
        {{text(kMaxTextCharacters / 2), text(kMaxTextCharacters / 2 - 1000), textWithRuns(6000, 300000)},
         2,
         1,
         {QStringLiteral("a text beyond the %1 characters a note holds").arg(kMaxTextCharacters)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries.size());
        const Loaded l = load(c.entries);
        ASSERT_EQ(l.graphics.size(), c.kept);
        EXPECT_EQ(l.report.leftOut, c.reasons);
        const auto* area = dynamic_cast<const VELM4TextArea*>(l.graphics.back().get());
        ASSERT_TRUE(area);
        EXPECT_EQ(fragments(area->contents()), c.fragments);
    }
    // Overlapping runs: the later one wins, as it did when set over the others.
    const Loaded l = load({"{Class = TextArea; Bounds = \"{{10, 10}, {300, 200}}\"; Text = {String = \"abcdef\"; Runs = ("
                           "{Location = 0; Length = 6; Color = \"1 0 0 1\";}, {Location = 2; Length = 2; Color = "
                           "\"0 0 1 1\";});};}"});
    ASSERT_EQ(l.graphics.size(), 1u);
    const QTextDocument& d = dynamic_cast<const VELM4TextArea&>(*l.graphics[0]).contents();
    QStringList colours;
    for (auto it = d.begin().begin(); !it.atEnd(); ++it)
        colours << it.fragment().text() + "=" + it.fragment().charFormat().foreground().color().name();
    EXPECT_EQ(colours, (QStringList{"ab=#ff0000", "cd=#0000ff", "ef=#ff0000"}));
}

namespace {

// A text of one-character runs, run i in the font `font(i)`.
std::string textInFonts(int runs, const std::function<std::string(int)>& font)
{
    std::string out = "{Class = TextArea; Bounds = \"{{10, 10}, {300, 200}}\"; Text = {String = \"" +
                      std::string(std::size_t(runs), 'W') + "\"; Runs = (";
    for (int i = 0; i < runs; ++i)
        out += (i ? ", {Location = " : "{Location = ") + std::to_string(i) + "; Length = 1; Font = \"" + font(i) +
               "\"; Size = 12.00;}";
    return out + ");};}";
}

QSet<QString> familiesOf(const std::vector<GraphicPtr>& graphics)
{
    QSet<QString> out;
    for (const GraphicPtr& g : graphics)
        if (const auto* area = dynamic_cast<const VELM4TextArea*>(g.get()))
            for (QTextBlock b = area->contents().begin(); b.isValid(); b = b.next())
                for (auto it = b.begin(); !it.atEnd(); ++it)
                    for (const QVariant& f : it.fragment().charFormat().fontFamilies().toList())
                        out.insert(f.toString());
    return out;
}

} // namespace

// Every distinct format costs the layout a font of its own, searched for anew
// when the system lacks it: a text keeps 256 formats and a note 256 font
// families, the runs beyond take their text's first format; a family name
// longer than any font's is dropped. The text and its runs are kept.
TEST(GraphicLimits, ATextsFormatsAndFontNamesAreBound)
{
    const auto numbered = [](const char* prefix) {
        return [prefix](int i) { return prefix + std::to_string(100000 + i); };
    };
    const struct {
        const char* name;
        std::vector<std::string> entries;
        int families; // distinct, in all texts
        QStringList reasons;
    } cases[] = {
        {"real fonts", {textInFonts(3, [](int i) { return std::string(i ? "Sans" : "Serif"); })}, 2, {}},
        {"60000 fonts", {textInFonts(60000, numbered("Font"))}, kMaxTextFormats,
         {QStringLiteral("59744 formatting runs beyond the 256 formats a text or the 256 font families a note "
                         "keeps, set in their text's first format")}},
        {"two texts of 200 fonts", {textInFonts(200, numbered("A")), textInFonts(200, numbered("B"))},
         kMaxFontFamilies,
         {QStringLiteral("144 formatting runs beyond the 256 formats a text or the 256 font families a note "
                         "keeps, set in their text's first format")}},
        {"names of 2400 characters", {textInFonts(300, [](int i) { return std::string(2400, char('a' + i % 26)); })}, 0,
         {QStringLiteral("300 font names longer than the 256 characters of any font")}},
        {"a name of 256 characters", {textInFonts(1, [](int) { return std::string(256, 'n'); })}, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Loaded l = load(c.entries);
        ASSERT_EQ(l.graphics.size(), c.entries.size());
        EXPECT_EQ(l.report.leftOut, c.reasons);
        EXPECT_EQ(familiesOf(l.graphics).size(), c.families);
    }
}

// The alert names the kinds of what was left out.
TEST(GraphicLimits, TheAlertNamesWhatKindWasLeftOut)
{
    const struct {
        QStringList leftOut;
        const char* kinds;
    } cases[] = {
        {{QStringLiteral("graphics beyond the first 65536")}, "graphics"},
        {{QStringLiteral("an image with bounds of 30000 x 30000 points")}, "pictures"},
        {{QStringLiteral("1 value that would take the note past the 160 MB it may take in memory")}, "values"},
        {{QStringLiteral("2 font names longer than the 256 characters of any font"),
          QStringLiteral("a graphic with a line 1000000 points wide"),
          QStringLiteral("5 formatting runs beyond the characters of their text")},
         "graphics, formatting runs and font names"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VELM4DrawDocument::leftOutKinds(c.leftOut), QString::fromLatin1(c.kinds));
    EXPECT_EQ(VELM4DrawDocument::leftOutKinds({}), QString());
}
