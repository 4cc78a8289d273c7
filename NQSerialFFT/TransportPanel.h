// The transport panel: the controls of the transport, the header texts of the
// recording and of the last opened file, the device fields, the battery
// display and the noise check, laid out in the nib "EnterText" (the
// preferences window's "Control Panel" tab). The state lives in the shared
// TypeTextHere and TransportPanelTexts; the panel sends its actions there and
// brings its controls back in line every 0.3 s and whenever they report a
// change.
#pragma once

#include "NQSerialFFT/TransportPanelTexts.h"
#include "platform/appkit/Nib.h"

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QAbstractSlider;
class QLabel;
class QLineEdit;
class QProgressBar;
class QSpinBox;
class QTimer;

namespace studio {

class TransportPanel : public QWidget, public platform::appkit::NibObject {
public:
    explicit TransportPanel(QWidget* parent = nullptr);
    ~TransportPanel() override;

    void nibConnections(platform::appkit::NibConnections& c) override;
    void awakeFromNib() override;

    // Every open panel shows the state again (main thread).
    static void refreshAll();
    // The panels open now (main thread).
    static int openPanels();

    // Brings the controls in line with the transport and the panel texts.
    void refresh();
    // The header item an input field sends (by the field's object name).
    static bool headerItemOfField(const QString& field, HeaderItem* item);

private:
    void sendHeaderText(QObject* sender);
    void stepPosition(int value, int& last, bool start);

    struct Controls {
        QAbstractButton *setRec = nullptr, *setPlay = nullptr, *setPause = nullptr, *setLoopMode = nullptr,
                        *setGotoBeginning = nullptr, *setNoiseCheck = nullptr;
        QAbstractSlider *setTimeSlider = nullptr, *setStartTimeSlider = nullptr;
        QSpinBox *setSetDatepicker = nullptr, *setSetDatepickerStart = nullptr;
        QLabel *displayHerecurrentTimePoint = nullptr, *displayHereMaxTime = nullptr, *displayHereStartTime = nullptr,
               *CurrentText = nullptr, *StartToMaxTime = nullptr, *dataTimeTextField = nullptr,
               *dataTimeText2Field = nullptr, *dataTimeTextCField = nullptr, *dataTimeTextC2Field = nullptr;
        QLabel* displayHere[kHeaderItems] = {};
        QLabel *SamplingFNumber = nullptr, *CutoffFNumber = nullptr, *batteryText = nullptr,
               *SamplingFNumberOpen = nullptr, *CutoffFNumberOpen = nullptr, *displayHereNoise = nullptr;
        QLineEdit *WarningValueField = nullptr, *NoiseValueField = nullptr;
        QProgressBar *BatteryValue = nullptr, *BatteryWarningValue = nullptr, *NoiseValue = nullptr;
        std::vector<QWidget*> deviceFields, openedDeviceFields;
    } ui;
    QTimer* tick_ = nullptr;
    int lastStep_ = 0, lastStartStep_ = 0;
};

void registerTransportPanelNibClass();

} // namespace studio
