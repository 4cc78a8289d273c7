// What both MIDI tabs do between their setup tables and the MIDI layer:
// message wrappers, the port of a setup, silencing notes, the restart, the
// destination list and its names, and the setup names. The tabs differ only
// in their tables and in the points of Differences.
#pragma once

#include "studio/outputs/MidiOutput.h"
#include "studio/outputs/MidiSetupTables.h"

#include <QPointer>
#include <QString>

#include <string>
#include <vector>

class QAbstractButton;
class QComboBox;
class QLabel;
class QObject;

namespace studio {

// What the port pop-up shows in place of a port while MIDI is off. The
// reason is longer than any port name and would set the pop-up's width (a
// pane first opened then would leave its view): it is said whole beside the
// pop-up, in the port display, and in the pop-up's tool tip.
inline constexpr const char* kPortsWhileMidiOff = "MIDI is off";

class MidiPortControl {
public:
    struct Tables {
        MidiSetupInts* outOn;                  // output on
        MidiSetupInts* outOnTemp;              // copy during a temporary off (peak tab only)
        std::vector<MidiSetupInts*> channels;  // one per setup, or one per band
        MidiSetupInts* port;                   // destination index
        MidiSetupTexts* portName;              // destination name
        MidiSetupTexts* names;                 // setup names
        std::atomic<int>* current;             // current setup
    };
    // The peak tab: shutdown only once MIDI is built, synthesiser flag 1,
    // shutdown of all, temporary off, restart begins with its MIDI-off.
    struct Differences {
        bool peakTab;
    };
    MidiPortControl(Tables tables, Differences differences);
    virtual ~MidiPortControl();

    void setCoreMIDI();

    void sendMidiOutOn(int note, int velocit, int SetupN, int channel, int MIDIport, int UseQT);
    void sendMidiOutOff(int note, int SetupN, int channel, int MIDIport, int UseQT);
    void sendMidiOutOnOff(int note, int velocit, int SetupN, int channel, int MIDIport, int NOTEN, int UseQT);
    void sendMidiOutOffOn(int note, int velocit, int SetupN, int channel, int MIDIport, int NOTEN, int UseQT);
    void sendMidiCprogram(int program, int SetupN, int channel, int MIDIport, int UseQT);
    void sendMidiCpitch(int value, int SetupN, int channel, int MIDIport, int UseQT);
    // The value comes first, the controller number second.
    void sendMidiControlChange(int value, int number, int SetupN, int channel, int MIDIport, int UseQT);

    // The setup's stored index while below the destination count, else 0.
    int midiPortReturn(int setup) const;

    void sendMidiShutDown();
    void sendMidiShutDownALL();

    // Whether a setup of this tab plays now on that destination: its output
    // is on, it is the current one unless every setup plays, and it is still
    // set to that destination.
    bool playsOn(int setup, int port, bool playAll) const;
    // Note-offs for the notes this tab's engine left sounding on a setup
    // that no longer plays there (switched off, no longer current, moved to
    // another destination); how many went out.
    int releaseStoppedNotes(bool playAll);
    bool hasStoppedNotes(bool playAll) const;
    void sendMidiTemporalyOFF();
    // Outputs back on; when MIDI went off with its server, MIDI is first
    // built again (as by the restart) on the server that runs now.
    void sendMidiBackON();

    // Builds again the engine both tabs share; then the setups of every tab
    // find their stored ports by name in the new listing.
    void sendsetMIDIRestart();
    void setGetOutMIDIPort();
    void convertPortNameToInt();
    void setGetSetup();
    void setSetupPopup();
    void setOutMIDIPort(int) {}
    // The text as a new string, whole.
    static std::string outputCFStringFromC(const char* text);

    // Outlets (the tab's pop-ups; unconnected on the shared instance).
    QComboBox* popupMIDIport = nullptr;
    QComboBox* popupSetupN = nullptr;

    // The tab's MIDI-off operation and port setter.
    virtual void setMIDIoff(int v);
    virtual void setMIDIport(int port);

    // Whether MIDI is off and why, on the tab: while it is, the port pop-up
    // lists no port and says so in place of one (why in its tool tip), the
    // port display says why and the output switch cannot be used; once MIDI
    // is back the ports listed last, the setup's port and the switch come
    // back. The tab's pane calls it every 200 ms from its own timer (owner:
    // the pane).
    void showMidiState();
    void watchMidiState(QObject* owner);

protected:
    virtual void setNeedsDisplay() {}
    // The tab's output switch (null on the shared instance).
    virtual QAbstractButton* outputSwitch() const { return nullptr; }
    // The tab's port display (null on the shared instance).
    virtual QLabel* portDisplay() const { return nullptr; }
    // Shows the current setup's port name in the port display, or why MIDI
    // is off while it is.
    void showPortName();
    void silenceSetup(int setup);
    NoteOwner owner() const;

    Tables t_;
    Differences d_;

private:
    bool stateShown_ = false;
    QString shownProblem_;
    long shownListing_ = -1;
};

} // namespace studio
