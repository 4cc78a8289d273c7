// The port watchdog: for the wireless device, once a second, a battery query,
// port 1 switched off on a low battery while recording, and the re-opening of
// a lost port 1. For the wired kinds it re-opens an input port whose adapter
// went away once it is back, one pass a second while a port is open or lost,
// else one every 10 s, or as soon as a port is opened or lost meanwhile.
//
// NQInputStream runs runAutoPortThread on its watchdog thread (through its
// watchdogHook, set by PortSettings::init); tests drive portWatchdogPass.
#pragma once

#include <atomic>
#include <functional>

namespace studio {

class NQInputStream;

extern std::atomic<float> WarningValue;       // low-battery voltage, 5.1
extern std::atomic<int> autoReONportX;        // port 1 lost, to be re-opened
extern std::atomic<int> notShowBatteryPanel;  // low-battery notice armed, 1
extern std::atomic<int> notShowautoReON;      // lost-port notice armed, 1
extern std::atomic<int> firstTimeSet;         // 1 until the first battery query
extern std::atomic<int> ploopA;               // ploop at that query

// The device layer (1: port 1 failed) and the pane (0: switched on) ask here.
void autoReONport(int request);

class PortWatchdog {
public:
    static PortWatchdog& sharedPortWatchdog();

    void batteryOperation();
    void autoReONportOperation();
    // One pass; returns the seconds to sleep before the next.
    double portWatchdogPass();
    // The thread body: passes until the stream is stopped.
    void runAutoPortThread(NQInputStream& stream);

    // Low battery switched port 1 off (title, message). By default an alert
    // panel on the main thread, or a log line without a GUI.
    std::function<void(const char*, const char*)> showWaitBatteryHook;
    // Port 1 lost; the watchdog keeps re-opening it (default: a log line).
    std::function<void()> showWaitBluetoothHook;

    void showWaitBattery();
    void showWaitBluetooth();

    // Seconds between the wired kinds' passes while no port is open or lost.
    std::atomic<double> idlePassSeconds{10.0};
    // Passes the thread made so far.
    int passesMade() const { return passes_.load(); }

private:
    PortWatchdog() = default;
    std::atomic<int> passes_{0};
};

} // namespace studio
