// Opening a Brain Note: the open modes the menu sets, the first-open start-up,
// the Data record, the device block, the brain data into the sample store,
// the settings records the load flags choose, the transport, and the windows
// the file had open. Before anything is applied the user is asked about ports
// and outputs the file would switch on.
#include "NQSketch/DocumentModel/BrainNoteSaveFlags.h"
#include "NQSketch/DocumentModel/GraphicValues.h"
#include "NQSketch/DocumentModel/SettingsRecords.h"
#include "NQSketch/DocumentModel/VELM4DrawDocument.h"
#include "NQSketch/VELM4DrawWindowController.h"

#include "NQDrawerSound/NQMovieController.h"
#include "studio/mediastate/SoundSlotTable.h"
#include "NQDrawerSound/SoundWindows.h"
#include "NQSerialFFT/BackupFiles.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/TransportPanelTexts.h"
#include "NQSerialFFT/TypeTextHere.h"
#include "engine/DeviceInput.h"
#include "engine/Decoders.h"
#include "engine/EngineStore.h"
#include "NQSerialFFT/PortSettings.h"
#include "NQSerialFFT/SetInternet.h"
#include "studio/waterfall/NQ3DSpectrumGLView.h"
#include "platform/appkit/Alert.h"
#include "platform/appkit/GLView.h"
#include "platform/foundation/NotificationCenter.h"
#include "studio/analysis/NQ3DSpectrum.h"
#include "studio/graphs/GraphWindowState.h"
#include "studio/mixer/BezierView.h"
#include "studio/outputs/MidiTickThread.h"
#include "studio/outputs/PeakMidiSetups.h"
#include "studio/outputs/RhythmMidiSetups.h"
#include "studio/outputs/SetMIDI.h"
#include "studio/outputs/SetMIDIband.h"
#include "studio/shell/AppleScript.h"
#include "studio/shell/NQAppController.h"
#include "studio/shell/SetFFTController.h"
#include "studio/shell/VELM4DrawAppDelegate.h"
#include "studio/shell/VelmStudioPlugIn.h"
#include "studio/shell/WindowController.h"
#include "studio/shell/WindowOpeners.h"
#include "studio/waterfall/NQ2DSpectrum.h"
#include "studio/waterfall/NQ2DSpectrumAppController.h"
#include "studio/waterfall/NQ3DSpectrumAppController.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace studio {

using platform::foundation::PropertyList;

std::string RecordingFiledataTimelengthOpenTextStr;
int maxploopZ = 0;

namespace {

constexpr int kDataFields = 77;

// Closes the first document unless it is the small "script" one; inert while
// the script runner is off, so unsaved work is never closed behind the user.
const char* const kCloseFirstDocumentScript =
    "tell application \"VELM4\"\n"
    "try\n"
    "if name of document 1 is not \"script\" then close document 1\n"
    "end try\n"
    "end tell";

bool on(const std::atomic<int>& v) { return v.load() != 0; }

// The windows the last opened file had open. The live window counts are not
// the file's: they stay as they were and the file's flags wait here.
struct ReopenFlags {
    int preference = 0, rawwave = 0, barGraph = 0, waterfall = 0, waterfallBS = 0, movie = 0;
};
ReopenFlags reopenFlags;

// The windows a start restores open one per turn of the event loop, a
// frame's time apart: a window's first drawing is slow on a software
// renderer, and the frames and timed steps between them go on meanwhile.
bool reopenInTurns = false;
int reopenGeneration = 0; // a newer reopening drops what an older one has left
bool reopenPending = false;
constexpr int kTurnGapMs = 16;

void openInTurns(std::vector<std::function<bool()>> steps, int generation)
{
    auto left = std::make_shared<std::deque<std::function<bool()>>>(std::make_move_iterator(steps.begin()),
                                                                     std::make_move_iterator(steps.end()));
    auto next = std::make_shared<std::function<void()>>();
    reopenPending = true;
    *next = [left, next, generation] {
        if (generation != reopenGeneration || left->empty()) {
            if (generation == reopenGeneration)
                reopenPending = false;
            *next = nullptr; // drops the cycle through the capture
            return;
        }
        const std::function<bool()> step = std::move(left->front());
        left->pop_front();
        {
            const platform::appkit::GLView::FirstDrawLater later;
            step();
        }
        QTimer::singleShot(kTurnGapMs, qApp, [next] {
            if (*next)
                (*next)();
        });
    };
    QTimer::singleShot(0, qApp, [next] { (*next)(); });
}

ReopenFlags liveWindowCounts()
{
    return {OpenPreference,         OpenRawwave.load(), Open2DBarGraph.load(), Open3DWaterFall.load(),
            Open3DWaterFallBS.load(), OpenQT.load()};
}

void setLiveWindowCounts(const ReopenFlags& f)
{
    OpenPreference = f.preference;
    OpenRawwave = f.rawwave;
    Open2DBarGraph = f.barGraph;
    Open3DWaterFall = f.waterfall;
    Open3DWaterFallBS = f.waterfallBS;
    OpenQT = f.movie;
}

std::string channelKey(int k) { return "VELM4dataCH" + std::to_string(k); }

int fileVersion(const PropertyList& dict)
{
    SettingsRecordReader r("VELM4data", 1, kDataFields, &dict);
    const std::string* v = r.lastField() >= 5 ? r.element(5, 0) : nullptr;
    return v ? int(engine::srtToLong(v->c_str())) : 0;
}

long dataElement(const PropertyList& dict, int field)
{
    SettingsRecordReader r("VELM4data", 1, kDataFields, &dict);
    const std::string* v = r.lastField() >= field ? r.element(field, 0) : nullptr;
    return v ? engine::srtToLong(v->c_str()) : 0;
}

// The five one-shot modes end with every open.
void clearOpenModes()
{
    setOpenBrainDataOnlyActionX = 0;
    setOpenPreferencesOnlyActionX = 0;
    setOpenPreferencesOnlyAndPortActionX = 0;
    setOpenPortRecordingActionX = 0;
}

// The store follows any length an open sets, within 0 .. MAXbuffer.
void storeLength(long n)
{
    n = std::clamp<long>(n, 0, std::max(0, MAXbuffer.load()));
    if (n != maxploop.load() || NQSerialPort::sharedNQSerialPort().bufferEntries(0) < n)
        NQAppController::sharedNQAppController().resizeStore(n);
}

// The Internet record of `doc` would give a running upload or download other
// addresses.
bool internetAddressesChangeWhileRunning()
{
    SetInternet& net = SetInternet::sharedSetInternet();
    const SetInternet::Controls c = net.controls();
    if (!c.uploadStart && !c.downLoadStart)
        return false;
    SettingsRecordReader r("VELM4Internet", 1, 7);
    const std::vector<std::string> now = net.settingsTexts();
    for (int field : {1, 5}) { // the FTP and HTTP addresses
        std::string text;
        if (field <= r.lastField() && r.readText(field, 0, text) && size_t(field) <= now.size() &&
            text != now[size_t(field) - 1])
            return true;
    }
    return false;
}

} // namespace

QStringList VELM4DrawDocument::portChangesOfOpen(const PropertyList& dict)
{
    QStringList out;
    const PropertyList* previous = doc;
    doc = &dict;
    const int version = fileVersion(dict);
    const bool dataOnly = on(setOpenBrainDataOnlyActionX);
    const bool autoPort = !on(setDisableAutoPortSetupWhenOpenX) && version > 40604 && dataElement(dict, 75) != 0;
    if (autoPort)
        out << QStringLiteral("the automatic port set-up (recording from the file's ports)");
    const bool prefsOnly = on(setOpenPreferencesOnlyActionX) || autoPort;
    const bool prefsAndPort = on(setOpenPreferencesOnlyAndPortActionX) || autoPort;
    const bool deviceBlock = !dataOnly && (!prefsOnly || prefsAndPort);
    if (deviceBlock && on(setDeviceX) && dict.find("VELM4Device") &&
        (setDeviceportsetupX || on(setOpenPortRecordingActionX) || autoPort)) {
        SettingsRecordReader r("VELM4Device", 1, 27);
        const int last = version <= 40604 ? std::min(r.lastField(), 19) : r.lastField();
        const int open[] = {openPort.load(), openPort2.load(), openPort3.load(), openPort4.load()};
        for (int k = 1; k <= 4 && k <= last; ++k) {
            long v = 0;
            if (r.intAtIndex(r.indexOf(k, 0), k, v, 0, 1) && v == 1 && !open[k - 1])
                out << QStringLiteral("input port Device %1").arg(k);
        }
        long v = 0;
        if (last >= 26 && r.intAtIndex(r.indexOf(26, 0), 26, v, 0, 1) && v == 1 && !openPort5.load())
            out << QStringLiteral("the output port");
    }
    if (deviceBlock && on(setDeviceOutputPortX)) {
        if (version > 40507 && outputRecordSwitchesOn("VELM4OutputPort"))
            out << QStringLiteral("the serial text output");
        if (version > 40603 && outputRecordSwitchesOn("VELM4SLOutputPort"))
            out << QStringLiteral("the movement output");
    }
    if (deviceBlock && on(setDevicePublishX) && outputRecordSwitchesOn("VELM4Publish"))
        out << QStringLiteral("the publisher");
    if (!dataOnly && (on(setBrainpeakMIDIX) || prefsOnly) && midiRecordSwitchesOn("VELM4brainPeakMIDI"))
        out << QStringLiteral("peak MIDI sending");
    if (!dataOnly && (on(setBrainrhythmMIDIX) || prefsOnly) && midiRecordSwitchesOn("VELM4brainRhythmeMIDI"))
        out << QStringLiteral("band MIDI sending");
    if (!dataOnly && (on(setInternetX) || prefsOnly) && internetAddressesChangeWhileRunning())
        out << QStringLiteral("new Internet addresses for the running upload or download");
    doc = previous;
    return out;
}

bool VELM4DrawDocument::askToOpenPorts(const QStringList& changes)
{
    const int answer = platform::appkit::runAlertPanel(
        QStringLiteral("This Brain Note would switch on: %1.").arg(changes.join(QStringLiteral(", "))),
        QStringLiteral("Open it without them, or allow the file to open its ports and outputs?"),
        QStringLiteral("Open Without Them"), QStringLiteral("Allow"));
    return answer == platform::appkit::AlertAlternateReturn;
}

void VELM4DrawDocument::timeConvert(long n)
{
    RecordingFiledataTimelengthOpenTextStr = timeStampText(n, SampleSpeed.load()).mid(1).toStdString();
}

void VELM4DrawDocument::putAllBrainData(long n)
{
    timeConvert(ploopMaxRecX);
    if (ploopStart.load() == 0) {
        NQ2DSpectrum::sharedNQ2DSpectrum().initPositionZ();
        NQ3DSpectrum::sharedNQ3DSpectrum().initPosition();
    }
    if (!doc)
        return;
    auto& store = NQSerialPort::sharedNQSerialPort();
    const int layout = DeviceConfig.load();
    const long start = ploopStart.load();
    // Which file key fills which buffer: CH1 doubles into 3 on layouts 0 and 1,
    // CH2 into 4 on layout 1.
    struct Put {
        int key, buffer;
    };
    std::vector<Put> puts = {{0, 0}};
    if (on(setBrainDataCH1X)) {
        puts.push_back({1, 1});
        if (layout == 0 || layout == 1)
            puts.push_back({1, 3});
    }
    if (on(setBrainDataCH2X)) {
        puts.push_back({2, 2});
        if (layout == 1)
            puts.push_back({2, 4});
    }
    if (on(setBrainDataCH3X))
        puts.push_back({3, 3});
    if (on(setBrainDataCH4X))
        puts.push_back({4, 4});

    const int version = VELMversionNumber;
    if (version <= 40309) {
        // Decimal texts, one per sample; files up to 4.1.0 stored a quarter.
        const long m = version <= 40100 ? 4 : 1;
        const long cap = std::max(0, maxploop.load());
        for (const Put& p : puts) {
            if (p.key == 0 && !on(setBrainDataCH1X))
                continue;
            const PropertyList* v = doc->find(channelKey(p.key));
            if (!v || !v->array())
                continue;
            const PropertyList::Array& a = *v->array();
            const long count = std::min<long>(n, long(a.size()));
            for (long i = 0; i < count; ++i) {
                const long target = i + start;
                if (target >= cap)
                    break;
                const std::string* t = a[size_t(i)].text();
                const long value = t ? engine::srtToLong(t->c_str()) : 0;
                store.putIntToBuffer(p.buffer, target, int32_t(p.key == 0 ? value : m * value));
            }
        }
        return;
    }
    // Files above 4.6.4 name their byte order; older ones follow the menu.
    if (version > 40604) {
        const int nativeOrder = std::endian::native == std::endian::big ? 4321 : 1234;
        DataSwap = HW_BYTEORDERX != 0 && HW_BYTEORDERX != nativeOrder ? 1 : 0;
    }
    const bool swap = start == 0 && DataSwap.load() != 0;
    const long length = maxploop.load();
    for (const Put& p : puts) {
        const PropertyList* v = doc->find(channelKey(p.key));
        if (!v || !v->data())
            continue;
        PropertyList::Data bytes = *v->data();
        // A torn last sample is dropped; nothing goes past the store.
        const long room = std::max<long>(0, length - start);
        bytes.resize(std::min<size_t>(bytes.size() / 4, size_t(room)) * 4);
        if (bytes.empty())
            continue;
        if (swap)
            for (size_t i = 0; i < bytes.size(); i += 4)
                std::reverse(bytes.begin() + long(i), bytes.begin() + long(i) + 4);
        if (start == 0)
            store.putDataToBuffer(p.buffer, 0, bytes, 0);
        else
            for (size_t i = 0; i < bytes.size() / 4; ++i) {
                int32_t s = 0;
                std::memcpy(&s, bytes.data() + i * 4, 4);
                store.putIntToBuffer(p.buffer, start + long(i), s);
            }
    }
    // A whole-buffer load takes the data's length; the store keeps its own.
    maxploop = int(length);
}

void VELM4DrawDocument::restoreSettingsRecords(bool prefsOnly)
{
    auto wanted = [&](const std::atomic<int>& flag) { return on(flag) || prefsOnly; };
    if (wanted(setBrainpeakMIDIX)) {
        if (dataRecordKept.peakMidiOpened && !on(setBrainpeakMIDIOpend)) {
            SetMIDI& midi = *SetMIDI::sharedSetMIDI();
            midi.init();
            midi.setResetMIDI(1);
            midi.setBrainpeakMIDIOpendFlag(1);
            SetMIDIband::sharedSetMIDIband()->setGetOutMIDIPort();
            midi.setBrainpeakMIDISetNameFlag(1);
        }
        if (doc->find("VELM4brainPeakMIDI")) {
            putVELM4brainPeakMIDI();
            SetMIDI& midi = *SetMIDI::sharedSetMIDI();
            midi.initTempo();
            midi.setProgramChangeToAllSetup();
            if (setpeakMIDIportsetupX) {
                midi.convertPortNameToInt();
                midi.setProgramChangeToAllSetup();
            }
        }
    }
    if (wanted(setBrainrhythmMIDIX)) {
        SetMIDIband& band = *SetMIDIband::sharedSetMIDIband();
        if (dataRecordKept.bandMidiOpened && !on(setBrainrhythmMIDIOpend)) {
            if (!on(setBrainpeakMIDIOpend)) {
                band.init();
                band.setResetMIDI(1);
                band.setBrainrhythmMIDIOpendFlag(1);
                band.setBrainrhythmMIDISetNameFlag(1);
            }
            band.setGetOutMIDIPort();
            band.setBrainrhythmMIDIOpendFlag(1);
        }
        if (doc->find("VELM4brainRhythmeMIDI")) {
            putVELM4brainRhythmMIDI();
            if (setrhythmMIDIportsetupX)
                band.convertPortNameToInt();
        }
    }
    if (wanted(setDisplayX)) {
        putVELM4Display();
        putVELM4DisplayColor();
    }
    if (wanted(setDisplayWaterfallX))
        putVELM4DisplayWaterfall();
    if (wanted(setDisplayBSX))
        putVELM4DisplayBS();
    if (wanted(setAnalyzeX)) {
        putVELM4Analyze();
        if (doc->find("VELM4Analyze"))
            SetFFTController::sharedSetFFTController()->setWindowSetup(1);
    }
    // Without permission a running transfer keeps its addresses.
    if (wanted(setInternetX) && (mayOpenPorts_ || !internetAddressesChangeWhileRunning())) {
        putVELM4Internet();
        SetInternet::sharedSetInternet().setAllText();
    }
    if (wanted(setBrainSwitchMixerSetupX) && doc->find("VELM4BS")) {
        putVELM4BS();
        BezierView::sharedBezierView().setReloadSW(1);
    }
    if (wanted(setSoundX) && VELMversionNumber > 40305 && doc->find("VELM4Sound")) {
        firsttimeNQSoundController = 1;
        putVELM4Sound();
    }
}

void VELM4DrawDocument::readDataRecordForOpen(bool brainNote)
{
    const ReopenFlags live = liveWindowCounts();
    // A count the file lacks or holds refused reopens nothing: the windows
    // open now are not the file's to open again beside themselves.
    setLiveWindowCounts(ReopenFlags{});
    readVELM4Data(brainNote);
    reopenFlags = liveWindowCounts();
    setLiveWindowCounts(live);
    // The movie controller keeps the file's frame while this is set.
    OpenQTX = reopenFlags.movie;
}

void VELM4DrawDocument::putDeviceBlock()
{
    if (on(setDeviceX))
        putVELM4Device();
    if (on(setDevicePublishX))
        putVELM4Publish();
    if (VELMversionNumber > 40507 && on(setDeviceOutputPortX)) {
        if (VELMversionNumber <= 40704)
            putVELM4OutputPortOld();
        else
            putVELM4OutputPort();
    }
    if (VELMversionNumber > 40603 && on(setDeviceOutputPortX))
        putVELM4SLOutputPort();
    setOpenPortRecordingActionX = 0;
}

void VELM4DrawDocument::resetTransportAfterOpen()
{
    auto& transport = TypeTextHere::sharedTypeTextHere();
    auto& texts = TransportPanelTexts::sharedTransportPanelTexts();
    texts.setCalendarDate();
    NQAppController::sharedNQAppController().offAllMaxTime();
    if (!setRecModeX && !on(setRecordingmodeX))
        tploop = 4;
    if (on(setRecordingmodeX)) {
        ploop = std::clamp(ploopMaxRec.load(), 0, std::max(0, maxploop.load()));
        transport.needupdatePloopSet();
    } else {
        ploop = 0;
        setPauseX = 0;
        texts.setCalendarDate();
        transport.setPlay(1);
    }
}

bool VELM4DrawDocument::readFromData(const QByteArray& data, DocumentError* error)
{
    return readFromParsed([&](QStringList* leftOut) { return drawDocumentDictionaryFromData(data, error, leftOut); });
}

bool VELM4DrawDocument::readFromBytes(std::string&& bytes, DocumentError* error)
{
    // The file's own spelling of its texts goes back with them.
    auto spellings = std::make_shared<platform::foundation::PropertyListSpellings>();
    if (!readFromParsed([&](QStringList* leftOut) {
            return drawDocumentDictionaryFromBytes(std::move(bytes), error, leftOut, spellings.get());
        }))
        return false;
    spellings_ = spellings->empty() ? nullptr : std::move(spellings);
    return true;
}

bool VELM4DrawDocument::readFromParsed(const std::function<std::optional<PropertyList>(QStringList* leftOut)>& parse)
{
    startToOpenData = 1;
    MidiTickThread::wakeAll(); // the engines silence their notes now
    struct Cleared {
        ~Cleared() { startToOpenData = 0; }
    } cleared; // on every way out
    GraphicLoadReport loaded;
    std::optional<PropertyList> dict = parse(&loaded.leftOut);
    if (!dict)
        return false;

    // Ask first: ports and outputs the file would switch on.
    bool allowPorts = mayOpenPorts_;
    if (!allowPorts) {
        const QStringList changes = portChangesOfOpen(*dict);
        if (!changes.isEmpty()) {
            allowPorts = askToOpenPorts(changes);
            if (!allowPorts) {
                std::printf("Brain Note opened without: %s\n", changes.join(QStringLiteral(", ")).toUtf8().constData());
                std::fflush(stdout);
            }
        }
    }
    const bool previousMay = mayOpenPorts_;
    mayOpenPorts_ = allowPorts;

    // What no reader reads is carried to the next save as it was read.
    unreadRecords_ = takeUnreadRecords(*dict, &loaded);
    keepDataTexts(*dict);
    // The graphics come out of the tree, each entry let go once read.
    PropertyList graphicsPart{PropertyList::Dictionary{}};
    if (auto it = dict->dictionary()->find("VELM4graphicsList"); it != dict->dictionary()->end()) {
        if (!it->second.array())
            loaded.leftOut << QStringLiteral("a graphics list that is no list");
        (*graphicsPart.dictionary())[it->first] = std::move(it->second);
        dict->dictionary()->erase(it);
    }
    setGraphics(graphicsFromDrawDocumentDictionary(std::move(graphicsPart), &loaded));
    noteKeepingGraphics();
    reportLeftOutGraphics(loaded.leftOut, loaded.keptUnread);
    leftOutWhenOpened_ = leftOutKinds(loaded.leftOut);
    const PropertyList* previous = doc;
    doc = &*dict;
    VELMversionNumber = fileVersion(*dict);
    if (VELMversionNumber > 40607)
        setMultiApModeWhenOpenFileSaveX = int(dataElement(*dict, 76) != 0);

    // The first open: the application-mode start-up, unless the patch's own
    // start-up already brought the analyzer up.
    if (applicationisOpened.load() == 0) {
        if (!VELM4DrawAppDelegate::analyzerStarted()) {
            VELM4DrawAppDelegate::sharedVELM4DrawAppDelegate().initAPstart(0);
            windowColor3DNOX = 1;
            windowColor2DNOX = 1;
            windowColorRawNOX = 1;
            windowColorBarOX = 1;
        }
        applicationisOpened = 1;
    }
    SimpleRunAppleScript(kCloseFirstDocumentScript);

    if (on(setOpenPreferencesOnlyAndPortActionX))
        setMaxrecordingtimeX = 1;
    if (on(setOpenPreferencesOnlyActionX) || on(setOpenPreferencesOnlyAndPortActionX))
        setRecordingmodeX = 1;
    setRecModeX = setDeviceportsetupX ? 1 : 0;

    HW_BYTEORDERX = 0; // a file without the field gives no order
    dataRecordKept = DataRecordKept{};
    readDataRecordForOpen(true);

    // The file's automatic port set-up: record from its ports, when allowed.
    if (!on(setDisableAutoPortSetupWhenOpenX) && setAutoPortSetupWhenOpenFileSaveX && allowPorts) {
        setRecordingmodeX = 1;
        setOpenPreferencesOnlyActionX = 1;
        setMaxrecordingtimeX = 1;
        setOpenPortRecordingActionX = 1;
        setOpenPreferencesOnlyAndPortActionX = 1;
        storeLength(dataRecordKept.maxploop);
        setLoopModeX = dataRecordKept.loopMode;
        ploopMaxRecX = 0;
        ploopMaxRec = 0;
        ploop = 0;
    } else if (setMaxrecordingtimeX) {
        storeLength(dataRecordKept.maxploop);
    }

    const bool dataOnly = on(setOpenBrainDataOnlyActionX);
    const bool prefsOnly = on(setOpenPreferencesOnlyActionX);
    const bool prefsAndPort = on(setOpenPreferencesOnlyAndPortActionX);
    if (!dataOnly && (!prefsOnly || prefsAndPort))
        putDeviceBlock();
    if (!prefsOnly) {
        ploopMaxRec = int(std::clamp<long>(long(ploopMaxRec.load()) + ploopStart.load(), 0, MAXbuffer.load()));
        storeLength(ploopMaxRec.load());
        putAllBrainData(ploopMaxRec.load());
        setRecordedEnd(ploopMaxRec.load());
    }
    if (!dataOnly)
        restoreSettingsRecords(prefsOnly);

    // Transport.
    auto& transport = TypeTextHere::sharedTypeTextHere();
    auto& texts = TransportPanelTexts::sharedTransportPanelTexts();
    resetTransportAfterOpen();
    if (prefsAndPort) {
        ploop = 0;
        setRecModeX = 1;
        setPauseX = 0;
        texts.setCalendarDate();
        transport.samplingModeXZ = samplingModeX.load();
    } else if (prefsOnly) {
        texts.setCalendarDate();
        setOpenPreferencesOnlyActionX = 0;
    }

    SoundOpenFromFileAction();
    platform::foundation::NotificationCenter::defaultCenter().postNotificationName("gotoStartAndPlayNotification");
    if (prefsAndPort) {
        transport.setRec(1);
        setOpenPreferencesOnlyAndPortActionX = 0;
    } else {
        transport.setPlay(1);
    }

    // What the writer writes now of each record beside what the file held.
    keepRecords(*dict, fileVersion(*dict));

    openFromBrainNote = 1;
    maxploopZ = maxploop.load();
    tlongE = 2;
    ploopStart = 0;
    keepChannels(*dict, !prefsOnly);
    clearOpenModes();
    doc = previous;
    mayOpenPorts_ = previousMay;
    dict.reset();
    releaseFreedMemory();
    return true;
}

QString VELM4DrawDocument::displayName() const
{
    if (filePath_.isEmpty())
        return QStringLiteral("Untitled");
    QString name = filePath_.section(QLatin1Char('/'), -1);
    if (name.endsWith(QLatin1String(".brainnote")))
        name.chop(10);
    return name;
}

void VELM4DrawDocument::SoundOpenFromFileAction()
{
    // Reopened players go into the next save with their slots.
    if (RowsCountA[0] > 0)
        setSoundSetupSaveX = 1;
    reopenSoundWindows();
}

void VELM4DrawDocument::setReopenInTurns(bool on) { reopenInTurns = on; }
bool VELM4DrawDocument::reopeningInTurns() { return reopenPending; }

bool VELM4DrawDocument::windowOpingseting(int flag)
{
    // The patch's own start-up brings the analyzer up as well as the
    // application's does: a preferences file loaded in a new process opens
    // its windows without a Brain Note having been opened first.
    if (VELMversionNumber <= 40301 || (applicationisOpened.load() != 1 && !VELM4DrawAppDelegate::analyzerStarted()))
        return true;
    if (openFromBrainNote == 1)
        maxploop = maxploopZ;
    const int syncKept = ploopSyncX.load();
    if (flag == 0)
        NQAppController::sharedNQAppController().closeAllWindow();
    ploopSyncX = syncKept;

    const bool frames = VELMversionNumber > 40308;
    // Each window opens with the frame the file gave it, taken now: a later
    // turn must not see what a newer load put there.
    std::vector<std::function<bool()>> steps;
    auto reopen = [&](int openFlag, const char* nib, const platform::appkit::Rect* frame) {
        if (openFlag <= 0)
            return;
        std::optional<platform::appkit::Rect> at;
        if (frames && frame)
            at = *frame;
        steps.push_back([nib, at] {
            if (at)
                setWindowFrameFor(QString::fromLatin1(nib), *at);
            return openWindowNib(QString::fromLatin1(nib), nullptr, true) != nullptr;
        });
    };
    ReopenFlags& f = reopenFlags;
    // A preferences window still shown (one an earlier load reopened, the
    // Device tab this load's device record opened, the one whose Load
    // button was pressed) is brought back at the saved frame rather than
    // a second opened beside it: one preferences window however the load goes.
    if (f.preference > 0) {
        const std::optional<platform::appkit::Rect> at =
            frames ? std::optional<platform::appkit::Rect>(boundsPreference) : std::nullopt;
        steps.push_back([at, flag] {
            if (WindowController* shown = WindowController::shownPreferences()) {
                shown->closeOtherPreferences();
                shown->showAgain(0, at ? &*at : nullptr);
                if (flag == 0)
                    closeAllWindowX = 0; // spent by the reopening, as an opening spends it
                return true;
            }
            if (at)
                setWindowFrameFor(QStringLiteral("Preferences"), *at);
            return openWindowNib(QStringLiteral("Preferences"), nullptr, true) != nullptr;
        });
    }
    reopen(f.rawwave, "NQRawwaveGraph", &boundsRawwave);
    reopen(f.barGraph, "NQ2DBarGraph", &boundsBargraph);
    reopen(f.waterfall, "NQ2DSpectrum", &boundsWaterFall);
    reopen(f.waterfallBS, "NQ3DSpectrum", &boundsWaterFallBS);
    if (f.movie > 0)
        steps.push_back([frames] {
            if (!openWindowNib(QStringLiteral("NQDrawerMovie"), nullptr, true))
                return false;
            if (frames)
                NQAppController::sharedNQAppController().PlayVideoandBrainwave();
            return true;
        });
    const int generation = ++reopenGeneration;
    if (!reopenInTurns) {
        for (const auto& step : steps)
            if (!step())
                return false;
    }
    f = ReopenFlags{};
    OpenQTX = 0;
    if (reopenInTurns)
        openInTurns(std::move(steps), generation);
    return true;
}

} // namespace studio
