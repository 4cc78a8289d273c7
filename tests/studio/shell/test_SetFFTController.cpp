/*
 * Checks the FFT settings: how size, window, scaling, gain and averaging choices turn into the
 * globals that the analysis reads. Those globals outlive each test, so every test starts from
 * resetSettings, and the pane tests then run the start-up set-up before the window opens. Some
 * tests call the shared controller without a window, the others click through a real preferences
 * window and compare both the variables and what the controls show.
 */
#include "studio/shell/SetFFTController.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "platform/appkit/Controls.h"
#include "platform/appkit/Nib.h"
#include "studio/analysis/NQ3DSpectrum.h"
#include "studio/analysis/NQFFT.h"
#include "studio/shell/WindowController.h"
#include "tests/studio/analysis/AnalysisTestSupport.h"
#include "PreferencesPaneTest.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QTest>

#include <string>

using namespace studio;
namespace appkit = platform::appkit;

namespace {

// Values at load, before any settings are read.
void resetSettings()
{
    FFTpointX = 1;
    windowSelectX = 3;
    FFTcalculationSelectX = 2;
    FFTpointXZ = 1;
    windowSelectXZ = 3;
    FFTcalculationSelectXZ = 2;
    firstTimeSetWindowSetup = 1;
    setCoherenceLevel = 1;
    setAverageTime = 0;
    setAutoGain = 0;
    fftp = 256;
    // fftp and fftpX describe one size and must agree: 2 to the power of 8 is 256.
    fftpX = 8;
    windSape = 'n';
    studio::testkit::resetAnalysisSettings();
    // Set after the shared reset, so that 120 holds in any case; the resolutions expected below
    // are this rate divided by the size.
    SampleSpeed = 120;
}

// Puts one row into the CH1 history, so that a clear shows.
void advanceHistory()
{
    NQFFT& fft = NQFFT::sharedNQFFT();
    for (int k = 0; k < 128; ++k)
        fft.putcomplexDoubleToBuffer(0, k, 7.0);
    NQ3DSpectrum::sharedNQ3DSpectrum().waven(0, 0, 2, 0); // data source 0 (CH1)
}

// Reads one cell of the CH1 history. It is nonzero after advanceHistory and 0.0 after a clear,
// which is how the tests tell whether a change of settings wiped the histories.
double newestHistoryCell()
{
    return NQ3DSpectrum::sharedNQ3DSpectrum().gridValue(kGridCH1, 0, 5);
}

// Follows firstTimeSetWindowSetup through its states: 1 after the reset, 2 after the start-up
// call, 0 once the pane has been shown. The first showing restores the start-up choice, so a size
// set in between is dropped.
TEST(FFTSettings, StartUpStateAndFirstShowingRestoresIt)
{
    resetSettings();
    SetFFTController* shared = SetFFTController::sharedSetFFTController();
    ::testing::internal::CaptureStdout();
    shared->setWindowSetup(1); // what the start-up sequence sends
    const std::string out = ::testing::internal::GetCapturedStdout();

    EXPECT_EQ(fftp, 256);
    EXPECT_EQ(fftpX, 8);
    EXPECT_EQ(windSape, 'n');
    // This is the scaling 2 base, 1.414213562, times the factor 2 of window 'n'. The second scaler
    // follows in the same way, 0.390625 * 2 = 0.78125.
    EXPECT_DOUBLE_EQ(scalerX, 2.828427124);
    EXPECT_DOUBLE_EQ(scalerY, 0.78125);
    EXPECT_EQ(AverageTime, 1);
    EXPECT_EQ(AutoGain, 1); // the automatic-gain pop-up wins over calculation 0
    EXPECT_EQ(calculationSelectX, 0);
    EXPECT_EQ(firstTimeSetWindowSetup, 2);
    EXPECT_NE(out.find("0.47\n"), std::string::npos) << out; // 120 / 256 Hz

    // A waterfall switches the size before the pane is first shown...
    shared->setFFTpoint(5);
    // Size tags double from 128: tag 1 is 256, and tag 5 is 128 * 32 = 4096.
    EXPECT_EQ(fftp, 4096);
    // ...and the first showing returns to the state of the start-up.
    WindowController::sharedWindowController()->setTabN(4);
    QPointer<QWidget> window = appkit::loadNibNamed("Preferences", nullptr);
    ASSERT_TRUE(window);
    EXPECT_EQ(fftp, 256);
    EXPECT_EQ(firstTimeSetWindowSetup, 0);
    auto* pane = dynamic_cast<SetFFTController*>(window->findChild<QObject*>("SetFFTController"));
    ASSERT_TRUE(pane);
    EXPECT_EQ(appkit::stringValue(window->findChild<QLabel*>("displayHereFrequencyResolution")), "0.46875");
    EXPECT_EQ(appkit::selectedTag(window->findChild<QWidget*>("setFFTpoint")), 1);
    EXPECT_EQ(appkit::selectedTag(window->findChild<QWidget*>("setwindowSelect")), 3);
    window->close();
    // The window is deleted while events are processed, not necessarily inside close, so the test
    // waits until the guarded pointer turns null.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 60000));
}

TEST(FFTSettings, SetterTables)
{
    resetSettings();
    SetFFTController* s = SetFFTController::sharedSetFFTController(); // no controls
    // Both scalers are a base for the scaling times a factor for the window. Window 2 with scaling
    // 2 gives 1.414213562 / 0.54 = 2.618914 and 0.390625 / 0.54 = 0.723380. The last two rows
    // depend on the row before them, since an unknown tag leaves the old letter or the old scalers
    // in place.
    const struct {
        int window, scaling;
        char letter;
        double x, y;
    } scalings[] = {
        {4, 3, 'b', 2.380952380952381, 0.9300595238095238},
        {2, 2, 'm', 2.6189140037037038, 0.7233796296296297},
        {0, 2, 'r', 1.414213562, 0.390625},
        {5, 3, 'r', 1.0, 0.390625},
        {1, 1, 't', 1.0, 0.390625},
        {9, 3, 't', 2.0, 0.78125},   // unknown window tag keeps the letter
        {3, 7, 'n', 2.0, 0.78125},   // unknown scaling tag keeps the scalers
    };
    for (const auto& c : scalings) {
        // The scaling is written straight to its global because setwindowSelect reads it while
        // recomputing the scalers; the tag has to be there before the call.
        FFTcalculationSelectX = c.scaling;
        s->setwindowSelect(c.window);
        EXPECT_EQ(windSape, c.letter) << c.window << "/" << c.scaling;
        EXPECT_DOUBLE_EQ(scalerX, c.x) << c.window << "/" << c.scaling;
        EXPECT_DOUBLE_EQ(scalerY, c.y) << c.window << "/" << c.scaling;
    }

    // Display gain: "Other" and anything outside the table is unity.
    const struct {
        int index;
        float gain;
    } gains[] = {{0, 10.0f}, {4, 1.5f}, {8, 0.1f}, {9, 1.0f}, {-1, 1.0f}, {42, 1.0f}};
    for (const auto& g : gains)
        EXPECT_EQ(SetFFTController::setDisplayGainX(g.index), g.gain) << g.index;
    // The names count gains from 1 and the array from 0, so gain 2 lands in element 1 and gain 3
    // in element 2.
    s->setGain2NumberX(9);
    s->setGain3NumberX(0);
    EXPECT_EQ(displayGainX[1].load(), 1.0f);
    EXPECT_EQ(displayGainX[2].load(), 10.0f);

    // The same index means different things to the two pop-ups. Index 3 gives 10 for both, but
    // index 4 is still an average of 20 while it already switches automatic gain off. Outside its
    // table the average falls back to 1.
    const struct {
        int index, averageTime, autoGain;
    } pops[] = {{0, 1, 1}, {3, 10, 10}, {4, 20, 0}, {6, 64, 0}, {7, 1, 0}, {-1, 1, 0}};
    for (const auto& p : pops) {
        s->setAverageTimeX(p.index);
        s->setAutoGainX(p.index);
        EXPECT_EQ(AverageTime, p.averageTime) << p.index;
        EXPECT_EQ(AutoGain, p.autoGain) << p.index;
    }
    s->setCoherenceLevelX(3);
    EXPECT_EQ(CoherenceLevel, 0.5);
    s->setCoherenceLevelX(7); // "Other" keeps it
    EXPECT_EQ(CoherenceLevel, 0.5);

    // Size tags outside the table keep the size; only tag 2 keeps 512-band mode.
    fftp512Band = 1;
    s->setFFTpoint(2);
    EXPECT_EQ(fftp, 512);
    EXPECT_EQ(fftp512Band, 1);
    s->setFFTpoint(9);
    EXPECT_EQ(fftp, 512);
    EXPECT_EQ(fftp512Band, 0);
    s->setwindowSelect(3);
}

// The pane in a real preferences window, driven through its controls.
class FFTPane : public prefstest::PreferencesPaneTest {
protected:
    // The order mirrors a program start: load values, start-up set-up, then the first showing of
    // tab 4, which picks up the state that the set-up left.
    void SetUp() override
    {
        resetSettings();
        SetFFTController::sharedSetFFTController()->setWindowSetup(1);
        ASSERT_NO_FATAL_FAILURE(openPreferences(4));
        pane = dynamic_cast<SetFFTController*>(window->findChild<QObject*>("SetFFTController"));
        ASSERT_TRUE(pane);
    }
    template <class T>
    T* control(const char* name)
    {
        return controlIn<T>(window, name);
    }
    void click(const char* name) { control<QAbstractButton>(name)->click(); }
    void choose(const char* popup, int index)
    {
        // Setting the index alone does not send activated, so the choice is reported by hand.
        auto* c = control<QComboBox>(popup);
        c->setCurrentIndex(index);
        emit c->activated(index);
    }
    // Reads the tag that the radio group displays, separately from the variable, so that a control
    // left behind after a restore is noticed.
    int shownTag(const char* matrix) { return appkit::selectedTag(control<QWidget>(matrix)); }

    SetFFTController* pane = nullptr;
};

TEST_F(FFTPane, SizeWindowAndScalingChangeTheAnalysis)
{
    advanceHistory();
    // Without a nonzero cell beforehand, the later check for 0.0 would pass even if nothing had
    // been cleared.
    ASSERT_NE(newestHistoryCell(), 0.0);
    fftp512Band = 1;
    click("setFFTpointCell3"); // 1024
    EXPECT_EQ(fftp, 1024);
    EXPECT_EQ(fftpX, 10);
    EXPECT_EQ(fftp512Band, 0);
    EXPECT_EQ(newestHistoryCell(), 0.0); // histories cleared
    EXPECT_TRUE(studio::windowFor(1024));
    // 120 / 1024 is 0.1171875, shown with six significant digits.
    EXPECT_EQ(appkit::stringValue(control<QLabel>("displayHereFrequencyResolution")), "0.117188");

    // The size change emptied the history, so it is filled again; otherwise the check that a new
    // window keeps it would have nothing to find.
    advanceHistory();
    click("setwindowSelectCell4");          // Blackman
    click("setFFTcalculationSelectCell3");  // scaling 3
    EXPECT_EQ(windSape, 'b');
    EXPECT_DOUBLE_EQ(scalerX, 2.380952380952381);
    EXPECT_DOUBLE_EQ(scalerY, 0.9300595238095238);
    EXPECT_NE(newestHistoryCell(), 0.0); // a new window keeps the histories
    EXPECT_TRUE(studio::windowFor(1024));
}

// The choices exist twice: the plain variables are live and change with each click, while those
// ending in XZ hold what was last committed. Set copies live to committed, Cancel copies back and
// applies the result, and the default button rewrites both.
TEST_F(FFTPane, SetCommitsCancelRestoresDefaultRefillsBoth)
{
    click("setFFTpointCell3");
    click("setwindowSelectCell4");
    click("setFFTcalculationSelectCell3");
    click("setButton");
    EXPECT_EQ(FFTpointXZ, 3);
    EXPECT_EQ(windowSelectXZ, 4);
    EXPECT_EQ(FFTcalculationSelectXZ, 3);

    click("setFFTpointCell0");
    click("setwindowSelectCell0");
    click("setFFTcalculationSelectCell1");
    // The click has already taken effect, before any commit. Cancel therefore has to restore the
    // analysis itself, from 128 back to 1024, and not just the radio buttons.
    EXPECT_EQ(fftp, 128);
    click("cancelButton");
    EXPECT_EQ(fftp, 1024);
    EXPECT_EQ(windSape, 'b');
    EXPECT_DOUBLE_EQ(scalerX, 2.380952380952381);
    EXPECT_EQ(FFTpointX, 3);
    EXPECT_EQ(shownTag("setFFTpoint"), 3);
    EXPECT_EQ(shownTag("setwindowSelect"), 4);
    EXPECT_EQ(shownTag("setFFTcalculationSelect"), 3);

    click("setToDefaultButton");
    EXPECT_EQ(fftp, 256);
    EXPECT_EQ(windSape, 'n');
    EXPECT_DOUBLE_EQ(scalerX, 2.828427124);
    EXPECT_DOUBLE_EQ(scalerY, 0.78125);
    EXPECT_EQ(FFTpointX, 1);
    EXPECT_EQ(windowSelectX, 3);
    EXPECT_EQ(FFTcalculationSelectX, 2);
    EXPECT_EQ(FFTpointXZ, 1);
    EXPECT_EQ(windowSelectXZ, 3);
    EXPECT_EQ(FFTcalculationSelectXZ, 2);
    EXPECT_EQ(shownTag("setFFTpoint"), 1);
}

TEST_F(FFTPane, PopupsChecksAndCalculation)
{
    EXPECT_EQ(control<QComboBox>("popupDC")->count(), 12);
    EXPECT_EQ(control<QComboBox>("popupGain1")->currentText(), "X 1.0");
    EXPECT_EQ(control<QComboBox>("popupCoherenceLevel")->currentText(), "0.05");

    choose("popupAverageTime", 7); // "Other"
    EXPECT_EQ(AverageTime, 1);
    // The index is stored as chosen, even though the average derived from it falls back to 1.
    EXPECT_EQ(setAverageTime, 7);
    choose("popupAverageTime", 4);
    EXPECT_EQ(AverageTime, 20);
    choose("popupAutoGain", 4); // "Other": automatic gain off
    EXPECT_EQ(AutoGain, 0);
    // Automatic gain has two writers, this choice and the pop-up, and the last one wins until the
    // next set-up. The pop-up still stands at index 4, which is why setWindowSetup brings the gain
    // back to 0 at the end.
    click("setcalculationSelectCell2"); // automatic gain on, whatever the pop-up says
    EXPECT_EQ(calculationSelectX, 2);
    EXPECT_EQ(AutoGain, 1);

    choose("popupGain1", 0);
    EXPECT_EQ(setGain1Number, 0);
    EXPECT_EQ(displayGainX[0].load(), 10.0f);
    choose("popupGain4", 9); // "Other"
    EXPECT_EQ(displayGainX[3].load(), 1.0f);
    choose("popupDC", 11);
    EXPECT_EQ(setDCNumber, 11);
    choose("popupAC", 3);
    EXPECT_EQ(setACNumber, 3);

    click("setDCcut");
    EXPECT_EQ(DCcutONed, 0);
    click("setLOGpower");
    EXPECT_EQ(LOGpowerONed, 1);
    click("setcalculatePeakSelectCell2");
    EXPECT_EQ(calculatePeakSelectX, 2);

    // The next set-up (a settings load) applies the pop-up's automatic gain again.
    SetFFTController::sharedSetFFTController()->setWindowSetup(0);
    EXPECT_EQ(AutoGain, 0);
}

TEST_F(FFTPane, LivesAsLongAsItsWindow)
{
    QPointer<SetFFTController> alive(pane);
    // initX starts the refresh timer and can be called again after windowWillClose has stopped it.
    // The second call below makes the window close while the timer is running.
    pane->initX();
    EXPECT_TRUE(pane->hasTimer());
    pane->windowWillClose(); // stops the refresh, frees nothing
    EXPECT_FALSE(pane->hasTimer());
    ASSERT_TRUE(alive);
    pane->initX();
    window->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 60000));
    EXPECT_TRUE(alive.isNull()); // went with the window, timer and all
    // Keeps the event loop going a little longer, so that a timer that had outlived the pane would
    // get the chance to fire within this test.
    QTest::qWait(50);
}

} // namespace
