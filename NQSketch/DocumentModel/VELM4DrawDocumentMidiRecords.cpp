// The two MIDI records: the 128 setups of the brain-peak and the
// brain-rhythm MIDI players, labelled, one setup per element.
#include "NQSketch/DocumentModel/SettingsRecords.h"
#include "NQSketch/DocumentModel/VELM4DrawDocument.h"

#include "studio/analysis/NQFFT.h"
#include "studio/outputs/MidiSetupTables.h"
#include "studio/outputs/PeakMidiSetups.h"
#include "studio/outputs/RhythmMidiSetups.h"

namespace studio {

// Maps the MIDI settings between a document's records and the studio's global setup arrays. Two
// slot tables, one per record, tie each field number to a variable, its limits and its label, and
// both directions use them: the get methods turn one cell into text, while the put methods read a
// whole record back into the variables. Port names take a path of their own, ruled by the flags
// below, because a name has to be matched to a destination after loading. The same tables also
// tell, before a file is applied, whether its record would turn MIDI output on.
int setpeakMIDIportsetupX = 1, setpeakMIDIportsetupSaveX = 1;
// In both pairs the first flag rules whether a load takes the port names and the Save flag whether
// a save writes them, so either can be off without the other. All four start at 1.
int setrhythmMIDIportsetupX = 1, setrhythmMIDIportsetupSaveX = 1;

namespace {

// Element 0 of a field holds no setup, so 128 setups need 129 elements and setup s sits at array
// index s - 1.
constexpr int kMidiSetupsPerField = kMidiSetups + 1;
// Must stay the position of the port name in both tables, since midiText and putMidi single the
// field out by this number.
constexpr int kPortField = 3;
// Highest values, counted from 0: a channel limit of 15 covers the sixteen MIDI channels.
constexpr long kSources = 9, kSwitches = 7, kChannels = 15;

// Fields 0 .. 48 of the peak MIDI record.
const std::vector<RecordSlot>& peakFields()
{
    static const std::vector<RecordSlot> table = [] {
        // A slot's position is its field number in the file, so inserting or removing one in the
        // middle would shift every later field of existing files. The empty first slot makes the
        // numbering start at 1; setSoloX ends it at 48.
        std::vector<RecordSlot> f = {
            RecordSlot(),
            RecordSlot(SetupPopupX, 0, kMidiSetups - 1).label("SetupPopupX:"),
            RecordSlot(VELMchannelX, 0, kSources).label("VELMchannelX:"),
            RecordSlot(MIDIportXstr).label("MIDIportXstr:"),
            RecordSlot(SendMIDItimingX, 0, 13).label("SendMIDItimingX:"),
            RecordSlot(MIDIoutONX).label("MIDIoutONX:").opensPort(),
            RecordSlot(UseQTMIDIX).label("UseQTMIDIX:"),
            RecordSlot(Play3PeaksX).label("Play3PeaksX:"),
            RecordSlot(NoteOnOffX).label("NoteOnOffX:"),
            RecordSlot(NoteOffOnX).label("NoteOffOnX:"),
            RecordSlot(BSchannelX, 0, kSwitches).label("BSchannelX:"),
            RecordSlot(UsePeakModeX).label("UsePeakModeX:"),
            RecordSlot(PeakPowerX).label("PeakPowerX:"),
            RecordSlot(AveragePowerX).label("AveragePowerX:"),
            RecordSlot(PlayOnlyNoteChangedX).label("PlayOnlyNoteChangedX:"),
            RecordSlot(MIDIchannelX, 0, kChannels).label("MIDIchannelX:"),
            RecordSlot(ProgramChangeXXX).label("ProgramChangeXXX:"),
            RecordSlot(InstrumentNumber).label("InstrumentNumber:"),
            RecordSlot(ONInputX).label("ONInputX:"),
            RecordSlot(InputFrequencyRangeX).label("InputFrequencyRangeX:"),
            RecordSlot(MIDInoteFX).label("MIDInoteFX:"),
            RecordSlot(MIDIvelocityFX).label("MIDIvelocityFX:"),
            RecordSlot(MIDIchannelFX).label("MIDIchannelFX:"),
            RecordSlot(MIDIprogramchangeFX).label("MIDIprogramchangeFX:"),
            RecordSlot(MIDIpitchbendFX).label("MIDIpitchbendFX:"),
            RecordSlot(MIDIcontrolchangeVFX).label("MIDIcontrolchangeVFX:"),
            RecordSlot(MIDIcontrolchangeNFX).label("MIDIcontrolchangeNFX:"),
            RecordSlot(MIDInoteVX).label("MIDInoteVX:"),
            RecordSlot(MIDIvelocityVX).label("MIDIvelocityVX:"),
            RecordSlot(MIDIchannelVX).label("MIDIchannelVX:"),
            RecordSlot(MIDIprogramchangeVX).label("MIDIprogramchangeVX:"),
            RecordSlot(MIDIpitchbendVX).label("MIDIpitchbendVX:"),
            RecordSlot(MIDIcontrolchangeVVX).label("MIDIcontrolchangeVVX:"),
            RecordSlot(MIDIcontrolchangeNVX).label("MIDIcontrolchangeNVX:"),
            RecordSlot(LowFX).label("LowFX:"),
            RecordSlot(HighFX).label("HighFX:"),
            RecordSlot(LowFNX).label("LowFNX:"),
            RecordSlot(HighFNX).label("HighFNX:"),
            RecordSlot(LowVX).label("LowVX:"),
            RecordSlot(HighVX).label("HighVX:"),
            RecordSlot(LowVNX).label("LowVNX:"),
            RecordSlot(HighVNX).label("HighVNX:"),
            RecordSlot(InputFX).label("InputFX:"),
            RecordSlot(InputVX).label("InputVX:"),
            RecordSlot(OutputFX).label("OutputFX:"),
            RecordSlot(OutputVX).label("OutputVX:"),
            RecordSlot(strX).label("strX:"),
            RecordSlot(TempoX).label("TempoX:"),
            RecordSlot(setSoloX).label("setSoloX:").after(40707).throughFloat(),
        };
        return f;
    }();
    return table;
}

const char* const kBandChannelLabels[] = {"MIDIchannel1X:", "MIDIchannel2X:", "MIDIchannel3X:", "MIDIchannel4X:",
                                          "MIDIchannel5X:", "MIDIchannel6X:", "MIDIchannel7X:", "MIDIchannel8X:"};
// Low and high alternate, so band index 2 finds its labels at 4 and 5, LowF3X and HighF3X.
const char* const kBandLimitLabels[] = {"LowF1X:", "HighF1X:", "LowF2X:", "HighF2X:", "LowF3X:", "HighF3X:",
                                        "LowF4X:", "HighF4X:", "LowF5X:", "HighF5X:", "LowF6X:", "HighF6X:",
                                        "LowF7X:", "HighF7X:", "LowF8X:", "HighF8X:"};
const char* const kBandOutLabels[] = {"bandOut1X:", "bandOut2X:", "bandOut3X:", "bandOut4X:",
                                      "bandOut5X:", "bandOut6X:", "bandOut7X:", "bandOut8X:"};

// Fields 0 .. 48 of the band MIDI record.
const std::vector<RecordSlot>& rhythmFields()
{
    static const std::vector<RecordSlot> table = [] {
        // The fixed part fills fields 0 to 13; the loops below append the rest, and their order
        // sets the field numbers just as the order here does.
        std::vector<RecordSlot> f = {
            RecordSlot(),
            // The band pane keeps no shown setup of its own.
            RecordSlot().label("SetupPopupEX:"),
            RecordSlot(VELMchannelEX, 0, kSources).label("VELMchannelEX:"),
            RecordSlot(MIDIportEXstr).label("MIDIportEXstr:"),
            RecordSlot(SendMIDItimingEX, 0, 13).label("SendMIDItimingEX:"),
            RecordSlot(MIDIoutONEX).label("MIDIoutONEX:").opensPort(),
            RecordSlot(BSchannelEX, 0, kSwitches).label("BSchannelEX:"),
            RecordSlot(UsePeakModeEX).label("UsePeakModeEX:"),
            RecordSlot(PeakPowerEX).label("PeakPowerEX:"),
            RecordSlot(AveragePowerEX).label("AveragePowerEX:"),
            RecordSlot(gainNoteX).label("gainNoteX:").asInteger(),
            RecordSlot(NoteOnOffEX).label("NoteOnOffEX:"),
            RecordSlot(NoteOffOnEX).label("NoteOffOnEX:"),
            RecordSlot(ONInputEX).label("ONInputEX:"),
        };
        // One field per band, 14 to 21 for the eight bands.
        for (int b = 0; b < kRhythmBands; ++b)
            f.push_back(RecordSlot(MIDIchannelBandX[std::size_t(b)], 0, kChannels).label(kBandChannelLabels[b]));
        // Limits go in pairs per band, not all lows first: band index b takes fields 22 + 2b and
        // 23 + 2b, so index 2 has 26 and 27.
        for (int b = 0; b < kRhythmBands; ++b) {
            f.push_back(RecordSlot(LowFBandX[std::size_t(b)]).label(kBandLimitLabels[2 * b]));
            f.push_back(RecordSlot(HighFBandX[std::size_t(b)]).label(kBandLimitLabels[2 * b + 1]));
        }
        // Fields 38 to 45; the three slots after the loop are 46 to 48.
        for (int b = 0; b < kRhythmBands; ++b)
            f.push_back(RecordSlot(bandOutX[std::size_t(b)]).label(kBandOutLabels[b]));
        f.push_back(RecordSlot(strEX).label("strEX:"));
        f.push_back(RecordSlot(setSoloBandX).label("setSoloBandX:").after(40707).throughFloat());
        f.push_back(RecordSlot(setMIDIbandBSMaxFsliderSaveX)
                        .label("setMIDIbandBSMaxFsliderSaveX:")
                        .after(40902)
                        .throughFloat());
        return f;
    }();
    return table;
}

std::string midiText(const std::vector<RecordSlot>& fields, int field, int setup, int saveFlag)
{
    // With the save flag off, each setup's port name is replaced by a fixed word, so the file
    // keeps its full shape without naming a destination. Element 0 is exempt and still goes
    // through the table.
    if (field == kPortField && setup > 0 && !saveFlag)
        return "VELM";
    return labelledRecordText(fields, field, setup);
}

// The destination names are read only with the port-setup flag; each one
// read drops the setup's destination index, which the name then finds again.
void putMidi(const char* key, const std::vector<RecordSlot>& fields, int loadFlag, MidiSetupInts& ports,
             bool mayOpenPorts)
{
    SettingsRecordReader r(key, kMidiSetupsPerField, int(fields.size()));
    // Works on a copy because the table is shared by every get and put. The port slot is blanked
    // rather than erased, which keeps fields 4 to 48 at their positions.
    std::vector<RecordSlot> withoutPort = fields;
    withoutPort[kPortField] = RecordSlot();
    readLabelledRecord(r, withoutPort, kMidiSetupsPerField, mayOpenPorts);
    // Leaving here keeps the current port names and destination indexes as they are, either
    // because the flag is off or because the record ends before field 3.
    if (!loadFlag || r.lastField() < kPortField)
        return;
    for (int s = 1; s < kMidiSetupsPerField; ++s) {
        // A setup missing from the file keeps both its name and its index.
        if (!r.element(kPortField, s))
            continue;
        // Read through the original table, as the copy's port slot is blank. Setup 1 goes to index
        // 0 and setup 128 to index 127.
        fields[kPortField].read(r, kPortField, s, std::size_t(s) - 1);
        // An index left from before would belong to the old name. restoreSettingsRecords calls
        // convertPortNameToInt afterwards, under the same flag, to look the new name up.
        ports[std::size_t(s) - 1] = 0;
    }
}

} // namespace

std::string VELM4DrawDocument::getVELM4brainPeakMIDI(int field, int setup) const
{
    return midiText(peakFields(), field, setup, setpeakMIDIportsetupSaveX);
}

void VELM4DrawDocument::putVELM4brainPeakMIDI()
{
    // Reads from the document being opened, so doc must be set first. mayOpenPorts_ carries the
    // user's answer about ports into the read.
    putMidi("VELM4brainPeakMIDI", peakFields(), setpeakMIDIportsetupX, MIDIportX, mayOpenPorts_);
}

std::string VELM4DrawDocument::getVELM4brainRhythmMIDI(int field, int setup) const
{
    return midiText(rhythmFields(), field, setup, setrhythmMIDIportsetupSaveX);
}

void VELM4DrawDocument::putVELM4brainRhythmMIDI()
{
    // The key's spelling differs from the method's name and must match the one used when opening
    // and in midiRecordSwitchesOn, or the record is not found.
    putMidi("VELM4brainRhythmeMIDI", rhythmFields(), setrhythmMIDIportsetupX, MIDIportEX, mayOpenPorts_);
}

// portChangesOfOpen asks this before any setting is applied, having pointed doc at the newly
// parsed file for the time of the check. A key other than the two MIDI records gives false.
bool midiRecordSwitchesOn(const std::string& key)
{
    const bool peak = key == "VELM4brainPeakMIDI";
    if (!peak && key != "VELM4brainRhythmeMIDI")
        return false;
    // Using the loading tables keeps the question to the user in step with what a load would do.
    const std::vector<RecordSlot>& fields = peak ? peakFields() : rhythmFields();
    SettingsRecordReader r(key.c_str(), kMidiSetupsPerField, int(fields.size()));
    return recordSwitchesOn(r, fields, kMidiSetupsPerField, true);
}

} // namespace studio
