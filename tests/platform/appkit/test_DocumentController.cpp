#include "platform/appkit/DocumentController.h"

#include "platform/appkit/Alert.h"

#include <QApplication>
#include <QFile>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

using platform::appkit::DocumentController;
namespace appkit = platform::appkit;

namespace {

struct TextDoc {
    QByteArray text;
    bool edited = false;
    bool shown = false;
};

// A controller of plain text documents; `asked` counts the file dialogs.
class DocumentControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        appkit::setAlertRecordMode(true);
        appkit::clearRecordedAlerts();
        DocumentController::Type t;
        t.name = QStringLiteral("Note");
        t.suffix = QStringLiteral(".note");
        t.make = [this]() -> void* {
            docs_.push_back(std::make_unique<TextDoc>());
            return docs_.back().get();
        };
        t.show = [](void* d) { static_cast<TextDoc*>(d)->shown = true; };
        t.read = [this](void* d, std::string&& bytes, QString* error) {
            const QByteArray b = QByteArray::fromStdString(bytes);
            if (duringRead_)
                duringRead_();
            if (!b.startsWith("note:")) {
                *error = QStringLiteral("not a note");
                return false;
            }
            static_cast<TextDoc*>(d)->text = b.mid(5);
            return true;
        };
        t.write = [](void* d) { return "note:" + static_cast<TextDoc*>(d)->text; };
        t.edited = [](void* d) { return static_cast<TextDoc*>(d)->edited; };
        t.saved = [](void* d, const QString&) { static_cast<TextDoc*>(d)->edited = false; };
        // A note holding "[cut]" stands for one read with parts left out.
        t.leftOut = [](void* d) {
            return static_cast<TextDoc*>(d)->text.contains("[cut]") ? QStringLiteral("graphics") : QString();
        };
        c_ = std::make_unique<DocumentController>(t);
        c_->askSavePath = [this](const QString&) {
            ++asked_;
            return savePath_;
        };
    }
    void TearDown() override { appkit::setAlertRecordMode(false); }

    QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    static QByteArray contents(const QString& p)
    {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir_;
    std::vector<std::unique_ptr<TextDoc>> docs_;
    std::unique_ptr<DocumentController> c_;
    QString savePath_;
    int asked_ = 0;
    std::function<void()> duringRead_; // another program at work while a file opens
};

} // namespace

TEST_F(DocumentControllerTest, SaveRemembersTheFileAndSaveAsAddsTheSuffix)
{
    auto* d = static_cast<TextDoc*>(c_->newDocument());
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->shown);
    d->text = "one";
    savePath_ = path("first");
    ASSERT_TRUE(c_->saveDocument(d)); // no file yet: Save As asks
    EXPECT_EQ(asked_, 1);
    EXPECT_EQ(c_->fileOf(d), path("first.note"));
    d->text = "two";
    ASSERT_TRUE(c_->saveDocument(d)); // the remembered file, no question
    EXPECT_EQ(asked_, 1);
    EXPECT_EQ(contents(path("first.note")), QByteArray("note:two"));

    savePath_.clear(); // a cancelled dialog saves nothing
    EXPECT_FALSE(c_->saveDocumentAs(d));
    EXPECT_TRUE(appkit::recordedAlerts().empty());
}

// Another program cuts a 32 MB note to 1000 bytes while it opens: the note
// opens as it was when it was read, and the program lives.
TEST_F(DocumentControllerTest, ANoteCutShortWhileItOpensOpensAsItWas)
{
    const QByteArray body(32 << 20, 'x');
    QFile out(path("big.note"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("note:" + body);
    out.close();
    duringRead_ = [this] { ASSERT_EQ(::truncate(QFile::encodeName(path("big.note")).constData(), 1000), 0); };
    QString error;
    auto* d = static_cast<TextDoc*>(c_->openDocumentWithContentsOfFile(path("big.note"), &error));
    duringRead_ = nullptr;
    ASSERT_TRUE(d) << error.toStdString();
    EXPECT_EQ(d->text, body);
    EXPECT_EQ(QFileInfo(path("big.note")).size(), 1000);
}

// A save that replaced a link, or a file with other names, tells so in an
// alert that names both paths.
TEST_F(DocumentControllerTest, ASaveThatDidNotWriteTheOpenedFileSaysWhere)
{
    auto* d = static_cast<TextDoc*>(c_->newDocument());
    d->text = "new";
    ASSERT_TRUE(QFile(path("shared.note")).open(QIODevice::WriteOnly));
    ASSERT_EQ(::link(QFile::encodeName(path("shared.note")).constData(),
                     QFile::encodeName(path("other.note")).constData()), 0);
    ASSERT_TRUE(c_->saveDocumentTo(d, path("shared.note")));
    ASSERT_EQ(appkit::recordedAlerts().size(), 1u);
    EXPECT_EQ(appkit::recordedAlerts()[0].title, QStringLiteral("The save did not write the file you opened"));
    EXPECT_EQ(appkit::recordedAlerts()[0].message,
              QStringLiteral("\u201c%1\u201d had another name, \u201c%2\u201d (hard links). The save wrote a new file "
                             "at \u201c%1\u201d; \u201c%2\u201d still holds the Note as it was.")
                  .arg(path("shared.note"), path("other.note")));
    EXPECT_TRUE(contents(path("other.note")).isEmpty());
    ASSERT_TRUE(c_->saveDocumentTo(d, path("shared.note"))); // now its own file: nothing to tell
    EXPECT_EQ(appkit::recordedAlerts().size(), 1u);

    if (::geteuid() != 0)
        return; // another user's link needs root to make
    ASSERT_EQ(::symlink("shared.note", QFile::encodeName(path("planted.note")).constData()), 0);
    ASSERT_EQ(::lchown(QFile::encodeName(path("planted.note")).constData(), 65534, 65534), 0);
    ASSERT_TRUE(c_->saveDocumentTo(d, path("planted.note")));
    ASSERT_EQ(appkit::recordedAlerts().size(), 2u);
    EXPECT_EQ(appkit::recordedAlerts()[1].message,
              QStringLiteral("\u201c%1\u201d was another user's link to \u201c%2\u201d. A save never writes through "
                             "such a link: the Note was saved as a file of your own at \u201c%1\u201d, in place of "
                             "the link, and \u201c%2\u201d keeps it as it was.")
                  .arg(path("planted.note"), path("shared.note")));
}

TEST_F(DocumentControllerTest, FailuresAreShownAndLeaveFilesAndDocumentsAlone)
{
    auto* d = static_cast<TextDoc*>(c_->newDocument());
    d->text = "kept";
    ASSERT_TRUE(c_->saveDocumentTo(d, path("a.note")));
    savePath_ = path("no/such/folder/b");
    EXPECT_FALSE(c_->saveDocumentAs(d));
    ASSERT_EQ(appkit::recordedAlerts().size(), 1u);
    EXPECT_TRUE(appkit::recordedAlerts()[0].message.contains(QStringLiteral("could not be saved")));
    EXPECT_EQ(c_->fileOf(d), path("a.note"));

    QFile bad(path("bad.note"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("garbage");
    bad.close();
    // A pipe in a document's place is refused at once, never waited on.
    ASSERT_EQ(mkfifo(QFile::encodeName(path("pipe.note")).constData(), 0600), 0);
    const size_t open = c_->documents().size();
    for (const char* name : {"missing.note", "bad.note", "pipe.note"}) {
        SCOPED_TRACE(name);
        QString error;
        EXPECT_EQ(c_->openDocumentWithContentsOfFile(path(name), &error), nullptr);
        EXPECT_FALSE(error.isEmpty());
        if (std::string(name) == "pipe.note") {
            EXPECT_TRUE(error.contains(QStringLiteral("is a named pipe"))) << error.toStdString();
        }
        EXPECT_EQ(c_->documents().size(), open);
    }
    auto* opened = static_cast<TextDoc*>(c_->openDocumentWithContentsOfFile(path("a.note")));
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->text, QByteArray("kept"));
    EXPECT_TRUE(opened->shown);
    EXPECT_EQ(c_->fileOf(opened), path("a.note"));
}

TEST_F(DocumentControllerTest, UnsavedWorkIsAskedAboutBeforeClosing)
{
    auto* d = static_cast<TextDoc*>(c_->newDocument());
    ASSERT_TRUE(c_->saveDocumentTo(d, path("c.note")));
    EXPECT_TRUE(c_->shouldCloseDocument(d)); // nothing unsaved: no question
    EXPECT_TRUE(appkit::recordedAlerts().empty());
    struct Case {
        const char* name;
        int reply;
        bool closes;
        QByteArray file;
    } cases[] = {
        {"Cancel", appkit::AlertAlternateReturn, false, "note:"},
        {"Don't Save", appkit::AlertOtherReturn, true, "note:"},
        {"Save", appkit::AlertDefaultReturn, true, "note:changed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d->text = "changed";
        d->edited = true;
        appkit::setAlertRecordMode(true, c.reply);
        appkit::clearRecordedAlerts();
        EXPECT_EQ(c_->shouldCloseDocument(d), c.closes);
        ASSERT_EQ(appkit::recordedAlerts().size(), 1u);
        EXPECT_TRUE(appkit::recordedAlerts()[0].title.contains(QStringLiteral("c.note")));
        EXPECT_EQ(contents(path("c.note")), c.file);
        d->text.clear();
    }
    c_->documentClosed(d);
    EXPECT_TRUE(c_->documents().empty());
}

// A document that opened with parts of its file left out is never saved over
// that file unasked: Save tells why and asks for a new name, or cancels; once
// saved elsewhere, Save saves there. A document opened whole saves in place.
TEST_F(DocumentControllerTest, SaveNeverReplacesAFileThatOpenedCut)
{
    QFile whole(path("whole.note"));
    ASSERT_TRUE(whole.open(QIODevice::WriteOnly));
    whole.write("note:all of it");
    whole.close();
    auto* plain = static_cast<TextDoc*>(c_->openDocumentWithContentsOfFile(path("whole.note")));
    ASSERT_TRUE(plain);
    ASSERT_TRUE(c_->saveDocument(plain));
    EXPECT_EQ(asked_, 0);
    EXPECT_TRUE(appkit::recordedAlerts().empty());

    const QByteArray original = "note:[cut] and what the read left out";
    QFile cut(path("cut.note"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(original);
    cut.close();
    const struct {
        const char* name;
        int reply;
        QString newName; // chosen in the save panel
        bool saved;
    } cases[] = {
        {"Cancel", appkit::AlertAlternateReturn, QString(), false},
        {"Save As, panel cancelled", appkit::AlertDefaultReturn, QString(), false},
        {"Save As", appkit::AlertDefaultReturn, QStringLiteral("kept"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* d = static_cast<TextDoc*>(c_->openDocumentWithContentsOfFile(path("cut.note")));
        ASSERT_TRUE(d);
        EXPECT_EQ(c_->leftOutOf(d), QStringLiteral("graphics"));
        appkit::setAlertRecordMode(true, c.reply);
        appkit::clearRecordedAlerts();
        asked_ = 0;
        savePath_ = c.newName.isEmpty() ? QString() : path(c.newName.toLatin1().constData());
        EXPECT_EQ(c_->saveDocument(d), c.saved);
        ASSERT_EQ(appkit::recordedAlerts().size(), 1u);
        EXPECT_EQ(appkit::recordedAlerts()[0].title, QStringLiteral("This Note opened without part of its file"));
        EXPECT_TRUE(appkit::recordedAlerts()[0].message.contains(QStringLiteral("cut.note\u201d opened without graphics")))
            << appkit::recordedAlerts()[0].message.toStdString();
        EXPECT_EQ(asked_, c.reply == appkit::AlertDefaultReturn ? 1 : 0);
        EXPECT_EQ(contents(path("cut.note")), original);
        if (c.saved) {
            EXPECT_EQ(c_->fileOf(d), path("kept.note"));
            EXPECT_EQ(contents(path("kept.note")), original);
            // The new file holds all of the note: Save goes there unasked.
            appkit::clearRecordedAlerts();
            d->text += " more";
            ASSERT_TRUE(c_->saveDocument(d));
            EXPECT_TRUE(appkit::recordedAlerts().empty());
            EXPECT_EQ(contents(path("kept.note")), original + " more");
        }
        c_->documentClosed(d);
    }
    EXPECT_EQ(contents(path("cut.note")), original);
}

// The save panel of saveDocumentAsThen is shown and answered later, from the
// event loop, as a user (or a scripted run) answers it; nothing waits in between.
TEST_F(DocumentControllerTest, SavePanelWithoutANestedLoopAnswersLater)
{
    static int argc = 1;
    static char name[] = "test_DocumentController";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
    c_->askSavePath = nullptr;
    auto* d = static_cast<TextDoc*>(c_->newDocument());
    d->text = "rec";
    struct Case {
        const char* name;
        bool accept;
        bool saved;
    } cases[] = {{"chosen", true, true}, {"cancelled", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<bool> answers;
        c_->saveDocumentAsThen(d, [&](bool saved) { answers.push_back(saved); });
        EXPECT_TRUE(answers.empty());  // returned with the panel open
        QFileDialog* panel = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<QFileDialog*>(w); f && f->isVisible())
                panel = f;
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->windowTitle(), QStringLiteral("Save Note"));
        if (c.accept) {
            panel->selectFile(path("rec"));
            QMetaObject::invokeMethod(panel, "accept");
        } else {
            panel->reject();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0], c.saved);
    }
    EXPECT_EQ(contents(path("rec.note")), QByteArray("note:rec"));
    EXPECT_EQ(c_->fileOf(d), path("rec.note"));
}

// A link of the user's to a file of the user's is saved through: the file
// gets the note, the link stays and stays the document's name. A link that
// leads nowhere is replaced by the saved note, never written through; as a
// new file anything at the name refuses the save, which names the path.
TEST_F(DocumentControllerTest, ASaveWritesThroughALinkOnlyToAnExistingFile)
{
    auto* d = static_cast<TextDoc*>(c_->newDocument());
    ASSERT_TRUE(d);
    d->text = "saved";
    const struct {
        const char* name;
        const char* target; // the link's target
        bool asNewFile;
        const char* savedIn; // null: refused
    } cases[] = {
        {"dangling.note", "elsewhere.note", false, "dangling.note"},
        {"to-kept.note", "real/kept.note", false, "real/kept.note"},
        {"new-dangling.note", "elsewhere2.note", true, nullptr},
        {"new-to-kept.note", "real/kept.note", true, nullptr},
    };
    ASSERT_TRUE(QDir(dir_.path()).mkdir("real"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile kept(path("real/kept.note"));
        ASSERT_TRUE(kept.open(QIODevice::WriteOnly) && kept.write("note:mine") == 9);
        kept.close();
        const QString link = path(c.name);
        ASSERT_EQ(::symlink(path(c.target).toLocal8Bit().constData(), link.toLocal8Bit().constData()), 0);
        QString error;
        const bool saved = c_->saveDocumentTo(d, link, &error, c.asNewFile);
        EXPECT_EQ(saved, c.savedIn != nullptr) << error.toStdString();
        EXPECT_FALSE(QFile::exists(path("elsewhere.note")));
        EXPECT_FALSE(QFile::exists(path("elsewhere2.note")));
        EXPECT_EQ(QFileInfo(link).isSymLink(), !saved || QString(c.savedIn) != c.name);
        if (saved) {
            EXPECT_EQ(contents(path(c.savedIn)), QByteArray("note:saved"));
            EXPECT_EQ(contents(link), QByteArray("note:saved"));
            EXPECT_EQ(c_->fileOf(d), link);
        } else {
            EXPECT_EQ(contents(path("real/kept.note")), QByteArray("note:mine"));
            EXPECT_EQ(error.toStdString(), QStringLiteral("\"%1\" could not be saved: File exists").arg(link).toStdString());
        }
        EXPECT_EQ(QDir(path("real")).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"kept.note"});
    }
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).filter(".velm-save").size(), 0);
}

// A failed write tells the system's reason and the path, never "Unknown
// error": a folder that is a file, and a file larger than the process may
// write (the limit stands in for a full disk).
TEST_F(DocumentControllerTest, AFailedSaveTellsTheSystemsReason)
{
    auto* d = static_cast<TextDoc*>(c_->newDocument());
    ASSERT_TRUE(d);
    d->text = QByteArray(64 * 1024, 'x');
    QFile plain(path("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    QString error;
    EXPECT_FALSE(c_->saveDocumentTo(d, path("plain") + "/a.note", &error));
    EXPECT_EQ(error.toStdString(),
              QStringLiteral("\"%1/a.note\" could not be saved: Not a directory").arg(path("plain")).toStdString());

    // Over the file size limit a write fails with EFBIG (SIGXFSZ ignored).
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    error.clear();
    const bool saved = c_->saveDocumentTo(d, path("big.note"), &error);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved);
    EXPECT_EQ(error.toStdString(),
              QStringLiteral("\"%1\" could not be saved: File too large").arg(path("big.note")).toStdString());
    EXPECT_FALSE(QFile::exists(path("big.note")));
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).filter(".velm-save").size(), 0);
}
