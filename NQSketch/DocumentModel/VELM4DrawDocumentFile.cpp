// The Brain Note file: one property-list dictionary holding the Data record,
// the samples of the five record buffers, the chosen settings records and the
// drawing, stored as old-style text.
#include "NQSketch/DocumentModel/BrainNoteSaveFlags.h"
#include "engine/Decoders.h"
#include "NQSketch/DocumentModel/GraphicValues.h"
#include "NQSketch/DocumentModel/SketchVariables.h"
#include "NQSketch/DocumentModel/SettingsRecords.h"
#include "NQSketch/DocumentModel/StringTables.h"
#include "NQSketch/DocumentModel/VELM4DrawDocument.h"
#include "NQSketch/DocumentModel/VELM4Image.h"
#include "NQSketch/DocumentModel/VELM4TextArea.h"

#include "studio/mediastate/SoundSlotTable.h"
#include "NQSerialFFT/BackupFiles.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/TransportPanelTexts.h"
#include "NQSerialFFT/TypeTextHere.h"
#include "studio/shell/NQAppController.h"
#include "studio/outputs/MidiTickThread.h"
#include "studio/outputs/PeakMidiSetups.h"
#include "studio/outputs/RhythmMidiSetups.h"
#include "studio/outputs/SetMIDI.h"
#include "platform/appkit/Alert.h"
#include "platform/foundation/NotificationCenter.h"

#include <QHash>
#include <QTextBlock>
#include <QTextDocument>
#include <QSet>

#include <functional>
#include <map>
#include <ostream>
#include <streambuf>

#include <algorithm>
#include <limits>
#include <unordered_set>
#include <bit>
#include <cstdio>
#include <cstring>

namespace studio {

using platform::foundation::PropertyList;

namespace {

const char* const kVersionKey = "VELM4";
const char* const kDataKey = "VELM4data";
const char* const kGraphicsKey = "VELM4graphicsList";
constexpr int kCurrentDrawDocumentVersion = 493;

std::string channelKey(int k) { return "VELM4dataCH" + std::to_string(k); }

// A digest of the live recording, all five buffers over [start, end): what
// tells whether the recording saved is still the one the file holds.
std::uint64_t recordingDigest(long start, long end)
{
    std::uint64_t h = 14695981039346656037ull;
    const auto& store = NQSerialPort::sharedNQSerialPort();
    for (int k = 0; k < 5; ++k) {
        const PropertyList::Data bytes = store.getDataFromBuffer(k, start, end).value_or(PropertyList::Data{});
        const std::uint64_t n = bytes.size();
        h = (h ^ n) * 1099511628211ull;
        std::size_t i = 0;
        for (; i + 8 <= bytes.size(); i += 8) {
            std::uint64_t w = 0;
            std::memcpy(&w, bytes.data() + i, 8);
            h = (h ^ w) * 1099511628211ull;
            h ^= h >> 29;
        }
        for (; i < bytes.size(); ++i)
            h = (h ^ bytes[i]) * 1099511628211ull;
    }
    return h;
}

// The recording's date in the Data record.
constexpr std::size_t kDateField = 1;

const std::atomic<int>* channelSaveFlag(int k)
{
    static const std::atomic<int>* flags[] = {nullptr, &setBrainDataCH1SaveX, &setBrainDataCH2SaveX,
                                              &setBrainDataCH3SaveX, &setBrainDataCH4SaveX};
    return flags[k];
}

// Records in the order they are written, each with the condition that puts it in.
struct RecordCondition {
    const char* key;
    bool (*wanted)();
};
const RecordCondition kRecordOrder[] = {
    {"VELM4brainPeakMIDI", [] { return setBrainpeakMIDISaveX.load() && setBrainpeakMIDIOpend.load(); }},
    {"VELM4brainRhythmeMIDI", [] { return setBrainrhythmMIDISaveX.load() && setBrainrhythmMIDIOpend.load(); }},
    {"VELM4Display", [] { return setDisplaySaveX.load() != 0; }},
    {"VELM4DisplayColor", [] { return setDisplaySaveX.load() != 0; }},
    {"VELM4DisplayWaterfall", [] { return setDisplayWaterfallSaveX.load() != 0; }},
    {"VELM4DisplayBS", [] { return setDisplayBSSaveX.load() != 0; }},
    {"VELM4Device", [] { return setDeviceSaveX.load() != 0; }},
    {"VELM4Publish", [] { return setDevicePublishSaveX.load() != 0; }},
    {"VELM4OutputPort", [] { return setDeviceOutputPortSaveX.load() != 0; }},
    {"VELM4SLOutputPort", [] { return setDeviceOutputPortSaveX.load() != 0; }},
    {"VELM4Analyze", [] { return setAnalyzeSaveX.load() != 0; }},
    {"VELM4Internet", [] { return setInternetSaveX.load() != 0; }},
    {"VELM4Sound", [] { return setSoundSetupSaveX.load() != 0; }},
    {"VELM4BS", [] { return setBrainSwitchMixerSetupSaveX.load() != 0; }},
};

// Written straight into the bytes, and the tree freed before they are
// handed on: a large note's tree is many times its text.
QByteArray textBytes(const std::function<void(std::ostream&)>& write);

} // namespace

// The shared build of both dictionaries. The live `ploop` and `maxploop` are
// never clipped: recording goes on where it was, the file holds the clipped
// range. The transport flags come back to their values at the start.
PropertyList::Dictionary buildNoteDictionary(const VELM4DrawDocument& document, bool documentSave, bool allBackupFiles)
{
    PropertyList::Dictionary dict;
    const bool copyMode = copyModeA.load() != 0;
    startToSaveData = 1;
    MidiTickThread::wakeAll(); // the engines silence their notes now
    const int pauseAtStart = setPauseX.load();
    const int noPortAccessAtStart = setNoPortAccess.load();
    const int openQTAtStart = OpenQT.load();
    if (documentSave) {
        OpenQTZ = openQTAtStart;
        // The transport stands still for the whole build; the data record
        // still says whether the recording was paused.
        pauseWhenSaveBegan = pauseAtStart;
        setPauseX = 1;
        setNoPortAccess = 1;
    }
    dict[kVersionKey] = PropertyList(std::to_string(kCurrentDrawDocumentVersion));

    const VELM4DrawDocument::SavedSampleRange range = VELM4DrawDocument::savedSampleRange(!copyMode);
    if (range.clipped)
        VELM4DrawDocument::saveLongMasage(DeviceConfig.load() + 1);
    const long start = range.start, end = range.end;
    std::uint64_t liveRecording = 0;
    dict[kDataKey] = PropertyList(document.settingsRecord(kDataKey));
    document.restoreDataTexts(*dict[kDataKey].array());
    ploopSyncX = ploopSyncXZ.load();

    if (!copyMode) {
        saveBackupFiles(start, end, allBackupFiles);
        if (documentSave)
            liveRecording = recordingDigest(start, end);
        auto& store = NQSerialPort::sharedNQSerialPort();
        for (int k = 0; k < 5; ++k) {
            if (k > 0 && channelSaveFlag(k)->load() == 0)
                continue;
            dict[channelKey(k)] = PropertyList(store.getDataFromBuffer(k, start, end).value_or(PropertyList::Data{}));
        }
        if (firsttimeNQSoundController == 0) {
            initSoundSlotTable();
            firsttimeNQSoundController = 1;
        }
        for (const RecordCondition& r : kRecordOrder)
            if (r.wanted())
                dict[r.key] = PropertyList(document.settingsRecord(r.key));
    }
    // What the file held that no reader reads goes back as it was read.
    if (documentSave && !copyMode) {
        for (const auto& [key, value] : document.unreadRecords_)
            dict.emplace(key, value);
        document.restoreRecords(dict, nullptr);
        // While the recording saved is still the file's, the file's samples
        // go back as it held them (past or short of its recorded length, a
        // channel the flag leaves out) with the recording's own date; a new
        // recording is the store's, dated when it began.
        const bool filesRecording = document.recordingOfFile_ == liveRecording;
        if (filesRecording) {
            for (const auto& [k, data] : document.keptChannels_)
                if (k == 0 || channelSaveFlag(k)->load() == 0 || document.channelsCutToLength_.count(k))
                    dict[channelKey(k)] = data;
            PropertyList::Array& record = *dict[kDataKey].array();
            if (document.dateOfFile_ && record.size() > kDateField)
                record[kDateField] = PropertyList(*document.dateOfFile_);
        }
        // What the file holds of the brain data once this is written.
        VELM4DrawDocument::WrittenChannels written;
        written.recording = liveRecording;
        for (int k = 0; k < 5; ++k)
            if (const auto it = dict.find(channelKey(k)); it != dict.end() && it->second.data())
                if (k > 0 || (filesRecording && document.keptChannels_.count(0)))
                    written.channels.emplace(k, it->second);
        const PropertyList::Array& record = *dict[kDataKey].array();
        if (record.size() > kDateField && record[kDateField].text())
            written.date = *record[kDateField].text();
        if (filesRecording)
            written.cutToLength = document.channelsCutToLength_;
        document.channelsWritten_ = std::move(written);
        pauseWhenSaveBegan = -1;
        OpenQT = openQTAtStart;
        setPauseX = pauseAtStart;
        setNoPortAccess = noPortAccessAtStart;
    }
    startToSaveData = 0;
    return dict;
}

namespace {

QByteArray textBytes(const std::function<void(std::ostream&)>& write)
{
    struct Into : std::streambuf {
        QByteArray& out;
        explicit Into(QByteArray& o) : out(o) {}
        int_type overflow(int_type c) override
        {
            if (c != traits_type::eof())
                out.append(char(c));
            return c;
        }
        std::streamsize xsputn(const char* s, std::streamsize n) override
        {
            out.append(s, qsizetype(n));
            return n;
        }
    };
    QByteArray out;
    {
        Into buffer(out);
        std::ostream stream(&buffer);
        write(stream);
    }
    releaseFreedMemory();
    return out;
}

QByteArray textBytes(PropertyList::Dictionary&& dict)
{
    return textBytes([&](std::ostream& stream) {
        const PropertyList whole(std::move(dict));
        platform::foundation::writePropertyList(whole, stream);
    });
}

} // namespace

long VELM4DrawDocument::saveSampleLimit(int layout)
{
    if (layout == 0 || layout == 1)
        return 3456000;
    if (layout == 2 || layout == 3)
        return 1728000;
    return -1;
}

VELM4DrawDocument::SavedSampleRange VELM4DrawDocument::savedSampleRange(bool applyLimit)
{
    SavedSampleRange r;
    r.start = std::max(0, ploopStart.load());
    // The whole recording (what is written so far while recording), wherever
    // the play position stands.
    long end = recordedEnd();
    end = std::min({end, long(std::max(0, maxploop.load())), NQSerialPort::sharedNQSerialPort().bufferEntries(0)});
    r.end = std::max(end, r.start);
    const long limit = applyLimit ? saveSampleLimit(DeviceConfig.load()) : -1;
    if (limit >= 0 && r.length() > limit) {
        r.end = r.start + limit;
        r.clipped = true;
    }
    return r;
}

QString VELM4DrawDocument::saveLongMessageText(int layoutPlusOne)
{
    return layoutPlusOne == 3 || layoutPlusOne == 4
               ? QStringLiteral("Can not save all data ( max 4 hour 4ch when 120Hz sampling )")
               : QStringLiteral("Can not save all data ( max 8 hour 2ch when 120Hz sampling )");
}

void VELM4DrawDocument::saveLongMasage(int layoutPlusOne)
{
    NQSerialPort::modalAlert("Data file will clip to save, Start time to max file size.",
                             saveLongMessageText(layoutPlusOne).toStdString());
}

PropertyList::Dictionary VELM4DrawDocument::drawDocumentDictionaryForGraphics(const std::vector<GraphicPtr>& list) const
{
    PropertyList::Dictionary dict = buildNoteDictionary(*this, true, false);
    PropertyList::Array graphics;
    graphics.reserve(list.size());
    for (const GraphicPtr& g : list)
        graphics.emplace_back(g->storedRepresentation());
    dict[kGraphicsKey] = PropertyList(std::move(graphics));
    return dict;
}

bool VELM4DrawDocument::savesInternetRecord()
{
    for (const RecordCondition& r : kRecordOrder)
        if (std::string_view(r.key) == "VELM4Internet")
            return r.wanted();
    return false;
}

QByteArray VELM4DrawDocument::drawDocumentDataForGraphics(const std::vector<GraphicPtr>& list) const
{
    // The graphics' tree is many times their text: each is made and written
    // in turn, in the list's own place among the records.
    PropertyList::Dictionary dict = buildNoteDictionary(*this, true, false);
    dict.erase(kGraphicsKey);
    return textBytes([&](std::ostream& stream) {
        platform::foundation::writePropertyListWithArraySpelled(
            dict, kGraphicsKey, list.size(),
            [&](std::size_t i) { return PropertyList(list[i]->storedRepresentation()); }, stream, spellings_.get());
    });
}

PropertyList::Dictionary VELM4DrawDocument::drawDocumentDictionaryForGraphicsX() const
{
    return buildNoteDictionary(*this, false, true);
}

QByteArray VELM4DrawDocument::drawDocumentDataForGraphicsX() const
{
    QByteArray data = textBytes(drawDocumentDictionaryForGraphicsX());
    readyForCopy = 0;
    return data;
}

namespace {

std::optional<PropertyList> noteDictionary(std::optional<PropertyList> plist,
                                           const platform::foundation::PropertyListError& parseError,
                                           DocumentError* error, QStringList* leftOut);

} // namespace

std::optional<PropertyList> VELM4DrawDocument::drawDocumentDictionaryFromData(const QByteArray& data,
                                                                              DocumentError* error,
                                                                              QStringList* leftOut)
{
    platform::foundation::PropertyListError parseError;
    std::optional<PropertyList> plist = platform::foundation::parsePropertyList(
        std::string_view(data.constData(), size_t(data.size())), &parseError, kMaxNoteTreeBytes);
    return noteDictionary(std::move(plist), parseError, error, leftOut);
}

std::optional<PropertyList> VELM4DrawDocument::drawDocumentDictionaryFromBytes(
    std::string&& bytes, DocumentError* error, QStringList* leftOut, platform::foundation::PropertyListSpellings* spellings)
{
    platform::foundation::PropertyListError parseError;
    std::optional<PropertyList> plist = platform::foundation::parseOwnedPropertyListNotingSpellings(
        std::move(bytes), &parseError, kMaxNoteTreeBytes, spellings);
    releaseFreedMemory();
    return noteDictionary(std::move(plist), parseError, error, leftOut);
}

std::size_t VELM4DrawDocument::maxFileBytes(std::string_view head)
{
    return head.starts_with("bplist") ? kMaxNoteTreeBytes : platform::foundation::kPropertyListMaxBytes;
}

namespace {

std::optional<PropertyList> noteDictionary(std::optional<PropertyList> plist,
                                           const platform::foundation::PropertyListError& parseError,
                                           DocumentError* error, QStringList* leftOut)
{
    for (const std::string& w : parseError.warnings)
        std::printf("Brain Note: %s\n", w.c_str());
    std::fflush(stdout);
    if (leftOut && parseError.valuesLeftOut > 0)
        *leftOut << (parseError.valuesLeftOut == 1
                         ? QStringLiteral("%1 value that would take the note past the %2 MB it may take in memory")
                         : QStringLiteral("%1 values that would take the note past the %2 MB it may take in memory"))
                        .arg(qulonglong(parseError.valuesLeftOut))
                        .arg(qulonglong(kMaxNoteTreeBytes >> 20));
    if (plist && plist->isDictionary())
        return plist;
    if (error) {
        error->domain = QStringLiteral("VELM4ErrorDomain");
        error->code = 1;
        // Which element and what was expected, as the reader found it.
        const std::string why = plist ? std::string("the file holds a single ")
                                            + (plist->isText() ? "text" : plist->isArray() ? "list" : "data block")
                                            + " where a dictionary of settings and drawings was expected."
                                      : (parseError.message.empty() ? std::string("it is not a property list") : parseError.message) + ".";
        error->description = localizedString(QStringLiteral("ErrorStrings"),
                                             QStringLiteral("VELM4 document data could not be read."));
        error->failureReason = QString::fromStdString(why);
    }
    return std::nullopt;
}

} // namespace

GraphicBudget::GraphicBudget()
{
    page_ = QRectF(QPointF(0, 0), VELM4DrawDocument::defaultDocumentSize());
    pageArea_ = std::max(page_.width() * page_.height(), 1.0);
}

GraphicBudget::GraphicBudget(const std::vector<GraphicPtr>& held) : GraphicBudget()
{
    for (const GraphicPtr& g : held)
        if (g) {
            ++count_;
            const QRectF shown = g->drawingBounds().intersected(page_);
            covered_ += shown.width() * shown.height() / pageArea_;
        }
}

bool GraphicBudget::full() const { return count_ >= std::size_t(kMaxGraphics); }

bool GraphicBudget::admit(const VELM4Graphic& g, QString* why)
{
    return admit(g.drawingBounds(), why);
}

void GraphicBudget::release(const QRectF& drawingBounds)
{
    const QRectF shown = drawingBounds.intersected(page_);
    covered_ -= shown.width() * shown.height() / pageArea_;
    if (count_ > 0)
        --count_;
}

bool GraphicBudget::admit(const QRectF& drawingBounds, QString* why)
{
    if (full()) {
        if (why)
            *why = QStringLiteral("graphics beyond the first %1").arg(kMaxGraphics);
        return false;
    }
    const QRectF shown = drawingBounds.intersected(page_);
    const double cover = shown.width() * shown.height() / pageArea_;
    if (covered_ + cover > kMaxCoveredPages) {
        if (why)
            *why = QStringLiteral("graphics covering the page more than %1 times over").arg(kMaxCoveredPages);
        return false;
    }
    covered_ += cover;
    ++count_;
    return true;
}

QString VELM4DrawDocument::whyCannotHold(const std::vector<const VELM4Graphic*>& changed) const
{
    for (const VELM4Graphic* g : changed)
        if (const QString why = g->beyondDrawingLimits(); !why.isEmpty())
            return why;
    const std::unordered_set<const VELM4Graphic*> set(changed.begin(), changed.end());
    std::vector<GraphicPtr> others;
    others.reserve(graphics_.size());
    for (const GraphicPtr& h : graphics_)
        if (!set.count(h.get()))
            others.push_back(h);
    // The budget a file is read with.
    GraphicBudget budget(others);
    QString why;
    for (const VELM4Graphic* g : changed)
        if (!budget.admit(*g, &why))
            return why;
    return {};
}

namespace {

// Where graphics lie and what they draw, gathered one at a time: what a move
// of them all needs to know of the note's limits.
struct MovedExtent {
    double x0 = std::numeric_limits<double>::max(), y0 = x0, x1 = -x0, y1 = -x0; // their places
    double l = x0, t = x0, r = -x0, b = -x0;                                   // what they draw
    void add(const QRectF& at, const QRectF& drawn)
    {
        x0 = std::min(x0, at.x());
        x1 = std::max(x1, at.x());
        y0 = std::min(y0, at.y());
        y1 = std::max(y1, at.y());
        l = std::min(l, drawn.left());
        r = std::max(r, drawn.right());
        t = std::min(t, drawn.top());
        b = std::max(b, drawn.bottom());
    }
    QRectF drawn() const { return QRectF(QPointF(l, t), QPointF(r, b)); }
    // Their places stay within the coordinates a note holds, moved by `by`.
    bool placesWithin(QPointF by) const
    {
        const auto within = [](double v) { return std::abs(v) <= kMaxGraphicCoordinate; };
        return within(x0 + by.x()) && within(x1 + by.x()) && within(y0 + by.y()) && within(y1 + by.y());
    }
    // The page holds all they draw, before the move and after.
    bool onThePage(QPointF by) const
    {
        const QRectF page(QPointF(0, 0), VELM4DrawDocument::defaultDocumentSize());
        return page.contains(drawn()) && page.contains(drawn().translated(by));
    }
};

} // namespace

QString VELM4DrawDocument::whyCannotHoldMoved(const std::vector<GraphicPtr>& graphics, QPointF by) const
{
    // A move changes neither their count nor their sizes: when their places
    // stay within the coordinates and the page holds all they draw before
    // and after, the move leaves the note as it was (one walk over them).
    MovedExtent extent;
    for (const GraphicPtr& g : graphics)
        extent.add(g->storedBounds(), g->drawingBounds());
    if (graphics.empty() || (extent.placesWithin(by) && extent.onThePage(by)))
        return {};
    for (const GraphicPtr& g : graphics)
        if (const QString why = VELM4Graphic::beyondDrawingLimits(g->storedBounds().translated(by)); !why.isEmpty())
            return why;
    GraphicBudget budget(graphics_);
    for (const GraphicPtr& g : graphics)
        if (containsGraphic(g.get()))
            budget.release(g->drawingBounds());
    QString why;
    for (const GraphicPtr& g : graphics)
        if (!budget.admit(g->drawingBounds().translated(by), &why))
            return why;
    return {};
}

QString VELM4DrawDocument::moveGraphicsWithinNote(const std::vector<GraphicPtr>& graphics, QPointF by, bool* movedAll)
{
    if (movedAll)
        *movedAll = false;
    // Few, or any it does not hold as a whole (or one under a drag), go the
    // long way: checked first, then moved each as placeGraphics would.
    constexpr std::size_t kOneWalk = 16;
    const auto longWay = [&] {
        if (QString why = whyCannotHoldMoved(graphics, by); !why.isEmpty())
            return why;
        VELM4Graphic::moveGraphicsBy(graphics, by);
        return QString();
    };
    if (graphics.size() <= kOneWalk || by.isNull())
        return longWay();
    // One walk: each is moved as its places are gathered for the check; a
    // move the check refuses (rare) is put back.
    MovedExtent extent;
    std::vector<QRectF> was;
    was.reserve(graphics.size());
    // With everything moved the budget counts only where they go: what they
    // cover of the page is summed on the way (texts at the page's edge).
    const bool everything = graphics.size() == graphics_.size();
    GraphicBudget budget;
    bool fits = everything;
    // A move that the opposite move undoes to the bit (whole coordinates,
    // mostly) is undone so: the step keeps only the places it would miss.
    // Kept, thousands of them were fresh memory to fault in at every key.
    std::vector<ExactPlace> exact;
    // Where they draw, kept for the repaints, is kept up to date on the way.
    std::vector<QRectF>* kept = drawingBoundsToKeep(graphics);
    const auto putBack = [&] {
        for (std::size_t i = 0; i < was.size(); ++i) {
            graphics[i]->bounds_ = was[i];
            ++graphics[i]->ownChanges_;
        }
        drawingBoundsKept(nullptr);
    };
    for (std::size_t i = 0; i < graphics.size(); ++i) {
        if (i + VELM4Graphic::kWalkAhead < graphics.size())
            VELM4Graphic::prefetchForWalk(graphics[i + VELM4Graphic::kWalkAhead].get());
        const GraphicPtr& g = graphics[i];
        if (!g || g->document_ != this || g->manipulating_ || !containsGraphic(g.get())) {
            putBack();
            return longWay();
        }
        const QRectF at = g->bounds_, drawn = g->drawingBounds();
        extent.add(at, drawn);
        was.push_back(at);
        g->bounds_ = at.translated(by);
        ++g->ownChanges_;
        if (kept)
            (*kept)[was.size() - 1] = g->drawingBounds();
        if (g->bounds_.x() - by.x() != at.x() || g->bounds_.y() - by.y() != at.y())
            exact.push_back({was.size() - 1, at.topLeft()});
        fits = fits && budget.admit(drawn.translated(by));
    }
    // The test whyCannotHoldMoved makes first; what it leaves open, it answers.
    if (!(extent.placesWithin(by) && (fits || extent.onThePage(by)))) {
        putBack();
        return longWay();
    }
    drawingBoundsKept(kept);
    const QRectF drawn = extent.drawn();
    // Distinct, each held, as many as the list: all of it.
    if (movedAll)
        *movedAll = everything;
    // Nudges of one selection share one list of it.
    std::shared_ptr<const std::vector<GraphicPtr>> list = lastMoved_.lock();
    if (!list || *list != graphics)
        list = std::make_shared<const std::vector<GraphicPtr>>(graphics);
    lastMoved_ = list;
    registerMoveBack(list, by, std::move(exact), drawn.translated(by));
    announceMove(drawn | drawn.translated(by), by, everything);
    return {};
}

bool VELM4DrawDocument::changeWithinNote(const std::vector<GraphicPtr>& graphics, const QString& title,
                                         const std::function<void()>& change)
{
    if (graphics.empty())
        return false;
    // Tried first with nothing registered, then put back as it was.
    std::vector<QRectF> bounds;
    std::vector<const VELM4Graphic*> changed;
    struct Line {
        float width;
        bool drawn;
    };
    std::vector<Line> lines;
    bounds.reserve(graphics.size());
    changed.reserve(graphics.size());
    lines.reserve(graphics.size());
    for (const GraphicPtr& g : graphics) {
        bounds.push_back(g->storedBounds());
        lines.push_back({g->strokeLineWidth(), g->drawsStroke()});
        changed.push_back(g.get());
    }
    undo_.disableUndoRegistration();
    change();
    const QString why = whyCannotHold(changed);
    for (std::size_t i = 0; i < graphics.size(); ++i) {
        graphics[i]->setStrokeLineWidth(lines[i].width);
        graphics[i]->setDrawsStroke(lines[i].drawn);
    }
    // Many moved back as one change.
    VELM4Graphic::placeGraphics(graphics, bounds);
    undo_.enableUndoRegistration();
    if (!why.isEmpty()) {
        showNoteCannotHold(appropriateWindowForDocModalOperations(), title, why);
        return false;
    }
    change();
    return true;
}

void showNoteCannotHold(QWidget* window, const QString& title, const QString& why)
{
    const QString message = QStringLiteral("A Brain Note holds no more: %1.").arg(why);
    std::printf("%s %s\n", title.toUtf8().constData(), message.toUtf8().constData());
    std::fflush(stdout);
    platform::appkit::showAlertSheet(window, title, message);
}

qint64 VELM4DrawDocument::textCharactersOf(const std::vector<GraphicPtr>& graphics)
{
    qint64 n = 0;
    for (const GraphicPtr& g : graphics)
        if (const auto* text = dynamic_cast<const VELM4TextArea*>(g.get()))
            n += text->characterCount();
    return n;
}

qint64 VELM4DrawDocument::textCharacters() const
{
    if (textCharacters_ < 0)
        textCharacters_ = textCharactersOf(graphics_);
    return textCharacters_;
}

void VELM4DrawDocument::textCharactersChanged(const VELM4Graphic* g, qint64 by)
{
    if (textCharacters_ < 0 || !g)
        return;
    if (g->heldBy_ == this && g->heldTimes_ == 1)
        textCharacters_ += by;
    else if (containsGraphic(g)) // standing in the list more than once
        textCharacters_ = -1;
}

std::vector<GraphicPtr> VELM4DrawDocument::graphicsFromDrawDocumentDictionary(const PropertyList& dict,
                                                                              GraphicLoadReport* report,
                                                                              const std::vector<GraphicPtr>& held)
{
    return graphicsFromList(dict.find(kGraphicsKey), nullptr, report, held);
}

std::vector<GraphicPtr> VELM4DrawDocument::graphicsFromDrawDocumentDictionary(PropertyList&& dict,
                                                                              GraphicLoadReport* report,
                                                                              const std::vector<GraphicPtr>& held)
{
    PropertyList* list = nullptr;
    if (auto* d = dict.dictionary())
        if (auto it = d->find(kGraphicsKey); it != d->end())
            list = &it->second;
    return graphicsFromList(list, list ? list->array() : nullptr, report, held);
}

std::vector<GraphicPtr> VELM4DrawDocument::graphicsFromList(const PropertyList* list, PropertyList::Array* release,
                                                            GraphicLoadReport* report,
                                                            const std::vector<GraphicPtr>& held)
{
    std::vector<GraphicPtr> out;
    if (!list || !list->array())
        return out;
    GraphicLoadReport own;
    GraphicLoadReport& r = report ? *report : own;
    // Pictures, texts and font families the drawing already has count as if
    // read first.
    for (const GraphicPtr& g : held) {
        if (const auto* image = dynamic_cast<const VELM4Image*>(g.get())) {
            r.pictureBytes += image->image().sizeInBytes();
        } else if (const auto* text = dynamic_cast<const VELM4TextArea*>(g.get())) {
            r.textCharacters += int(text->characterCount());
            text->addFontFamiliesTo(r.fontFamilies);
        }
    }
    // Every redraw draws them all: their number and how often they cover the
    // page over are bounded, as each one's own cost is.
    GraphicBudget budget(held);
    // Reasons given many times share one text.
    QSet<QString> reasons;
    const QString beyondCount = QStringLiteral("graphics beyond the first %1").arg(kMaxGraphics);
    const PropertyList::Array& entries = *list->array();
    for (std::size_t k = 0; k < entries.size(); ++k) {
        // Those past the count are not loaded at all.
        if (budget.full()) {
            r.leftOut << beyondCount;
            continue;
        }
        const qsizetype before = r.leftOut.size();
        GraphicPtr g = VELM4Graphic::graphicWithPropertyListRepresentation(entries[k], &r);
        if (release)
            (*release)[k] = PropertyList();
        for (qsizetype i = before; i < r.leftOut.size(); ++i)
            r.leftOut[i] = *reasons.insert(r.leftOut[i]);
        if (!g)
            continue;
        QString why;
        if (budget.admit(*g, &why))
            out.push_back(g);
        else
            r.leftOut << *reasons.insert(why);
    }
    // A value no decoder reads stays in the graphic's kept values, which
    // give it back to every save as the file held it: named, not left out.
    const int undecodedColours = r.undecodedValues - r.undecodedPictures - r.undecodedTexts;
    for (int i = 0; i < r.undecodedPictures; ++i)
        r.keptUnread << QStringLiteral("a picture whose bytes no decoder reads");
    for (int i = 0; i < r.undecodedTexts; ++i)
        r.keptUnread << QStringLiteral("a text whose stored form could not be read");
    for (int i = 0; i < undecodedColours; ++i)
        r.keptUnread << QStringLiteral("a colour that could not be read (the default colour is drawn)");
    r.undecodedValues = r.undecodedPictures = r.undecodedTexts = 0;
    if (r.runsLeftOut > 0)
        r.leftOut << QStringLiteral("%1 formatting runs beyond the characters of their text").arg(r.runsLeftOut);
    if (r.runsInFirstFormat > 0)
        r.leftOut << QStringLiteral("%1 formatting runs beyond the %2 formats a text or the %3 font families a note "
                                    "keeps, set in their text's first format")
                         .arg(r.runsInFirstFormat)
                         .arg(kMaxTextFormats)
                         .arg(kMaxFontFamilies);
    if (r.fontNamesDropped > 0)
        r.leftOut << QStringLiteral("%1 font names longer than the %2 characters of any font")
                         .arg(r.fontNamesDropped)
                         .arg(kMaxFontNameCharacters);
    return out;
}

QString VELM4DrawDocument::leftOutKinds(const QStringList& leftOut)
{
    // In the order the alert names them.
    static const struct {
        const char* kind;
        const char* words[3];
    } kinds[] = {
        {"graphics", {"graphic", nullptr, nullptr}},
        {"pictures", {"image", "picture", nullptr}},
        {"texts", {"a text ", nullptr, nullptr}},
        {"formatting runs", {"formatting runs", nullptr, nullptr}},
        {"font names", {"font names", nullptr, nullptr}},
        {"values", {"values", "value ", nullptr}},
        {"colours", {"colour", nullptr, nullptr}},
        {"records", {"the record ", nullptr, nullptr}},
    };
    const auto kindOf = [](const QString& why) -> int {
        // The most telling word first: an image graphic is a picture.
        for (int k : {7, 3, 4, 5, 6, 1, 2, 0})
            for (const char* w : kinds[k].words)
                if (w && why.contains(QLatin1String(w)))
                    return k;
        return 0;
    };
    bool seen[std::size(kinds)] = {};
    for (const QString& why : leftOut)
        seen[kindOf(why)] = true;
    QStringList names;
    for (std::size_t k = 0; k < std::size(kinds); ++k)
        if (seen[k])
            names << QLatin1String(kinds[k].kind);
    if (names.size() < 2)
        return names.join(QString());
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

namespace {

// Each reason once, with how often it applied; thousands of them make no message.
QString reasonsOnce(const QStringList& all, QStringList* distinct = nullptr)
{
    QStringList reasons;
    QList<int> counts;
    QHash<QString, qsizetype> at;
    for (const QString& why : all) {
        if (const auto it = at.constFind(why); it != at.constEnd()) {
            ++counts[*it];
        } else {
            at.insert(why, reasons.size());
            reasons << why;
            counts << 1;
        }
    }
    constexpr qsizetype kShown = 8;
    QStringList lines;
    for (qsizetype i = 0; i < std::min(reasons.size(), kShown); ++i)
        lines << (counts[i] > 1 ? QStringLiteral("%1 (%2 times)").arg(reasons[i]).arg(counts[i]) : reasons[i]);
    if (reasons.size() > kShown)
        lines << QStringLiteral("%1 more").arg(reasons.size() - kShown);
    if (distinct)
        *distinct = reasons;
    return lines.join(QStringLiteral(", "));
}

} // namespace

void VELM4DrawDocument::reportLeftOutGraphics(const QStringList& leftOut, const QStringList& keptUnread)
{
    if (leftOut.isEmpty() && keptUnread.isEmpty())
        return;
    const QString kept =
        keptUnread.isEmpty()
            ? QString()
            : QStringLiteral("Kept as the file holds them, and saved back so: %1.").arg(reasonsOnce(keptUnread));
    if (leftOut.isEmpty()) {
        const QString title = QStringLiteral("This Brain Note holds values this program does not read.");
        std::printf("%s %s\n", title.toUtf8().constData(), kept.toUtf8().constData());
        std::fflush(stdout);
        platform::appkit::showAlertPanel(title, kept, QStringLiteral("OK"), QString(), {});
        return;
    }
    const QString title = QStringLiteral("Some %1 of this Brain Note were left out.").arg(leftOutKinds(leftOut));
    QStringList reasons;
    QString message = QStringLiteral("Left out: %1.").arg(reasonsOnce(leftOut, &reasons));
    // The limits are told only where a picture or a line was cut by them.
    const bool pictureOrLine = std::any_of(reasons.cbegin(), reasons.cend(), [](const QString& why) {
        return why.startsWith(QLatin1String("an image with bounds")) || why.startsWith(QLatin1String("an image too large")) ||
               why.startsWith(QLatin1String("a graphic with a line"));
    });
    if (pictureOrLine)
        message += QStringLiteral(" (A Brain Note holds pictures of at most %1 points or pixels a side and lines of at "
                                  "most %2 points wide.)")
                       .arg(kMaxImageSide)
                       .arg(kMaxStrokeLineWidth);
    if (!kept.isEmpty())
        message += QLatin1Char(' ') + kept;
    std::printf("%s %s\n", title.toUtf8().constData(), message.toUtf8().constData());
    std::fflush(stdout);
    platform::appkit::showAlertPanel(title, message, QStringLiteral("OK"), QString(), {});
}

namespace {

// Every top-level key a reader of a note takes.
bool readsRecord(const std::string& key)
{
    if (key == kVersionKey || key == kDataKey || key == kGraphicsKey)
        return true;
    for (int k = 0; k < 5; ++k)
        if (key == channelKey(k))
            return true;
    for (const RecordCondition& r : kRecordOrder)
        if (key == r.key)
            return true;
    return false;
}

// The Data record's texts a user writes (and the maximum time no reader
// reads), with where the live ones stand.
struct DataText {
    int field;
    HeaderItem item;
};
constexpr DataText kDataTexts[] = {{3, HeaderItem::MaxTime},
                                   {4, HeaderItem::Name},
                                   {6, HeaderItem::Info},
                                   {7, HeaderItem::Comment1},
                                   {8, HeaderItem::Comment2}};

std::string liveDataText(int field)
{
    for (const DataText& t : kDataTexts)
        if (t.field == field)
            return TransportPanelTexts::sharedTransportPanelTexts().storedText(t.item);
    return {};
}

} // namespace

namespace {

PropertyList liveChannel(int k)
{
    const VELM4DrawDocument::SavedSampleRange range = VELM4DrawDocument::savedSampleRange(true);
    return PropertyList(
        NQSerialPort::sharedNQSerialPort().getDataFromBuffer(k, range.start, range.end).value_or(PropertyList::Data{}));
}

} // namespace

void VELM4DrawDocument::keepChannels(PropertyList& dict, bool recordingLoaded)
{
    keptChannels_.clear();
    channelsWritten_.reset();
    recordingOfFile_.reset();
    dateOfFile_.reset();
    PropertyList::Dictionary* d = dict.dictionary();
    if (!d)
        return;
    // Only a recording the open put into the store is the file's.
    const VELM4DrawDocument::SavedSampleRange range = savedSampleRange(true);
    if (recordingLoaded)
        recordingOfFile_ = recordingDigest(range.start, range.end);
    if (const PropertyList* record = dict.find(kDataKey))
        if (const PropertyList::Array* a = record->array(); a && a->size() > kDateField && (*a)[kDateField].text())
            dateOfFile_ = *(*a)[kDateField].text();
    // Samples written in the other byte order are kept in this machine's,
    // which the next save names.
    const bool swapped = VELMversionNumber > 40309 && DataSwap.load() != 0;
    channelsCutToLength_.clear();
    // Taken out of the tree, which is let go right after: no second copy.
    for (int k = 0; k < 5; ++k) {
        const auto it = d->find(channelKey(k));
        if (it == d->end() || !it->second.data())
            continue;
        PropertyList::Data& bytes = *it->second.data();
        if (swapped)
            for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4)
                std::reverse(bytes.begin() + long(i), bytes.begin() + long(i) + 4);
        // The store holds the file's samples but as many as the recorded
        // length says: more or fewer than the file's.
        bool same = false, cut = false;
        if (recordingLoaded) {
            const PropertyList live = liveChannel(k);
            same = live == it->second;
            const std::size_t whole = std::min(live.data()->size(), bytes.size() / 4 * 4);
            cut = !same && std::equal(bytes.begin(), bytes.begin() + long(whole), live.data()->begin());
        }
        // Channel 0 only where the store holds other than the file.
        if (k == 0 && same)
            continue;
        if (cut)
            channelsCutToLength_.insert(k);
        keptChannels_.emplace(k, std::move(it->second));
    }
}

PropertyList::Dictionary VELM4DrawDocument::takeUnreadRecords(PropertyList& dict, GraphicLoadReport* report)
{
    PropertyList::Dictionary unread;
    PropertyList::Dictionary* d = dict.dictionary();
    if (!d)
        return unread;
    for (auto it = d->begin(); it != d->end();) {
        if (readsRecord(it->first)) {
            ++it;
            continue;
        }
        if (report) {
            const std::size_t room = kMaxKeptValueBytes - std::min(kMaxKeptValueBytes, report->keptBytes);
            const std::size_t cost = it->first.size() + KeptValues::cost(it->second, room);
            if (cost > room) {
                report->leftOut << QStringLiteral("the record %1 beyond the %2 MB a note keeps of what no reader reads")
                                       .arg(QString::fromStdString(it->first))
                                       .arg(kMaxKeptValueBytes >> 20);
                it = d->erase(it);
                continue;
            }
            report->keptBytes += cost;
        }
        unread.emplace(it->first, std::move(it->second));
        it = d->erase(it);
    }
    return unread;
}

void VELM4DrawDocument::keepDataTexts(const PropertyList& dict)
{
    dataTexts_.clear();
    const PropertyList* record = dict.find(kDataKey);
    const PropertyList::Array* a = record ? record->array() : nullptr;
    if (!a)
        return;
    for (const DataText& t : kDataTexts)
        if (std::size_t(t.field) < a->size())
            if (const std::string* text = (*a)[std::size_t(t.field)].text())
                dataTexts_.push_back({t.field, *text, liveDataText(t.field)});
}

void VELM4DrawDocument::restoreDataTexts(PropertyList::Array& record) const
{
    for (const DataTextKept& t : dataTexts_)
        if (std::size_t(t.field) < record.size() && liveDataText(t.field) == t.liveAtOpen)
            record[std::size_t(t.field)] = PropertyList(t.read);
}

namespace {

// Elements at the head of a record that hold its field count: field 0 in
// every setup.
std::size_t countElements(const std::string& key)
{
    if (key == "VELM4brainPeakMIDI" || key == "VELM4brainRhythmeMIDI")
        return 129;
    if (key == "VELM4DisplayWaterfall" || key == "VELM4DisplayBS" || key == "VELM4Publish" ||
        key == "VELM4OutputPort" || key == "VELM4Sound")
        return 12;
    if (key == "VELM4SLOutputPort")
        return 2;
    if (key == "VELM4BS")
        return 72;
    return 1;
}

// Data record fields that say what the writer is and what it wrote beside
// them (version, recorded length, maximum, the writing machine), the
// transport's place and state at the save, and the texts and the date kept
// by their own rule: always the writer's.
bool writersField(const std::string& key, std::size_t i)
{
    if (key != kDataKey)
        return false;
    switch (i) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 13: case 14:
    case 73: case 74:
        return true;
    default:
        return false;
    }
}

bool wantedAtSave(const std::string& key)
{
    if (key == kDataKey)
        return true;
    for (const RecordCondition& r : kRecordOrder)
        if (key == r.key)
            return r.wanted();
    return false;
}

// A count as the writer writes it: decimal digits alone.
std::optional<long> plainCount(const PropertyList& v)
{
    const std::string* t = v.text();
    if (!t || t->empty() || t->size() > 9 || !std::all_of(t->begin(), t->end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stol(*t);
}

PropertyList::Array freshRecord(const VELM4DrawDocument& document, const std::string& key)
{
    if (key == "VELM4Sound" && firsttimeNQSoundController == 0) {
        initSoundSlotTable();
        firsttimeNQSoundController = 1;
    }
    return document.settingsRecord(key);
}

QString recordPlace(const std::string& key, std::size_t i)
{
    return QStringLiteral("%1[%2]").arg(QString::fromStdString(key)).arg(qulonglong(i));
}

} // namespace

void VELM4DrawDocument::keepRecords(const PropertyList& dict, int version)
{
    keptRecords_.clear();
    notKeptAtWritersKeys_.clear();
    const PropertyList::Dictionary* d = dict.dictionary();
    if (!d)
        return;
    // An older file's records are written in this writer's layout.
    const bool elements = version >= engine::srtToLong(VELMversionTextStr.c_str());
    const auto keep = [&](const std::string& key, const PropertyList& read) {
        KeptRecord k;
        k.key = key;
        k.read = read;
        const PropertyList::Array fresh = freshRecord(*this, key);
        k.writtenWhole = KeptValues::digest(PropertyList(fresh));
        k.written.reserve(fresh.size());
        for (const PropertyList& e : fresh)
            k.written.push_back(KeptValues::digest(e));
        k.elements = elements;
        if (const PropertyList::Array* a = read.array(); a && key == kDataKey)
            for (std::size_t i = 0; i < a->size() && i < fresh.size(); ++i)
                if (writersField(key, i) && !(*a)[i].text())
                    notKeptAtWritersKeys_ << QStringLiteral("%1 of the settings").arg(KeptValues::describe(recordPlace(key, i), (*a)[i]));
        keptRecords_.push_back(std::move(k));
    };
    for (const auto& entry : *d) {
        // Named, not bound: a lambda below reads the key.
        const std::string& key = entry.first;
        const PropertyList& value = entry.second;
        if (key == kDataKey)
            keep(key, value);
        else if (std::any_of(std::begin(kRecordOrder), std::end(kRecordOrder),
                             [&](const RecordCondition& r) { return key == r.key; }))
            keep(key, value);
        else if (key == kVersionKey && !value.text())
            notKeptAtWritersKeys_ << QStringLiteral("%1 of the note").arg(KeptValues::describe(QString::fromStdString(key), value));
        else if (key.rfind("VELM4dataCH", 0) == 0 && readsRecord(key) && !value.data())
            notKeptAtWritersKeys_ << QStringLiteral("%1 of the note").arg(KeptValues::describe(QString::fromStdString(key), value));
    }
}

void VELM4DrawDocument::restoreRecords(PropertyList::Dictionary& dict, QStringList* lost) const
{
    const QString where = QStringLiteral("the settings");
    const auto replaced = [&](const QString& place, const PropertyList& v) {
        if (lost)
            *lost << QStringLiteral("%1 of %2, replaced by a change").arg(KeptValues::describe(place, v), where);
    };
    for (const KeptRecord& k : keptRecords_) {
        if (!k.elements)
            continue;
        auto it = dict.find(k.key);
        if (it == dict.end()) {
            // No save flag asks for it: the file's record stays as it was.
            dict.emplace(k.key, k.read);
            continue;
        }
        if (KeptValues::digest(it->second) == k.writtenWhole && k.key != kDataKey) {
            it->second = k.read;
            continue;
        }
        PropertyList::Array* now = it->second.array();
        const PropertyList::Array* read = k.read.array();
        if (!read || !now) {
            if (!(it->second == k.read))
                replaced(QString::fromStdString(k.key), k.read);
            continue;
        }
        const std::size_t counts = std::min(countElements(k.key), read->size());
        const std::size_t common = std::min(read->size(), k.written.size());
        for (std::size_t i = 0; i < common; ++i) {
            const PropertyList& r = (*read)[i];
            if (i < counts) {
                // A larger count (a later version's fields past ours) goes
                // back; readers read the fields they know of it.
                const auto fileCount = plainCount(r);
                if (i < now->size() && fileCount && *fileCount >= engine::srtToLong((*now)[i].text() ? (*now)[i].text()->c_str() : ""))
                    (*now)[i] = r;
                continue;
            }
            if (writersField(k.key, i))
                continue;
            if (i < now->size() && KeptValues::digest((*now)[i]) == k.written[i])
                (*now)[i] = r;
            else if (!r.text() && !(i < now->size() && (*now)[i] == r))
                replaced(recordPlace(k.key, i), r);
        }
        // Fields past what this writer writes: kept in their places.
        if (read->size() > k.written.size()) {
            if (now->size() == k.written.size())
                now->insert(now->end(), read->begin() + std::ptrdiff_t(k.written.size()), read->end());
            else
                for (std::size_t i = k.written.size(); i < read->size(); ++i)
                    replaced(recordPlace(k.key, i), (*read)[i]);
        }
    }
}

void VELM4DrawDocument::noteKeepingGraphics()
{
    keeping_.clear();
    // Graphics of a kind that keep the very same values (shared) name them
    // the same: named once.
    const KeptValues* last = nullptr;
    QString lastKind;
    QStringList lastValues;
    for (const GraphicPtr& g : graphics_)
        if (g && g->keepsValuesNoReaderReads()) {
            if (g->notRead_.get() != last || g->graphicType() != lastKind) {
                last = g->notRead_.get();
                lastKind = g->graphicType();
                lastValues = g->valuesNoReaderReads();
            }
            keeping_.push_back({g, lastValues});
        }
}

QStringList VELM4DrawDocument::lostBySave() const
{
    // Only what the file holds: a graphic pasted since brings its own.
    QStringList lost = notKeptAtWritersKeys_;
    if (!keptRecords_.empty()) {
        PropertyList::Dictionary records;
        for (const KeptRecord& k : keptRecords_)
            if (wantedAtSave(k.key))
                records[k.key] = PropertyList(freshRecord(*this, k.key));
        restoreRecords(records, &lost);
    }
    // A channel the flag leaves out, whose recording a new one replaced.
    if (!keptChannels_.empty() && copyModeA.load() == 0) {
        const VELM4DrawDocument::SavedSampleRange range = savedSampleRange(true);
        if (recordingDigest(range.start, range.end) != recordingOfFile_)
            for (const auto& [k, data] : keptChannels_)
                if (k == 0 || channelsCutToLength_.count(k) || channelSaveFlag(k)->load() == 0)
                    lost << QStringLiteral("%1 of the note, replaced by a new recording")
                                .arg(KeptValues::describe(QString::fromStdString(channelKey(k)), data));
    }
    for (const KeepingGraphic& k : keeping_) {
        const GraphicPtr g = k.graphic.lock();
        if (!g || !containsGraphic(g.get()))
            lost << k.values;
        else
            g->storedRepresentation(&lost);
    }
    return lost;
}

void VELM4DrawDocument::keptValuesSaved()
{
    for (const GraphicPtr& g : graphics_)
        if (g && g->keepsValuesNoReaderReads())
            g->storedRepresentationWritten();
    noteKeepingGraphics();
    // The records as the save wrote them are the file's now.
    std::map<std::string, PropertyList::Array> fresh;
    PropertyList::Dictionary records;
    for (const KeptRecord& k : keptRecords_)
        if (wantedAtSave(k.key))
            records[k.key] = PropertyList(fresh[k.key] = freshRecord(*this, k.key));
    restoreRecords(records, nullptr);
    // A record the save left out (an older file's no flag asks for) is gone.
    std::erase_if(keptRecords_, [&](const KeptRecord& k) { return !records.count(k.key); });
    for (KeptRecord& k : keptRecords_) {
        k.read = records[k.key];
        k.elements = true;
        if (const auto f = fresh.find(k.key); f != fresh.end()) {
            k.writtenWhole = KeptValues::digest(PropertyList(f->second));
            k.written.clear();
            for (const PropertyList& e : f->second)
                k.written.push_back(KeptValues::digest(e));
        }
    }
    notKeptAtWritersKeys_.clear();
    // The channels as the save wrote them are the file's now.
    if (channelsWritten_) {
        keptChannels_ = std::move(channelsWritten_->channels);
        recordingOfFile_ = channelsWritten_->recording;
        dateOfFile_ = std::move(channelsWritten_->date);
        channelsCutToLength_ = std::move(channelsWritten_->cutToLength);
        channelsWritten_.reset();
    }
    // A live text written in place of the file's is the file's now.
    std::erase_if(dataTexts_, [](const DataTextKept& t) { return liveDataText(t.field) != t.liveAtOpen; });
}

} // namespace studio
