/*
 * Keeps the list of open documents and carries out the file commands on them, leaving everything
 * particular to a document to the callbacks in type_. docs_, files_ and leftOut_ run in parallel:
 * one index means one document in all three, so whatever adds or removes an entry must do it in
 * each. Opening ends in openDocumentWithContentsOfFile, and every kind of save ends in
 * saveDocumentTo, which alone writes and updates the remembered path. Documents are opaque
 * pointers, compared here but only looked into by the callbacks.
 */
#include "platform/appkit/DocumentController.h"

#include "platform/appkit/Alert.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RegularFile.h"
#include "platform/foundation/SafeWrite.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <cstdio>

namespace platform::appkit {

namespace {
// Documents are property lists; the reader takes none larger.
constexpr size_t kMaxDocumentBytes = foundation::kPropertyListMaxBytes;

// Every controller alive (main thread only).
std::vector<DocumentController*>& controllers()
{
    // Built during the first controller's constructor, hence destroyed after that controller even
    // when it is a static object, whose destructor still needs the list.
    static std::vector<DocumentController*> list;
    return list;
}
} // namespace

// Registers the object's address, which stays valid because controllers cannot be copied.
DocumentController::DocumentController(Type type) : type_(std::move(type)) { controllers().push_back(this); }

// Only takes the controller off the list; documents still open are not closed.
DocumentController::~DocumentController()
{
    auto& list = controllers();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// Compares addresses only, so a pointer to a document already gone may be asked about and gives
// null once documentClosed has run.
DocumentController* DocumentController::keeperOf(void* doc)
{
    for (DocumentController* c : controllers())
        if (std::find(c->docs_.begin(), c->docs_.end(), doc) != c->docs_.end())
            return c;
    return nullptr;
}

void* DocumentController::currentDocument() const
{
    for (void* d : docs_)
        if (type_.window)
            if (QWidget* w = type_.window(d); w && w->isActiveWindow())
                return d;
    // Reached when no document's window is active, for instance while a window of another kind has
    // the focus. The back of docs_ is the entry added last.
    return docs_.empty() ? nullptr : docs_.back();
}

QString DocumentController::fileOf(void* doc) const
{
    // The position in docs_ is the index into files_. An empty result means either an unknown
    // document or one without a file yet; saveDocument treats both as needing a name.
    const auto it = std::find(docs_.begin(), docs_.end(), doc);
    return it == docs_.end() ? QString() : files_[size_t(it - docs_.begin())];
}

QString DocumentController::leftOutOf(void* doc) const
{
    const auto it = std::find(docs_.begin(), docs_.end(), doc);
    return it == docs_.end() ? QString() : leftOut_[size_t(it - docs_.begin())];
}

void* DocumentController::newDocument()
{
    void* d = type_.make ? type_.make() : nullptr;
    // Recorded before it is shown, so that code run by show already finds the document through
    // keeperOf. The empty path makes its first Save ask for a name.
    if (d) {
        docs_.push_back(d);
        files_.emplace_back();
        leftOut_.emplace_back();
        if (type_.show)
            type_.show(d);
    }
    return d;
}

QString DocumentController::withSuffix(QString path) const
{
    // The comparison is case-sensitive and adds rather than replaces: with suffix ".brainnote",
    // "a.brainnote" stays and "a.txt" becomes "a.txt.brainnote".
    if (!type_.suffix.isEmpty() && !path.endsWith(type_.suffix))
        path += type_.suffix;
    return path;
}

bool DocumentController::openDocument()
{
    const QString filter = QStringLiteral("%1 (*%2)").arg(type_.name, type_.suffix);
    const QString title = QStringLiteral("Open %1").arg(type_.name);
    // askOpenPath, when set, stands in for the dialog; an empty path from either means cancelled
    // and shows no alert.
    const QString path = askOpenPath ? askOpenPath(title) : QFileDialog::getOpenFileName(nullptr, title, QString(), filter);
    if (path.isEmpty())
        return false;
    QString error;
    if (openDocumentWithContentsOfFile(path, &error))
        return true;
    showFailure(error);
    return false;
}

void* DocumentController::openDocumentWithContentsOfFile(const QString& path, QString* error)
{
    // A pipe or device picked in place of a document is refused at once.
    std::string why;
    // Read, not mapped: another program cutting the file short while it
    // opens must not end this one. The document reads the bytes as they
    // were; a file that changed while it was read is refused.
    auto data = foundation::readRegularFile(
        QFile::encodeName(path).toStdString(),
        [this](std::string_view head) { return type_.maxBytes ? type_.maxBytes(head) : kMaxDocumentBytes; }, &why);
    if (!data) {
        if (error)
            *error = QString::fromStdString(why);
        return nullptr;
    }
    void* d = type_.make ? type_.make() : nullptr;
    if (!d)
        return nullptr;
    QString reason;
    // The bytes are moved into read, so data must not be used after this call. A type without a
    // read callback fails here too.
    if (!type_.read || !type_.read(d, std::move(*data), &reason)) {
        // The document is not yet in docs_, so this close is what releases it; no entry has to be
        // taken back.
        if (type_.close)
            type_.close(d); // no window yet: only the document goes
        if (error)
            *error = QStringLiteral("\"%1\": %2").arg(path, reason);
        return nullptr;
    }
    // Entries are made only once the read has succeeded. leftOut is asked now, since its answer
    // belongs to the file just read, and saveDocument relies on it later.
    docs_.push_back(d);
    files_.push_back(path);
    leftOut_.push_back(type_.leftOut ? type_.leftOut(d) : QString());
    if (type_.show)
        type_.show(d);
    // Runs after show, so that changes counted during the read or while the windows were set up do
    // not leave a freshly opened document marked as edited.
    if (type_.saved)
        type_.saved(d, path);
    return d;
}

bool DocumentController::saveDocument(void* doc)
{
    if (!doc)
        return false;
    const QString path = fileOf(doc);
    if (path.isEmpty())
        return saveDocumentAs(doc);
    // Cannot be the end: only a recorded document has a path, and those without one have already
    // gone to Save As.
    const auto it = std::find(docs_.begin(), docs_.end(), doc);
    const QString name = path.section(QLatin1Char('/'), -1);
    if (const QString lacks = leftOut_[size_t(it - docs_.begin())]; !lacks.isEmpty()) {
        // Saving in place would drop from the file what the read left out.
        return askToSaveBeside(doc, path, QStringLiteral("This %1 opened without part of its file").arg(type_.name),
                               QStringLiteral("\u201c%1\u201d opened without %2. Saving it over its file would lose "
                                              "them for good: save it under a new name to keep the original whole.")
                                   .arg(name, lacks));
    }
    // Asked only when the read left nothing out, so one Save puts at most one of these two
    // questions.
    if (const QStringList lost = type_.lostBySave ? type_.lostBySave(doc) : QStringList(); !lost.isEmpty()) {
        // Each value named, however many: the alert counts what it says.
        constexpr qsizetype kNamed = 12;
        // With 15 values lost the list names 12 and ends in "3 more"; with exactly 12 it names
        // them all.
        QStringList named = lost.mid(0, kNamed);
        if (lost.size() > kNamed)
            named << QStringLiteral("%1 more").arg(lost.size() - kNamed);
        // All texts go into one arg call, which fills the places in a single pass: a file name
        // that itself contains "%2" is not taken for a place to fill.
        return askToSaveBeside(
            doc, path, QStringLiteral("Saving this %1 would lose part of its file").arg(type_.name),
            QStringLiteral("\u201c%1\u201d holds %2 %3 this program does not read, which the changes since it opened "
                           "replace or delete: %4. Saving it over its file would lose them for good: save it under a new "
                           "name to keep the original whole.")
                .arg(name, QString::number(lost.size()),
                     lost.size() == 1 ? QStringLiteral("value") : QStringLiteral("values"),
                     named.join(QStringLiteral("; "))));
    }
    QString error;
    if (saveDocumentTo(doc, path, &error))
        return true;
    showFailure(error);
    return false;
}

bool DocumentController::askToSaveBeside(void* doc, const QString& path, const QString& title, const QString& message)
{
    std::printf("%s\n", message.toUtf8().constData());
    std::fflush(stdout);
    const int answer =
        runAlertPanel(title, message, QStringLiteral("Save As..."), QStringLiteral("Cancel"), QString());
    // Any answer but Save As... counts as cancelled, and the original file is left untouched.
    if (answer != AlertDefaultReturn)
        return false;
    // The panel offers a name beside the original, not the original.
    QString beside = path;
    // The suffix comes off before " copy" goes on: "note.brainnote" is offered as "note
    // copy.brainnote", not "note.brainnote copy.brainnote".
    if (beside.endsWith(type_.suffix) && !type_.suffix.isEmpty())
        beside.chop(type_.suffix.size());
    return saveDocumentAsFrom(doc, withSuffix(beside + QStringLiteral(" copy")));
}

// Offers the present file's path; for a document without one the offered name is empty.
bool DocumentController::saveDocumentAs(void* doc) { return saveDocumentAsFrom(doc, fileOf(doc)); }

bool DocumentController::saveDocumentAsFrom(void* doc, const QString& offered)
{
    if (!doc)
        return false;
    const QString filter = QStringLiteral("%1 (*%2)").arg(type_.name, type_.suffix);
    const QString title = QStringLiteral("Save %1").arg(type_.name);
    // The offered name only reaches the file dialog; askSavePath gets the title alone.
    QString path = askSavePath ? askSavePath(title) : QFileDialog::getSaveFileName(nullptr, title, offered, filter);
    if (path.isEmpty())
        return false;
    QString error;
    if (saveDocumentTo(doc, withSuffix(path), &error))
        return true;
    showFailure(error);
    return false;
}

// Calls done once on each way out. With askSavePath set, or a null document, that happens before
// this function returns; otherwise when the panel is answered.
void DocumentController::saveDocumentAsThen(void* doc, std::function<void(bool)> done)
{
    if (!doc) {
        done(false);
        return;
    }
    const QString title = QStringLiteral("Save %1").arg(type_.name);
    if (askSavePath) {
        const QString path = askSavePath(title);
        QString error;
        const bool saved = !path.isEmpty() && saveDocumentTo(doc, withSuffix(path), &error);
        if (!path.isEmpty() && !saved)
            showFailure(error);
        done(saved);
        return;
    }
    auto* panel = new QFileDialog(nullptr, title, fileOf(doc), QStringLiteral("%1 (*%2)").arg(type_.name, type_.suffix));
    // The panel has no parent, so it must delete itself when it closes.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    // Modality keeps the user out of the other windows while the event loop goes on running, which
    // is why the document is looked up again when the answer comes.
    panel->setWindowModality(Qt::ApplicationModal);
    // Answered when chosen or cancelled, once.
    auto answered = std::make_shared<bool>(false);
    // The flag is shared because both handlers outlive this function and finished is also sent
    // after a choice: without it, done would be called a second time, with false.
    QObject::connect(panel, &QFileDialog::fileSelected, panel, [this, doc, done, answered](const QString& path) {
        *answered = true;
        // Only the address is compared, so a document that has gone is never handed to a callback.
        if (std::find(docs_.begin(), docs_.end(), doc) == docs_.end()) {
            done(false); // closed while the panel was open
            return;
        }
        QString error;
        const bool saved = saveDocumentTo(doc, withSuffix(path), &error);
        if (!saved)
            showFailure(error);
        done(saved);
    });
    // Covers the panel closing without a choice, when fileSelected is not sent.
    QObject::connect(panel, &QDialog::finished, panel, [done, answered](int) {
        if (!*answered) {
            *answered = true;
            done(false);
        }
    });
    panel->show();
}

// The one place that writes a document. The bytes are made first, then the file is written, and
// only after success do the records and the change count follow; a failure leaves the document
// with its former path and still edited.
bool DocumentController::saveDocumentTo(void* doc, const QString& path, QString* error, bool asNewFile)
{
    const QByteArray bytes = type_.write ? type_.write(doc) : QByteArray();
    // Matters only for a file that did not exist before; one that is replaced keeps its mode.
    const bool ownerOnly = type_.ownerOnly && type_.ownerOnly(doc);
    std::string why;
    foundation::WriteNotice notice;
    if (!foundation::writeFileSafely(QFile::encodeName(path).toStdString(),
                                     std::string_view(bytes.constData(), size_t(bytes.size())),
                                     asNewFile ? foundation::WriteMode::New : foundation::WriteMode::Replace,
                                     ownerOnly ? foundation::Access::OwnerOnlyWhenNew : foundation::Access::Usual,
                                     &why, &notice)) {
        if (error)
            *error = QString::fromLocal8Bit(why.c_str());
        return false;
    }
    // The save has succeeded at this point: the notice only tells what became of a link or of
    // other names, and does not change the result.
    if (notice.any())
        tellWhatTheSaveLeft(path, notice);
    auto it = std::find(docs_.begin(), docs_.end(), doc);
    // A document not recorded so far, such as one made outside newDocument, joins the list with
    // its first save.
    if (it == docs_.end()) {
        docs_.push_back(doc);
        files_.push_back(path);
        leftOut_.emplace_back();
    } else {
        // Opened from A with a part left out and then saved as B, the document loses its note, so
        // the next Save writes B without the question about left-out parts.
        const size_t at = size_t(it - docs_.begin());
        // The file just written holds all of the document.
        if (files_[at] != path)
            leftOut_[at].clear();
        files_[at] = path;
    }
    // Every save says where it went, whichever way it came.
    std::printf("%s saved: %s\n", type_.name.toUtf8().constData(), path.toLocal8Bit().constData());
    std::fflush(stdout);
    // Called after the records are updated, so that fileOf already gives the new path inside the
    // callback.
    if (type_.saved)
        type_.saved(doc, path);
    return true;
}

// False also for a null document or a type that cannot print, not only for a cancelled print.
bool DocumentController::printDocument(void* doc) { return doc && type_.print && type_.print(doc); }

bool DocumentController::shouldCloseDocument(void* doc)
{
    // A type without an edited callback counts as unchanged, so its documents close without a
    // question.
    if (!doc || !type_.edited || !type_.edited(doc))
        return true;
    QString name = fileOf(doc).section(QLatin1Char('/'), -1);
    if (name.isEmpty())
        name = QStringLiteral("Untitled");
    const int answer = runAlertPanel(
        QStringLiteral("Do you want to save the changes you made in the document \u201c%1\u201d?").arg(name),
        QStringLiteral("Your changes will be lost if you don't save them."), QStringLiteral("Save"),
        QStringLiteral("Cancel"), QStringLiteral("Don't Save"));
    if (answer == AlertOtherReturn)
        return true;
    // The document may close only if the save went through: a cancelled Save As... panel or a
    // failed write keeps it open with its changes.
    if (answer == AlertDefaultReturn)
        return saveDocument(doc);
    return false;
}

// Drops the records and nothing else: the close callback is not called. An unknown document is
// ignored, so a second call for the same one does no harm.
void DocumentController::documentClosed(void* doc)
{
    const auto it = std::find(docs_.begin(), docs_.end(), doc);
    if (it == docs_.end())
        return;
    // The index comes from an iterator into docs_, so docs_ is erased last; erasing it first would
    // invalidate the iterator the other two lines need.
    files_.erase(files_.begin() + (it - docs_.begin()));
    leftOut_.erase(leftOut_.begin() + (it - docs_.begin()));
    docs_.erase(it);
}

// Builds up to two sentences, one for a replaced link and one for hard links, and gives an empty
// string when the notice holds neither.
QString DocumentController::whatTheSaveLeft(const QString& path, const foundation::WriteNotice& notice) const
{
    const auto quoted = [](const QString& p) { return QStringLiteral("\u201c%1\u201d").arg(p); };
    QStringList said;
    if (!notice.replacedLinkTo.empty()) {
        QString to = QFile::decodeName(notice.replacedLinkTo.c_str());
        // A relative link target counts from the link's own folder: "old/n" read from "/home/a/n"
        // is named as "/home/a/old/n". A path without a slash leaves the target as it is.
        if (!to.startsWith(QLatin1Char('/')) && path.contains(QLatin1Char('/')))
            to = path.section(QLatin1Char('/'), 0, -2) + QLatin1Char('/') + to;
        const QString whose = notice.linkWasOthers ? QStringLiteral("another user's link")
                                                   : QStringLiteral("a link");
        // A missing target is tested first, so it wins over the ownership remark, and the wording
        // of what was left follows the same test.
        const QString led = notice.targetMissing     ? QStringLiteral(", where nothing stands")
                            : notice.targetWasOthers ? QStringLiteral(", a file that is not yours")
                                                     : QString();
        const QString left = notice.targetMissing ? QStringLiteral("nothing was written at %1").arg(quoted(to))
                                                  : QStringLiteral("%1 keeps it as it was").arg(quoted(to));
        said << QStringLiteral("%1 was %2 to %3%4. A save never writes through such a link: the %5 was saved as a "
                               "file of your own at %1, in place of the link, and %6.")
                    .arg(quoted(path), whose, quoted(to), led, type_.name, left);
    }
    if (notice.otherNames > 0) {
        // The name actually written can differ from path, because a user's own link to their own
        // file is followed.
        const QString written = QFile::decodeName(notice.written.c_str());
        QStringList beside;
        for (const std::string& b : notice.otherNamesBeside)
            beside << quoted(QFile::decodeName(b.c_str()));
        // Of 5 other names with 2 known beside the file, 3 are told as being in other folders. The
        // subtraction is unsigned, so the notice must not list more names than it counts.
        const qulonglong elsewhere = notice.otherNames - qulonglong(beside.size());
        if (elsewhere > 0)
            beside << (elsewhere == 1 ? QStringLiteral("1 name in another folder")
                                      : QStringLiteral("%1 names in other folders").arg(elsewhere));
        // The new file is at the name saved to; the other names still hold
        // the old file, and are the ones named as keeping it.
        const QString keeper = notice.otherNames > 1              ? QStringLiteral("those other names still hold")
                               : notice.otherNamesBeside.empty() ? QStringLiteral("that other name still holds")
                                                                 : QStringLiteral("%1 still holds").arg(beside.join(QString()));
        // A single other name is either unlisted, and told as in another folder, or the sole entry
        // of beside, so joining with nothing gives just that name. Three names with one listed
        // read "3 other names", that one, then "2 names in other folders".
        said << QStringLiteral("%1 had %2 (hard links). The save wrote a new file at %1; %3 the %4 as it was.")
                    .arg(quoted(written),
                         notice.otherNames == 1 ? (notice.otherNamesBeside.empty()
                                                       ? QStringLiteral("another name, in another folder")
                                                       : QStringLiteral("another name, %1").arg(beside.join(QString())))
                                                : QStringLiteral("%1 other names: %2")
                                                      .arg(notice.otherNames)
                                                      .arg(beside.join(QStringLiteral(", "))),
                         keeper, type_.name);
    }
    return said.join(QLatin1Char(' '));
}

// Called by saveDocumentTo only when the notice holds something; the text goes to standard output
// as well as to the alert.
void DocumentController::tellWhatTheSaveLeft(const QString& path, const foundation::WriteNotice& notice)
{
    const QString title = QStringLiteral("The save did not write the file you opened");
    const QString message = whatTheSaveLeft(path, notice);
    std::printf("%s: %s\n", title.toUtf8().constData(), message.toUtf8().constData());
    std::fflush(stdout);
    showAlertPanel(title, message, QStringLiteral("OK"), QString(), {});
}

void DocumentController::showFailure(const QString& message)
{
    std::printf("%s\n", message.toLocal8Bit().constData());
    // Flushed before the alert, so the message is already out while the alert waits for its
    // answer.
    std::fflush(stdout);
    runAlertPanel(QStringLiteral("The document could not be handled"), message, QStringLiteral("OK"), QString());
}

} // namespace platform::appkit
