// The "Display" tab of the preferences window: display variables of the
// waterfall, graph and movie windows, the raw-wave arrays and the window
// transparencies. Every value lives in a process-wide variable below; the
// pane reads them only when it is built and writes them from its controls.
#pragma once

#include "platform/appkit/Nib.h"
#include "studio/analysis/Rawwave.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

#include "studio/analysis/Rawwave.h"

// The header handles these widgets by pointer, so forward declarations are enough here. A source
// file that calls methods on a widget obtained from controls() must include that widget's own Qt
// header.
class QAbstractButton;
class QAbstractSlider;
class QComboBox;
class QLabel;
class QLineEdit;

namespace studio {

// Check boxes (0/1). The raw-wave switches rawwaveWindowing and
// autoGainRawData are the analysis's own (studio/analysis/Rawwave.h).
extern int DrawBothside, Draw2DBothside, ShowGrid2DBarX, ShowPeakHoldX,
    PeakHoldSizeX, UsePeakHoldColorX, ShowText, ShowPeakLine, ShowHorizontalLine, ShowTextBSMix, AlwaysUpdateBSX,
    showQTFront;
// Pop-up indexes and the values derived from them.
extern int setGridSize2DBarNumberX, GridSize2DBarX;
// This is the pop-up's index, and PeakHoldSize2DBarX below is the value that goes with it. Change
// them together through setPeakHoldSize2DBar(); writing one alone leaves the pane and the drawing
// value out of step.
extern int setPeakHoldSize2DBarX;
extern double PeakHoldSize2DBarX;
// Despite the verb in its name, setAutoGainRawwaveX is a plain variable holding the pop-up index,
// while AutoGainRawwaveX holds the derived value. Neither is the on/off switch, which is
// autoGainRawData.
extern int setAutoGainRawwaveX, AutoGainRawwaveX;
extern int setPeakHoldModeX, PeakHoldModeX;
// These three indexes have no derived partner declared beside them, unlike the pairs above.
extern int setPeakSizeX, setBSPeakSizeX, setPeakWFSizeX;
// Radio matrices.
extern int setPeakModeX, setBSPeakModeX, setPeakWFModeX, setFqTextModeX, setBSFqTextModeX, setHorizontalLineModeX;
// Colour gain and offset of the waterfall surfaces and their animations.
extern float ColorGainSliderX, ColorOffsetSliderX, ColorGainBSMixSliderX, ColorOffsetBSMixSliderX;
extern int setColorGainAnimationX, setColorOffsetAnimationX, setColorGainBSMixAnimationX,
    setColorOffsetBSMixAnimationX;
// The extern matters: a namespace-scope const pointer otherwise has internal linkage, and the
// definition would stay private to its source file unless it saw this declaration or repeated the
// extern.
extern const char* const WaterfallupdateNotification;   // "Waterfallupdate"
extern const char* const WaterfallBSupdateNotification; // "WaterfallBSupdate"
// OpenGL materials.
extern int setTopMaterialX, set2DMaterialX, setMaterialX, setBSTopMaterialX, setBSMaterialX, setPeakWFMaterialX;
// Colours, red, green, blue, alpha.
extern float PeakHoldColorX[4], GridColorX[4], GridColorY[4];
// Style of the next round overlay window, 0..3.
extern int WindowMode;

// The window controllers that take a transparency (each stores it in its own
// alpha variable). The windows' parts set these when they start; an unset
// link does nothing.
struct WindowAlphaLinks {
    // A default-constructed std::function is empty, and calling it throws std::bad_function_call.
    // Test a link before calling it, or a pane used before its window's part has started would
    // throw instead of doing nothing.
    std::function<void(float)> rawwave;     // NQRawwaveGraphController, WRawAlphaValue
    std::function<void(float)> bargraph;    // NQ2DBarGraphController, WBarAlphaValue
    std::function<void(float)> waterfall3D; // NQ2DSpectrumAppController, W2DAlphaValue
    std::function<void(float)> bsMix;       // NQ3DSpectrumAppController, W3DAlphaValue
    std::function<void(float)> movie;       // NQMovieController, WQTAlphaValue
    std::function<void(float)> cubicTunnel; // NQnewaveAppController, WnewaveAlphaValue
    // Unlike the setters above, this link has to produce a number, so being unset cannot simply
    // mean skipping the call; the fallback of 1.0, fully opaque, has to be supplied in its place.
    std::function<float()> movieAlpha;      // reads WQTAlphaValue (1.0 when unset)
};
// Returns a reference so that window parts can assign their links in place. Keep it as a reference
// at the call site: plain auto would make a copy, and links assigned to that copy would be lost.
WindowAlphaLinks& windowAlphaLinks();

// There is no Q_OBJECT macro, so the methods below are ordinary members rather than slots.
// String-based SLOT() connections will not find them, and qobject_cast to SetDisplay is not
// available.
class SetDisplay : public QWidget, public platform::appkit::NibObject {
public:
    // Qt's ownership rule applies: with a parent, the pane is deleted along with it; with the
    // default null parent, whoever creates the pane must delete it.
    explicit SetDisplay(QWidget* parent = nullptr);
    ~SetDisplay() override;

    // A control-less instance: only the variable writes of its setters count.
    static SetDisplay* sharedSetDisplay();

    // Several outlets in Controls share their name with a method here, for example
    // setDrawBothside. The nested struct keeps them apart, so the outlet has to be written as
    // ui.setDrawBothside.
    void nibConnections(platform::appkit::NibConnections& c) override;
    void awakeFromNib() override;
    void setALLstate();
    void set2Dcolor();

    // Check boxes: actions read the box, setters store and show.
    void DrawBothside(QObject* s);
    // This name also belongs to an int in the namespace, as do DrawBothside, ShowText,
    // ShowPeakLine, ShowHorizontalLine and ShowTextBSMix. Inside the class the method hides the
    // variable, so member code must write studio::Draw2DBothside to reach the value.
    void Draw2DBothside(QObject* s);
    void rawwaveWindowingDisplay(QObject* s);
    void AutoGainrawwave(QObject* s);
    void ShowGrid2DBar(QObject* s);
    void ShowPeakHold(QObject* s);
    // This is a check box stored in PeakHoldSizeX; the similarly named pop-up action
    // selectPeakHoldSize2DBar() deals with an index and a double instead.
    void PeakHoldSize(QObject* s);
    void UsePeakHoldColor(QObject* s);
    void ShowText(QObject* s);
    void ShowPeakLine(QObject* s);
    void ShowHorizontalLine(QObject* s);
    void ShowTextBSMix(QObject* s);
    void AlwaysUpdateBS(QObject* s);
    void ShowToFront(QObject* s);
    // Setters take a value rather than a sender, so they can run without a user action. On the
    // shared instance the outlets are null, so a setter has to store its variable regardless and
    // touch the control only if it exists.
    void setDrawBothside(int v);
    void setDraw2DBothside(int v);
    void setrawwaveWindowingDisplay(int v);
    void setAutoGainrawwave(int v);
    void setShowGrid2DBar(int v);
    void setShowPeakHold(int v);
    void setPeakHoldSize(int v);
    void setUsePeakHoldColor(int v);
    void setShowText(int v);
    void setShowPeakLine(int v);
    void setShowHorizontalLine(int v);
    void setShowTextBSMix(int v);
    void setAlwaysUpdateBS(int v);
    void setShowToFront(int v);

    // Pop-ups: actions read their pop-up, setters store index and value.
    void selectGridSize2DBar(QObject* s);
    void selectPeakHoldSize2DBar(QObject* s);
    void selectAutoGainRawwave(QObject* s);
    void selectPeakHoldMode(QObject* s);
    void selectPeakSize(QObject* s);
    void selectBSPeakSize(QObject* s);
    void selectPeakWFSize(QObject* s);
    void selectTopMaterial(QObject* s);
    void selectMaterial(QObject* s);
    void selectBSTopMaterial(QObject* s);
    void selectBSMaterial(QObject* s);
    void selectPeakWFMaterial(QObject* s);
    // QComboBox numbers its entries from 0 and reports -1 when nothing is selected. An index used
    // to look up a derived value therefore needs a range check first.
    void setGridSize2DBar(int index);
    void setPeakHoldSize2DBar(int index);
    void setAutoGainRawwave(int index);
    void setPeakHoldMode(int index);
    void setPeakSize(int index);
    void setBSPeakSize(int index);
    void setPeakWFSize(int index);
    void setTopMaterial(int index);
    // The class declares no setMaterial(int) to match selectMaterial(); this is the setter that
    // stands beside the other four material setters. The namespace holds both set2DMaterialX and
    // setMaterialX, so check which one a drawing routine reads before changing either.
    void set2DMaterial(int index);
    void setBSTopMaterial(int index);
    void setBSMaterial(int index);
    void setPeakWFMaterial(int index);

    // Radio matrices.
    void PeakMode(QObject* s);
    void BSPeakMode(QObject* s);
    void PeakWFMode(QObject* s);
    void FqTextMode(QObject* s);
    void BSFqTextMode(QObject* s);
    void HorizontalLineMode(QObject* s);
    // The argument is a button's tag, a number attached to the button, and not its position in the
    // matrix. Moving buttons around keeps stored modes valid, while renumbering tags changes their
    // meaning.
    void setPeakMode(int tag);
    void setBSPeakMode(int tag);
    void setPeakWFMode(int tag);
    void setFqTextMode(int tag);
    void setBSFqTextMode(int tag);
    void setHorizontalLineMode(int tag);

    // Colour wells.
    void changePeakHoldColor(QObject* s);
    // Controls has no pointer to a colour well, which leaves the sender as this action's handle on
    // the chosen colour.
    void changeGridColor(QObject* s);
    void changeGridColor1(QObject* s);
    // The colour exists in two forms: a QColor member of this pane and the float array
    // PeakHoldColorX in red, green, blue, alpha order. Both must be updated, or the pane and the
    // drawing disagree.
    void setPeakHoldColor(const QColor& c);
    void setGridColor(const QColor& c);
    void setGridColor1(const QColor& c);

    // Colour gain and offset.
    void setColorGainSlider(float v);
    void setColorOffsetSlider(float v);
    void setColorGainBSMixSlider(float v);
    void setColorOffsetBSMixSlider(float v);
    void changeColorGainSlider(QObject* s);
    void changeColorOffsetSlider(QObject* s);
    void changeColorGainBSMixSlider(QObject* s);
    void changeColorOffsetBSMixSlider(QObject* s);
    void sendTextchangeColorGain(QObject* s);
    void sendTextchangeColorOffset(QObject* s);
    void sendTextchangeColorGainBSMix(QObject* s);
    void sendTextchangeColorOffsetBSMix(QObject* s);
    void selectColorGainAnimation(QObject* s);
    void selectColorOffsetAnimation(QObject* s);
    void selectColorGainBSMixAnimation(QObject* s);
    void selectColorOffsetBSMixAnimation(QObject* s);
    void setColorGainAnimation(int n);
    void setColorOffsetAnimation(int n);
    void setColorGainBSMixAnimation(int n);
    void setColorOffsetBSMixAnimation(int n);

    // Window transparency.
    void sendTextAlphaRawwaveField(QObject* s);
    void sendTextAlpha2DBargraphField(QObject* s);
    void sendTextAlpha3DWaterFallField(QObject* s);
    void sendTextAlpha3DWaterFallBSMixField(QObject* s);
    void sendTextAlphaQTMovieField(QObject* s);
    void sendTextAlphaCubicTunnelField(QObject* s);
    // WindowAlphaLinks has no entry for this window, although the other six alpha fields have one.
    void sendTextAlphaHoverluneField(QObject* s);
    void setAllWindowAlpha();

    // Display fields, named after their entry fields.
    QLabel* ColorGainField() const { return textColorGainField(); }
    // The accessor returns the read-only label, whereas ui.ColorGainField is the QLineEdit the
    // user types into. The same split holds for the other fields below, and the result is null on
    // the shared instance.
    QLabel* textColorGainField() const { return ui.displayHerepColorGain; }
    QLabel* ColorOffsetField() const { return textColorOffsetField(); }
    QLabel* textColorOffsetField() const { return ui.displayHereColorOffset; }
    QLabel* ColorGainBSMixField() const { return textColorGainBSMixField(); }
    QLabel* textColorGainBSMixField() const { return ui.displayHereColorGainBSMix; }
    QLabel* ColorOffsetBSMixField() const { return textColorOffsetBSMixField(); }
    QLabel* textColorOffsetBSMixField() const { return ui.displayHereColorOffsetBSMix; }
    QLabel* AlphaRawwaveField() const { return textAlphaRawwaveField(); }
    QLabel* textAlphaRawwaveField() const { return ui.displayHereAlphaRawwave; }
    QLabel* Alpha2DBargraphField() const { return textAlpha2DBargraphField(); }
    QLabel* textAlpha2DBargraphField() const { return ui.displayHereAlpha2DBargraph; }
    QLabel* Alpha3DWaterFallField() const { return textAlpha3DWaterFallField(); }
    QLabel* textAlpha3DWaterFallField() const { return ui.displayHereAlpha3DWaterFall; }
    QLabel* Alpha3DWaterFallBSMixField() const { return textAlpha3DWaterFallBSMixField(); }
    QLabel* textAlpha3DWaterFallBSMixField() const { return ui.displayHereAlpha3DWaterFallBSMix; }
    QLabel* AlphaQTMovieField() const { return textAlphaQTMovieField(); }
    QLabel* textAlphaQTMovieField() const { return ui.displayHereAlphaQTMovie; }
    QLabel* AlphaCubicTunnelField() const { return textAlphaCubicTunnelField(); }
    QLabel* textAlphaCubicTunnelField() const { return ui.displayHereAlphaCubicTunnel; }
    QLabel* AlphaHoverluneField() const { return textAlphaHoverluneField(); }
    QLabel* textAlphaHoverluneField() const { return ui.displayHereAlphaHoverlune; }

    // Window openers.
    void selectOpenFrontRawaveA(QObject* s);
    void selectOpenFrontRawaveB(QObject* s);
    void selectOpenFrontRawaveC(QObject* s);
    void selectOpenFrontRawaveD(QObject* s);
    void selectOpenAV(QObject* s);

    // The nib's controls (outlets, named as in the nib); empty on the shared
    // instance.
    struct Controls {
        QAbstractButton *setDrawBothside = nullptr, *setDraw2DBothside = nullptr,
                        *setrawwaveWindowingDisplay = nullptr, *setAutoGainrawwave = nullptr,
                        *setShowGrid2DBar = nullptr, *setShowPeakHold = nullptr, *setPeakHoldSize = nullptr,
                        *setUsePeakHoldColor = nullptr, *setShowText = nullptr, *setShowPeakLine = nullptr,
                        *setShowHorizontalLine = nullptr, *setShowTextBSMix = nullptr, *setAlwaysUpdateBS = nullptr,
                        *setShowToFront = nullptr;
        QComboBox *popupGridSize2DBar = nullptr, *popupPeakHoldSize2DBar = nullptr, *popupAutoGainRawwave = nullptr,
                  *popupPeakHoldMode = nullptr, *popupColorGainAnimation = nullptr,
                  *popupColorOffsetAnimation = nullptr, *popupColorGainBSMixAnimation = nullptr,
                  *popupColorOffsetBSMixAnimation = nullptr, *popupPeakSize = nullptr, *popupBSPeakSize = nullptr,
                  *popupTopMaterial = nullptr, *popupMaterial = nullptr, *popupBSTopMaterial = nullptr,
                  *popupBSMaterial = nullptr, *popupPeakWFSize = nullptr, *popupPeakWFMaterial = nullptr;
        // QAbstractSlider works in whole numbers while the gains and offsets are floats, so values
        // need scaling in both directions between slider and variable.
        QAbstractSlider *setColorGainSlider = nullptr, *setColorOffsetSlider = nullptr,
                        *setColorGainBSMixSlider = nullptr, *setColorOffsetBSMixSlider = nullptr;
        QLineEdit *ColorGainField = nullptr, *ColorOffsetField = nullptr, *ColorGainBSMixField = nullptr,
                  *ColorOffsetBSMixField = nullptr, *AlphaRawwaveField = nullptr, *Alpha2DBargraphField = nullptr,
                  *Alpha3DWaterFallField = nullptr, *Alpha3DWaterFallBSMixField = nullptr,
                  *AlphaQTMovieField = nullptr, *AlphaCubicTunnelField = nullptr, *AlphaHoverluneField = nullptr;
        // The p in displayHerepColorGain is part of the outlet's name; correcting it here alone
        // would break the match with the nib.
        QLabel *displayHerepColorGain = nullptr, *displayHereColorOffset = nullptr,
               *displayHereColorGainBSMix = nullptr, *displayHereColorOffsetBSMix = nullptr,
               *displayHereAlphaRawwave = nullptr, *displayHereAlpha2DBargraph = nullptr,
               *displayHereAlpha3DWaterFall = nullptr, *displayHereAlpha3DWaterFallBSMix = nullptr,
               *displayHereAlphaQTMovie = nullptr, *displayHereAlphaCubicTunnel = nullptr,
               *displayHereAlphaHoverlune = nullptr;
        // The matrices are typed as bare QWidget, which has no checked state of its own; the radio
        // buttons have to be reached through it.
        QWidget *setPeakMode = nullptr, *setBSPeakMode = nullptr, *setPeakWFMode = nullptr,
                *setHorizontalLineMode = nullptr, *setFqTextMode = nullptr, *setBSFqTextMode = nullptr;
    };
    // The const reference protects the pointers, not the widgets: a caller cannot redirect an
    // outlet but can still change the control it points to.
    const Controls& controls() const { return ui; }

    // Declared in the public part so that code outside the class, such as a table at file scope,
    // may name the type. The helpers below take it by reference, so it can stay incomplete here.
    struct GainRow; // one row of the colour gain and offset table

private:
    void setGainRow(const GainRow& row, float v);
    void setAnimationRow(const GainRow& row, int n);
    void sliderRow(const GainRow& row, QObject* sender);
    // Takes no sender, unlike sliderRow(), so the entry field has to be found through the row.
    void entryRow(const GainRow& row);
    void selectAnimationRow(const GainRow& row);
    float alphaEntry(QObject* sender, QLabel* display);
    // The mode has the same range as WindowMode, 0 to 3.
    void openRoundWindow(int mode);

    Controls ui;
    // Each starts empty, which keeps "no colour held yet" distinct from a real colour such as
    // black. Check for a value before dereferencing, since reading an empty optional with * is
    // undefined.
    std::optional<QColor> GridColor, GridColor1, PeakHoldColor;
};

} // namespace studio
