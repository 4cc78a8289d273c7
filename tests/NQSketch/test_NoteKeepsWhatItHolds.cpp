// A note keeps every value its file holds, also those no reader reads: open
// and save give back the file's tree, or Save names each value it would lose
// and asks first.
#include "NQSketch/BrainNoteFiles.h"
#include "NQSketch/BrainNoteWiring.h"
#include "NQSketch/DocumentModel/BrainNoteSaveFlags.h"
#include "NQSketch/DocumentModel/GraphicValues.h"
#include "NQSketch/DocumentModel/VELM4DrawDocument.h"
#include "NQSketch/DocumentModel/VELM4Image.h"
#include "NQSketch/DocumentModel/VELM4TextArea.h"
#include "platform/appkit/Alert.h"
#include "studio/shell/NQAppController.h"
#include "studio/shell/SetDisplay.h"
#include "tests/support/HostPaths.h"
#include "tests/support/KeptValues.h"

#include "NQSerialFFT/BackupFiles.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/TransportPanelTexts.h"
#include "NQSerialFFT/TypeTextHere.h"
#include "EditingView.h"
#include "NotesInNewProcesses.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTextBlock>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <random>
#include <set>

namespace platform::foundation {
// Failures show the value as the file would hold it.
void PrintTo(const PropertyList& v, std::ostream* os) { *os << propertyListText(v); }
} // namespace platform::foundation

using namespace studio;
using platform::foundation::PropertyList;

namespace {

PropertyList parsed(const std::string& text)
{
    auto p = platform::foundation::parsePropertyList(text);
    EXPECT_TRUE(p) << text;
    return p ? *p : PropertyList();
}

// The open and save of these cases leave the analyzer as they found it.
class NoteKeeps : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        setBackupFolderForTesting(dir_.path().toStdString());
        opened_ = applicationisOpened.load();
        ploop_ = ploop.load();
        max_ = maxploop.load();
        start_ = ploopStart.load();
        applicationisOpened = 1; // the analyzer's start-up is not part of these cases
        backupsMayShrink = true;
        platform::appkit::setAlertRecordMode(true, platform::appkit::AlertAlternateReturn);
        platform::appkit::clearRecordedAlerts();
        for (HeaderItem item : kTexts)
            texts_.push_back(TransportPanelTexts::sharedTransportPanelTexts().storedText(item));
    }
    void TearDown() override
    {
        for (std::size_t i = 0; i < std::size(kTexts); ++i)
            TransportPanelTexts::sharedTransportPanelTexts().sendText(kTexts[i], texts_[i]);
        platform::appkit::clearRecordedAlerts();
        platform::appkit::setAlertRecordMode(false);
        setBackupFolderForTesting("");
        applicationisOpened = opened_;
        ploop = ploop_;
        maxploop = max_;
        ploopStart = start_;
    }
    static constexpr HeaderItem kTexts[] = {HeaderItem::Name, HeaderItem::Info, HeaderItem::Comment1,
                                            HeaderItem::Comment2, HeaderItem::MaxTime};

    // A note as the program saves it, with every kind of graphic.
    static PropertyList everyKind()
    {
        VELM4DrawDocument source;
        std::vector<GraphicPtr> graphics;
        const char* kinds[] = {"Rectangle", "Circle", "Line", "Image", "TextArea", "RawwaveWindow",
                               "BargraphWindow", "WaterFallWindow", "WaterFallBSWindow"};
        double x = 10;
        for (const char* kind : kinds) {
            GraphicPtr g = VELM4Graphic::graphicOfClass(QString::fromLatin1(kind));
            g->setBounds(QRectF(x, 20, 40, 30));
            g->setFillColor(QColor(0, 0, 255));
            x += 50;
            if (auto* image = dynamic_cast<VELM4Image*>(g.get())) {
                QImage picture(4, 3, QImage::Format_ARGB32);
                picture.fill(Qt::darkGreen);
                image->setImage(picture);
            } else if (auto* text = dynamic_cast<VELM4TextArea*>(g.get())) {
                QTextDocument formatted;
                QTextCursor c(&formatted);
                QTextCharFormat blue;
                blue.setForeground(QColor(0, 0, 255));
                c.insertText(QStringLiteral("plain "));
                c.insertText(QStringLiteral("blue"), blue);
                text->setContents(formatted);
            }
            graphics.push_back(g);
        }
        return *VELM4DrawDocument::drawDocumentDictionaryFromData(source.drawDocumentDataForGraphics(graphics));
    }

    // Opens the note's text in a document of the note controller, as the
    // File menu does; what the open said is kept in `openAlerts`.
    void* open(const PropertyList& note)
    {
        const QString path = dir_.filePath(QStringLiteral("kept.brainnote"));
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(QByteArray::fromStdString(platform::foundation::propertyListText(note)));
        out.close();
        platform::appkit::clearRecordedAlerts();
        void* doc = brainNoteDocuments().openDocumentWithContentsOfFile(path);
        openAlerts = platform::appkit::recordedAlerts();
        platform::appkit::clearRecordedAlerts();
        return doc;
    }
    static VELM4DrawDocument& document(void* doc) { return *static_cast<VELM4DrawDocument*>(doc); }
    static PropertyList saved(void* doc)
    {
        return *VELM4DrawDocument::drawDocumentDictionaryFromData(
            document(doc).drawDocumentDataForGraphics(document(doc).graphics()));
    }
    static void close(void* doc)
    {
        brainNoteDocuments().documentClosed(doc);
        brainNoteDocuments().type().close(doc);
    }
    static PropertyList::Array& graphicsOf(PropertyList& note)
    {
        return *(*note.dictionary())["VELM4graphicsList"].array();
    }

    QTemporaryDir dir_;
    std::vector<platform::appkit::RecordedAlert> openAlerts;
    std::vector<std::string> texts_;
    int opened_ = 0, ploop_ = 0, max_ = 0, start_ = 0;
};

// Values of every kind and of no kind a reader expects, nested at random.
class NoteValues {
public:
    explicit NoteValues(unsigned seed) : random_(seed) {}
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    PropertyList value(int depth)
    {
        switch (depth > 0 ? below(5) : below(2)) {
        case 0: {
            static const char* const texts[] = {"", "junk", "2 2 2 2", "-1", "big", "YES", "NO", "0", "1e999",
                                                "{{1, 2}, {3, 4}}", "\"quoted\" %d", "\xC3\xBC\xE2\x82\xAC",
                                                "Rectangle", "0.5 0.5 0.5 1", "4.9.3"};
            return PropertyList(std::string(texts[below(int(std::size(texts)))]));
        }
        case 1: {
            PropertyList::Data d(std::size_t(below(9)));
            for (auto& b : d)
                b = std::uint8_t(below(256));
            return PropertyList(std::move(d));
        }
        case 2: {
            PropertyList::Array a;
            for (int i = below(4); i > 0; --i)
                a.push_back(value(depth - 1));
            return PropertyList(std::move(a));
        }
        default: {
            PropertyList::Dictionary d;
            for (int i = below(4); i > 0; --i)
                d[key()] = value(depth - 1);
            return PropertyList(std::move(d));
        }
        }
    }
    // Names a reader knows somewhere, and names none knows.
    std::string key()
    {
        static const char* const keys[] = {"Shadow", "Blur", "Deep", "Keep", "Location", "Length", "Font",
                                           "Size", "Color", "Runs", "String", "Bounds", "FillColor",
                                           "StrokeLineWidth", "DrawsFill", "Image", "Text", "VELM4Later"};
        return keys[below(int(std::size(keys)))];
    }
    // Adds, replaces or nests values in a graphic's dictionary (or a text's).
    void change(PropertyList::Dictionary& d, int depth)
    {
        for (int i = 1 + below(3); i > 0; --i) {
            std::string k;
            if (below(2) || d.empty()) {
                k = key();
            } else {
                auto it = d.begin();
                std::advance(it, below(int(d.size())));
                k = it->first;
            }
            if (k == "Class")
                continue;
            PropertyList& v = d[k];
            PropertyList* element = v.array() && !v.array()->empty()
                                        ? &(*v.array())[std::size_t(below(int(v.array()->size())))]
                                        : nullptr;
            if (v.dictionary() && depth > 0 && below(2))
                change(*v.dictionary(), depth - 1);
            else if (element && element->dictionary() && depth > 0 && below(2))
                change(*element->dictionary(), depth - 1);
            else
                v = value(1 + below(4));
        }
    }

private:
    std::mt19937 random_;
};

// Where `a` and `b` differ, each path down their dictionaries to the first
// value that is no dictionary in both.
void differences(const PropertyList::Dictionary& a, const PropertyList::Dictionary& b, const std::string& path,
                 std::vector<std::string>& out)
{
    std::set<std::string> keys;
    for (const auto& [k, v] : a)
        keys.insert(k);
    for (const auto& [k, v] : b)
        keys.insert(k);
    for (const std::string& k : keys) {
        const auto x = a.find(k), y = b.find(k);
        const std::string at = path.empty() ? k : path + "." + k;
        if (x != a.end() && y != b.end() && x->second.dictionary() && y->second.dictionary())
            differences(*x->second.dictionary(), *y->second.dictionary(), at, out);
        else if (x == a.end() || y == b.end() || !(x->second == y->second))
            out.push_back(at);
    }
}

const PropertyList* at(const PropertyList::Dictionary& d, const std::string& path)
{
    const PropertyList::Dictionary* in = &d;
    std::size_t from = 0;
    for (;;) {
        const std::size_t dot = path.find('.', from);
        const auto it = in->find(path.substr(from, dot == std::string::npos ? std::string::npos : dot - from));
        if (it == in->end())
            return nullptr;
        if (dot == std::string::npos)
            return &it->second;
        in = it->second.dictionary();
        if (!in)
            return nullptr;
        from = dot + 1;
    }
}

} // namespace

// Generated notes: records no reader knows, keys and values of wrong kinds and
// unknown names beside and inside every kind of graphic. Opened and saved,
// each graphic the open made and each record comes back as the file held it;
// a graphic the open could not make is named in its alert, and Save asks.
// Then a change to each kept value, or the deletion of its graphic, is named
// by Save's question, each value once, and nothing else is.
TEST_F(NoteKeeps, GeneratedNotesComeBackAsTheyWereOrSaveNamesWhatGoes)
{
    const PropertyList base = everyKind();
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        NoteValues values(seed);
        PropertyList note = base;
        for (int i = values.below(3); i > 0; --i)
            (*note.dictionary())["VELM4Future" + std::to_string(values.below(5))] = values.value(1 + values.below(5));
        for (PropertyList& g : graphicsOf(note))
            if (values.below(3))
                values.change(*g.dictionary(), 3);

        void* doc = open(note);
        ASSERT_NE(doc, nullptr);
        const PropertyList back = saved(doc);
        // Each record no reader reads, as it was.
        for (const auto& [key, value] : *note.dictionary())
            if (key.rfind("VELM4Future", 0) == 0) {
                ASSERT_TRUE(back.find(key)) << key;
                EXPECT_EQ(*back.find(key), value) << key;
            }
        // Each graphic the open made, as it was, in order; the others named.
        PropertyList::Array expected;
        std::size_t notMade = 0;
        for (const PropertyList& g : graphicsOf(note)) {
            GraphicLoadReport alone;
            if (VELM4Graphic::graphicWithPropertyListRepresentation(g, &alone))
                expected.push_back(g);
            else
                ++notMade;
        }
        ASSERT_TRUE(back.find("VELM4graphicsList"));
        EXPECT_EQ(*back.find("VELM4graphicsList"), PropertyList(expected));
        if (notMade > 0) {
            ASSERT_EQ(openAlerts.size(), 1u);
            EXPECT_TRUE(openAlerts[0].title.startsWith(QStringLiteral("Some ")));
            EXPECT_FALSE(brainNoteDocuments().leftOutOf(doc).isEmpty());
        }

        // A change replaces a kept value, a deletion takes its graphic's.
        VELM4DrawDocument& d = document(doc);
        const std::vector<GraphicPtr> held = d.graphics();
        ASSERT_EQ(held.size(), expected.size());
        std::vector<PropertyList::Dictionary> asWritten;
        std::vector<int> acts;
        for (std::size_t i = 0; i < held.size(); ++i) {
            asWritten.push_back(
                VELM4Graphic::graphicWithPropertyListRepresentation(expected[i])->propertyListRepresentation());
            acts.push_back(values.below(3));
            if (acts[i] == 1)
                held[i]->setFillColor(QColor(255, 0, 0));
        }
        for (std::size_t i = held.size(); i-- > 0;)
            if (acts[i] == 0)
                d.removeGraphic(held[i].get());
        // Lost: each value that did not read as it stood, of a deleted
        // graphic, or where the graphic now writes other than it did.
        const auto differs = [](const PropertyList* a, const PropertyList* b) {
            return a && b ? !(*a == *b) : a != b;
        };
        std::vector<std::string> mustBeNamed;
        std::vector<std::vector<std::string>> changedBy(held.size());
        for (std::size_t i = 0; i < held.size(); ++i) {
            const PropertyList::Dictionary& read = *expected[i].dictionary();
            const PropertyList::Dictionary now = held[i]->propertyListRepresentation();
            std::vector<std::string> notAsWritten;
            differences(read, asWritten[i], "", notAsWritten);
            for (const std::string& p : notAsWritten)
                if (at(read, p) && (acts[i] == 0 || differs(at(asWritten[i], p), at(now, p))))
                    mustBeNamed.push_back(p);
            differences(asWritten[i], now, "", changedBy[i]);
        }
        const QStringList lost = d.lostBySave();
        ASSERT_EQ(std::size_t(lost.size()), mustBeNamed.size()) << lost.join(QLatin1Char('\n')).toStdString();
        for (const std::string& p : mustBeNamed)
            EXPECT_TRUE(std::any_of(lost.begin(), lost.end(),
                                    [&](const QString& l) { return l.startsWith(QString::fromStdString(p + " = ")); }))
                << p;
        // Everything else goes into the file as it was read.
        const PropertyList afterEdits = saved(doc);
        std::size_t k = 0;
        for (std::size_t i = 0; i < held.size(); ++i) {
            if (acts[i] == 0)
                continue;
            const PropertyList::Dictionary& now = *(*afterEdits.find("VELM4graphicsList")->array())[k++].dictionary();
            std::vector<std::string> changed;
            differences(*expected[i].dictionary(), now, "", changed);
            for (const std::string& p : changed)
                EXPECT_TRUE(std::any_of(changedBy[i].begin(), changedBy[i].end(), [&](const std::string& c) {
                    return p == c || p.rfind(c + ".", 0) == 0 || c.rfind(p + ".", 0) == 0;
                })) << i << " " << p;
        }
        // Save asks before it writes over the file while anything goes.
        if (!lost.isEmpty() && brainNoteDocuments().leftOutOf(doc).isEmpty()) {
            EXPECT_FALSE(brainNoteDocuments().saveDocument(doc));
            const auto asked = platform::appkit::recordedAlerts();
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].title, QStringLiteral("Saving this Brain Note would lose part of its file"));
            EXPECT_TRUE(asked[0].message.contains(QStringLiteral(" holds %1 value").arg(lost.size())));
            platform::appkit::clearRecordedAlerts();
        }
        close(doc);
    }
}

// The cases of the first report, and the Data record's texts, through a
// save over the file and a new open.
TEST_F(NoteKeeps, UnreadKeysRecordsRunsAndTextsSurviveASaveOverTheFile)
{
    PropertyList note = everyKind();
    PropertyList::Array& graphics = graphicsOf(note);
    (*note.dictionary())["VELM4Future"] = parsed("{Keep = (me, \"please\");}");
    (*graphics[0].dictionary())["Shadow"] = parsed("{Blur = 3; Deep = ((((a))));}");
    (*graphics[0].dictionary())["FillColor"] = PropertyList("2 2 2 2");
    PropertyList::Dictionary& text = *(*graphics[4].dictionary())["Text"].dictionary();
    const PropertyList runs = text["Runs"];
    PropertyList::Array odd = *runs.array();
    (*odd[0].dictionary())["Size"] = PropertyList("big");
    (*odd.back().dictionary())["Location"] = PropertyList("-1");
    (*odd.back().dictionary())["Font"] = parsed("(x)");
    text["Runs"] = PropertyList(odd);
    PropertyList::Array& data = *(*note.dictionary())["VELM4data"].array();
    const std::pair<int, const char*> words[] = {{1, "Mon 01/06/2026 10:00:00 AM"}, {3, "01:00:00"}, {4, "Anna 100%"}, {6, "eyes closed"},
                                                 {7, "first"}, {8, "second"}};
    for (const auto& [field, word] : words)
        data[std::size_t(field)] = PropertyList(word);
    PropertyList junkRuns = note;
    (*(*graphicsOf(junkRuns)[4].dictionary())["Text"].dictionary())["Runs"] = PropertyList("junk");

    for (const PropertyList* file : {&note, &junkRuns}) {
        void* doc = open(*file);
        ASSERT_NE(doc, nullptr);
        EXPECT_TRUE(openAlerts.empty()) << openAlerts[0].message.toStdString();
        // The panel's clock moves on; the recording's date is the file's.
        auto& panel = TransportPanelTexts::sharedTransportPanelTexts();
        const std::string dateAtOpen = panel.getdataTimeTextStr();
        panel.NSStringToCX1("Tue 02/06/2026 11:11:11 AM");
        // Saved over its file without a question, then opened anew.
        const bool savedOver = brainNoteDocuments().saveDocument(doc);
        panel.NSStringToCX1(dateAtOpen);
        ASSERT_TRUE(savedOver);
        EXPECT_TRUE(platform::appkit::recordedAlerts().empty());
        QFile in(dir_.filePath(QStringLiteral("kept.brainnote")));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const PropertyList again = parsed(in.readAll().toStdString());
        EXPECT_EQ(*again.find("VELM4Future"), *file->find("VELM4Future"));
        EXPECT_EQ(*again.find("VELM4graphicsList"), *file->find("VELM4graphicsList"));
        for (const auto& [field, word] : words)
            EXPECT_EQ((*again.find("VELM4data")->array())[std::size_t(field)], PropertyList(word)) << field;
        // The bytes each graphic had are the bytes it has.
        for (std::size_t i = 0; i < graphics.size(); ++i)
            EXPECT_EQ(platform::foundation::propertyListText((*again.find("VELM4graphicsList")->array())[i]),
                      platform::foundation::propertyListText((*file->find("VELM4graphicsList")->array())[i]));
        close(doc);
    }

    // A name typed since the open is the one saved; the others stay the file's.
    void* doc = open(note);
    TransportPanelTexts::sharedTransportPanelTexts().sendText(HeaderItem::Name, "Bert");
    const PropertyList back = saved(doc);
    EXPECT_EQ((*back.find("VELM4data")->array())[4], PropertyList("Bert"));
    EXPECT_EQ((*back.find("VELM4data")->array())[6], PropertyList("eyes closed"));
    close(doc);

    // A graphics list that is no list cannot be kept beside the drawing: named.
    (*note.dictionary())["VELM4graphicsList"] = PropertyList("junk");
    doc = open(note);
    ASSERT_EQ(openAlerts.size(), 1u);
    EXPECT_EQ(openAlerts[0].message, QStringLiteral("Left out: a graphics list that is no list."));
    EXPECT_FALSE(brainNoteDocuments().leftOutOf(doc).isEmpty());
    close(doc);
}

// Only where a value cannot be kept is it named: the colour a change replaced
// and the values of a deleted graphic, each in Save's question, which
// answered Cancel writes nothing; a save elsewhere loses them for good and
// the next save asks no more.
TEST_F(NoteKeeps, SaveNamesEachKeptValueAChangeOrDeletionLoses)
{
    PropertyList note = everyKind();
    PropertyList::Array& graphics = graphicsOf(note);
    (*graphics[0].dictionary())["FillColor"] = PropertyList("2 2 2 2");
    (*graphics[0].dictionary())["Shadow"] = PropertyList("soft");
    (*graphics[1].dictionary())["Shadow"] = parsed("{Blur = 3;}");
    (*graphics[1].dictionary())["Glow"] = PropertyList("1");
    void* doc = open(note);
    ASSERT_NE(doc, nullptr);
    VELM4DrawDocument& d = document(doc);
    const QString file = dir_.filePath(QStringLiteral("kept.brainnote"));
    const auto bytesOnDisk = [&] {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    };
    const QByteArray before = bytesOnDisk();
    EXPECT_EQ(d.lostBySave(), QStringList());

    d.graphics()[0]->setFillColor(QColor(255, 0, 0));
    d.undoManager().endUndoGrouping(); // as the event loop would between the two
    d.removeGraphic(d.graphics()[1].get());
    d.undoManager().endUndoGrouping();
    const QStringList lost = d.lostBySave();
    // In the drawing's order, each value once.
    EXPECT_EQ(lost.join(QLatin1Char('\n')).toStdString(),
              "FillColor = \"2 2 2 2\" of a Rectangle, replaced by a change\n"
              "Glow = 1 of a deleted Circle\n"
              "Shadow = { Blur = 3; } of a deleted Circle");
    EXPECT_FALSE(brainNoteDocuments().saveDocument(doc)); // asked, and answered Cancel
    const auto asked = platform::appkit::recordedAlerts();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].buttons, (QStringList{QStringLiteral("Save As..."), QStringLiteral("Cancel")}));
    EXPECT_TRUE(asked[0].message.contains(QStringLiteral("holds 3 values this program does not read")));
    for (const QString& l : lost)
        EXPECT_TRUE(asked[0].message.contains(l)) << l.toStdString();
    EXPECT_EQ(bytesOnDisk(), before);

    // Undoing the deletion brings its values back to the file.
    d.undoManager().undo();
    EXPECT_EQ(d.lostBySave().size(), 1);

    const QString elsewhere = dir_.filePath(QStringLiteral("elsewhere.brainnote"));
    ASSERT_TRUE(brainNoteDocuments().saveDocumentTo(doc, elsewhere));
    EXPECT_EQ(d.lostBySave(), QStringList());
    const PropertyList written = parsed([&] {
        QFile in(elsewhere);
        return in.open(QIODevice::ReadOnly) ? in.readAll().toStdString() : std::string();
    }());
    const PropertyList::Dictionary& first = *(*written.find("VELM4graphicsList")->array())[0].dictionary();
    EXPECT_EQ(first.at("Shadow"), PropertyList("soft"));
    EXPECT_NE(first.at("FillColor"), PropertyList("2 2 2 2"));
    close(doc);
}

// Graphics alike but for their place are found to keep the same once for
// them all: each still keeps its own values, the one whose bounds do not
// read back as written keeps that text, and one unlike its neighbours in a
// single value keeps its own. Moved, only the bounds text is named lost,
// once; what the others keep survives the save, as does what a graphic moved
// and moved back keeps.
TEST_F(NoteKeeps, GraphicsAlikeButForTheirPlaceEachKeepTheirOwn)
{
    const auto text = [](const std::string& bounds, const std::string& blur, const std::string& string) {
        return "{Class = TextArea; Bounds = \"" + bounds + "\"; DrawsFill = NO; DrawsStroke = NO; Shadow = {Blur = " +
               blur + ";}; Text = {String = " + string +
               "; Runs = ({Location = 0; Length = 1; Font = Sans; Size = 12; Bold = NO; Italic = NO; "
               "Color = \"0 0 0 1\";});};}";
    };
    const auto box = [](const std::string& bounds, const std::string& blur) {
        return "{Class = Rectangle; Bounds = \"" + bounds + "\"; DrawsFill = YES; FillColor = \"1 0 0 1\"; "
               "StrokeLineWidth = 1; Shadow = {Blur = " + blur + ";};}";
    };
    std::vector<std::string> graphics = {
        text("{{20, 20}, {10, 15}}", "3", "W"),   text("{{40, 20}, {10, 15}}", "3", "W"),
        text("{{60, 20}, {10, 15}}", "3", "W"),   text("{{80,20},{10,15}}", "3", "W"), // bounds kept as text
        text("{{100, 20}, {10, 15}}", "3", "W"),  text("{{120, 20}, {10, 15}}", "4", "W"),
        text("{{140, 20}, {10, 15}}", "3", "W"),  text("{{160, 20}, {10, 15}}", "3", "I"),
        box("{{180, 20}, {10, 15}}", "3"),        box("{{200, 20}, {10, 15}}", "3"),
        box("{{220, 20}, {10, 15}}", "5"),        text("{{240, 20}, {10, 15}}", "3", "W"),
    };
    // Enough that a move of them all goes over them in one walk.
    for (int x = 260; graphics.size() < 24; x += 20)
        graphics.push_back(text("{{" + std::to_string(x) + ", 20}, {10, 15}}", "3", "W"));
    std::string all = "{VELM4 = 493; VELM4graphicsList = (";
    for (const std::string& g : graphics)
        all += g + ",";
    all += ");}";
    const PropertyList note = parsed(all);
    void* doc = open(note);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(openAlerts.empty());
    VELM4DrawDocument& d = document(doc);
    ASSERT_EQ(d.graphics().size(), graphics.size());
    const PropertyList back = saved(doc);
    const PropertyList::Array& was = *note.find("VELM4graphicsList")->array();
    const PropertyList::Array& now = *back.find("VELM4graphicsList")->array();
    ASSERT_EQ(now.size(), was.size());
    for (std::size_t i = 0; i < was.size(); ++i)
        EXPECT_EQ(platform::foundation::propertyListText(now[i]), platform::foundation::propertyListText(was[i])) << i;
    EXPECT_EQ(d.lostBySave(), QStringList());

    // Every graphic moved right and back: all is as the file held it.
    const std::vector<GraphicPtr> list = d.graphics();
    d.moveGraphicsWithinNote(list, QPointF(1, 0));
    d.moveGraphicsWithinNote(list, QPointF(-1, 0));
    EXPECT_EQ(d.lostBySave(), QStringList());
    // The one whose bounds are kept as text, moved: its bounds text goes,
    // named once; the next save names nothing.
    d.graphics()[3]->moveBy(QPointF(2, 0));
    d.graphics()[5]->moveBy(QPointF(2, 0));
    EXPECT_EQ(d.lostBySave().join(QLatin1Char('\n')).toStdString(),
              "Bounds = \"{{80,20},{10,15}}\" of a TextArea, replaced by a change");
    const QString elsewhere = dir_.filePath(QStringLiteral("elsewhere.brainnote"));
    ASSERT_TRUE(brainNoteDocuments().saveDocumentTo(doc, elsewhere));
    EXPECT_EQ(d.lostBySave(), QStringList());
    const PropertyList written = saved(doc);
    const PropertyList::Array& after = *written.find("VELM4graphicsList")->array();
    for (std::size_t i = 0; i < was.size(); ++i)
        EXPECT_EQ(after[i].find("Shadow") ? *after[i].find("Shadow") : PropertyList(),
                  *was[i].find("Shadow")) << i;
    close(doc);
}

// The channels of the file whose save flag is off go back as the file held
// them: the flag chooses what of the live recording is written, not whether
// the file's own recording is thrown away. Only a new recording in place of
// the file's loses them, named in Save's question first.
TEST_F(NoteKeeps, ChannelDataTheFileHoldsSurvivesASaveWithItsFlagOff)
{
    velm4test::KeptValues kept(setBrainDataCH1SaveX, setBrainDataCH2SaveX, setBrainDataCH3SaveX, setBrainDataCH4SaveX,
                               setBrainDataCH1X, setBrainDataCH2X, setBrainDataCH3X, setBrainDataCH4X, DeviceConfig,
                               ploopMaxRec, ploopRecorded);
    auto& store = NQSerialPort::sharedNQSerialPort();
    constexpr long kSamples = 200;
    store.initMalloc(1000);
    maxploop = 1000;
    for (int k = 0; k < 5; ++k)
        for (long i = 0; i < kSamples; ++i)
            store.putIntToBuffer(k, i, int32_t(k * 1000000 + i));
    ploopStart = 0;
    ploop = int(kSamples);
    ploopMaxRec = int(kSamples);
    setRecordedEnd(kSamples);
    for (auto* f : {&setBrainDataCH1SaveX, &setBrainDataCH2SaveX, &setBrainDataCH3SaveX, &setBrainDataCH4SaveX})
        *f = 1;
    PropertyList holds = everyKind();
    // The file's channel 3 is like no live buffer; the open leaves buffer 3
    // as it was (no channel doubles into it on this layout).
    const PropertyList files(PropertyList::Data(kSamples * 4, 0x5a));
    (*holds.dictionary())["VELM4dataCH3"] = files;
    PropertyList lacks = holds;
    lacks.dictionary()->erase("VELM4dataCH3");
    setBrainDataCH3X = 0;
    DeviceConfig = 2;
    const QString file = dir_.filePath(QStringLiteral("kept.brainnote"));
    const auto onDisk = [&](const QString& path) {
        QFile in(path);
        return parsed(in.open(QIODevice::ReadOnly) ? in.readAll().toStdString() : std::string());
    };
    const auto live = [&](int k) { return PropertyList(*store.getDataFromBuffer(k, 0, kSamples)); };
    // After the open, which may set the flags by the file's layout.
    const auto saveFlags = [](bool ch3) {
        for (auto* f : {&setBrainDataCH1SaveX, &setBrainDataCH2SaveX, &setBrainDataCH4SaveX})
            *f = 1;
        setBrainDataCH3SaveX = ch3 ? 1 : 0;
    };

    const struct {
        bool flag, fileHolds;
    } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "flag " << c.flag << ", the file holds CH3 " << c.fileHolds);
        void* doc = open(c.fileHolds ? holds : lacks);
        ASSERT_NE(doc, nullptr);
        saveFlags(c.flag);
        ASSERT_NE(live(3), files);
        EXPECT_EQ(document(doc).lostBySave(), QStringList());
        // Saved over its file twice: the second save starts from the first's file.
        for (int save = 0; save < 2; ++save) {
            ASSERT_TRUE(brainNoteDocuments().saveDocument(doc));
            EXPECT_TRUE(platform::appkit::recordedAlerts().empty());
            const PropertyList again = onDisk(file);
            EXPECT_EQ(*again.find("VELM4dataCH0"), *holds.find("VELM4dataCH0"));
            const PropertyList* ch3 = again.find("VELM4dataCH3");
            if (c.flag)
                EXPECT_EQ(ch3 ? *ch3 : PropertyList(), live(3)) << save;
            else if (c.fileHolds)
                EXPECT_EQ(ch3 ? *ch3 : PropertyList(), files) << save;
            else
                EXPECT_FALSE(ch3) << save;
        }
        close(doc);
    }

    // A new recording over the file's: its channel 3 cannot go with it.
    // Named, and Cancel writes nothing; saved elsewhere, it is gone and the
    // next save asks no more.
    void* doc = open(holds);
    ASSERT_NE(doc, nullptr);
    saveFlags(false);
    const PropertyList before = onDisk(file);
    store.putIntToBuffer(0, 5, 777);
    const QStringList lost = document(doc).lostBySave();
    ASSERT_EQ(lost.size(), 1) << lost.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lost[0].startsWith(QStringLiteral("VELM4dataCH3 = <5a5a5a5a")));
    EXPECT_TRUE(lost[0].endsWith(QStringLiteral(" of the note, replaced by a new recording")));
    EXPECT_FALSE(brainNoteDocuments().saveDocument(doc));
    const auto asked = platform::appkit::recordedAlerts();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].message.contains(lost[0]));
    EXPECT_EQ(onDisk(file), before);
    const QString elsewhere = dir_.filePath(QStringLiteral("elsewhere.brainnote"));
    ASSERT_TRUE(brainNoteDocuments().saveDocumentTo(doc, elsewhere));
    EXPECT_FALSE(onDisk(elsewhere).find("VELM4dataCH3"));
    EXPECT_EQ(document(doc).lostBySave(), QStringList());
    close(doc);
}

namespace {

// The Data record's fields that say what wrote the file (version, recorded
// length and its maximum, the writing machine), where the transport stood
// and the texts the transport panel keeps: always written afresh.
bool writersField(const std::string& key, std::size_t i)
{
    static const std::set<std::size_t> fields{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 73, 74};
    return key == "VELM4data" && fields.count(i);
}

// Values of kinds no record reader takes, in place of a record's element,
// after its last, or as the whole record.
void garbleRecords(PropertyList& note, NoteValues& values)
{
    std::vector<std::string> keys;
    for (const auto& [key, value] : *note.dictionary())
        if (value.array() && (key == "VELM4data" || key.rfind("VELM4Display", 0) == 0 || key == "VELM4Device" ||
                              key == "VELM4Analyze" || key == "VELM4Internet" || key == "VELM4Publish"))
            keys.push_back(key);
    for (int n = 1 + values.below(4); n > 0; --n) {
        PropertyList& record = (*note.dictionary())[keys[std::size_t(values.below(int(keys.size())))]];
        PropertyList::Array& a = *record.array();
        switch (values.below(4)) {
        case 0: // an element of another kind or spelling
        case 1: {
            PropertyList v = values.value(1 + values.below(3));
            if (values.below(2))
                v = PropertyList(std::string(values.below(2) ? "tab\there\n\x01" : "junk") + "\xC3\xBC");
            // The file's version decides how its records read: kept as it is.
            const std::size_t at = 1 + std::size_t(values.below(int(a.size()) - 1));
            if (&record != &(*note.dictionary())["VELM4data"] || at != 5)
                a[at] = v;
            break;
        }
        case 2: // a later version's fields past the count
            for (int i = 1 + values.below(3); i > 0; --i)
                a.push_back(values.value(values.below(3)));
            a[0] = PropertyList(std::to_string(a.size()));
            break;
        default: // fields past the count, the count as it was
            a.push_back(values.value(2));
            break;
        }
    }
    if (values.below(3) == 0)
        (*note.dictionary())["VELM4Internet"] = values.value(2 + values.below(2));
}

} // namespace

// Generated notes whose settings records hold what no record reader takes:
// elements of other kinds and spellings, control characters, fields past
// the count, a record that is no array. Opened and saved, each record comes
// back as the file held it, but the fields that say what wrote the file;
// one of those that could not be kept is named. A change to a setting whose
// element did not read names it; a record no save flag asks for stays.
TEST_F(NoteKeeps, SettingsRecordsComeBackAsTheFileHeldThem)
{
    velm4test::KeptValues flags(setDisplaySaveX, setInternetSaveX);
    setDisplaySaveX = 1;
    setInternetSaveX = 1;
    const PropertyList base = everyKind();
    for (unsigned seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE(seed);
        NoteValues values(seed);
        PropertyList note = base;
        garbleRecords(note, values);
        void* doc = open(note);
        ASSERT_NE(doc, nullptr);
        const PropertyList back = saved(doc);
        std::vector<std::string> named;
        for (const auto& [key, value] : *note.dictionary()) {
            if (key == "VELM4" || key == "VELM4graphicsList" || key.rfind("VELM4dataCH", 0) == 0)
                continue;
            const PropertyList* again = back.find(key);
            ASSERT_TRUE(again) << key;
            if (!value.array() || !again->array()) {
                EXPECT_EQ(*again, value) << key;
                continue;
            }
            const PropertyList::Array &a = *value.array(), &b = *again->array();
            ASSERT_EQ(b.size(), a.size()) << key;
            for (std::size_t i = 0; i < a.size(); ++i) {
                if (!writersField(key, i))
                    EXPECT_EQ(b[i], a[i]) << key << "[" << i << "]";
                else if (!a[i].text())
                    named.push_back(key + "[" + std::to_string(i) + "] = ");
            }
        }
        const QStringList lost = document(doc).lostBySave();
        EXPECT_EQ(std::size_t(lost.size()), named.size()) << lost.join(QLatin1Char('\n')).toStdString();
        for (const std::string& n : named)
            EXPECT_TRUE(std::any_of(lost.begin(), lost.end(),
                                    [&](const QString& l) { return l.startsWith(QString::fromStdString(n)); }))
                << n;
        close(doc);
    }

    // A setting changed since the open replaces what its element held:
    // named when that was no text; a record no flag saves stays whole.
    PropertyList note = base;
    (*(*note.dictionary())["VELM4Display"].array())[1] = parsed("{Keep = (1, 2);}");
    (*(*note.dictionary())["VELM4Display"].array())[2] = PropertyList("junk");
    (*note.dictionary())["VELM4Display"].array()->push_back(PropertyList("a later field"));
    void* doc = open(note);
    ASSERT_NE(doc, nullptr);
    velm4test::KeptValues both(DrawBothside, Draw2DBothside);
    DrawBothside = DrawBothside ? 0 : 1;
    Draw2DBothside = Draw2DBothside ? 0 : 1;
    setInternetSaveX = 0;
    const QStringList lost = document(doc).lostBySave();
    ASSERT_EQ(lost.size(), 1) << lost.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lost[0], QStringLiteral("VELM4Display[1] = { Keep = ( 1, 2 ); } of the settings, replaced by a change"));
    const PropertyList back = saved(doc);
    EXPECT_EQ((*back.find("VELM4Display")->array())[1], PropertyList(std::to_string(DrawBothside)));
    EXPECT_EQ((*back.find("VELM4Display")->array())[2], PropertyList(std::to_string(Draw2DBothside)));
    EXPECT_EQ(*back.find("VELM4Internet"), *note.find("VELM4Internet"));
    // Saved, what the change replaced is gone for good; the rest stays kept
    // for the next save.
    ASSERT_TRUE(brainNoteDocuments().saveDocumentTo(doc, dir_.filePath(QStringLiteral("elsewhere.brainnote"))));
    EXPECT_EQ(document(doc).lostBySave(), QStringList());
    const PropertyList next = saved(doc);
    EXPECT_EQ(*next.find("VELM4Internet"), *note.find("VELM4Internet"));
    EXPECT_EQ(next.find("VELM4Display")->array()->back(), PropertyList("a later field"));
    close(doc);

    // A note of an older version is saved in this version's layout.
    PropertyList older = base;
    (*(*older.dictionary())["VELM4data"].array())[5] = PropertyList("4.9.2");
    (*older.dictionary())["VELM4Display"].array()->push_back(PropertyList("a later field"));
    doc = open(older);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(saved(doc).find("VELM4Display")->array()->size(), base.find("VELM4Display")->array()->size());
    close(doc);
}

namespace {

// Keys no reader knows, with values of every kind, in a dictionary and in
// the dictionaries it holds, also those inside arrays (a text's runs).
void addUnknownKeys(PropertyList::Dictionary& d, NoteValues& values, int depth)
{
    for (auto& [key, value] : d) {
        if (depth > 0 && value.dictionary() && values.below(2))
            addUnknownKeys(*value.dictionary(), values, depth - 1);
        else if (depth > 0 && value.array())
            for (PropertyList& e : *value.array())
                if (e.dictionary() && values.below(2))
                    addUnknownKeys(*e.dictionary(), values, depth - 1);
    }
    for (int i = values.below(3); i > 0; --i)
        d["VELM4Later" + std::to_string(values.below(9))] = values.value(values.below(4));
}

PropertyList fileTree(const QString& path)
{
    QFile in(path);
    return in.open(QIODevice::ReadOnly) ? parsed(in.readAll().toStdString()) : PropertyList();
}

// Each path where the two notes differ, but the fields only a writer fills.
std::vector<std::string> differencesOfNotes(const PropertyList& a, const PropertyList& b)
{
    std::vector<std::string> out;
    differences(*a.dictionary(), *b.dictionary(), "", out);
    std::vector<std::string> kept;
    for (const std::string& p : out) {
        if (p == "VELM4" || p.rfind("VELM4dataCH", 0) == 0)
            continue;
        const PropertyList *x = a.find(p), *y = b.find(p);
        if (x && y && x->array() && y->array() && x->array()->size() == y->array()->size()) {
            for (std::size_t i = 0; i < x->array()->size(); ++i)
                if (!((*x->array())[i] == (*y->array())[i]) && !writersField(p, i))
                    kept.push_back(p + "[" + std::to_string(i) + "]");
            continue;
        }
        kept.push_back(p);
    }
    return kept;
}

} // namespace

// Generated notes, each opened and saved over its file by velmhost, a
// process that never held it: the file comes back as it was (but what only
// a writer fills), or the run named what the save would lose and left the
// file as it was. A second new process opens the saved note and saves it
// again: the same tree.
TEST_F(NoteKeeps, GeneratedNotesSavedInANewProcessComeBackAsTheyWere)
{
    velm4test::KeptValues flags(setDisplaySaveX, setInternetSaveX);
    setDisplaySaveX = 1;
    setInternetSaveX = 1;
    const PropertyList base = everyKind();
    for (unsigned seed = 101; seed <= 103; ++seed) {
        SCOPED_TRACE(seed);
        NoteValues values(seed);
        PropertyList note = base;
        (*note.dictionary())["VELM4Future"] = values.value(3);
        for (PropertyList& g : graphicsOf(note))
            if (seed == 103)
                values.change(*g.dictionary(), 3);
            else
                addUnknownKeys(*g.dictionary(), values, 3);
        garbleRecords(note, values);
        const QString path = dir_.filePath(QStringLiteral("n%1.brainnote").arg(seed));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        const QByteArray bytes = QByteArray::fromStdString(platform::foundation::propertyListText(note));
        out.write(bytes);
        out.close();

        const QString printed = openAndSaveInANewProcess(path, dir_.filePath(QStringLiteral("home")));
        ASSERT_TRUE(printed.contains(QStringLiteral("Brain Note opened: ") + path)) << printed.toStdString();
        QFile in(path);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        if (in.readAll() == bytes) {
            // Not written: the run said why, before the file was touched.
            EXPECT_TRUE(printed.contains(QStringLiteral("Saving it over its file would lose them")))
                << printed.toStdString();
            continue;
        }
        const PropertyList first = fileTree(path);
        for (const std::string& p : differencesOfNotes(note, first))
            ADD_FAILURE() << "not as the file held it: " << p;
        if (seed != 101)
            continue;
        openAndSaveInANewProcess(path, dir_.filePath(QStringLiteral("home")));
        for (const std::string& p : differencesOfNotes(first, fileTree(path)))
            ADD_FAILURE() << "not as the first save wrote it: " << p;
    }
}

namespace {


// A run of `look` (a run's dictionary as the program writes it) placed.
PropertyList runOf(PropertyList::Dictionary look, int location, int length)
{
    look["Location"] = PropertyList(std::to_string(location));
    look["Length"] = PropertyList(std::to_string(length));
    return PropertyList(std::move(look));
}

} // namespace

// A text typed into, deleted from or pasted into is saved as edited, over
// its note's own file without a question, whatever runs and line breaks its
// file gave it: one run over its line breaks, runs across them, runs split
// at them, no runs; LF, CR LF, CR, blank lines, breaks at either end; and a
// text of a megabyte in thousands of lines.
TEST_F(NoteKeeps, EditedTextsSaveOverTheirNoteWhateverRunsAndLineBreaksTheyHeld)
{
    const PropertyList base = everyKind();
    // The looks the program writes: plain and blue.
    const PropertyList::Array& written = *(*graphicsOf(const_cast<PropertyList&>(base))[4].dictionary())["Text"]
                                              .dictionary()
                                              ->at("Runs")
                                              .array();
    PropertyList::Dictionary plain = *written[0].dictionary(), blue = *written[1].dictionary();
    for (auto* look : {&plain, &blue}) {
        look->erase("Location");
        look->erase("Length");
    }
    std::string big;
    for (int line = 0; big.size() < (1u << 20); ++line)
        big += "line " + std::to_string(line) + " of a text of a megabyte, in words" + (line % 7 ? "\n" : "\r\n");
    const std::string strings[] = {"one\ntwo", "a\r\nb\r\nc", "x\n\ny", "\nlead", "trail\n", "cr\ronly", "no break", big};
    enum Layout { OneRun, AcrossBreaks, SplitAtBreaks, NoRuns };
    const char* layouts[] = {"one run over all", "two runs across breaks", "runs split at breaks", "no runs"};
    const std::pair<const char*, std::function<void(QTextEdit&)>> edits[] = {
        {"two keys typed at the end",
         [](QTextEdit& e) {
             e.moveCursor(QTextCursor::End);
             QTest::keyClicks(&e, QStringLiteral("ZZ"));
         }},
        {"the first character deleted",
         [](QTextEdit& e) {
             e.moveCursor(QTextCursor::Start);
             QTest::keyClick(&e, Qt::Key_Delete);
         }},
        {"a line break typed, then a paste in the middle",
         [](QTextEdit& e) {
             e.moveCursor(QTextCursor::Start);
             e.moveCursor(QTextCursor::NextCharacter);
             QTest::keyClick(&e, Qt::Key_Return);
             e.insertPlainText(QStringLiteral("p\nq"));
         }},
    };
    const std::string& megabyte = strings[std::size(strings) - 1];
    for (const std::string& s : strings)
        for (int layout = OneRun; layout <= NoRuns; ++layout)
            for (const auto& [what, edit] : edits) {
                // The megabyte in two run layouts, each edit: it costs seconds a case.
                if (&s == &megabyte && layout != OneRun && layout != SplitAtBreaks)
                    continue;
                SCOPED_TRACE(testing::Message() << '"' << s << "\", " << layouts[layout] << ", " << what);
                PropertyList note = base;
                PropertyList::Dictionary& text = *(*graphicsOf(note)[4].dictionary())["Text"].dictionary();
                text["String"] = PropertyList(s);
                const int n = int(s.size());
                PropertyList::Array runs;
                if (layout == OneRun) {
                    runs.push_back(runOf(plain, 0, n));
                } else if (layout == AcrossBreaks) {
                    runs.push_back(runOf(plain, 0, n / 2));
                    runs.push_back(runOf(blue, n / 2, n - n / 2));
                } else if (layout == SplitAtBreaks) {
                    int from = 0;
                    for (int i = 0; i <= n; ++i)
                        if (i == n || s[std::size_t(i)] == '\n' || s[std::size_t(i)] == '\r') {
                            if (i > from)
                                runs.push_back(runOf(plain, from, i - from));
                            from = i + 1;
                        }
                }
                if (layout == NoRuns)
                    text.erase("Runs");
                else
                    text["Runs"] = PropertyList(runs);

                void* doc = open(note);
                ASSERT_NE(doc, nullptr);
                EXPECT_TRUE(openAlerts.empty());
                auto* area = dynamic_cast<VELM4TextArea*>(document(doc).graphics()[4].get());
                ASSERT_NE(area, nullptr);
                EditingView view;
                QPointF at = area->storedBounds().topLeft();
                area->startEditingInView(&view, &at);
                ASSERT_NE(view.editor, nullptr);
                edit(*view.editor);
                std::unique_ptr<QTextDocument> edited(area->contents().clone());
                area->endEditingInView(&view);
                const PropertyList expected = textValue(*edited);

                EXPECT_EQ(document(doc).lostBySave(), QStringList());
                ASSERT_TRUE(brainNoteDocuments().saveDocument(doc));
                EXPECT_TRUE(platform::appkit::recordedAlerts().empty());
                close(doc);
                const PropertyList back = fileTree(dir_.filePath(QStringLiteral("kept.brainnote")));
                const PropertyList::Array& graphics = *back.find("VELM4graphicsList")->array();
                ASSERT_EQ(graphics.size(), graphicsOf(note).size());
                EXPECT_EQ(graphics[4].dictionary()->at("Text"), expected);
                // Every other graphic as the file held it.
                for (std::size_t i = 0; i < graphics.size(); ++i)
                    if (i != 4)
                        EXPECT_EQ(graphics[i], graphicsOf(note)[i]) << i;
                // Once for a short text and once for the megabyte: velmhost, a
                // new process, opens the note saved so and saves it over
                // itself; the text stays as typed.
                if ((&s == &strings[0] || &s == &megabyte) && layout == OneRun && what == edits[0].first) {
                    const QString file = dir_.filePath(QStringLiteral("kept.brainnote"));
                    const QString printed = openAndSaveInANewProcess(file, dir_.filePath(QStringLiteral("home")));
                    EXPECT_TRUE(printed.contains(QStringLiteral("Brain Note saved: ") + file)) << printed.toStdString();
                    const PropertyList again = fileTree(file);
                    EXPECT_EQ((*again.find("VELM4graphicsList")->array())[4].dictionary()->at("Text"), expected);
                }
            }
}

// Colours no decoder reads, in every colour slot of every kind: the open
// names them as kept, leaves nothing out, and a save over the note gives
// them back as the file held them.
TEST_F(NoteKeeps, ColoursNoDecoderReadsAreKeptAndSavedOverTheNote)
{
    const PropertyList unread[] = {PropertyList("(1,2)"), PropertyList(PropertyList::Data{0x00, 0xff}),
                                   PropertyList(PropertyList::Array{}), PropertyList("")};
    for (const PropertyList& value : unread)
        for (const char* slot : {"StrokeColor", "FillColor"}) {
            SCOPED_TRACE(testing::Message() << slot << " = " << platform::foundation::propertyListText(value));
            PropertyList note = everyKind();
            for (PropertyList& g : graphicsOf(note))
                (*g.dictionary())[slot] = value;
            void* doc = open(note);
            ASSERT_NE(doc, nullptr);
            EXPECT_TRUE(brainNoteDocuments().leftOutOf(doc).isEmpty());
            ASSERT_EQ(openAlerts.size(), 1u);
            EXPECT_EQ(openAlerts[0].title, QStringLiteral("This Brain Note holds values this program does not read."));
            EXPECT_TRUE(openAlerts[0].message.contains(QStringLiteral("colour that could not be read")))
                << openAlerts[0].message.toStdString();
            ASSERT_TRUE(brainNoteDocuments().saveDocument(doc));
            EXPECT_TRUE(platform::appkit::recordedAlerts().empty());
            close(doc);
            const PropertyList back = fileTree(dir_.filePath(QStringLiteral("kept.brainnote")));
            EXPECT_EQ(*back.find("VELM4graphicsList"), *note.find("VELM4graphicsList"));
        }
}

namespace {

// A recording of another day, whose recorded length (Data field 9) says
// other than its channels hold: samples past the length, short of it, a
// torn last sample; each channel a signal of its own, so a swap shows.
PropertyList disagreeingNote(PropertyList note, unsigned seed, const char* length, const std::size_t (&bytes)[5],
                             const std::string& date)
{
    std::mt19937 random(seed);
    PropertyList::Array& data = *(*note.dictionary())["VELM4data"].array();
    data[1] = PropertyList(date);
    data[9] = PropertyList(std::string(length));
    for (int k = 0; k < 5; ++k) {
        const std::string key = "VELM4dataCH" + std::to_string(k);
        if (bytes[k] == 0) {
            note.dictionary()->erase(key);
            continue;
        }
        PropertyList::Data d(bytes[k]);
        for (std::size_t i = 0; i < d.size(); ++i)
            d[i] = std::uint8_t(i % 4 == 3 ? k : random() & 0xff);
        (*note.dictionary())[key] = PropertyList(std::move(d));
    }
    return note;
}

const std::string& dateOf(const PropertyList& note)
{
    static const std::string none;
    const PropertyList* data = note.find("VELM4data");
    const std::string* t = data && data->array() && data->array()->size() > 1 ? (*data->array())[1].text() : nullptr;
    return t ? *t : none;
}

} // namespace

// Notes whose recorded length disagrees with their samples both ways,
// recorded the day before: opened and saved over their file by three new
// processes in turn, each channel comes back byte for byte and the
// recording keeps its own date.
TEST_F(NoteKeeps, SamplesPastTheirRecordedLengthAndTheRecordingsDateSurviveSavesInNewProcesses)
{
    const PropertyList base = everyKind();
    const struct {
        const char* length;
        std::size_t bytes[5];
    } cases[] = {
        {"0", {8, 12, 0, 40, 4}},       // channels hold more than the length says
        {"50", {8, 9, 203, 0, 200}},    // less, and torn last samples
    };
    unsigned seed = 7;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string date = "Wed 16/12/2026 09:1" + std::to_string(seed % 10) + ":05 AM";
        const PropertyList note = disagreeingNote(base, seed++, c.length, c.bytes, date);
        const QString path = dir_.filePath(QStringLiteral("recorded%1.brainnote").arg(seed));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray::fromStdString(platform::foundation::propertyListText(note)));
        out.close();
        for (int run = 0; run < 3; ++run) {
            SCOPED_TRACE(run);
            const QString printed = openAndSaveInANewProcess(path, dir_.filePath(QStringLiteral("home")));
            ASSERT_TRUE(printed.contains(QStringLiteral("Brain Note saved: ") + path)) << printed.toStdString();
            const PropertyList back = fileTree(path);
            for (int k = 0; k < 5; ++k) {
                const std::string key = "VELM4dataCH" + std::to_string(k);
                const PropertyList* was = note.find(key);
                const PropertyList* is = back.find(key);
                if (was)
                    EXPECT_EQ(is ? *is : PropertyList(), *was) << key;
                else if (is)
                    EXPECT_TRUE(is->data() && (k == 0 || is->data()->size() <= std::size_t(std::atol(c.length)) * 4))
                        << key;
            }
            EXPECT_EQ(dateOf(back), date);
        }
    }
}

// In one process: the date goes back while the recording is the file's,
// whatever the transport stamped since; a new recording over it is dated
// when it began, and Save names the samples past the file's length that it
// replaces before anything is written.
TEST_F(NoteKeeps, ANewRecordingOverTheNotesIsDatedAfreshAndNamesTheSamplesItReplaces)
{
    velm4test::KeptValues kept(ploopMaxRec, ploopRecorded, DeviceConfig, setBrainDataCH1X, setBrainDataCH2X,
                               setBrainDataCH1SaveX, setBrainDataCH2SaveX);
    for (auto* f : {&setBrainDataCH1X, &setBrainDataCH2X, &setBrainDataCH1SaveX, &setBrainDataCH2SaveX})
        *f = 1;
    DeviceConfig = 2; // no channel doubles into another buffer
    auto& texts = TransportPanelTexts::sharedTransportPanelTexts();
    const std::string stampBefore = texts.getdataTimeTextStr();
    const std::string yesterday = "Wed 16/12/2026 08:00:00 PM";
    const PropertyList note = disagreeingNote(everyKind(), 3, "4", {40, 16, 16, 0, 0}, yesterday);
    const QString file = dir_.filePath(QStringLiteral("kept.brainnote"));
    void* doc = open(note);
    ASSERT_NE(doc, nullptr);
    texts.NSStringToCX1("Thu 17/12/2026 11:00:00 PM"); // the transport stamps this run's start
    EXPECT_EQ(document(doc).lostBySave(), QStringList());
    PropertyList back = saved(doc);
    EXPECT_EQ(dateOf(back), yesterday);
    EXPECT_EQ(*back.find("VELM4dataCH0"), *note.find("VELM4dataCH0"));
    EXPECT_EQ(*back.find("VELM4dataCH1"), *note.find("VELM4dataCH1"));

    auto& store = NQSerialPort::sharedNQSerialPort();
    const long end = VELM4DrawDocument::savedSampleRange(true).end;
    ASSERT_GT(end, 1);
    store.putIntToBuffer(1, 1, 777);
    const QStringList lost = document(doc).lostBySave();
    ASSERT_EQ(lost.size(), 1) << lost.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lost[0].startsWith(QStringLiteral("VELM4dataCH0 = <")));
    EXPECT_TRUE(lost[0].endsWith(QStringLiteral(" of the note, replaced by a new recording")));
    const QByteArray before = [&] { QFile f(file); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    EXPECT_FALSE(brainNoteDocuments().saveDocument(doc));
    EXPECT_EQ([&] { QFile f(file); f.open(QIODevice::ReadOnly); return f.readAll(); }(), before);
    platform::appkit::clearRecordedAlerts();
    const QString elsewhere = dir_.filePath(QStringLiteral("new.brainnote"));
    ASSERT_TRUE(brainNoteDocuments().saveDocumentTo(doc, elsewhere));
    back = fileTree(elsewhere);
    EXPECT_EQ(dateOf(back), "Thu 17/12/2026 11:00:00 PM");
    EXPECT_EQ(*back.find("VELM4dataCH0"), PropertyList(*store.getDataFromBuffer(0, 0, end)));
    EXPECT_EQ(document(doc).lostBySave(), QStringList());
    close(doc);
    texts.NSStringToCX1(stampBefore);
}

// A record no reader reads costs what a note keeps of such values: one past
// the 64 MB is left out, said at the open, and the note is not saved over
// its file; a small one beside it is kept.
TEST_F(NoteKeeps, AnUnreadRecordPastWhatANoteKeepsIsLeftOutAndSaid)
{
    PropertyList note = everyKind();
    // Many small values: few bytes of text, a large tree.
    (*note.dictionary())["VELM4Huge"] = PropertyList(PropertyList::Array(std::size_t(1) << 20, PropertyList("")));
    (*note.dictionary())["VELM4Small"] = PropertyList("kept");
    void* doc = open(note);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(openAlerts.size(), 1u);
    EXPECT_TRUE(openAlerts[0].message.contains(
        QStringLiteral("the record VELM4Huge beyond the 64 MB a note keeps of what no reader reads")))
        << openAlerts[0].message.toStdString();
    EXPECT_TRUE(openAlerts[0].title.contains(QStringLiteral("records"))) << openAlerts[0].title.toStdString();
    EXPECT_FALSE(document(doc).unreadRecords().count("VELM4Huge"));
    EXPECT_EQ(document(doc).unreadRecords().at("VELM4Small"), PropertyList("kept"));
    EXPECT_FALSE(brainNoteDocuments().saveDocument(doc));
    close(doc);
}

// Texts no reader reads, spelled as other writers spell them: escapes in
// either case, characters as raw UTF-8, octal, quotes this writer leaves
// out. Saved over the note by new processes, twice: each comes back spelled
// as the file held it, and reads back as the same value.
TEST_F(NoteKeeps, UnreadTextsComeBackSpelledAsTheFileHeldThemAfterSavesInNewProcesses)
{
    static const char* const pieces[] = {"\\U00e9", "\\U00E9", "\xC3\xA9", "\\U20ac", "\xE2\x82\xAC", "\\101", "\\'",
                                         "\\\"", " ", "x", "\\n", "\xF0\x9F\x98\x80", "\\ud83d\\ude00", "\\u"};
    for (unsigned seed = 31; seed <= 32; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        PropertyList note = everyKind();
        std::vector<std::string> spelled;
        PropertyList::Array placeholders;
        for (int i = 0; i < 12; ++i) {
            std::string t = "\"";
            for (int n = 1 + int(random() % 4); n > 0; --n)
                t += pieces[random() % std::size(pieces)];
            spelled.push_back(t + std::to_string(i) + "\"");
        }
        spelled.push_back("\"unread_bare" + std::to_string(seed) + "\""); // quotes the writer leaves out
        for (std::size_t i = 0; i < spelled.size(); ++i)
            placeholders.push_back(PropertyList("SPELLING" + std::to_string(1000 + i)));
        (*note.dictionary())["VELM4Spelled"] = PropertyList(std::move(placeholders));
        (*(*graphicsOf(note).begin()).dictionary())["Shadow"] = PropertyList("SPELLING" + std::to_string(1000 + 3));
        std::string text = platform::foundation::propertyListText(note);
        for (std::size_t i = 0; i < spelled.size(); ++i) {
            const std::string mark = "SPELLING" + std::to_string(1000 + i);
            for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at))
                text.replace(at, mark.size(), spelled[i]);
        }
        const PropertyList held = parsed(text);
        const QString path = dir_.filePath(QStringLiteral("spelled%1.brainnote").arg(seed));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray::fromStdString(text));
        out.close();
        for (int run = 0; run < 2; ++run) {
            const QString printed = openAndSaveInANewProcess(path, dir_.filePath(QStringLiteral("home")));
            ASSERT_TRUE(printed.contains(QStringLiteral("Brain Note saved: ") + path)) << printed.toStdString();
            QFile in(path);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            const std::string back = in.readAll().toStdString();
            for (const std::string& s : spelled)
                EXPECT_NE(back.find(s), std::string::npos) << s << " in run " << run;
            const PropertyList tree = parsed(back);
            EXPECT_EQ(*tree.find("VELM4Spelled"), *held.find("VELM4Spelled"));
            EXPECT_EQ(*(*tree.find("VELM4graphicsList")->array())[0].find("Shadow"),
                      *(*held.find("VELM4graphicsList")->array())[0].find("Shadow"));
        }
    }
}

// A note written on a machine of the other byte order: the channels it
// holds go back in this machine's order, which the saved note names; a
// channel whose save flag is off, and samples past the recorded length,
// read back as the same samples.
TEST_F(NoteKeeps, ChannelsOfTheOtherByteOrderGoBackInTheOrderTheSavedNoteNames)
{
    velm4test::KeptValues kept(ploopMaxRec, ploopRecorded, DeviceConfig, DataSwap, setBrainDataCH1X,
                               setBrainDataCH1SaveX);
    setBrainDataCH1X = 1;
    setBrainDataCH1SaveX = 0;
    DeviceConfig = 2;
    const char* other = std::endian::native == std::endian::big ? "1234" : "4321";
    PropertyList note = disagreeingNote(everyKind(), 5, "2", {16, 12, 0, 0, 0}, "Wed 16/12/2026 07:00:00 AM");
    (*(*note.dictionary())["VELM4data"].array())[73] = PropertyList(std::string(other));
    void* doc = open(note);
    ASSERT_NE(doc, nullptr);
    const PropertyList back = saved(doc);
    const auto reversed = [](PropertyList::Data d) {
        for (std::size_t i = 0; i + 4 <= d.size(); i += 4)
            std::reverse(d.begin() + long(i), d.begin() + long(i) + 4);
        return PropertyList(std::move(d));
    };
    const std::string native = std::endian::native == std::endian::big ? "4321" : "1234";
    EXPECT_EQ(*(*back.find("VELM4data")->array())[73].text(), native);
    for (const char* key : {"VELM4dataCH0", "VELM4dataCH1"})
        EXPECT_EQ(*back.find(key), reversed(*note.find(key)->data())) << key;
    close(doc);
}
