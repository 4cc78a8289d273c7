/*
 * Applies the FFT choices of a preferences pane to the atomics and calls the analysis engine works
 * from, and keeps the pane's controls in step. An action reads a tag, state or index and passes it
 * to a setter; setWindowSetup feeds the stored values back through the same setters. Size, window
 * and scaling depend on one another, so changing one re-runs fftinit, the scaler look-up or both.
 * Those three also have committed copies, which Set fills and Cancel re-applies.
 * firstTimeSetWindowSetup tells setAllSetup whether it still has to apply them.
 */
#include "studio/shell/SetFFTController.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "platform/appkit/Controls.h"
#include "studio/analysis/NQ3DSpectrum.h"
#include "studio/analysis/NQFFT.h"
#include "studio/shell/SubViewController.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace studio {

namespace appkit = platform::appkit;

std::atomic<int> FFTpointX{1};
std::atomic<int> windowSelectX{3};
std::atomic<int> FFTcalculationSelectX{2};
std::atomic<int> FFTpointXZ{1}, windowSelectXZ{3}, FFTcalculationSelectXZ{2};
// Moves through three states: 1 makes setWindowSetup commit the live size, window and scaling and
// go on to 2; 2 makes setAllSetup apply the committed copies and go on to 0; 0 leaves the live
// choices alone.
std::atomic<int> firstTimeSetWindowSetup{1};
std::atomic<int> setCoherenceLevel{1};
std::atomic<int> setAverageTime{0};
std::atomic<int> setAutoGain{0};
std::atomic<double> CoherenceLevel{0.05};

namespace {

constexpr int kDefaultFFTpoint = 1, kDefaultWindow = 3, kDefaultScaling = 2;

const char* const dcItems[] = {"0 Hz",      "0 .. 0.1 Hz", "0 .. 0.5 Hz", "0 .. 1 Hz",
                               "0 .. 2 Hz", "0 .. 3 Hz",   "0 .. 4 Hz",   "0 .. 8 Hz",
                               "0 .. 16 Hz", "0 .. 32 Hz", "0 .. 64 Hz",  "Other"};
const char* const acItems[] = {"50 Hz",       "60 Hz",       "45 .. 65 Hz", "48 .. 52 Hz",
                               "45 .. 55 Hz", "58 .. 62 Hz", "55 .. 65 Hz", "Other"};
const char* const gainItems[] = {"X 10.0", "X 5.0", "X 3.0", "X 2.0", "X 1.5",
                                 "X 1.0",  "X 0.5", "X 0.2", "X 0.1", "Other"};
const char* const coherenceItems[] = {"0.01", "0.05", "0.1", "0.5", "1.0", "2.0", "5.0", "Other"};
const char* const averageTimeItems[] = {"1", "2", "5", "10", "20", "32", "64", "Other"};
const char* const fftAutoGainItems[] = {"Use peak", "Use peak AverageTime 2", "Use peak AverageTime 5",
                                     "Use peak AverageTime 10", "Other"};

// Runs parallel to gainItems without its last title: index 3 is "X 2.0" and gives 2.0. "Other" has
// no entry here and gets its value from the setter.
constexpr float displayGains[] = {10.0f, 5.0f, 3.0f, 2.0f, 1.5f, 1.0f, 0.5f, 0.2f, 0.1f};
constexpr double coherenceLevels[] = {0.01, 0.05, 0.1, 0.5, 1.0, 2.0, 5.0};
constexpr int averageTimes[] = {1, 2, 5, 10, 20, 32, 64};
constexpr int autoGains[] = {1, 2, 5, 10};

// scalerX / scalerY per amplitude-scaling tag and window letter.
struct Scalers {
    double x, y;
};
// Gives the window's column in scalerTable; -1 makes setFFTcalculationSelect leave the scalers
// alone.
int windowColumn(char letter)
{
    switch (letter) {
    case 'r': return 0;
    case 't': return 1;
    case 'm': return 2;
    case 'n': return 3;
    case 'b': return 4;
    default: return -1;
    }
}
// Rows 0 and 1 ignore the window; rows 2 and 3 vary with it. Row 2's x is row 3's times
// 1.414213562, and both rows share y, which is 0.390625 times row 3's x: 0.390625 * 2.0 = 0.78125.
// A new window needs a column in all four rows.
constexpr Scalers scalerTable[4][5] = {
    {{1.414213562, 0.390625}, {1.414213562, 0.390625}, {1.414213562, 0.390625}, {1.414213562, 0.390625},
     {1.414213562, 0.390625}},
    {{1.0, 0.390625}, {1.0, 0.390625}, {1.0, 0.390625}, {1.0, 0.390625}, {1.0, 0.390625}},
    {{1.414213562, 0.390625}, {2.828427124, 0.78125}, {2.6189140037037038, 0.7233796296296297},
     {2.828427124, 0.78125}, {3.3671751476190477, 0.9300595238095238}},
    {{1.0, 0.390625}, {2.0, 0.78125}, {1.8518518518518519, 0.7233796296296297}, {2.0, 0.78125},
     {2.380952380952381, 0.9300595238095238}},
};

} // namespace

void registerSetFFTNibClass()
{
    appkit::registerNibClass("SetFFTController", [](QWidget* parent) -> QObject* { return new SetFFTController(parent); });
}

// The comma expression runs the registration during static initialisation; the bool itself is
// never read.
[[maybe_unused]] static const bool setFFTClassRegistered = (registerSetFFTNibClass(), true);

SetFFTController::SetFFTController(QObject* parent)
    : QObject(parent)
{
}

SetFFTController::~SetFFTController()
{
    std::printf("dealloc\n");
    std::fflush(stdout);
}

SetFFTController* SetFFTController::sharedSetFFTController()
{
    // The language guarantees a single construction even when threads race to the first call. This
    // instance has no parent, so redisplay() does nothing on it.
    static SetFFTController* shared = new SetFFTController;
    return shared;
}

void SetFFTController::nibConnections(appkit::NibConnections& c)
{
    // The strings are the names the nib uses, so they must stay as they are when a member is
    // renamed.
    c.outlet("owner", owner);
    c.outlet("setFFTpoint", setFFTpointMatrix);
    c.outlet("setwindowSelect", setwindowSelectMatrix);
    c.outlet("setFFTcalculationSelect", setFFTcalculationSelectMatrix);
    c.outlet("setcalculationSelect", setcalculationSelectMatrix);
    c.outlet("setcalculatePeakSelect", setcalculatePeakSelectMatrix);
    c.outlet("popupDC", popupDC);
    c.outlet("popupAC", popupAC);
    c.outlet("popupGain1", popupGain1);
    c.outlet("popupGain2", popupGain2);
    c.outlet("popupGain3", popupGain3);
    c.outlet("popupGain4", popupGain4);
    c.outlet("popupCoherenceLevel", popupCoherenceLevel);
    c.outlet("popupAverageTime", popupAverageTime);
    c.outlet("popupAutoGain", popupAutoGain);
    c.outlet("setDCcut", setDCcutBox);
    c.outlet("setACcut", setACcutBox);
    c.outlet("setLOGpower", setLOGpowerBox);
    c.outlet("setOtherFilterSetup", setOtherFilterSetup);
    c.outlet("FrequencyResolutionField", FrequencyResolutionField);
    c.outlet("displayHereFrequencyResolution", displayHereFrequencyResolution);
// #name makes the method name the action name, so renaming one of these methods also changes what
// the nib has to call.
#define ACTION(name) c.action(#name, [this](QObject* s) { name(s); })
    ACTION(FFTpoint); ACTION(windowSelect); ACTION(FFTcalculationSelect); ACTION(calculationSelect);
    ACTION(calculatePeakSelect); ACTION(DCcut); ACTION(ACcut); ACTION(LOGpower);
    ACTION(selectDC); ACTION(selectAC); ACTION(selectGain1); ACTION(selectGain2); ACTION(selectGain3);
    ACTION(selectGain4); ACTION(selectCoherenceLevel); ACTION(selectAverageTime); ACTION(selectAutoGain);
    ACTION(OtherFilterSetup); ACTION(Set); ACTION(Cancel); ACTION(SetToDefault);
#undef ACTION
}

void SetFFTController::awakeFromNib()
{
    setAllSetup();
}

void SetFFTController::redisplay()
{
    if (auto* view = qobject_cast<QWidget*>(parent()))
        view->update();
}

// ---- radio matrices ----------------------------------------------------------

void SetFFTController::setFFTpoint(int tag)
{
    // The size is a power of two chosen by tag: 0 gives 128 points, 2 gives 512 and 6 gives 8192.
    // A tag outside 0..6 leaves fftpX and fftp as they were.
    FFTpointX = tag;
    appkit::selectCellWithTag(setFFTpointMatrix, tag);
    if (tag >= 0 && tag <= 6) {
        fftpX = 7 + tag;
        fftp = 1 << (7 + tag);
    }
    // Only the 512-band display (which asks for tag 2) keeps its mode.
    if (tag != 2)
        fftp512Band = 0;
    // The new size must be stored by now: fftinit takes the exponent fftpX, and the resolution
    // field divides by fftp.
    NQFFT::fftinit(fftpX.load(), windSape.load());
    setFrequencyResolutionField();
    // Histories of another FFT size mean nothing any more.
    NQ3DSpectrum::sharedNQ3DSpectrum().initPosition();
}

void SetFFTController::setwindowSelect(int tag)
{
    // The tag becomes the letter that fftinit and windowColumn take. Tag 3 gives 'n', and tag 5
    // gives the same 'r' as tag 0; other tags keep the previous letter.
    windowSelectX = tag;
    appkit::selectCellWithTag(setwindowSelectMatrix, tag);
    static constexpr char letters[] = {'r', 't', 'm', 'n', 'b', 'r'};
    if (tag >= 0 && tag <= 5)
        windSape = letters[tag];
    // The scalers depend on the window too, so the current scaling is looked up again once
    // windSape has its new letter.
    setFFTcalculationSelect(FFTcalculationSelectX.load());
    NQFFT::fftinit(fftpX.load(), windSape.load());
}

void SetFFTController::setFFTcalculationSelect(int tag)
{
    FFTcalculationSelectX = tag;
    appkit::selectCellWithTag(setFFTcalculationSelectMatrix, tag);
    // Scaling tag 2 with window 'n' reads row 2, column 3: scalerX 2.828427124 and scalerY
    // 0.78125. An unknown letter or tag keeps the previous pair.
    const int column = windowColumn(windSape.load());
    if (tag < 0 || tag > 3 || column < 0)
        return;
    scalerX = scalerTable[tag][column].x;
    scalerY = scalerTable[tag][column].y;
}

void SetFFTController::setcalculationSelect(int tag)
{
    appkit::selectCellWithTag(setcalculationSelectMatrix, tag);
    if (tag < 0 || tag > 2)
        return;
    // AutoGain follows from the tag, 1 for tag 2 and 0 otherwise, so this replaces what
    // setAutoGainX stored before.
    calculationSelectX = tag;
    AutoGain = tag == 2 ? 1 : 0;
}

void SetFFTController::setcalculatePeakSelect(int tag)
{
    appkit::selectCellWithTag(setcalculatePeakSelectMatrix, tag);
    if (tag >= 0 && tag <= 2)
        calculatePeakSelectX = tag;
}

// ---- check boxes -------------------------------------------------------------

void SetFFTController::setDCcut(int v)
{
    appkit::setIntegerValue(setDCcutBox, v);
    DCcutONed = v;
    redisplay();
}

void SetFFTController::setACcut(int v)
{
    appkit::setIntegerValue(setACcutBox, v);
    ACcutONed = v;
    redisplay();
}

void SetFFTController::setLOGpower(int v)
{
    appkit::setIntegerValue(setLOGpowerBox, v);
    LOGpowerONed = v;
    redisplay();
}

// ---- pop-up values -----------------------------------------------------------

void SetFFTController::setDCNumberX(int index)
{
    setDCNumber = index;
}

void SetFFTController::setACNumberX(int index)
{
    setACNumber = index;
}

void SetFFTController::setGain1NumberX(int index)
{
    // Stored first, because DisplayGain() reads the stored indexes of the four channels and takes
    // no argument.
    setGain1Number = index;
    DisplayGain();
}

void SetFFTController::setGain2NumberX(int index)
{
    setGain2Number = index;
    DisplayGain();
}

void SetFFTController::setGain3NumberX(int index)
{
    setGain3Number = index;
    DisplayGain();
}

void SetFFTController::setGain4NumberX(int index)
{
    setGain4Number = index;
    DisplayGain();
}

void SetFFTController::DisplayGain()
{
    // Indexes 5, 3, 9 and 0 give the gains 1.0, 2.0, 1.0 and 10.0.
    const int indexes[4] = {setGain1Number.load(), setGain2Number.load(), setGain3Number.load(),
                            setGain4Number.load()};
    for (int c = 0; c < 4; ++c)
        displayGainX[c] = setDisplayGainX(indexes[c]);
}

float SetFFTController::setDisplayGainX(int index)
{
    // "Other" and anything else: unity, as the input gain of the analysis.
    return index >= 0 && index <= 8 ? displayGains[index] : 1.0f;
}

void SetFFTController::setCoherenceLevelX(int index)
{
    // "Other" is index 7 and keeps the level already set, unlike the average time, which drops to
    // 1, and the automatic gain, which drops to 0.
    if (index >= 0 && index <= 6)
        CoherenceLevel = coherenceLevels[index];
}

void SetFFTController::setAverageTimeX(int index)
{
    AverageTime = index >= 0 && index <= 6 ? averageTimes[index] : 1;
}

void SetFFTController::setAutoGainX(int index)
{
    AutoGain = index >= 0 && index <= 3 ? autoGains[index] : 0;
}

void SetFFTController::setFrequencyResolutionField()
{
    // Width of one FFT bin. With SampleSpeed 120 and fftp 256 it is 0.46875, printed as 0.47; an
    // integer division would give 0 here.
    const float resolution = float(SampleSpeed.load()) / float(fftp.load());
    appkit::setFloatValue(displayHereFrequencyResolution, resolution);
    // This method runs again on each size change, so a validator is added just to a field that has
    // none. The field is its parent and frees it.
    if (FrequencyResolutionField && !FrequencyResolutionField->validator()) {
        auto* validator = new QDoubleValidator(0.0, 9.999, 3, FrequencyResolutionField);
        // The C locale makes the decimal sign a point whatever the system language, and standard
        // notation refuses input such as 1e-1.
        validator->setLocale(QLocale::c());
        validator->setNotation(QDoubleValidator::StandardNotation);
        FrequencyResolutionField->setValidator(validator);
    }
    redisplay();
    std::printf("%02.2f\n", resolution);
    std::fflush(stdout);
}

// ---- set-up ------------------------------------------------------------------

void SetFFTController::setWindowSetup(int mode)
{
    // Pushes the stored values back through their setters, which brings derived values such as
    // displayGainX and CoherenceLevel, and the controls, in line with them.
    firstTimeSetWindowSetup = mode;
    setDCcut(DCcutONed.load());
    setACcut(ACcutONed.load());
    setDCNumberX(setDCNumber.load());
    setACNumberX(setACNumber.load());
    setCoherenceLevelX(setCoherenceLevel.load());
    setGain1NumberX(setGain1Number.load());
    setGain2NumberX(setGain2Number.load());
    setGain3NumberX(setGain3Number.load());
    setGain4NumberX(setGain4Number.load());
    setcalculationSelect(calculationSelectX.load());
    setcalculatePeakSelect(calculatePeakSelectX.load());
    setAverageTimeX(setAverageTime.load());
    setAutoGainX(setAutoGain.load()); // overrides the AutoGain of the calculation choice
    setLOGpower(LOGpowerONed.load());
    if (mode == 1) {
        FFTpointXZ = FFTpointX.load();
        windowSelectXZ = windowSelectX.load();
        FFTcalculationSelectXZ = FFTcalculationSelectX.load();
        firstTimeSetWindowSetup = 2;
    }
    // The size setter also clears fftp512Band for tags other than 2 and calls initPosition(), so a
    // full set-up does both even when no value has changed.
    setFFTpoint(FFTpointX.load());
    setwindowSelect(windowSelectX.load());
    setFFTcalculationSelect(FFTcalculationSelectX.load());
    setFrequencyResolutionField();
    redisplay();
}

void SetFFTController::setAllSetup()
{
    appkit::fillPopup(popupDC, dcItems, setDCNumber.load());
    appkit::fillPopup(popupAC, acItems, setACNumber.load());
    appkit::fillPopup(popupGain1, gainItems, setGain1Number.load());
    appkit::fillPopup(popupGain2, gainItems, setGain2Number.load());
    appkit::fillPopup(popupGain3, gainItems, setGain3Number.load());
    appkit::fillPopup(popupGain4, gainItems, setGain4Number.load());
    appkit::fillPopup(popupCoherenceLevel, coherenceItems, setCoherenceLevel.load());
    setCoherenceLevelX(setCoherenceLevel.load());
    appkit::fillPopup(popupAverageTime, averageTimeItems, setAverageTime.load());
    appkit::fillPopup(popupAutoGain, fftAutoGainItems, setAutoGain.load());

    // The current state is passed as the mode. From 1, setWindowSetup commits the live values and
    // leaves 2, so the block below runs in the same call. From 2, left by an earlier
    // setWindowSetup(1), the committed copies win over the live values. From 0 the block is
    // skipped.
    setWindowSetup(firstTimeSetWindowSetup.load());
    if (firstTimeSetWindowSetup.load() == 2) {
        // First showing after a start-up or a settings load: back to the
        // size, window and scaling of that moment.
        setFFTpoint(FFTpointXZ.load());
        setwindowSelect(windowSelectXZ.load());
        setFFTcalculationSelect(FFTcalculationSelectXZ.load());
        firstTimeSetWindowSetup = 0;
    }
}

void SetFFTController::setFFTpointN()
{
    // The reverse of setFFTpoint: finds the tag whose size equals fftp, so 1024 = 1 << (7 + 3)
    // gives tag 3. A size that matches none falls back to tag 2 and thereby becomes 512.
    int tag = 2;
    for (int t = 0; t <= 6; ++t)
        if (fftp.load() == (1 << (7 + t)))
            tag = t;
    setFFTpoint(tag);
}

// ---- actions -----------------------------------------------------------------

void SetFFTController::FFTpoint(QObject* sender)
{
    setFFTpoint(appkit::selectedTag(sender));
}

void SetFFTController::windowSelect(QObject* sender)
{
    setwindowSelect(appkit::selectedTag(sender));
}

void SetFFTController::FFTcalculationSelect(QObject* sender)
{
    setFFTcalculationSelect(appkit::selectedTag(sender));
}

void SetFFTController::calculationSelect(QObject* sender)
{
    setcalculationSelect(appkit::selectedTag(sender));
}

void SetFFTController::calculatePeakSelect(QObject* sender)
{
    setcalculatePeakSelect(appkit::selectedTag(sender));
}

void SetFFTController::DCcut(QObject* sender)
{
    setDCcut(appkit::integerValue(sender));
}

void SetFFTController::ACcut(QObject* sender)
{
    setACcut(appkit::integerValue(sender));
}

void SetFFTController::LOGpower(QObject* sender)
{
    setLOGpower(appkit::integerValue(sender));
}

void SetFFTController::selectDC(QObject*)
{
    setDCNumber = appkit::indexOfSelectedItem(popupDC);
    setDCNumberX(setDCNumber.load());
    redisplay();
}

void SetFFTController::selectAC(QObject*)
{
    setACNumber = appkit::indexOfSelectedItem(popupAC);
    setACNumberX(setACNumber.load());
    redisplay();
}

void SetFFTController::selectGain1(QObject*)
{
    setGain1NumberX(appkit::indexOfSelectedItem(popupGain1));
    redisplay();
}

void SetFFTController::selectGain2(QObject*)
{
    setGain2NumberX(appkit::indexOfSelectedItem(popupGain2));
    redisplay();
}

void SetFFTController::selectGain3(QObject*)
{
    setGain3NumberX(appkit::indexOfSelectedItem(popupGain3));
    redisplay();
}

void SetFFTController::selectGain4(QObject*)
{
    setGain4NumberX(appkit::indexOfSelectedItem(popupGain4));
    redisplay();
}

void SetFFTController::selectCoherenceLevel(QObject*)
{
    // The index is stored here because setCoherenceLevelX keeps just the level derived from it;
    // otherwise the next set-up would return to the older choice.
    setCoherenceLevel = appkit::indexOfSelectedItem(popupCoherenceLevel);
    setCoherenceLevelX(setCoherenceLevel.load());
    redisplay();
}

void SetFFTController::selectAverageTime(QObject*)
{
    setAverageTime = appkit::indexOfSelectedItem(popupAverageTime);
    setAverageTimeX(setAverageTime.load());
    redisplay();
}

void SetFFTController::selectAutoGain(QObject*)
{
    setAutoGain = appkit::indexOfSelectedItem(popupAutoGain);
    setAutoGainX(setAutoGain.load());
    redisplay();
}

void SetFFTController::Set(QObject*)
{
    // The engine already runs with the live values, so nothing is applied; Cancel now returns to
    // these.
    FFTpointXZ = FFTpointX.load();
    windowSelectXZ = windowSelectX.load();
    FFTcalculationSelectXZ = FFTcalculationSelectX.load();
}

void SetFFTController::Cancel(QObject*)
{
    // Stored ahead of its own setter because setwindowSelect looks the scalers up with
    // FFTcalculationSelectX; otherwise the restored window would first be paired with the scaling
    // being dropped. Cuts, gains and the other pop-ups have no committed copies and stay as they
    // are.
    FFTcalculationSelectX = FFTcalculationSelectXZ.load();
    setFFTpoint(FFTpointXZ.load());
    setwindowSelect(windowSelectXZ.load());
    setFFTcalculationSelect(FFTcalculationSelectXZ.load());
    redisplay();
}

void SetFFTController::SetToDefault(QObject*)
{
    // Overwriting the committed copies lets Cancel() do the applying, and a later Cancel comes
    // back to these defaults too.
    FFTpointXZ = kDefaultFFTpoint;
    windowSelectXZ = kDefaultWindow;
    FFTcalculationSelectXZ = kDefaultScaling;
    Cancel();
}

// ---- refresh timer -----------------------------------------------------------

void SetFFTController::initX()
{
    // A second call keeps the running timer.
    if (timer)
        return;
    timer = new QTimer(this); // stops and goes with the pane
    timer->setInterval(2000);
    QObject::connect(timer, &QTimer::timeout, this, [this] { timerUpdate(); });
    timer->start();
}

void SetFFTController::timerUpdate()
{
    // Refills the pop-ups from the stored indexes, so changes made through the shared instance
    // show up in this pane.
    setAllSetup();
    std::printf("timerUpdate\n");
    std::fflush(stdout);
}

void SetFFTController::windowWillClose()
{
    // The null pointer makes hasTimer() false and lets initX() start a fresh timer.
    if (timer) {
        timer->stop();
        delete timer;
        timer = nullptr;
    }
}

void SetFFTController::windowDidUpdate()
{
    std::printf("windowDidUpdate\n");
    std::fflush(stdout);
}

} // namespace studio
