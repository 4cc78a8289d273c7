/*
 * Stores the per-setup values of the eight-band rhythm MIDI output, with lookup tables for its
 * period and slider range. Commit and restore share one field list and differ only in the
 * direction of the assignment. The reset fills a setup's live fields, commits them and then clears
 * the committed times, which the list does not cover.
 */
#include "studio/outputs/RhythmMidiSetups.h"

namespace studio {

MidiSetupInts ONInputEX{}, VELMchannelEX{}, UsePeakModeEX{}, PeakPowerEX{}, AveragePowerEX{}, NoteOnOffEX{},
    NoteOffOnEX{}, SendMIDItimingEX{}, BSchannelEX{};
MidiSetupDoubles tlongEX{}, tsaveEX{};
MidiSetupFloats gainNoteX{};
RhythmBandFloats LowFBandX{}, HighFBandX{}, bandOutX{};

MidiSetupInts MIDIoutONEXZ{}, ONInputEXZ{}, UsePeakModeEXZ{}, NoteOnOffEXZ{}, NoteOffOnEXZ{}, SendMIDItimingEXZ{},
    BSchannelEXZ{}, MIDIportEXZ{};
std::array<MidiSetupInts, kRhythmBands> MIDIchannelBandXZ{};
MidiSetupDoubles tlongEXZ{}, tsaveEXZ{};
MidiSetupFloats gainNoteXZ{};
RhythmBandFloats LowFBandXZ{}, HighFBandXZ{}, bandOutXZ{};
MidiSetupTexts MIDIportEXstrZ{};

std::atomic<int> setSoloBandX{1};
std::atomic<int> setMIDIbandBSMaxFsliderSaveX{3};
std::atomic<float> MIDIbandFSlider_Max_value{50.0f};
std::atomic<int> setBrainrhythmMIDIOpend{0};
std::atomic<int> setBrainrhythmMIDISetName{0};
std::atomic<int> sendToIphoneX{0}, sendToIphoneY{0}, PlaymodeX{1};

namespace {

// Edges in Hz by band index. Neighbours mostly leave a gap (1.5 to 2), but the last two bands meet
// at 28.
constexpr float kLow[kRhythmBands] = {0, 2, 4, 8, 13, 16, 21, 28};
constexpr float kHigh[kRhythmBands] = {1.5f, 3.5f, 7.5f, 12.5f, 15.5f, 20.5f, 28, 30};

// The fields Set and Cancel copy, as pairs of live and committed arrays.
template <class F>
void forCopiedFields(F&& f)
{
    // Live array first, copy second; both callbacks rely on that order. Source, power mode,
    // tlongEX and tsaveEX are absent, so Cancel leaves them as they are.
    f(SendMIDItimingEX, SendMIDItimingEXZ);
    f(gainNoteX, gainNoteXZ);
    f(MIDIoutONEX, MIDIoutONEXZ);
    f(ONInputEX, ONInputEXZ);
    f(BSchannelEX, BSchannelEXZ);
    f(UsePeakModeEX, UsePeakModeEXZ);
    f(NoteOnOffEX, NoteOnOffEXZ);
    f(NoteOffOnEX, NoteOffOnEXZ);
    for (int b = 0; b < kRhythmBands; ++b) {
        f(MIDIchannelBandX[size_t(b)], MIDIchannelBandXZ[size_t(b)]);
        f(LowFBandX[size_t(b)], LowFBandXZ[size_t(b)]);
        f(HighFBandX[size_t(b)], HighFBandXZ[size_t(b)]);
        f(bandOutX[size_t(b)], bandOutXZ[size_t(b)]);
    }
}

} // namespace

// -1 marks an unknown index, because 0 is a real period (index 0).
double rhythmPeriod(int index)
{
    static constexpr double kPeriods[5] = {0.0, 0.1, 0.2, 0.5, 1.0};
    return index >= 0 && index < 5 ? kPeriods[index] : -1.0;
}

// Index 3 gives 50, matching the starting values of setMIDIbandBSMaxFsliderSaveX and
// MIDIbandFSlider_Max_value.
float rhythmSliderMaximum(int index)
{
    static constexpr float kMaxima[6] = {300, 200, 100, 50, 25, 10};
    return index >= 0 && index < 6 ? kMaxima[index] : 50.0f;
}

void defaultRhythmSetup(int s)
{
    if (!validMidiSetup(s))
        return;
    const size_t i = size_t(s);
    MIDIoutONEX[i] = 0;
    ONInputEX[i] = 0;
    VELMchannelEX[i] = 0;
    UsePeakModeEX[i] = 0;
    PeakPowerEX[i] = 1;
    AveragePowerEX[i] = 0;
    NoteOnOffEX[i] = 1;
    NoteOffOnEX[i] = 0;
    // Index 1 means 0.1 s in rhythmPeriod; tlongEX is set to 0 here, not derived from it.
    SendMIDItimingEX[i] = 1;
    tlongEX[i] = 0.0;
    tsaveEX[i] = 0.0;
    MIDIportEX[i] = 0;
    MIDIportEXstr[i] = "VELM";
    BSchannelEX[i] = 0;
    gainNoteX[i] = 1.0f;
    for (int b = 0; b < kRhythmBands; ++b) {
        // Each band starts on its own channel number, 0 to 7, and with its own value, 0 to 70 in
        // steps of 10.
        MIDIchannelBandX[size_t(b)][i] = b;
        LowFBandX[size_t(b)][i] = kLow[b];
        HighFBandX[size_t(b)][i] = kHigh[b];
        bandOutX[size_t(b)][i] = float(10 * b);
    }
    // Must come after the live writes; it also carries the port name over to the committed side.
    commitRhythmSetup(s, 0);
    tlongEXZ[i] = 0.0;
    tsaveEXZ[i] = 0.0;
}

void defaultRhythmSetups()
{
    for (int s = 0; s < kMidiSetups; ++s)
        defaultRhythmSetup(s);
}

// Unlike the peak setups' commit, this one saves the live port name too, while the port index is
// taken from the caller.
void commitRhythmSetup(int s, int portIndex)
{
    if (!validMidiSetup(s))
        return;
    const size_t i = size_t(s);
    forCopiedFields([i](auto& live, auto& copy) { copy[i] = live[i].load(); });
    MIDIportEXZ[i] = portIndex;
    MIDIportEXstrZ[i] = MIDIportEXstr[i];
}

// Returns the setup to its last commit, port index and name included. An invalid s changes
// nothing.
void restoreRhythmSetup(int s)
{
    if (!validMidiSetup(s))
        return;
    const size_t i = size_t(s);
    forCopiedFields([i](auto& live, auto& copy) { live[i] = copy[i].load(); });
    MIDIportEX[i] = MIDIportEXZ[i].load();
    MIDIportEXstr[i] = MIDIportEXstrZ[i];
}

} // namespace studio
