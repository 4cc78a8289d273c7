// The 128 brain-peak MIDI setups as data: every per-setup array the peak
// engine and its pane read and write, their committed copies (Z), the
// timing table and the scalars of the set. The on switch, channel, port,
// synthesiser switch and names are in MidiSetupTables.h; the input mode and
// the frequency window in studio/analysis/NQFFT.h (the analysis reads them).
#pragma once

#include "studio/analysis/NQFFT.h"
#include "studio/outputs/MidiSetupTables.h"

#include <array>
#include <atomic>

namespace studio {

using MidiSetupFloats = std::array<std::atomic<float>, kMidiSetups>;
using MidiSetupDoubles = std::array<std::atomic<double>, kMidiSetups>;

extern MidiSetupInts VELMchannelX, SendMIDItimingX, Play3PeaksX, NoteOnOffX, NoteOffOnX, PlayOnlyNoteChangedX,
    ONInputX, PeakPowerX, AveragePowerX, BSchannelX, ProgramChangeXXX, InstrumentNumber, InputFrequencyRangeX;
extern MidiSetupInts MIDInoteFX, MIDIvelocityFX, MIDIchannelFX, MIDIprogramchangeFX, MIDIpitchbendFX,
    MIDIcontrolchangeVFX, MIDIcontrolchangeNFX;
extern MidiSetupInts MIDInoteVX, MIDIvelocityVX, MIDIchannelVX, MIDIprogramchangeVX, MIDIpitchbendVX,
    MIDIcontrolchangeVVX, MIDIcontrolchangeNVX;
extern MidiSetupFloats TempoX, LowFNX, HighFNX, LowVX, HighVX, LowVNX, HighVNX, InputFX, InputVX, OutputFX, OutputVX;
extern MidiSetupDoubles tlongX, tsaveX;
extern MidiSetupTexts MIDIchannelXstr, ProgramChangeXstr, BSchannelXstr, SendMIDItimingXstr;

// Committed copies that Cancel restores.
extern MidiSetupInts VELMchannelXZ, MIDIportXZ, SendMIDItimingXZ, MIDIoutONXZ, UseQTMIDIXZ, Play3PeaksXZ,
    NoteOnOffXZ, NoteOffOnXZ, PlayOnlyNoteChangedXZ, ONInputXZ, UsePeakModeXZ, PeakPowerXZ, AveragePowerXZ,
    BSchannelXZ, MIDIchannelXZ, ProgramChangeXZ, InputFrequencyRangeXZ;
extern MidiSetupInts MIDInoteFXZ, MIDIvelocityFXZ, MIDIchannelFXZ, MIDIprogramchangeFXZ, MIDIpitchbendFXZ,
    MIDIcontrolchangeVFXZ, MIDIcontrolchangeNFXZ;
extern MidiSetupInts MIDInoteVXZ, MIDIvelocityVXZ, MIDIchannelVXZ, MIDIprogramchangeVXZ, MIDIpitchbendVXZ,
    MIDIcontrolchangeVVXZ, MIDIcontrolchangeNVXZ;
extern MidiSetupFloats TempoXZ, LowFXZ, HighFXZ, LowFNXZ, HighFNXZ, LowVXZ, HighVXZ, LowVNXZ, HighVNXZ, InputFXZ,
    InputVXZ, OutputFXZ, OutputVXZ;
extern MidiSetupDoubles tlongXZ, tsaveXZ;
extern MidiSetupTexts MIDIportXstrZ;

extern std::atomic<int> SetupPopupX;            // setup shown when the pane opens (0)
extern std::atomic<int> setSoloX;               // play-all mode (1)
extern std::atomic<int> setBrainpeakMIDIOpend;  // the set was loaded or opened (0)
extern std::atomic<int> itsOpend, itsOpendE;    // the peak / rhythm pane was opened (0)
extern std::atomic<int> setBrainpeakMIDISetName; // a named set was loaded (0)
extern std::atomic<int> firstTimeeasyplaySetup; // no preset opened the preferences yet (1)
extern std::atomic<int> VELMchannelXP;          // last data source chosen in the pane

// The send period of a timing item, in seconds: items 0..12 fixed, 13 the
// tempo's beat (tempo limited to 1..240), any other 0.
double SetMIDItiming(int item, float tempo);
// Title of a timing item in the pane ("others..." for 13).
const char* timingItemTitle(int item);

// Copies setup s between the arrays and their committed copies: the field
// lists of Set (port index from portIndex, no port name, no data source) and
// Cancel (port name back, no data source).
void commitPeakSetup(int s, int portIndex);
void restorePeakSetup(int s);
// Every field of every setup and its copy to the defaults.
void defaultPeakSetups();
// tlongX of every setup from its item and tempo.
void initPeakTempo();

} // namespace studio
