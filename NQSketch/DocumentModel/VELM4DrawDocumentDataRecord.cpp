// The data record, which every Brain Note and preferences file holds: the
// recording's texts and length, the transport modes, which windows were open
// and their frames, the writer's version and machine.
#include "NQSketch/DocumentModel/BrainNoteSaveFlags.h"
#include "NQSketch/DocumentModel/SettingsRecords.h"
#include "NQSketch/DocumentModel/VELM4DrawDocument.h"

#include "NQSerialFFT/BackupFiles.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/TransportPanelTexts.h"
#include "NQSerialFFT/TypeTextHere.h"
#include "engine/Decoders.h"
#include "engine/DeviceInput.h"
#include "engine/EngineStore.h"
#include "studio/graphs/GraphWindowState.h"
#include "studio/outputs/PeakMidiSetups.h"
#include "studio/outputs/RhythmMidiSetups.h"
#include "studio/shell/NQAppController.h"
#include "studio/shell/SetDisplay.h"
#include "studio/shell/VELM4DrawAppDelegate.h"
#include "NQSerialFFT/PortSettings.h"
#include "studio/shell/WindowController.h"
#include "studio/waterfall/NQ2DSpectrumAppController.h"
#include "studio/waterfall/NQ3DSpectrumAppController.h"
#include "studio/waterfall/NQ3DSpectrumGLView.h"
#include "studio/waterfall/NQ3DSpectrumLabels.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/utsname.h>

namespace studio {

int setRecordingmodeSaveX = 1, setMaxrecordingtimeSaveX = 1, setMaxrecordingtimeX = 1;
int setAutoPortSetupWhenOpenFileSaveX = 0;
int HW_BYTEORDERX = 0;
std::string HW_MACHINEStr;
int ploopMaxRecX = 0;
int pauseWhenSaveBegan = -1;
DataRecordKept dataRecordKept;

namespace {

constexpr int kDataFields = 77;
constexpr int kPreferenceDataFields = 75;
constexpr int kFrameVersion = 40308;
constexpr const char* kDefaultMoviePath = "/Users/Shared/VELM4.mov";
constexpr int kDefaultFrame[4] = {655, 552, 400, 400}; // width, height, x, y

TransportPanelTexts& texts() { return TransportPanelTexts::sharedTransportPanelTexts(); }

// Frames 48 .. 71: the movie, raw wave, bar graph, 3D waterfall, BS mix and
// preferences windows, each width, height, x, y; with the window's open
// count, which decides whether the frame or the defaults are written.
struct FrameField {
    float* movie;
    platform::appkit::Rect* rect;
    int (*open)();
};

const FrameField kFrames[6] = {
    {NomalQTSizeR, nullptr, [] { return OpenQT.load(); }},
    {nullptr, &boundsRawwave, [] { return OpenRawwave.load(); }},
    {nullptr, &boundsBargraph, [] { return Open2DBarGraph.load(); }},
    {nullptr, &boundsWaterFall, [] { return Open3DWaterFall.load(); }},
    {nullptr, &boundsWaterFallBS, [] { return Open3DWaterFallBS.load(); }},
    {nullptr, &boundsPreference, [] { return OpenPreference; }},
};

// Said in a note when a frame is held on the screen.
const char* const kFrameWindows[6] = {"Movie", "Raw Wave", "Bar Graph", "3D Waterfall", "BS Mix Waterfall",
                                      "Preferences"};

float* frameValue(const FrameField& f, int part)
{
    // Stored width, height, x, y; NSRect order is x, y, width, height.
    static const int order[4] = {2, 3, 0, 1};
    if (f.movie)
        return &f.movie[order[part]];
    float* r[4] = {&f.rect->x, &f.rect->y, &f.rect->width, &f.rect->height};
    return r[order[part]];
}

// The movie path goes into the shared path buffer whole or not at all.
void putoutCHAR(const std::string& path)
{
    if (path.size() >= kOutCharSize || path.find('\0') != std::string::npos) {
        std::fprintf(stderr, "VELM4data field 72: movie path too long, ignored\n");
        return;
    }
    std::memcpy(outCHAR, path.c_str(), path.size() + 1);
}

std::string machineName()
{
    utsname u{};
    return uname(&u) == 0 ? std::string(u.machine) : std::string();
}

const std::vector<RecordSlot>& plainDataFields()
{
    // Fields read straight into a variable (others are handled by number).
    static const std::vector<RecordSlot> table = [] {
        std::vector<RecordSlot> f(kDataFields);
        f[19] = RecordSlot(OpenPreference, 0, 1000);
        f[20] = RecordSlot(OpenRawwave, 0, 1000);
        f[21] = RecordSlot(Open2DBarGraph, 0, 1000);
        f[22] = RecordSlot(Open3DWaterFall, 0, 1000);
        f[23] = RecordSlot(Open3DWaterFallBS, 0, 1000);
        f[26] = RecordSlot(selectXCHNXY, 0, 11);
        f[24] = RecordSlot(selectCHXX);
        f[25] = RecordSlot(selectCHX);
        f[27] = RecordSlot(selectXCHNX);
        f[28] = RecordSlot(selectBCHXX);
        f[29] = RecordSlot(selectBCHX);
        f[30] = RecordSlot(selectBXCHNXY, 0, 10);
        f[31] = RecordSlot(selectBXCHNX);
        f[32] = RecordSlot(viewAX, 0, 1);
        f[33] = RecordSlot(viewABarX, 0, 1);
        f[34] = RecordSlot(viewA2DX, 0, 1);
        f[35] = RecordSlot(viewA3DXX, 0, 1);
        f[36] = RecordSlot(showNQRawwaveGraphFront);
        f[37] = RecordSlot(showNQ2DBarGarphFront);
        f[38] = RecordSlot(showNQ2DSpectrumFront);
        f[39] = RecordSlot(showFFTPanelFront);
        f[40] = RecordSlot(setWRawGain);
        f[41] = RecordSlot(setWBarGain);
        f[42] = RecordSlot(W2DAlphaValue);
        f[43] = RecordSlot(W3DAlphaValue);
        f[44] = RecordSlot(OpenQT, 0, 1000);
        f[46] = RecordSlot(showQTFront);
        return f;
    }();
    return table;
}

// The file's channel, alpha and view choices of a window kind are newer than
// the requests that kind is left with at start-up (choice 0, "Normal View"),
// which would otherwise undo them on the first ticks of its window; each
// field drops only its own kind's request.
void dropRequestsReplacedBy(int field)
{
    struct Pending {
        std::atomic<int>* count;
        std::atomic<int>* changed;
    };
    auto drop = [](Pending p) {
        *p.count = 0;
        if (p.changed)
            *p.changed = 0;
    };
    const Pending rawChannel{&setDemoNumberRawACount, nullptr}, rawView{&setDemoNumberRawBCount, nullptr};
    const Pending barChannel{&setDemoNumberBarACount, nullptr}, barView{&setDemoNumberBarBCount, nullptr};
    const Pending waterfallDisplay{&setDemoNumber3DACount, &setDemoNumber3DCADidChanged};
    const Pending waterfallView{&setDemoNumber3DBCount, &setDemoNumber3DCBDidChanged};
    const Pending bsDisplay{&setDemoNumber3DBSACount, &setDemoNumber3DBSCADidChanged};
    const Pending bsView{&setDemoNumber3DBSBCount, &setDemoNumber3DBSCBDidChanged};
    switch (field) {
    case 24: drop(rawChannel); break;
    case 25: drop(barChannel); break;
    case 26: drop(waterfallDisplay); break;
    case 27: drop(bsDisplay); break;
    case 28: case 32: drop(rawView); break;
    case 29: case 33: drop(barView); break;
    case 30: case 34: drop(waterfallView); break;
    case 31: case 35: drop(bsView); break;
    default: break;
    }
}

// The most samples any brain-data key of the file holds: a recorded length
// beyond them would size the store for data that is not there.
long samplesHeld(const platform::foundation::PropertyList& dict)
{
    long held = 0;
    for (int k = 0; k < 5; ++k) {
        const platform::foundation::PropertyList* v = dict.find("VELM4dataCH" + std::to_string(k));
        if (!v)
            continue;
        if (const auto* d = v->data())
            held = std::max(held, long(d->size() / sizeof(int32_t)));
        else if (const auto* a = v->array())
            held = std::max(held, long(a->size()));
    }
    return held;
}

bool skippedOnDataOnly(int i)
{
    return (i >= 24 && i <= 35) || (i >= 48 && i <= 71);
}

} // namespace

std::string VELM4DrawDocument::getVELM4Data(int field) const
{
    const bool recSave = setRecordingmodeSaveX != 0;
    switch (field) {
    case 0: return recordInt(kDataFields);
    case 1: return texts().getdataTimeTextStr();
    case 2: return TypeTextHere::sharedTypeTextHere().getcurrentTimePointTextStrX();
    case 3: return texts().storedText(HeaderItem::MaxTime);
    case 4: return texts().storedText(HeaderItem::Name);
    case 5: return VELMversionTextStr;
    case 6: return texts().storedText(HeaderItem::Info);
    case 7: return texts().storedText(HeaderItem::Comment1);
    case 8: return texts().storedText(HeaderItem::Comment2);
    case 9: return recSave ? recordInt(savedSampleRange(copyModeA.load() == 0).length()) : "0";
    case 10: return setMaxrecordingtimeSaveX ? recordInt(maxploop) : "432000";
    case 11: return recSave ? recordInt(pauseWhenSaveBegan >= 0 ? pauseWhenSaveBegan : setPauseX.load()) : "0";
    case 12: return recSave ? recordInt(setRecModeX) : "1";
    case 13: return recSave ? recordInt(setLoopModeX) : "0";
    case 14: return recSave ? recordInt(tploop.load()) : "0";
    case 15: return SelectDevice == 0 ? "1" : "0";
    case 16: return setBrainpeakMIDIOpend.load() ? "1" : "0";
    case 17: return setBrainrhythmMIDIOpend.load() ? "1" : "0";
    case 18: return recordInt(MaxTimeActionX.load());
    case 45: {
        const auto& movieAlpha = windowAlphaLinks().movieAlpha;
        return recordFloat(movieAlpha ? movieAlpha() : 1.0f);
    }
    case 47: return OpenQT.load() ? recordInt(ploopSyncX.load()) : "0";
    case 72: return OpenQT.load() ? std::string(outCHAR) : kDefaultMoviePath;
    case 73: return std::endian::native == std::endian::big ? "4321" : "1234";
    case 74: return machineName();
    case 75: return recordInt(setAutoPortSetupWhenOpenFileSaveX);
    case 76: return recordInt(setMultiApModeWhenOpenFileSaveX.load());
    default: break;
    }
    if (field >= 48 && field <= 71) {
        const FrameField& f = kFrames[(field - 48) / 4];
        const int part = (field - 48) % 4;
        if (!f.open())
            return recordInt(kDefaultFrame[part]);
        return recordInt(static_cast<long long>(*frameValue(f, part)));
    }
    if (field > 0 && field < kDataFields)
        return plainDataFields()[std::size_t(field)].text();
    return "0";
}

void VELM4DrawDocument::closeGraphWindowsToReopen(const PropertyList& dict)
{
    // Whether windowOpingseting will reopen anything, as it decides.
    int version = VELMversionNumber;
    SettingsRecordReader r("VELM4data", 1, kPreferenceDataFields, &dict);
    if (const std::string* v = r.lastField() >= 5 ? r.element(5, 0) : nullptr)
        version = int(engine::srtToLong(v->c_str()));
    if (version <= 40301 || (applicationisOpened.load() != 1 && !VELM4DrawAppDelegate::analyzerStarted()))
        return;
    // Data record fields of the open counts, read as the record reads them
    // (a value it refuses reopens nothing of the file's).
    static const struct {
        int field;
        const char* nib;
    } kinds[] = {{20, "NQRawwaveGraph"}, {21, "NQ2DBarGraph"}, {22, "NQ2DSpectrum"}, {23, "NQ3DSpectrum"}};
    for (const auto& k : kinds) {
        std::atomic<int> count{0};
        if (k.field <= r.lastField())
            RecordSlot(count, 0, 1000).read(r, k.field, 0);
        if (count.load() <= 0)
            continue;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->property("nibName").toString() == QLatin1String(k.nib))
                w->close();
    }
}

void VELM4DrawDocument::readVELM4Data(bool brainNote)
{
    SettingsRecordReader r("VELM4data", 1, brainNote ? kDataFields : kPreferenceDataFields);
    const bool dataOnly = brainNote && setOpenBrainDataOnlyActionX.load();
    // The version comes first: later fields are gated by it.
    if (r.lastField() >= 5)
        if (const std::string* v = r.element(5, 0)) {
            texts().sendText(HeaderItem::VELMversionOpen, *v);
            VELMversionNumber = engine::srtToLong(v->c_str());
        }
    const bool oldFrames = VELMversionNumber <= kFrameVersion;
    long recorded = -1;
    for (int i = 1; i <= r.lastField(); ++i) {
        if (dataOnly && skippedOnDataOnly(i))
            continue;
        std::string text;
        long v = 0;
        switch (i) {
        case 1: if (r.readText(i, 0, text)) texts().sendText(HeaderItem::DataTimeOpen, text); break;
        case 2:
            if (r.readText(i, 0, text))
                texts().sendText(HeaderItem::RecordingFiledataTimelengthOpen, text);
            break;
        case 4: if (r.readText(i, 0, text)) texts().sendText(HeaderItem::NameOpen, text); break;
        case 6: if (r.readText(i, 0, text)) texts().sendText(HeaderItem::InfoOpen, text); break;
        case 7: if (r.readText(i, 0, text)) texts().sendText(HeaderItem::Comment1Open, text); break;
        case 8: if (r.readText(i, 0, text)) texts().sendText(HeaderItem::Comment2Open, text); break;
        case 9:
            if (r.readInt(i, 0, v, 0, std::max(0, MAXbuffer.load()))) {
                if (brainNote && doc)
                    v = std::min(v, samplesHeld(*doc));
                recorded = v;
                ploopMaxRec = int(v);
                ploopMaxRecX = int(v);
                if (setRecordingmodeX.load())
                    ploop = int(v);
            }
            break;
        case 10:
            if (setMaxrecordingtimeX) {
                // The store size is the engine's; a file does not resize it.
                if (r.readInt(i, 0, v, 0, std::numeric_limits<int>::max()))
                    dataRecordKept.maxploop = int(v);
            } else if (recorded >= 0) {
                dataRecordKept.maxploop = int(recorded);
            }
            break;
        case 11: if (setRecordingmodeX.load()) r.readInt(i, 0, setPauseX, 0, 1); break;
        case 12: if (setRecordingmodeX.load()) r.readInt(i, 0, setRecModeX, 0, 1); break;
        case 13:
            if (setRecordingmodeX.load())
                r.readInt(i, 0, setLoopModeX, 0, 1);
            r.readInt(i, 0, dataRecordKept.loopMode, 0, 1);
            break;
        case 14: if (setRecordingmodeX.load()) r.readInt(i, 0, tploop); break;
        case 15: r.readInt(i, 0, BlueToothIOX, 0, 1); break;
        case 16: r.readInt(i, 0, dataRecordKept.peakMidiOpened, 0, 1); break;
        case 17: r.readInt(i, 0, dataRecordKept.bandMidiOpened, 0, 1); break;
        case 18: if (setMaxrecordingtimeX) r.readInt(i, 0, MaxTimeActionX, 0, 9); break;
        case 45: {
            // The movie window's controller keeps it (not linked without the media players).
            double alpha = 0;
            if (r.readFloat(i, 0, alpha))
                if (const auto& movie = windowAlphaLinks().movie)
                    movie(float(alpha));
            break;
        }
        case 47: r.readInt(i, 0, ploopSyncX, 0, 1); break;
        case 72:
            if (oldFrames)
                putoutCHAR(kDefaultMoviePath);
            else if (r.readText(i, 0, text))
                putoutCHAR(text);
            break;
        case 73: if (VELMversionNumber > 40604) r.readInt(i, 0, HW_BYTEORDERX); break;
        case 74: if (VELMversionNumber > 40604) r.readText(i, 0, HW_MACHINEStr); break;
        case 75:
            if (brainNote && VELMversionNumber > 40604)
                r.readInt(i, 0, setAutoPortSetupWhenOpenFileSaveX, 0, 1);
            break;
        case 76:
            if (brainNote && VELMversionNumber > 40607)
                r.readInt(i, 0, setMultiApModeWhenOpenFileSaveX, 0, 1);
            break;
        default:
            if (i >= 48 && i <= 71) {
                const FrameField& f = kFrames[(i - 48) / 4];
                const int part = (i - 48) % 4;
                double value = kDefaultFrame[part];
                if (oldFrames || r.readFloat(i, 0, value))
                    *frameValue(f, part) = float(oldFrames ? kDefaultFrame[part] : value);
            } else if (i != 3 && i != 5) {
                plainDataFields()[std::size_t(i)].read(r, i, 0);
                if (r.element(i, 0))
                    dropRequestsReplacedBy(i);
            }
            break;
        }
    }
}

void VELM4DrawDocument::holdFramesOnScreen()
{
    // Stored width, height, x, y (frameValue's parts 0..3).
    const auto text = [](const platform::appkit::Rect& r) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "%.0fx%.0f at %.0f,%.0f", double(r.width), double(r.height), double(r.x),
                      double(r.y));
        return std::string(buf);
    };
    for (int k = 0; k < 6; ++k) {
        const FrameField& f = kFrames[k];
        platform::appkit::Rect r{*frameValue(f, 2), *frameValue(f, 3), *frameValue(f, 0), *frameValue(f, 1)};
        // A frame of no size is none this program saves: the default stands
        // for it, as for a window that was never open.
        const bool sized = std::isfinite(r.width) && std::isfinite(r.height) && r.width > 0 && r.height > 0;
        const platform::appkit::Rect asked =
            sized ? r
                  : platform::appkit::Rect{float(kDefaultFrame[2]), float(kDefaultFrame[3]), float(kDefaultFrame[0]),
                                           float(kDefaultFrame[1])};
        // A window the user left partly past an edge comes back there; one
        // that could not be reached, or is larger than the screen, comes
        // back wholly on it.
        using platform::appkit::OnScreen;
        const platform::appkit::Rect reachable = platform::appkit::heldOnScreen(asked, OnScreen::Reachable);
        const platform::appkit::Rect held =
            reachable == asked ? asked : platform::appkit::heldOnScreen(asked, OnScreen::Whole);
        if (held == r)
            continue;
        ReadNotes::note(std::string("The ") + kFrameWindows[k] + " window's frame " + text(r) +
                        " was held to the screen: " + text(held));
        *frameValue(f, 0) = held.width;
        *frameValue(f, 1) = held.height;
        *frameValue(f, 2) = held.x;
        *frameValue(f, 3) = held.y;
    }
}

} // namespace studio
