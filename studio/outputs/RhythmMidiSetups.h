// The 128 brain-rhythm MIDI setups as data: eight frequency bands per setup,
// each with its MIDI channel and its value, and the setup's source, mode,
// gain, period and port; their committed copies (Z); the defaults. The on
// switch, the band channels, the port and the names are in MidiSetupTables.h.
// Band arrays are indexed [band 0..7][setup]: LowFBandX[0] is LowF1X.
#pragma once

#include "studio/outputs/MidiSetupTables.h"
#include "studio/outputs/PeakMidiSetups.h"

#include <array>
#include <atomic>

namespace studio {

using RhythmBandFloats = std::array<MidiSetupFloats, kRhythmBands>;

extern MidiSetupInts ONInputEX, VELMchannelEX, UsePeakModeEX, PeakPowerEX, AveragePowerEX, NoteOnOffEX, NoteOffOnEX,
    SendMIDItimingEX, BSchannelEX;
extern MidiSetupDoubles tlongEX, tsaveEX;
extern MidiSetupFloats gainNoteX;
extern RhythmBandFloats LowFBandX, HighFBandX, bandOutX; // LowF1X..LowF8X, HighF1X.., bandOut1X..

extern MidiSetupInts MIDIoutONEXZ, ONInputEXZ, UsePeakModeEXZ, NoteOnOffEXZ, NoteOffOnEXZ, SendMIDItimingEXZ,
    BSchannelEXZ, MIDIportEXZ;
extern std::array<MidiSetupInts, kRhythmBands> MIDIchannelBandXZ;
extern MidiSetupDoubles tlongEXZ, tsaveEXZ;
extern MidiSetupFloats gainNoteXZ;
extern RhythmBandFloats LowFBandXZ, HighFBandXZ, bandOutXZ;
extern MidiSetupTexts MIDIportEXstrZ;

extern std::atomic<int> setSoloBandX;                 // play every setup that is on (1)
extern std::atomic<int> setMIDIbandBSMaxFsliderSaveX; // range pop-up index (3)
extern std::atomic<float> MIDIbandFSlider_Max_value;  // band-edge slider maximum, Hz (50)
extern std::atomic<int> setBrainrhythmMIDIOpend;      // the table was loaded or named (0)
extern std::atomic<int> setBrainrhythmMIDISetName;    // names came with the table (0)

// The phone link's switches that the rhythm engine reads: push band values
// to the phone (X, Y the menu's), and its play mode (0 = band MIDI).
extern std::atomic<int> sendToIphoneX, sendToIphoneY, PlaymodeX;

// Send period of an index 0..4 (0, 0.1, 0.2, 0.5, 1 s); -1 for another index,
// which keeps the setup's period.
double rhythmPeriod(int index);
// Slider maximum of a range pop-up index (300, 200, 100, 50, 25, 10 Hz, else 50).
float rhythmSliderMaximum(int index);

// Every field of every setup and its committed copy to the defaults.
void defaultRhythmSetups();
// The defaults into one setup, live and committed.
void defaultRhythmSetup(int s);
// Set and Cancel of setup s (source and power mode stay outside).
void commitRhythmSetup(int s, int portIndex);
void restoreRhythmSetup(int s);

} // namespace studio
