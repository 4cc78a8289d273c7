// The port pane's settings and work, without its controls: device kind and
// channel layout, the serial device of each port, opening and closing,
// listing and automatic detection, sampling rate, device filter and
// recording length.
//
// Every setting is process-wide. The Qt pane (studio/shell/SetPortView)
// shows them; it is told through `changedHook` (which may run on any thread)
// and reads the state back through the accessors here.
//
// One owner opens, closes and re-opens the ports: every such operation holds
// portMutex(), whatever thread it runs on (main thread, the patch, the serial
// reader, the port watchdog). A closed port's descriptor number is parked on
// /dev/null for a while, so a reader still holding the old number reads end
// of file, never another device opened meanwhile.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace studio {

// Entries the automatic detection looks at (the ports' prefix table).
inline constexpr int kListedPortsMax = 12;
// Devices a listing names at most, as far as it counts: a bound on its cost.
// Every device it names can be chosen and opened, whatever its place.
inline constexpr int kListedPortsShown = 100;
inline constexpr const char* kNoPort = "no port";

// Port choices (index into the listing, and a stored name).
extern std::atomic<int> SelectOutDevice;
extern std::atomic<int> setBvelmPNumber;
extern std::atomic<int> setVelm1PNumber, setVelm2PNumber, setVelm3PNumber, setVelm4PNumber;
extern std::atomic<int> setNvelmPNumber, setOutPortNumber, setOutNPortNumber;
// Output port.
extern std::atomic<int> openPort5, fileDescriptor5;
// Ports to open when the pane's nib loads (set by the settings readers).
extern std::atomic<int> openPortZ, openPort2Z, openPort3Z, openPort4Z;

// Rate, filter and recording length.
extern std::atomic<int> samplingModeX;           // rate item last applied, 4
extern std::atomic<int> setFilterHCRatio;        // ratio pop-up item, 0
extern std::atomic<float> setTextcutOffFrequncyA; // cut-off shown, Hz, 40
extern std::atomic<int> MaxTimeActionX;          // recording-time item, 4

// Which stored port name.
enum class PortChoice { Bvelm, Velm1, Velm2, Velm3, Velm4, Nvelm, Out, OutN };
// setBvelmPstr, setVelm1Pstr..setVelm4Pstr, setNvelmPstr, setOutPortstr, setOutNPortstr.
std::string storedPortName(PortChoice which);
void storePortName(PortChoice which, const std::string& name);
// The name a save writes for a port: the stored one, except "no port" for an
// input port 1..4 whose name detection filled in and that is not open now (a
// name nobody chose, on a port not in use, is no choice to bring back).
std::string savedPortName(PortChoice which);

// --- pure rules ---
// Samples per second of a rate item 0..10; 0 for any other item.
int rateOfItem(int item);
// The transport panel's reading: another item reads as 120.
int setsamplingFnumber(int item);
// Seconds of a recording-time item 0..9; -1 for any other item.
long maxTimeSeconds(int item);
// Waterfall step for a rate and playback speed; `current` when the speed is
// outside 0..9.
int waterfallStep(int samplesPerSecond, int speed, int current);
// Store length keeping `samples` recorded at `oldRate` as long in seconds at
// `newRate`, capped at `cap`.
long resizedStoreLength(long samples, int oldRate, int newRate, long cap);
// Ratio held within 0.1..1.0.
float clampFilterRatio(float r);
// Ratio pop-up item: 0 for the default ratio, else 3 ("-").
int ratioPopupItem(float r);
// Ratio of a ratio item 0..2; negative for any other.
float ratioOfItem(int item);
// The five characters names are compared by; the kind of device they mean.
enum class PortPrefixKind { Unknown, Wireless, WirelessOld, Adapter };
PortPrefixKind prefixKind(const std::string& name);

// Controls the pane shows for the state (one row of the visibility tables).
struct PortPaneVisibility {
    bool commentUSB = false, commentWireless = false;  // CommentUSB; CommentBlueTooth and its siblings
    bool popupBvelm = false;
    std::array<bool, 4> popupVelm{};                   // popupVelm1P..popupVelm4P
    bool filterGroup = false, samplingMatrix = false;
    std::array<bool, 3> onOffPort{};                   // on/off buttons of ports 2..4
    std::array<bool, 4> chOn{}, chOff{};               // CH1ON/CH1OFF .. CH4ON/CH4OFF
};
PortPaneVisibility portPaneVisibility(int kind, int layout, const std::array<bool, 4>& open);

// One item of a port pop-up: its title and the port name choosing it stores.
struct PortPopupItem {
    std::string title, name;
    bool operator==(const PortPopupItem&) const = default;
};
// The items of a port pop-up: the names listed, "no port", and the stored
// choice when the listing lacks it ("NAME (not found)"), so the pop-up shows
// what the port opens, never another device.
std::vector<PortPopupItem> portPopupItems(const std::vector<std::string>& listed, const std::string& stored);

class PortSettings {
public:
    static PortSettings& sharedPortSettings();

    // Start-up: hooks into the serial layer, the worker threads, the
    // transport; the Port-tab defaults are applied the first time only.
    void init();
    // Serialises every open and close of a port.
    std::recursive_mutex& portMutex() { return portMutex_; }

    // --- listing and choice ---
    // Lists the serial devices and returns the names found (at most
    // kListedPortsShown).
    std::vector<std::string> setGetINPort(int ignored = 0);
    // Names of the last listing, in order.
    std::vector<std::string> listedNames() const;
    // Re-lists the devices for the output pop-up (no placeholder text).
    void setGetOUTPort(int ignored = 0) { (void)ignored; setGetINPort(); }
    void setBvelmPNumberX(int index);
    // A port chosen by the user: index and name (title of the item).
    void choosePort(PortChoice which, int index, const std::string& title);

    // --- device kind and layout ---
    void DeviceSelect(int kind);           // the matrix: forces 120 for kind 1
    void setDeviceSelect(int kind);
    void setDeviceConfigSelect(int layout);
    void setOutDeviceSelect(int kind);

    // --- ports ---
    void setonSerialX(int ignored = 1);
    void setonSerial2X(int = 1) { openInput(2); }
    void setonSerial3X(int = 1) { openInput(3); }
    void setonSerial4X(int = 1) { openInput(4); }
    void setoffSerialX(int ignored = 1);
    void setoffSerial2X(int = 1) { closeInput(2); }
    void setoffSerial3X(int = 1) { closeInput(3); }
    void setoffSerial4X(int = 1) { closeInput(4); }
    void setoffSerialALL();
    void offPortByManualy();
    void onSerialX();
    void offSerialX();
    void setonSerialOutX(int ignored = 1);
    void setoffSerialOutX(int ignored = 1);
    void setAutoPortON();
    // The detection's second edition (nothing calls it).
    void setAutoPortONX();

    // --- rate, filter, length ---
    void samplingF(int item);              // the matrix
    void setsamplingF(int item);
    void setFilterHCRatioX(int item);
    void selectFilterHCRatio(int item);
    void sendTextFilterHCRatio(const std::string& typed);
    void setTextcutOffFrequncy(float hz);
    void setMaxTimeAction(int item);
    void setMaxTime() { setMaxTimeAction(MaxTimeActionX); }

    // --- the device, in words for the user ---
    // "No EEG device found", "Device NAME disconnected — reconnecting",
    // "Device NAME not found: ..." (the device chosen is not there), "Device
    // NAME not opened: ..." or "Device NAME connected" as port 1 changes;
    // empty while the port was switched off or never asked for.
    std::string deviceStatus() const;
    // With "No EEG device found": what detection saw and what to do, in
    // words for the user (the ports it listed but does not open by itself,
    // a link that points nowhere). Empty when it saw no port at all.
    std::string deviceAdvice() const;
    // Why port 1, asked for, is not open: the node, its owner and mode and
    // what to do, in words for the user (empty while it is open, or when
    // nothing was there to open).
    std::string openProblem() const;
    // Entries of the device folder the last listing left out because they
    // are no devices ("cu.NAME passed over (a regular file, ...)").
    std::string passedOver() const;
    // Why ports 2..4, asked for, are not open ("Port 2 usbserial-1 not
    // opened: ..."), joined by "; "; empty while each is open or closed by
    // hand.
    std::string portProblems() const;
    // Shows openProblem() in an alert when there is one.
    void alertOpenProblem();
    // Detection without a device awaits one; switching the port off, or
    // Port ON falling, gives up waiting.
    void stopAwaitingDevice();
    // One watchdog step: while a device is awaited, a recognised one that
    // has appeared in the listing is detected and opened.
    void lookForDevice();
    // Port 1 failed and is to be re-opened (the device layer's request).
    void portLost();
    // Input port 1..4, open on descriptor, lost its device (a failed read, a
    // hung-up line): closed, said, and opened again by the watchdog once the
    // device is back. Ignored when the port was closed or opened anew since.
    void inputLost(int port, int descriptor);
    // One watchdog step for the wired kinds: an open input port whose line
    // hung up is lost; a lost port 2..4 is opened again when its device is back.
    void watchWiredPorts();
    // A wired port is open or awaited again: the watchdog looks often.
    bool wiredPortsWatched() const;

    // --- what the pane shows ---
    std::string inputStatus() const;
    std::string outputStatus() const;
    float ratioDisplay() const { return ratioDisplay_; }
    int cutoffDisplay() const { return cutoffDisplay_; }
    int tploopValue() const { return tploop_; }

    // Told when anything the pane shows changed (any thread); a view sets
    // and clears it at any time.
    void setChangedHook(std::function<void()> hook);

    // --- neighbours (set before init) ---
    std::function<void(int)> tploopHook;               // the waterfall step changed
    std::function<void(int, int)> exportChannelHook;   // setCH1:..setCH4: (channel 1..4, on)
    std::function<void()> frequencyResolutionHook;     // FFT pane's resolution field
    std::function<int(const char*)> openOutPortHook;   // SerialOpenOutPort: (default: NQSerialPort's)
    std::function<void()> calendarHook;                // transport panel's setCalendarDate
    // How long a closed descriptor number stays parked.
    std::chrono::milliseconds parkTime{1000};

private:
    PortSettings() = default;
    void detectPorts(bool anyKind);
    // rewind: ploop back to 0 on success, as an open by hand does; a port
    // opened again after its device came back keeps the recording's place.
    void openInput(int port, bool rewind = true);
    void closeInput(int port, bool report = true);
    // inputPort: a pending switch-on of the input port is reported.
    void closeDescriptor(int fd, bool inputPort = true);
    void releaseParked(bool all);
    std::string pathOfChoice(PortChoice which, int index);
    // A device just opened that the last listing lacked (it came back since):
    // listed again, so the pop-ups show it as there.
    void listAgainIfUnlisted(PortChoice which);
    // Why the device just asked for was not opened, in words for the user
    // (empty when nothing says why): the open's own failure, a stored name
    // the listing passed over, a device that answered as another kind.
    std::string whyNotOpened(PortChoice which, const std::string& path);
    // Why a chosen device is not there at all, in words for the user ("cu.NAME
    // points to NODE, which is not there", "no cu.NAME in /dev"); empty when it
    // is listed, nothing is chosen, or an entry of its name is there but no
    // device (whyNotOpened says that).
    std::string missingDeviceText(const std::string& name);
    void setInputStatus(const std::string& s);
    void setOutputStatus(const std::string& s);
    void changed();
    void recomputeTploop();
    std::string openFailure(const std::string& path);

    mutable std::mutex stateMutex_;
    std::function<void()> changedHook_;
    std::recursive_mutex portMutex_;
    std::recursive_mutex lengthMutex_;  // rate and length changes
    std::string inputStatus_, outputStatus_;
    std::string deviceAdvice_;
    std::string openProblem_;  // why port 1's last open failed (the open itself)
    bool missing_ = false;     // ... because its device is not there at all
    std::string triedName_;    // the device port 1's last open asked for
    std::string passedOver_;   // what the last listing left out
    std::array<std::string, 3> portProblem_;  // ports 2..4: why the last open asked for failed
    std::array<std::atomic<bool>, 3> lost_{};   // ports 2..4 lost, to be opened again
    std::vector<std::string> listed_;
    std::atomic<float> ratioDisplay_{0.3333f};
    std::atomic<int> cutoffDisplay_{40};
    std::atomic<int> tploop_{4};
    struct Parked {
        int fd;
        std::chrono::steady_clock::time_point since;
    };
    std::vector<Parked> parked_;
    // Detection found no device while one was asked for.
    std::atomic<bool> awaitingDevice_{false};
    // The names detection last listed (held under portMutex_).
    std::vector<std::string> lookedAt_;
    std::once_flag hooksOnce_;
    std::once_flag defaultsOnce_;
};

} // namespace studio
