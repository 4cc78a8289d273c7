// The "Brain peak MIDI" tab: pane and engine in one class. The window-less
// shared instance is the engine (a worker thread with a 1 ms tick playing
// the setups) and what other subsystems message; the nib's instance is the
// pane on the main thread. Both act on the process-wide setup arrays.
//
// The engine plays with its own setup index and never writes the pane's
// SetupNX; each setup keeps its own "a note is playing" flag.
#pragma once

#include "platform/appkit/Nib.h"
#include "studio/outputs/MidiPortControl.h"

#include <QObject>

#include <array>
#include <atomic>
#include <functional>
#include <thread>

class QAbstractButton;
class QAbstractSlider;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTimer;

namespace studio {

extern std::atomic<int> MIDIoutTempOX; // the current setup's on flag kept by setMIDIoutTempON
// Set while a document writes or reads (the engine pauses, after one all-off).
extern std::atomic<int> startToSaveData, startToOpenData;

// Registers "SetMIDI" with the nib loader (done when the library loads).
void registerSetMIDINibClass();

class SetMIDI : public QObject, public platform::appkit::NibObject, public MidiPortControl {
public:
    explicit SetMIDI(QObject* parent = nullptr);
    ~SetMIDI() override;
    static SetMIDI* sharedSetMIDI();

    // First call in the process: the 100 ms timer and the engine thread.
    // Every instance observes its two notifications once.
    void init();
    // Stops the engine thread (the bundle's workers stop at exit).
    static void stopEngine();

    void nibConnections(platform::appkit::NibConnections& c) override;
    void awakeFromNib() override;

    // ---- engine ----
    void timerUpdate();  // the 1 ms tick
    // True when the next tick may do something: a setup it plays is on, the
    // all-notes-off of a save or open is due, or the flag for it is to be set.
    bool hasWork() const;
    void timerUpdateX(); // the 100 ms tick
    void needUpdateInputDataQ();
    void needUpdateSetupQ();
    void doMIDI(int s);
    void sendMIDIData(int s, int n);
    static float FFTbandV(int c, float lowF, float highF, int mode);
    void setSolo(int v);
    void setMIDIoff(int v) override;
    void setResetMIDI(int v);

    // ---- setups ----
    void setSetToDefault(int flag);
    void setSet(int flag);
    void setCancel(int flag);
    void setMIDIsetupWindow(int s);
    void setMIDIsetupWindowZ(int s);
    static void waitTimeForSetup();
    void initTempo();
    void setBrainpeakMIDIOpendFlag(int v); // setBrainpeakMIDIOpend:
    void setBrainpeakMIDISetNameFlag(int v);
    void initPortStr();

    // ---- pane setters (they act on SetupNX) ----
    void setMIDIport(int port) override;
    void setMIDIoutTempON(int v);
    void setMIDIoutON(int v);
    void setUseQTMIDI(int v);
    void setPlay3Peaks(int v);
    void setNoteOnOff(int v);
    void setNoteOffOn(int v);
    void setONInput(int v);
    void setPlayOnlyNoteChanged(int v);
    void setPeakPower(int v);
    void setAveragePower(int v);
    void setMIDIchannel(int ignored);
    void setProgramChange(int ignored);
    void setBSchannel(int n);
    void setVELMchannel(int n);
    void setSendMIDItiming(int n);
    void setTempoSlider(float v);
    void setSetupN(int n);
    void setInstrument(int v);
    void setProgramChangeToAllSetup();
    void setProgramChangeToAllSetupA() { setProgramChangeToAllSetup(); }
    // Mapping switches: index 0..6 note, velocity, channel, program change,
    // pitch bend, control-change value, control-change number; F side then V.
    void setMappingSwitch(bool vSide, int which, int v);
    // The action of a mapping switch: the interlocks of the two pairs.
    void mappingSwitchAction(bool vSide, int which, int v);

    // ---- typed values and pop-up actions ----
    void sendTextMIDIchannelField(int v);
    void sendTextMIDIprogramchangeField(int v);
    void sendTextTempoField(float v);
    void sendTextSetupNinputField(int v);
    void sendTextSetupNstringField(const QString& typed);
    void selectSetupN(int index);
    void selectBSchannel(int index, const QString& title);
    // The fields beside the read-outs of the instrument, data source, port
    // and setup number take what the pop-up beside them offers: an item's
    // title (any case) or its number; other text changes nothing.
    void sendTextInstrumentField(const QString& typed); // a number is a program 0..127
    void sendTextVELMdataChannelField(const QString& typed);
    void sendTextMIDIoutPortField(const QString& typed);
    // The bounds of the frequency input, in Hz: the frequency window's.
    void sendTextMaxFInputField(float v);
    void sendTextMiniFInputField(float v);
    void selectSendMIDItiming(int index);
    void selectMIDIport(int index, const std::string& title);
    void selectMIDIchannel(int index);
    void selectProgramChange(int index);
    void selectVELMchannel(int index); // the chosen title goes beside the pop-up
    // The steppers: setup number, MIDI channel and program (stored 0-based).
    void SetCount(int value);
    void SetMIDIchannel(int value);
    void SetMIDIprogramC(int value);

    // ---- mapping (the sliders of the pane) ----
    void setLowFSlider(float v);
    void setHighFSlider(float v);
    void setLowFNSlider(float v);
    void setHighFNSlider(float v);
    void setLowVSlider(float v);
    void setHighVSlider(float v);
    void setLowVNSlider(float v);
    void setHighVNSlider(float v);
    void setInputFSlider(float v);
    void setInputVSlider(float v);
    void setInputFSliderX(float v);
    void setInputVSliderX(float v);
    void setOutputFSlider(float v);
    void setOutputVSlider(float v);
    void setInputFrequencyRange(int n);
    void setUsePeakMode(int m);
    void reSetsetInputFSlider();
    // The mapping of one pair: output for input over the windows; empty
    // windows give keep (clamped into the output window).
    static float mapOutput(float input, float lo, float hi, float outLo, float outHi, float keep);

    // ---- presets ----
    void setSimpleSetup(int ignored);
    void easyplaySetup(int n);

    // Opens the preferences window on a tab (the menu controller's opener).
    std::function<void(int tab)> openPreferencesTab;
    // Resizes the preferences window for the tab shown, small when not 0.
    std::function<void(int small)> setTheWindow;

protected:
    void setNeedsDisplay() override;
    QAbstractButton* outputSwitch() const override;
    QLabel* portDisplay() const override { return displayHereMIDIoutPort; }

private:
    // The setters the engine also calls, for an explicit setup.
    void storeInputF(int s, float v);
    void storeInputV(int s, float v);
    void setMIDIchannelAt(int s);
    void setProgramChangeAt(int s);
    void readInput(int s, int k);
    void showF(int s);
    void showV(int s);
    void showSwitches(int s);
    void showSetupNumber(int n);
    void refreshOutputs(int s);
    bool isPane() const;

    std::array<std::atomic<int>, 128> playNote_{}; // per setup: a note is sounding
    std::atomic<int> needOffNote_{0};
    std::atomic<int> playing_{-1}; // setup the engine plays now, -1 none
    bool observing_ = false;

    // ---- outlets (null on the shared instance) ----
    QComboBox *popupMIDIchannel = nullptr, *popupProgramChange = nullptr, *popupBSchannel = nullptr,
              *popupVELMchannel = nullptr, *popupSendMIDItiming = nullptr;
    QAbstractButton *setMIDIoutONButton = nullptr, *setUseQTMIDIButton = nullptr, *setPlay3PeaksButton = nullptr,
                    *setNoteOnOffButton = nullptr, *setNoteOffOnButton = nullptr, *setONInputButton = nullptr,
                    *setPlayOnlyNoteChangedButton = nullptr, *setPeakPowerButton = nullptr,
                    *setAveragePowerButton = nullptr, *setSoloButton = nullptr;
    std::array<QAbstractButton*, 7> mappingF_{}, mappingV_{};
    // In the order of the mapping rows: LowF, HighF, LowFN, HighFN, InputF,
    // OutputF, then the same six of V; the tempo slider last.
    enum SliderRow { LowF, HighF, LowFN, HighFN, InputF, OutputF, LowV, HighV, LowVN, HighVN, InputV, OutputV,
                     Tempo, kSliderRows };
    std::array<QAbstractSlider*, kSliderRows> sliders_{};
    QSpinBox *setSetCountX = nullptr, *setSetMIDIchannel = nullptr, *setSetMIDIprogramC = nullptr,
             *setSetBSCH = nullptr;
    QGroupBox *setInputFrequencyRangeBox = nullptr, *setUsePeakModeBox = nullptr;
    QLabel *displayHereInputFSlider = nullptr, *displayHereInputVSlider = nullptr,
           *displayHereOutputFSlider = nullptr, *displayHereOutputVSlider = nullptr,
           *displayHereLowFSlider = nullptr, *displayHereHighFSlider = nullptr, *displayHereLowFNSlider = nullptr,
           *displayHereHighFNSlider = nullptr, *displayHereLowVSlider = nullptr, *displayHereHighVSlider = nullptr,
           *displayHereLowVNSlider = nullptr, *displayHereHighVNSlider = nullptr, *displayHereMIDIchannel = nullptr,
           *displayHereMIDIprogramchange = nullptr, *displayHereInstrument = nullptr,
           *displayHereVELMdataChannel = nullptr, *displayHereMIDIoutPort = nullptr, *displayHereSetupN = nullptr,
           *displayHereTempo = nullptr, *displayHereMaxInput = nullptr, *displayHereName = nullptr,
           *displayHereMiniInput = nullptr, *displayHereInputName = nullptr, *displayHereInputUnit = nullptr,
           *displayHereSetupNinput = nullptr, *displayHereSetupNstring = nullptr, *displayHereMaxFInput = nullptr,
           *displayHereMiniFInput = nullptr;
};

} // namespace studio
