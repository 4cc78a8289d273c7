// The menu controller: target of velmstudio's main menu and of the serial
// output option windows. It keeps no model of its own; every action works on
// shared variables or other singletons. Its menu items are outlets a nib sets;
// an update of an outlet that is not connected is skipped.
//
// This file holds its one-time set-up (observers, serial-output defaults),
// the serial-output option setters that set-up uses and the test-signal menus.
#pragma once

#include <array>
#include <atomic>
#include <mutex>
#include <string>

class QAction;

namespace studio {

inline constexpr int kSwitchSources = 12; // arrays indexed by data source; 0..9 used

// ---- serial text output (read by the output threads; lock serialOutputMutex
// around the arrays and strings) ----
extern std::mutex serialOutputMutex;
extern std::atomic<int> firstTimeInitDeviceX;    // 1 until the first init
extern std::atomic<int> openfromFileOutputPortX; // settings came from a file
extern std::atomic<int> SerialOutX;
extern std::atomic<int> DelayTimeSendStringX;    // ms after each text sent
extern std::atomic<int> setNewLineCharX;         // line feed after each text sent
extern std::atomic<int> OutportDatabit;          // 0, 1, 2: 6, 7, 8 data bits
extern std::atomic<int> OptionOutputFormatX;
extern std::atomic<int> OptionBrainRhythmFormatX;
extern std::atomic<int> brainChannelX;           // data source being edited

extern float OldPeakSWfftCountV[kSwitchSources], OldPeakSWfftCountF[kSwitchSources];
extern float OldPeakSWcoherenceCountV[kSwitchSources], OldPeakSWcoherenceCountF[kSwitchSources];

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

// ---- test signals ----
extern std::atomic<int> PhaseN;      // EEG test offset in samples
extern std::atomic<int> SoundPhaseN; // sound test phase number

// Names of the notifications the controller observes.
extern const char* const setEndofBufferNotification;
extern const char* const openMovieAndPlaywithBrainwaveNotification;
extern const char* const setDistributeONMenuItemXNotification;
extern const char* const setDistributeOFFMenuItemXNotification;
extern const char* const setOptionPortNotification;
extern const char* const setOptionModeNotification;
extern const char* const setDistributeONXNotification;
extern const char* const setDistributeOFFXNotification;

class NQAppController {
public:
    static NQAppController& sharedNQAppController();
    NQAppController() = default;
    NQAppController(const NQAppController&) = delete;
    NQAppController& operator=(const NQAppController&) = delete;

    // First call in the process: observers and serial-output defaults; later
    // calls (on any instance) do nothing.
    NQAppController& init();
    void timerUpdate() {}

    // ---- observed notifications (filled in by their subsystems) ----
    void EndofBufferQ() {}
    void openMovieAndPlaywithBrainwaveQ() {}
    void DistributeONMenuItemXQ() {}
    void DistributeOFFMenuItemXQ() {}
    void setOptionPortQ() {}
    void setOptionModeQ() {}
    void DistributeONXQ() {}
    void DistributeOFFXQ() {}

    // ---- serial-output options ----
    void setNewLineChar(int v);
    void setSerialOutputON(int n);
    void setOptionOutputData6bit(int n);
    void setOptionOutputData7bit(int n);
    void setOptionOutputData8bit(int n);
    void setOptionOutputFormat3(int n);
    void setOptionBrainRhythmFormat1(int n);
    // setpopupBS0Condition: .. setpopupBS8Condition: (switchNumber 0..8).
    void setpopupBSCondition(int switchNumber, int n);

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
    static constexpr std::array<int, 14> kPhases{0, 50, 60, 80, 30, 45, 70, 90, 135, 180, 225, 270, 315, 360};

private:
    void sinWaveItem(int item, double c);
    void testPowerItem(int item, float microvolts);
};

} // namespace studio
