// The export window (nib "MainExportdata"): range, content mode, values per
// line, delimiter, leading columns and channels of the delimited-text export,
// and the save panel that writes it with a progress dialog that can cancel.
//
// The settings are the process-wide variables of ExportController.h; the
// window only shows and sets them, so a window-less instance (the shared one)
// still updates them.
#pragma once

#include "NQSerialFFT/ExportWriter.h"
#include "platform/appkit/Nib.h"

#include <QObject>

#include <functional>
#include <string>

class QAbstractButton;
class QAbstractSlider;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace studio {

class DataExport : public QObject, public platform::appkit::NibObject {
public:
    explicit DataExport(QObject* parent = nullptr);
    ~DataExport() override;

    // The window-less instance: its setters only change the settings.
    static DataExport& sharedDataExport();
    // Registers the class for the nib and connects the export to the
    // analysis engine's settings. Called by showSelectEasyExportBrainData.
    static void registerClass();

    void nibConnections(platform::appkit::NibConnections& c) override;
    void awakeFromNib() override;

    // Range.
    void changeStartTimeSlider(QObject* sender);
    void setStartTimeSlider(float v);
    void changeEndTimeSlider(QObject* sender);
    void setEndTimeSlider(float v);
    void setStartTimepicker(QObject* sender);
    void setSetStartTimepicker(int n);
    void setEndTimepicker(QObject* sender);
    void setSetEndTimepicker(int n);
    void selectSetZeroToCurrentTime(QObject* sender);
    void SetZeroToCurrentTime(int n);
    void startStamp(long v);
    void timerStamp(long v, long m);

    // Texts.
    void sendnameText(QObject* sender);
    void sendStartTimeText(QObject* sender);
    void sendEndTimeText(QObject* sender);
    void sendNumberColumnText(QObject* sender);
    void sendDeliCharText(QObject* sender);

    // Values per line and delimiter.
    void selectNumberColumn(QObject* sender);
    void setNumberColumn(int i);
    void selectDeliChar(QObject* sender);
    void setDeliChar(int i);

    // Content modes (one at a time).
    void setoffall() {}
    void setSamplingdataInInteger(int v);
    void setSamplingdataInMicroV(int v);
    void setFrequencyBandpowerInteger(int v);
    void setFrequencyBandpower(int v);
    void setFrequencyBandpowerAverage(int v);
    void setCoherenceBand(int v);
    void setCoherenceBandAverage(int v);

    // Leading columns and channels.
    void setShowLineNumber(int v);
    void setShowSamplingNumber(int v);
    void setShowRelativeTime(int v);
    void setShowBufferTime(int v);
    void setCH1(int v);
    void setCH2(int v);
    void setCH3(int v);
    void setCH4(int v);

    // Saving: the panel, then the export with its progress dialog.
    void selectsaveButton(QObject* sender);
    void didEndSaveSheet(int returnCode, const std::string& path);
    void showTheWindow(QWidget* window);

    // The save panel (returns the chosen path, empty for Cancel); tests
    // replace it.
    static std::function<std::string()>& savePanelHook();
    // The outcome of the last export from the window.
    const ExportResult* lastResult() const;

    struct Controls {
        QWidget* ExdataView = nullptr;
        QLineEdit *FileNameText = nullptr, *StartTimeText = nullptr, *EndTimeText = nullptr, *MAXTimeText = nullptr,
                  *NumberColumnText = nullptr, *DeliCharText = nullptr;
        QLabel *displayHereFileName = nullptr, *displayHereStartTime = nullptr, *displayHereEndTime = nullptr,
               *displayHereMAXTime = nullptr, *displayHereNumberColumn = nullptr, *displayHereDeliChar = nullptr;
        // Steppers: up/down arrows (-1..1, back to 0 after each step).
        QAbstractSlider *setSetStartTimepicker = nullptr, *setSetEndTimepicker = nullptr;
        QAbstractSlider *setStartTimeSlider = nullptr, *setEndTimeSlider = nullptr;
        QAbstractButton *SetZeroToCurrentTime = nullptr, *setSamplingdataInInteger = nullptr,
                        *setSamplingdataInMicroV = nullptr, *setFrequencyBandpowerInteger = nullptr,
                        *setFrequencyBandpower = nullptr, *setFrequencyBandpowerAverage = nullptr,
                        *setCoherenceBand = nullptr, *setCoherenceBandAverage = nullptr, *setShowLineNumber = nullptr,
                        *setShowSamplingNumber = nullptr, *setShowRelativeTime = nullptr, *setShowBufferTime = nullptr,
                        *setCH1 = nullptr, *setCH2 = nullptr, *setCH3 = nullptr, *setCH4 = nullptr,
                        *saveButton = nullptr;
        QComboBox *popupNumberColumn = nullptr, *popupDeliChar = nullptr;
        QAction* menuItem_New = nullptr;
    };
    const Controls& controls() const { return ui; }

    // Display fields, named after their entry fields.
    QLabel* textFileNameText() const { return ui.displayHereFileName; }
    QLabel* textStartTimeText() const { return ui.displayHereStartTime; }
    QLabel* textEndTimeText() const { return ui.displayHereEndTime; }
    QLabel* textMAXTimeText() const { return ui.displayHereMAXTime; }
    QLabel* textNumberColumnText() const { return ui.displayHereNumberColumn; }
    QLabel* textDeliCharText() const { return ui.displayHereDeliChar; }

    struct Mode; // one content mode: its variable, box, family and field kind

private:
    void setMode(const Mode& mode, int v);
    void showValuesPerLine(bool shown);

    Controls ui;
    struct Last;
    Last* last_ = nullptr;
};

// The export's FFT settings taken from the analysis engine now (scaling, log
// switch, DC and mains cuts, coherence); the export runs its own transforms.
ExportSpectralEngine exportEngineFromAnalysis();

// Loads the export window ("Export Data" of the menu and the patch's input):
// registers the class and loads the nib "MainExportdata"; returns its window.
QWidget* showSelectEasyExportBrainData(platform::appkit::NibObject* owner = nullptr);

} // namespace studio
