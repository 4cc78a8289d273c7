// The menu controller: target of velmstudio's main menu and of the serial
// output option windows. It keeps no model of its own; every action works on
// shared variables or other singletons. Its menu items are outlets a nib sets;
// an update of an outlet that is not connected is skipped.
//
// The one-time set-up (observers, serial-output defaults), the serial-output
// option setters and the test-signal menus are in NQAppController.cpp; the
// other menus in NQAppController<Theme>.cpp.
#pragma once

#include "studio/mediastate/MediaBrowserPaths.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "platform/appkit/Nib.h"
#include "platform/appkit/Window.h"
#include "studio/shell/HelpMenu.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <QList>
#include <QPointer>

class QAction;
class QImage;
class QLineEdit;
class QMenu;
class QMimeData;
class QAbstractButton;
class QComboBox;
class QTimer;
class QWidget;

namespace studio {

inline constexpr int kSwitchSources = 12; // arrays indexed by data source; 0..9 used

// ---- serial text output (read by the output threads; lock serialOutputMutex
// around the arrays and strings). The port options, terminators and delay
// are NQSerialPort's (NQSerialFFT/NQSerialPort.h). ----
extern std::mutex serialOutputMutex;
extern std::atomic<int> firstTimeInitDeviceX;    // 1 until the first init
extern std::atomic<int> openfromFileOutputPortX; // settings came from a file
extern std::atomic<int> SerialOutX;              // the serial text output runs
extern std::atomic<int> SerialOutTimingX;        // tick period index 0..6
extern std::atomic<int> OptionOutputFormatX;     // number format 0..3 of the reports (2)
extern std::atomic<int> OptionBrainRhythmFormatX; // 0 six bands, 1 nine bands
extern std::atomic<int> OptionOutput64X;         // coherence report of 64 values
extern std::atomic<int> OptionOutputSendRawdataX, OptionOutputSendCoherenceX, OptionOutputSendLRCoherenceX;
extern std::atomic<int> brainChannelX;           // data source being edited
// One-time resets; all applied once at start-up (see init).
extern std::atomic<int> firstTimesetOptionPortQ, firstTimesetOptionModeQ, firstTimeneedupdateSerialOutNotification;

// ---- level publisher (read by the publish worker thread). BS0XA..BS8XA
// below (per data source: publish switch n) are guarded by serialOutputMutex. ----
extern std::atomic<int> PublishAllX;                 // nothing is published while 0
extern std::atomic<int> LRVX, LRFX, LRV2X, LRF2X;    // peak voltage / frequency of CH1,2 and CH3,4
extern std::atomic<int> BS0X, BS1X, BS2X, BS3X, BS4X, BS5X, BS6X, BS7X, BS8X; // the window's nine switches
extern std::atomic<int> AllBSONX;                    // the all-switches toggle
extern std::atomic<int> VELMchannelY;                // data source the window edits
extern std::atomic<int> DistributeTimingX;           // rate index 0..6 of the publish worker (2)
// The publish switch of switch n (0..8) for data source s, read under the lock.
bool publishSwitch(int n, int source);

// The per-switch families BS0..BS8, declared one name each.
#define VELM4_SWITCH_FAMILY(X) X(0) X(1) X(2) X(3) X(4) X(5) X(6) X(7) X(8)
#define VELM4_DECLARE_SWITCH(n)                                  \
    extern int BS##n##XA[kSwitchSources];                        \
    extern int OptionOutputSendBS##n##X[kSwitchSources];         \
    extern int BS##n##ConditionEX[kSwitchSources];               \
    extern std::string OptionOutputSendBS##n##Xstr[kSwitchSources];  \
    extern std::string OptionOutputSendBS##n##EXstr[kSwitchSources]; \
    extern int OptionOutputSendBS##n##Xint[kSwitchSources];      \
    extern int BS##n##ConditionX[kSwitchSources];
VELM4_SWITCH_FAMILY(VELM4_DECLARE_SWITCH)
#undef VELM4_DECLARE_SWITCH

// The settings of one serial-output switch of one source, as the tick reads them.
struct SerialSwitchSetting {
    int send = 0;      // OptionOutputSendBSnX
    int value = 0;     // OptionOutputSendBSnXint
    int condition = 0; // BSnConditionX
    int elseOn = 0;    // BSnConditionEX
    std::string text, elseText;
};
using SerialSwitchSettings = std::array<std::array<SerialSwitchSetting, 9>, 10>;
// Every switch of the sources 0..9, copied under serialOutputMutex.
void copySerialSwitchSettings(SerialSwitchSettings& out);
// Source whose switches the output-mode window edits: brainChannelX held in 0..9.
int serialOutputSource();

// ---- test signals ----
extern std::atomic<int> PhaseN;      // EEG test offset in samples
extern std::atomic<int> SoundPhaseN; // sound test phase number

// ---- grabs, open modes, timed saving (image window state) ----
extern std::atomic<int> GrabSound;              // 1: grabs make a capture sound
extern std::atomic<int> autoSaveDataChosen;     // an "Auto Save Data" interval was chosen in this process
extern std::atomic<int> AutoSaveWindowImage;    // timed save started from the window item
extern std::atomic<int> OpenMainReducer;        // image windows opened
extern std::atomic<int> saveGrabImageX;         // a grabbed image waits to be saved
extern std::atomic<int> showImageReducerWindow; // the image window is shown
extern std::atomic<int> TimerStop;              // timed image saving stopped, 1
extern std::atomic<int> TimerPause;             // timed image saving paused, 1
// SelectSizeR: the rectangle timed saving captures (0, 0, 500, 500 at start).
platform::appkit::Rect selectSizeR();
void setSelectSizeR(const platform::appkit::Rect& r);
extern std::atomic<int> setOpenPreferencesOnlyActionX;
// ---- window openers ----
extern std::atomic<int> firsttimeOpenSoundWaterfall; // 1 until the sound waterfall first opened with its window
extern std::atomic<int> setOpenPreferencesOnlyAndPortActionX;
extern std::atomic<int> setOpenPortRecordingActionX;
extern std::string stringDateTime;              // name formed for a video recording (main thread)

// ---- swap and backup folder (main thread) ----
extern std::atomic<int> DataSwap;               // swap byte order of loaded brain data
extern std::string BackupPathText0EX, BackupPathText1EX, BackupPathText2EX, BackupPathText3EX, BackupPathText4EX;
inline constexpr std::size_t kOutCharsSize = 256;
extern char outCHARs[kOutCharsSize];

// ---- pure rules of the menus ----
// Store length for a time in seconds at a rate: 64-bit product, at least one
// sample, at most cap.
long samplesForSeconds(long long seconds, long long samplesPerSecond, long cap);
// Seconds of h:m:s with 64-bit arithmetic, saturated (no overflow).
long long secondsOfFields(long long h, long long m, long long s);
// Integer of a dialog field: leading blanks, an optional sign and digits;
// anything else reads as 0; saturates instead of overflowing.
long long fieldInteger(const std::string& text);
// "VELMddmmyyyy-hhmmssAM" from the transport's date-time text
// ("%a %d/%m/%Y %I:%M:%S %p"); nullopt when the text is shorter than 26.
std::optional<std::string> datedDocumentName(const std::string& dateTimeText);
// The script that makes the eight brain-switch boxes at a y position and height.
std::string boxPresetScript(int y, int height);
// Copies s and a NUL into out (size bytes); false and an empty text when it
// does not fit.
bool NSStringToCX(const std::string& s, char* out, std::size_t size);

// Counts changes of the application's clipboard (the pasteboard change count).
long pasteboardChangeCount();
// Gives the data to the clipboard (which takes it); answers the new change
// count, which counts this change even where the platform reports it late.
long putMimeDataOnClipboard(QMimeData* data);

// Names of the notifications the controller observes.
extern const char* const setEndofBufferNotification;
extern const char* const openMovieAndPlaywithBrainwaveNotification;
extern const char* const setDistributeONMenuItemXNotification;
extern const char* const setDistributeOFFMenuItemXNotification;
extern const char* const setOptionPortNotification;
extern const char* const setOptionModeNotification;
extern const char* const setDistributeONXNotification;
extern const char* const setDistributeOFFXNotification;

class NQAppController : public platform::appkit::NibObject {
public:
    static NQAppController& sharedNQAppController();
    NQAppController() = default;
    ~NQAppController() override; // stops the timed image saving of this instance
    NQAppController(const NQAppController&) = delete;
    NQAppController& operator=(const NQAppController&) = delete;

    // First call in the process: observers and serial-output defaults; later
    // calls (on any instance) do nothing.
    NQAppController& init();
    void timerUpdate() {}

    // ---- observed notifications (filled in by their subsystems) ----
    void EndofBufferQ();
    void openMovieAndPlaywithBrainwaveQ();
    void DistributeONMenuItemXQ() { setDistributeONMenuItemX(); }
    void DistributeOFFMenuItemXQ() { setDistributeOFFMenuItemX(); }
    void DistributeONXQ();
    void DistributeOFFXQ();

    // ======== level publisher: its window and menu items ========
    int setDistributeTiming() const { return DistributeTimingX.load(); }
    void setPublishAll(int v);
    void setLRV(int v);
    void setLRF(int v);
    void setLR2V(int v);
    void setLR2F(int v);
    // setBS0: .. setBS8: (switch 0..8) of the source VELMchannelY.
    void setBS(int switchNumber, int v);
    void setAllBSON(int v);
    void setpopupVELMchannel(int source);
    void setpopupDistributeTiming(int index);
    void setDistributeONMenuItemX();
    void setDistributeOFFMenuItemX();
    void setONDistributeVorlatNotifications();
    void setOFFDistributeVorlatNotifications();
    void setShowVorlatNotificationsSetup();
    void CloseDistributedVorlatNotifications();
    // Outlets of the publishing window (null until its nib loads).
    struct PublishingControls {
        QWidget* DistributedVorlatWindow = nullptr;
        QAbstractButton *setPublishAll = nullptr, *setLRV = nullptr, *setLRF = nullptr, *setLR2V = nullptr,
                        *setLR2F = nullptr, *setAllBSON = nullptr;
        std::array<QAbstractButton*, 9> setBS{};
        QComboBox *popupVELMchannel = nullptr, *popupDistributeTiming = nullptr;
    } publishing;

    // ======== serial text output options and their windows ========
    // The port window and the output-mode window (observers of
    // "setOptionPortNotification" and "setOptionModeNotification").
    void setOptionPortQ();
    void setOptionModeQ();
    // Output-mode window.
    void setSerialOutputON(int n);
    void setOptionOutputSendRawdata(int n);
    void setOptionOutputSendCoherence(int n);
    void setOptionOutputSendLRCoherence(int n);
    void setOptionOutput64(int n);
    // Band set: 0 six bands (setOptionBrainRhythmFormat1:), 1 nine bands.
    void setOptionBrainRhythmFormat(int set, int state);
    void setOptionBrainRhythmFormat1(int n) { setOptionBrainRhythmFormat(0, n); }
    void setOptionBrainRhythmFormat2(int n) { setOptionBrainRhythmFormat(1, n); }
    // Number format 0..3 (setOptionOutputFormat1: .. setOptionOutputFormat4:).
    void setOptionOutputFormat(int format, int state);
    void setOptionOutputFormat1(int n) { setOptionOutputFormat(0, n); }
    void setOptionOutputFormat2(int n) { setOptionOutputFormat(1, n); }
    void setOptionOutputFormat3(int n) { setOptionOutputFormat(2, n); }
    void setOptionOutputFormat4(int n) { setOptionOutputFormat(3, n); }
    void setReturnChar(int v);
    void setNewLineChar(int v);
    void DelayTimeStr(const std::string& typed);
    void setpopupSerialOutputTiming(int index);
    void setpopupBrainChannel(int source);
    // Per-switch controls of the current source (switchNumber 0..8):
    // setOptionOutputSendBSn: writes the switch's string when turned on,
    // setOptionOutputXSendBSn: its else string.
    void setOptionOutputSendBS(int switchNumber, int v);
    void setOptionOutputXSendBS(int switchNumber, int v);
    void sendBSStr(int switchNumber, const std::string& typed);
    void sendBSXStr(int switchNumber, const std::string& typed);
    void sendBSInt(int switchNumber, const std::string& typed);
    // setpopupBS0Condition: .. setpopupBS8Condition:.
    void setpopupBSCondition(int switchNumber, int n);
    void setSetAllOutputOFFSetup(int ignored = 0);
    // Port window. The radio groups act only on a non-zero value.
    void setpopupOutportBPS(int index);
    void setOptionOutputDatabit(int databit, int v);
    void setOptionOutputData6bit(int n) { setOptionOutputDatabit(0, n); }
    void setOptionOutputData7bit(int n) { setOptionOutputDatabit(1, n); }
    void setOptionOutputData8bit(int n) { setOptionOutputDatabit(2, n); }
    void setOptionOutputParity(int parity, int v);
    void setOptionOutputNoParity(int n) { setOptionOutputParity(0, n); }
    void setOptionOutputOddParity(int n) { setOptionOutputParity(1, n); }
    void setOptionOutputEvenParity(int n) { setOptionOutputParity(2, n); }
    void setOptionOutputCTSflow(int on, int v);
    void setOptionOutputCTSflowOFF(int n) { setOptionOutputCTSflow(0, n); }
    void setOptionOutputCTSflowON(int n) { setOptionOutputCTSflow(1, n); }
    void OptionOutputSetToDefault();
    // Closing the port window opens the output port again with its options.
    void CloseOptionPortSetup();
    void CloseOptionOutputModeSetup();
    void OptionOutputFormat();     // shows FormatWindow
    void SetOptionOutputFormat();  // closes it
    void OptionOutputHelp();       // shows HelpWindow
    void SetOptionOutputHelp();    // closes it
    // Getters read by the port and the output threads.
    int getSerialOutputTiming() const { return SerialOutTimingX.load(); }
    int getReturnChar() const { return setReturnCharX.load(); }
    int getNewLineChar() const { return setNewLineCharX.load(); }
    int getOptionOutput64() const { return OptionOutput64X.load(); }
    int getpopupOutportBPS() const { return OutportBPS.load(); }
    int getOutportDatabit() const { return OutportDatabit.load(); }
    int getOutportParity() const { return OutportParity.load(); }
    int getOutportCTSflowControl() const { return OutportCTSflowControl.load(); }

    // Outlets of the four serial-output windows (null until their nibs load).
    struct SerialOutputControls {
        QWidget *OptionPortWindow = nullptr, *OptionOutPutWindow = nullptr, *FormatWindow = nullptr,
                *HelpWindow = nullptr;
        QAbstractButton *setSerialOutputON = nullptr, *setOptionOutputSendRawdata = nullptr,
                        *setOptionOutputSendCoherence = nullptr, *setOptionOutputSendLRCoherence = nullptr,
                        *setOptionOutput64 = nullptr, *setReturnChar = nullptr, *setNewLineChar = nullptr;
        std::array<QAbstractButton*, 2> setOptionBrainRhythmFormat{}; // 1, 2
        std::array<QAbstractButton*, 4> setOptionOutputFormat{};      // 1..4
        QLineEdit* OptionOutputDelayTimeStr = nullptr;
        QComboBox *popupSerialOutputTiming = nullptr, *popupBrainChannel = nullptr, *popupOutportBPS = nullptr;
        std::array<QAbstractButton*, 9> setOptionOutputSendBS{}, setOptionOutputXSendBS{};
        std::array<QLineEdit*, 9> OptionOutputSendBSStr{}, OptionOutputSendBSXStr{}, OptionOutputSendBSInt{};
        std::array<QComboBox*, 9> popupBSCondition{};
        std::array<QAbstractButton*, 3> setOptionOutputData{};   // 6, 7, 8 bit
        std::array<QAbstractButton*, 3> setOptionOutputParity{}; // none, odd, even
        std::array<QAbstractButton*, 2> setOptionOutputCTSflow{}; // OFF, ON
    } serialOut;

    // ---- EEG test signal: frequency items ----
    void setEyeSinWave();
    void setDeltaSinWave();
    void setThetaSinWave();
    void setAlphaSinWave();
    void setBetaLSinWave();
    void setBetaMSinWave();
    void setBetaHSinWave();
    void setGammaSinWave();
    void setAC50HzSinWave();
    void setAC60HzSinWave();
    // Divisor of an item's constant at the current sampling rate.
    static float sinWaveDivisor(double c, int samplesPerSecond);
    // ---- amplitude items (microvolts) ----
    void set5microV();
    void set10microV();
    void set20microV();
    void set30microV();
    // ---- offset items (samples) ----
    void setPhase(int n); // setPhase0: .. setPhase360:
    // ---- sound test items: the analysis engine has no tone generator, so
    // they keep their check marks and SoundPhaseN only ----
    void setSoundSinWave(float hz);   // set27HzSinWave: .. set21120HzSinWave:
    void setSoundTestPower(float v);  // set3mV: .. set1V:
    void setSoundPhase(int n);        // setSoundPhase0: .. setSoundPhase360:

    void offAllSinWaveMenu();
    void offAllTestPowerMenu();
    void offAllPhaseMenu();
    void offAllSoundSinWaveMenu();
    void offAllSoundTestPowerMenu();
    void offAllSoundPhaseMenu();

    // Menu-item outlets of the test-signal menus (set by a nib; may be null).
    std::array<QAction*, 10> sinWaveMenuItems{};    // setEyeSinWaveMenuItem .. setAC60HzSinWaveMenuItem
    std::array<QAction*, 4> testPowerMenuItems{};   // set5microVMenuItem .. set30microVMenuItem
    std::array<QAction*, 14> phaseMenuItems{};      // setPhase0MenuItem .. setPhase360MenuItem
    std::array<QAction*, 11> soundSinWaveMenuItems{};
    std::array<QAction*, 6> soundTestPowerMenuItems{};
    std::array<QAction*, 14> soundPhaseMenuItems{};

    // The fourteen offsets, in menu order.
    static constexpr std::array<float, 11> kSoundFrequencies{27.5f,   55.0f,   110.0f,  220.0f,   440.0f,  880.0f,
                                                             1760.0f, 3520.0f, 7040.0f, 14080.0f, 21120.0f};
    static constexpr std::array<float, 6> kSoundLevels{0.05f, 0.5f, 5.0f, 50.0f, 500.0f, 1000.0f};
    static constexpr std::array<int, 14> kPhases{0, 50, 60, 80, 30, 45, 70, 90, 135, 180, 225, 270, 315, 360};

    // ======== transport and recording length ========
    void setRecBeginToMaxAction();
    void setRecModeAction() { setRecMode(); }
    void setRecMode();
    void setPlayModeAction();
    void setPlayMode();
    void setPauseAction();
    void setPause(int n);
    void setLoopModeAction();
    void setGoToBeginningAction();
    void setGoToEndAction();
    void setGoToTimePointAction() {}
    void setNewMenuAction();
    void setSaveStartToMaxAction();
    void setClear3DWaterFallImageAction() { setClear3DWaterFallImage(); }
    void setClear3DWaterFallImage();
    void setClear3DWaterFallMixerImageAction() { setClear3DWaterFallMixerImage(); }
    void setClear3DWaterFallMixerImage();
    // setMaxTime3mAction: .. setMaxTime24hAction: (item 0..9).
    void setMaxTimeItemAction(int item);
    void setMaxTime3mAction() { setMaxTimeItemAction(0); }
    void setMaxTime5mAction() { setMaxTimeItemAction(1); }
    void setMaxTime10mAction() { setMaxTimeItemAction(2); }
    void setMaxTime30mAction() { setMaxTimeItemAction(3); }
    void setMaxTime1hAction() { setMaxTimeItemAction(4); }
    void setMaxTime2hAction() { setMaxTimeItemAction(5); }
    void setMaxTime4hAction() { setMaxTimeItemAction(6); }
    void setMaxTime8hAction() { setMaxTimeItemAction(7); }
    void setMaxTime16hAction() { setMaxTimeItemAction(8); }
    void setMaxTime24hAction() { setMaxTimeItemAction(9); }
    void offAllMaxTime();
    static constexpr std::array<long, 10> kMaxTimeSeconds{180, 300, 600, 1800, 3600, 7200, 14400, 28800, 57600, 86400};
    // Resizes the store to n samples and clears what is new, with the
    // acquisition threads held off; false (and an alert) when the memory
    // could not be had, the store then as it was.
    bool resizeStore(long n);
    int showWarning();
    int showEventWarning();
    void setAllBufferClearAction();
    void setEventBufferClearAction();
    void setPortONAction();
    void setPortONandLoadPrefAction();
    void setPortOFFAction();

    // ======== grabs, open modes, box presets, dated names ========
    enum class Capture { Screen, Selection, Window, TimedScreen };
    void setGrabScreenAction() { grabToImageWindow(Capture::Screen); }
    void setGrabSelectionAction() { grabToImageWindow(Capture::Selection); }
    void setGrabWindowAction() { grabToImageWindow(Capture::Window); }
    void setGrabTimedScreenAction() { grabToImageWindow(Capture::TimedScreen); }
    void setCopyWindowAction();
    void setCopySelectionAction();
    void setGrabSoundAction();
    void setPrintGrabImageAction();
    void setSaveGrabImageAction();
    void setOnWindowScriptAction();
    void setRunAppleScriptAction();
    void setOpenBrainDataOnlyAction();
    void setOpenPreferencesOnlyAction();
    void setOpenPreferencesOnlyAndPortAction();
    void setOpenPortRecordingAction();
    void set8BSRhythmLRBrainNoteDefault() { boxPreset(133, 139); }
    void set8BSRhythmLRBrainNote() { boxPreset(78, 177); }
    void set8BSRhythmCoherenceBrainNoteDefault() { boxPreset(189, 15); }
    void set8BSRhythmCoherenceBrainNote() { boxPreset(189, 5); }
    void setEraseAllBS();
    void saveDocumentwithDate(const std::string& dateTimeText);
    void saveDocumentwithDateVideo(const std::string& dateTimeText);
    // Puts an image of the capture on the clipboard; false when nothing was
    // captured (cancelled, no screen).
    bool capture(Capture what);

    // ======== timed image and data saving, video with brain-wave ========
    void setAutoSaveWindowImage() { startTimedImageSaving(true); }
    void setAutoScreenImage() { startTimedImageSaving(false); }
    void setTimerStop();
    void setTimerPause();
    void offAllAutoSaveSetMenu();
    void setTimerSeconds(float seconds); // setTimer01: .. setTimer600:
    void offAllTimerMenu();
    bool getpboardToclipboard();
    void setPrintWindowImage();
    void setSaveWindowImage() {}
    void setSaveScreenImage() {}
    void setPrintScreenImage() {}
    void setAutoSaveMinutes(int minutes); // setAutoSaveOFF: .. setAutoSaveEvery60min:
    void offAllAutoSaveMenu();
    void setStartRecordVideoandBrainwave();
    void setPauseRecordVideoandBrainwave();
    void setStopRecordVideoandBrainwave() { AutoSaveWhenRecEnd(); }
    void AutoSaveWhenRecEnd();
    // Saves the recording as the dated Brain Note of the video recording.
    void saveVideoRecording();
    void setPlayVideoandBrainwave() { PlayVideoandBrainwave(); }
    void PlayVideoandBrainwave();
    void setPauseVideoandBrainwave();
    static constexpr std::array<float, 11> kTimerSeconds{1, 2, 5, 10, 20, 30, 60, 120, 180, 300, 600};
    static constexpr std::array<int, 8> kAutoSaveMinutes{0, 1, 2, 5, 10, 20, 30, 60};

    // The interval of the grab window's timed saving (timerX, whole seconds).
    void setTimeforAutoSaveImages(float seconds);

    // ======== MIDI, sound, swap, backups, dialogs ========
    void setONMIDIout();
    void setOFFMIDIout();
    void setMIDIInstrument();
    void setSimpleMIDIplay(int n); // setSimpleMIDIplayOFF: (0) .. setSimpleMIDIplay6:
    void offAllSimpleMIDIplayMenu();
    void setStartAllSound();
    void setStopAllSound();
    void setResetSoundBankIndex();
    void setCloseUpdateInfoWindow();
    void setDataSwap();
    void setDataSwapOFF();
    void setselectOpenAction();
    void setselectSaveAction();
    void setBackupFile();
    void browseBackupFile();
    // Answer of the backup-folder panel: 1 OK with the chosen file name.
    void browseCaptureFilePanelDidEnd(int returnCode, const std::string& fileName);
    void setgotoTimePoint();
    void selectsetOKGoToTimePoint();
    void selectsetCancelGoToTimePoint();
    void setMaxBufferTimeOthers();
    void selectsetOKSetMaxBuffer();
    void selectsetCancelSetMaxBuffer();
    void showTheWindow(QWidget* window);

    void nibConnections(platform::appkit::NibConnections& c) override;

    // ======== window openers, preference tabs, screen layouts ========
    // One row per opener: the action, the nib it loads, the flag it sets
    // before loading (null: none) to `value`, and its Window menu title.
    struct WindowOpenerRow {
        const char* action;
        const char* nib;
        const char* flag;
        int value;
        const char* title; // null: not in the Window menu
    };
    static const std::array<WindowOpenerRow, 29>& windowOpeners();
    // The opener of that action (a row above); false when its nib did not load.
    bool showWindowAction(std::string_view action);
    void showNQRawwaveGraph() { showWindowAction("showNQRawwaveGraph"); }
    void showNQ2DBarGarph() { showWindowAction("showNQ2DBarGarph"); }
    void showNQ2DSpectrum() { showWindowAction("showNQ2DSpectrum"); }
    void showFFTPanel() { showWindowAction("showFFTPanel"); }
    // The four audio monitors.
    void startAudioMonitor();
    void startAudioRawwaveMonitor();
    void startAudioBargraphMonitor();
    void startAudioSpectrumMonitor();
    // Loads a window nib with this controller as owner; false when it did not
    // load (after the failure text and a beep unless reportFailure is false).
    // `window`, when given, gets the window opened (null when none was).
    bool loadWindowNib(const char* nib, bool reportFailure = true, QWidget** window = nullptr);

    void closeFrontWindowWave(); // closes the round overlay windows
    void closeFrontWindowWaveB() {}
    void showNQHoverlune();
    void sendBrainRhythmToIphone();
    void sendiPhoneAutoConnection();

    // The preferences window on tab n (0..8; others open like tab 0).
    void showPanelX(int n);
    // Tab n in the preferences window already shown, raised, if there is
    // one, rather than in a second window beside it: a second window's panes
    // would take the shared settings from the first, which then stops
    // following them. A window opens (showPanelX) only when none is shown.
    void showPreferencesPane(int n);
    void showPanel();
    void setControlPanelAction() { showPreferencesPane(1); }
    void setPreSetAction() { showPreferencesPane(2); }
    void setDeviceAction() { showPreferencesPane(3); }
    void setAnalyzeAction() { showPreferencesPane(4); }
    void setDisplayAction() { showPreferencesPane(5); }
    void setInternetAction() { showPreferencesPane(6); }
    void setBrainPeakMIDIAction() { showPreferencesPane(7); }
    void setBrainRhythmAction() { showPreferencesPane(8); }
    // Frame (x, y, width, height) of the preferences window for a tab, with
    // `slot` windows cascaded on a screen `screenHeight` points high.
    static platform::appkit::Rect preferencesFrame(int tab, int slot, int screenHeight);
    void setLoadPreferenceAction();
    void setSavePreferenceAction();

    void closeAllWindow();
    // The seven screen layouts: frames of preferences, raw wave, bar graph,
    // 3D waterfall and BS mix waterfall, in that order.
    struct ScreenLayout {
        const char* action;
        const char* title;
        std::array<platform::appkit::Rect, 5> frames;
        bool waterfallsFirst; // preferences, both waterfalls, raw wave, bar graph
    };
    static const std::array<ScreenLayout, 7>& screenLayouts();
    void showScreenLayout(int layout);
    void showAll1900() { showScreenLayout(0); }
    void showAll1900B() { showScreenLayout(1); }
    void showAll1600() { showScreenLayout(2); }
    void showAll1440() { showScreenLayout(3); }
    void showAll1280() { showScreenLayout(4); }
    void showAll1280B() { showScreenLayout(5); }
    void showAll1024() { showScreenLayout(6); }

    // ---- outlets of the window menus (set by the menus; may be null) ----
    // setControlPanelMenuItem, setPreSetMenuItem .. setBrainRhythmMenuItem (tab 1..8).
    std::array<QAction*, 8> preferenceTabMenuItems{};
    QAction *setDistributeONMenuItem = nullptr, *setDistributeOFFMenuItem = nullptr;
    QAction *setsendBrainRhythmToIphoneMenuItem = nullptr, *setsendIphoneAutoConnectionMenuItem = nullptr;

    // ======== velmstudio's menus, built on this controller ========
    // New menus (owned by parent) whose items call this controller's actions
    // and fill its menu-item outlets.
    QList<QMenu*> buildMenus(QWidget* parent);
    // The Help menu's actions (manual pages, update window).
    HelpMenu helpMenu;

    // ---- menu-item outlets (set by the menus; may be null) ----
    QAction *setNewMenuItem = nullptr, *setRecModeMenuItem = nullptr, *setPlayModeMenuItem = nullptr,
            *setPauseMenuItem = nullptr, *setLoopModeMenuItem = nullptr, *setGoToBeginningMenuItem = nullptr;
    std::array<QAction*, 10> maxTimeMenuItems{};   // setMaxTime3mMenuItem .. setMaxTime24hMenuItem
    QAction *setClear3DWaterFallImageMenuItem = nullptr, *setClear3DWaterFallMixerImageMenuItem = nullptr;
    QAction *setPortONMenuItem = nullptr, *setPortOFFMenuItem = nullptr;
    std::array<QAction*, 11> timerMenuItems{};     // setTimer01MenuItem .. setTimer600MenuItem
    std::array<QAction*, 4> autoSaveSetMenuItems{}; // selection, screen, stop, pause
    std::array<QAction*, 8> autoSaveMenuItems{};   // setAutoSaveOFFMenuItem .. setAutoSaveEvery60minMenuItem
    std::array<QAction*, 7> simpleMIDIplayMenuItems{}; // OFF, 1..6
    QAction *setDataSwapONMenuItem = nullptr, *setDataSwapOFFMenuItem = nullptr;
    QAction* menuItem_New = nullptr;
    // ---- dialog outlets (from the nibs "GoToTimePoint", "SetMaxBuffer", "BackupPath") ----
    QWidget* GoToTimePointWindow = nullptr;
    QLineEdit *GoToTimePointHHField = nullptr, *GoToTimePointMMField = nullptr, *GoToTimePointSSField = nullptr;
    QAbstractButton *setOKGoToTimePoint = nullptr, *setCancelGoToTimePoint = nullptr;
    QWidget* SetMaxBufferWindow = nullptr;
    QLineEdit *SetMaxBufferHHField = nullptr, *SetMaxBufferMMField = nullptr, *SetMaxBufferSSField = nullptr;
    QAbstractButton *setOKSetMaxBuffer = nullptr, *setCancelSetMaxBuffer = nullptr;
    QWidget* BackupPathWindow = nullptr;
    QLineEdit* BackupPathText = nullptr;
    QAbstractButton* setOKBackupPathText = nullptr;

    // ---- neighbours that live elsewhere (default: nothing, or as noted) ----
    // Runs a script; SimpleRunAppleScript when empty.
    static std::function<int(const std::string&)> scriptRunner;
    std::function<void()> clear3DWaterFallHook;            // NQ2DSpectrum initPositionZ
    std::function<void()> redisplayHook;                   // _glView redisplay
    std::function<void(int tab)> openPreferencesTabHook;   // preferences window on a tab
    std::function<void(const std::string&)> loadPreferencesHook; // openDataForAllPreference:
    std::function<bool(const char* nib)> loadWindowNibHook; // "MainMenuTV", "NQDrawerMovie", "NQCopy"
    std::function<void(int)> easyplaySetupHook;            // SetMIDI easyplaySetup:
    std::function<void()> sendMidiBackONHook, sendMidiTemporalyOFFHook, setProgramChangeToAllSetupAHook;
    // The backup-folder panel: the chosen file name, nullopt when cancelled.
    std::function<std::optional<std::string>(const std::string& folder, const std::string& name)> backupSavePanelHook;
    // The real backup-folder save panel.
    std::optional<std::string> runBackupSavePanel(const std::string& folder, const std::string& name);
    // Allocates the store (NQSerialPort initMalloc when empty; tests make it fail).
    std::function<void(long)> initMallocHook;
    // Milliseconds the timed screen grab waits before it captures.
    int timedGrabDelayMs = 10000;

private:
    void serialOutputConnections(platform::appkit::NibConnections& c);
    void publishingConnections(platform::appkit::NibConnections& c);
    void applySerialOutputResets();
    QWidget* serialOutputWindow(QWidget*& window, const char* nib);

    void grabToImageWindow(Capture what);
    void boxPreset(int y, int height);
    int runScript(const std::string& script);
    void startTimedImageSaving(bool windowItem);
    // Loads "MainReducer", the grab window ("Imaging and Save").
    bool openImageWindow();
    QWidget* dialog(QWidget*& window, const char* nib);


    void sinWaveItem(int item, double c);
    void testPowerItem(int item, float microvolts);
};

} // namespace studio
