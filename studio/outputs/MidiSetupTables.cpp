/*
 * Defines the tables of both MIDI tabs and decides from them whether a note engine has work. The
 * numbers start at zero, so outputs begin off, while every port name starts as "VELM".
 */
#include "studio/outputs/MidiSetupTables.h"

#include <algorithm>

namespace studio {

namespace {
MidiSetupTexts named(const char* text)
{
    MidiSetupTexts t;
    t.fill(text);
    return t;
}
} // namespace

MidiSetupInts MIDIoutONX{};
MidiSetupInts MIDIoutONXTemp{};
MidiSetupInts MIDIchannelX{};
MidiSetupInts MIDIportX{};
MidiSetupInts UseQTMIDIX{};
MidiSetupTexts MIDIportXstr = named("VELM");
MidiSetupTexts strX{};
std::atomic<int> SetupNX{0};
std::atomic<int> setToOff{0};

MidiSetupInts MIDIoutONEX{};
std::array<MidiSetupInts, kRhythmBands> MIDIchannelBandX{};
MidiSetupInts MIDIportEX{};
MidiSetupTexts MIDIportEXstr = named("VELM");
MidiSetupTexts strEX{};
std::atomic<int> SetupBandNX{0};

// The order matters: during a save or open, outputs that are on do not count, and afterwards the
// re-arming counts even with all outputs off.
bool midiEngineHasWork(bool savingOrOpening, int needOffNote, bool playAll, int current, const MidiSetupInts& on)
{
    if (savingOrOpening)
        return needOffNote == 1;
    if (needOffNote == 0)
        return true;
    // The range is tested before the table is read, so a current setup of -1 means no work.
    if (!playAll)
        return current >= 0 && current < kMidiSetups && on[size_t(current)].load() == 1;
    return std::any_of(on.begin(), on.end(), [](const std::atomic<int>& o) { return o.load() == 1; });
}

} // namespace studio
