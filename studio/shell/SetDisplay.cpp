/*
 * Backs a settings pane whose check boxes, pop-ups, radio matrices, colour wells, sliders and text
 * fields write into plain global variables. An action method reads its control and hands the value
 * to a setter, which stores it, or a number derived from it, in a global. awakeFromNib needs the
 * outlets that nibConnections binds: it sends the current globals back through the setters, then
 * fills the pop-ups from what the setters left. The four colour gain and offset settings share one
 * table of rows and one set of row functions. Window transparency is not kept in a global here but
 * passed on through windowAlphaLinks.
 */
#include "studio/shell/SetDisplay.h"

#include "platform/appkit/ColorWell.h"
#include "platform/appkit/Controls.h"
#include "platform/foundation/NotificationCenter.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QDoubleValidator>
#include <QLabel>
#include <QLineEdit>

#include <charconv>
#include <cstdio>

namespace studio {

namespace appkit = platform::appkit;

// Check-box values, stored as the controls give them. Several share their name with a SetDisplay
// method, which hides the variable inside the class, so the methods write studio:: in front of the
// variable.
int DrawBothside = 1, Draw2DBothside = 1, ShowGrid2DBarX = 1,
    ShowPeakHoldX = 0, PeakHoldSizeX = 0, UsePeakHoldColorX = 0, ShowText = 1, ShowPeakLine = 0,
    ShowHorizontalLine = 1, ShowTextBSMix = 1, AlwaysUpdateBSX = 0, showQTFront = 0;
// A pop-up index and the size derived from it; setGridSize2DBar writes both, so setting one alone
// lets the pop-up and the drawing value drift apart.
int setGridSize2DBarNumberX = 0, GridSize2DBarX = 20;
// Index into peakHoldSizeItems; 0 is the row "10", matching the 10.0 below.
int setPeakHoldSize2DBarX = 0;
double PeakHoldSize2DBarX = 10.0;
// The first is the pop-up index, the second the number setAutoGainRawwave looks up for it;
// setALLstate derives the second again from the first.
int setAutoGainRawwaveX = 0, AutoGainRawwaveX = 0;
// The index and its derived mode. The mode is recomputed from the index in setALLstate, so a value
// written to PeakHoldModeX alone does not survive the next awakeFromNib.
int setPeakHoldModeX = 0, PeakHoldModeX = 1;
// Indexes into peakSizeItems, kept within 0 to 3 by peakSizeOf; the 2 starts the last one at
// "Mini".
int setPeakSizeX = 0, setBSPeakSizeX = 0, setPeakWFSizeX = 2;
// Tags of the chosen radio cells; storeTag accepts 0 to 3 only.
int setPeakModeX = 0, setBSPeakModeX = 1, setPeakWFModeX = 0, setFqTextModeX = 0, setBSFqTextModeX = 0,
    setHorizontalLineModeX = 1;
// The starting values equal the defaultValue entries in gainRows, which animation index 0
// restores; change both together.
float ColorGainSliderX = 1.88f, ColorOffsetSliderX = 35.0f, ColorGainBSMixSliderX = 1.88f,
      ColorOffsetBSMixSliderX = 35.0f;
// Animation pop-up indexes from 0 (default) to 5 (Other). setAnimationRow stores 0 for anything
// outside that range.
int setColorGainAnimationX = 0, setColorOffsetAnimationX = 0, setColorGainBSMixAnimationX = 0,
    setColorOffsetBSMixAnimationX = 0;
// The gainRows table repeats these two names as literals, so a renamed notification has to be
// changed there as well.
const char* const WaterfallupdateNotification = "Waterfallupdate";
const char* const WaterfallBSupdateNotification = "WaterfallBSupdate";
// Material numbers for drawing, except set2DMaterialX, which holds the raw pop-up index from which
// set2DMaterial derives setMaterialX.
int setTopMaterialX = 2, set2DMaterialX = 3, setMaterialX = 3, setBSTopMaterialX = 2, setBSMaterialX = 3,
    setPeakWFMaterialX = 2;
// Components in the order red, green, blue, alpha, from 0 to 1, as storeColor writes them.
float PeakHoldColorX[4] = {}, GridColorX[4] = {}, GridColorY[4] = {};
// Which of the four round windows was asked for, 0 to 3; openRoundWindow sets it before loading
// the nib.
int WindowMode = 0;

WindowAlphaLinks& windowAlphaLinks()
{
    // Built on the first call, so a link can be set during static initialisation without depending
    // on the order in which source files are initialised.
    static WindowAlphaLinks links;
    return links;
}

namespace {

// The position of a row is its meaning: setGridSize2DBar turns indexes 0 to 2 into 20, 10 and 5,
// so rows and the sizes there must be reordered together.
const char* const gridSizeItems[] = {"X 20", "X 10", "X 5", "Other"};
// Rows 0 to 5 match the sizes table in setPeakHoldSize2DBar; row 6, "Other", is the one that
// leaves the size alone.
const char* const peakHoldSizeItems[] = {"10", "8", "6", "4", "2", "1", "Other"};
const char* const autoGainItems[] = {"use raw wave peak", "use raw wave peak average", "Other"};
// Rows 0 to 4 correspond to the modes 0, 1, 2, 5 and 10 in setPeakHoldMode.
const char* const peakHoldModeItems[] = {"peak real time", "peak one sampling back", "2 peak average",
                                         "5 peak average", "10 peak average", "Other"};
const char* const peakSizeItems[] = {"Regular", "Small", "Mini", "Other"};
// Both animation lists need "default" at 0 and "Other" at 5, because setAnimationRow resets the
// value on 0 and sliderRow and entryRow select 5 after a manual change.
const char* const gainAnimationItems[] = {"default",
                                          "Color Animation: 0.2..2.0",
                                          "Color Animation: 0.2..5.0",
                                          "Color Animation: 0.2..2.0..0.2",
                                          "Color Animation: 0.2..5.0..0.2",
                                          "Other"};
const char* const offsetAnimationItems[] = {"default",
                                            "Color Animation: 0..50",
                                            "Color Animation: 0..100",
                                            "Color Animation: 0..50..0",
                                            "Color Animation: 0..100..0",
                                            "Other"};
// Fourteen rows, 0 to 13. materialOf relies on the label number being the row index and on "other"
// being row 13.
const char* const materialItems[] = {"0: Regular",
                                     "1: diffuse reflection",
                                     "2: diffuse, spec reflection, Lshin",
                                     "3: diffuse, spec reflection, Hshin",
                                     "4: diffuse reflection; emission",
                                     "5: colored ambient, diffuse reflection",
                                     "6: colored ambient, dif, spec reflection, Lshin",
                                     "7: colored ambient, dif, spec reflection, Hshin",
                                     "8: colored ambient, dif reflection, emission",
                                     "9: ambient dif reflection",
                                     "10: ambient, dif, spec reflection, Lshin",
                                     "11: ambient, dif, spec reflection, Hshin",
                                     "12: ambient, dif reflection, emission",
                                     "other"};

// Maps a pop-up row to a material number from 1 to 12. Rows 0 and 13 both give 1, and an index
// outside the list, such as -1, gives 3. Mapping a result again returns the same number, so
// setALLstate can feed stored values back through the setters without changing them.
int materialOf(int index)
{
    if (index >= 1 && index <= 12)
        return index;
    if (index == 0 || index == 13)
        return 1;
    return 3;
}

int peakSizeOf(int index)
{
    // Anything out of range becomes 3, the "Other" row, so the stored value is always a valid row
    // of peakSizeItems.
    return index >= 0 && index <= 3 ? index : 3;
}

// A tag outside 0 to 3, for example -1, leaves the earlier choice in place instead of overwriting
// it.
void storeTag(int& variable, int tag)
{
    if (tag >= 0 && tag <= 3)
        variable = tag;
}

// Copies a colour into a global as four floats. The array reference fixes the length at four, so a
// shorter array does not compile.
void storeColor(float (&variable)[4], const std::optional<QColor>& c)
{
    // With no colour the result is 0, 0, 0, 0, fully transparent black, which is why set2Dcolor
    // tests for a colour before calling.
    float rgba[4] = {0, 0, 0, 0};
    if (c) {
        // Any colour space converts to red, green, blue and alpha here.
        const QColor rgb = c->toRgb();
        rgba[0] = float(rgb.redF());
        rgba[1] = float(rgb.greenF());
        rgba[2] = float(rgb.blueF());
        rgba[3] = float(rgb.alphaF());
    }
    for (int i = 0; i < 4; ++i)
        variable[i] = rgba[i];
}

// A sender that is not a colour well yields an invalid QColor, which the colour setters store like
// any other; its components read as black.
QColor wellColor(QObject* sender)
{
    if (auto* well = qobject_cast<appkit::ColorWell*>(sender))
        return well->color();
    return {};
}

// Limits v to the range 0 to high. With high at 5, an input of 7.5 gives 5 and -3 gives 0.
float clampTo(float v, float high)
{
    // Written as a negated comparison because each ordered comparison with NaN is false; a plain v
    // < 0 would let NaN through to the drawing values.
    if (!(v >= 0.0f)) // below 0 or not a number
        return 0.0f;
    return v > high ? high : v;
}

} // namespace

// One row of the colour gain and offset table.
struct SetDisplay::GainRow {
    // Pointers to members rather than widgets, so one constant table serves any pane; the row
    // functions apply them to their own ui, as in ui.*row.slider.
    QAbstractSlider* Controls::*slider;
    // The global that holds the current value, shared by all panes.
    float* variable;
    QComboBox* Controls::*animationPopup;
    int* animation;
    // Restored by setAnimationRow when the "default" row is chosen.
    float defaultValue;
    // Upper bound for a typed value, applied in entryRow; slider values are stored as the slider
    // reports them.
    float limit;
    // Posted by sliderRow only; typed values and animation choices post nothing.
    const char* notification;
    QLabel* Controls::*display;
    QLineEdit* Controls::*entry;
};

namespace {
using C = SetDisplay::Controls;
} // namespace

static const SetDisplay::GainRow* gainRow(int i);

SetDisplay::SetDisplay(QWidget* parent)
    : QWidget(parent)
{
}

SetDisplay::~SetDisplay() = default;

SetDisplay* SetDisplay::sharedSetDisplay()
{
    // Created on the first call and never deleted. Since it is a widget, that first call must come
    // on the main thread after the application object exists.
    static SetDisplay* shared = new SetDisplay;
    return shared;
}

void SetDisplay::nibConnections(appkit::NibConnections& c)
{
// The macro uses the member's spelling as the outlet name, so renaming a Controls member breaks
// the link to the nib. Odd spellings such as displayHerepColorGain have to stay.
#define OUTLET(name) c.outlet(#name, ui.name)
    OUTLET(setDrawBothside); OUTLET(setDraw2DBothside); OUTLET(setrawwaveWindowingDisplay);
    OUTLET(setAutoGainrawwave); OUTLET(setShowGrid2DBar); OUTLET(setShowPeakHold); OUTLET(setPeakHoldSize);
    OUTLET(setUsePeakHoldColor); OUTLET(setShowText); OUTLET(setShowPeakLine); OUTLET(setShowHorizontalLine);
    OUTLET(setShowTextBSMix); OUTLET(setAlwaysUpdateBS); OUTLET(setShowToFront);
    OUTLET(popupGridSize2DBar); OUTLET(popupPeakHoldSize2DBar); OUTLET(popupAutoGainRawwave);
    OUTLET(popupPeakHoldMode); OUTLET(popupColorGainAnimation); OUTLET(popupColorOffsetAnimation);
    OUTLET(popupColorGainBSMixAnimation); OUTLET(popupColorOffsetBSMixAnimation); OUTLET(popupPeakSize);
    OUTLET(popupBSPeakSize); OUTLET(popupTopMaterial); OUTLET(popupMaterial); OUTLET(popupBSTopMaterial);
    OUTLET(popupBSMaterial); OUTLET(popupPeakWFSize); OUTLET(popupPeakWFMaterial);
    OUTLET(setColorGainSlider); OUTLET(setColorOffsetSlider); OUTLET(setColorGainBSMixSlider);
    OUTLET(setColorOffsetBSMixSlider);
    OUTLET(ColorGainField); OUTLET(displayHerepColorGain); OUTLET(ColorOffsetField); OUTLET(displayHereColorOffset);
    OUTLET(ColorGainBSMixField); OUTLET(displayHereColorGainBSMix); OUTLET(ColorOffsetBSMixField);
    OUTLET(displayHereColorOffsetBSMix); OUTLET(AlphaRawwaveField); OUTLET(displayHereAlphaRawwave);
    OUTLET(Alpha2DBargraphField); OUTLET(displayHereAlpha2DBargraph); OUTLET(Alpha3DWaterFallField);
    OUTLET(displayHereAlpha3DWaterFall); OUTLET(Alpha3DWaterFallBSMixField); OUTLET(displayHereAlpha3DWaterFallBSMix);
    OUTLET(AlphaQTMovieField); OUTLET(displayHereAlphaQTMovie); OUTLET(AlphaCubicTunnelField);
    OUTLET(displayHereAlphaCubicTunnel); OUTLET(AlphaHoverluneField); OUTLET(displayHereAlphaHoverlune);
    OUTLET(setPeakMode); OUTLET(setBSPeakMode); OUTLET(setPeakWFMode); OUTLET(setHorizontalLineMode);
    OUTLET(setFqTextMode); OUTLET(setBSFqTextMode);
#undef OUTLET
// Inside the lambda the name resolves to the member function, even where a global such as
// DrawBothside has the same name. The lambda holds this, so the pane must outlive the connections.
#define ACTION(name) c.action(#name, [this](QObject* s) { name(s); })
    ACTION(DrawBothside); ACTION(Draw2DBothside); ACTION(rawwaveWindowingDisplay); ACTION(AutoGainrawwave);
    ACTION(ShowGrid2DBar); ACTION(ShowPeakHold); ACTION(PeakHoldSize); ACTION(UsePeakHoldColor); ACTION(ShowText);
    ACTION(ShowPeakLine); ACTION(ShowHorizontalLine); ACTION(ShowTextBSMix); ACTION(AlwaysUpdateBS);
    ACTION(ShowToFront);
    ACTION(selectGridSize2DBar); ACTION(selectPeakHoldSize2DBar); ACTION(selectAutoGainRawwave);
    ACTION(selectPeakHoldMode); ACTION(selectPeakSize); ACTION(selectBSPeakSize); ACTION(selectPeakWFSize);
    ACTION(selectTopMaterial); ACTION(selectMaterial); ACTION(selectBSTopMaterial); ACTION(selectBSMaterial);
    ACTION(selectPeakWFMaterial);
    ACTION(PeakMode); ACTION(BSPeakMode); ACTION(PeakWFMode); ACTION(FqTextMode); ACTION(BSFqTextMode);
    ACTION(HorizontalLineMode);
    ACTION(changePeakHoldColor); ACTION(changeGridColor); ACTION(changeGridColor1);
    ACTION(changeColorGainSlider); ACTION(changeColorOffsetSlider); ACTION(changeColorGainBSMixSlider);
    ACTION(changeColorOffsetBSMixSlider);
    ACTION(sendTextchangeColorGain); ACTION(sendTextchangeColorOffset); ACTION(sendTextchangeColorGainBSMix);
    ACTION(sendTextchangeColorOffsetBSMix);
    ACTION(selectColorGainAnimation); ACTION(selectColorOffsetAnimation); ACTION(selectColorGainBSMixAnimation);
    ACTION(selectColorOffsetBSMixAnimation);
    ACTION(sendTextAlphaRawwaveField); ACTION(sendTextAlpha2DBargraphField); ACTION(sendTextAlpha3DWaterFallField);
    ACTION(sendTextAlpha3DWaterFallBSMixField); ACTION(sendTextAlphaQTMovieField);
    ACTION(sendTextAlphaCubicTunnelField); ACTION(sendTextAlphaHoverluneField);
    ACTION(selectOpenFrontRawaveA); ACTION(selectOpenFrontRawaveB); ACTION(selectOpenFrontRawaveC);
    ACTION(selectOpenFrontRawaveD); ACTION(selectOpenAV);
#undef ACTION
}

void SetDisplay::awakeFromNib()
{
    // Colours and setters run before the pop-ups are filled, because setters such as setPeakSize
    // may correct a stored index: a loaded 7 has become 3 by the time fillPopup gets it.
    set2Dcolor();
    setALLstate();
    appkit::fillPopup(ui.popupGridSize2DBar, gridSizeItems, studio::setGridSize2DBarNumberX);
    appkit::fillPopup(ui.popupPeakHoldSize2DBar, peakHoldSizeItems, studio::setPeakHoldSize2DBarX);
    appkit::fillPopup(ui.popupAutoGainRawwave, autoGainItems, studio::setAutoGainRawwaveX);
    appkit::fillPopup(ui.popupPeakHoldMode, peakHoldModeItems, studio::setPeakHoldModeX);
    appkit::fillPopup(ui.popupColorGainAnimation, gainAnimationItems, studio::setColorGainAnimationX);
    appkit::fillPopup(ui.popupColorOffsetAnimation, offsetAnimationItems, studio::setColorOffsetAnimationX);
    appkit::fillPopup(ui.popupColorGainBSMixAnimation, gainAnimationItems, studio::setColorGainBSMixAnimationX);
    appkit::fillPopup(ui.popupColorOffsetBSMixAnimation, offsetAnimationItems, studio::setColorOffsetBSMixAnimationX);
    appkit::fillPopup(ui.popupPeakSize, peakSizeItems, studio::setPeakSizeX);
    appkit::fillPopup(ui.popupBSPeakSize, peakSizeItems, studio::setBSPeakSizeX);
    appkit::fillPopup(ui.popupTopMaterial, materialItems, studio::setTopMaterialX);
    appkit::fillPopup(ui.popupMaterial, materialItems, studio::set2DMaterialX);
    appkit::fillPopup(ui.popupBSTopMaterial, materialItems, studio::setBSTopMaterialX);
    appkit::fillPopup(ui.popupBSMaterial, materialItems, studio::setBSMaterialX);
    appkit::fillPopup(ui.popupPeakWFSize, peakSizeItems, studio::setPeakWFSizeX);
    appkit::fillPopup(ui.popupPeakWFMaterial, materialItems, studio::setPeakWFMaterialX);
    // The movie window is the one asked for its present transparency; without a link the label
    // shows that of an opaque window, 1.
    const auto& links = windowAlphaLinks();
    appkit::setStringValue(ui.displayHereAlphaQTMovie,
                           appkit::formatNumber(links.movieAlpha ? links.movieAlpha() : 1.0f));
}

// Sends each setting through its own setter, so that controls, raw indexes and derived values
// agree again after the globals were changed from outside the pane.
void SetDisplay::setALLstate()
{
    setDrawBothside(studio::DrawBothside);
    setDraw2DBothside(studio::Draw2DBothside);
    setrawwaveWindowingDisplay(studio::rawwaveWindowing);
    setAutoGainrawwave(studio::autoGainRawData);
    setShowGrid2DBar(studio::ShowGrid2DBarX);
    setShowPeakHold(studio::ShowPeakHoldX);
    setPeakHoldSize(studio::PeakHoldSizeX);
    setUsePeakHoldColor(studio::UsePeakHoldColorX);
    setShowText(studio::ShowText);
    setShowPeakLine(studio::ShowPeakLine);
    setShowHorizontalLine(studio::ShowHorizontalLine);
    setShowTextBSMix(studio::ShowTextBSMix);
    setAlwaysUpdateBS(studio::AlwaysUpdateBSX);
    // The derived values follow the pop-ups' indexes, so what the pane shows
    // is what the windows draw with.
    setGridSize2DBar(studio::setGridSize2DBarNumberX);
    // Index 6, "Other", derives nothing, so a size loaded separately is kept.
    setPeakHoldSize2DBar(studio::setPeakHoldSize2DBarX);
    setAutoGainRawwave(studio::setAutoGainRawwaveX);
    setPeakHoldMode(studio::setPeakHoldModeX);
    setShowToFront(studio::showQTFront);
    // Only the value setters are called for the four gain and offset rows. Calling the animation
    // setters with a stored index 0 would replace a loaded value, say a gain of 3.0, by the
    // default 1.88.
    setColorGainSlider(studio::ColorGainSliderX);
    setColorOffsetSlider(studio::ColorOffsetSliderX);
    setColorGainBSMixSlider(studio::ColorGainBSMixSliderX);
    setColorOffsetBSMixSlider(studio::ColorOffsetBSMixSliderX);
    setPeakMode(studio::setPeakModeX);
    setBSPeakMode(studio::setBSPeakModeX);
    setPeakWFMode(studio::setPeakWFModeX);
    setFqTextMode(studio::setFqTextModeX);
    setBSFqTextMode(studio::setBSFqTextModeX);
    setHorizontalLineMode(studio::setHorizontalLineModeX);
    setPeakSize(studio::setPeakSizeX);
    setBSPeakSize(studio::setBSPeakSizeX);
    setTopMaterial(studio::setTopMaterialX);
    set2DMaterial(studio::set2DMaterialX);
    setBSTopMaterial(studio::setBSTopMaterialX);
    setBSMaterial(studio::setBSMaterialX);
    setPeakWFSize(studio::setPeakWFSizeX);
    setPeakWFMaterial(studio::setPeakWFMaterialX);
    update();
}

// A pane that holds no colour of its own (a new one, or the shared one the
// graph views ask) leaves the peak-hold colour as loaded or chosen.
void SetDisplay::set2Dcolor()
{
    // Without this test storeColor would write zeros over the colour in the global.
    if (PeakHoldColor)
        storeColor(studio::PeakHoldColorX, PeakHoldColor);
}

// Check boxes.
#define CHECKBOX(Action, Setter, Variable)                                                                            \
    void SetDisplay::Action(QObject* s) { Setter(appkit::integerValue(s)); }                                        \
    void SetDisplay::Setter(int v)                                                                                    \
    {                                                                                                                 \
        appkit::setIntegerValue(ui.Setter, v);                                                                        \
        studio::Variable = v;                                                                                         \
        update();                                                                                                     \
    }
// Each line defines an action and its setter. The action takes the sender's state; the setter
// shows it in the outlet that bears the setter's name and stores it in the global, so a call from
// code updates the check box too.
CHECKBOX(DrawBothside, setDrawBothside, DrawBothside)
CHECKBOX(Draw2DBothside, setDraw2DBothside, Draw2DBothside)
CHECKBOX(rawwaveWindowingDisplay, setrawwaveWindowingDisplay, rawwaveWindowing)
CHECKBOX(AutoGainrawwave, setAutoGainrawwave, autoGainRawData)
CHECKBOX(ShowGrid2DBar, setShowGrid2DBar, ShowGrid2DBarX)
CHECKBOX(ShowPeakHold, setShowPeakHold, ShowPeakHoldX)
CHECKBOX(PeakHoldSize, setPeakHoldSize, PeakHoldSizeX)
CHECKBOX(UsePeakHoldColor, setUsePeakHoldColor, UsePeakHoldColorX)
CHECKBOX(ShowText, setShowText, ShowText)
CHECKBOX(ShowPeakLine, setShowPeakLine, ShowPeakLine)
CHECKBOX(ShowHorizontalLine, setShowHorizontalLine, ShowHorizontalLine)
CHECKBOX(ShowTextBSMix, setShowTextBSMix, ShowTextBSMix)
CHECKBOX(AlwaysUpdateBS, setAlwaysUpdateBS, AlwaysUpdateBSX)
CHECKBOX(ShowToFront, setShowToFront, showQTFront)
#undef CHECKBOX

// Pop-ups: the action reads its own pop-up field, not the sender.
#define POPUP(Action, Setter, Field)                                                                                  \
    void SetDisplay::Action(QObject*)                                                                                 \
    {                                                                                                                 \
        Setter(appkit::indexOfSelectedItem(ui.Field));                                                                \
        update();                                                                                                     \
    }
POPUP(selectGridSize2DBar, setGridSize2DBar, popupGridSize2DBar)
POPUP(selectPeakHoldSize2DBar, setPeakHoldSize2DBar, popupPeakHoldSize2DBar)
POPUP(selectAutoGainRawwave, setAutoGainRawwave, popupAutoGainRawwave)
POPUP(selectPeakHoldMode, setPeakHoldMode, popupPeakHoldMode)
POPUP(selectPeakSize, setPeakSize, popupPeakSize)
POPUP(selectBSPeakSize, setBSPeakSize, popupBSPeakSize)
POPUP(selectPeakWFSize, setPeakWFSize, popupPeakWFSize)
POPUP(selectTopMaterial, setTopMaterial, popupTopMaterial)
POPUP(selectMaterial, set2DMaterial, popupMaterial)
POPUP(selectBSTopMaterial, setBSTopMaterial, popupBSTopMaterial)
POPUP(selectBSMaterial, setBSMaterial, popupBSMaterial)
POPUP(selectPeakWFMaterial, setPeakWFMaterial, popupPeakWFMaterial)
#undef POPUP

void SetDisplay::setGridSize2DBar(int index)
{
    // The index is stored as given, even out of range; only the derived size is guarded.
    studio::setGridSize2DBarNumberX = index;
    static const int sizes[] = {20, 10, 5};
    // "Other" (3) and an index outside the list both give 2.
    studio::GridSize2DBarX = index >= 0 && index <= 2 ? sizes[index] : 2;
}

void SetDisplay::setPeakHoldSize2DBar(int index)
{
    studio::setPeakHoldSize2DBarX = index;
    static const double sizes[] = {10.0, 8.0, 6.0, 4.0, 2.0, 1.0};
    // Index 2 gives 6.0. "Other" (6) keeps the earlier size, while an invalid index such as -1
    // falls through to 2.0.
    if (index >= 0 && index <= 5)
        studio::PeakHoldSize2DBarX = sizes[index];
    else if (index != 6) // "Other" keeps the size
        studio::PeakHoldSize2DBarX = 2.0;
}

void SetDisplay::setAutoGainRawwave(int index)
{
    studio::setAutoGainRawwaveX = index;
    // The pop-up has three rows, so a choice there gives 1, 2 or 5; the later entries apply only
    // to an index set by other means.
    static const int gains[] = {1, 2, 5, 10, 20, 32, 64};
    studio::AutoGainRawwaveX = index >= 0 && index <= 6 ? gains[index] : 0;
}

void SetDisplay::setPeakHoldMode(int index)
{
    studio::setPeakHoldModeX = index;
    static const int modes[] = {0, 1, 2, 5, 10};
    // "Other" (5) and invalid indexes give 0, the same mode as "peak real time"; index 3 gives 5.
    studio::PeakHoldModeX = index >= 0 && index <= 4 ? modes[index] : 0;
}

void SetDisplay::setPeakSize(int index)
{
    studio::setPeakSizeX = peakSizeOf(index);
}

void SetDisplay::setBSPeakSize(int index)
{
    studio::setBSPeakSizeX = peakSizeOf(index);
}

void SetDisplay::setPeakWFSize(int index)
{
    studio::setPeakWFSizeX = peakSizeOf(index);
}

void SetDisplay::setTopMaterial(int index)
{
    // The mapped number is stored, not the row: choosing row 0 stores 1, and a pane filled later
    // starts from row 1.
    studio::setTopMaterialX = materialOf(index);
}

void SetDisplay::set2DMaterial(int index)
{
    // Keeps the row as chosen, unlike the other material setters, because the pop-up is filled
    // from this variable. Row 13 stays 13 here while setMaterialX becomes 1.
    studio::set2DMaterialX = index;
    studio::setMaterialX = materialOf(index);
}

void SetDisplay::setBSTopMaterial(int index)
{
    studio::setBSTopMaterialX = materialOf(index);
}

void SetDisplay::setBSMaterial(int index)
{
    studio::setBSMaterialX = materialOf(index);
}

void SetDisplay::setPeakWFMaterial(int index)
{
    studio::setPeakWFMaterialX = materialOf(index);
}

// Radio matrices: the tag of the sender's chosen cell.
#define MATRIX(Action, Setter, Variable)                                                                              \
    void SetDisplay::Action(QObject* s) { Setter(appkit::selectedTag(s)); }                                         \
    void SetDisplay::Setter(int tag)                                                                                  \
    {                                                                                                                 \
        appkit::selectCellWithTag(ui.Setter, tag);                                                                    \
        storeTag(studio::Variable, tag);                                                                              \
    }
// Each line defines an action and its setter. The setter selects the cell in the pane's own matrix
// and then stores the tag through storeTag, so a tag outside 0 to 3 does not reach the global.
MATRIX(PeakMode, setPeakMode, setPeakModeX)
MATRIX(BSPeakMode, setBSPeakMode, setBSPeakModeX)
MATRIX(PeakWFMode, setPeakWFMode, setPeakWFModeX)
MATRIX(FqTextMode, setFqTextMode, setFqTextModeX)
MATRIX(BSFqTextMode, setBSFqTextMode, setBSFqTextModeX)
MATRIX(HorizontalLineMode, setHorizontalLineMode, setHorizontalLineModeX)
#undef MATRIX

// Colours.
void SetDisplay::changePeakHoldColor(QObject* s)
{
    // The setter does no repaint of its own, so the action asks for one.
    setPeakHoldColor(wellColor(s));
    update();
}

void SetDisplay::changeGridColor(QObject* s)
{
    setGridColor(wellColor(s));
    update();
}

void SetDisplay::changeGridColor1(QObject* s)
{
    setGridColor1(wellColor(s));
    update();
}

void SetDisplay::setPeakHoldColor(const QColor& c)
{
    // Kept in the pane as well as in the global, so that set2Dcolor can apply it again on a later
    // awakeFromNib.
    PeakHoldColor = c;
    storeColor(studio::PeakHoldColorX, PeakHoldColor);
}

void SetDisplay::setGridColor(const QColor& c)
{
    GridColor = c;
    // GridColorX takes the first grid colour and GridColorY the second; set2Dcolor restores
    // neither of them.
    storeColor(studio::GridColorX, GridColor);
}

void SetDisplay::setGridColor1(const QColor& c)
{
    GridColor1 = c;
    storeColor(studio::GridColorY, GridColor1);
}

// Colour gain and offset.
static const SetDisplay::GainRow gainRows[4] = {
    {&C::setColorGainSlider, &ColorGainSliderX, &C::popupColorGainAnimation, &setColorGainAnimationX, 1.88f, 5.0f,
     "Waterfallupdate", &C::displayHerepColorGain, &C::ColorGainField},
    {&C::setColorOffsetSlider, &ColorOffsetSliderX, &C::popupColorOffsetAnimation, &setColorOffsetAnimationX, 35.0f,
     100.0f, "Waterfallupdate", &C::displayHereColorOffset, &C::ColorOffsetField},
    {&C::setColorGainBSMixSlider, &ColorGainBSMixSliderX, &C::popupColorGainBSMixAnimation,
     &setColorGainBSMixAnimationX, 1.88f, 5.0f, "WaterfallBSupdate", &C::displayHereColorGainBSMix,
     &C::ColorGainBSMixField},
    {&C::setColorOffsetBSMixSlider, &ColorOffsetBSMixSliderX, &C::popupColorOffsetBSMixAnimation,
     &setColorOffsetBSMixAnimationX, 35.0f, 100.0f, "WaterfallBSupdate", &C::displayHereColorOffsetBSMix,
     &C::ColorOffsetBSMixField},
};

// The index is not checked and must be 0 to 3: gain, offset, then gain and offset of the BSMix
// pair.
static const SetDisplay::GainRow* gainRow(int i)
{
    return &gainRows[i];
}

// Puts one value into the slider, the global and the label. It neither limits v nor touches the
// animation index, so callers that take typed input clamp first, as entryRow does.
void SetDisplay::setGainRow(const GainRow& row, float v)
{
    appkit::setFloatValue(ui.*row.slider, v);
    *row.variable = v;
    appkit::setStringValue(ui.*row.display, appkit::formatNumber(v));
    QLineEdit* entry = ui.*row.entry;
    // The validator is attached on the first call that finds the field without one; later calls
    // leave it alone. The field owns it and deletes it.
    if (entry && !entry->validator()) {
        // Fixed format, two decimals, no range of its own (the action clamps).
        auto* validator = new QDoubleValidator(entry);
        // The "C" locale makes the point the decimal separator, whatever the system's settings
        // are.
        validator->setLocale(QLocale::c());
        validator->setNotation(QDoubleValidator::StandardNotation);
        validator->setDecimals(2);
        entry->setValidator(validator);
    }
    update();
}

// Row 0 resets the value to the default, 35 for an offset. Rows 1 to 5 record the index and leave
// the value alone. Any other index, such as -1, records 0 but keeps the value, so it is not the
// same as choosing "default".
void SetDisplay::setAnimationRow(const GainRow& row, int n)
{
    appkit::selectItemAtIndex(ui.*row.animationPopup, n);
    if (n == 0) {
        *row.animation = 0;
        *row.variable = row.defaultValue;
        appkit::setFloatValue(ui.*row.slider, row.defaultValue);
        setGainRow(row, row.defaultValue);
    } else if (n >= 1 && n <= 5) {
        *row.animation = n;
    } else {
        *row.animation = 0;
    }
}

void SetDisplay::sliderRow(const GainRow& row, QObject* sender)
{
    platform::foundation::NotificationCenter::defaultCenter().postNotificationName(row.notification);
    // 5 is "Other" in both animation lists, so the pop-up no longer names a preset once the user
    // has moved the slider.
    setAnimationRow(row, 5);
    setGainRow(row, appkit::floatValue(sender));
}

void SetDisplay::entryRow(const GainRow& row)
{
    // The text is read and limited before anything else changes: 7.5 in a gain field becomes 5,
    // and 120 in an offset field becomes 100. The label shows the limited number; the field keeps
    // what was typed.
    const float v = clampTo(appkit::floatValue(ui.*row.entry), row.limit);
    setAnimationRow(row, 5);
    setGainRow(row, v);
}

// These four set a value without changing the animation choice, which is what setALLstate needs.
void SetDisplay::setColorGainSlider(float v) { setGainRow(*gainRow(0), v); }
void SetDisplay::setColorOffsetSlider(float v) { setGainRow(*gainRow(1), v); }
void SetDisplay::setColorGainBSMixSlider(float v) { setGainRow(*gainRow(2), v); }
void SetDisplay::setColorOffsetBSMixSlider(float v) { setGainRow(*gainRow(3), v); }
// Slider actions: these take the value from the sender, while the text actions below ignore the
// sender and read the row's own field.
void SetDisplay::changeColorGainSlider(QObject* s) { sliderRow(*gainRow(0), s); }
void SetDisplay::changeColorOffsetSlider(QObject* s) { sliderRow(*gainRow(1), s); }
void SetDisplay::changeColorGainBSMixSlider(QObject* s) { sliderRow(*gainRow(2), s); }
void SetDisplay::changeColorOffsetBSMixSlider(QObject* s) { sliderRow(*gainRow(3), s); }
void SetDisplay::sendTextchangeColorGain(QObject*) { entryRow(*gainRow(0)); }
void SetDisplay::sendTextchangeColorOffset(QObject*) { entryRow(*gainRow(1)); }
void SetDisplay::sendTextchangeColorGainBSMix(QObject*) { entryRow(*gainRow(2)); }
void SetDisplay::sendTextchangeColorOffsetBSMix(QObject*) { entryRow(*gainRow(3)); }
// Setting an animation by number has the side effect of setAnimationRow: 0 also resets the row's
// gain or offset.
void SetDisplay::setColorGainAnimation(int n) { setAnimationRow(*gainRow(0), n); }
void SetDisplay::setColorOffsetAnimation(int n) { setAnimationRow(*gainRow(1), n); }
void SetDisplay::setColorGainBSMixAnimation(int n) { setAnimationRow(*gainRow(2), n); }
void SetDisplay::setColorOffsetBSMixAnimation(int n) { setAnimationRow(*gainRow(3), n); }

// The pop-up's own index, not the sender's.
void SetDisplay::selectAnimationRow(const GainRow& row)
{
    // Rows 1 to 5 do not pass through setGainRow, which would repaint, so the update below covers
    // them.
    setAnimationRow(row, appkit::indexOfSelectedItem(ui.*row.animationPopup));
    update();
}

void SetDisplay::selectColorGainAnimation(QObject*) { selectAnimationRow(*gainRow(0)); }
void SetDisplay::selectColorOffsetAnimation(QObject*) { selectAnimationRow(*gainRow(1)); }
void SetDisplay::selectColorGainBSMixAnimation(QObject*) { selectAnimationRow(*gainRow(2)); }
void SetDisplay::selectColorOffsetBSMixAnimation(QObject*) { selectAnimationRow(*gainRow(3)); }

// Window transparency.
float SetDisplay::alphaEntry(QObject* sender, QLabel* display)
{
    // Limits the typed value to 0 (invisible) through 1 (opaque), so the label and the window
    // receive the same number; 1.5 becomes 1.
    const float v = clampTo(appkit::floatValue(sender), 1.0f);
    appkit::setStringValue(display, appkit::formatNumber(v));
    return v;
}

namespace {

// Both parts are optional: an unset link is skipped, since calling an empty std::function throws,
// and a null prefix suppresses the trace.
void sendAlpha(const std::function<void(float)>& link, float v, const char* prefix)
{
    if (link)
        link(v);
    if (prefix) {
        // "%f" in the "C" locale, whatever locale the application runs in.
        char number[64];
        // to_chars writes no terminating zero, so the length is passed to printf through %.*s. The
        // callers limit v to 0 to 1, so 0.5 gives "0.500000" and the buffer has ample room.
        auto res = std::to_chars(number, number + sizeof number, double(v), std::chars_format::fixed, 6);
        std::printf("%s%.*s\n", prefix, int(res.ptr - number), number);
        // Output to a pipe or file is buffered; flushing makes the line appear at once.
        std::fflush(stdout);
    }
}

} // namespace

void SetDisplay::sendTextAlphaRawwaveField(QObject* s)
{
    // alphaEntry runs as an argument, so the label is updated even when no link is set; the null
    // prefix means this field is not traced.
    sendAlpha(windowAlphaLinks().rawwave, alphaEntry(s, ui.displayHereAlphaRawwave), nullptr);
}

// A window's transparency field: the value goes to the window and is traced
// under the action's name.
#define ALPHA_FIELD(Action, display, link)                                                                           \
    void SetDisplay::Action(QObject* s)                                                                               \
    {                                                                                                                 \
        sendAlpha(windowAlphaLinks().link, alphaEntry(s, ui.display), #Action " = ");                                \
    }
// The action's name becomes the prefix, giving a line such as "sendTextAlpha2DBargraphField =
// 0.500000". It is printed whether or not the link is set.
ALPHA_FIELD(sendTextAlpha2DBargraphField, displayHereAlpha2DBargraph, bargraph)
ALPHA_FIELD(sendTextAlpha3DWaterFallField, displayHereAlpha3DWaterFall, waterfall3D)
ALPHA_FIELD(sendTextAlpha3DWaterFallBSMixField, displayHereAlpha3DWaterFallBSMix, bsMix)
ALPHA_FIELD(sendTextAlphaQTMovieField, displayHereAlphaQTMovie, movie)
ALPHA_FIELD(sendTextAlphaCubicTunnelField, displayHereAlphaCubicTunnel, cubicTunnel)
#undef ALPHA_FIELD

void SetDisplay::sendTextAlphaHoverluneField(QObject* s)
{
    // The companion application is outside the program: no window takes it.
    sendAlpha(nullptr, alphaEntry(s, ui.displayHereAlphaHoverlune), "sendTextAlphaHoverluneField = ");
}

// Makes the linked windows opaque. It goes straight to the links, so the pane's transparency
// labels and fields keep their text.
void SetDisplay::setAllWindowAlpha()
{
    const auto& l = windowAlphaLinks();
    // Iterates over pointers to avoid copying the std::function objects. A new window link has to
    // be added to this list by hand.
    for (const auto* link : {&l.rawwave, &l.bargraph, &l.waterfall3D, &l.bsMix, &l.movie, &l.cubicTunnel})
        if (*link)
            (*link)(1.0f);
}

// Window openers.
void SetDisplay::openRoundWindow(int mode)
{
    // Set before the nib is loaded, so objects created by the load already find the requested
    // mode.
    studio::WindowMode = mode;
    appkit::loadNibNamed(QStringLiteral("NQRoundWindow"), this);
}

// The four openers load the same nib and differ only in the mode, 0 for A to 3 for D.
void SetDisplay::selectOpenFrontRawaveA(QObject*) { openRoundWindow(0); }
void SetDisplay::selectOpenFrontRawaveB(QObject*) { openRoundWindow(1); }
void SetDisplay::selectOpenFrontRawaveC(QObject*) { openRoundWindow(2); }
void SetDisplay::selectOpenFrontRawaveD(QObject*) { openRoundWindow(3); }

void SetDisplay::selectOpenAV(QObject*)
{
    appkit::loadNibNamed(QStringLiteral("MainMenuB"), this);
}

} // namespace studio
