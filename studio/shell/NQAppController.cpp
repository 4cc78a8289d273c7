/*
 * Holds the shared state of the serial text output and the test signals, runs the one-time
 * start-up of the controller and answers the test-signal menu items. Start-up registers the
 * notification observers first and then applies the serial-output defaults, unless settings came
 * from a file. Each menu action clears its group's check marks, ticks the chosen item and then
 * passes on or stores the value. EEG frequency and amplitude go to the shared NQSerialPort, while
 * the offsets stay in PhaseN and SoundPhaseN.
 */
#include "studio/shell/NQAppController.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "platform/foundation/NotificationCenter.h"
#include "studio/shell/StringHelpers.h"

#include <QAction>

#include <algorithm>
#include <cstdio>

namespace studio {

std::mutex serialOutputMutex;
// 1 before set-up, 2 while init runs, 0 once it has finished.
std::atomic<int> firstTimeInitDeviceX{1};
std::atomic<int> openfromFileOutputPortX{0};
std::atomic<int> SerialOutX{0};
std::atomic<int> SerialOutTimingX{0};
std::atomic<int> OptionOutputFormatX{2};
std::atomic<int> OptionBrainRhythmFormatX{0};
std::atomic<int> OptionOutput64X{0};
std::atomic<int> OptionOutputSendRawdataX{0}, OptionOutputSendCoherenceX{0}, OptionOutputSendLRCoherenceX{0};
std::atomic<int> brainChannelX{0};
std::atomic<int> firstTimesetOptionPortQ{1}, firstTimesetOptionModeQ{1}, firstTimeneedupdateSerialOutNotification{1};


// Static storage starts the integers at 0 and the strings empty. Names, types and sizes must match
// VELM4_DECLARE_SWITCH in the header, so a new per-switch array has to be added to both macros.
#define VELM4_DEFINE_SWITCH(n)                             \
    int BS##n##XA[kSwitchSources];                         \
    int OptionOutputSendBS##n##X[kSwitchSources];          \
    int BS##n##ConditionEX[kSwitchSources];                \
    std::string OptionOutputSendBS##n##Xstr[kSwitchSources];  \
    std::string OptionOutputSendBS##n##EXstr[kSwitchSources]; \
    int OptionOutputSendBS##n##Xint[kSwitchSources];       \
    int BS##n##ConditionX[kSwitchSources];
VELM4_SWITCH_FAMILY(VELM4_DEFINE_SWITCH)
#undef VELM4_DEFINE_SWITCH

std::atomic<int> PhaseN{0};
std::atomic<int> SoundPhaseN{0};

// A const pointer at namespace scope is normally private to its source file; the extern
// declarations in the included header are what let other files link to these names.
const char* const setEndofBufferNotification = "setEndofBufferNotification";
const char* const openMovieAndPlaywithBrainwaveNotification = "openMovieAndPlaywithBrainwaveNotification";
const char* const setDistributeONMenuItemXNotification = "setDistributeONMenuItemXNotification";
const char* const setDistributeOFFMenuItemXNotification = "setDistributeOFFMenuItemXNotification";
const char* const setOptionPortNotification = "setOptionPortNotification";
const char* const setOptionModeNotification = "setOptionModeNotification";
const char* const setDistributeONXNotification = "setDistributeONXNotification";
const char* const setDistributeOFFXNotification = "setDistributeOFFXNotification";

namespace {

// Leaves item number on as the single ticked one; -1 equals no index and so clears the group. The
// index is cast to int so that this comparison with -1 stays signed. Outlets that are null are
// skipped.
void setChecks(QAction* const* items, std::size_t n, int on)
{
    for (std::size_t i = 0; i < n; ++i)
        if (items[i]) {
            // A QAction shows a tick only when it is checkable, so this has to precede setChecked.
            items[i]->setCheckable(true);
            items[i]->setChecked(static_cast<int>(i) == on);
        }
}

template <std::size_t N>
void offAll(const std::array<QAction*, N>& items)
{
    setChecks(items.data(), N, -1);
}

// Adds a tick without clearing the others, so callers run the group's offAll first. An index of
// -1, meaning the value is not in the table, ticks nothing.
template <std::size_t N>
void tick(const std::array<QAction*, N>& items, int item)
{
    if (item >= 0 && static_cast<std::size_t>(item) < N && items[item]) {
        items[item]->setCheckable(true);
        items[item]->setChecked(true);
    }
}

// In the order of sinWaveMenuItems: the setters below use one number for both the item and its
// constant, so the two must be reordered together.
constexpr double kSinWaveConstants[10] = {38.0, 7.65, 3.47, 1.91, 1.365, 1.061, 0.764, 0.5455, 0.382, 0.3184};
// Compares floats exactly, which works when callers pass the table's own literals: 440.0f in
// kSoundFrequencies gives 4, while 441.0f gives -1.
template <class T, std::size_t N>
int indexOf(const std::array<T, N>& table, T v)
{
    for (std::size_t i = 0; i < N; ++i)
        if (table[i] == v)
            return static_cast<int>(i);
    return -1;
}

} // namespace

NQAppController& NQAppController::sharedNQAppController()
{
    // The static's initialiser runs once, even with several threads calling. Nothing reached from
    // init may call this function, because re-entering the initialisation is undefined behaviour.
    // If another instance ran init earlier, that one keeps the observers and this one gets none.
    static NQAppController* shared = &(new NQAppController())->init();
    return *shared;
}

NQAppController& NQAppController::init()
{
    // Once per process, whichever instance comes first.
    int expected = 1;
    // Moving from 1 to 2 in one atomic step lets a single caller through; a second or nested call
    // finds 2 or 0 and returns at once, possibly before the set-up is complete.
    if (!firstTimeInitDeviceX.compare_exchange_strong(expected, 2))
        return *this;

    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    // The callbacks hold this controller's plain address, so they may run only while it is alive.
    center.addObserver(setEndofBufferNotification, [this] { EndofBufferQ(); }, this);
    center.addObserver(openMovieAndPlaywithBrainwaveNotification, [this] { openMovieAndPlaywithBrainwaveQ(); }, this);
    center.addObserver(setDistributeONMenuItemXNotification, [this] { DistributeONMenuItemXQ(); }, this);
    center.addObserver(setDistributeOFFMenuItemXNotification, [this] { DistributeOFFMenuItemXQ(); }, this);
    center.addObserver(setOptionPortNotification, [this] { setOptionPortQ(); }, this);
    center.addObserver(setOptionModeNotification, [this] { setOptionModeQ(); }, this);
    center.addObserver(setDistributeONXNotification, [this] { DistributeONXQ(); }, this);
    center.addObserver(setDistributeOFFXNotification, [this] { DistributeOFFXQ(); }, this);

    // Settings read from a file must not be overwritten by the defaults.
    if (openfromFileOutputPortX.load() == 0)
        applySerialOutputResets();
    firstTimeInitDeviceX = 0;
    return *this;
}

// ---------------------------------------------------------------------------
// EEG test signal.

float NQAppController::sinWaveDivisor(double c, int samplesPerSecond)
{
    // A rate of zero or below counts as 120, which leaves the constant unchanged and avoids a
    // division by zero.
    const double rate = samplesPerSecond > 0 ? static_cast<double>(samplesPerSecond) : 120.0;
    // The constants are meant for 120 samples per second and grow with the rate: 1.91 at 240 gives
    // 1.91 / 0.5 = 3.82.
    return static_cast<float>(c / (120.0 / rate));
}

void NQAppController::sinWaveItem(int item, double c)
{
    offAllSinWaveMenu();
    tick(sinWaveMenuItems, item);
    NQSerialPort::sharedNQSerialPort().sinwaveTest(sinWaveDivisor(c, SampleSpeed.load()), PhaseN.load());
}

void NQAppController::setEyeSinWave() { sinWaveItem(0, kSinWaveConstants[0]); }
void NQAppController::setDeltaSinWave() { sinWaveItem(1, kSinWaveConstants[1]); }
void NQAppController::setThetaSinWave() { sinWaveItem(2, kSinWaveConstants[2]); }
void NQAppController::setAlphaSinWave() { sinWaveItem(3, kSinWaveConstants[3]); }
void NQAppController::setBetaLSinWave() { sinWaveItem(4, kSinWaveConstants[4]); }
void NQAppController::setBetaMSinWave() { sinWaveItem(5, kSinWaveConstants[5]); }
void NQAppController::setBetaHSinWave() { sinWaveItem(6, kSinWaveConstants[6]); }
void NQAppController::setGammaSinWave() { sinWaveItem(7, kSinWaveConstants[7]); }
void NQAppController::setAC50HzSinWave() { sinWaveItem(8, kSinWaveConstants[8]); }
void NQAppController::setAC60HzSinWave() { sinWaveItem(9, kSinWaveConstants[9]); }

// Ticks the amplitude, then either stores it for later or hands it to the port, depending on
// whether a frequency has been set. With none set, 10 microvolts is stored as 61.44.
void NQAppController::testPowerItem(int item, float microvolts)
{
    offAllTestPowerMenu();
    tick(testPowerMenuItems, item);
    auto& store = NQSerialPort::sharedNQSerialPort();
    if (store.frequencyZ.load() == 0.0f) {
        // No wave generated yet: a divisor of 0 would make no wave at all, so
        // keep the amplitude for the first frequency item.
        store.PPvolt = static_cast<float>(static_cast<double>(microvolts) * 6.144);
        return;
    }
    store.sinwaveTestPower(microvolts);
}

void NQAppController::set5microV() { testPowerItem(0, 5.0f); }
void NQAppController::set10microV() { testPowerItem(1, 10.0f); }
void NQAppController::set20microV() { testPowerItem(2, 20.0f); }
void NQAppController::set30microV() { testPowerItem(3, 30.0f); }

void NQAppController::setPhase(int n)
{
    offAllPhaseMenu();
    // kPhases is in menu order, not sorted, so the search must be linear; 45 is found at index 5.
    const auto at = std::find(kPhases.begin(), kPhases.end(), n);
    tick(phaseMenuItems, at == kPhases.end() ? -1 : static_cast<int>(at - kPhases.begin()));
    // Stored even when no menu item matches. No wave is generated here; sinWaveItem passes the
    // offset along when a frequency item is next chosen.
    PhaseN = n;
}

void NQAppController::setSoundSinWave(float hz)
{
    offAllSoundSinWaveMenu();
    tick(soundSinWaveMenuItems, indexOf(kSoundFrequencies, hz));
}

// Changes check marks only; 50.0f ticks item 3, and a level missing from kSoundLevels leaves the
// group cleared.
void NQAppController::setSoundTestPower(float v)
{
    offAllSoundTestPowerMenu();
    tick(soundTestPowerMenuItems, indexOf(kSoundLevels, v));
}

void NQAppController::setSoundPhase(int n)
{
    offAllSoundPhaseMenu();
    const auto at = std::find(kPhases.begin(), kPhases.end(), n);
    tick(soundPhaseMenuItems, at == kPhases.end() ? -1 : static_cast<int>(at - kPhases.begin()));
    SoundPhaseN = n;
}

void NQAppController::offAllSinWaveMenu() { offAll(sinWaveMenuItems); }
void NQAppController::offAllTestPowerMenu() { offAll(testPowerMenuItems); }
void NQAppController::offAllPhaseMenu() { offAll(phaseMenuItems); }
void NQAppController::offAllSoundSinWaveMenu() { offAll(soundSinWaveMenuItems); }
void NQAppController::offAllSoundTestPowerMenu() { offAll(soundTestPowerMenuItems); }
void NQAppController::offAllSoundPhaseMenu() { offAll(soundPhaseMenuItems); }

} // namespace studio
