#include "NQSerialFFT/PortSettings.h"

#include "NQSerialFFT/NQInputStream.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/PortTabDefaults.h"
#include "NQSerialFFT/PortWatchdog.h"
#include "NQSerialFFT/TransportPanelTexts.h"
#include "NQSerialFFT/TypeTextHere.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/serial/SerialPorts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <map>
#include <sstream>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace studio {

std::atomic<int> SelectOutDevice{0};
std::atomic<int> setBvelmPNumber{0};
std::atomic<int> setVelm1PNumber{0}, setVelm2PNumber{0}, setVelm3PNumber{0}, setVelm4PNumber{0};
std::atomic<int> setNvelmPNumber{0}, setOutPortNumber{0}, setOutNPortNumber{0};
std::atomic<int> openPort5{0}, fileDescriptor5{0};
std::atomic<int> openPortZ{0}, openPort2Z{0}, openPort3Z{0}, openPort4Z{0};
std::atomic<int> samplingModeX{4};
std::atomic<int> setFilterHCRatio{0};
std::atomic<float> setTextcutOffFrequncyA{40.0f};
std::atomic<int> MaxTimeActionX{4};

namespace {

std::mutex namesMutex;
std::string storedNames[8] = {kNoPort, kNoPort, kNoPort, kNoPort, kNoPort, kNoPort, kNoPort, kNoPort};
// Names detection filled in, until the user or a file names the port.
bool detectedNames[8] = {};

// A name detection put on a port: the user's only once chosen or opened.
void storeDetectedPortName(PortChoice which, const std::string& name)
{
    storePortName(which, name);
    std::lock_guard lock(namesMutex);
    detectedNames[static_cast<int>(which)] = true;
}

// Terminal attributes found on each port when we opened it, by descriptor.
std::mutex attrsMutex;
std::map<int, struct termios> portAttrs;

constexpr int kRates[11] = {128, 256, 512, 1024, 120, 240, 480, 960, 1200, 1440, 1920};
constexpr long kMaxTimes[10] = {180, 300, 600, 1800, 3600, 7200, 14400, 28800, 57600, 86400};

std::atomic<int>& openFlag(int port)
{
    switch (port) {
    case 2: return openPort2;
    case 3: return openPort3;
    case 4: return openPort4;
    case 5: return openPort5;
    default: return openPort;
    }
}

std::atomic<int>& descriptorOf(int port)
{
    switch (port) {
    case 2: return fileDescriptor2;
    case 3: return fileDescriptor3;
    case 4: return fileDescriptor4;
    case 5: return fileDescriptor5;
    default: return fileDescriptor;
    }
}

std::string format(const char* f, int v)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

std::string prefixOf(const std::string& name) { return name.substr(0, 5); }

// A name that says its device is not of this kind: an adapter is no
// wireless unit, and a wireless unit no wired device.
bool nameDeniesKind(const std::string& name, int kind);

// A typed number in the "C" locale; anything unreadable or not finite is 0.
double typedNumber(const std::string& typed)
{
    std::istringstream in(typed);
    in.imbue(std::locale::classic());
    double v = 0;
    if (!(in >> v) || !std::isfinite(v))
        return 0;
    return v;
}

} // namespace

std::string storedPortName(PortChoice which)
{
    std::lock_guard lock(namesMutex);
    return storedNames[static_cast<int>(which)];
}

void storePortName(PortChoice which, const std::string& name)
{
    std::lock_guard lock(namesMutex);
    storedNames[static_cast<int>(which)] = name.substr(0, 255);
    detectedNames[static_cast<int>(which)] = false;
}

std::string savedPortName(PortChoice which)
{
    const int port = which == PortChoice::Velm1   ? 1
                     : which == PortChoice::Velm2 ? 2
                     : which == PortChoice::Velm3 ? 3
                     : which == PortChoice::Velm4 ? 4
                                                  : 0;
    std::lock_guard lock(namesMutex);
    // Port 1 of the wireless kind is the wireless unit's, not this name's.
    const bool open = port > 0 && openFlag(port) && (port > 1 || SelectDevice != DevicePacket);
    if (port > 0 && detectedNames[static_cast<int>(which)] && !open)
        return kNoPort;
    return storedNames[static_cast<int>(which)];
}

int rateOfItem(int item) { return item >= 0 && item <= 10 ? kRates[item] : 0; }

int setsamplingFnumber(int item) { return item >= 0 && item <= 10 ? kRates[item] : 120; }

long maxTimeSeconds(int item) { return item >= 0 && item <= 9 ? kMaxTimes[item] : -1; }

int waterfallStep(int samplesPerSecond, int speed, int current)
{
    int factor;
    switch (speed) {
    case 0:
    case 1: factor = 4; break;
    case 2: factor = 8; break;
    case 3: factor = 16; break;
    case 4: factor = 32; break;
    case 5: factor = 64; break;
    case 6:
    case 7:
    case 8:
    case 9: factor = 128; break;
    default: return current;
    }
    return samplesPerSecond / 120 * factor;
}

long resizedStoreLength(long samples, int oldRate, int newRate, long cap)
{
    const long seconds = oldRate > 0 ? samples / oldRate : 0;
    const long n = seconds * newRate;
    return n >= cap ? cap : n;
}

float clampFilterRatio(float r)
{
    if (!std::isfinite(r) || r < 0.1f)
        return 0.1f;
    return r > 1.0f ? 1.0f : r;
}

int ratioPopupItem(float r) { return r > 0.3332f && r < 0.3334f ? 0 : 3; }

float ratioOfItem(int item)
{
    switch (item) {
    case 0: return 0.3333f;
    case 1: return 0.16665f;
    case 2: return 0.1875f;
    default: return -1.0f;
    }
}

PortPrefixKind prefixKind(const std::string& name)
{
    const std::string p = prefixOf(name);
    if (p == "Wendr")
        return PortPrefixKind::Wireless;
    if (p == "Pilax")
        return PortPrefixKind::WirelessOld;
    if (p == "USA19" || p == "USA28" || p == "USA49" || p == "KeySe" || p == "usbse")
        return PortPrefixKind::Adapter;
    return PortPrefixKind::Unknown;
}

namespace {

bool nameDeniesKind(const std::string& name, int kind)
{
    const PortPrefixKind k = prefixKind(name);
    if (kind == DevicePacket)
        return k == PortPrefixKind::Adapter;
    return k == PortPrefixKind::Wireless || k == PortPrefixKind::WirelessOld;
}

} // namespace

PortPaneVisibility portPaneVisibility(int kind, int layout, const std::array<bool, 4>& open)
{
    PortPaneVisibility v;
    const bool wireless = kind == 0;
    v.commentUSB = !wireless;
    v.commentWireless = wireless;
    v.popupBvelm = wireless;
    v.filterGroup = wireless;
    v.samplingMatrix = wireless;
    for (int p = 0; p < 4; ++p)
        v.popupVelm[p] = !wireless;
    for (int p = 0; p < 3; ++p)
        v.onOffPort[p] = !wireless;
    // Channel 1 always by its port; the others only for the wired kinds.
    v.chOn[0] = open[0];
    v.chOff[0] = !open[0];
    for (int c = 1; c < 4; ++c) {
        v.chOn[c] = !wireless && open[c];
        v.chOff[c] = !wireless && !open[c];
    }
    if (kind == 1 && layout >= 0 && layout <= 3) {
        v.filterGroup = v.samplingMatrix = false;
        for (int p = 0; p < 4; ++p)
            v.popupVelm[p] = p <= layout;
        for (int p = 0; p < 3; ++p)
            v.onOffPort[p] = p + 1 <= layout;
        for (int c = 0; c < 4; ++c) {
            v.chOn[c] = c <= layout && open[c];
            v.chOff[c] = c <= layout && !open[c];
        }
    }
    return v;
}

std::vector<PortPopupItem> portPopupItems(const std::vector<std::string>& listed, const std::string& stored)
{
    std::vector<PortPopupItem> items;
    for (const auto& n : listed)
        items.push_back({n, n});
    items.push_back({kNoPort, kNoPort});
    if (stored != kNoPort && std::find(listed.begin(), listed.end(), stored) == listed.end())
        items.push_back({stored + " (not found)", stored});
    return items;
}

// ---------------------------------------------------------------------------

PortSettings& PortSettings::sharedPortSettings()
{
    // Never destroyed: the worker threads' hooks reach it while the process exits.
    static PortSettings* instance = new PortSettings;
    return *instance;
}

void PortSettings::init()
{
    std::call_once(hooksOnce_, [this] {
        auto& sp = NQSerialPort::sharedNQSerialPort();
        sp.setoffSerialXHook = [this](int) { setoffSerialX(1); };
        sp.autoReONportHook = [this](int request) {
            autoReONport(request);
            if (request == 1)
                portLost();
        };
        sp.inputLostHook = [this](int port, int fd) { inputLost(port, fd); };
        auto& stream = NQInputStream::sharedNQInputStream();
        if (!stream.watchdogHook)
            stream.watchdogHook = [](NQInputStream& s) { PortWatchdog::sharedPortWatchdog().runAutoPortThread(s); };
        auto& transport = TypeTextHere::sharedTypeTextHere();
        if (!transport.setsamplingFHook)
            transport.setsamplingFHook = [this](int item) { setsamplingF(item); };
        if (!transport.setMaxTimeHook)
            transport.setMaxTimeHook = [this] { setMaxTime(); };
        auto calendar = [] { TransportPanelTexts::sharedTransportPanelTexts().setCalendarDate(); };
        if (!transport.setCalendarDateHook)
            transport.setCalendarDateHook = calendar;
        if (!transport.panelRefreshHook)
            transport.panelRefreshHook = [] { TransportPanelTexts::sharedTransportPanelTexts().refreshTick(); };
        if (!calendarHook)
            calendarHook = calendar;
    });
    NQInputStream::sharedNQInputStream().initializeThred();
    // The defaults go in once: later runs (the nib's, the start-up's) must
    // not undo settings that were loaded in between.
    std::call_once(defaultsOnce_, [] { applyPortTabDefaults(); });
}

void PortSettings::setChangedHook(std::function<void()> hook)
{
    std::lock_guard lock(stateMutex_);
    changedHook_ = std::move(hook);
}

void PortSettings::changed()
{
    std::function<void()> hook;
    {
        std::lock_guard lock(stateMutex_);
        hook = changedHook_;
    }
    if (hook)
        hook();
}

void PortSettings::setInputStatus(const std::string& s)
{
    {
        std::lock_guard lock(stateMutex_);
        inputStatus_ = s;
    }
    changed();
}

void PortSettings::setOutputStatus(const std::string& s)
{
    {
        std::lock_guard lock(stateMutex_);
        outputStatus_ = s;
    }
    changed();
}

std::string PortSettings::inputStatus() const
{
    std::lock_guard lock(stateMutex_);
    return inputStatus_;
}

std::string PortSettings::outputStatus() const
{
    std::lock_guard lock(stateMutex_);
    return outputStatus_;
}

std::string PortSettings::deviceStatus() const
{
    // The device port 1 last asked for, else the one chosen. A stored name
    // comes from a file too: shown on its one line.
    std::string tried;
    {
        std::lock_guard lock(stateMutex_);
        tried = triedName_;
    }
    const std::string name = platform::serial::escapedText(
        !tried.empty() ? tried : storedPortName(SelectDevice == DevicePacket ? PortChoice::Bvelm : PortChoice::Velm1));
    if (openPort)
        return "Device " + name + " connected";
    {
        // A device asked for that could not be opened: why, before any
        // advice detection gave earlier.
        // A device lost and not back yet is being reconnected, not missing.
        std::lock_guard lock(stateMutex_);
        const bool reconnecting = missing_ && autoReONportX == 1;
        if (onSerialByManualy == 1 && !openProblem_.empty() && !reconnecting)
            return "Device " + name + (missing_ ? " not found: " : " not opened: ") + openProblem_;
    }
    if (awaitingDevice_)
        return "No EEG device found";
    if (onSerialByManualy == 1 && autoReONportX == 1)
        return "Device " + name + " disconnected \u2014 reconnecting";
    return {};
}

std::string PortSettings::deviceAdvice() const
{
    std::lock_guard lock(stateMutex_);
    return awaitingDevice_ ? deviceAdvice_ : std::string();
}

std::string PortSettings::openProblem() const
{
    std::lock_guard lock(stateMutex_);
    return openPort ? std::string() : openProblem_;
}

std::string PortSettings::passedOver() const
{
    std::lock_guard lock(stateMutex_);
    return passedOver_;
}

std::string PortSettings::portProblems() const
{
    std::lock_guard lock(stateMutex_);
    std::string out;
    for (int port = 2; port <= 4; ++port)
        if (!openFlag(port) && !portProblem_[port - 2].empty())
            out += (out.empty() ? "" : "; ") + portProblem_[port - 2];
    return out;
}

namespace {

// What detection saw without opening anything, and what the user can do.
std::string adviceOnDevices(const std::vector<std::string>& names, const std::string& passedOver,
                            const std::function<bool(const std::string&)>& taken)
{
    // A link to nothing is no device listed: the passed-over text says it.
    // A device another port holds is never offered as Port 1: following that
    // would swap the channels.
    std::vector<std::string> seen, adapters;
    for (size_t i = 0; i < names.size() && i < static_cast<size_t>(kListedPortsMax); ++i) {
        seen.push_back(names[i]);
        if (prefixKind(names[i]) == PortPrefixKind::Adapter && !taken(names[i]))
            adapters.push_back(names[i]);
    }
    auto join = [](const std::vector<std::string>& v, const char* between) {
        std::string out;
        for (const auto& s : v)
            out += (out.empty() ? "" : between) + s;
        return out;
    };
    std::string advice;
    std::string more;
    if (!adapters.empty())
        more = join(adapters, ", ") + (adapters.size() == 1 ? " is a USB adapter" : " are USB adapters") +
               "; choose \"USB, one channel per port\" and " + adapters.front() +
               " as Port 1 in Window \u25B8 Preferences \u25B8 Device, then ON";
    else if (!seen.empty())
        more = "ports seen: " + join(seen, ", ") +
               "; choose the device and its port in Window \u25B8 Preferences \u25B8 Device, then ON";
    if (!more.empty())
        advice += (advice.empty() ? "" : "; ") + more;
    if (!passedOver.empty())
        advice += (advice.empty() ? "" : "; ") + passedOver;
    return advice;
}

} // namespace

void PortSettings::stopAwaitingDevice()
{
    awaitingDevice_ = false;
    changed();
}

void PortSettings::portLost()
{
    const std::string state = deviceStatus();
    if (!state.empty()) {
        std::printf("%s\n", state.c_str());
        std::fflush(stdout);
    }
    changed();
}

void PortSettings::inputLost(int port, int descriptor)
{
    if (port < 1 || port > 4)
        return;
    std::lock_guard lock(portMutex_);
    if (!openFlag(port) || descriptorOf(port) != descriptor)
        return;
    const PortChoice which = port == 1 ? PortChoice::Velm1
                             : port == 2 ? PortChoice::Velm2
                             : port == 3 ? PortChoice::Velm3
                                         : PortChoice::Velm4;
    const std::string name = platform::serial::escapedText(storedPortName(which));
    std::printf("Port %d %s lost: the device went away.\n", port, name.c_str());
    std::fflush(stdout);
    if (port == 1) {
        setoffSerialX(1);
        autoReONport(1);
        portLost();
        return;
    }
    // Said before the port shows closed: whoever sees it closed sees why.
    lost_[port - 2] = true;
    {
        std::lock_guard state(stateMutex_);
        portProblem_[port - 2] = format("Port %d ", port) + name + " disconnected \u2014 reconnecting";
    }
    closeInput(port, false);
}

void PortSettings::watchWiredPorts()
{
    if (SelectDevice == DevicePacket)
        return;
    for (int port = 1; port <= 4; ++port) {
        const int fd = descriptorOf(port);
        if (openFlag(port) && fd >= 0 && platform::serial::lineHungUp(fd))
            inputLost(port, fd);
    }
    for (int port = 2; port <= 4; ++port) {
        if (!lost_[port - 2])
            continue;
        std::lock_guard lock(portMutex_);
        if (!lost_[port - 2])
            continue;
        const std::string kept = [&] {
            std::lock_guard state(stateMutex_);
            return portProblem_[port - 2];
        }();
        openInput(port, false);
        if (openFlag(port)) {
            lost_[port - 2] = false;
            continue;
        }
        // Still away: said as before, not as a failure of its own.
        {
            std::lock_guard state(stateMutex_);
            portProblem_[port - 2] = kept;
        }
        changed();
    }
}

bool PortSettings::wiredPortsWatched() const
{
    for (int port = 1; port <= 4; ++port)
        if (openFlag(port))
            return true;
    for (const auto& l : lost_)
        if (l)
            return true;
    return autoReONportX == 1 && onSerialByManualy == 1;
}

void PortSettings::lookForDevice()
{
    if (!awaitingDevice_ || openPort)
        return;
    std::vector<std::string> names;
    bool known = false;
    for (const auto& d : platform::serial::calloutDevices()) {
        if (names.size() >= static_cast<size_t>(kListedPortsShown))
            break;
        names.push_back(d.name);
        known = known || prefixKind(d.name) != PortPrefixKind::Unknown;
    }
    // Detection runs again only for a listing it has not seen.
    std::lock_guard lock(portMutex_);
    if (!known || names == lookedAt_ || !awaitingDevice_)
        return;
    detectPorts(false);
}

std::vector<std::string> PortSettings::listedNames() const
{
    std::lock_guard lock(stateMutex_);
    return listed_;
}

// ---------------------------------------------------------------------------
// Listing and choice.

std::vector<std::string> PortSettings::setGetINPort(int)
{
    std::vector<platform::serial::PassedOver> skipped;
    const auto devices = platform::serial::calloutDevices(&skipped);
    const std::string passed = platform::serial::passedOverText(skipped);
    const int count = static_cast<int>(std::min<size_t>(devices.size(), kListedPortsShown));
    std::printf("total Port number : %d\n", count);
    std::vector<std::string> names;
    // The table holds this listing only: a device gone since the last one
    // must not stay choosable.
    for (int i = 0; i < count; ++i) {
        names.push_back(devices[i].name.substr(0, 255));
        std::printf("out : %s\n", devices[i].path.c_str());
    }
    if (!passed.empty())
        std::printf("%s\n", passed.c_str());
    std::fflush(stdout);
    {
        std::lock_guard lock(stateMutex_);
        listed_ = names;
        passedOver_ = passed;
        inputStatus_ = format("total Port number : %d", count) + (passed.empty() ? "" : "; " + passed);
    }
    // Keep each stored index in line with its stored name.
    const struct {
        PortChoice which;
        std::atomic<int>& number;
    } choices[] = {{PortChoice::Bvelm, setBvelmPNumber}, {PortChoice::Velm1, setVelm1PNumber},
                   {PortChoice::Velm2, setVelm2PNumber}, {PortChoice::Velm3, setVelm3PNumber},
                   {PortChoice::Velm4, setVelm4PNumber}, {PortChoice::Out, setOutPortNumber}};
    for (const auto& c : choices) {
        const std::string name = storedPortName(c.which);
        auto it = std::find(names.begin(), names.end(), name);
        if (name != kNoPort && it != names.end())
            c.number = static_cast<int>(it - names.begin());
    }
    changed();
    return names;
}

void PortSettings::listAgainIfUnlisted(PortChoice which)
{
    const std::string name = storedPortName(which);
    bool listed;
    {
        std::lock_guard lock(stateMutex_);
        listed = name == kNoPort || std::find(listed_.begin(), listed_.end(), name) != listed_.end();
    }
    if (!listed)
        setGetINPort();
}

void PortSettings::setBvelmPNumberX(int index)
{
    setBvelmPNumber = index;
    std::string prefix;
    {
        std::lock_guard lock(stateMutex_);
        if (index >= 0 && index < static_cast<int>(listed_.size()))
            prefix = prefixOf(listed_[index]);
    }
    std::printf("setBvelmPNumberX %s\n", prefix.c_str());
    oldBluetooth = prefix == "Pilax" ? 1 : 0;
    std::printf("setBvelmPNumberX%d\n", oldBluetooth.load());
    std::fflush(stdout);
}

void PortSettings::choosePort(PortChoice which, int index, const std::string& title)
{
    switch (which) {
    case PortChoice::Bvelm: setBvelmPNumberX(index); break;
    case PortChoice::Velm1: setVelm1PNumber = index; break;
    case PortChoice::Velm2: setVelm2PNumber = index; break;
    case PortChoice::Velm3: setVelm3PNumber = index; break;
    case PortChoice::Velm4: setVelm4PNumber = index; break;
    case PortChoice::Nvelm: setNvelmPNumber = index; break;
    case PortChoice::Out: setOutPortNumber = index; break;
    case PortChoice::OutN: setOutNPortNumber = index; break;
    }
    storePortName(which, title);
    changed();
}

// The device a port is to open: the one listed under its stored name now,
// or, with no name stored, the entry at its index. Never another one.
std::string PortSettings::pathOfChoice(PortChoice which, int index)
{
    const auto devices = platform::serial::calloutDevices();
    const std::string name = storedPortName(which);
    const int listed = static_cast<int>(std::min<size_t>(devices.size(), kListedPortsShown));
    if (name != kNoPort) {
        for (const auto& d : devices)
            if (d.name == name)
                return d.path;
        return {};
    }
    if (index >= 0 && index < listed)
        return devices[index].path;
    return {};
}

// ---------------------------------------------------------------------------
// Device kind and layout.

void PortSettings::DeviceSelect(int kind)
{
    if (kind == 1) {
        setsamplingF(4);
        TypeTextHere::sharedTypeTextHere().samplingModeXZ = 4;
        if (setRecModeX) {
            ploop = 0;
            tploopAA = 0;
            tploopBB = 0;
        }
    }
    setDeviceSelect(kind);
}

void PortSettings::setDeviceSelect(int kind)
{
    std::printf("setDeviceSelect %d\n", kind);
    std::fflush(stdout);
    if (kind >= 0 && kind <= 2)
        SelectDevice = kind;
    setDeviceConfigSelect(DeviceConfig);
    if (SelectDevice == DevicePacket)
        setsamplingF(samplingModeX);
    changed();
}

void PortSettings::setDeviceConfigSelect(int layout)
{
    if (layout >= 0 && layout <= 3) {
        DeviceConfig = layout;
        platform::foundation::NotificationCenter::defaultCenter().postNotificationName(
            format("SevDevConfig%d", layout + 1));
        if (exportChannelHook)
            for (int ch = 1; ch <= 4; ++ch)
                exportChannelHook(ch, ch <= layout + 1 ? 1 : 0);
    }
    std::printf("setDeviceConfigSelect%d\n", DeviceConfig.load());
    std::fflush(stdout);
    changed();
}

void PortSettings::setOutDeviceSelect(int kind)
{
    if (kind == 0 || kind == 1)
        SelectOutDevice = kind;
    changed();
}

// ---------------------------------------------------------------------------
// Opening and closing. Every path below holds portMutex_.

void PortSettings::releaseParked(bool all)
{
    const auto now = std::chrono::steady_clock::now();
    auto it = parked_.begin();
    while (it != parked_.end()) {
        if (all || now - it->since >= parkTime) {
            ::close(it->fd);
            it = parked_.erase(it);
        } else {
            ++it;
        }
    }
}

void PortSettings::closeDescriptor(int fd, bool inputPort)
{
    if (fd < 0)
        return;
    releaseParked(false);
    struct termios attrs {};
    bool known = false;
    {
        std::lock_guard lock(attrsMutex);
        auto it = portAttrs.find(fd);
        if (it != portAttrs.end()) {
            attrs = it->second;
            portAttrs.erase(it);
            known = true;
        }
    }
    // The number stays taken (by /dev/null) while a reader may still hold it.
    const int device = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (device < 0 || null < 0 || ::dup2(null, fd) < 0) {
        if (device >= 0)
            ::close(device);
        if (null >= 0)
            ::close(null);
        auto& port = NQSerialPort::sharedNQSerialPort();
        if (inputPort) {
            port.mainCloseSerial(fd);
        } else {
            platform::serial::closeSerialPort(fd, known ? &attrs : nullptr);
            std::printf("Modem port closed.\n");
            std::fflush(stdout);
        }
        return;
    }
    ::close(null);
    parked_.push_back({fd, std::chrono::steady_clock::now()});
    int expected = fd;
    fileDescriptorBAK.compare_exchange_strong(expected, -1);
    platform::serial::closeSerialPort(device, known ? &attrs : nullptr);
    std::printf("Modem port closed.\n");
    std::fflush(stdout);
    // The alert is about a pending switch-on of the input port.
    if (inputPort && PortONActionX) {
        NQSerialPort::sharedNQSerialPort().showModemportclosed();
        PortONActionX = 0;
    }
}

void PortSettings::setonSerialX(int)
{
    std::lock_guard lock(portMutex_);
    setInputStatus("Wait for Port initialize");
    const PortChoice which = SelectDevice == DevicePacket ? PortChoice::Bvelm : PortChoice::Velm1;
    const std::string path = pathOfChoice(which, which == PortChoice::Bvelm ? setBvelmPNumber : setVelm1PNumber);
    {
        // What the device's status says is of the device asked for now.
        std::lock_guard lock(stateMutex_);
        triedName_ = storedPortName(which);
        openProblem_.clear();
        missing_ = false;
    }
    // A port opened again drops its old descriptor first.
    if (openPort || fileDescriptor >= 0) {
        openPort = 0;
        closeDescriptor(fileDescriptor.exchange(-1));
    }
    const int fd = path.empty() ? -1 : NQSerialPort::sharedNQSerialPort().SerialOpenPort(path.c_str());
    // A chosen device that is not there (no link, a link to nothing) is
    // said as missing, whatever is listed instead.
    const std::string gone = path.empty() ? missingDeviceText(storedPortName(which)) : std::string();
    const std::string cause = !gone.empty() ? gone : fd == -1 ? whyNotOpened(which, path) : std::string();
    std::printf("%d\n", fd);
    std::fflush(stdout);
    {
        std::lock_guard lock(stateMutex_);
        openProblem_ = cause;
        missing_ = !gone.empty();
    }
    if (fd == -1) {
        fileDescriptor = -1;
        openPort = 0;
        closeInput(1, false);
        // A wired device that hung up while it was set up is opened again
        // (the wireless kind's handshake asks for that itself).
        if (!path.empty() && SelectDevice != DevicePacket &&
            !NQSerialPort::sharedNQSerialPort().unansweredText().empty())
            autoReONport(1);
        // A device that stayed silent or hung up says so (it is tried again);
        // why the open itself failed is the device's status (deviceStatus).
        const std::string why = NQSerialPort::sharedNQSerialPort().portStatusText();
        setInputStatus(!why.empty() ? why : "Could not initialize Port");
        return;
    }
    {
        std::lock_guard a(attrsMutex);
        portAttrs[fd] = gOriginalTTYAttrs;
    }
    fileDescriptor = fd;
    openPort = 1;
    awaitingDevice_ = false;
    listAgainIfUnlisted(which);
    setInputStatus(format("%d", fd));
    setInputStatus("Port 1 initialized successfully");
    if (SelectDevice == DevicePacket) {
        setsamplingF(samplingModeX);
        setInputStatus("Port 1 initialized successfully");
    }
}

void PortSettings::openInput(int port, bool rewind)
{
    if (port == 1) {
        setonSerialX(1);
        return;
    }
    std::lock_guard lock(portMutex_);
    setInputStatus(format("Wait for Port%d initialize", port));
    const PortChoice which = port == 2 ? PortChoice::Velm2 : port == 3 ? PortChoice::Velm3 : PortChoice::Velm4;
    std::atomic<int>& number = port == 2 ? setVelm2PNumber : port == 3 ? setVelm3PNumber : setVelm4PNumber;
    // Each port opens its own device, whatever the kind.
    const std::string path = pathOfChoice(which, number);
    if (openFlag(port) || descriptorOf(port) >= 0) {
        openFlag(port) = 0;
        closeDescriptor(descriptorOf(port).exchange(-1));
    }
    const int fd = path.empty() ? -1 : NQSerialPort::sharedNQSerialPort().SerialOpenPort(path.c_str());
    const std::string cause = fd == -1 ? whyNotOpened(which, path) : std::string();
    std::printf("%d\n", fd);
    std::fflush(stdout);
    {
        // Said in the status line too, where port 1's failure is said.
        std::lock_guard lock(stateMutex_);
        const std::string name = storedPortName(which);
        const std::string why = !cause.empty()     ? cause
                                : name == kNoPort  ? std::string("no device chosen for it")
                                : path.empty()     ? std::string("it is not there")
                                                   : std::string("it could not be initialized");
        portProblem_[port - 2] = fd != -1 ? std::string()
                                          : format("Port %d ", port) +
                                                platform::serial::escapedText(name == kNoPort ? "" : name + " ") +
                                                "not opened: " + why;
    }
    if (fd == -1) {
        descriptorOf(port) = -1;
        openFlag(port) = 0;
        closeInput(port, false);
        setInputStatus(!cause.empty() ? format("Port %d: ", port) + cause : "Could not initialize Port");
        return;
    }
    {
        std::lock_guard a(attrsMutex);
        portAttrs[fd] = gOriginalTTYAttrs;
    }
    descriptorOf(port) = fd;
    openFlag(port) = 1;
    listAgainIfUnlisted(which);
    setInputStatus(format("%d", fd));
    setInputStatus(format("Port %d initialized successfully", port));
    if (rewind)
        ploop = 0;
}

void PortSettings::closeInput(int port, bool report)
{
    std::lock_guard lock(portMutex_);
    openFlag(port) = 0;
    closeDescriptor(descriptorOf(port).exchange(-1));
    // The reader reads a closed port no more: what it gathered is recorded now.
    if (port == 1)
        NQSerialPort::sharedNQSerialPort().publishPendingReads();
    if (report) {
        if (port > 1) {
            lost_[port - 2] = false;
            std::lock_guard state(stateMutex_);
            portProblem_[port - 2].clear();
        }
        setInputStatus(port == 1 ? std::string("Port closed") : format("Port %d closed", port));
    } else {
        changed();
    }
}

void PortSettings::setoffSerialX(int) { closeInput(1, true); }

void PortSettings::setoffSerialALL()
{
    for (int p = 1; p <= 4; ++p)
        closeInput(p, true);
}

void PortSettings::offPortByManualy()
{
    // Switched off by hand before the ports close: closing them is what was
    // asked for, no failure to alert about.
    offSerialByManualy = 1;
    onSerialByManualy = 0;
    for (int p = 1; p <= 4; ++p)
        if (openFlag(p))
            closeInput(p, true);
    {
        std::lock_guard state(stateMutex_);
        for (auto& problem : portProblem_)
            problem.clear();
    }
    for (auto& l : lost_)
        l = false;
    stopAwaitingDevice();
}

void PortSettings::onSerialX()
{
    // A pending re-open is cancelled before the open: one that fails because
    // the device stays silent asks for the next try, and that ask stands.
    autoReONport(0);
    // Open already on the device the pane shows: nothing to do. After any
    // failure, or with another device chosen since, ON opens what is chosen.
    std::string tried;
    {
        std::lock_guard lock(stateMutex_);
        tried = triedName_;
    }
    const bool open =
        !openPort || tried != storedPortName(SelectDevice == DevicePacket ? PortChoice::Bvelm : PortChoice::Velm1);
    if (open)
        setonSerialX(1);
    onSerialByManualy = 1;
    offSerialByManualy = 0;
    // Asked for by hand: a device there that cannot be opened is said where
    // the user looks, with what to do.
    if (open)
        alertOpenProblem();
    // Switched on by hand: a later low battery is reported again.
    notShowBatteryPanel = 1;
}

void PortSettings::offSerialX()
{
    offSerialByManualy = 1;
    onSerialByManualy = 0;
    setoffSerialX(1);
    stopAwaitingDevice();
}

void PortSettings::setonSerialOutX(int)
{
    std::lock_guard lock(portMutex_);
    setOutputStatus("Wait for Port initialize");
    const std::string path = pathOfChoice(PortChoice::Out, setOutPortNumber);
    if (openPort5 || fileDescriptor5 > 0) {
        openPort5 = 0;
        closeDescriptor(fileDescriptor5.exchange(-1), false);
    }
    int fd = -1;
    if (!path.empty())
        fd = openOutPortHook ? openOutPortHook(path.c_str())
                             : NQSerialPort::sharedNQSerialPort().SerialOpenOutPort(path.c_str());
    std::printf("setonSerialOutX fileDescriptor5 %d\n", fd);
    std::fflush(stdout);
    fileDescriptor5 = fd;
    if (fd == -1) {
        openPort5 = 0;
        setOutputStatus("Could not initialize Port");
        return;
    }
    {
        // Its close restores the output port's own attributes.
        std::lock_guard a(attrsMutex);
        portAttrs[fd] = gOriginalTTYAttrs;
    }
    openPort5 = 1;
    setOutputStatus(format("%d", fd));
    setOutputStatus("Out Port initialized successfully");
}

void PortSettings::setoffSerialOutX(int)
{
    std::lock_guard lock(portMutex_);
    openPort5 = 0;
    const int fd = fileDescriptor5.exchange(-1);
    if (fd > 0)
        closeDescriptor(fd, false);
    setOutputStatus("Out Port closed");
}

// ---------------------------------------------------------------------------
// Automatic detection.

void PortSettings::setAutoPortON() { detectPorts(false); }

void PortSettings::setAutoPortONX() { detectPorts(true); }

void PortSettings::alertOpenProblem()
{
    const std::string problem = openProblem();
    auto& port = NQSerialPort::sharedNQSerialPort();
    // A device that sent nothing has had its closed-port alert already; the
    // status line says the rest.
    if (problem.empty() || !port.alertHook || !port.unansweredText().empty())
        return;
    const std::string name = storedPortName(SelectDevice == DevicePacket ? PortChoice::Bvelm : PortChoice::Velm1);
    bool missing;
    {
        std::lock_guard lock(stateMutex_);
        missing = missing_;
    }
    port.alertHook("Device " + name + (missing ? " not found" : " not opened"), problem + ".");
}

std::string PortSettings::missingDeviceText(const std::string& name)
{
    if (name == kNoPort || name.empty())
        return {};
    std::vector<platform::serial::PassedOver> skipped;
    for (const auto& d : platform::serial::calloutDevices(&skipped))
        if (d.name == name)
            return {};
    for (const auto& p : skipped)
        if (p.entry == "cu." + name || p.entry == name)
            return p.notThere ? platform::serial::passedOverText({p}) : std::string();
    return "no cu." + platform::serial::escapedText(name) + " in " + platform::serial::deviceDir();
}

std::string PortSettings::whyNotOpened(PortChoice which, const std::string& path)
{
    if (std::string cause = openFailure(path); !cause.empty())
        return cause;
    const std::string name = platform::serial::escapedText(storedPortName(which));
    if (path.empty()) {
        // A stored name (chosen before, or read from a file) that the listing
        // passed over: why it was.
        std::vector<platform::serial::PassedOver> skipped;
        platform::serial::calloutDevices(&skipped);
        for (const auto& p : skipped)
            if (p.entry == "cu." + name || p.entry == name)
                return platform::serial::passedOverText({p});
        return {};
    }
    const std::string sent = NQSerialPort::sharedNQSerialPort().notThisKindText();
    const std::string unanswered = NQSerialPort::sharedNQSerialPort().unansweredText();
    if (sent.empty() && unanswered.empty())
        return {};
    const std::string where = " in Window \u25B8 Preferences \u25B8 Device, then ON";
    if (SelectDevice != DevicePacket && !unanswered.empty())
        return "it " + unanswered + (which == PortChoice::Velm1 ? " and is opened again in a moment" : "");
    const char* port = which == PortChoice::Velm2   ? "2"
                       : which == PortChoice::Velm3 ? "3"
                       : which == PortChoice::Velm4 ? "4"
                                                    : "1";
    const PortPrefixKind kind = prefixKind(name);
    const std::string choose =
        kind == PortPrefixKind::Adapter
            ? "choose \"USB, one channel per port\" and " + name + " as Port " + port + where
            : "choose its kind (\"USB, one channel per port\" or \"Wired, two channels\") and its port" + where;
    if (!sent.empty())
        return "it did not answer as the wireless device (" + sent + "); " + choose;
    // Nothing at all: a wireless unit switched off does that too, and is
    // said to be reconnecting; anything else may be another kind, to be
    // chosen as what it is.
    if (kind == PortPrefixKind::Wireless || kind == PortPrefixKind::WirelessOld)
        return {};
    // Only port 1 is opened again by the watchdog.
    return "it " + unanswered + " as the wireless device" +
           (std::string(port) == "1" ? " and is opened again in a moment" : "") + "; if it is no wireless unit, " +
           choose;
}

// Why the open of path just failed on this thread, in words for the user;
// empty when no device was there to open or it was opened and then failed
// (the device layer says that).
std::string PortSettings::openFailure(const std::string& path)
{
    const int error = platform::serial::lastOpenError();
    if (path.empty() || error == 0)
        return {};
    const std::string cause = platform::serial::openFailureText(path, error);
    std::printf("%s\n", cause.c_str());
    std::fflush(stdout);
    return cause;
}

void PortSettings::detectPorts(bool anyKind)
{
    // One detection at a time: the watchdog looks for an awaited device
    // while Port ON or a menu item may ask on another thread.
    std::lock_guard portLock(portMutex_);
    // Port 1's device, just opened as the kind chosen, answered as another:
    // opened again as that kind it would only say so again.
    const bool answeredAsAnother = !openPort && !NQSerialPort::sharedNQSerialPort().notThisKindText().empty();
    std::string deniedName;
    {
        // Said of the last open asked for; this detection may ask for none.
        std::lock_guard lock(stateMutex_);
        if (answeredAsAnother && !openProblem_.empty()) {
            deniedName = triedName_;
        } else {
            openProblem_.clear();
            missing_ = false;
        }
    }
    // The variant also takes the "Keysp" adapters, whatever the kind on entry.
    auto adapter = [anyKind](const std::string& name) {
        return prefixKind(name) == PortPrefixKind::Adapter || (anyKind && prefixOf(name) == "Keysp");
    };
    const std::vector<std::string> names = setGetINPort();
    lookedAt_ = names;
    auto nameAt = [&](int i) { return i < static_cast<int>(names.size()) ? names[i] : std::string(); };
    for (int i = 0; i < kListedPortsMax; ++i) {
        std::printf("port case 1 : %s\n", prefixOf(nameAt(i)).c_str());
        std::printf("port case 1 long name: %s\n", nameAt(i).c_str());
    }
    auto printMatch = [&](int i) {
        std::printf("port %d : %s\n", i, prefixOf(nameAt(i)).c_str());
        std::printf("port %d : %s\n", i, nameAt(i).c_str());
    };
    const int entryKind = SelectDevice;
    auto isListed = [&](const std::string& name) {
        return name != kNoPort && std::find(names.begin(), names.end(), name) != names.end();
    };
    // Devices another part of the program holds are no input for us: the
    // serial output (the movement commands go out on it too), and the
    // devices of the other input ports in use.
    const std::string output = storedPortName(PortChoice::Out);
    auto taken = [&](PortChoice port, const std::string& name) {
        if (name.empty() || (output != kNoPort && name == output))
            return true;
        const PortChoice inputs[] = {PortChoice::Velm1, PortChoice::Velm2, PortChoice::Velm3, PortChoice::Velm4};
        for (int p = 0; p < 4; ++p) {
            const bool inUse = openFlag(p + 1) || (entryKind == DeviceOneByte && p <= DeviceConfig);
            if (inputs[p] != port && inUse && storedPortName(inputs[p]) == name)
                return true;
        }
        return entryKind == DevicePacket && openPort && port != PortChoice::Bvelm &&
               storedPortName(PortChoice::Bvelm) == name;
    };
    int found = 0;
    bool wireless = false;
    bool apply = false;
    // Port 1 chosen (by the user, a loaded file or an earlier detection) and
    // listed stays what it is: its kind, its name, its device. Detection only
    // fills what the layout holds and nobody chose.
    const PortChoice first = entryKind == DevicePacket ? PortChoice::Bvelm : PortChoice::Velm1;
    const std::string chosen = storedPortName(first);
    const bool keep = isListed(chosen) && !nameDeniesKind(chosen, entryKind) && chosen != output;
    if (!keep || chosen != deniedName) {
        std::lock_guard lock(stateMutex_);
        openProblem_.clear();
        missing_ = false;
        deniedName.clear();
    }
    if (keep) {
        apply = true;
        found = 1;
        if (entryKind == DeviceOneByte && DeviceConfig >= 1) {
            const std::string second = storedPortName(PortChoice::Velm2);
            if (isListed(second) && !nameDeniesKind(second, entryKind) && !taken(PortChoice::Velm2, second)) {
                found = 2;
            } else {
                for (int j = 0; j < static_cast<int>(names.size()); ++j) {
                    if (adapter(names[j]) && !taken(PortChoice::Velm2, names[j])) {
                        setVelm2PNumber = j;
                        storeDetectedPortName(PortChoice::Velm2, names[j]);
                        printMatch(j);
                        found = 2;
                        break;
                    }
                }
            }
        }
    }
    for (int i = 0; !keep && i < kListedPortsMax; ++i) {
        const PortPrefixKind k = prefixKind(nameAt(i));
        if ((k == PortPrefixKind::Wireless || k == PortPrefixKind::WirelessOld) && !taken(PortChoice::Bvelm, nameAt(i))) {
            setBvelmPNumber = i;
            SelectDevice = 0;
            oldBluetooth = k == PortPrefixKind::WirelessOld ? 1 : 0;
            DeviceConfig = 1;
            storeDetectedPortName(PortChoice::Bvelm, nameAt(i));
            printMatch(i);
            wireless = true;
            break;
        }
        if ((entryKind == 1 || anyKind) && adapter(nameAt(i)) && !taken(PortChoice::Velm1, nameAt(i))) {
            setVelm1PNumber = i;
            DeviceConfig = 0;
            oldBluetooth = 0;
            SelectDevice = 1;
            storeDetectedPortName(PortChoice::Velm1, nameAt(i));
            printMatch(i);
            found = 1;
            break;
        }
    }
    if (!keep) {
        apply = wireless;
        // Port 1 at its stored place must be free for it too.
        const bool firstFree = found == 1 || !taken(PortChoice::Velm1, nameAt(setVelm1PNumber));
        for (int j = setVelm1PNumber + 1; !wireless && firstFree && j < kListedPortsMax; ++j) {
            if (adapter(nameAt(j)) && !taken(PortChoice::Velm2, nameAt(j))) {
                SelectDevice = 1;
                DeviceConfig = 1;
                oldBluetooth = 0;
                setVelm2PNumber = j;
                storeDetectedPortName(PortChoice::Velm2, nameAt(j));
                printMatch(j);
                found = 2;
                // Port 1 is the entry at its stored place: named, so the pane
                // and its pop-up say which device it opened.
                const std::string firstName = storedPortName(PortChoice::Velm1);
                if (setVelm1PNumber >= 0 && setVelm1PNumber < static_cast<int>(names.size()) &&
                    std::find(names.begin(), names.end(), firstName) == names.end())
                    storeDetectedPortName(PortChoice::Velm1, nameAt(setVelm1PNumber));
                break;
            }
        }
        if (!wireless)
            apply = found >= 1;
    }
    std::fflush(stdout);
    if (apply) {
        setDeviceSelect(SelectDevice);
        setDeviceConfigSelect(DeviceConfig);
        if (!openPort && deniedName.empty()) {
            // Cancelled before the open, not after: a device that is silent
            // at first asks there to be opened again until it sends.
            autoReONport(0);
            setonSerialX(1);
            onSerialByManualy = 1;
            offSerialByManualy = 0;
        }
        if (found == 2 && SelectDevice == DeviceOneByte && DeviceConfig >= 1 && !openPort2)
            openInput(2);
    }
    // Without a device to open, the watchdog opens one that appears later.
    awaitingDevice_ = !apply && !openPort;
    if (awaitingDevice_) {
        // Port 1's own device chosen and gone: said by its name, before
        // anything detection saw instead.
        if (const std::string gone = missingDeviceText(storedPortName(first)); !gone.empty()) {
            std::lock_guard lock(stateMutex_);
            openProblem_ = gone;
            missing_ = true;
            triedName_ = storedPortName(first);
        }
        // What this detection listed: a folder of many names is not read again.
        const std::string advice =
            adviceOnDevices(names, passedOver(), [&](const std::string& n) { return taken(PortChoice::Velm1, n); });
        {
            std::lock_guard lock(stateMutex_);
            deviceAdvice_ = advice;
        }
        if (!advice.empty())
            setInputStatus(advice);
    }
    std::string state = deviceStatus();
    if (const std::string advice = deviceAdvice(); !advice.empty() && state == "No EEG device found")
        state += ": " + advice;
    if (!state.empty())
        std::printf("%s\n", state.c_str());
    std::fflush(stdout);
    changed();
    setMaxTime();
    if (calendarHook)
        calendarHook();
}

// ---------------------------------------------------------------------------
// Rate, filter and recording length.

void PortSettings::recomputeTploop()
{
    const int step = waterfallStep(SampleSpeed, tlongE, tploop_);
    tploop_ = step;
    if (tploopHook)
        tploopHook(step);
}

namespace {

// Re-sizes the store to n samples (capped) and clears what is new in it.
// The store is grown before maxploop announces the length, and shrunk after.
void resizeStore(long n)
{
    auto& sp = NQSerialPort::sharedNQSerialPort();
    const long cap = MAXbuffer;
    if (n >= cap)
        n = cap;
    if (n < 0)
        n = 0;
    const long old = maxploop;
    if (n >= old) {
        sp.initMalloc(n);
        maxploop = static_cast<int>(n);
        sp.recCleareX(old);
    } else {
        maxploop = static_cast<int>(n);
        sp.initMalloc(n);
    }
}

} // namespace

void PortSettings::samplingF(int item)
{
    TypeTextHere::sharedTypeTextHere().samplingModeXZ = item;
    if (setRecModeX) {
        ploop = 0;
        tploopAA = 0;
        tploopBB = 0;
    }
    setsamplingF(item);
}

void PortSettings::setsamplingF(int item)
{
    // The length in seconds is read and the store re-sized as one step.
    std::lock_guard lock(lengthMutex_);
    auto& sp = NQSerialPort::sharedNQSerialPort();
    samplingModeX = item;
    const int oldRate = SampleSpeed;
    const long samples = maxploop;
    if (item >= 0 && item <= 10)
        SampleSpeed = sp.SampleSpeedSet(rateOfItem(item));
    setInputStatus(format("%d", SampleSpeed.load()));
    platform::foundation::NotificationCenter::defaultCenter().postNotificationName("didchangeBSfromBrainNote");
    if (frequencyResolutionHook)
        frequencyResolutionHook();
    const float ratio = FilterHCRatioX;
    sp.FilterHCRatioSet(ratio);
    setTextcutOffFrequncyA = static_cast<float>(SampleSpeed.load()) * ratio;
    cutoffDisplay_ = static_cast<int>(std::lround(setTextcutOffFrequncyA.load()));
    ratioDisplay_ = ratio;
    resizeStore(resizedStoreLength(samples, oldRate, SampleSpeed, MAXbuffer));
    recomputeTploop();
    changed();
}

void PortSettings::setFilterHCRatioX(int item)
{
    if (item >= 0 && item <= 2) {
        setFilterHCRatio = item;
        FilterHCRatioX = ratioOfItem(item);
    } else if (item == 3) {
        setFilterHCRatio = 3;
    }
    const float ratio = FilterHCRatioX;
    NQSerialPort::sharedNQSerialPort().FilterHCRatioSet(ratio);
    ratioDisplay_ = ratio;
    setTextcutOffFrequncyA = static_cast<float>(SampleSpeed.load()) * ratio;
    cutoffDisplay_ = static_cast<int>(std::lround(setTextcutOffFrequncyA.load()));
    changed();
}

void PortSettings::selectFilterHCRatio(int item)
{
    setFilterHCRatioX(item);
    if (item >= 0 && item <= 3)
        setFilterHCRatio = item;
    changed();
}

void PortSettings::sendTextFilterHCRatio(const std::string& typed)
{
    const float r = clampFilterRatio(static_cast<float>(typedNumber(typed)));
    FilterHCRatioX = r;
    NQSerialPort::sharedNQSerialPort().FilterHCRatioSet(r);
    ratioDisplay_ = r;
    setFilterHCRatio = ratioPopupItem(r);
    setTextcutOffFrequncyA = static_cast<float>(SampleSpeed.load()) * r;
    cutoffDisplay_ = static_cast<int>(std::lround(setTextcutOffFrequncyA.load()));
    changed();
}

void PortSettings::setTextcutOffFrequncy(float hz)
{
    setTextcutOffFrequncyA = hz;
    const float rate = static_cast<float>(std::max(1, SampleSpeed.load()));
    const float low = rate / 10.0f;
    float cut = std::isfinite(hz) ? hz : low;
    cut = std::clamp(cut, low, rate);
    cutoffDisplay_ = static_cast<int>(std::lround(cut));
    const float r = clampFilterRatio(cut / rate);
    FilterHCRatioX = r;
    NQSerialPort::sharedNQSerialPort().FilterHCRatioSet(r);
    ratioDisplay_ = r;
    setFilterHCRatio = ratioPopupItem(r);
    changed();
}

void PortSettings::setMaxTimeAction(int item)
{
    std::lock_guard lock(lengthMutex_);
    const long seconds = maxTimeSeconds(item);
    const long n = seconds >= 0 ? seconds * SampleSpeed : static_cast<long>(maxploop);
    // The store always follows the length: never shorter than maxploop, and
    // what it gains starts clean.
    resizeStore(n);
    changed();
}

} // namespace studio
