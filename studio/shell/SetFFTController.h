// The "Analyze" tab of the preferences window: FFT size, window shape,
// amplitude scaling, averaging or automatic gain, peak-search order, DC and
// mains cuts, channel gains, coherence level and logarithmic scale.
//
// Every setter stores the process-wide variable the analysis engine reads on
// its next step and updates the pane's control. The start-up sequence and the
// settings loaders drive the same setters on the view-less shared instance,
// from the thread that runs the patch; the nib's instance runs on the main
// thread. So the pane's own variables are atomics like the engine's.
#pragma once

#include "platform/appkit/Nib.h"

#include <QObject>

#include <atomic>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QTimer;
class QWidget;

namespace studio {

class SubViewController;

// Pane variables (value at load in brackets).
extern std::atomic<int> FFTpointX;             // FFT size tag (1: 256 points)
extern std::atomic<int> windowSelectX;         // window tag (3: Hanning)
extern std::atomic<int> FFTcalculationSelectX; // amplitude-scaling tag (2)
extern std::atomic<int> FFTpointXZ, windowSelectXZ, FFTcalculationSelectXZ; // committed copies (1, 3, 2)
extern std::atomic<int> firstTimeSetWindowSetup; // (1)
extern std::atomic<int> setCoherenceLevel;       // pop-up index (1)
extern std::atomic<int> setAverageTime;          // pop-up index (0)
extern std::atomic<int> setAutoGain;             // pop-up index (0)
extern std::atomic<double> CoherenceLevel;       // (0.05); nothing computes with it

// Registers "SetFFTController" with the nib loader (done when the library loads).
void registerSetFFTNibClass();

// Lives in the "SetFFT" nib as a child of the pane's top view, so it goes
// with that view, and the view with its preferences window.
class SetFFTController : public QObject, public platform::appkit::NibObject {
public:
    explicit SetFFTController(QObject* parent = nullptr);
    ~SetFFTController() override;

    // The view-less instance: setters change the variables only.
    static SetFFTController* sharedSetFFTController();

    void nibConnections(platform::appkit::NibConnections& c) override;
    void awakeFromNib() override;

    // Setters.
    void setFFTpoint(int tag);
    void setwindowSelect(int tag);
    void setFFTcalculationSelect(int tag);
    void setcalculationSelect(int tag);
    void setcalculatePeakSelect(int tag);
    void setDCcut(int v);
    void setACcut(int v);
    void setLOGpower(int v);
    void setDCNumberX(int index);
    void setACNumberX(int index);
    void setGain1NumberX(int index);
    void setGain2NumberX(int index);
    void setGain3NumberX(int index);
    void setGain4NumberX(int index);
    void DisplayGain();
    static float setDisplayGainX(int index);
    void setCoherenceLevelX(int index);
    void setAverageTimeX(int index);
    void setAutoGainX(int index);
    void setFrequencyResolutionField();
    void setWindowSetup(int mode);
    void setAllSetup();
    void setFFTpointN();

    // Actions of the controls (sender: the control, or the matrix).
    void FFTpoint(QObject* sender);
    void windowSelect(QObject* sender);
    void FFTcalculationSelect(QObject* sender);
    void calculationSelect(QObject* sender);
    void calculatePeakSelect(QObject* sender);
    void DCcut(QObject* sender);
    void ACcut(QObject* sender);
    void LOGpower(QObject* sender);
    void selectDC(QObject* sender);
    void selectAC(QObject* sender);
    void selectGain1(QObject* sender);
    void selectGain2(QObject* sender);
    void selectGain3(QObject* sender);
    void selectGain4(QObject* sender);
    void selectCoherenceLevel(QObject* sender);
    void selectAverageTime(QObject* sender);
    void selectAutoGain(QObject* sender);
    void OtherFilterSetup(QObject*) {}

    // The pane's Set, Cancel and Default buttons, over the committed copies
    // of the FFT size, window and scaling: Set commits the live values,
    // Cancel applies the committed ones again, SetToDefault puts the values
    // at load into both and applies them.
    void Set(QObject* sender = nullptr);
    void Cancel(QObject* sender = nullptr);
    void SetToDefault(QObject* sender = nullptr);

    // A repeating 2 s refresh of the whole pane; nothing starts it by default.
    void initX();
    void timerUpdate();
    // The window is going: stop the refresh. The pane itself is freed with
    // its view, never here.
    void windowWillClose();
    void windowDidUpdate();

    bool hasTimer() const { return timer != nullptr; }
    SubViewController* ownerController() const { return owner; }

private:
    void redisplay();

    [[maybe_unused]] void* NSowner = nullptr;
    QTimer* timer = nullptr; // child of this object
    SubViewController* owner = nullptr;
    QWidget* setFFTpointMatrix = nullptr; // radio matrices ("setFFTpoint", ...)
    QWidget* setwindowSelectMatrix = nullptr;
    QWidget* setFFTcalculationSelectMatrix = nullptr;
    QWidget* setcalculationSelectMatrix = nullptr;
    QWidget* setcalculatePeakSelectMatrix = nullptr;
    QComboBox* popupDC = nullptr;
    QComboBox* popupAC = nullptr;
    QComboBox* popupGain1 = nullptr;
    QComboBox* popupGain2 = nullptr;
    QComboBox* popupGain3 = nullptr;
    QComboBox* popupGain4 = nullptr;
    QComboBox* popupCoherenceLevel = nullptr;
    QComboBox* popupAverageTime = nullptr;
    QComboBox* popupAutoGain = nullptr;
    QAbstractButton* setDCcutBox = nullptr; // check boxes "setDCcut", ...
    QAbstractButton* setACcutBox = nullptr;
    QAbstractButton* setLOGpowerBox = nullptr;
    QAbstractButton* setOtherFilterSetup = nullptr;
    QLineEdit* FrequencyResolutionField = nullptr;
    QLabel* displayHereFrequencyResolution = nullptr;
};

} // namespace studio
