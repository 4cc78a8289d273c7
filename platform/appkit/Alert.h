// Alert panels. The second button is "CANCEL" unless the caller names
// another. In record mode (setAlertRecordMode, or the environment variable
// VELM4_RECORD_ALERTS=1 for unattended runs) nothing is shown: the alert is
// recorded and answered with the chosen reply (the default button; with
// VELM4_ALERT_REPLY=alternate or =other the second or third).
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

#include <functional>
#include <vector>

namespace platform::appkit {

enum AlertReturn { AlertDefaultReturn = 1, AlertAlternateReturn = 0, AlertOtherReturn = -1 };

// Modal alert; returns which button was pressed.
int runAlertPanel(const QString& title, const QString& message, const QString& defaultButton = QStringLiteral("OK"),
                  const QString& alternateButton = QStringLiteral("CANCEL"), const QString& otherButton = QString());

// The same panel without a nested event loop: shown and returned from at
// once; `done` gets the button's return code when it is dismissed (in record
// mode at once).
void showAlertPanel(const QString& title, const QString& message, const QString& defaultButton,
                    const QString& alternateButton, std::function<void(int)> done);

// The same panel as a sheet of `window`: modal to that window only (without
// a window, as a panel).
void showAlertSheet(QWidget* window, const QString& title, const QString& message,
                    const QString& defaultButton = QStringLiteral("OK"), std::function<void(int)> done = {});

// A sheet whose message may change while it is shown (a count that grows):
// updateAlertSheet changes the message of the sheet `shown` returned and
// answers true, or false once that sheet is gone. In record mode the
// recorded alert is changed, until the recorded alerts are cleared.
int showUpdatableAlertSheet(QWidget* window, const QString& title, const QString& message);
bool updateAlertSheet(int shown, const QString& message);

struct RecordedAlert {
    QString title;
    QString message;
    QStringList buttons; // default, alternate, other (empty ones left out)
};

void setAlertRecordMode(bool on, int reply = AlertDefaultReturn);
std::vector<RecordedAlert> recordedAlerts();
void clearRecordedAlerts();

} // namespace platform::appkit
