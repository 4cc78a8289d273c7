/*
 * Shows alerts as QMessageBox windows, or in record mode stores them in a list and answers with a
 * preset reply. The blocking panel and showAlert, which serves the non-blocking ones, both ask
 * recording() first. One mutex guards the mode, the reply, the list and the updatable sheets'
 * maps; it is released before a box runs or a callback is called, so either may raise further
 * alerts.
 */
#include "platform/appkit/Alert.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <map>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform::appkit {
namespace {

std::mutex mutex;
std::vector<RecordedAlert> alerts;
int recordMode = -1; // -1: not chosen yet, follow the environment
int recordReply = AlertDefaultReturn;
// Updatable sheets: shown boxes, and recorded ones by their place in `alerts`.
int lastUpdatable = 0;
// QPointer turns null when a box deletes itself, so an entry left behind never dangles.
std::map<int, QPointer<QMessageBox>> updatableBoxes;
std::map<int, std::size_t> updatableRecorded;

// The caller must hold `mutex`. The first call settles the mode for good; if setAlertRecordMode
// came earlier, neither environment variable is read.
bool recording()
{
    if (recordMode < 0) {
        const char* env = std::getenv("VELM4_RECORD_ALERTS");
        recordMode = env && std::strcmp(env, "1") == 0 ? 1 : 0;
        // An unattended run may answer with another button than the default.
        if (const char* reply = std::getenv("VELM4_ALERT_REPLY")) {
            if (std::strcmp(reply, "alternate") == 0)
                recordReply = AlertAlternateReturn;
            else if (std::strcmp(reply, "other") == 0)
                recordReply = AlertOtherReturn;
        }
    }
    return recordMode == 1;
}

} // namespace

int runAlertPanel(const QString& title, const QString& message, const QString& defaultButton,
                  const QString& alternateButton, const QString& otherButton)
{
    {
        // This scope must end before box.exec(): its nested event loop can run code that comes
        // back here, and a std::mutex cannot be locked twice by one thread.
        std::lock_guard lock(mutex);
        if (recording()) {
            RecordedAlert a{title, message, {}};
            for (const QString& b : {defaultButton, alternateButton, otherButton})
                if (!b.isEmpty())
                    a.buttons << b;
            alerts.push_back(a);
            return recordReply;
        }
    }
    QMessageBox box;
    box.setWindowTitle(title);
    box.setText(title);
    box.setInformativeText(message);
    QAbstractButton* def = box.addButton(defaultButton.isEmpty() ? QStringLiteral("OK") : defaultButton,
                                         QMessageBox::AcceptRole);
    QAbstractButton* alt = alternateButton.isEmpty() ? nullptr : box.addButton(alternateButton, QMessageBox::RejectRole);
    QAbstractButton* other = otherButton.isEmpty() ? nullptr : box.addButton(otherButton, QMessageBox::ActionRole);
    // Buttons are found by their titles (scripted runs click them by name).
    for (QAbstractButton* b : {def, alt, other})
        if (b)
            b->setObjectName(b->text());
    box.setDefaultButton(qobject_cast<QPushButton*>(def));
    if (alt)
        box.setEscapeButton(alt);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    if (clicked == def)
        return AlertDefaultReturn;
    if (other && clicked == other)
        return AlertOtherReturn;
    // Whatever is neither default nor other counts as the alternate, including a box closed
    // without a clicked button.
    return AlertAlternateReturn;
}

namespace {

QMessageBox* showAlert(QWidget* window, const QString& title, const QString& message, const QString& defaultButton,
                       const QString& alternateButton, std::function<void(int)> done)
{
    // -2 marks "not recorded", as the AlertReturn codes are 1, 0 and -1. A reply given to
    // setAlertRecordMode must therefore not be -2.
    int recorded = -2;
    {
        std::lock_guard lock(mutex);
        if (recording()) {
            RecordedAlert a{title, message, {}};
            for (const QString& b : {defaultButton, alternateButton})
                if (!b.isEmpty())
                    a.buttons << b;
            alerts.push_back(a);
            recorded = recordReply;
        }
    }
    // In record mode `done` runs before this function returns, outside the lock. The null result
    // tells showUpdatableAlertSheet that no box exists.
    if (recorded != -2) {
        if (done)
            done(recorded);
        return nullptr;
    }
    auto* box = new QMessageBox(window ? window->window() : nullptr);
    // The box frees itself once closed, so the returned pointer must not be kept as a raw one.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(window ? Qt::WindowModal : Qt::NonModal);
    box->setWindowTitle(title);
    box->setText(title);
    box->setInformativeText(message);
    QAbstractButton* def = box->addButton(defaultButton.isEmpty() ? QStringLiteral("OK") : defaultButton,
                                          QMessageBox::AcceptRole);
    if (!alternateButton.isEmpty())
        box->setEscapeButton(box->addButton(alternateButton, QMessageBox::RejectRole));
    box->setDefaultButton(qobject_cast<QPushButton*>(def));
    // The lambda holds its own copy of `done`, which outlives this call. With `box` as context the
    // connection ends with the box.
    QObject::connect(box, &QMessageBox::finished, box, [box, def, done] {
        if (done)
            done(box->clickedButton() == def ? AlertDefaultReturn : AlertAlternateReturn);
    });
    box->show();
    return box;
}

} // namespace

void showAlertPanel(const QString& title, const QString& message, const QString& defaultButton,
                    const QString& alternateButton, std::function<void(int)> done)
{
    showAlert(nullptr, title, message, defaultButton, alternateButton, std::move(done));
}

void showAlertSheet(QWidget* window, const QString& title, const QString& message, const QString& defaultButton,
                    std::function<void(int)> done)
{
    showAlert(window, title, message, defaultButton, QString(), std::move(done));
}

int showUpdatableAlertSheet(QWidget* window, const QString& title, const QString& message)
{
    QMessageBox* box = showAlert(window, title, message, QStringLiteral("OK"), QString(), {});
    // Locked only now, because showAlert takes the same mutex itself. Ids start at 1 and are not
    // reused, even after clearing.
    std::lock_guard lock(mutex);
    const int id = ++lastUpdatable;
    if (box)
        updatableBoxes[id] = box;
    else if (!alerts.empty())
        updatableRecorded[id] = alerts.size() - 1;
    return id;
}

bool updateAlertSheet(int shown, const QString& message)
{
    std::lock_guard lock(mutex);
    if (auto it = updatableBoxes.find(shown); it != updatableBoxes.end()) {
        // A closed box may still await deletion, so being hidden counts as gone just like a null
        // pointer.
        if (!it->second || !it->second->isVisible()) {
            updatableBoxes.erase(it);
            return false;
        }
        it->second->setInformativeText(message);
        return true;
    }
    if (auto it = updatableRecorded.find(shown); it != updatableRecorded.end() && it->second < alerts.size()) {
        alerts[it->second].message = message;
        return true;
    }
    return false;
}

void setAlertRecordMode(bool on, int reply)
{
    std::lock_guard lock(mutex);
    // Storing 0 or 1, never -1, keeps recording() from consulting the environment later and
    // replacing this reply.
    recordMode = on ? 1 : 0;
    recordReply = reply;
}

std::vector<RecordedAlert> recordedAlerts()
{
    std::lock_guard lock(mutex);
    return alerts;
}

void clearRecordedAlerts()
{
    std::lock_guard lock(mutex);
    alerts.clear();
    // Positions go with the list: a kept position 0 would let an old id rewrite the next alert
    // recorded.
    updatableRecorded.clear();
}

} // namespace platform::appkit
