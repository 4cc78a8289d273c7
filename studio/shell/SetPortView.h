// The "Device" tab of the preferences window: device kind, channel layout,
// the serial device of each port, opening and closing, detection, sampling
// rate, device filter and recording length.
//
// The work and the settings are PortSettings' (process-wide); this pane only
// shows them and passes its controls' actions on. The view-less shared
// instance forwards the same operations. Control updates always happen on the
// main thread, whatever thread changed the settings.
#pragma once

#include "NQSerialFFT/PortSettings.h"
#include "platform/appkit/Nib.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <string>
#include <vector>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace studio {

// Registers "SetPortView" with the nib loader.
void registerSetPortViewNibClass();

class SetPortView : public QObject, public platform::appkit::NibObject {
public:
    explicit SetPortView(QObject* parent = nullptr);
    ~SetPortView() override;

    static SetPortView* sharedSetPortView();
    PortSettings& settings() { return PortSettings::sharedPortSettings(); }

    void init() { settings().init(); }
    void nibConnections(platform::appkit::NibConnections& c) override;
    void awakeFromNib() override;

    // Brings every control in line with the settings (main thread).
    void refresh();

    // Actions of the controls.
    void DeviceSelect(QObject* matrix);
    void DeviceConfigSelect(QObject* matrix);
    void OutDeviceSelect(QObject* matrix);
    void samplingF(QObject* matrix);
    void GetINPort(QObject*);
    void GetOUTPort(QObject*);
    void selectPort(PortChoice which, QObject* popup);
    void selectFilterHCRatio(QObject* popup);
    void sendTextFilterHCRatioField(QObject* field);
    void sendTextcutOffFrequncyField(QObject* field);

    // The movement commands' copy on this pane: per channel entry nine send
    // switches (a switch turned on writes its text), values and conditions,
    // and the five direction buttons.
    void setOptionOutputSendBS(int n, int v);
    void sendBSStr(int n, const QString& text);
    void sendBSInt(int n, const QString& text);
    void setpopupBSCondition(int n, int c);
    void setpopupBrainChannel(int i);
    void setSerialOutputON(int v);
    void setpopupSerialOutputTiming(int i);
    void setReturnChar(int v);
    void setNewLineChar(int v);
    void setSetAllOutputOFFSetup(int);
    // setFrontButton: .. setFlyButton: (0..4): one command each.
    void setDirectionButton(int direction);
    // Opens the movement-command window; false when its nib fails to load.
    bool OpenLS();

    QLabel* displayINPortField() const { return displayINPortHere; }
    QLabel* displayOUTPorField() const { return displayOUTPortHere; }
    QLabel* FilterHCRatioField() const { return displayHereFilterHCRatio; }
    QLabel* cutOffFrequncyField() const { return displayHerecutOffFrequncy; }

private:
    void scheduleRefresh();
    // Shows each port pop-up's items (portPopupItems) and its stored choice.
    void showPortPopups();
    void fillCopyPopups();
    void showCopy();
    void showCopyEntry();

    std::atomic<bool> refreshPending_{false};
    // What each port pop-up lists (popupBvelmP, popupVelmP[0..3], popupOutPort).
    std::array<std::vector<PortPopupItem>, 6> shownItems_;
    bool itemsShown_ = false;

    QWidget* setDeviceSelect = nullptr;
    QWidget* setDeviceConfigSelect = nullptr;
    QWidget* setOutDeviceSelect = nullptr;
    QWidget* setsamplingF = nullptr;
    QWidget* filterGroup = nullptr;
    QComboBox* popupBvelmP = nullptr;
    QComboBox* popupVelmP[4] = {};
    QComboBox* popupNvelmP = nullptr;
    QComboBox* popupOutPort = nullptr;
    QComboBox* popupOutNPort = nullptr;
    QComboBox* popupVELMchannel = nullptr;
    QComboBox* popupFilterHCRatio = nullptr;
    QAbstractButton* onButtons[4] = {};   // setonSerialX, setonSerial2X..
    QAbstractButton* offButtons[4] = {};  // setoffSerialX, setoffSerial2X..
    QAbstractButton* copySendBoxes[9] = {};
    QLineEdit* copyStrFields[9] = {};
    QLineEdit* copyIntFields[9] = {};
    QComboBox* copyConditionPopups[9] = {};
    QComboBox* copyBrainChannel = nullptr;
    QAbstractButton* copySerialOutputON = nullptr;
    QComboBox* copyTiming = nullptr;
    QAbstractButton* copyReturnChar = nullptr;
    QAbstractButton* copyNewLineChar = nullptr;
    QLabel* displayINPortHere = nullptr;
    QLabel* deviceStatusHere = nullptr;  // the device found, lost or missing
    QLabel* displayOUTPortHere = nullptr;
    QLabel* chOn[4] = {};
    QLabel* chOff[4] = {};
    QLabel* CommentUSB = nullptr;
    QLabel* commentsWireless[6] = {};
    QLineEdit* FilterHCRatioFieldIn = nullptr;
    QLineEdit* cutOffFrequncyFieldIn = nullptr;
    QLabel* displayHereFilterHCRatio = nullptr;
    QLabel* displayHerecutOffFrequncy = nullptr;
};

} // namespace studio
