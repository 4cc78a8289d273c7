// The instrument picker: a dialog "Pick An Instrument:" over the General MIDI
// names that sets the program of one of the synthesiser's channels.
#pragma once

namespace studio {

class NQMidiPort {
public:
    static NQMidiPort* sharedNQMidiPort();

    // Runs the picker for a MIDI channel (outside 0..15: channel 0), pausing
    // the peak pane's current setup around it; stores the picked program,
    // sends it to the synthesiser and returns it (0-based).
    int setInstrumentN(int channel);

    // The picker of one channel: with show 0 it returns the channel's preset
    // program without asking.
    int PickQtMidi(int channel, int show);

private:
    int runDialog(int channel, int preset);
};

} // namespace studio
