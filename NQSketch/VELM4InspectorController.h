// The Brain Note inspector: fill, line and bounds of the selected graphics of
// the canvas in the main window and, for a box, the eight brain-switch
// thresholds it stands for, with the controls that write boxes into the
// brain-switch table.
#pragma once

#include "NQSketch/VELM4BrainSwitchBoxes.h"

#include <QPointer>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSlider;
class QWidget;

namespace platform::appkit {
class ColorWell;
}

namespace studio {

class VELM4GraphicView;

class VELM4InspectorController : public VELM4BrainSwitchBoxes {
public:
    static VELM4InspectorController& sharedInspectorController();

    QWidget* window();
    void showWindow();

    // The canvas of the main window when it is a Brain Note window.
    void setMainWindow(QWidget* w);
    void setInspectedGraphicView(VELM4GraphicView* v);
    VELM4GraphicView* inspectedGraphicView() const { return inspecting_; }
    bool needsUpdate() const { return needsUpdate_; }
    void setNeedsUpdate();
    // The refresh of the panel (runs once after a change).
    void windowDidUpdate();

    // Control actions on the selected graphics.
    void fillCheckboxAction(bool on);
    void fillColorWellAction(const QColor& c);
    void lineCheckboxAction(bool on);
    void lineColorWellAction(const QColor& c);
    void lineWidthSliderAction(int w);
    void lineWidthTextFieldAction();
    void dimensionTextFieldAction();
    void FPTextFieldAction();
    void selectTargetBrainCHpopup(int i);
    void setBrainSWCH(int n);
    void setAutoIncBSCH(int on) { AutoIncBSCHSW = on; }
    void setSetBSAction(int value);

    // The text of the fields (tests and the end-to-end pictures read them).
    enum Field { FLField, PLField, FHField, PHField, FTLField, TLField, FTHField, THField };
    QLineEdit* thresholdField(Field f) const;
    QLineEdit* boundsField(int i) const { return bounds_[i]; }
    QLineEdit* lineWidthField() const { return lineWidthField_; }
    QCheckBox* fillCheckbox() const { return fillCheckbox_; }
    QCheckBox* lineCheckbox() const { return lineCheckbox_; }
    platform::appkit::ColorWell* fillColorWell() const { return fillWell_; }
    QComboBox* brainSWCHpopup() const { return switchPopup_; }
    QComboBox* targetBrainCHpopup() const { return targetPopup_; }

private:
    VELM4InspectorController();
    void build();
    template <class F>
    void eachSelected(const char* undoKey, F f);
    // The same for changes of lines, kept within what a note opens.
    template <class F>
    void eachSelectedWithinNote(const char* undoKey, F f);

    QPointer<QWidget> window_;
    QPointer<VELM4GraphicView> inspecting_;
    bool needsUpdate_ = false;
    bool updateQueued_ = false;
    QCheckBox* fillCheckbox_ = nullptr;
    QCheckBox* lineCheckbox_ = nullptr;
    platform::appkit::ColorWell* fillWell_ = nullptr;
    platform::appkit::ColorWell* lineWell_ = nullptr;
    QSlider* lineWidthSlider_ = nullptr;
    QLineEdit* lineWidthField_ = nullptr;
    QLineEdit* bounds_[4] = {};
    QLineEdit* thresholds_[8] = {};
    QComboBox* modePopup_ = nullptr;
    QComboBox* targetPopup_ = nullptr;
    QComboBox* switchPopup_ = nullptr;
    QCheckBox* autoInc_ = nullptr;
    QPushButton* setBS_ = nullptr;
};

} // namespace studio
