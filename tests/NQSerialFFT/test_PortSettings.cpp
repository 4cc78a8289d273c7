// The port pane's work without its controls: rate, filter and length rules
// on the real store, the device listing, automatic detection and opening
// against eegsim devices in a private device folder.
#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/PortSettings.h"
#include "NQSerialFFT/PortWatchdog.h"
#include "NQSerialFFT/TypeTextHere.h"

#include "platform/foundation/NotificationCenter.h"

#include "EegsimProcess.h"
#include "tests/support/PtyPair.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace studio;

namespace {

using velmtest::haveEegsim;

class PortSettingsTest : public ::testing::Test {
protected:
    PortSettings& pane = PortSettings::sharedPortSettings();
    NQSerialPort& store = NQSerialPort::sharedNQSerialPort();

    void SetUp() override
    {
        pane.setoffSerialALL();
        SampleSpeed = 120;
        maxploop = 432000;
        MAXbuffer = 6912000;
        store.initMalloc(maxploop);
        store.recCleare();
        ploop = 0;
        setRecModeX = 0;
        setPauseX = 0;
        SelectDevice = 0;
        DeviceConfig = 1;
        oldBluetooth = 0;
        FilterHCRatioX = 0.3333f;
        tlongE = 2;
        onSerialByManualy = 0;
        offSerialByManualy = 0;
        autoReONportX = 0;
        for (auto c : {PortChoice::Bvelm, PortChoice::Velm1, PortChoice::Velm2, PortChoice::Velm3, PortChoice::Velm4,
                       PortChoice::Out})
            storePortName(c, kNoPort);
        setBvelmPNumber = setVelm1PNumber = setVelm2PNumber = 0;
        store.handshakeTimeoutMs = 3000;
        store.handshakeReplyMs = 1000;
    }
    void TearDown() override { pane.setoffSerialALL(); }
};

// ---------------------------------------------------------------------------
// Rate, filter and recording length.

TEST_F(PortSettingsTest, RateChangeKeepsSecondsAndClearsTheNewTail)
{
    store.putIntToBuffer(1, 1000, 77);
    store.putIntToBuffer(1, 433000, 99);  // in the spare entries beyond the old length
    int step = -1;
    pane.tploopHook = [&](int s) { step = s; };

    pane.setsamplingF(0);  // 128 per second
    EXPECT_EQ(SampleSpeed.load(), 128);
    EXPECT_EQ(maxploop.load(), 460800);
    EXPECT_GE(store.bufferEntries(1), 460800 + 2000);
    EXPECT_EQ(store.getIntFromBuffer(1, 1000), 77);
    EXPECT_EQ(store.getIntFromBuffer(1, 433000), 0) << "the grown store keeps stale samples";
    EXPECT_EQ(pane.inputStatus(), "128");
    EXPECT_EQ(step, 8);

    SampleSpeed = 120;
    maxploop = 432000;
    pane.setsamplingF(10);  // 1920 per second
    EXPECT_EQ(maxploop.load(), 6912000);
    maxploop = 864000;
    SampleSpeed = 120;
    pane.setsamplingF(10);
    EXPECT_EQ(maxploop.load(), 6912000) << "longer stores stop at MAXbuffer";
    pane.tploopHook = nullptr;
}

TEST_F(PortSettingsTest, WaterfallStepFollowsRateAndSpeed)
{
    const struct {
        int rate, speed, step;
    } cases[] = {{120, 2, 8},   {128, 2, 8},  {240, 2, 16},  {256, 2, 16}, {480, 2, 32}, {512, 2, 32},
                 {960, 2, 64},  {1024, 2, 64}, {1200, 2, 80}, {1440, 2, 96}, {1920, 2, 128},
                 {120, 0, 4},   {120, 1, 4},  {120, 5, 64},  {120, 9, 128}, {120, 10, 33}, {240, -1, 33}};
    for (const auto& c : cases)
        EXPECT_EQ(waterfallStep(c.rate, c.speed, 33), c.step) << c.rate << " at speed " << c.speed;
}

TEST_F(PortSettingsTest, UnknownRateItemStillResizesAndResendsTheRatio)
{
    testing::internal::CaptureStdout();
    pane.setsamplingF(11);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(SampleSpeed.load(), 120);
    EXPECT_EQ(maxploop.load(), 432000);
    EXPECT_NE(out.find("ratio = FR 0.3333\r"), std::string::npos);
    EXPECT_EQ(samplingModeX.load(), 11);
}

TEST_F(PortSettingsTest, TypedRatioAndCutoffAreClamped)
{
    const struct {
        const char* typed;
        float ratio;
        int item;
    } ratios[] = {{"0.05", 0.1f, 3}, {"2", 1.0f, 3},   {"0.3333", 0.3333f, 0}, {"0.1667", 0.1667f, 3},
                  {"", 0.1f, 3},     {"abc", 0.1f, 3}, {"nan", 0.1f, 3},       {"inf", 0.1f, 3}};
    for (const auto& c : ratios) {
        pane.sendTextFilterHCRatio(c.typed);
        EXPECT_FLOAT_EQ(FilterHCRatioX.load(), c.ratio) << '"' << c.typed << '"';
        EXPECT_EQ(setFilterHCRatio.load(), c.item) << '"' << c.typed << '"';
        EXPECT_FLOAT_EQ(pane.ratioDisplay(), c.ratio);
    }

    const struct {
        float hz;
        int shown;
        float ratio;
        int item;
    } cuts[] = {{5, 12, 0.1f, 3}, {200, 120, 1.0f, 3}, {40, 40, 40.0f / 120.0f, 0}, {NAN, 12, 0.1f, 3}};
    for (const auto& c : cuts) {
        pane.setTextcutOffFrequncy(c.hz);
        EXPECT_EQ(pane.cutoffDisplay(), c.shown) << c.hz;
        EXPECT_FLOAT_EQ(FilterHCRatioX.load(), c.ratio) << c.hz;
        EXPECT_EQ(setFilterHCRatio.load(), c.item) << c.hz;
    }

    pane.setFilterHCRatioX(1);
    EXPECT_FLOAT_EQ(FilterHCRatioX.load(), 0.16665f);
    EXPECT_FLOAT_EQ(setTextcutOffFrequncyA.load(), 120 * 0.16665f);
    pane.setFilterHCRatioX(3);  // a typed ratio: kept
    EXPECT_FLOAT_EQ(FilterHCRatioX.load(), 0.16665f);
    EXPECT_EQ(setFilterHCRatio.load(), 3);
}

TEST_F(PortSettingsTest, RecordingLengthAlwaysResizesTheStore)
{
    store.putIntToBuffer(2, 433500, 5);
    pane.setMaxTimeAction(5);  // 2 hours
    EXPECT_EQ(maxploop.load(), 864000);
    EXPECT_GE(store.bufferEntries(2), 866000);
    EXPECT_EQ(store.getIntFromBuffer(2, 433500), 0);
    pane.setMaxTimeAction(42);  // not an item: the length stays
    EXPECT_EQ(maxploop.load(), 864000);
    SampleSpeed = 1920;
    pane.setMaxTimeAction(9);
    EXPECT_EQ(maxploop.load(), 6912000);
    EXPECT_GE(store.bufferEntries(0), 6912000 + 2000);
    SampleSpeed = 120;
    pane.setMaxTimeAction(0);
    EXPECT_EQ(maxploop.load(), 21600);
}

TEST_F(PortSettingsTest, LayoutPostsItsNotificationAndKindOneForces120)
{
    auto& centre = platform::foundation::NotificationCenter::defaultCenter();
    std::vector<int> posted;
    const int owner = 0;
    for (int n = 1; n <= 4; ++n)
        centre.addObserver("SevDevConfig" + std::to_string(n), [&posted, n] { posted.push_back(n); }, &owner);
    std::vector<std::pair<int, int>> channels;
    pane.exportChannelHook = [&](int ch, int on) { channels.push_back({ch, on}); };

    pane.setDeviceConfigSelect(2);
    pane.setDeviceConfigSelect(7);  // outside 0..3: nothing changes, nothing posted
    EXPECT_EQ(posted, std::vector<int>{3});
    EXPECT_EQ(DeviceConfig.load(), 2);
    EXPECT_EQ(channels, (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {3, 1}, {4, 0}}));

    pane.setsamplingF(5);
    setRecModeX = 1;
    ploop = 500;
    pane.DeviceSelect(1);
    EXPECT_EQ(SampleSpeed.load(), 120);
    EXPECT_EQ(TypeTextHere::sharedTypeTextHere().samplingModeXZ.load(), 4);
    EXPECT_EQ(ploop.load(), 0);
    pane.setDeviceSelect(9);  // not a kind: the stored one stays
    EXPECT_EQ(SelectDevice.load(), 1);

    centre.removeObserversOf(&owner);
    pane.exportChannelHook = nullptr;
}

// A port pop-up lists every device found, "no port", and always the port's
// own choice: a stored name the listing lacks is offered as not found, so the
// pop-up never shows another device in its place.
TEST(PortPopupItems, HoldTheStoredChoiceWhateverIsListed)
{
    using Items = std::vector<PortPopupItem>;
    const std::vector<std::string> two = {"usbserial-0", "usbserial-2"};
    std::vector<std::string> many;
    for (int i = 0; i < 17; ++i)
        many.push_back("usbserial-" + std::to_string(i));
    const PortPopupItem none{kNoPort, kNoPort};
    const struct {
        const char* why;
        std::vector<std::string> listed;
        std::string stored;
        Items tail;  // after one item per name listed
    } cases[] = {
        {"a listed choice", two, "usbserial-2", {none}},
        {"nothing chosen", two, kNoPort, {none}},
        {"a choice whose device is gone", two, "usbserial-1", {none, {"usbserial-1 (not found)", "usbserial-1"}}},
        {"nothing listed", {}, "usbserial-1", {none, {"usbserial-1 (not found)", "usbserial-1"}}},
        {"seventeen listed, the last chosen", many, "usbserial-16", {none}},
        {"seventeen listed, nothing chosen", many, kNoPort, {none}},
        {"seventeen listed, not the choice", many, "usbserial-99", {none, {"usbserial-99 (not found)", "usbserial-99"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Items expected;
        for (const auto& n : c.listed)
            expected.push_back({n, n});
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(portPopupItems(c.listed, c.stored), expected);
    }
}

TEST(PortPaneVisibility, FollowsKindLayoutAndOpenPorts)
{
    const std::array<bool, 4> open{true, false, true, false};
    const auto wireless = portPaneVisibility(0, 3, open);
    EXPECT_TRUE(wireless.popupBvelm && wireless.filterGroup && wireless.samplingMatrix && !wireless.commentUSB);
    EXPECT_TRUE(wireless.chOn[0] && !wireless.chOff[0]);
    EXPECT_FALSE(wireless.chOn[2] || wireless.chOff[2]);

    const auto twoChannels = portPaneVisibility(1, 1, open);
    EXPECT_EQ(twoChannels.popupVelm, (std::array<bool, 4>{true, true, false, false}));
    EXPECT_EQ(twoChannels.onOffPort, (std::array<bool, 3>{true, false, false}));
    EXPECT_TRUE(twoChannels.chOff[1] && !twoChannels.chOn[2] && !twoChannels.chOff[2]);
    EXPECT_FALSE(twoChannels.filterGroup || twoChannels.samplingMatrix || twoChannels.popupBvelm);

    const auto wired = portPaneVisibility(2, 0, open);
    EXPECT_EQ(wired.popupVelm, (std::array<bool, 4>{true, true, true, true}));
    EXPECT_TRUE(wired.chOn[2]);
}

// A wired port records from its open on: seconds of samples the line held
// before it (a device's terminal keeps what it sent while nobody read) are
// not counted at once, ahead of the clock. After the open, every sample sent
// is one sample of the count.
TEST_F(PortSettingsTest, AWiredPortCountsWhatItSendsFromTheOpenOn)
{
    // One second of each kind at 120 a second: kind 1 a byte a sample, kind 2
    // a nine-byte frame (channel 0 starts it, channel 1 follows).
    auto second = [](int kind) {
        std::string bytes;
        for (int i = 0; i < 120; ++i) {
            if (kind == DeviceOneByte) {
                bytes.push_back(static_cast<char>(0x10 + i % 64));
            } else {
                const char frame[9] = {static_cast<char>(0x20 | (i & 0x0f)), 0x08, 0x01, 0x04, 0, 0, 0, 0, 0};
                bytes.append(frame, sizeof frame);
            }
        }
        return bytes;
    };
    const struct {
        int kind;
        int before, after;  // seconds the line held before the open, seconds sent after it
    } cases[] = {{DeviceOneByte, 50, 3}, {DeviceNibble, 6, 3}, {DeviceNibble, 0, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + ", " + std::to_string(c.before) + " s before the open");
        velmtest::DeviceFolder folder;
        velmtest::PtyPair line;
        ASSERT_GE(line.fd, 0);
        ASSERT_TRUE(velmtest::putLink(folder.path, "cu.USA49-line", ::ptsname(line.master)));
        const int flags = ::fcntl(line.master, F_GETFL);
        ::fcntl(line.master, F_SETFL, flags | O_NONBLOCK);
        for (int s = 0; s < c.before; ++s) {
            const std::string bytes = second(c.kind);
            ASSERT_EQ(::write(line.master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        }
        SelectDevice = c.kind;
        DeviceConfig = 0;
        pane.setGetINPort();
        pane.choosePort(PortChoice::Velm1, 0, "USA49-line");
        pane.setonSerialX(1);
        ASSERT_EQ(openPort.load(), 1);
        ploop = 0;
        for (int s = 1; s <= c.after; ++s) {
            const std::string bytes = second(c.kind);
            ASSERT_EQ(::write(line.master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
            // The reader's ticks take what the line holds, as it arrives.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (ploop < 120 * s && std::chrono::steady_clock::now() < until) {
                store.getFromModemNew(fileDescriptor, 1);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        // Nothing more was sent: nothing more is counted.
        for (int tick = 0; tick < 20; ++tick) {
            store.getFromModemNew(fileDescriptor, 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(ploop.load(), 120 * c.after);
        if (c.kind == DeviceNibble) {
            EXPECT_EQ(store.getIntFromBuffer(1, 0), -508);
            EXPECT_EQ(store.getIntFromBuffer(2, 0), 8);
        }
        pane.setoffSerialALL();
    }
}

// ---------------------------------------------------------------------------
// Devices.

struct Devices {
    velmtest::DeviceFolder folder;
    std::vector<std::unique_ptr<velmtest::Eegsim>> sims;
    void add(const std::string& kind, const std::string& name)
    {
        sims.push_back(std::make_unique<velmtest::Eegsim>(
            std::vector<std::string>{"--kind", kind, "--battery", "6.0", "--dir", folder.path, "--name", name}));
        EXPECT_FALSE(sims.back()->ttyPath.empty()) << name;
    }
};

// Tests on simulated devices; skipped where eegsim is not built.
class PortDevicesTest : public PortSettingsTest {
protected:
    void SetUp() override
    {
        if (!haveEegsim())
            GTEST_SKIP() << "eegsim not built";
        PortSettingsTest::SetUp();
    }
};

TEST_F(PortDevicesTest, ListingHoldsExactlyTheDevicesPresent)
{
    Devices d;
    d.add("0", "Wendr-one");
    d.add("1", "USA19H-two");
    d.add("1", "usbserial-three");
    EXPECT_EQ(pane.setGetINPort(), (std::vector<std::string>{"USA19H-two", "Wendr-one", "usbserial-three"}));
    EXPECT_EQ(pane.inputStatus(), "total Port number : 3");

    d.sims.erase(d.sims.begin() + 1);  // USA19H-two unplugged
    EXPECT_EQ(pane.setGetINPort(), (std::vector<std::string>{"Wendr-one", "usbserial-three"}));
    EXPECT_EQ(pane.listedNames().size(), 2u) << "an old entry stayed in the table";
}

TEST_F(PortDevicesTest, DetectionOpensWhatTheTableChooses)
{
    const struct {
        const char* why;
        int kind, kindAfter;
        const char* devices[2][2]; // kind, name
        std::vector<std::pair<PortChoice, std::string>> stored;
        bool twoPorts;
        const char* status;
        const char* device;
    } cases[] = {
        {"kind 0 on entry: the wireless name wins over an adapter listed first", 0, 0,
         {{"1", "USA19H-a"}, {"0", "Wendr-b"}}, {{PortChoice::Bvelm, "Wendr-b"}}, false,
         "Port 1 initialized successfully", "Device Wendr-b connected"},
        {"kind 1 on entry: the first adapter is port 1, the next one port 2", 1, 1,
         {{"1", "KeySerial-a"}, {"1", "USA28X-b"}},
         {{PortChoice::Velm1, "KeySerial-a"}, {PortChoice::Velm2, "USA28X-b"}}, true,
         "Port 2 initialized successfully", "Device KeySerial-a connected"},
        // Port 1 is the stored place in the list; the pane names the device it opened.
        {"kind 0 on entry, two adapters: port 1 is the first listed, port 2 the next", 0, 1,
         {{"1", "usbserial-0"}, {"1", "usbserial-1"}},
         {{PortChoice::Velm1, "usbserial-0"}, {PortChoice::Velm2, "usbserial-1"}}, true,
         "Port 2 initialized successfully", "Device usbserial-0 connected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Devices d;
        for (const auto& device : c.devices)
            d.add(device[0], device[1]);
        for (auto choice : {PortChoice::Bvelm, PortChoice::Velm1, PortChoice::Velm2})
            storePortName(choice, kNoPort);
        setBvelmPNumber = setVelm1PNumber = setVelm2PNumber = 0;
        SelectDevice = c.kind;
        pane.setAutoPortON();
        EXPECT_EQ(SelectDevice.load(), c.kindAfter);
        EXPECT_EQ(DeviceConfig.load(), 1);
        for (const auto& [choice, name] : c.stored)
            EXPECT_EQ(storedPortName(choice), name);
        EXPECT_EQ(openPort.load(), 1);
        EXPECT_EQ(pane.inputStatus(), c.status);
        EXPECT_EQ(pane.deviceStatus(), c.device);
        if (c.twoPorts) {
            EXPECT_EQ(openPort2.load(), 1);
            EXPECT_NE(fileDescriptor.load(), fileDescriptor2.load());
        } else {
            EXPECT_EQ(setBvelmPNumber.load(), 1);
            EXPECT_EQ(onSerialByManualy.load(), 1);
            EXPECT_EQ(std::filesystem::read_symlink(d.folder.path + "/cu.Wendr-b").string(),
                      d.sims[1]->ttyPath.substr(d.sims[1]->ttyPath.find("/dev/")));
        }
        pane.setoffSerialALL();
    }
}

TEST_F(PortDevicesTest, PortOnThatOpensNothingSaysWhatItSawAndWhatToDo)
{
    const std::string choose = " in Window \u25B8 Preferences \u25B8 Device, then ON";
    const struct {
        const char* why;
        const char* live;  // an eegsim device of this name, or none
        const char* link;  // a link to nothing of this name, or none
        std::string status, advice;
    } cases[] = {
        {"one adapter: not opened by itself with another kind chosen", "usbserial-0", nullptr, "No EEG device found",
         "usbserial-0 is a USB adapter; choose \"USB, one channel per port\" and usbserial-0 as Port 1" + choose},
        {"a port of no known name", "ttyS-lab", nullptr, "No EEG device found",
         "ports seen: ttyS-lab; choose the device and its port" + choose},
        {"an adapter's link to a missing node", nullptr, "cu.usbserial-0", "No EEG device found",
         "cu.usbserial-0 points to /dev/ttyUSB-gone, which is not there"},
        // A link to nothing is no port to open: said as what detection saw.
        {"a wireless unit's link to a missing node", nullptr, "cu.Wendr-gone", "No EEG device found",
         "cu.Wendr-gone points to /dev/ttyUSB-gone, which is not there"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Devices d;
        if (c.live)
            d.add("1", c.live);
        if (c.link)
            ASSERT_TRUE(velmtest::putLink(d.folder.path, c.link));
        storePortName(PortChoice::Bvelm, kNoPort);
        SelectDevice = 0;
        pane.setAutoPortON();
        EXPECT_EQ(openPort.load(), 0);
        EXPECT_EQ(pane.deviceStatus(), c.status);
        EXPECT_EQ(pane.deviceAdvice(), c.advice);
        pane.offPortByManualy();
    }
}

// A regular file named like an adapter is no device: it takes no port from
// a real adapter, and the listing and the advice name it.
TEST_F(PortDevicesTest, AFileNamedLikeAnAdapterTakesNoPortAndIsNamed)
{
    const std::string passed = " passed over (a regular file, not a serial device)";
    const struct {
        const char* why;
        int kind;
        std::vector<std::string> adapters; // eegsim one-byte devices
        std::string file;                  // the regular file's name in the folder
        std::vector<std::string> open;     // port 1, port 2 afterwards
    } cases[] = {
        {"kind 1: the adapter listed after the file is port 1", 1, {"usbserial-pty"}, "cu.usbserial-file",
         {"usbserial-pty"}},
        {"two adapters: the second one is port 2, not the file listed before it", 0, {"usbserial-0", "usbserial-1"},
         "cu.usbserial-0file", {"usbserial-0", "usbserial-1"}},
        {"the file alone: nothing is found, the file is named", 0, {}, "cu.usbserial-file", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Devices d;
        for (const auto& name : c.adapters)
            d.add("1", name);
        ASSERT_TRUE(velmtest::putPlainFile(d.folder.path, c.file));
        for (auto choice : {PortChoice::Bvelm, PortChoice::Velm1, PortChoice::Velm2})
            storePortName(choice, kNoPort);
        setBvelmPNumber = setVelm1PNumber = setVelm2PNumber = 0;
        SelectDevice = c.kind;
        EXPECT_EQ(pane.setGetINPort(), c.adapters);
        EXPECT_NE(pane.inputStatus().find(c.file + passed), std::string::npos) << pane.inputStatus();
        pane.setAutoPortON();
        EXPECT_EQ(openPort.load(), c.open.size() >= 1 ? 1 : 0);
        EXPECT_EQ(openPort2.load(), c.open.size() >= 2 ? 1 : 0);
        if (c.open.size() >= 1)
            EXPECT_EQ(storedPortName(PortChoice::Velm1), c.open[0]);
        if (c.open.size() >= 2)
            EXPECT_EQ(storedPortName(PortChoice::Velm2), c.open[1]);
        if (c.open.empty()) {
            EXPECT_EQ(pane.deviceStatus(), "No EEG device found");
            EXPECT_EQ(pane.deviceAdvice(), c.file + passed);
        }
        pane.offPortByManualy();
        pane.setoffSerialALL();
    }
}

// A device there that cannot be opened says why where the user looks: the
// Device tab's status, the device's status line and, asked for by hand, an
// alert; the advice detection gave before it was chosen is gone.
TEST_F(PortDevicesTest, APortThatCannotBeOpenedSaysWhyWhereTheUserLooks)
{
    velmtest::DeviceFolder folder;
    // A pseudo-terminal not yet unlocked: a terminal that cannot be opened.
    const int locked = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(locked, 0);
    const std::string node = ::ptsname(locked);
    ASSERT_TRUE(velmtest::putLink(folder.path, "cu.usbserial-null", node));
    std::vector<std::pair<std::string, std::string>> alerts;
    auto kept = store.alertHook;
    store.alertHook = [&](const std::string& t, const std::string& m) { alerts.emplace_back(t, m); };
    const std::string why = "cannot open " + node + ": Input/output error";

    // Detection with the wireless kind opens no adapter and says what to do...
    SelectDevice = 0;
    pane.setAutoPortON();
    ASSERT_EQ(pane.deviceStatus(), "No EEG device found");
    // ...which the user does: the USB kind, the adapter as port 1, ON.
    pane.DeviceSelect(1);
    pane.setGetINPort();
    pane.choosePort(PortChoice::Velm1, 0, "usbserial-null");
    pane.onSerialX();
    EXPECT_EQ(openPort.load(), 0);
    EXPECT_EQ(pane.inputStatus(), "Could not initialize Port");
    EXPECT_EQ(pane.deviceStatus(), "Device usbserial-null not opened: " + why);
    EXPECT_EQ(alerts, (std::vector<std::pair<std::string, std::string>>{{"Device usbserial-null not opened", why + "."}}));

    // Port ON with the USB kind finds the adapter and says the same.
    pane.offSerialX();
    pane.setAutoPortON();
    EXPECT_EQ(openPort.load(), 0);
    EXPECT_EQ(pane.deviceStatus(), "Device usbserial-null not opened: " + why);
    store.alertHook = kept;
    pane.offPortByManualy();
    ::close(locked);
}

// A device folder holding every kind of node: each adapter takes its port,
// every other entry is passed over and named, on one line whatever its name
// holds; a port that cannot take its choice says why.
TEST_F(PortDevicesTest, EveryAdapterTakesItsPortAndEveryOtherNodeIsNamed)
{
    Devices d;
    d.add("1", "usbserial-0");
    d.add("1", "usbserial-1");
    const std::string dir = d.folder.path + "/";
    ASSERT_TRUE(velmtest::putLink(d.folder.path, "cu.usbserial-00", "/dev/null"));
    ASSERT_TRUE(velmtest::putLink(d.folder.path, "cu.usbserial-01", "/dev/ptmx"));
    ASSERT_EQ(::mkfifo((dir + "cu.usbserial-02").c_str(), 0600), 0);
    ASSERT_TRUE(velmtest::putPlainFile(d.folder.path, "cu.usbserial-03"));
    std::filesystem::create_directory(dir + "cu.usbserial-04");
    ASSERT_TRUE(velmtest::putPlainFile(d.folder.path, "cu.usbserial-\n05"));
    const std::string tty = d.sims[1]->ttyPath.substr(d.sims[1]->ttyPath.find("/dev/"));
    ASSERT_TRUE(velmtest::putLink(d.folder.path, "cu.FAKE connected\nDevice FAKE", tty));
    const std::string ptmx = std::filesystem::canonical("/dev/ptmx").string();

    SelectDevice = 1;
    pane.setAutoPortON();
    EXPECT_EQ(pane.listedNames(),
              (std::vector<std::string>{"FAKE connected\\nDevice FAKE", "usbserial-0", "usbserial-1"}));
    EXPECT_EQ(openPort.load(), 1);
    EXPECT_EQ(openPort2.load(), 1);
    EXPECT_EQ(storedPortName(PortChoice::Velm1), "usbserial-0");
    EXPECT_EQ(storedPortName(PortChoice::Velm2), "usbserial-1");
    EXPECT_EQ(pane.deviceStatus(), "Device usbserial-0 connected");
    EXPECT_EQ(pane.passedOver(),
              "cu.usbserial-\\n05 passed over (a regular file, not a serial device); "
              "cu.usbserial-00 passed over (/dev/null: no terminal, not a serial device); "
              "cu.usbserial-01 passed over (" + ptmx + ": a pseudo-terminal master, not a serial device); "
              "cu.usbserial-02 passed over (a named pipe, not a serial device); "
              "cu.usbserial-03 passed over (a regular file, not a serial device); "
              "cu.usbserial-04 passed over (a folder, not a serial device)");
    EXPECT_EQ(pane.portProblems(), "");

    // Port 2 given what it cannot open, by hand or from a file: said beside
    // the device's status, until the ports are switched off by hand.
    const struct {
        std::string name, problem;
    } choices[] = {
        {"usbserial-00", "Port 2 usbserial-00 not opened: cu.usbserial-00 passed over (/dev/null: no terminal, not "
                         "a serial device)"},
        {"usbserial-9", "Port 2 usbserial-9 not opened: it is not there"},
    };
    for (const auto& c : choices) {
        SCOPED_TRACE(c.name);
        pane.choosePort(PortChoice::Velm2, 0, c.name);
        pane.setonSerial2X(1);
        EXPECT_EQ(openPort2.load(), 0);
        EXPECT_EQ(pane.portProblems(), c.problem);
    }
    pane.offPortByManualy();
    EXPECT_EQ(pane.portProblems(), "");
}

// The wireless kind chosen for an adapter that streams its samples: the
// open gives up within its bounds, asks for no re-open, and the status and
// the alert of ON say which device did not answer and what to choose.
TEST_F(PortDevicesTest, AnAdapterOpenedAsTheWirelessDeviceSaysWhatToChoose)
{
    Devices d;
    d.add("1", "usbserial-0");
    std::vector<std::pair<std::string, std::string>> alerts;
    auto kept = store.alertHook;
    store.alertHook = [&](const std::string& t, const std::string& m) { alerts.emplace_back(t, m); };
    store.handshakeReplyMs = 500;
    SelectDevice = 0;
    pane.setGetINPort();
    pane.choosePort(PortChoice::Bvelm, 0, "usbserial-0");
    PortONActionX = 1;
    pane.onSerialX();
    store.alertHook = kept;
    EXPECT_EQ(openPort.load(), 0);
    EXPECT_EQ(autoReONportX.load(), 0);
    const std::string status = pane.deviceStatus();
    EXPECT_TRUE(std::regex_match(
        status, std::regex("Device usbserial-0 not opened: it did not answer as the wireless device \\([0-9]+ bytes "
                           "in [0-9.]+ s, (no line end|mostly no text)\\); choose \"USB, one channel per port\" and "
                           "usbserial-0 as Port 1 in Window \u25B8 Preferences \u25B8 Device, then ON")))
        << status;
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].first, "Device usbserial-0 not opened");
    EXPECT_EQ("Device usbserial-0 not opened: " + alerts[0].second, status + ".");
    pane.offPortByManualy();
}

// A saved device kind on an adapter that answers as no kind: whatever the
// kind and whatever the adapter does, the start (the saved port opened as a
// loaded device record does, then Port ON's detection) comes back within a
// bounded time, the status names the device and, where it did not answer as
// the kind, what to choose; a device of the kind still connects afterwards.
TEST_F(PortDevicesTest, EverySavedKindOnEveryMisbehavingAdapterComesBackAndSaysWhatToChoose)
{
    // The wait for a first byte is short where the adapter sends none, and
    // only a machine that holds the adapter up passes it where it answers.
    const auto firstByteWithin = [&](const std::string& mode) {
        store.handshakeTimeoutMs = mode == "silent" || mode == "echo" ? 300 : 5000;
    };
    store.handshakeReplyMs = 300;
    const std::string choose = "choose \"USB, one channel per port\" and usbserial-0 as Port 1 in Window \u25B8 "
                               "Preferences \u25B8 Device, then ON";
    const std::string connected = "Device usbserial-0 connected";
    const std::string silent = "Device usbserial-0 not opened: it sent nothing in 0\\.3 s as the wireless device and "
                               "is opened again in a moment; if it is no wireless unit, " + choose;
    const std::string endless = "Device usbserial-0 not opened: it did not answer as the wireless device \\([0-9]+ "
                                "bytes in [0-9.]+ s, no line end\\); " + choose;
    // What the status says after the saved port was opened as the wireless
    // device; the other kinds wait for no answer and take the adapter as it is.
    const struct {
        const char* mode;
        std::string asWireless;
    } adapters[] = {
        {"silent", silent},
        {"endless", endless},
        {"echo", silent},
        {"setup-then-silent", connected},
        // Its commands find no room: given up on after their bound, the port open.
        {"never-reads", connected},
        {"close-mid-setup", "Device usbserial-0 not opened: it hung up while it was opened as the wireless device "
                            "and is opened again in a moment; if it is no wireless unit, " + choose},
        {"dribble", endless},
    };
    auto start = [&](int kind) {
        // A loaded device record: its kind and port, the port opened...
        SelectDevice = kind;
        DeviceConfig = 1;
        setBvelmPNumber = setVelm1PNumber = 0;
        pane.setGetINPort();
        storePortName(kind == 0 ? PortChoice::Bvelm : PortChoice::Velm1, "usbserial-0");
        pane.setonSerialX(1);
        onSerialByManualy = 1;
        const std::string afterOpen = pane.deviceStatus();
        // ...then the composition's Port ON.
        pane.setAutoPortON();
        return afterOpen;
    };
    // Waits no longer than the liveness bound for the start: one that hangs
    // cannot be stopped, so the program ends with the case named (and the
    // simulator it started).
    auto startWithin = [&](int kind, const std::string& what, pid_t simulator) {
        auto done = std::async(std::launch::async, start, kind);
        if (done.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            std::fprintf(stderr, "%s: the start did not come back within 30 s\n", what.c_str());
            std::fflush(stderr);
            ::kill(simulator, SIGTERM);
            std::_Exit(1);
        }
        return done.get();
    };
    for (int kind = DevicePacket; kind <= DeviceNibble; ++kind) {
        for (const auto& a : adapters) {
            const std::string what = "kind " + std::to_string(kind) + ", adapter " + a.mode;
            SCOPED_TRACE(what);
            velmtest::DeviceFolder folder;
            velmtest::Eegsim adapter({"--adapter", a.mode, "--dir", folder.path, "--name", "usbserial-0"});
            ASSERT_FALSE(adapter.ttyPath.empty());
            firstByteWithin(a.mode);
            const std::string afterOpen = startWithin(kind, what, adapter.pid);
            const bool hangsUp = std::string(a.mode) == "close-mid-setup";
            if (kind != DevicePacket && hangsUp) {
                // The wired kinds have no handshake: the hang-up is seen at
                // the open, or by the watchdog's next look at the line.
                for (int i = 0; i < 3000 && !adapter.exited(); ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                ASSERT_TRUE(adapter.exited()) << "the adapter did not hang up";
                PortWatchdog::sharedPortWatchdog().portWatchdogPass();
                EXPECT_EQ(openPort.load(), 0);
                EXPECT_TRUE(std::regex_match(
                    pane.deviceStatus(),
                    std::regex("Device usbserial-0 (disconnected \u2014 reconnecting|not opened: it hung up while it "
                               "was opened and is opened again in a moment)")))
                    << pane.deviceStatus();
                pane.offPortByManualy();
                pane.setoffSerialALL();
                continue;
            }
            EXPECT_TRUE(std::regex_match(afterOpen, std::regex(kind == DevicePacket ? a.asWireless : connected)))
                << afterOpen;
            const std::string afterDetection = pane.deviceStatus();
            if (openPort) {
                EXPECT_EQ(afterDetection, connected);
            } else if (!pane.listedNames().empty()) {
                // Detection opens no adapter as the wireless kind: it says what to choose.
                EXPECT_EQ(afterDetection, "No EEG device found");
                EXPECT_EQ(pane.deviceAdvice(), "usbserial-0 is a USB adapter; " + choose);
            }
            pane.offPortByManualy();
            pane.setoffSerialALL();
        }
        // A device of the kind, on a line that behaves, connects as before.
        Devices d;
        d.add(std::to_string(kind), "usbserial-0");
        firstByteWithin("a device");
        startWithin(kind, "kind " + std::to_string(kind) + ", a device of the kind", d.sims.back()->pid);
        EXPECT_EQ(openPort.load(), 1) << "kind " << kind;
        EXPECT_EQ(pane.deviceStatus(), connected) << "kind " << kind;
        pane.offPortByManualy();
        pane.setoffSerialALL();
    }

    // A port past the first says the same beside the device's status; the
    // watchdog opens only port 1 again.
    velmtest::DeviceFolder folder;
    velmtest::Eegsim adapter({"--adapter", "silent", "--dir", folder.path, "--name", "usbserial-0"});
    firstByteWithin("silent");
    SelectDevice = DevicePacket;
    pane.setGetINPort();
    pane.choosePort(PortChoice::Velm2, 0, "usbserial-0");
    pane.setonSerial2X(1);
    EXPECT_EQ(openPort2.load(), 0);
    EXPECT_EQ(pane.portProblems(), "Port 2 usbserial-0 not opened: it sent nothing in 0.3 s as the wireless device; if "
                                   "it is no wireless unit, choose \"USB, one channel per port\" and usbserial-0 as "
                                   "Port 2 in Window \u25B8 Preferences \u25B8 Device, then ON");
    pane.offPortByManualy();
}

// What the terminal behind a descriptor is.
std::string terminalOf(int fd)
{
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).string();
}

// Saved port setups started three times as a new process starts them (the
// saved ports opened as the device record is read, then the composition's
// Port ON), saved again after each: every port opens the device it names,
// the names saved are the names loaded, detection fills only a port the
// layout holds and nobody chose, and leaves alone a device the serial output
// holds or a kind the user did not choose.
TEST_F(PortDevicesTest, SavedPortsKeepTheirDevicesAtEveryStart)
{
    struct Device {
        const char* kind;
        const char* name;
    };
    struct Setup {
        int kind, layout;
        std::vector<std::string> ports;  // port 1 (the wireless unit for kind 0), 2, ...
        std::string output;              // the serial output's device, or none
        bool operator==(const Setup&) const = default;
    };
    const struct {
        const char* why;
        std::vector<Device> devices;
        const char* link;  // a cu. link to nothing, or none
        Setup saved, after;
        std::vector<int> open;  // ports 1..4 open after each start
        std::string status;
    } cases[] = {
        {"two adapters saved against the list order", {{"1", "usbserial-0"}, {"1", "usbserial-1"}}, nullptr,
         {1, 1, {"usbserial-1", "usbserial-0"}, ""}, {1, 1, {"usbserial-1", "usbserial-0"}, ""}, {1, 1, 0, 0},
         "Device usbserial-1 connected"},
        {"a wired unit named as an adapter listed first",
         {{"2", "USA49-wired"}, {"1", "usbserial-0"}, {"1", "usbserial-1"}}, nullptr,
         {1, 1, {"usbserial-1", "usbserial-0"}, ""}, {1, 1, {"usbserial-1", "usbserial-0"}, ""}, {1, 1, 0, 0},
         "Device usbserial-1 connected"},
        {"a wired unit with an adapter as the serial output", {{"2", "USA49-wired"}, {"1", "usbserial-9"}}, nullptr,
         {2, 1, {"USA49-wired"}, "usbserial-9"}, {2, 1, {"USA49-wired"}, "usbserial-9"}, {1, 0, 0, 0},
         "Device USA49-wired connected"},
        {"nothing saved, the serial output on the second adapter", {{"1", "usbserial-0"}, {"1", "usbserial-9"}},
         nullptr, {1, 1, {}, "usbserial-9"}, {1, 0, {"usbserial-0"}, "usbserial-9"}, {1, 0, 0, 0},
         "Device usbserial-0 connected"},
        {"the wireless unit among adapters", {{"1", "usbserial-0"}, {"0", "Wendr-b"}}, nullptr,
         {0, 1, {"Wendr-b"}, ""}, {0, 1, {"Wendr-b"}, ""}, {1, 0, 0, 0}, "Device Wendr-b connected"},
        {"port 1 chosen, port 2 left empty: filled with the other adapter",
         {{"1", "usbserial-0"}, {"1", "usbserial-1"}}, nullptr, {1, 1, {"usbserial-1"}, ""},
         {1, 1, {"usbserial-1", "usbserial-0"}, ""}, {1, 1, 0, 0}, "Device usbserial-1 connected"},
        {"four adapters saved in reverse order",
         {{"1", "usbserial-0"}, {"1", "usbserial-1"}, {"1", "usbserial-2"}, {"1", "usbserial-3"}}, nullptr,
         {1, 3, {"usbserial-3", "usbserial-2", "usbserial-1", "usbserial-0"}, ""},
         {1, 3, {"usbserial-3", "usbserial-2", "usbserial-1", "usbserial-0"}, ""}, {1, 1, 1, 1},
         "Device usbserial-3 connected"},
        // A device gone is no port: the choice stays, the device chosen is
        // said by its name, and the device port 2 holds is never offered as
        // port 1 (that would swap the channels).
        {"port 1's link points nowhere", {{"1", "usbserial-0"}}, "cu.usbserial-1",
         {1, 1, {"usbserial-1", "usbserial-0"}, ""}, {1, 1, {"usbserial-1", "usbserial-0"}, ""}, {0, 1, 0, 0},
         "Device usbserial-1 not found: cu.usbserial-1 points to /dev/ttyUSB-gone, which is not there"},
        {"port 1's device gone, no link left", {{"1", "usbserial-0"}}, nullptr,
         {1, 1, {"usbserial-1", "usbserial-0"}, ""}, {1, 1, {"usbserial-1", "usbserial-0"}, ""}, {0, 1, 0, 0},
         "Device usbserial-1 not found: no cu.usbserial-1 in DIR"},
    };
    const PortChoice inputs[] = {PortChoice::Velm1, PortChoice::Velm2, PortChoice::Velm3, PortChoice::Velm4};
    const std::atomic<int>* descriptors[] = {&fileDescriptor, &fileDescriptor2, &fileDescriptor3, &fileDescriptor4};
    const std::atomic<int>* opened[] = {&openPort, &openPort2, &openPort3, &openPort4};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Devices d;
        std::map<std::string, std::string> terminal;
        for (const auto& device : c.devices) {
            d.add(device.kind, device.name);
            terminal[device.name] = d.sims.back()->ttyPath.substr(d.sims.back()->ttyPath.find("/dev/"));
        }
        if (c.link)
            ASSERT_TRUE(velmtest::putLink(d.folder.path, c.link));
        Setup setup = c.saved;
        for (int run = 1; run <= 3; ++run) {
            SCOPED_TRACE("start " + std::to_string(run));
            // A new start: nothing open, the file's settings read...
            pane.offPortByManualy();
            pane.setoffSerialALL();
            pane.setoffSerialOutX(1);
            SelectDevice = setup.kind;
            DeviceConfig = setup.layout;
            storePortName(PortChoice::Bvelm, setup.kind == DevicePacket && !setup.ports.empty() ? setup.ports[0] : kNoPort);
            for (int p = 0; p < 4; ++p)
                storePortName(inputs[p], setup.kind != DevicePacket && p < int(setup.ports.size()) ? setup.ports[p]
                                                                                                    : kNoPort);
            storePortName(PortChoice::Out, setup.output.empty() ? kNoPort : setup.output);
            setBvelmPNumber = setVelm1PNumber = setVelm2PNumber = setVelm3PNumber = setVelm4PNumber = 0;
            pane.setGetINPort();
            // ...its open ports opened...
            if (!setup.output.empty())
                pane.setonSerialOutX(1);
            if (!setup.ports.empty())
                pane.setonSerialX(1);
            for (int p = 2; p <= int(setup.ports.size()); ++p)
                p == 2 ? pane.setonSerial2X(1) : p == 3 ? pane.setonSerial3X(1) : pane.setonSerial4X(1);
            onSerialByManualy = 1;
            // ...then the composition's Port ON.
            pane.setAutoPortON();

            Setup now{SelectDevice.load(), DeviceConfig.load(), {}, ""};
            if (now.kind == DevicePacket) {
                now.ports.push_back(storedPortName(PortChoice::Bvelm));
            } else {
                for (int p = 0; p < (now.kind == DeviceNibble ? 1 : now.layout + 1); ++p)
                    now.ports.push_back(storedPortName(inputs[p]));
            }
            if (storedPortName(PortChoice::Out) != kNoPort)
                now.output = storedPortName(PortChoice::Out);
            EXPECT_EQ(now, c.after) << "kind " << now.kind << ", layout " << now.layout << ", port 1 "
                                    << (now.ports.empty() ? "" : now.ports[0]);
            for (int p = 0; p < 4; ++p) {
                EXPECT_EQ(opened[p]->load(), c.open[p]) << "port " << p + 1;
                if (opened[p]->load() && p < int(now.ports.size()))
                    EXPECT_EQ(terminalOf(descriptors[p]->load()), terminal[now.ports[p]]) << "port " << p + 1;
            }
            if (!c.after.output.empty()) {
                EXPECT_EQ(openPort5.load(), 1);
                EXPECT_EQ(terminalOf(fileDescriptor5), terminal[c.after.output]);
            }
            std::string status = c.status;
            if (const size_t at = status.find("DIR"); at != std::string::npos)
                status.replace(at, 3, d.folder.path);
            EXPECT_EQ(pane.deviceStatus(), status);
            for (const auto& device : c.devices)
                EXPECT_EQ(pane.deviceAdvice().find(std::string(device.name) + " as Port 1"), std::string::npos)
                    << pane.deviceAdvice();
            setup = now;  // saved again
        }
    }
    pane.offPortByManualy();
    pane.setoffSerialOutX(1);
    storePortName(PortChoice::Out, kNoPort);
}

// ON after a start whose detection gave up opens what the pane shows at
// once, and the device's status speaks of the device it tried.
TEST_F(PortDevicesTest, OnAfterAFailedStartOpensWhatIsChosen)
{
    Devices d;
    d.add("1", "usbserial-0");
    store.handshakeReplyMs = 500;
    auto kept = store.alertHook;
    store.alertHook = [](const std::string&, const std::string&) {};
    // Saved as the wireless unit: opened as one, it answers as none.
    SelectDevice = DevicePacket;
    pane.setGetINPort();
    storePortName(PortChoice::Bvelm, "usbserial-0");
    pane.setonSerialX(1);
    onSerialByManualy = 1;
    pane.setAutoPortON();
    ASSERT_EQ(openPort.load(), 0);
    EXPECT_EQ(pane.deviceStatus(), "No EEG device found");
    EXPECT_EQ(pane.deviceAdvice(), "usbserial-0 is a USB adapter; choose \"USB, one channel per port\" and "
                                   "usbserial-0 as Port 1 in Window \u25B8 Preferences \u25B8 Device, then ON");
    // As the status says: the kind, the port, ON.
    pane.DeviceSelect(DeviceOneByte);
    pane.choosePort(PortChoice::Velm1, 0, "usbserial-0");
    pane.onSerialX();
    EXPECT_EQ(openPort.load(), 1);
    EXPECT_EQ(pane.deviceStatus(), "Device usbserial-0 connected");
    // A device chosen whose node is gone: ON tries it and says so of it.
    ASSERT_TRUE(velmtest::putLink(d.folder.path, "cu.usbserial-7"));
    pane.setGetINPort();
    pane.choosePort(PortChoice::Velm1, 1, "usbserial-7");
    pane.onSerialX();
    EXPECT_EQ(openPort.load(), 0);
    EXPECT_EQ(pane.inputStatus(), "Could not initialize Port");
    // Its failure is said of it, not of the device chosen after it.
    pane.choosePort(PortChoice::Velm1, 0, "usbserial-0");
    EXPECT_EQ(pane.deviceStatus(),
              "Device usbserial-7 not found: cu.usbserial-7 points to /dev/ttyUSB-gone, which is not there");
    pane.onSerialX();
    EXPECT_EQ(openPort.load(), 1);
    // A device chosen of which no link is left at all: ON says so too, on
    // the status line and in an alert.
    std::vector<std::pair<std::string, std::string>> alerts;
    store.alertHook = [&](const std::string& t, const std::string& m) { alerts.emplace_back(t, m); };
    pane.choosePort(PortChoice::Velm1, 1, "usbserial-8");
    pane.onSerialX();
    EXPECT_EQ(openPort.load(), 0);
    const std::string gone = "no cu.usbserial-8 in " + d.folder.path;
    EXPECT_EQ(pane.deviceStatus(), "Device usbserial-8 not found: " + gone);
    EXPECT_EQ(alerts, (std::vector<std::pair<std::string, std::string>>{{"Device usbserial-8 not found", gone + "."}}));
    store.alertHook = kept;
    pane.offPortByManualy();
}

// Switching the ports off by hand is no failure: no closed-port alert.
TEST_F(PortDevicesTest, PortOffByHandShowsNoAlert)
{
    Devices d;
    d.add("1", "usbserial-0");
    std::vector<std::string> alerts;
    auto kept = store.alertHook;
    store.alertHook = [&](const std::string& t, const std::string&) { alerts.push_back(t); };
    const struct {
        const char* why;
        void (PortSettings::*off)();
    } cases[] = {{"Recorder \u25B8 Port OFF", &PortSettings::offPortByManualy}, {"the OFF button", &PortSettings::offSerialX}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        SelectDevice = 1;
        offSerialByManualy = 0;
        pane.choosePort(PortChoice::Velm1, 0, "usbserial-0");
        PortONActionX = 1;
        pane.setonSerialX(1);
        ASSERT_EQ(openPort.load(), 1);
        (pane.*c.off)();
        EXPECT_EQ(openPort.load(), 0);
        EXPECT_EQ(offSerialByManualy.load(), 1);
    }
    store.alertHook = kept;
    EXPECT_TRUE(alerts.empty()) << alerts.front();
}

// A user with more adapters than detection looks at still chooses and opens
// any of them: the listing names the seventeenth, and choosing it opens that
// very device, by hand and when a file names it.
TEST_F(PortDevicesTest, TheSeventeenthAdapterIsListedAndOpens)
{
    Devices d;
    d.add("1", "usbserial-z");
    d.add("1", "usbserial-held");
    const std::string dir = d.folder.path + "/";
    const std::string tty = d.sims[0]->ttyPath.substr(d.sims[0]->ttyPath.find("/dev/"));
    // Sixteen adapters listed before it (another device's line under sixteen names).
    const std::string other = d.sims[1]->ttyPath.substr(d.sims[1]->ttyPath.find("/dev/"));
    ASSERT_EQ(::unlink((dir + "cu.usbserial-held").c_str()), 0);
    for (int i = 0; i < 16; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "cu.usbserial-%02d", i);
        ASSERT_EQ(::symlink(other.c_str(), (dir + name).c_str()), 0);
    }
    SelectDevice = 1;
    DeviceConfig = 0;
    const auto names = pane.setGetINPort();
    ASSERT_EQ(names.size(), 17u);
    EXPECT_EQ(names.back(), "usbserial-z");
    for (const char* how : {"chosen in the pop-up", "named by a file"}) {
        SCOPED_TRACE(how);
        if (std::string(how) == "chosen in the pop-up")
            pane.choosePort(PortChoice::Velm1, 16, "usbserial-z");
        else
            storePortName(PortChoice::Velm1, "usbserial-z");
        pane.setonSerialX(1);
        ASSERT_EQ(openPort.load(), 1);
        EXPECT_EQ(terminalOf(fileDescriptor), tty);
        EXPECT_EQ(pane.deviceStatus(), "Device usbserial-z connected");
        pane.setoffSerialX(1);
    }
    storePortName(PortChoice::Velm1, kNoPort);
}

TEST_F(PortDevicesTest, PortOpensItsStoredDeviceOrFails)
{
    Devices d;
    d.add("2", "USA49-a");
    d.add("2", "USA49-b");
    SelectDevice = 2;
    DeviceConfig = 1;
    pane.setGetINPort();
    pane.choosePort(PortChoice::Velm1, 0, "USA49-a");
    pane.setonSerialX(1);
    EXPECT_EQ(openPort.load(), 1);
    // Port 2 of kind 2 opens its own device, not port 1's.
    pane.choosePort(PortChoice::Velm2, 1, "USA49-b");
    pane.setonSerial2X(1);
    EXPECT_EQ(openPort2.load(), 1);
    EXPECT_EQ(pane.inputStatus(), "Port 2 initialized successfully");

    // A stored device that is gone is not replaced by another one.
    pane.setoffSerialX(1);
    EXPECT_EQ(pane.inputStatus(), "Port closed");
    pane.choosePort(PortChoice::Velm1, 0, "USA49-gone");
    pane.setonSerialX(1);
    EXPECT_EQ(pane.inputStatus(), "Could not initialize Port");
    EXPECT_EQ(openPort.load(), 0);
    EXPECT_EQ(fileDescriptor.load(), -1);
}

TEST_F(PortDevicesTest, ClosedDescriptorNumberIsNeverAnotherDevice)
{
    Devices d;
    d.add("2", "USA49-a");
    d.add("2", "USA49-b");
    SelectDevice = 2;
    pane.choosePort(PortChoice::Velm1, 0, "USA49-a");
    pane.choosePort(PortChoice::Velm2, 1, "USA49-b");
    pane.setonSerialX(1);
    const int old = fileDescriptor;
    ASSERT_GE(old, 0);
    pane.setoffSerialX(1);
    // A reader still holding the old number reads end of file...
    char c;
    EXPECT_EQ(::read(old, &c, 1), 0);
    // ...and the next port opened does not get that number.
    pane.setonSerial2X(1);
    ASSERT_EQ(openPort2.load(), 1);
    EXPECT_NE(fileDescriptor2.load(), old);
}

// ON while the port is open on the device chosen does not open it again,
// but still cancels a pending automatic re-open.
TEST_F(PortDevicesTest, OnButtonWhileOpenOnTheChosenDeviceOnlyCancelsTheReopen)
{
    Devices d;
    d.add("1", "usbserial-0");
    SelectDevice = DeviceOneByte;
    pane.setGetINPort();
    pane.choosePort(PortChoice::Velm1, 0, "usbserial-0");
    pane.onSerialX();
    ASSERT_EQ(openPort.load(), 1);
    const int fd = fileDescriptor;
    autoReONportX = 1;
    pane.setTextcutOffFrequncy(40);
    const std::string before = pane.inputStatus();
    pane.onSerialX();
    EXPECT_EQ(pane.inputStatus(), before) << "port 1 was opened again";
    EXPECT_EQ(fileDescriptor.load(), fd);
    EXPECT_EQ(autoReONportX.load(), 0);
    pane.offSerialX();
    EXPECT_EQ(offSerialByManualy.load(), 1);
    EXPECT_EQ(onSerialByManualy.load(), 0);
}

} // namespace
