/*
 * Connects a tab's setup tables and pop-ups to the MIDI layer. Note messages go out under the
 * tab's owner, by which notes left sounding are later found and released. Silencing reads the
 * channel and port tables and sends note-offs. A restart silences, rebuilds the engine, lists the
 * destinations and turns the stored port names of every registered tab into indexes again, in that
 * order. A timer compares the server's problem text and the listing number with those shown last
 * and redraws the controls when either has changed.
 */
#include "studio/outputs/MidiPortControl.h"

#include "studio/outputs/MidiOutput.h"
#include "studio/outputs/MidiPaneControls.h"
#include "studio/shell/StringHelpers.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace studio {

namespace {

// The setup tables of each tab, for a restart that either tab runs: it
// builds the one engine both share, which forgets the ports of the first
// setups of both, so both tabs' stored port names are found again.
std::vector<MidiPortControl::Tables>& tabsTables()
{
    // Built at the first call, so a control constructed during static initialisation already finds
    // it.
    static std::vector<MidiPortControl::Tables> tables;
    return tables;
}

// Every setup's stored port name becomes its index in the listing names
// (count destinations): the first that bears the name, else the last
// destination.
void portNamesToIndexes(const MidiPortControl::Tables& t, const std::vector<std::string>& names, int count)
{
    // With the listing A, B, C a stored "B" gives 1 and an unknown name gives 2; with no
    // destinations the index is 0. The stored name is left as it is, so a later listing that has
    // it again finds it.
    for (int s = 0; s < kMidiSetups; ++s) {
        const std::string& stored = (*t.portName)[size_t(s)];
        int index = count > 0 ? count - 1 : 0;
        for (size_t k = 0; k < names.size(); ++k)
            if (strCompX(names[k].c_str(), stored.c_str())) {
                index = int(k);
                break;
            }
        (*t.port)[size_t(s)] = index;
    }
}

} // namespace

// The address of the port table identifies a tab, so several controls over the same tables
// register once. Entries are never taken out again: the tables must live as long as a restart can
// run.
MidiPortControl::MidiPortControl(Tables tables, Differences differences) : t_(std::move(tables)), d_(differences)
{
    auto& all = tabsTables();
    if (std::none_of(all.begin(), all.end(), [this](const Tables& t) { return t.port == t_.port; }))
        all.push_back(t_);
}

MidiPortControl::~MidiPortControl() = default;

void MidiPortControl::setCoreMIDI() { mainMidi(); }

// The four note wrappers add owner(); program, pitch and control change are sent without one.
void MidiPortControl::sendMidiOutOn(int note, int velocit, int SetupN, int channel, int MIDIport, int UseQT)
{
    MidiOutOn(note, velocit, SetupN, channel, MIDIport, UseQT, owner());
}

void MidiPortControl::sendMidiOutOff(int note, int SetupN, int channel, int MIDIport, int UseQT)
{
    MidiOutOff(note, SetupN, channel, MIDIport, UseQT, owner());
}

void MidiPortControl::sendMidiOutOnOff(int note, int velocit, int SetupN, int channel, int MIDIport, int NOTEN,
                                       int UseQT)
{
    MidiOutOnOff(note, velocit, SetupN, channel, MIDIport, NOTEN, UseQT, owner());
}

void MidiPortControl::sendMidiOutOffOn(int note, int velocit, int SetupN, int channel, int MIDIport, int NOTEN,
                                       int UseQT)
{
    MidiOutOffOn(note, velocit, SetupN, channel, MIDIport, NOTEN, UseQT, owner());
}

void MidiPortControl::sendMidiCprogram(int program, int SetupN, int channel, int MIDIport, int UseQT)
{
    MidiCprogram(program, SetupN, channel, MIDIport, UseQT);
}

void MidiPortControl::sendMidiCpitch(int value, int SetupN, int channel, int MIDIport, int UseQT)
{
    MidiCpitch(value, SetupN, channel, MIDIport, UseQT);
}

void MidiPortControl::sendMidiControlChange(int value, int number, int SetupN, int channel, int MIDIport, int UseQT)
{
    // The two arguments change places here: the MIDI layer takes the controller number before the
    // value.
    MidiControlChange(number, value, SetupN, channel, MIDIport, UseQT);
}

// The count is read at each call and the table is not changed: a stored 3 gives 0 while two
// destinations are listed, and 3 again once there are four.
int MidiPortControl::midiPortReturn(int setup) const
{
    if (setup < 0 || setup >= kMidiSetups)
        return 0;
    const int p = (*t_.port)[size_t(setup)].load();
    return p < findPortCountE.load() ? p : 0;
}

NoteOwner MidiPortControl::owner() const { return d_.peakTab ? NoteOwner::PeakEngine : NoteOwner::RhythmEngine; }

// Compares with the port in effect, not the stored index: a setup whose index lies past the
// listing counts as playing on destination 0.
bool MidiPortControl::playsOn(int setup, int port, bool playAll) const
{
    if (setup < 0 || setup >= kMidiSetups || (*t_.outOn)[size_t(setup)].load() != 1)
        return false;
    if (!playAll && setup != t_.current->load())
        return false;
    return port == midiPortReturn(setup);
}

namespace {
// Carries the tab and its play-all flag through the untyped context of a plain function pointer.
// Releasing notes and asking whether there are any both use this test, so they judge a note alike.
struct PlayingSetups {
    const MidiPortControl* tab;
    bool playAll;
    static bool keep(const void* context, int setup, int port)
    {
        const auto* p = static_cast<const PlayingSetups*>(context);
        return p->tab->playsOn(setup, port, p->playAll);
    }
};
} // namespace

int MidiPortControl::releaseStoppedNotes(bool playAll)
{
    const PlayingSetups playing{this, playAll};
    return releaseMidiNotes(owner(), &PlayingSetups::keep, &playing);
}

bool MidiPortControl::hasStoppedNotes(bool playAll) const
{
    const PlayingSetups playing{this, playAll};
    return midiNotesToRelease(owner(), &PlayingSetups::keep, &playing);
}

// Sends a note-off for all 128 notes on the setup's channel in every channel table, so eight band
// tables make 1024 messages. The setup must be 0 to 127, as the channel tables are indexed
// unchecked. The notes end on the port in effect now, so call this before the port index changes.
void MidiPortControl::silenceSetup(int setup)
{
    const int flag = d_.peakTab ? 1 : 0;
    const int port = midiPortReturn(setup);
    for (MidiSetupInts* channels : t_.channels) {
        const int channel = (*channels)[size_t(setup)].load();
        for (int note = 0; note < 128; ++note)
            sendMidiOutOff(note, setup, channel, port, flag);
    }
    // Its notes ended: its next changed-only note is played again.
    forgetLastNotes(setup);
}

void MidiPortControl::sendMidiShutDown()
{
    if (d_.peakTab && runMIDI.load() == 0)
        return;
    for (int s = 0; s < kMidiSetups; ++s)
        if ((*t_.outOn)[size_t(s)].load() == 1)
            silenceSetup(s);
    // The current setup is silenced even when its output is off.
    const int current = t_.current->load();
    if (current >= 0 && current < kMidiSetups)
        silenceSetup(current);
}

// Unlike sendMidiShutDown, this leaves a current setup alone when its output is off.
void MidiPortControl::sendMidiShutDownALL()
{
    if (!d_.peakTab || runMIDI.load() == 0)
        return;
    for (int s = 0; s < kMidiSetups; ++s)
        if ((*t_.outOn)[size_t(s)].load() == 1)
            silenceSetup(s);
}

void MidiPortControl::sendMidiTemporalyOFF()
{
    // A second call while the outputs are off must stop here: it would copy the cleared flags over
    // the saved ones, and nothing would come back on.
    if (!d_.peakTab || !t_.outOnTemp || setToOff.load() == 1)
        return;
    for (int s = 0; s < kMidiSetups; ++s) {
        const int on = (*t_.outOn)[size_t(s)].load();
        (*t_.outOnTemp)[size_t(s)] = on;
        if (on == 1)
            silenceSetup(s);
    }
    const int current = t_.current->load();
    if (current >= 0 && current < kMidiSetups)
        silenceSetup(current);
    // From here on playsOn is false for every setup of the tab.
    for (auto& on : *t_.outOn)
        on = 0;
    setToOff = 1;
}

// A problem text that is not empty, or MIDI built without a system, leads to a restart. It runs
// before the flags return, while the outputs are still off.
void MidiPortControl::sendMidiBackON()
{
    if (!d_.peakTab || !t_.outOnTemp)
        return;
    // MIDI went off with its server, or found none as it started: switching
    // the outputs on is what a user tries first, so it builds MIDI again on
    // whatever server runs now.
    if (*midiServerProblem() || midiWithoutSystem())
        sendsetMIDIRestart();
    setToOff = 0;
    // Writes just the flags saved as 1, so an output switched on in the meantime stays on.
    for (int s = 0; s < kMidiSetups; ++s)
        if ((*t_.outOnTemp)[size_t(s)].load() == 1)
            (*t_.outOn)[size_t(s)] = 1;
}

// The peak tab's notes are ended first, while the port indexes still belong to the old listing.
// The new engine is then built and listed before any name is looked up, since the indexes are
// positions in that listing.
void MidiPortControl::sendsetMIDIRestart()
{
    if (d_.peakTab)
        setMIDIoff(1);
    setMIDIRestart();
    disposeMidiClient();
    runMIDI = 0;
    setCoreMIDI();
    setGetOutMIDIPort();
    convertPortNameToInt();
    const std::vector<std::string> names = strMIDIport();
    // This tab's own names were matched by convertPortNameToInt just above.
    for (const Tables& other : tabsTables())
        if (other.port != t_.port)
            portNamesToIndexes(other, names, findPortCountE.load());
    setMIDIport(midiPortReturn(t_.current->load()));
}

void MidiPortControl::setGetOutMIDIPort()
{
    const std::vector<std::string> names = listMidiDestinations();
    if (popupMIDIport) {
        popupMIDIport->clear();
        for (const auto& n : names)
            popupMIDIport->addItem(QString::fromStdString(n));
    }
    // The pane says why it lists nothing.
    stateShown_ = false;
    // With stateShown_ false the call cannot return early and does not count as a return from a
    // problem, so the items just added stay, unless there is a problem, which empties the pop-up
    // again.
    showMidiState();
}

void MidiPortControl::showMidiState()
{
    const QString problem = QString::fromUtf8(midiServerProblem());
    const long listing = midiListings();
    // Most polls end here, so the pop-up is not rebuilt under the user's hand every 200 ms.
    if (stateShown_ && problem == shownProblem_ && listing == shownListing_)
        return;
    // Back after a problem, or listed again by the other pane or a restart.
    const bool back = stateShown_ && problem.isEmpty() && (!shownProblem_.isEmpty() || listing != shownListing_);
    stateShown_ = true;
    shownProblem_ = problem;
    shownListing_ = listing;
    if (popupMIDIport) {
        // A message, not a port: no item that could be chosen and stored.
        if (!problem.isEmpty()) {
            popupMIDIport->clear();
        } else if (back) {
            const std::vector<std::string> names = strMIDIport();
            popupMIDIport->clear();
            // Bounded by both the count and the names, as either may be the smaller.
            for (int i = 0; i < findPortCountE.load() && size_t(i) < names.size(); ++i)
                popupMIDIport->addItem(QString::fromStdString(names[size_t(i)]));
            // Refilling selected item 0, so the setup's port is chosen again if the list reaches
            // that far.
            const int port = midiPortReturn(t_.current->load());
            if (port < popupMIDIport->count())
                popupMIDIport->setCurrentIndex(port);
        }
        popupMIDIport->setPlaceholderText(problem.isEmpty() ? QString() : QString::fromUtf8(kPortsWhileMidiOff));
        popupMIDIport->setToolTip(problem);
    }
    if (QAbstractButton* on = outputSwitch()) {
        // Disabling leaves the switch's checked state and the output table unchanged.
        on->setEnabled(problem.isEmpty());
        on->setToolTip(problem);
    }
    showPortName();
    setNeedsDisplay();
}

// The first call shows the state without waiting for the timer. The timer belongs to owner and
// ends with it, but calls into this control, which must therefore live at least as long. Each call
// adds another timer, so call it once per pane.
void MidiPortControl::watchMidiState(QObject* owner)
{
    showMidiState();
    auto* timer = new QTimer(owner);
    QObject::connect(timer, &QTimer::timeout, owner, [this] { showMidiState(); });
    timer->start(200);
}

void MidiPortControl::convertPortNameToInt()
{
    // Lists first, because the names and count read next must come from the new listing.
    setGetOutMIDIPort();
    portNamesToIndexes(t_, strMIDIport(), findPortCountE.load());
}

// Overwrites every setup name with its number counted from 1: index 0 becomes "1", index 127
// "128".
void MidiPortControl::setGetSetup()
{
    for (int s = 0; s < kMidiSetups; ++s)
        (*t_.names)[size_t(s)] = std::to_string(s + 1);
    setSetupPopup();
}

void MidiPortControl::setSetupPopup()
{
    if (popupSetupN) {
        popupSetupN->clear();
        for (const auto& name : *t_.names) {
            // The first empty name ends the list, so pop-up rows and setup indexes stay equal.
            if (name.empty())
                break;
            popupSetupN->addItem(QString::fromStdString(name));
        }
        popupSetupN->setCurrentIndex(t_.current->load());
    }
    setNeedsDisplay();
}

std::string MidiPortControl::outputCFStringFromC(const char* text)
{
    // Whole, bytes past ASCII too, so a UTF-8 port name still matches itself.
    return studio::outputCFStringFromC(text);
}

void MidiPortControl::setMIDIoff(int) { sendMidiShutDown(); }

void MidiPortControl::showPortName()
{
    QLabel* display = portDisplay();
    if (!display)
        return;
    const QString problem = QString::fromUtf8(midiServerProblem());
    // The index is clamped: a current setup of -1 shows the name of setup 0.
    midipane::show(display, problem.isEmpty()
                                ? QString::fromStdString((*t_.portName)[midiSetupIndex(t_.current->load())])
                                : problem);
}

// Moves the pop-up's selection and leaves the port table as it is. A port outside the pop-up keeps
// the old selection.
void MidiPortControl::setMIDIport(int port)
{
    const int s = t_.current->load();
    if (s < 0 || s >= kMidiSetups)
        return;
    if (popupMIDIport && port >= 0 && port < popupMIDIport->count())
        popupMIDIport->setCurrentIndex(port);
    setOutMIDIPort(port);
}

} // namespace studio
