// velmstudio's process-wide MIDI layer: the client "VELM MIDI" with its
// ports and virtual endpoints on the MIDI system, the destination table that
// every send addresses by index, the send functions, and the built-in
// synthesiser. The peak and rhythm MIDI engines send from their own threads
// while the main thread lists or restarts: sends hold a shared lock, the
// restart and the listing an exclusive one.
#pragma once

#include <array>
#include <atomic>
#include <string>
#include <vector>

namespace platform::midi {
class Synthesiser;
}

namespace studio {

extern std::atomic<int> runMIDI;        // 1 once mainMidi has built the client
extern std::atomic<int> findPortCountE; // destinations at the last listing
// Program of the synthesiser's channels 0..15 (mProgram0 .. mProgram15) and
// the name last picked for each (m0ProgramText .. m15ProgramText).
extern std::array<std::atomic<int>, 16> mProgram;
extern std::array<std::string, 16> mProgramText;

// Builds the client, its ports and endpoints, lists what it finds and starts
// the synthesiser, once until the next restart; returns 0.
int mainMidi();
// Drops the client with its ports and endpoints and forgets the backend, so
// the next mainMidi opens the MIDI system again (it may have changed). What
// is sent until then waits for the new client: a restart calls mainMidi next.
void setMIDIRestart();
// Drops the client; sends go nowhere until a client is built again.
void disposeMidiClient();
// Why MIDI is off although it was built ("" when it is not): the server
// stopped answering, or it ended. Off until a restart finds a server again;
// each says which step of the user's makes that restart.
inline constexpr const char* kMidiServerStalled =
    "The MIDI server does not answer: MIDI is off. Once it answers again, MIDI Out ON in the MIDI menu "
    "(or Reset MIDI in a MIDI pane) brings MIDI back.";
inline constexpr const char* kMidiServerGone =
    "The MIDI server has ended: MIDI is off. Once a MIDI server runs again, MIDI Out ON in the MIDI menu "
    "(or Reset MIDI in a MIDI pane) brings MIDI back.";
const char* midiServerProblem();
// MIDI started and found no MIDI system (no sequencer, no JACK server): it
// is off until a restart finds one.
bool midiWithoutSystem();
// How many times the destinations were listed (listMidiDestinations): a pane
// that showed an earlier listing shows the new one.
long midiListings();

// Destination names of the last listing, at least 24 entries ("VELM" past
// the last destination). Main thread.
std::vector<std::string> strMIDIport();
// Lists the destinations again, connects to each, stores and prints their
// names (a second "DLSMusicDevice" becomes "DLSMusicDevice:2") and sets
// findPortCountE; returns the names of the destinations.
std::vector<std::string> listMidiDestinations();

// Which engine plays a note: each releases its own (the tabs number their
// setups alike).
enum class NoteOwner { Other, PeakEngine, RhythmEngine };

int WriteVNote(int note, int on, int velocity, int setup, int channel, int port, int useSynth,
               NoteOwner owner = NoteOwner::Other);
int MidiOutOn(int note, int velocity, int setup, int channel, int port, int useSynth,
              NoteOwner owner = NoteOwner::Other);
int MidiOutOff(int note, int setup, int channel, int port, int useSynth, NoteOwner owner = NoteOwner::Other);
int MidiOutOnOff(int note, int velocity, int setup, int channel, int port, int slot, int useSynth,
                 NoteOwner owner = NoteOwner::Other);
int MidiOutOffOn(int note, int velocity, int setup, int channel, int port, int slot, int useSynth,
                 NoteOwner owner = NoteOwner::Other);

// Notes sounding: a note-on leaves its key sounding at its destination until
// a note-off of that key on that channel reaches the same destination.
// keep(setup, port) says which of an owner's setups still play there; the
// others' sounding notes get their note-off, and their changed-notes-only
// slots forget their notes. Returns how many note-offs were sent.
using NoteKeep = bool (*)(const void* context, int setup, int port);
int releaseMidiNotes(NoteOwner owner, NoteKeep keep, const void* context);
bool midiNotesToRelease(NoteOwner owner, NoteKeep keep, const void* context);
// Every sounding note of every engine goes off (quit, restart), and every
// changed-notes-only slot forgets its note.
int releaseAllMidiNotes();
// The changed-notes-only slots of a setup forget their notes (its notes were
// ended): the setup's next note is played whatever it is.
void forgetLastNotes(int setup);
int MidiCprogram(int program, int setup, int channel, int port, int useSynth);
int MidiCpitch(int value, int setup, int channel, int port, int useSynth);
int MidiControlChange(int number, int value, int setup, int channel, int port, int useSynth);

// Messages handed to a destination since the start (the benchmark pairs
// what arrives with what went out).
long midiMessagesSent();

// Seconds on a monotonic clock: the engines use only differences.
double mtimeatMIDIs();
// 1 when both texts are the same bytes (two empty texts too), else 0.
int strCompX(const char* a, const char* b);

// The synthesiser. graph receives a new synthesiser (the old one is disposed
// first); 0 or the failing step's status.
int CreateAUGraph(platform::midi::Synthesiser*& graph);
int AUMIDIsetInit();
// Bank 0 and the program on a channel, then starts the audio output.
int AUMIDIsetOn(int channel, int program);
// One note-on event (velocity 0: off) on the synthesiser; program unused.
int WriteVNoteAUMidi(int channel, int program, int note, int velocity);
// The synthesiser in use (null before the first mainMidi). For rendering
// and voice counts; do not keep it over a restart.
platform::midi::Synthesiser* midiSynthesiser();

// Channel writers: the note on the synthesiser's channel C, velocity 0 for off.
template <int C>
int WriteVNoteChannelQtMidi(int note, int on, int velocity)
{
    static_assert(C >= 0 && C < 16);
    return WriteVNoteAUMidi(C, 0, note, on ? velocity : 0);
}
inline constexpr auto WriteVNoteCAQtMidi = &WriteVNoteChannelQtMidi<0>;
inline constexpr auto WriteVNoteCBQtMidi = &WriteVNoteChannelQtMidi<1>;
inline constexpr auto WriteVNoteCCQtMidi = &WriteVNoteChannelQtMidi<2>;
inline constexpr auto WriteVNoteCDQtMidi = &WriteVNoteChannelQtMidi<3>;
inline constexpr auto WriteVNoteCEQtMidi = &WriteVNoteChannelQtMidi<4>;
inline constexpr auto WriteVNoteCFQtMidi = &WriteVNoteChannelQtMidi<5>;
inline constexpr auto WriteVNoteCGQtMidi = &WriteVNoteChannelQtMidi<6>;
inline constexpr auto WriteVNoteCHQtMidi = &WriteVNoteChannelQtMidi<7>;
inline constexpr auto WriteVNoteCA2QtMidi = &WriteVNoteChannelQtMidi<8>;
inline constexpr auto WriteVNoteCB2QtMidi = &WriteVNoteChannelQtMidi<9>;
inline constexpr auto WriteVNoteCC2QtMidi = &WriteVNoteChannelQtMidi<10>;
inline constexpr auto WriteVNoteCD2QtMidi = &WriteVNoteChannelQtMidi<11>;
inline constexpr auto WriteVNoteCE2QtMidi = &WriteVNoteChannelQtMidi<12>;
inline constexpr auto WriteVNoteCF2QtMidi = &WriteVNoteChannelQtMidi<13>;
inline constexpr auto WriteVNoteCG2QtMidi = &WriteVNoteChannelQtMidi<14>;
inline constexpr auto WriteVNoteCH2QtMidi = &WriteVNoteChannelQtMidi<15>;

// The remembered note of a changed-notes-only slot (tests and displays).
int lastMidiNote(int setup, int channel, int port, int slot);

} // namespace studio
