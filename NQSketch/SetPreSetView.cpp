/*
 * Connects the named check boxes, the file name field and the two buttons of a pane to the shared
 * preset model. One table pairs each box name with its flag and serves both directions: a click
 * goes through apply into the model, and setWindowSetup copies the flags back into the boxes. The
 * pane holds no state of its own beyond a pointer to the field, so several panes can show the same
 * model. awakeFromNib has to run once the child widgets exist, since they are found by name.
 */
#include "NQSketch/SetPreSetView.h"

#include "NQSketch/DocumentModel/BrainNoteSaveFlags.h"
#include "NQSketch/DocumentModel/SettingsRecords.h"
#include "NQSketch/SetPreSet.h"

#include "NQSerialFFT/BackupFiles.h"
#include "NQSerialFFT/TypeTextHere.h"
#include "studio/shell/VELM4DrawAppDelegate.h"
#include "studio/shell/WindowOpeners.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <atomic>
#include <variant>

namespace studio {

namespace {

using Flag = std::variant<std::atomic<int>*, int*>;

// Flags come in two kinds, atomic and plain int; the visitor hides this, loading the one
// atomically and reading the other directly.
int get(const Flag& f)
{
    return std::visit([](auto* p) { return int(*p); }, f);
}
void put(const Flag& f, int v)
{
    std::visit([v](auto* p) { *p = v; }, f);
}

// Check box name and the flag it shows (the pane's items of both columns).
struct Item {
    const char* box;
    Flag flag;
};
// Each name must equal the object name of its check box in the nib, and the group names must also
// match the strings in apply. The table is built on first use and lives until the program ends, so
// references to it stay valid.
const std::vector<Item>& items()
{
    static const std::vector<Item> table = {
        {"setBrainDataCH1", &setBrainDataCH1X}, {"setBrainDataCH1Save", &setBrainDataCH1SaveX},
        {"setBrainDataCH2", &setBrainDataCH2X}, {"setBrainDataCH2Save", &setBrainDataCH2SaveX},
        {"setBrainDataCH3", &setBrainDataCH3X}, {"setBrainDataCH3Save", &setBrainDataCH3SaveX},
        {"setBrainDataCH4", &setBrainDataCH4X}, {"setBrainDataCH4Save", &setBrainDataCH4SaveX},
        {"setDisplay", &setDisplayX}, {"setDisplaySave", &setDisplaySaveX},
        {"setDisplayWaterfall", &setDisplayWaterfallX}, {"setDisplayWaterfallSave", &setDisplayWaterfallSaveX},
        {"setDisplayBS", &setDisplayBSX}, {"setDisplayBSSave", &setDisplayBSSaveX},
        {"setDevice", &setDeviceX}, {"setDeviceSave", &setDeviceSaveX},
        {"setDeviceOutputPort", &setDeviceOutputPortX}, {"setDeviceOutputPortSave", &setDeviceOutputPortSaveX},
        {"setDevicePublish", &setDevicePublishX}, {"setDevicePublishSave", &setDevicePublishSaveX},
        {"setAnalyze", &setAnalyzeX}, {"setAnalyzeSave", &setAnalyzeSaveX},
        {"setInternet", &setInternetX}, {"setInternetSave", &setInternetSaveX},
        {"setBrainpeakMIDI", &setBrainpeakMIDIX}, {"setBrainpeakMIDISave", &setBrainpeakMIDISaveX},
        {"setBrainrhythmMIDI", &setBrainrhythmMIDIX}, {"setBrainrhythmMIDISave", &setBrainrhythmMIDISaveX},
        {"setDeviceportsetup", &setDeviceportsetupX}, {"setDeviceportsetupSave", &setDeviceportsetupSaveX},
        {"setpeakMIDIportsetup", &setpeakMIDIportsetupX}, {"setpeakMIDIportsetupSave", &setpeakMIDIportsetupSaveX},
        {"setrhythmMIDIportsetup", &setrhythmMIDIportsetupX},
        {"setrhythmMIDIportsetupSave", &setrhythmMIDIportsetupSaveX},
        {"setRecordingmode", &setRecordingmodeX}, {"setRecordingmodeSave", &setRecordingmodeSaveX},
        {"setMaxrecordingtime", &setMaxrecordingtimeX}, {"setMaxrecordingtimeSave", &setMaxrecordingtimeSaveX},
        {"setBrainSwitchMixerSetup", &setBrainSwitchMixerSetupX},
        {"setBrainSwitchMixerSetupSave", &setBrainSwitchMixerSetupSaveX},
        {"setSound", &setSoundX}, {"setSoundSetupSave", &setSoundSetupSaveX},
        {"setDisableAutoPortSetupWhenOpen", &setDisableAutoPortSetupWhenOpenX},
        {"setDisableMultiApModeWhenOpen", &setDisableMultiApModeWhenOpenX},
        {"setAutoPortSetupWhenOpenFileSave", &setAutoPortSetupWhenOpenFileSaveX},
        {"setMultiApModeWhenOpenFileSave", &setMultiApModeWhenOpenFileSaveX},
        {"setDislpay", &setDislpayX}, {"setDislpaySave", &setDislpaySaveX},
        {"setRawWave", &setRawWaveX}, {"setRawWaveSave", &setRawWaveSaveX},
        {"set2DBar", &set2DBarX}, {"set2DBarSave", &set2DBarSaveX},
        {"set3DWaterFall", &set3DWaterFallX}, {"set3DWaterFallSave", &set3DWaterFallSaveX},
        {"set3DWaterFallBSMixer", &set3DWaterFallBSMixerX}, {"set3DWaterFallBSMixerSave", &set3DWaterFallBSMixerSaveX},
        {"setEEGneurofeedback", &setEEGneurofeedbackX}, {"setEEGneurofeedbackSave", &setEEGneurofeedbackSaveX},
        {"setSoundWindow", &setSoundWindowX}, {"setSoundWindowSave", &setSoundWindowSaveX},
        {"setMovieWindow", &setMovieWindowX}, {"setMovieWindowSave", &setMovieWindowSaveX},
        {"setCubictunnelWindow", &setCubictunnelWindowX}, {"setCubictunnelWindowSave", &setCubictunnelWindowSaveX},
        {"setAllWindowlayout", &setAllWindowlayoutX}, {"setAllWindowlayoutSave", &setAllWindowlayoutSaveX},
        {"setAll", &setAllX}, {"setBrainDataOnly", &setBrainDataOnlyX}, {"setPreferenceOnly", &setPreferenceOnlyX},
        {"setAllSave", &setAllSaveX}, {"setBrainDataOnlySave", &setBrainDataOnlySaveX},
        {"setPreferenceOnlySave", &setPreferenceOnlySaveX},
    };
    return table;
}

// The group switches run the model's groups; items store their flag.
void apply(const QString& box, int v)
{
    SetPreSet& m = SetPreSet::sharedSetPreSet();
    if (box == QLatin1String("setAll")) return m.setAll(v);
    if (box == QLatin1String("setBrainDataOnly")) return m.setBrainDataOnly(v);
    if (box == QLatin1String("setPreferenceOnly")) return m.setPreferenceOnly(v);
    if (box == QLatin1String("setAllSave")) return m.setAllSave(v);
    if (box == QLatin1String("setBrainDataOnlySave")) return m.setBrainDataOnlySave(v);
    if (box == QLatin1String("setPreferenceOnlySave")) return m.setPreferenceOnlySave(v);
    // Storing one item does not touch the group switches: unchecking setDisplay while setAll is on
    // leaves setAll checked. A name that is not in the table changes nothing.
    for (const Item& i : items())
        if (box == QLatin1String(i.box))
            put(i.flag, v);
}

} // namespace

SetPreSetView::SetPreSetView(QWidget* parent) : QWidget(parent) {}

void SetPreSetView::awakeFromNib()
{
    // Comes first so that the flags hold their defaults before they are shown. If the model was
    // already set up, this call refreshes the existing panes and restores the default file name.
    SetPreSet::sharedSetPreSet().init();
    windowFlag("firstTimeOpenpreference") = 0; // the pane is set up
    // Must precede setWindowSetup, because it finds the file name field; with the pointer still
    // null the field would not be filled.
    connectBoxes();
    setWindowSetup();
}

void SetPreSetView::connectBoxes()
{
    // A name without a check box in the nib is skipped, so the table may list more than a pane
    // contains.
    for (const Item& i : items())
        if (auto* box = findChild<QCheckBox*>(QLatin1String(i.box)))
            connect(box, &QCheckBox::clicked, this, [this, name = QString::fromLatin1(i.box)](bool on) {
                apply(name, on ? 1 : 0);
                // One click on a group box can change a whole column, so all boxes are read again.
                // This does not loop: setChecked does not emit clicked.
                setWindowSetup();
            });
    outputPathTextField_ = findChild<QLineEdit*>(QStringLiteral("outputPathTextField"));
    // The name reaches the model when Return is pressed or the field loses focus, not at each
    // keystroke. Filling the field with setText does not emit this signal.
    if (outputPathTextField_)
        connect(outputPathTextField_, &QLineEdit::editingFinished, this,
                [this] { SetPreSet::sharedSetPreSet().setOutputPath(outputPathTextField_->text()); });
    if (auto* load = findChild<QPushButton*>(QStringLiteral("selectOpenAction")))
        connect(load, &QPushButton::clicked, this, [this] {
            SetPreSet::sharedSetPreSet().selectOpen();
            // Refreshes the boxes and the name whatever selectOpen returned, so the result needs
            // no test here.
            setWindowSetup();
        });
    if (auto* save = findChild<QPushButton*>(QStringLiteral("selectSaveAction")))
        connect(save, &QPushButton::clicked, this, [] { SetPreSet::sharedSetPreSet().selectSave(); });
}

// Copies from model to pane only. Any nonzero flag shows as checked, and the field is skipped
// until connectBoxes has found it.
void SetPreSetView::setWindowSetup()
{
    for (const Item& i : items())
        if (auto* box = findChild<QCheckBox*>(QLatin1String(i.box)))
            box->setChecked(get(i.flag) != 0);
    if (outputPathTextField_)
        outputPathTextField_->setText(SetPreSet::sharedSetPreSet().outputPath());
}

void SetPreSetView::setWindowSetupAll()
{
    // Finds panes without a registry of them, hidden ones included. dynamic_cast is used because
    // the class has no Q_OBJECT macro, which qobject_cast would need.
    for (QWidget* w : QApplication::allWidgets())
        if (auto* pane = dynamic_cast<SetPreSetView*>(w))
            pane->setWindowSetup();
}

// Ties the nib's class name to this view and has to be called before the nib is loaded by that
// name.
void registerSetPreSetNibClass() { platform::appkit::registerNibClass<SetPreSetView>("SetPreSet"); }

} // namespace studio
