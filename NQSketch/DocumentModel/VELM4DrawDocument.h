// The Brain Note document: the ordered list of graphics with undoable
// insertion, removal and moves (index 0 lies on top), TIFF and PDF pictures
// of graphics, printing, and the frame set-up of graph windows that scripts
// open. The file format and the settings records are further files of this
// class (DocumentModel/VELM4DrawDocument*.cpp).
#pragma once

#include "NQSketch/DocumentModel/ScriptReply.h"
#include "NQSketch/DocumentModel/ScriptSpecifier.h"
#include "NQSketch/DocumentModel/VELM4Graphic.h"
#include "platform/appkit/UndoManager.h"
#include "platform/appkit/Window.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/PropertyListSpellings.h"

#include <QByteArray>
#include <QPageLayout>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class QMainWindow;
class QPrinter;
class QWidget;

namespace studio {

// What the document asks of each of its windows.
class VELM4DrawDocumentWindow {
public:
    virtual ~VELM4DrawDocumentWindow() = default;
    virtual void invalidateGraphic(VELM4Graphic* g) = 0;
    // An area of canvas space to redraw (many graphics changed at once).
    virtual void invalidateRect(const QRectF& r) = 0;
    // Graphics moved by `by` as one change, within `area` before and after;
    // `everything`: they are the whole drawing.
    virtual void graphicsMovedBy(const QRectF& area, QPointF by, bool everything)
    {
        (void)by;
        (void)everything;
        invalidateRect(area);
    }
    virtual void setUpGraphicView() {}
    // Ends any text edit on the window's canvas (before the document goes).
    virtual void endEditing() {}
    virtual QWidget* window() const { return nullptr; }
};

extern std::string RecordingFiledataTimelengthOpenTextStr;
extern int maxploopZ; // maxploop at the end of the last open

// What every redraw of a drawing may cost: how many graphics it holds and how
// often they cover the page over. A file is read and a paste is made under
// the same budget, so whatever the editor makes opens whole.
class GraphicBudget {
public:
    GraphicBudget();
    // Counts in graphics a document already holds.
    explicit GraphicBudget(const std::vector<GraphicPtr>& held);
    // True when `g` fits (and is then counted); else the reason goes to *why.
    bool admit(const VELM4Graphic& g, QString* why = nullptr);
    // The same for a graphic drawn within `drawingBounds`.
    bool admit(const QRectF& drawingBounds, QString* why = nullptr);
    // Takes back a graphic counted in (one that is to move).
    void release(const QRectF& drawingBounds);
    bool full() const;

private:
    std::size_t count_ = 0;
    double covered_ = 0; // pages
    QRectF page_; // the page a note opens, asked once: a page size is slow to make
    double pageArea_ = 1;
};

// Tells (alert sheet on `window` and standard output) why a graphic was not
// made or changed as asked: the note would not open it whole.
void showNoteCannotHold(QWidget* window, const QString& title, const QString& why);

struct DocumentError {
    QString domain; // "VELM4ErrorDomain"
    int code = 0;
    QString description;
    QString failureReason;
};

class VELM4DrawDocument {
public:
    enum ChangeKind { ChangeDone = 0, ChangeUndone = 1, ChangeCleared = 2 };

    VELM4DrawDocument();
    virtual ~VELM4DrawDocument();
    VELM4DrawDocument(const VELM4DrawDocument&) = delete;
    VELM4DrawDocument& operator=(const VELM4DrawDocument&) = delete;

    // The window-less instance that serves the preferences file.
    static VELM4DrawDocument& sharedVELM4DrawDocument();

    platform::appkit::UndoManager& undoManager() { return undo_; }

    void addWindowController(VELM4DrawDocumentWindow* w);
    void removeWindowController(VELM4DrawDocumentWindow* w);
    const std::vector<VELM4DrawDocumentWindow*>& windowControllers() const { return windows_; }
    QWidget* appropriateWindowForDocModalOperations() const;

    // The file the document was opened from or saved to ("" for a new one)
    // and the name its window shows ("Untitled" until it has a file).
    const QString& filePath() const { return filePath_; }
    void setFilePath(const QString& path) { filePath_ = path; }
    QString displayName() const;
    // Makes the Brain Note window controller and loads its window (not
    // shown yet); the window of the first controller.
    QMainWindow* makeWindowControllers();

    // Clearing the change count also drops the undo history.
    void updateChangeCount(ChangeKind kind);
    bool isDocumentEdited() const { return changeCount_ != 0; }

    const QPageLayout& printInfo() const { return printInfo_; }
    void setPrintInfo(const QPageLayout& layout);
    // The paper less its margins, in points.
    QSizeF documentSize() const;
    static QSizeF defaultDocumentSize();

    // ---- graphics list ----
    const std::vector<GraphicPtr>& graphics() const { return graphics_; }
    // The list as it stands, shared until it changes: a repaint holds it
    // while it draws without taking a reference to each of thousands.
    std::shared_ptr<const std::vector<GraphicPtr>> graphicsSnapshot() const;
    // The drawing bounds of each graphic of graphicsSnapshot(), in its
    // order: a repaint of a small area finds what it must draw without
    // reading each graphic. Moves of the whole list keep it as they go.
    std::shared_ptr<const std::vector<QRectF>> drawingBoundsOfGraphics() const;
    void setGraphics(const std::vector<GraphicPtr>& list);
    void invalidateGraphic(VELM4Graphic* g);
    void invalidateRect(const QRectF& r);
    void insertGraphic(const GraphicPtr& g, int index);
    void removeGraphicAtIndex(int index);
    void removeGraphic(VELM4Graphic* g);
    void moveGraphic(VELM4Graphic* g, int newIndex);
    int indexOfGraphic(const VELM4Graphic* g) const;
    bool containsGraphic(const VELM4Graphic* g) const
    {
        if (!g)
            return false;
        if (g->heldBy_ == this)
            return g->heldTimes_ > 0;
        return g->heldBy_ == kHeldByMany() && members_.count(g) != 0;
    }
    // Many graphics at once, list[0] at `index`; one undo step removes them
    // all again (and its redo puts them back), so a paste of thousands costs
    // no more than one pass over the list either way.
    void insertGraphics(const std::vector<GraphicPtr>& list, int index);
    void removeGraphicsAt(int index, int count);
    // Why the note could not hold `changed` as they now are beside the rest
    // of its drawing (their bounds, their count, how often they cover the
    // page: what a file is read with); empty when it can.
    QString whyCannotHold(const std::vector<const VELM4Graphic*>& changed) const;
    // The same for graphics it holds as they would be, moved by `by`: asked
    // before a move of thousands, which trying would cost twice.
    QString whyCannotHoldMoved(const std::vector<GraphicPtr>& graphics, QPointF by) const;
    // Moves distinct graphics by `by` as one "Nudge"-sized change, as
    // VELM4Graphic::moveGraphicsBy does, when the note opens them whole
    // where they go; else moves nothing and says why. Thousands it holds
    // are read once (each is a cache miss). *movedAll (when given) tells
    // whether they were found to be every graphic it holds.
    QString moveGraphicsWithinNote(const std::vector<GraphicPtr>& graphics, QPointF by, bool* movedAll = nullptr);
    // Every way of making, moving or sizing graphics goes through here:
    // `change` is made to `graphics` when the note would still open them
    // whole; else they stay as they were, the user is told why under
    // `title` and the answer is false (name no undo step then).
    bool changeWithinNote(const std::vector<GraphicPtr>& graphics, const QString& title,
                          const std::function<void()>& change);

    // ---- pictures and printing ----
    // The union of the graphics' bounds (zero for an empty list), so a snapped
    // move puts the selection's corner on the grid.
    static QRectF boundsForGraphics(const std::vector<GraphicPtr>& list);
    static QRectF drawingBoundsForGraphics(const std::vector<GraphicPtr>& list);
    // Nothing for an empty drawing, with the code-2 error.
    static std::optional<QByteArray> TIFFRepresentationForGraphics(const std::vector<GraphicPtr>& list,
                                                                   DocumentError* error = nullptr);
    static QByteArray PDFRepresentationForGraphics(const std::vector<GraphicPtr>& list);
    // The pasteboard types "application/pdf" and "image/tiff".
    std::optional<QByteArray> dataOfType(const QString& type, DocumentError* error = nullptr) const;
    // Prints every graphic on the printer's pages at the document's size.
    bool printOnPrinter(QPrinter& printer) const;
    // With the panel: the print dialog first (cancel prints nothing).
    bool printShowingPrintPanel(bool showPanel);

    // ---- graph windows opened by scripts ----
    void doWindowSetup();
    void openGraphWindow();

    // ---- scripting (VELM4DrawDocumentScripting.cpp) ----
    // The graphics of one kind (or a subclass), in list order.
    template <class T>
    std::vector<GraphicPtr> graphicsWithClass() const
    {
        std::vector<GraphicPtr> out;
        for (const GraphicPtr& g : graphics_)
            if (dynamic_cast<const T*>(g.get()))
                out.push_back(g);
        return out;
    }
    // An element list. A live-window key answers the first graphic and
    // selects its window for the graphic scripting; on a document without
    // graphics it answers an error and changes nothing.
    std::vector<GraphicPtr> elements(ElementKey key, ScriptReply* reply = nullptr);
    std::vector<GraphicPtr> rectangles() { return elements(ElementKey::Rectangles); }
    std::vector<GraphicPtr> circles() { return elements(ElementKey::Circles); }
    std::vector<GraphicPtr> lines() { return elements(ElementKey::Lines); }
    std::vector<GraphicPtr> textAreas() { return elements(ElementKey::TextAreas); }
    std::vector<GraphicPtr> images() { return elements(ElementKey::Images); }
    // Only `graphics` may be set as a whole.
    ScriptReply setElements(ElementKey key, const std::vector<GraphicPtr>& list);
    ScriptReply addInElements(ElementKey key, const GraphicPtr& g);
    ScriptReply insertInElements(ElementKey key, const GraphicPtr& g, int index);
    ScriptReply removeFromElementsAtIndex(ElementKey key, int index);
    ScriptReply replaceInElements(ElementKey key, const GraphicPtr& g, int index);
    // The graphic an index specifier names, the graphics a range or relative
    // specifier names; nothing when it cannot be evaluated.
    std::optional<std::vector<GraphicPtr>> evaluateSpecifier(const ScriptSpecifier& s);
    // Positions in the specifier's key list; nothing for index specifiers,
    // unaccepted keys and bases that cannot be evaluated.
    std::optional<std::vector<int>> indicesOfObjectsByEvaluatingObjectSpecifier(const ScriptSpecifier& s);
    // Aligns the graphics the specifiers name to one edge of their common
    // bounds; answers them. A missing edge changes nothing.
    std::vector<GraphicPtr> alignGraphics(const std::vector<std::shared_ptr<ScriptSpecifier>>& directParameter,
                                          std::optional<uint32_t> toEdge, ScriptReply* reply = nullptr);

    // ---- settings records (each reads its array from `doc`) ----
    // Every record by its key, as the writer stores it (DocumentModel/
    // VELM4DrawDocumentRecords.cpp).
    platform::foundation::PropertyList::Array settingsRecord(const std::string& key) const;
    // Runs the put operation of the record stored under `key`.
    void putSettingsRecord(const std::string& key);
    // Fields that open a port or switch an output on are read only with
    // the caller's permission; without it they keep their values.
    void setMayOpenPorts(bool may) { mayOpenPorts_ = may; }
    bool mayOpenPorts() const { return mayOpenPorts_; }
    std::string getVELM4brainPeakMIDI(int field, int setup) const;
    void putVELM4brainPeakMIDI();
    std::string getVELM4brainRhythmMIDI(int field, int setup) const;
    void putVELM4brainRhythmMIDI();
    std::string getVELM4BS(int field, int setup, int brainSwitch) const;
    // The whole record in the order (field, setup, switch).
    platform::foundation::PropertyList::Array brainSwitchRecord() const;
    void putVELM4BS();
    std::string getVELM4Sound(int field, int setup) const;
    // The whole record; sets up the sound lists first when no sound window
    // has done so yet.
    platform::foundation::PropertyList::Array soundRecord() const;
    void putVELM4Sound();
    std::string getVELM4Device(int field) const;
    void putVELM4Device();
    std::string getVELM4OutputPort(int field, int setup) const;
    void putVELM4OutputPort();
    // Files of 4.5.8 to 4.7.4: the layout of 52 fields.
    void putVELM4OutputPortOld();
    std::string getVELM4SLOutputPort(int field, int setup) const;
    void putVELM4SLOutputPort();
    std::string getVELM4Publish(int field, int setup) const;
    void putVELM4Publish();
    std::string getVELM4Data(int field) const;
    // The readers' walk of the data record: a Brain Note (all fields) or the
    // preferences file (fields up to 74, no document-only actions).
    void readVELM4Data(bool brainNote);
    std::string getVELM4Display(int field) const;
    void putVELM4Display();
    std::string getVELM4DisplayColor(int field) const;
    void putVELM4DisplayColor();
    std::string getVELM4DisplayWaterfall(int field, int setup) const;
    void putVELM4DisplayWaterfall();
    std::string getVELM4DisplayBS(int field, int setup) const;
    void putVELM4DisplayBS();
    std::string getVELM4Analyze(int field) const;
    void putVELM4Analyze();
    std::string getVELM4Internet(int field) const;
    void putVELM4Internet();

    // ---- the Brain Note file (DocumentModel/VELM4DrawDocumentFile.cpp) ----
    // The document dictionary: version, Data record, brain data and the
    // records whose save flags are set, and the graphics. In copy mode only
    // the version, the Data record and the graphics.
    platform::foundation::PropertyList::Dictionary
    drawDocumentDictionaryForGraphics(const std::vector<GraphicPtr>& list) const;
    QByteArray drawDocumentDataForGraphics(const std::vector<GraphicPtr>& list) const;
    // The brain-data copy: no graphics, all five backup files.
    platform::foundation::PropertyList::Dictionary drawDocumentDictionaryForGraphicsX() const;
    QByteArray drawDocumentDataForGraphicsX() const;
    // What a save of this document over its file would lose of what the file
    // held and no reader reads: values of graphics deleted since, values a
    // change replaced. Each named; empty when the save keeps all.
    QStringList lostBySave() const;
    // The document was written: what the save lost is gone for good, and
    // what it kept is kept for the next.
    void keptValuesSaved();
    // The top-level keys of a note's file no reader reads (records of a
    // later version, say), taken out of `dict`.
    // What no reader reads, taken out of `dict`; with `report`, each record
    // costs what the note keeps of such values, and one past that is left
    // out and named.
    static platform::foundation::PropertyList::Dictionary takeUnreadRecords(platform::foundation::PropertyList& dict,
                                                                          GraphicLoadReport* report = nullptr);
    const platform::foundation::PropertyList::Dictionary& unreadRecords() const { return unreadRecords_; }
    // Nothing for bytes that are no dictionary, with the code-1 error. What
    // the read left out to stay within its memory is added to *leftOut.
    static std::optional<platform::foundation::PropertyList> drawDocumentDictionaryFromData(
        const QByteArray& data, DocumentError* error = nullptr, QStringList* leftOut = nullptr);
    // The same from a file's bytes handed over: they are let go as they are
    // read, so a note's text and its tree are never both held whole.
    // With `spellings`, the texts the file spelled otherwise than the
    // writer would are noted there.
    static std::optional<platform::foundation::PropertyList> drawDocumentDictionaryFromBytes(
        std::string&& bytes, DocumentError* error = nullptr, QStringList* leftOut = nullptr,
        platform::foundation::PropertyListSpellings* spellings = nullptr);
    // The most bytes a note's file may hold, by its first bytes: a binary
    // list keeps its data as it is, so a larger one could only hold what a
    // note's tree leaves out.
    static std::size_t maxFileBytes(std::string_view head);
    // The graphics of the dictionary that fit a note's bounds. With `held`,
    // they go on from what those graphics already spend of them (a paste
    // into a drawing), so what the editor makes opens whole.
    static std::vector<GraphicPtr> graphicsFromDrawDocumentDictionary(const platform::foundation::PropertyList& dict,
                                                                      GraphicLoadReport* report = nullptr,
                                                                      const std::vector<GraphicPtr>& held = {});
    // The same, letting go of each entry once its graphic is made: a large
    // picture is not held both as file data and decoded.
    static std::vector<GraphicPtr> graphicsFromDrawDocumentDictionary(platform::foundation::PropertyList&& dict,
                                                                      GraphicLoadReport* report = nullptr,
                                                                      const std::vector<GraphicPtr>& held = {});
    // The characters of all texts of a drawing, as a note's bound counts them.
    static qint64 textCharactersOf(const std::vector<GraphicPtr>& graphics);
    // The same of this document's list, kept up to date as its texts
    // change: a key typed into one text of thousands does not count them all.
    qint64 textCharacters() const;
    // A text of the list grew (or shrank) by `by` characters.
    void textCharactersChanged(const VELM4Graphic* g, qint64 by);
    // A document save writes the Internet record (server and user name).
    static bool savesInternetRecord();
    // The alert that names the graphics an open left out (printed as well).
    static void reportLeftOutGraphics(const QStringList& leftOut, const QStringList& keptUnread = {});
    // The kinds of what was left out, as a phrase: "graphics", "pictures and
    // formatting runs"; empty for nothing.
    static QString leftOutKinds(const QStringList& leftOut);
    // What the last open left out of the file, by kind (empty: it opened whole).
    const QString& leftOutWhenOpened() const { return leftOutWhenOpened_; }
    // The clip alert's message for channel layout + 1.
    static QString saveLongMessageText(int layoutPlusOne);
    static void saveLongMasage(int layoutPlusOne);
    // Samples per buffer one save holds for a channel layout (-1: no limit).
    static long saveSampleLimit(int layout);
    // The samples a save keeps, start .. end - 1: from the start mark to the
    // end of the recording. While recording that is the write position;
    // while playing it is the end of what was recorded or opened, never the
    // play position. With the limit, at most saveSampleLimit samples
    // (`clipped` then). The Data record's length and the brain data both
    // follow it.
    struct SavedSampleRange {
        long start = 0;
        long end = 0;
        bool clipped = false;
        long length() const { return end - start; }
    };
    static SavedSampleRange savedSampleRange(bool applyLimit);
    // ---- opening (DocumentModel/VELM4DrawDocumentOpen.cpp) ----
    // Opens a Brain Note as the open mode and load flags say. False (with
    // the code-1 error) when the bytes are no Brain Note; nothing then
    // changes. Ports and outputs the file would switch on are asked about
    // first unless the document may open ports.
    bool readFromData(const QByteArray& data, DocumentError* error = nullptr);
    // The same from a file's bytes handed over, let go as they are read.
    bool readFromBytes(std::string&& bytes, DocumentError* error = nullptr);
    // What an open of `dict` would switch on outside (ports, outputs), as the
    // modes and load flags stand; empty when nothing.
    static QStringList portChangesOfOpen(const platform::foundation::PropertyList& dict);
    // The alert naming them; true when the user allows them.
    static bool askToOpenPorts(const QStringList& changes);
    // The brain data of `doc` (n samples) into the store by the load flags.
    static void putAllBrainData(long n);
    // "HH:MM:SS.mmm" of n samples into RecordingFiledataTimelengthOpenTextStr.
    static void timeConvert(long n);
    // The sound players whose slots the file filled.
    static void SoundOpenFromFileAction();
    // The feature windows the last opened file had open (0: others closed
    // first). False when a window failed to load.
    static bool windowOpingseting(int flag);
    // While on, windowOpingseting leaves the windows to later turns of the
    // event loop, one each, and returns at once (a start's restore).
    static void setReopenInTurns(bool on);
    // True while windows so left wait for their turn.
    static bool reopeningInTurns();
    // Closes the shown graph windows of the kinds `dict` will reopen, before
    // its settings are taken (a window's closing writes some of them).
    static void closeGraphWindowsToReopen(const platform::foundation::PropertyList& dict);
    // The settings records of `doc` by the load flags (all with prefsOnly).
    void restoreSettingsRecords(bool prefsOnly);
    // Device, Publish, OutputPort and SLOutputPort records by the load flags.
    void putDeviceBlock();
    // The Data record of `doc`; the windows it names wait for windowOpingseting.
    void readDataRecordForOpen(bool brainNote);
    // The window frames the Data record gave, held on the screen: one a hand
    // cannot reach, or larger than the screen, wholly on it (noted where one
    // changed).
    static void holdFramesOnScreen();
    // Transport after a file's settings were taken: at the recorded end in
    // recording mode, else stopped at the start and playing.
    static void resetTransportAfterOpen();

    // ---- the preferences file (DocumentModel/VELM4DrawDocumentPreferences.cpp) ----
    // Version, Data record and the records the save flags choose.
    platform::foundation::PropertyList::Dictionary saveDicForAllPreference() const;
    // Writes it atomically under a bare file name of the preferences folder;
    // false with the reason (the old file then stays).
    bool saveDataForAllPreference(const QString& name, QString* error = nullptr) const;
    // Reads and restores it; false (nothing changed) for a missing or
    // unreadable file or a name that is no bare file name.
    bool openDataForAllPreference(const QString& name);
    bool openPreferenceFileAt(const std::string& path);

    // Prints "%s = %s\n" to standard output.
    static void printNSString(const char* label, const std::string& text);

    // What the undo history may hold before its oldest steps go.
    static constexpr std::size_t kUndoBytesLimit = std::size_t(128) << 20;

private:
    platform::appkit::UndoManager undo_;
    // The list the last many-graphic move's undo step keeps, for the next.
    std::weak_ptr<const std::vector<GraphicPtr>> lastMoved_;
    using MovedList = std::shared_ptr<const std::vector<GraphicPtr>>;
    // Where a graphic of a moved list was (by its index in the list) when
    // the opposite move would not take it back there to the bit.
    struct ExactPlace {
        std::size_t index;
        QPointF at;
    };
    // A move's undo step: the list moved (shared by the steps moving the
    // same graphics), the offset, the places the offset alone misses and
    // where the graphics draw after the move.
    void registerMoveBack(const MovedList& list, QPointF by, std::vector<ExactPlace> exact, const QRectF& drawn);
    // Moves the list back by `by` (the step's offset negated), as the step
    // left it (drawing within `drawn`), and registers the opposite move the
    // same way.
    void moveListBy(const MovedList& list, QPointF by, const std::vector<ExactPlace>& exact, const QRectF& drawn);
    void announceMove(const QRectF& area, QPointF by, bool everything);
    std::vector<GraphicPtr> graphics_;
    mutable std::shared_ptr<const std::vector<GraphicPtr>> snapshot_;
    // drawingBoundsOfGraphics, as of the snapshot and the graphics' change
    // count it was made at.
    mutable std::shared_ptr<std::vector<QRectF>> drawn_;
    mutable std::weak_ptr<const std::vector<GraphicPtr>> drawnOf_; // not kept alive by it
    mutable std::uint64_t drawnAt_ = 0;
    void listChanged()
    {
        snapshot_.reset();
        textCharacters_ = -1;
    }
    // textCharacters(), counted when asked after the list changed (-1).
    mutable qint64 textCharacters_ = -1;
    // Before a move of `moved` sets their bounds by itself: the kept drawing
    // bounds that the move may keep up to date as it goes (null: it is
    // dropped, and made again when asked).
    std::vector<QRectF>* drawingBoundsToKeep(const std::vector<GraphicPtr>& moved);
    // After it: the kept bounds are those of the graphics' current count.
    void drawingBoundsKept(std::vector<QRectF>* kept);
    // How often each graphic stands in the list.
    std::unordered_map<const VELM4Graphic*, int> members_;
    static const VELM4DrawDocument* kHeldByMany() { return reinterpret_cast<const VELM4DrawDocument*>(1); }
    void addMember(VELM4Graphic* g)
    {
        ++members_[g];
        if (!g->heldBy_ || g->heldBy_ == this) {
            g->heldBy_ = this;
            ++g->heldTimes_;
        } else {
            g->heldBy_ = kHeldByMany();
        }
    }
    void dropMember(VELM4Graphic* g)
    {
        if (auto it = members_.find(g); it != members_.end() && --it->second <= 0)
            members_.erase(it);
        if (g->heldBy_ == this && --g->heldTimes_ <= 0) {
            g->heldTimes_ = 0;
            g->heldBy_ = nullptr;
        }
    }
    std::vector<VELM4DrawDocumentWindow*> windows_;
    QPageLayout printInfo_;
    int changeCount_ = 0;
    std::optional<platform::appkit::Rect> pendingFrame_;
    bool mayOpenPorts_ = false;
    QString filePath_;
    QString leftOutWhenOpened_;
    // What the file held that no reader reads: records, kept as read and
    // written back by a save; the graphics that kept values of their own
    // (the names of those values, should the graphic go).
    platform::foundation::PropertyList::Dictionary unreadRecords_;
    struct KeepingGraphic {
        std::weak_ptr<VELM4Graphic> graphic;
        QStringList values;
    };
    std::vector<KeepingGraphic> keeping_;
    void noteKeepingGraphics();
    // The Data record's texts as the file held them and what the live texts
    // were at the open: a save writes the file's where the live text is
    // still that.
    struct DataTextKept {
        int field;
        std::string read, liveAtOpen;
    };
    std::vector<DataTextKept> dataTexts_;
    void keepDataTexts(const platform::foundation::PropertyList& dict);
    void restoreDataTexts(platform::foundation::PropertyList::Array& record) const;
    // The settings records (and the Data record) as the file held them, with
    // what the writer wrote of each right after the open: a save writes the
    // file's value where the writer still writes that, so an element that
    // did not read as it stands, a record no save flag asks for and the
    // fields of a later version past the count go back as they were.
    struct KeptRecord {
        std::string key;
        platform::foundation::PropertyList read;
        std::uint64_t writtenWhole = 0;       // digest of the writer's record after the open
        std::vector<std::uint64_t> written;   // and of each of its elements
        bool elements = true;                 // false for a file older than this writer
    };
    std::vector<KeptRecord> keptRecords_;
    // Values at keys only the writer fills (version, brain data) that were
    // of no kind it reads: a save cannot keep them.
    QStringList notKeptAtWritersKeys_;
    // The brain data as the file held it: channels 1-4, and channel 0 where
    // it disagrees with what the open put into the store (a recorded length
    // other than its samples); a digest of the live recording (all five
    // buffers) while it is the one the file holds, and the recording's date
    // (Data field 1) as the file holds it. While the recording saved is still
    // the file's, its channels and date go back as the file held them; a
    // channel whose save flag is off goes back likewise.
    std::map<int, platform::foundation::PropertyList> keptChannels_;
    std::optional<std::uint64_t> recordingOfFile_;
    std::optional<std::string> dateOfFile_;
    // How the file spelled texts the writer spells otherwise: saved so again.
    std::shared_ptr<const platform::foundation::PropertyListSpellings> spellings_;
    // The kept channels the store holds cut or padded to the recorded
    // length: they go back as the file held them while the recording is
    // the file's, and a new recording loses them.
    std::set<int> channelsCutToLength_;
    // What a save's build wrote of them, the file's once the save is done.
    struct WrittenChannels {
        std::uint64_t recording = 0;
        std::map<int, platform::foundation::PropertyList> channels;
        std::optional<std::string> date;
        std::set<int> cutToLength;
    };
    mutable std::optional<WrittenChannels> channelsWritten_;
    void keepChannels(platform::foundation::PropertyList& dict, bool recordingLoaded);
    void keepRecords(const platform::foundation::PropertyList& dict, int version);
    void restoreRecords(platform::foundation::PropertyList::Dictionary& dict, QStringList* lost) const;
    friend platform::foundation::PropertyList::Dictionary buildNoteDictionary(const VELM4DrawDocument&, bool, bool);
    // The graphics of a graphics list; with `release` (the same list) each
    // entry is let go once read.
    static std::vector<GraphicPtr> graphicsFromList(const platform::foundation::PropertyList* list,
                                                    platform::foundation::PropertyList::Array* release,
                                                    GraphicLoadReport* report, const std::vector<GraphicPtr>& held);
    // The open after the parse, which `parse` does (what it left out to
    // *leftOut).
    bool readFromParsed(const std::function<std::optional<platform::foundation::PropertyList>(QStringList* leftOut)>& parse);
};

} // namespace studio
