// Documents kept in files: the New, Open..., Save, Save As... and Print...
// commands, the question before unsaved work is closed, atomic saves and
// failures shown to the user. A program describes its one document type;
// the controller keeps which file each open document belongs to.
#pragma once

#include <QString>
#include <QStringList>

#include "platform/foundation/SafeWrite.h"

#include <functional>
#include <vector>

class QWidget;

namespace platform::appkit {

class DocumentController {
public:
    // What the program's document type does. `make` creates a document
    // (with its window, shown); `read` fills it from bytes, `write` gives
    // its bytes; `edited` / `saved` ask and clear its change count;
    // `window` is the document's window; `print` prints it (false: cancelled).
    // The bytes `read` gets are the file's, handed over for that call only:
    // it keeps copies of what it needs, and may let go of the bytes as soon
    // as it has read them (a large file is then never held twice).
    struct Type {
        QString name;   // "Brain Note"
        QString suffix; // ".brainnote"
        std::function<void*()> make;
        std::function<void(void* doc)> show; // its window controllers, after any read
        std::function<bool(void* doc, std::string&& bytes, QString* error)> read;
        // The most bytes a file of the type may hold, from its first bytes
        // (up to 16): a file beyond is refused before it is read. Unset:
        // the largest property list.
        std::function<std::size_t(std::string_view head)> maxBytes;
        std::function<QByteArray(void* doc)> write;
        // True when a new file of what `write` gives is for the owner's eyes
        // only (0600); a file that is replaced keeps its mode.
        std::function<bool(void* doc)> ownerOnly;
        std::function<bool(void* doc)> edited;
        std::function<void(void* doc, const QString& path)> saved;
        std::function<QWidget*(void* doc)> window;
        std::function<bool(void* doc)> print;
        std::function<void(void* doc)> close; // closes the window and drops the document
        // What the file held that the read left out (empty: nothing). Such a
        // document is never saved over that file without asking: Save asks
        // for a new name.
        std::function<QString(void* doc)> leftOut;
        // What a save of the document over its file would lose of what that
        // file held (each value named; empty: nothing). Save asks first, as
        // for what the read left out.
        std::function<QStringList(void* doc)> lostBySave;
    };

    explicit DocumentController(Type type);
    ~DocumentController();
    DocumentController(const DocumentController&) = delete;
    DocumentController& operator=(const DocumentController&) = delete;
    // The controller that keeps an open document (null when none does): a
    // window's own Save button knows only its document.
    static DocumentController* keeperOf(void* doc);

    const Type& type() const { return type_; }
    // The document whose window is active, else the one opened last.
    void* currentDocument() const;
    QString fileOf(void* doc) const;
    // What the document's file holds that the document lacks (empty: nothing).
    QString leftOutOf(void* doc) const;
    const std::vector<void*>& documents() const { return docs_; }

    void* newDocument();
    // Asks for the file (Open...); false when cancelled or failed.
    bool openDocument();
    // Opens a file into a new document; null with the reason on failure.
    void* openDocumentWithContentsOfFile(const QString& path, QString* error = nullptr);
    // Save: the remembered file, else Save As.... A document that opened
    // with part of its file left out is not saved over that file: the user
    // is told and asked for a new name (Save As...) or cancels. False when
    // cancelled or failed.
    bool saveDocument(void* doc);
    bool saveDocumentAs(void* doc);
    // Save As... without a nested event loop: the save panel is shown and
    // this returns at once; `done` gets whether the document was saved.
    void saveDocumentAsThen(void* doc, std::function<void(bool saved)> done);
    // Writes atomically (the old file stays on failure) and remembers the file.
    // The user's own link to the user's own file saves that file and stays;
    // any other link at the name is replaced, never written through; with
    // `asNewFile` anything at the name (a link included) refuses the save.
    // A replaced link, or other names of the file written over (which keep
    // the old bytes), are told in an alert naming both paths.
    bool saveDocumentTo(void* doc, const QString& path, QString* error = nullptr, bool asNewFile = false);
    bool printDocument(void* doc);
    // Before a document goes: unsaved work is asked about (Save, Don't Save,
    // Cancel). True when it may close.
    bool shouldCloseDocument(void* doc);
    // The document is gone (its window closed).
    void documentClosed(void* doc);

    // Dialogs, replaced by tests and unattended runs; empty: the file dialogs.
    std::function<QString(const QString& title)> askOpenPath, askSavePath;
    // Failures are printed and shown in an alert.
    static void showFailure(const QString& message);
    // Where a save did not write the file the name stood for (a link it
    // replaced, names of a file it replaced), naming both; empty: nowhere.
    QString whatTheSaveLeft(const QString& path, const foundation::WriteNotice& notice) const;

private:
    QString withSuffix(QString path) const;
    // Prints and shows whatTheSaveLeft.
    void tellWhatTheSaveLeft(const QString& path, const foundation::WriteNotice& notice);
    // Asks whether to save under a new name instead (then does); false when
    // cancelled.
    bool askToSaveBeside(void* doc, const QString& path, const QString& title, const QString& message);
    // Save As... with the panel at this name.
    bool saveDocumentAsFrom(void* doc, const QString& offered);
    Type type_;
    std::vector<void*> docs_;
    std::vector<QString> files_;
    std::vector<QString> leftOut_; // per document: what its file holds beyond it
};

} // namespace platform::appkit
