// The preferences file: the Data record and the settings records the save
// flags choose, without recording or drawing, in the user's preferences
// folder under a bare file name. The shared document writes and reads it.
#include "NQSketch/DocumentModel/BrainNoteSaveFlags.h"
#include "NQSketch/DocumentModel/SettingsRecords.h"
#include "NQSketch/DocumentModel/VELM4DrawDocument.h"

#include "studio/mediastate/SoundSlotTable.h"
#include "NQSerialFFT/BackupFiles.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/PortSettings.h"
#include "NQSerialFFT/TransportPanelTexts.h"
#include "NQSerialFFT/TypeTextHere.h"
#include "studio/outputs/MidiTickThread.h"
#include "studio/outputs/PeakMidiSetups.h"
#include "studio/outputs/RhythmMidiSetups.h"
#include "studio/outputs/SetMIDI.h"
#include "studio/shell/NQAppController.h"
#include "studio/shell/VelmStudioPlugIn.h"
#include "studio/waterfall/NQ3DSpectrumGLView.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "platform/foundation/SafeWrite.h"

#include <cstdio>

#include "platform/appkit/Alert.h"
#include "platform/foundation/RegularFile.h"
#include "platform/serial/SerialPorts.h"

namespace studio {

using platform::foundation::PropertyList;

namespace {

// What a preferences file may cost to read: far above any this program
// writes (tens of kilobytes), far below what a stray large file would take
// in time and memory at every start.
constexpr size_t kMaxPreferenceFile = size_t(1) << 20;

// Why a file over the bound is not read, in words a user can act on.
std::optional<std::string> tooLargeToRead(const std::string& path)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size <= kMaxPreferenceFile)
        return std::nullopt;
    char mb[32];
    std::snprintf(mb, sizeof mb, "%.1f MB", double(size) / double(1 << 20));
    return "\"" + path + "\" is " + mb + ", more than a preferences file holds (at most " +
           std::to_string(kMaxPreferenceFile >> 20) + " MB; one this program saves is about 40 KB): "
           "it was not read.";
}

struct PreferenceRecord {
    const char* key;
    bool (*wanted)();
};
// In the order they are written.
const PreferenceRecord kPreferenceRecords[] = {
    {"VELM4brainPeakMIDI", [] { return setBrainpeakMIDISaveX.load() && setBrainpeakMIDIOpend.load(); }},
    {"VELM4brainRhythmeMIDI", [] { return setBrainrhythmMIDISaveX.load() && setBrainrhythmMIDIOpend.load(); }},
    {"VELM4Device", [] { return setDeviceSaveX.load() != 0; }},
    {"VELM4Publish", [] { return setDevicePublishSaveX.load() != 0; }},
    {"VELM4OutputPort", [] { return setDeviceOutputPortSaveX.load() != 0; }},
    {"VELM4SLOutputPort", [] { return setDeviceOutputPortSaveX.load() != 0; }},
    {"VELM4Display", [] { return setDisplaySaveX.load() != 0; }},
    {"VELM4DisplayColor", [] { return setDisplaySaveX.load() != 0; }},
    {"VELM4DisplayWaterfall", [] { return setDisplayWaterfallSaveX.load() != 0; }},
    {"VELM4DisplayBS", [] { return setDisplayBSSaveX.load() != 0; }},
    {"VELM4Analyze", [] { return setAnalyzeSaveX.load() != 0; }},
    {"VELM4Internet", [] { return setInternetSaveX.load() != 0; }},
    {"VELM4Sound", [] { return setSoundSetupSaveX.load() != 0; }},
    {"VELM4BS", [] { return setBrainSwitchMixerSetupSaveX.load() != 0; }},
};

// A record no reader here takes (a later version's, or a stray key) is not
// saved again: it is named, so that a save over the file loses nothing
// unsaid. A note's own keys (brain data, graphics) are left out knowingly.
void nameRecordsNotRead(const PropertyList& file)
{
    const PropertyList::Dictionary* d = file.dictionary();
    if (!d)
        return;
    for (const auto& [key, value] : *d) {
        bool known = key == "VELM4" || key == "VELM4data" || key == "VELM4dataCH" || key == "VELM4graphicsList";
        for (const PreferenceRecord& r : kPreferenceRecords)
            known = known || key == r.key;
        if (!known)
            ReadNotes::note(key + ": a record this program does not read, left out (a save does not keep it)");
    }
}

// One alert for the whole load, which does not wait for its answer: the
// window thread goes on drawing and answering.
void tellWhatTheLoadChanged(const std::string& path, const ReadNotes& notes)
{
    if (notes.count() == 0)
        return;
    const std::size_t n = notes.count();
    std::string text = platform::serial::escapedText(path) + ": " + std::to_string(n) +
        (n == 1 ? " value was" : " values were") + " changed or left out; the others were loaded.";
    for (const std::string& line : notes.first())
        text += "\n- " + platform::serial::escapedText(line);
    if (n > notes.first().size())
        text += "\n(and " + std::to_string(n - notes.first().size()) + " more, on standard error)";
    std::printf("Preferences loaded with changes: %zu\n", n);
    std::fflush(stdout);
    platform::appkit::showAlertPanel(QStringLiteral("The preferences were loaded with changes"),
                                     QString::fromStdString(text), QStringLiteral("OK"), QString(), {});
}

} // namespace

PropertyList::Dictionary VELM4DrawDocument::saveDicForAllPreference() const
{
    PropertyList::Dictionary dict;
    startToSaveData = 1;
    MidiTickThread::wakeAll(); // the engines silence their notes now
    dict["VELM4"] = PropertyList(std::string("493"));
    dict["VELM4data"] = PropertyList(settingsRecord("VELM4data"));
    // The transport and the ports stay still while the records are read;
    // all four come back to their values at the start.
    const int pause = setPauseX.load(), noPortAccess = setNoPortAccess.load();
    const int openQT = OpenQT.load(), sync = ploopSyncX.load();
    setPauseX = 1;
    setNoPortAccess = 1;
    for (const PreferenceRecord& r : kPreferenceRecords) {
        if (!r.wanted())
            continue;
        if (std::string(r.key) == "VELM4Sound" && firsttimeNQSoundController == 0) {
            initSoundSlotTable();
            firsttimeNQSoundController = 1;
        }
        dict[r.key] = PropertyList(settingsRecord(r.key));
    }
    setNoPortAccess = noPortAccess;
    startToSaveData = 0;
    setPauseX = pause;
    OpenQT = openQT;
    ploopSyncX = sync;
    return dict;
}

bool VELM4DrawDocument::saveDataForAllPreference(const QString& name, QString* error) const
{
    const std::optional<std::string> path = preferenceFilePath(name);
    if (!path) {
        if (error)
            *error = QStringLiteral("\"%1\" is not a file name inside the preferences folder.").arg(name);
        return false;
    }
    const QByteArray bytes = QByteArray::fromStdString(
        platform::foundation::propertyListText(PropertyList(saveDicForAllPreference())));
    // It names the FTP server and user: for the owner's eyes only, even
    // where the file it replaces was readable by others.
    std::string why;
    if (platform::foundation::writeFileSafely(*path, std::string_view(bytes.constData(), size_t(bytes.size())),
                                              platform::foundation::WriteMode::Replace,
                                              platform::foundation::Access::OwnerOnly, &why))
        return true;
    if (error)
        *error = QString::fromStdString(why);
    return false;
}

bool VELM4DrawDocument::openDataForAllPreference(const QString& name)
{
    const std::optional<std::string> path = preferenceFilePath(name);
    return path && openPreferenceFileAt(*path);
}

bool VELM4DrawDocument::openPreferenceFileAt(const std::string& path)
{
    // A pipe or device in the file's place is refused at once; a file that
    // does not parse leaves every setting as it is, and the user is told.
    std::string why;
    std::optional<PropertyList> dict;
    if (auto large = tooLargeToRead(path))
        why = *large;
    else if (auto bytes = platform::foundation::readRegularFile(path, kMaxPreferenceFile, &why)) {
        DocumentError error;
        dict = drawDocumentDictionaryFromData(QByteArray::fromStdString(*bytes), &error);
        if (!dict)
            why = "\"" + path + "\" is not a preferences file: " + error.failureReason.toStdString();
    }
    if (!dict) {
        std::printf("Preferences not loaded: %s\n", why.c_str());
        std::fflush(stdout);
        platform::appkit::showAlertPanel(QStringLiteral("The preferences were not read"),
                                         QString::fromStdString(why + " The current settings are kept."),
                                         QStringLiteral("OK"), QString(), {});
        return false;
    }
    const PropertyList* previous = doc;
    doc = &*dict;
    // The user's own file: its ports and outputs are taken without asking.
    const bool previousMay = mayOpenPorts_;
    mayOpenPorts_ = true;
    // Every value is checked as it is read; what was refused, left out or
    // changed is said once, after the whole file.
    ReadNotes notes;
    nameRecordsNotRead(*dict);

    setRecModeX = setDeviceportsetupX ? 1 : 0;
    dataRecordKept = DataRecordKept{};
    // The load closes the feature windows before it reopens the file's (a
    // script that does not run): a graph window of a kind the file holds that
    // is shown already gives way to the file's, so that one window of each
    // kind comes back at its saved frame and with its saved settings, as at
    // a new start, not a second beside it.
    closeGraphWindowsToReopen(*dict);
    readDataRecordForOpen(false);
    holdFramesOnScreen();
    putDeviceBlock();
    const bool prefsOnly = setOpenPreferencesOnlyActionX.load() != 0;
    if (!setOpenBrainDataOnlyActionX.load())
        restoreSettingsRecords(prefsOnly);

    auto& transport = TypeTextHere::sharedTypeTextHere();
    auto& texts = TransportPanelTexts::sharedTransportPanelTexts();
    resetTransportAfterOpen();
    setOpenBrainDataOnlyActionX = 0;
    auto& ports = PortSettings::sharedPortSettings();
    if (prefsOnly) {
        ports.setMaxTime();
        texts.setCalendarDate();
        setOpenPreferencesOnlyActionX = 0;
    }
    transport.setRec(1);
    ports.setMaxTime();
    texts.setCalendarDate();
    windowOpingseting(0);
    SoundOpenFromFileAction();
    ploopStart = 0;
    doc = previous;
    mayOpenPorts_ = previousMay;
    std::printf("Preferences loaded: %s\n", path.c_str());
    std::fflush(stdout);
    tellWhatTheLoadChanged(path, notes);
    return true;
}

} // namespace studio
