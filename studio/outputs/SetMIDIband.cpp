#include "studio/outputs/SetMIDIband.h"

namespace studio {

namespace {
std::vector<MidiSetupInts*> bandChannels()
{
    std::vector<MidiSetupInts*> v;
    for (auto& c : MIDIchannelBandX)
        v.push_back(&c);
    return v;
}
} // namespace

SetMIDIband::SetMIDIband()
    : MidiPortControl({&MIDIoutONEX, nullptr, bandChannels(), &MIDIportEX, &MIDIportEXstr, &strEX, &SetupBandNX},
                      {false})
{
}

SetMIDIband* SetMIDIband::sharedSetMIDIband()
{
    static SetMIDIband shared;
    return &shared;
}

} // namespace studio
