// The "Brain rhythm MIDI" tab's side of the MIDI layer and its note engine.
// The window-less shared instance runs a worker thread with a 1 ms tick that
// plays the switched-on setups band by band (or only the current setup), and
// a 0.1 s timer on the main thread that refreshes the band displays and feeds
// the phone link. The engine passes setup numbers along and only stores
// values: it never writes SetupBandNX and never touches a control.
#pragma once

#include "platform/appkit/Nib.h"
#include "studio/outputs/MidiPortControl.h"

#include <QObject>

#include <array>
#include <atomic>
#include <string>

class QAbstractButton;
class QAbstractSlider;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QSpinBox;

namespace studio {

// 1 until the easy play of the shared instance has run in this process.
extern std::atomic<int> firstTimeeasyplaySetupMIDIband;

// Registers "SetMIDIband" with the nib loader (done when the library loads).
void registerSetMIDIbandNibClass();

class SetMIDIband : public QObject, public platform::appkit::NibObject, public MidiPortControl {
public:
    explicit SetMIDIband(QObject* parent = nullptr);
    ~SetMIDIband() override;
    static SetMIDIband* sharedSetMIDIband();

    // First call: the display timer and the engine thread; every instance
    // observes the display refresh once.
    void init();
    static void stopEngine();

    // ---- engine ----
    void timerUpdate();
    // True when the next tick may do something (as SetMIDI::hasWork).
    bool hasWork() const;
    void timerUpdateX();
    void needUpdateInputBandDataQ();
    void sendMIDIbandData(int s);
    void sendMIDInote(int s);
    // Band value of source c: the band query, divided by the channel's display
    // gain for c 0..3; 0 for a gain of 0 or another source.
    static float FFTband(int c, float lowF, float highF, int mode);
    // Note and velocity of a band: x = gain * value, note its integer part,
    // velocity the first two decimals (x saturated, non-finite x gives 0).
    static void noteOfBand(float gain, float value, int& note, int& velocity);
    void easyplaySetup(int ignored);

    // ---- tab ----
    void setSetToDefault(int v);
    void initPortStr();
    void setResetMIDI(int v);
    void setSolo(int v);
    void setMIDIoutON(int v);
    void setONInput(int v);
    void setVELMchannel(int v);
    void setUsePeakMode(int m);
    void setSetupN(int n);
    void setSet(int v);
    void setCancel(int v);
    void setMIDIsetupWindow(int n);
    void setMIDIport(int port) override;
    void setBrainrhythmMIDIOpendFlag(int v);
    void setBrainrhythmMIDISetNameFlag(int v);
    void setNoteOnOff(int v);
    void setNoteOffOn(int v);
    void setPeakPower(int v);
    void setAveragePower(int v);
    void setSendMIDItiming(int n);
    void setBSchannel(int v);
    void setBSMaxFsliderpopup(int v);
    void setCHto1to8(int v);
    void setCHto9to16(int v);
    void setSliderFromBS();
    // Sets the range maximum on all 16 band-edge sliders.
    void setSlider();

    // ---- band controls (band b = 0..7 is band 1..8) ----
    void setLowFSlider(int b, float v);
    void setHighFSlider(int b, float v);
    // The edge edit of a user: in brain-switch mode also the switch's window.
    void changeLowFSlider(int b, float v);
    void changeHighFSlider(int b, float v);
    void bandSlider(int b, float v);
    void bandSliderX(int b, float v); // display only
    void GainNoteSlider(float g);
    void setMIDIchannelBand(int b, int c); // setMIDIchannel1: .. setMIDIchannel8:
    void sendTextMIDIchannelField(int b, const QString& typed);
    void sendTextSetupNinputField(const QString& typed);
    void sendTextSetupNstringField(const QString& typed);
    void selectSetupN(int index);
    void SetCount(int value);

    void nibConnections(platform::appkit::NibConnections& c) override;
    void awakeFromNib() override;

protected:
    void setNeedsDisplay() override;
    QAbstractButton* outputSwitch() const override;
    QLabel* portDisplay() const override { return displayHereMIDIoutPort; }

private:
    bool isPane() const;
    void showMode(int m);
    void showBand(int b, float value);
    void showSetupNumber(int n);
    // Writes band b's stored edge into its switch and moves the switch's box.
    void echoEdgeToBrainSwitch(int b, bool low);
    void setEdgeSlider(QAbstractSlider* slider, float v);
    // A typed number as the fields read it: not a number reads as 0.
    static int typedInt(const QString& typed);

    std::atomic<int> needOffNoteB_{0};
    bool observing_ = false;

    // ---- outlets (null on the shared instance) ----
    struct BandOutlets {
        QLineEdit *lowField = nullptr, *highField = nullptr, *bandField = nullptr, *channelField = nullptr;
        QLabel *lowDisplay = nullptr, *highDisplay = nullptr, *bandDisplay = nullptr, *noteField = nullptr,
               *channelDisplay = nullptr, *bsText = nullptr;
        QProgressBar* level = nullptr;
        QAbstractSlider *lowSlider = nullptr, *highSlider = nullptr;
        QComboBox* channelPopup = nullptr;
        QSpinBox* channelStepper = nullptr;
    };
    std::array<BandOutlets, 8> bands_{};
    QAbstractSlider* gainNoteSlider = nullptr;
    QLabel* displayHereGainNote = nullptr;
    QComboBox *popupSendMIDItiming = nullptr, *popupBSchannel = nullptr, *popupVELMchannel = nullptr,
              *BSMaxFXsliderpopup = nullptr;
    QSpinBox *setSetCountX = nullptr, *setSetBSCH = nullptr;
    QAbstractButton *setMIDIoutONButton = nullptr, *setONInputButton = nullptr, *setNoteOnOffButton = nullptr,
                    *setNoteOffOnButton = nullptr, *setPeakPowerButton = nullptr, *setAveragePowerButton = nullptr,
                    *setSoloButton = nullptr;
    QGroupBox* setUsePeakModeBox = nullptr;
    QLabel *displayHereSetupN = nullptr, *displayHereSetupNinput = nullptr, *displayHereSetupNstring = nullptr,
           *displayHereVELMdataChannel = nullptr, *displayHereMIDIoutPort = nullptr;
};

} // namespace studio
