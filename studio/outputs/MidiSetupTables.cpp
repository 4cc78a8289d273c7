#include "studio/outputs/MidiSetupTables.h"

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

} // namespace studio
