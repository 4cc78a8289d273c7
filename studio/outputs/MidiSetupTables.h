// The per-setup tables of the two MIDI tabs that the MIDI layer and the port
// control share: 128 setups each. The note engines read the numbers on
// their own threads, so they are atomics; the names are kept and read on the
// main thread only.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <string>

namespace studio {

constexpr int kMidiSetups = 128;
using MidiSetupInts = std::array<std::atomic<int>, kMidiSetups>;
using MidiSetupTexts = std::array<std::string, kMidiSetups>;

inline bool validMidiSetup(int s) { return s >= 0 && s < kMidiSetups; }
// A setup number held within the tables.
inline std::size_t midiSetupIndex(int s) { return std::size_t(std::clamp(s, 0, kMidiSetups - 1)); }

// "Brain peak MIDI" (SetMIDI).
extern MidiSetupInts MIDIoutONX;     // output on (1)
extern MidiSetupInts MIDIoutONXTemp; // on flags kept during a temporary off
extern MidiSetupInts MIDIchannelX;   // MIDI channel 0..15
extern MidiSetupInts MIDIportX;      // destination index
extern MidiSetupInts UseQTMIDIX;     // also play on the built-in synthesiser (1)
extern MidiSetupTexts MIDIportXstr;  // destination name ("VELM")
extern MidiSetupTexts strX;          // setup names
extern std::atomic<int> SetupNX;     // current setup
extern std::atomic<int> setToOff;    // 1 while the outputs are temporarily off

// "Brain rhythm MIDI" (SetMIDIband): one channel per band, eight bands.
constexpr int kRhythmBands = 8;
extern MidiSetupInts MIDIoutONEX;
extern std::array<MidiSetupInts, kRhythmBands> MIDIchannelBandX; // MIDIchannel1X .. MIDIchannel8X
extern MidiSetupInts MIDIportEX;
extern MidiSetupTexts MIDIportEXstr;
extern MidiSetupTexts strEX;
extern std::atomic<int> SetupBandNX;

// Whether a note engine's next tick could send anything: during a document
// save or open, its armed all-notes-off (needOffNote 1); after one, the
// re-arming (needOffNote 0); else a setup it plays being on (every setup in
// play-all mode, else the current one).
bool midiEngineHasWork(bool savingOrOpening, int needOffNote, bool playAll, int current, const MidiSetupInts& on);

} // namespace studio
