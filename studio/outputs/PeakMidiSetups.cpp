/*
 * Stores the per-setup values of the peak MIDI output and moves one setup at a time between the
 * live arrays and their committed copies. Commit and restore walk the same field list in opposite
 * directions; the port and its name are handled beside that list, and the data source stays out of
 * both. Resetting writes the live values first and then commits them, so the order inside the
 * reset matters. Elements are atomic one by one, not as a setup, so a thread reading during a copy
 * can see old and new fields mixed.
 */
#include "studio/outputs/PeakMidiSetups.h"

#include <algorithm>

namespace studio {

// Static storage starts every number at 0, which is not the default set: NoteOffOnX, for example,
// becomes 1 only once defaultPeakSetups has run.
MidiSetupInts VELMchannelX{}, SendMIDItimingX{}, Play3PeaksX{}, NoteOnOffX{}, NoteOffOnX{}, PlayOnlyNoteChangedX{},
    ONInputX{}, PeakPowerX{}, AveragePowerX{}, BSchannelX{}, ProgramChangeXXX{}, InstrumentNumber{},
    InputFrequencyRangeX{};
MidiSetupInts MIDInoteFX{}, MIDIvelocityFX{}, MIDIchannelFX{}, MIDIprogramchangeFX{}, MIDIpitchbendFX{},
    MIDIcontrolchangeVFX{}, MIDIcontrolchangeNFX{};
MidiSetupInts MIDInoteVX{}, MIDIvelocityVX{}, MIDIchannelVX{}, MIDIprogramchangeVX{}, MIDIpitchbendVX{},
    MIDIcontrolchangeVVX{}, MIDIcontrolchangeNVX{};
MidiSetupFloats TempoX{}, LowFNX{}, HighFNX{}, LowVX{}, HighVX{}, LowVNX{}, HighVNX{}, InputFX{}, InputVX{}, OutputFX{},
    OutputVX{};
MidiSetupDoubles tlongX{}, tsaveX{};
MidiSetupTexts MIDIchannelXstr{}, ProgramChangeXstr{}, BSchannelXstr{}, SendMIDItimingXstr{};

// Committed side of the integer fields. The names pair by suffix except ProgramChangeXZ, whose
// live array is ProgramChangeXXX.
MidiSetupInts VELMchannelXZ{}, MIDIportXZ{}, SendMIDItimingXZ{}, MIDIoutONXZ{}, UseQTMIDIXZ{}, Play3PeaksXZ{},
    NoteOnOffXZ{}, NoteOffOnXZ{}, PlayOnlyNoteChangedXZ{}, ONInputXZ{}, UsePeakModeXZ{}, PeakPowerXZ{},
    AveragePowerXZ{}, BSchannelXZ{}, MIDIchannelXZ{}, ProgramChangeXZ{}, InputFrequencyRangeXZ{};
MidiSetupInts MIDInoteFXZ{}, MIDIvelocityFXZ{}, MIDIchannelFXZ{}, MIDIprogramchangeFXZ{}, MIDIpitchbendFXZ{},
    MIDIcontrolchangeVFXZ{}, MIDIcontrolchangeNFXZ{};
MidiSetupInts MIDInoteVXZ{}, MIDIvelocityVXZ{}, MIDIchannelVXZ{}, MIDIprogramchangeVXZ{}, MIDIpitchbendVXZ{},
    MIDIcontrolchangeVVXZ{}, MIDIcontrolchangeNVXZ{};
// LowFXZ and HighFXZ have no live partner defined here: LowFX and HighFX belong to the analysis,
// which reads them.
MidiSetupFloats TempoXZ{}, LowFXZ{}, HighFXZ{}, LowFNXZ{}, HighFNXZ{}, LowVXZ{}, HighVXZ{}, LowVNXZ{}, HighVNXZ{},
    InputFXZ{}, InputVXZ{}, OutputFXZ{}, OutputVXZ{};
MidiSetupDoubles tlongXZ{}, tsaveXZ{};
MidiSetupTexts MIDIportXstrZ{};

std::atomic<int> SetupPopupX{0};
std::atomic<int> setSoloX{1};
std::atomic<int> setBrainpeakMIDIOpend{0};
std::atomic<int> itsOpend{0}, itsOpendE{0};
std::atomic<int> setBrainpeakMIDISetName{0};
std::atomic<int> firstTimeeasyplaySetup{1};
std::atomic<int> VELMchannelXP{0};

namespace {

// One live array with its committed copy. Works for std::array and for the
// analysis' C arrays of atomics.
template <class A, class B>
struct Pair {
    // References, so building a Pair copies nothing; the arrays change only when the callback
    // given to forEach assigns an element.
    A& live;
    B& copy;
};
// Spelled out: clang 14 deduces no aggregate's template arguments.
template <class A, class B>
Pair(A&, B&) -> Pair<A, B>;

// The comma fold calls f once per pair, in list order. The callback is generic because the pairs
// differ in element type (int, float, double).
template <class... P>
void forEach(auto&& f, P&&... pairs)
{
    (f(pairs.live, pairs.copy), ...);
}

// The one list behind both commitPeakSetup and restorePeakSetup: a field added here is saved and
// restored together, a field left out survives Cancel unchanged. A new entry needs the live array
// first, since the position decides the direction of the copy.
#define VELM_PEAK_COPIED_FIELDS                                                                                    \
    Pair{SendMIDItimingX, SendMIDItimingXZ}, Pair{TempoX, TempoXZ}, Pair{tlongX, tlongXZ}, Pair{tsaveX, tsaveXZ},   \
        Pair{MIDIoutONX, MIDIoutONXZ}, Pair{UseQTMIDIX, UseQTMIDIXZ}, Pair{Play3PeaksX, Play3PeaksXZ},              \
        Pair{NoteOnOffX, NoteOnOffXZ}, Pair{NoteOffOnX, NoteOffOnXZ},                                               \
        Pair{PlayOnlyNoteChangedX, PlayOnlyNoteChangedXZ}, Pair{ONInputX, ONInputXZ},                               \
        Pair{UsePeakModeX, UsePeakModeXZ}, Pair{PeakPowerX, PeakPowerXZ}, Pair{AveragePowerX, AveragePowerXZ},      \
        Pair{BSchannelX, BSchannelXZ}, Pair{MIDIchannelX, MIDIchannelXZ}, Pair{ProgramChangeXXX, ProgramChangeXZ}, \
        Pair{InputFrequencyRangeX, InputFrequencyRangeXZ}, Pair{MIDInoteFX, MIDInoteFXZ},                           \
        Pair{MIDIvelocityFX, MIDIvelocityFXZ}, Pair{MIDIchannelFX, MIDIchannelFXZ},                                 \
        Pair{MIDIprogramchangeFX, MIDIprogramchangeFXZ}, Pair{MIDIpitchbendFX, MIDIpitchbendFXZ},                   \
        Pair{MIDIcontrolchangeVFX, MIDIcontrolchangeVFXZ}, Pair{MIDIcontrolchangeNFX, MIDIcontrolchangeNFXZ},       \
        Pair{MIDInoteVX, MIDInoteVXZ}, Pair{MIDIvelocityVX, MIDIvelocityVXZ}, Pair{MIDIchannelVX, MIDIchannelVXZ},  \
        Pair{MIDIprogramchangeVX, MIDIprogramchangeVXZ}, Pair{MIDIpitchbendVX, MIDIpitchbendVXZ},                   \
        Pair{MIDIcontrolchangeVVX, MIDIcontrolchangeVVXZ}, Pair{MIDIcontrolchangeNVX, MIDIcontrolchangeNVXZ},       \
        Pair{LowFX, LowFXZ}, Pair{HighFX, HighFXZ}, Pair{LowFNX, LowFNXZ}, Pair{HighFNX, HighFNXZ},                 \
        Pair{LowVX, LowVXZ}, Pair{HighVX, HighVXZ}, Pair{LowVNX, LowVNXZ}, Pair{HighVNX, HighVNXZ},                 \
        Pair{InputFX, InputFXZ}, Pair{InputVX, InputVXZ}, Pair{OutputFX, OutputFXZ}, Pair{OutputVX, OutputVXZ}

} // namespace

// The tempo counts for item 13 alone: 120 gives 60 / 120 = 0.5 s. The clamp keeps the division
// finite, so tempo 0 counts as 1 and gives 60 s, and 1000 counts as 240 and gives 0.25 s.
double SetMIDItiming(int item, float tempo)
{
    // The double(…f) entries carry float rounding, so comparing a period with the plain double
    // 0.545 fails. Compare with a value returned from here instead.
    static constexpr double kPeriods[13] = {0.0,  0.125, 0.25, 0.5, double(0.545f), double(0.6f), double(0.667f),
                                            double(0.75f), double(0.857f), 1.0, 2.0, 3.0, 4.0};
    if (item >= 0 && item <= 12)
        return kPeriods[item];
    if (item == 13)
        return 60.0 / std::clamp(tempo, 1.0f, 240.0f);
    // Same result as item 0, so a caller cannot tell an unknown item from the realtime one.
    return 0.0;
}

const char* timingItemTitle(int item)
{
    // Order must follow kPeriods, with the tempo item added as the fourteenth title; moving one
    // table alone would show a wrong period in the pane.
    static constexpr const char* kTitles[14] = {
        "realtime (0.001 second)",  "480 (every 0.125 second)", "240 (every 0.25 second)",
        "120 (every 0.5 second)",   "110 (every 0.545 second)", "100 (every 0.6 second)",
        "90 (every 0.667 second)",  "80 (every 0.75 second)",   "70 (every 0.857 second)",
        "60 (every 1 second)",      "30 (every 2 second)",      "20 (every 3 second)",
        "15 (every 4 second)",      "others..."};
    return item >= 0 && item < 14 ? kTitles[item] : "";
}

// The port comes from the caller, not from MIDIportX, and only its committed copy is written; the
// live port stays as it was. An invalid s changes nothing.
void commitPeakSetup(int s, int portIndex)
{
    if (!validMidiSetup(s))
        return;
    const auto i = size_t(s);
    // The explicit load is needed because one std::atomic cannot be assigned from another.
    forEach([i](auto& live, auto& copy) { copy[i] = live[i].load(); }, VELM_PEAK_COPIED_FIELDS);
    MIDIportXZ[i] = portIndex;
}

// Overwrites the live fields with the last committed ones; edits made since then are lost. The
// port index and name lie outside the shared list and are put back separately.
void restorePeakSetup(int s)
{
    if (!validMidiSetup(s))
        return;
    const auto i = size_t(s);
    forEach([i](auto& live, auto& copy) { live[i] = copy[i].load(); }, VELM_PEAK_COPIED_FIELDS);
    MIDIportX[i] = MIDIportXZ[i].load();
    MIDIportXstr[i] = MIDIportXstrZ[i];
}

// Leaves the live tlongX and tsaveX alone, so initPeakTempo has to run afterwards for the periods
// to match the new items and tempos.
void defaultPeakSetups()
{
    for (size_t s = 0; s < size_t(kMidiSetups); ++s) {
        VELMchannelX[s] = 0;
        MIDIportX[s] = 0;
        MIDIportXstr[s] = "VELM";
        // Item 3 is 0.5 s, the same period that the default tempo of 120 would give under item 13.
        SendMIDItimingX[s] = 3;
        TempoX[s] = 120.0f;
        MIDIoutONX[s] = 0;
        MIDIoutONXTemp[s] = 0;
        UseQTMIDIX[s] = 0;
        Play3PeaksX[s] = 0;
        NoteOnOffX[s] = 0;
        NoteOffOnX[s] = 1;
        PlayOnlyNoteChangedX[s] = 0;
        ONInputX[s] = 0;
        UsePeakModeX[s] = 0;
        PeakPowerX[s] = 1;
        AveragePowerX[s] = 0;
        BSchannelX[s] = 0;
        MIDIchannelX[s] = 0;
        ProgramChangeXXX[s] = 0;
        InputFrequencyRangeX[s] = 0;
        MIDInoteFX[s] = 1;
        MIDIvelocityFX[s] = 0;
        MIDIchannelFX[s] = 0;
        MIDIprogramchangeFX[s] = 0;
        MIDIpitchbendFX[s] = 0;
        MIDInoteVX[s] = 0;
        MIDIvelocityVX[s] = 1;
        MIDIchannelVX[s] = 0;
        MIDIprogramchangeVX[s] = 0;
        MIDIpitchbendVX[s] = 0;
        LowFX[s] = 0.0f;
        HighFX[s] = 40.0f;
        LowFNX[s] = 30.0f;
        HighFNX[s] = 90.0f;
        LowVX[s] = 0.0f;
        HighVX[s] = 20.0f;
        LowVNX[s] = 0.0f;
        HighVNX[s] = 127.0f;
        InputFX[s] = 10.0f;
        InputVX[s] = 10.0f;
        OutputFX[s] = 43.333f;
        // Consistent with the values above: input 10 is halfway through 0..20, and halfway through
        // 0..127 is 63.5.
        OutputVX[s] = 63.5f;
        // The copies; the control-change switches keep their live values.
        const double tlong = tlongXZ[s].load(), tsave = tsaveXZ[s].load();
        const int ccF[2] = {MIDIcontrolchangeVFX[s].load(), MIDIcontrolchangeNFX[s].load()};
        const int ccV[2] = {MIDIcontrolchangeVVX[s].load(), MIDIcontrolchangeNVX[s].load()};
        // Has to follow the live writes, because it copies what they left. It also overwrites
        // tlongXZ and tsaveXZ with the live values, which is why both were read beforehand and are
        // written back next.
        commitPeakSetup(int(s), 0);
        tlongXZ[s] = tlong;
        tsaveXZ[s] = tsave;
        // Only the copies go to 0, so a restore after the reset switches the control-change fields
        // off even where the live ones were on.
        MIDIcontrolchangeVFXZ[s] = 0;
        MIDIcontrolchangeNFXZ[s] = 0;
        MIDIcontrolchangeVVXZ[s] = 0;
        MIDIcontrolchangeNVXZ[s] = 0;
        MIDIcontrolchangeVFX[s] = ccF[0];
        MIDIcontrolchangeNFX[s] = ccF[1];
        MIDIcontrolchangeVVX[s] = ccV[0];
        MIDIcontrolchangeNVX[s] = ccV[1];
        // Written directly, since commitPeakSetup touches neither the data source nor the port
        // name.
        VELMchannelXZ[s] = 0;
        MIDIportXstrZ[s] = "VELM";
    }
}

// Updates the live periods only; the committed ones follow at the next commitPeakSetup. Straight
// after the defaults every setup gets 0.5 s.
void initPeakTempo()
{
    for (size_t s = 0; s < size_t(kMidiSetups); ++s)
        tlongX[s] = SetMIDItiming(SendMIDItimingX[s].load(), TempoX[s].load());
}

} // namespace studio
