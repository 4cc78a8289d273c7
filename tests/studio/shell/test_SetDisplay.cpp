/*
 * Checks that the Display tab and the setters of SetDisplay keep the global display variables in
 * step with what the controls show. The variables and the window alpha links are shared by the
 * whole process, so each test begins by putting them back to their load values, through the
 * fixture's SetUp or by a direct call. A pane test then opens the preferences window, works a
 * control as a user would, and reads back the variable, the other controls or a callback. Tests
 * without a pane call the setters or build graph views directly.
 */
#include "studio/shell/SetDisplay.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "platform/appkit/ColorWell.h"
#include "platform/appkit/Controls.h"
#include "platform/foundation/NotificationCenter.h"
#include "studio/analysis/NQFFT.h"
#include "studio/graphs/NQ2DBarGraphView.h"
#include "studio/graphs/NQRawwaveGraphView.h"
#include "studio/graphs/NQRoundController.h"
#include "studio/graphs/NQRoundCustomView.h"
#include "studio/graphs/NQRoundCustomWindow.h"
#include "studio/shell/SubViewController.h"
#include "studio/shell/TextFormattingView.h"
#include "studio/shell/WindowController.h"
#include "studio/waterfall/NQ2DSpectrumDecorations.h"
#include "PreferencesPaneTest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>
#include <string>
#include <vector>

using namespace studio;
namespace appkit = platform::appkit;

namespace {

// Values at load, before any settings are read.
void resetDisplayVariables()
{
    DrawBothside = Draw2DBothside = 1;
    rawwaveWindowing = autoGainRawData = 0;
    ShowGrid2DBarX = 1;
    ShowPeakHoldX = PeakHoldSizeX = UsePeakHoldColorX = 0;
    ShowText = 1;
    ShowPeakLine = 0;
    ShowHorizontalLine = ShowTextBSMix = 1;
    AlwaysUpdateBSX = showQTFront = 0;
    setGridSize2DBarNumberX = 0;
    GridSize2DBarX = 20;
    setPeakHoldSize2DBarX = 0;
    PeakHoldSize2DBarX = 10.0;
    setAutoGainRawwaveX = AutoGainRawwaveX = 0;
    setPeakHoldModeX = 0;
    PeakHoldModeX = 1;
    setPeakSizeX = setBSPeakSizeX = 0;
    setPeakWFSizeX = 2;
    setPeakModeX = 0;
    setBSPeakModeX = 1;
    setPeakWFModeX = setFqTextModeX = setBSFqTextModeX = 0;
    setHorizontalLineModeX = 1;
    ColorGainSliderX = ColorGainBSMixSliderX = 1.88f;
    ColorOffsetSliderX = ColorOffsetBSMixSliderX = 35.0f;
    setColorGainAnimationX = setColorOffsetAnimationX = setColorGainBSMixAnimationX = setColorOffsetBSMixAnimationX = 0;
    setTopMaterialX = 2;
    set2DMaterialX = setMaterialX = 3;
    setBSTopMaterialX = 2;
    setBSMaterialX = 3;
    setPeakWFMaterialX = 2;
    // The fourth component is zeroed as well, so the 1.0 that a colour well later stores there can
    // be told from a leftover.
    for (int i = 0; i < 4; ++i)
        PeakHoldColorX[i] = GridColorX[i] = GridColorY[i] = 0;
    WindowMode = 0;
    windowAlphaLinks() = {};
}

// The pane inside a real preferences window, on its Display tab.
class DisplayPane : public prefstest::PreferencesPaneTest {
protected:
    void SetUp() override
    {
        // The reset has to come before prepare, because a derived fixture overwrites some of these
        // values there; the other way round its settings would be lost.
        resetDisplayVariables();
        prepare();
    }
    // Runs between the reset and the test body. It is empty here, so tests on this fixture call
    // openPane themselves and can put callbacks in place first, as the alpha test does.
    virtual void prepare() {}
    void openPane()
    {
        // A fatal assertion inside a helper returns from that helper alone. The wrapper makes
        // openPane stop too, before it uses a controller that may not have been set up. The same
        // index, 5, picks the tab and then its view.
        ASSERT_NO_FATAL_FAILURE(openPreferences(5));
        pane = dynamic_cast<SetDisplay*>(controller->paneView(5));
        ASSERT_TRUE(pane);
    }
    void TearDown() override
    {
        PreferencesPaneTest::TearDown();
        // The links may capture local variables of the test that has just ended, so none is left
        // behind for later code to call.
        windowAlphaLinks() = {};
    }
    // Looks a control up by name inside the pane, so openPane must have run before the first call.
    template <class T>
    T* control(const char* name)
    {
        return controlIn<T>(pane, name);
    }
    void type(const char* field, const char* text)
    {
        // QLineEdit::setText does not send editingFinished, so without the explicit signal the
        // text would change and the pane would never act on it.
        auto* e = control<QLineEdit>(field);
        e->setText(text);
        emit e->editingFinished(); // what Return in the field sends
    }
    void choose(const char* popup, int index)
    {
        // Changing the index from code does not send activated, which Qt keeps for a choice made
        // by the user. Both steps are needed: the first makes the pop-up show the item, the second
        // reports the choice.
        auto* c = control<QComboBox>(popup);
        c->setCurrentIndex(index);
        emit c->activated(index);
    }

    // Null until openPane has found the view. The tests that use it rely on openPane having
    // succeeded.
    SetDisplay* pane = nullptr;
};

// Puts settings in place as if a preferences file had been read, then opens the pane, all inside
// SetUp. The test body therefore sees only the result of building the pane and must not call
// openPane again.
class BuiltFromRestoredSettings : public DisplayPane {
    void prepare() override
    {
        // Pairs as a preferences file holds them: a file saved before the
        // pane was ever built keeps the initial derived values beside
        // index 0 (hold mode 1, automatic gain 0).
        setPeakHoldModeX = 0;
        PeakHoldModeX = 1;
        setPeakHoldSize2DBarX = 9; // only a restored setting can hold this
        PeakHoldSize2DBarX = 3.0;
        // Index 3 stands for a grid size of 2, so the 7 beside it is a stale derived value that
        // building the pane has to replace.
        setGridSize2DBarNumberX = 3;
        GridSize2DBarX = 7;
        setAutoGainRawwaveX = 5;
        AutoGainRawwaveX = 0;
        setTopMaterialX = 7;
        // The 2D material keeps two values: the chosen index here and the material derived from it
        // in setMaterialX. Index 13 derives material 1, so the 3 on the next line must not survive
        // the opening of the pane.
        set2DMaterialX = 13;
        setMaterialX = 3;
        setColorOffsetAnimationX = 2;
        ShowPeakLine = 1;
        setBSPeakModeX = 3;
        PeakHoldColorX[0] = 0.5f;
        // The pane asks this link for the movie window's present alpha while it is built, so the
        // link has to be in place before openPane; the field then reads 0.25.
        windowAlphaLinks().movieAlpha = [] { return 0.25f; };
        openPane();
    }
};

// Building the pane shows what was loaded, and the values derived from
// its pop-ups follow what they show: the windows draw with what the pane says.
TEST_F(BuiltFromRestoredSettings, ShowsRestoredValuesAndDerivesFromThem)
{
    // The restored pair was index 0 with mode 1. The index wins, and the mode becomes the 0 that
    // item 0 stands for.
    EXPECT_EQ(PeakHoldModeX, 0);         // "peak real time"
    EXPECT_EQ(PeakHoldSize2DBarX, 2.0);  // index 9: no such item
    EXPECT_EQ(GridSize2DBarX, 2);        // "Other"
    // The setter knows more indexes than the pop-up has items: 5 still derives a gain of 32,
    // although the pop-up can show no selection for it.
    EXPECT_EQ(AutoGainRawwaveX, 32);     // index 5
    EXPECT_EQ(setMaterialX, 1); // index 13, "other"
    EXPECT_EQ(set2DMaterialX, 13);
    EXPECT_EQ(PeakHoldColorX[0], 0.5f); // a new pane holds no colour to put in its place
    EXPECT_EQ(control<QComboBox>("popupPeakHoldMode")->currentIndex(), 0);
    EXPECT_EQ(control<QComboBox>("popupAutoGainRawwave")->currentIndex(), -1); // index 5: no such item

    EXPECT_EQ(appkit::integerValue(control<QAbstractButton>("setShowPeakLine")), 1);
    EXPECT_EQ(appkit::selectedTag(control<QWidget>("setBSPeakMode")), 3);
    auto* top = control<QComboBox>("popupTopMaterial");
    EXPECT_EQ(top->count(), 14);
    EXPECT_EQ(top->currentText(), "7: colored ambient, dif, spec reflection, Hshin");
    EXPECT_EQ(control<QComboBox>("popupMaterial")->currentText(), "other");
    EXPECT_EQ(control<QComboBox>("popupPeakHoldSize2DBar")->currentIndex(), -1); // index 9: no such item
    EXPECT_EQ(control<QComboBox>("popupColorOffsetAnimation")->currentText(), "Color Animation: 0..100");
    EXPECT_EQ(control<QComboBox>("popupPeakHoldMode")->itemText(4), "10 peak average");
    EXPECT_EQ(pane->AlphaQTMovieField()->text(), "0.25");
    EXPECT_EQ(pane->ColorGainField()->text(), "1.88");
    EXPECT_FLOAT_EQ(appkit::floatValue(control<QAbstractSlider>("setColorOffsetSlider")), 35.0f);
}

// In a fresh run the values at load do not match the pop-ups' first items
// (hold mode 1, automatic gain 0): building the pane makes the windows draw
// with what it shows.
TEST_F(DisplayPane, AFreshPaneDrawsWithWhatItShows)
{
    // Two derived values have to move here, the hold mode from 1 to 0 and the automatic gain from
    // 0 to 1. Grid size 20 and hold size 10 already agree with their first items and must stay.
    ASSERT_NO_FATAL_FAILURE(openPane());
    EXPECT_EQ(control<QComboBox>("popupPeakHoldMode")->currentText(), "peak real time");
    EXPECT_EQ(PeakHoldModeX, 0);
    EXPECT_EQ(control<QComboBox>("popupAutoGainRawwave")->currentText(), "use raw wave peak");
    EXPECT_EQ(AutoGainRawwaveX, 1);
    EXPECT_EQ(control<QComboBox>("popupGridSize2DBar")->currentText(), "X 20");
    EXPECT_EQ(GridSize2DBarX, 20);
    EXPECT_EQ(control<QComboBox>("popupPeakHoldSize2DBar")->currentText(), "10");
    EXPECT_EQ(PeakHoldSize2DBarX, 10.0);
}

TEST(DisplaySetters, PopupIndexesMapToTheirValues)
{
    resetDisplayVariables();
    SetDisplay* s = SetDisplay::sharedSetDisplay(); // no controls: variable writes only
    // One row gives an index and what each setter must make of it. Row order matters for peakSize:
    // that setter takes 0 to 3 and ignores the rest, so every row after index 3 still expects 3.
    // The other columns are computed afresh, with a fallback outside their tables: grid 2,
    // automatic gain 0, hold mode 0, material 3. Index 13 is a material choice of its own and
    // gives 1.
    const struct {
        int index, grid, autoGain, holdMode, peakSize, material;
    } cases[] = {
        {0, 20, 1, 0, 0, 1}, {1, 10, 2, 1, 1, 1}, {2, 5, 5, 2, 2, 2},  {3, 2, 10, 5, 3, 3},
        {4, 2, 20, 10, 3, 4}, {5, 2, 32, 0, 3, 5}, {6, 2, 64, 0, 3, 6}, {12, 2, 0, 0, 3, 12},
        {13, 2, 0, 0, 3, 1}, {-1, 2, 0, 0, 3, 3}, {14, 2, 0, 0, 3, 3},
    };
    for (const auto& c : cases) {
        s->setGridSize2DBar(c.index);
        s->setAutoGainRawwave(c.index);
        s->setPeakHoldMode(c.index);
        s->setPeakSize(c.index);
        s->set2DMaterial(c.index);
        s->setBSMaterial(c.index);
        EXPECT_EQ(GridSize2DBarX, c.grid) << c.index;
        EXPECT_EQ(setGridSize2DBarNumberX, c.index);
        EXPECT_EQ(AutoGainRawwaveX, c.autoGain) << c.index;
        EXPECT_EQ(PeakHoldModeX, c.holdMode) << c.index;
        EXPECT_EQ(setPeakSizeX, c.peakSize) << c.index;
        EXPECT_EQ(setMaterialX, c.material) << c.index;
        // The 2D setter stores the raw index here, even -1 or 14, and puts the derived material in
        // setMaterialX. The BS setter has no such pair: setBSMaterialX receives the derived
        // material itself.
        EXPECT_EQ(set2DMaterialX, c.index);
        EXPECT_EQ(setBSMaterialX, c.material) << c.index;
    }

    // The rows build on each other. Index 6 appears twice, after 5 and after 9, and must leave 1.0
    // the first time and 2.0 the second, which shows that it keeps the size instead of setting a
    // fixed one. Indexes outside the table, 9 and -1, give 2.0.
    const struct {
        int index;
        double size;
    } holdSizes[] = {{0, 10.0}, {3, 4.0}, {5, 1.0}, {6, 1.0}, {9, 2.0}, {6, 2.0}, {-1, 2.0}};
    for (const auto& c : holdSizes) {
        s->setPeakHoldSize2DBar(c.index); // 6 ("Other") keeps the size
        EXPECT_EQ(PeakHoldSize2DBarX, c.size) << c.index;
    }

    s->setPeakMode(2);
    s->setPeakMode(4); // tags other than 0..3 change nothing
    EXPECT_EQ(setPeakModeX, 2);

}

// A graph view made after a load (the windows a preferences file reopens)
// leaves the loaded grid switch and peak-hold colour as they are.
TEST(DisplaySetters, NewGraphViewsKeepLoadedSettings)
{
    resetDisplayVariables();
    ShowGrid2DBarX = 0;
    const float hold[4] = {0.7f, 0.1f, 0.2f, 1.0f};
    std::copy(hold, hold + 4, PeakHoldColorX);
    // The views are constructed after the values are set, since it is their constructors that must
    // leave the globals alone.
    NQ2DBarGraphView bar;
    NQRawwaveGraphView raw;
    EXPECT_EQ(ShowGrid2DBarX, 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(PeakHoldColorX[i], hold[i]) << i;
}

// Covers one control of each kind: check box, radio button, pop-up and colour well. Check boxes
// toggle from the load values, so ShowPeakHoldX goes from 0 to 1 while DrawBothside goes from 1 to
// 0.
TEST_F(DisplayPane, ControlsStoreTheirVariables)
{
    openPane();
    control<QAbstractButton>("setShowPeakHold")->click();
    EXPECT_EQ(ShowPeakHoldX, 1);
    control<QAbstractButton>("setDrawBothside")->click();
    EXPECT_EQ(DrawBothside, 0);

    control<QRadioButton>("setHorizontalLineModeCell3")->click();
    EXPECT_EQ(setHorizontalLineModeX, 3);

    choose("popupPeakHoldMode", 3);
    EXPECT_EQ(setPeakHoldModeX, 3);
    EXPECT_EQ(PeakHoldModeX, 5);
    choose("popupGridSize2DBar", 3); // "Other"
    EXPECT_EQ(GridSize2DBarX, 2);
    // The size is read first because the expected result is no change: index 6 has no size of its
    // own.
    const double before = PeakHoldSize2DBarX;
    choose("popupPeakHoldSize2DBar", 6);
    EXPECT_EQ(PeakHoldSize2DBarX, before);
    choose("popupTopMaterial", 0); // "0: Regular" stores material 1
    EXPECT_EQ(setTopMaterialX, 1);

    auto* well = control<appkit::ColorWell>("peakHoldColorWell");
    well->setColor(QColor::fromRgbF(0.25f, 0.5f, 0.75f, 1.0f));
    emit well->colorChanged(well->color());
    // A channel is held as a whole number out of 65535. 0.25 becomes 16384, which reads back as
    // about 0.250004, so an exact comparison would fail.
    EXPECT_NEAR(PeakHoldColorX[0], 0.25f, 1e-4f); // 16-bit colour channels
    EXPECT_NEAR(PeakHoldColorX[1], 0.5f, 1e-4f); // 16-bit colour channels
    EXPECT_NEAR(PeakHoldColorX[2], 0.75f, 1e-4f); // 16-bit colour channels
    EXPECT_NEAR(PeakHoldColorX[3], 1.0f, 1e-4f); // 16-bit colour channels
    auto* grey = control<appkit::ColorWell>("gridColorWell");
    // Saturation 0 with value 0.5 is a mid grey, so after conversion red, green and blue should
    // all be near 0.5. Storing hue, saturation and value unconverted would leave 0 in the first
    // component.
    grey->setColor(QColor::fromHsvF(0, 0, 0.5f)); // not an RGB colour: converted
    emit grey->colorChanged(grey->color());
    EXPECT_NEAR(GridColorX[0], 0.5f, 0.01f);
    EXPECT_NEAR(GridColorX[2], 0.5f, 0.01f);
}

// Each line-mode choice is titled by the mode it chooses, as the 3D waterfall's
// peak line names that mode in its title ("CH 1 L <Average %> CH 2 R"), and
// choosing it sets that mode.
TEST_F(DisplayPane, LineModeChoicesReadAsTheModesTheyChoose)
{
    openPane();
    // The reset leaves mode 1. Going 3, 2, 1, 0 makes every click a real change, so no check can
    // pass on the value from the round before.
    for (int mode = 3; mode >= 0; --mode) {
        char title[48];
        // Codes 20, 22, 24 and 26 select the legends for modes 0 to 3; mode 3 gives 20 + 2 * 3 =
        // 26.
        const std::string drawn = peakLegendText(20 + 2 * mode, 0, title, sizeof title);
        const size_t open = drawn.find('<'), close = drawn.find('>');
        ASSERT_TRUE(open != std::string::npos && close != std::string::npos) << drawn;
        const std::string cell = "setHorizontalLineModeCell" + std::to_string(mode);
        auto* choice = control<QRadioButton>(cell.c_str());
        // Takes the text between the brackets. In "CH 1 L <Average %> CH 2 R" the brackets are at
        // 7 and 17, so 17 - 7 - 1 = 9 characters are taken from position 8.
        EXPECT_EQ(choice->text().toStdString(), drawn.substr(open + 1, close - open - 1)) << cell;
        choice->click();
        EXPECT_EQ(setHorizontalLineModeX, mode) << cell;
    }
}

// The raw-wave check boxes switch what the raw-wave arrays receive.
TEST_F(DisplayPane, RawwaveSwitchesReachTheRawwaveArrays)
{
    openPane();
    NQSerialPort& store = NQSerialPort::sharedNQSerialPort();
    store.initMalloc(2000);
    fftp = 256;
    NQFFT::sharedNQFFT();
    NQFFT::fftinit(8, 'n'); // the window table of 256 points
    DCcutONed = 0;
    setGain1Number = 5;
    const long at = 1000;
    // Even positions hold 1000 and odd ones 200. Position 1000 is written too, so the newest
    // sample is a 1000 and the one before it a 200, and the two are easy to tell apart in the
    // result.
    for (long i = 0; i <= at; ++i)
        store.putIntToBuffer(1, i, i % 2 ? 200 : 1000);
    // Refills the raw-wave array and returns its first two values, newest first. The lock is taken
    // after the refill and covers both reads, so the pair is not split by another holder of the
    // mutex.
    auto first = [&] {
        getARawwave(at);
        std::lock_guard lock(rawwaveMutex());
        return std::pair{datarawA[0], datarawA[1]};
    };
    // Both samples are divided by four: 1000 gives 250 and 200 gives 50. With automatic gain the
    // pair becomes 50 and 10, which keeps the ratio of five to one.
    EXPECT_EQ(first(), (std::pair{250, 50}));
    control<QAbstractButton>("setAutoGainrawwave")->click();
    EXPECT_EQ(first(), (std::pair{50, 10})); // scaled to the fixed height
    // A second click switches the gain off again, so that the windowing check starts from the
    // plain 250 and 50.
    control<QAbstractButton>("setAutoGainrawwave")->click();

    openPort = 1;
    control<QAbstractButton>("setrawwaveWindowingDisplay")->click();
    EXPECT_EQ(first().first, 0); // the window starts at zero
    control<QAbstractButton>("setrawwaveWindowingDisplay")->click();
    EXPECT_EQ(first(), (std::pair{250, 50}));
    // This is a global that outlives the test, so the open state must not leak into whatever runs
    // next.
    openPort = 0;
}

// Typed gains are limited to 0 to 5 and offsets to at most 100, and text that is no number counts
// as 0. A typed value also moves the matching animation pop-up to "Other", because it no longer
// follows a preset.
TEST_F(DisplayPane, GainAndOffsetEntriesClampAndSetAnimationToOther)
{
    openPane();
    const struct {
        const char* field;
        const char* text;
        float* variable;
        float expected;
        const char* slider;
        const char* popup;
    } cases[] = {
        {"ColorGainField", "-3", &ColorGainSliderX, 0.0f, "setColorGainSlider", "popupColorGainAnimation"},
        {"ColorGainField", "7", &ColorGainSliderX, 5.0f, "setColorGainSlider", "popupColorGainAnimation"},
        {"ColorGainField", "2.5", &ColorGainSliderX, 2.5f, "setColorGainSlider", "popupColorGainAnimation"},
        {"ColorOffsetField", "150", &ColorOffsetSliderX, 100.0f, "setColorOffsetSlider", "popupColorOffsetAnimation"},
        {"ColorOffsetBSMixField", "abc", &ColorOffsetBSMixSliderX, 0.0f, "setColorOffsetBSMixSlider",
         "popupColorOffsetBSMixAnimation"},
    };
    for (const auto& c : cases) {
        // Moves the pop-up away from "Other" before each entry; otherwise the second and third
        // gain rows would find it there already and prove nothing.
        choose(c.popup, 1);
        type(c.field, c.text);
        EXPECT_FLOAT_EQ(*c.variable, c.expected) << c.field << " " << c.text;
        EXPECT_FLOAT_EQ(appkit::floatValue(control<QAbstractSlider>(c.slider)), c.expected);
        EXPECT_EQ(control<QComboBox>(c.popup)->currentText(), "Other");
    }
    EXPECT_EQ(pane->ColorGainField()->text(), "2.5");
    EXPECT_EQ(pane->ColorOffsetField()->text(), "100");
    EXPECT_EQ(setColorGainAnimationX, 5);

    // Choosing the default entry works in the other direction: the pop-up writes the variable, the
    // field and the slider together, and 2.5 goes back to 1.88.
    choose("popupColorGainAnimation", 0); // "default"
    EXPECT_FLOAT_EQ(ColorGainSliderX, 1.88f);
    EXPECT_EQ(pane->ColorGainField()->text(), "1.88");
    EXPECT_FLOAT_EQ(appkit::floatValue(control<QAbstractSlider>("setColorGainSlider")), 1.88f);
    EXPECT_EQ(setColorGainAnimationX, 0);
    choose("popupColorOffsetAnimation", 0);
    EXPECT_FLOAT_EQ(ColorOffsetSliderX, 35.0f);
    choose("popupColorOffsetAnimation", 3);
    EXPECT_EQ(setColorOffsetAnimationX, 3);
    pane->setColorOffsetAnimation(9); // unknown: animation off, value kept
    EXPECT_EQ(setColorOffsetAnimationX, 0);
    EXPECT_FLOAT_EQ(ColorOffsetSliderX, 35.0f);
}

// The observer records the variable at the moment of the notification, so the recorded 1.88 shows
// that the post comes before the store, and the size of one shows that a single drag posts once.
TEST_F(DisplayPane, BSMixSliderPostsOnceBeforeTheValueChanges)
{
    openPane();
    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    std::vector<float> seen;
    int waterfall = 0;
    center.addObserver("WaterfallBSupdate", [&] { seen.push_back(ColorGainBSMixSliderX); }, this);
    center.addObserver("Waterfallupdate", [&] { ++waterfall; }, this);

    // The slider counts in hundredths, so position 300 means a gain of 3.0.
    control<QAbstractSlider>("setColorGainBSMixSlider")->setValue(300); // dragged to 3.0
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FLOAT_EQ(seen[0], 1.88f);
    EXPECT_FLOAT_EQ(ColorGainBSMixSliderX, 3.0f);
    EXPECT_EQ(pane->ColorGainBSMixField()->text(), "3");
    EXPECT_EQ(setColorGainBSMixAnimationX, 5);

    type("ColorGainBSMixField", "1.0");
    pane->setColorGainBSMixSlider(2.0f);
    EXPECT_EQ(seen.size(), 1u); // entries and setters post nothing
    EXPECT_EQ(waterfall, 0);
    // Both observers hold references to local variables and must be gone before those are.
    center.removeObserversOf(this);
}

// Alpha entries are limited to 0 to 1, written back to their field and passed to the window's
// link. The list keeps the order of the calls, so it checks both who was called and when.
TEST_F(DisplayPane, AlphaFieldsClampShowAndHandOver)
{
    std::vector<std::pair<std::string, float>> sent;
    auto& links = windowAlphaLinks();
    links.rawwave = [&](float a) { sent.push_back({"raw", a}); };
    links.bargraph = [&](float a) { sent.push_back({"bar", a}); };
    links.movie = [&](float a) { sent.push_back({"movie", a}); };
    openPane();

    testing::internal::CaptureStdout();
    type("Alpha2DBargraphField", "1.5");
    type("AlphaRawwaveField", "-0.2");
    type("AlphaQTMovieField", "0.4");
    // No link is set for this row, yet the field must keep 0.3 and the value must still be
    // printed.
    type("AlphaHoverluneField", "0.3");
    const std::string out = testing::internal::GetCapturedStdout();

    const std::vector<std::pair<std::string, float>> expected{{"bar", 1.0f}, {"raw", 0.0f}, {"movie", 0.4f}};
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(pane->Alpha2DBargraphField()->text(), "1");
    EXPECT_EQ(pane->AlphaRawwaveField()->text(), "0");
    EXPECT_EQ(pane->AlphaHoverluneField()->text(), "0.3");
    EXPECT_NE(out.find("sendTextAlpha2DBargraphField = 1.000000\n"), std::string::npos) << out;
    EXPECT_NE(out.find("sendTextAlphaHoverluneField = 0.300000\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Rawwave"), std::string::npos) << out; // the raw-wave row prints nothing

    sent.clear();
    // Sends full opacity to the three links in its own order, raw wave first, whatever was typed
    // before.
    pane->setAllWindowAlpha();
    EXPECT_EQ(sent, (std::vector<std::pair<std::string, float>>{{"raw", 1.0f}, {"bar", 1.0f}, {"movie", 1.0f}}));
}

TEST_F(DisplayPane, OverlayOpensInTheChosenStyle)
{
    registerRoundOverlayNibClasses();
    openPane();
    // Loading failures are reported on standard output, so the text is captured around both clicks
    // and searched for the two messages.
    testing::internal::CaptureStdout();
    control<QAbstractButton>("openRoundC")->click();
    control<QAbstractButton>("openMediaBrowser")->click();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(WindowMode, 2);
    const auto overlays = NQRoundCustomWindow::openOverlays();
    ASSERT_EQ(overlays.size(), 1u);
    auto* view = dynamic_cast<NQRoundCustomView*>(overlays[0]->findChild<QWidget*>("view"));
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->circleImageValue().isNull());
    EXPECT_EQ(out.find("Failed to load NQRoundWindow.nib\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Failed to load MainMenuB.nib\n"), std::string::npos) << out; // the media browser opens
    // The test has no pointer to the media browser, so it finds the window by its title and closes
    // it to keep it out of later tests.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QStringLiteral("Media Browser"))
            w->close();
    NQRoundCustomWindow::sharedNQRoundCustomWindow().closeWindow();
    EXPECT_TRUE(NQRoundCustomWindow::openOverlays().empty());
}

TEST_F(DisplayPane, TextFormattingWellsFollowTheWindowTextField)
{
    QColor ploop, band;
    // The two wells feed different targets: the background well colours one field and the text
    // well colours the text of another. Both hooks are static and capture locals, hence the reset
    // to null at the end.
    TextFormattingView::ploopFieldBackground() = [&](const QColor& c) { ploop = c; };
    TextFormattingView::bandField1TextColor() = [&](const QColor& c) { band = c; };
    openPane();
    auto* fmt = control<TextFormattingView>("textFormatting");
    auto* textWell = control<appkit::ColorWell>("textColorWell");
    auto* backWell = control<appkit::ColorWell>("backgroundColorWell");
    QLabel* field = controller->textField();
    ASSERT_TRUE(fmt && field);
    EXPECT_EQ(textWell->color(), field->palette().color(field->foregroundRole()));
    EXPECT_EQ(backWell->color(), field->palette().color(field->backgroundRole()));

    textWell->setColor(Qt::red);
    // Capturing starts after setColor, so the output compared is just what the signal on the next
    // line causes.
    testing::internal::CaptureStdout();
    emit textWell->colorChanged(Qt::red);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "setTextColor\n");
    EXPECT_EQ(band, QColor(Qt::red));
    backWell->setColor(Qt::blue);
    emit backWell->colorChanged(Qt::blue);
    EXPECT_EQ(ploop, QColor(Qt::blue));
    TextFormattingView::ploopFieldBackground() = nullptr;
    TextFormattingView::bandField1TextColor() = nullptr;
}

} // namespace
