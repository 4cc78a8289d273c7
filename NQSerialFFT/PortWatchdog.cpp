#include "NQSerialFFT/PortWatchdog.h"

#include "NQSerialFFT/NQInputStream.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/PortSettings.h"
#include "NQSerialFFT/TypeTextHere.h"

#include "engine/Decoders.h"
#include "platform/appkit/Alert.h"

#include <QApplication>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace studio {

std::atomic<float> WarningValue{5.1f};
std::atomic<int> autoReONportX{0};
std::atomic<int> notShowBatteryPanel{1};
std::atomic<int> notShowautoReON{1};
std::atomic<int> firstTimeSet{1};
std::atomic<int> ploopA{0};

namespace {
const char* const kBatteryTitle = "Battery low. Port 1 closed.";
const char* const kBatteryMessage = "Charge the battery of the device, then switch Port 1 on again.";
} // namespace

void autoReONport(int request) { autoReONportX = request; }

PortWatchdog& PortWatchdog::sharedPortWatchdog()
{
    // Never destroyed: the watchdog thread may first make it after the exit
    // guard exists, and would then outlive a static instance.
    static PortWatchdog* instance = new PortWatchdog;
    return *instance;
}

void PortWatchdog::showWaitBattery()
{
    if (showWaitBatteryHook) {
        showWaitBatteryHook(kBatteryTitle, kBatteryMessage);
        return;
    }
    std::printf("%s\n%s\n", kBatteryTitle, kBatteryMessage);
    std::fflush(stdout);
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        performOnMainThread([] {
            platform::appkit::runAlertPanel(QString::fromUtf8(kBatteryTitle), QString::fromUtf8(kBatteryMessage),
                                            QStringLiteral("OK"), QString());
        });
}

void PortWatchdog::showWaitBluetooth()
{
    if (showWaitBluetoothHook) {
        showWaitBluetoothHook();
        return;
    }
    std::printf("Port 1 lost; re-opening it.\n");
    std::fflush(stdout);
}

void PortWatchdog::batteryOperation()
{
    if (onSerialByManualy != 1 || oldBluetooth != 0)
        return;
    NQSerialPort::sharedNQSerialPort().sendBL();
    if (firstTimeSet == 1) {
        firstTimeSet = 0;
        ploopA = ploop.load();
    }
    const double battery = engine::batteryMonitor;
    if (ploop > ploopA + 500 && setRecModeX == 1 && openPort && battery < WarningValue) {
        PortSettings::sharedPortSettings().setoffSerialX(1);
        std::printf("batteryLow=%d\n", 0);
        std::printf("printHblNumber = %f\n", battery);
        std::fflush(stdout);
        // The recording stops getting samples: always say so, once per switch-off.
        if (notShowBatteryPanel == 1) {
            showWaitBattery();
            notShowBatteryPanel = 0;
        }
    }
}

void PortWatchdog::autoReONportOperation()
{
    if (onSerialByManualy != 1 || autoReONportX != 1)
        return;
    auto& pane = PortSettings::sharedPortSettings();
    bool reopened;
    {
        // Off, on again and the request settled as one step. A reader that
        // loses the fresh port closes it under this lock and only then asks
        // again; clearing after the unlock could wipe that ask and leave
        // port 1 closed for good.
        std::lock_guard lock(pane.portMutex());
        pane.setoffSerialX(1);
        pane.setonSerialX(1);
        reopened = openPort != 0;
        if (reopened)
            autoReONportX = 0;
    }
    if (notShowautoReON == 1) {
        showWaitBluetooth();
        notShowautoReON = 0;
    }
    if (reopened) {
        notShowautoReON = 1;
        std::printf("autoReONportX=%d\n", 0);
        std::fflush(stdout);
    }
}

double PortWatchdog::portWatchdogPass()
{
    // A device plugged in after Port ON found none is opened now, whatever the kind.
    auto& pane = PortSettings::sharedPortSettings();
    pane.lookForDevice();
    if (SelectDevice != DevicePacket) {
        // No battery to ask; an adapter unplugged and plugged back is opened
        // again as the wireless unit is.
        pane.watchWiredPorts();
        autoReONportOperation();
        return pane.wiredPortsWatched() ? 1.0 : idlePassSeconds.load();
    }
    batteryOperation();
    autoReONportOperation();
    return 1.0;
}

void PortWatchdog::runAutoPortThread(NQInputStream& stream)
{
    auto& pane = PortSettings::sharedPortSettings();
    while (!stream.stopRequested()) {
        double seconds = portWatchdogPass();
        ++passes_;
        // An idle wait ends within a second of a port being opened or lost:
        // an adapter lost soon after ON is opened again as soon as one lost
        // later.
        for (; seconds > 0; seconds -= 1.0) {
            if (!stream.sleepFor(std::chrono::microseconds(static_cast<long>(std::min(seconds, 1.0) * 1e6))))
                return;
            if (SelectDevice != DevicePacket && pane.wiredPortsWatched())
                break;
        }
    }
}

} // namespace studio
