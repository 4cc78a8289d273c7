// The port watchdog with the real worker threads: a lost port 1 is opened
// again under its name, a low battery switches port 1 off and says so.
#include "NQSerialFFT/NQInputStream.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/PortSettings.h"
#include "NQSerialFFT/PortWatchdog.h"

#include "EegsimProcess.h"
#include "tests/NQSerialFFT/PacketRecording.h"

#include "engine/Decoders.h"
#include "platform/serial/UnreadInput.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

using namespace studio;
using namespace std::chrono_literals;

namespace {

using velmtest::haveEegsim;

template <class F>
bool waitFor(F done, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}


// A packet device on a pseudo-terminal linked into a device folder, whose
// records carry their own number (CH1 the low ten bits, CH2 the next ten),
// so the store shows which samples arrived and in what order.
class NumberedDevice {
public:
    NumberedDevice(std::string link) : link_(std::move(link)) {}
    ~NumberedDevice() { hangUp(); }

    // Plugs in: a fresh terminal under the same name.
    bool plugIn()
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            return false;
        const std::string tty = ::ptsname(master_);
        // Held open, like the simulator's own, so data written before the
        // reader opens waits on the line.
        slave_ = ::open(tty.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios t{};
        if (slave_ < 0 || ::tcgetattr(slave_, &t) != 0)
            return false;
        ::cfmakeraw(&t);
        ::tcsetattr(slave_, TCSANOW, &t);
        std::filesystem::remove(link_);
        firstOnLine_ = next_;
        return ::symlink(tty.c_str(), link_.c_str()) == 0;
    }

    // Sends `count` records at 120 a second on a thread of its own (blocking
    // writes: none is dropped); finish() waits for the last. The opening reads
    // two replies, each read that ends a line being one: the first record on a
    // line waits until the reader has taken it, so the ones after it answer
    // the second read however late the reader comes to the line.
    void send(int count)
    {
        finish();
        writer_ = std::thread([this, count] {
            for (int i = 0; i < count; ++i) {
                char line[32];
                std::snprintf(line, sizeof line, "%03X %03X 200 200\r", next_ % 1024, next_ / 1024 % 1024);
                if (::write(master_, line, 16) != 16)
                    return;
                if (next_++ == firstOnLine_)
                    readerTookAll();
                std::this_thread::sleep_for(8ms);
            }
        });
    }
    void finish()
    {
        if (writer_.joinable())
            writer_.join();
    }

    // Hangs up once the reader has taken everything sent: bytes still on the
    // line when a terminal hangs up never reach anyone.
    void hangUp()
    {
        if (master_ < 0)
            return;
        waitTaken();
        std::filesystem::remove(link_);
        ::close(slave_);
        ::close(master_);
        slave_ = master_ = -1;
    }

    // Waits for the last record sent and until the reader has taken every byte.
    void waitTaken()
    {
        finish();
        EXPECT_TRUE(readerTookAll()) << "the reader left bytes on the line";
    }

    int sent() const { return next_; }

private:
    // Within a bound that only a reader that stopped reading passes.
    bool readerTookAll()
    {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (platform::serial::unreadInput(slave_) > 0) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }

    std::string link_;
    int master_ = -1, slave_ = -1;
    std::atomic<int> next_{0};
    int firstOnLine_ = 0;
    std::thread writer_;
};

// The number a stored sample carries (the inverse of the record above).
int sampleNumber(NQSerialPort& store, int at)
{
    const int low = store.getIntFromBuffer(1, at) / 2 + 512;
    const int high = store.getIntFromBuffer(2, at) / 2 + 512;
    return high * 1024 + low;
}

class PortWatchdogTest : public ::testing::Test {
protected:
    PortSettings& pane = PortSettings::sharedPortSettings();
    NQSerialPort& store = NQSerialPort::sharedNQSerialPort();
    PortWatchdog& watchdog = PortWatchdog::sharedPortWatchdog();
    const int quietHandOverMs = store.quietHandOverMs;
    const int handshakeMs = store.handshakeTimeoutMs;

    void SetUp() override
    {
        SampleSpeed = 120;
        velmtest::startPacketRecording(store, 432000);
        onSerialByManualy = 0;
        offSerialByManualy = 0;
        autoReONportX = 0;
        firstTimeSet = 1;
        notShowBatteryPanel = 1;
        storePortName(PortChoice::Bvelm, kNoPort);
    }
    void TearDown() override
    {
        NQInputStream::sharedNQInputStream().stopThreads();
        pane.stopAwaitingDevice();
        pane.setoffSerialALL();
        setRecModeX = 0;
        watchdog.showWaitBatteryHook = nullptr;
        store.quietHandOverMs = quietHandOverMs;
        store.handshakeTimeoutMs = handshakeMs;
        watchdog.idlePassSeconds = 10.0;
    }
};

TEST_F(PortWatchdogTest, LostPortIsOpenedAgainAndTheRecordingKept)
{
    if (!haveEegsim())
        GTEST_SKIP() << "eegsim not built";
    WarningValue = 0.0f;
    velmtest::DeviceFolder folder;
    auto first = std::make_unique<velmtest::Eegsim>(std::vector<std::string>{
        "--kind", "0", "--battery", "6.0", "--hangup-after", "2", "--dir", folder.path, "--name", "Wendr-dog"});
    pane.init();
    pane.setAutoPortON();
    ASSERT_EQ(openPort.load(), 1);

    // The loser closes the port and then asks for the re-open: wait for both,
    // a loaded machine may pause it in between.
    ASSERT_TRUE(waitFor([&] { return first->exited() && openPort == 0 && autoReONportX == 1; }, 60s))
        << "the hang-up went unnoticed (open " << openPort << ", re-open asked " << autoReONportX << ")";
    const int before = ploop;
    ASSERT_GT(before, 50);
    std::vector<int32_t> kept;
    for (int i = 0; i < before; ++i)
        kept.push_back(store.getIntFromBuffer(1, i));

    // Nothing to open yet: the request stays.
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(autoReONportX.load(), 1);
    EXPECT_EQ(openPort.load(), 0);

    velmtest::Eegsim second(
        {"--kind", "0", "--battery", "6.0", "--dir", folder.path, "--name", "Wendr-dog"});
    ASSERT_TRUE(waitFor([&] { return openPort == 1 && autoReONportX == 0; }, 60s)) << "port 1 was not re-opened";
    ASSERT_TRUE(waitFor([&] { return ploop > before + 60; }, 60s)) << "no samples after the re-open";
    for (int i = 0; i < before; ++i)
        ASSERT_EQ(store.getIntFromBuffer(1, i), kept[i]) << "sample " << i << " was lost";
}

TEST_F(PortWatchdogTest, EverySampleSentAroundATwoSecondHangUpIsRecorded)
{
    WarningValue = 0.0f;
    velmtest::DeviceFolder folder;
    NumberedDevice device(folder.path + "/cu.Wendr-num");
    ASSERT_TRUE(device.plugIn());
    // Streaming before the port opens: the first records answer the opening.
    device.send(120);
    std::this_thread::sleep_for(250ms);
    pane.init();
    pane.setAutoPortON();
    ASSERT_EQ(openPort.load(), 1);
    device.hangUp();
    ASSERT_TRUE(waitFor([&] { return openPort == 0 && autoReONportX == 1; }, 30s)) << "the hang-up went unnoticed";

    std::this_thread::sleep_for(2s);
    // Back, and streaming at once: the watchdog opens it within its next pass.
    ASSERT_TRUE(device.plugIn());
    device.send(150);
    // The last reads of a batch are decoded when the line hangs up.
    device.hangUp();
    EXPECT_TRUE(waitFor([&] { return ploop >= device.sent(); }, 20s));
    EXPECT_EQ(ploop.load(), device.sent()) << "samples recorded of those sent";
    int lost = 0;
    for (int i = 0; i < ploop && i < device.sent(); ++i) {
        if (sampleNumber(store, i) != i + lost) {
            const int got = sampleNumber(store, i);
            ADD_FAILURE() << "at " << i << ": sample " << got << " where " << i + lost << " was due";
            lost = got - i;
            if (lost <= 0)
                break;
        }
    }
}

TEST_F(PortWatchdogTest, ADeviceSilentAtFirstIsOpenedAgainUntilItSends)
{
    WarningValue = 0.0f;
    store.handshakeTimeoutMs = 400;
    velmtest::DeviceFolder folder;
    NumberedDevice device(folder.path + "/cu.Wendr-late");
    ASSERT_TRUE(device.plugIn());
    // Port ON through detection, with the hooks the pane fills for itself.
    pane.init();
    pane.setAutoPortON();
    EXPECT_EQ(openPort.load(), 0);
    EXPECT_EQ(autoReONportX.load(), 1) << "the failed open left no re-open pending";
    EXPECT_EQ(pane.deviceStatus(), "Device Wendr-late disconnected \u2014 reconnecting");
    // Several tries find it silent; then it starts sending.
    std::this_thread::sleep_for(2500ms);
    EXPECT_EQ(openPort.load(), 0);
    device.send(600);
    EXPECT_TRUE(waitFor([&] { return openPort == 1 && ploop > 60; }, 30s))
        << "the device that started late was not opened (open " << openPort << ", samples " << ploop << ")";
    EXPECT_EQ(pane.deviceStatus(), "Device Wendr-late connected");
}

// Reads the reader gathered but had not yet handed over (it hands them over
// eight at a time) are recorded all the same when
// - another thread closes the port: the watchdog's battery query fails on a
//   line that hung up and switches port 1 off, often before the reader has
//   read the failure;
// - the device stops sending, its line still open.
enum class LeftGathered { PortClosedByAnotherThread, DeviceGoesQuiet };

class GatheredReads : public PortWatchdogTest, public testing::WithParamInterface<LeftGathered> {};

TEST_P(GatheredReads, AreRecorded)
{
    const bool closed = GetParam() == LeftGathered::PortClosedByAnotherThread;
    WarningValue = 0.0f;
    velmtest::DeviceFolder folder;
    NumberedDevice device(folder.path + "/cu.Wendr-num");
    ASSERT_TRUE(device.plugIn());
    // Streaming while the port opens: the first records answer the opening.
    device.send(30);
    std::this_thread::sleep_for(100ms);
    pane.init();
    pane.setAutoPortON();
    ASSERT_EQ(openPort.load(), 1);
    device.waitTaken();
    // Closing must find the reads still gathered, not handed over by a quiet line.
    if (closed)
        store.quietHandOverMs = 600'000;
    // Records one at a time until the reader holds reads not yet handed over.
    for (int i = 0; i < 8 && k == 0; ++i) {
        device.send(1);
        device.waitTaken();
    }
    if (closed) {
        ASSERT_GT(k.load(), 0);
        std::thread([&] { pane.setoffSerialX(1); }).join();
        EXPECT_EQ(openPort.load(), 0);
    }
    EXPECT_TRUE(waitFor([&] { return ploop >= device.sent(); }, 10s));
    if (!closed)
        EXPECT_EQ(openPort.load(), 1) << "the port was closed, which hands the reads over anyway";
    EXPECT_EQ(ploop.load(), device.sent()) << "samples recorded of those sent";
    for (int i = 0; i < ploop && i < device.sent(); ++i)
        EXPECT_EQ(sampleNumber(store, i), i);
}

INSTANTIATE_TEST_SUITE_P(PortWatchdogTest, GatheredReads,
                         testing::Values(LeftGathered::PortClosedByAnotherThread, LeftGathered::DeviceGoesQuiet),
                         [](const auto& info) {
                             return info.param == LeftGathered::PortClosedByAnotherThread
                                        ? std::string("WhenAnotherThreadClosesThePort")
                                        : std::string("WhenTheDeviceGoesQuiet");
                         });

TEST_F(PortWatchdogTest, AMissingOrLostDeviceIsSaidAndOneThatAppearsIsOpened)
{
    if (!haveEegsim())
        GTEST_SKIP() << "eegsim not built";
    WarningValue = 0.0f;
    velmtest::DeviceFolder folder;
    pane.init();
    pane.setAutoPortON();
    EXPECT_EQ(openPort.load(), 0);
    EXPECT_EQ(pane.deviceStatus(), "No EEG device found");
    {
        velmtest::Eegsim sim({"--kind", "0", "--dir", folder.path, "--name", "Wendr-late"});
        ASSERT_TRUE(waitFor([&] { return openPort == 1; }, 20s)) << "a device plugged in later was not opened";
        EXPECT_EQ(pane.deviceStatus(), "Device Wendr-late connected");
        ASSERT_TRUE(waitFor([&] { return ploop > 60; }, 20s)) << "no samples from the device";
    } // unplugged
    EXPECT_TRUE(waitFor([&] { return pane.deviceStatus() == "Device Wendr-late disconnected \u2014 reconnecting"; },
                        20s))
        << "the lost device was said as \"" << pane.deviceStatus() << "\"";
    {
        velmtest::Eegsim back({"--kind", "0", "--dir", folder.path, "--name", "Wendr-late"});
        ASSERT_TRUE(waitFor([&] { return openPort == 1; }, 20s)) << "the device back was not opened";
        EXPECT_EQ(pane.deviceStatus(), "Device Wendr-late connected");
        // Switched off by hand: nothing more to say.
        pane.offSerialX();
        EXPECT_EQ(pane.deviceStatus(), "");
    }

    // Port OFF while none is found: a device that appears then stays closed.
    storePortName(PortChoice::Bvelm, kNoPort);
    pane.setAutoPortON();
    EXPECT_EQ(pane.deviceStatus(), "No EEG device found");
    pane.offPortByManualy();
    EXPECT_EQ(pane.deviceStatus(), "");
    velmtest::Eegsim ignored({"--kind", "0", "--dir", folder.path, "--name", "Wendr-late"});
    std::this_thread::sleep_for(2500ms);
    EXPECT_EQ(openPort.load(), 0) << "a device was opened after the port was switched off";
}

// Every kind of device ended and started again under its name while the
// reader runs: the status says it went, ON goes out, and once it is back its
// samples flow again with no hand, twice over.
TEST_F(PortWatchdogTest, ADeviceUnpluggedIsSaidAndReadAgainWhenItIsBack)
{
    if (!haveEegsim())
        GTEST_SKIP() << "eegsim not built";
    WarningValue = 0.0f;
    const struct {
        int kind;
        const char* name;
    } cases[] = {{DeviceOneByte, "usbserial-0"}, {DeviceNibble, "usbserial-0"}, {DevicePacket, "Wendr-back"}};
    for (const auto& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        SetUp();
        pane.init();
        SelectDevice = c.kind;
        DeviceConfig = 1;
        velmtest::DeviceFolder folder;
        const std::vector<std::string> args{"--kind", std::to_string(c.kind), "--dir", folder.path, "--name", c.name};
        auto sim = std::make_unique<velmtest::Eegsim>(args);
        pane.setGetINPort();
        pane.choosePort(c.kind == DevicePacket ? PortChoice::Bvelm : PortChoice::Velm1, 0, c.name);
        pane.onSerialX();
        ASSERT_EQ(openPort.load(), 1);
        const std::string connected = std::string("Device ") + c.name + " connected";
        EXPECT_EQ(pane.deviceStatus(), connected);
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            int before = ploop;
            ASSERT_TRUE(waitFor([&] { return ploop > before + 60; }, 30s)) << "no samples from the device";
            sim.reset(); // unplugged
            ASSERT_TRUE(waitFor([&] { return openPort == 0; }, 30s)) << "the lost device stays on";
            EXPECT_TRUE(waitFor(
                [&] { return pane.deviceStatus() == std::string("Device ") + c.name + " disconnected \u2014 reconnecting"; },
                30s))
                << "the lost device was said as \"" << pane.deviceStatus() << "\"";
            sim = std::make_unique<velmtest::Eegsim>(args); // back under its name
            ASSERT_TRUE(waitFor([&] { return openPort == 1; }, 30s)) << "the device back was not opened";
            EXPECT_EQ(pane.deviceStatus(), connected);
            before = ploop;
            ASSERT_TRUE(waitFor([&] { return ploop > before + 60; }, 30s)) << "no samples after its return";
        }
        pane.offSerialX();
        EXPECT_EQ(pane.deviceStatus(), "");
        TearDown();
    }
}

// An adapter switched on while the watchdog waits out a pass with nothing to
// watch (a start that opened nothing, then ON), ended and started again
// twice: it is opened again at once rather than when that long wait ends.
// The wait is made an hour so that only its end would otherwise open it.
TEST_F(PortWatchdogTest, AnAdapterLostSoonAfterOnIsOpenedAgainThoughTheWatchdogWasIdle)
{
    if (!haveEegsim())
        GTEST_SKIP() << "eegsim not built";
    watchdog.idlePassSeconds = 3600.0;
    SelectDevice = DeviceOneByte;
    DeviceConfig = 1;
    const int passes = watchdog.passesMade();
    pane.init();
    ASSERT_TRUE(waitFor([&] { return watchdog.passesMade() > passes; }, 30s)) << "the watchdog made no pass";
    velmtest::DeviceFolder folder;
    const std::vector<std::string> args{"--kind", "1", "--dir", folder.path, "--name", "usbserial-0"};
    auto sim = std::make_unique<velmtest::Eegsim>(args);
    pane.setGetINPort();
    pane.choosePort(PortChoice::Velm1, 0, "usbserial-0");
    pane.onSerialX();
    ASSERT_EQ(openPort.load(), 1);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        sim.reset();
        ASSERT_TRUE(waitFor([&] { return openPort == 0; }, 30s)) << "the lost adapter stays on";
        sim = std::make_unique<velmtest::Eegsim>(args);
        ASSERT_TRUE(waitFor([&] { return openPort == 1; }, 30s)) << "the adapter back was not opened";
        const int before = ploop;
        ASSERT_TRUE(waitFor([&] { return ploop > before + 60; }, 30s)) << "no samples after its return";
    }
    pane.offSerialX();
}

// Two adapters as ports 1 and 2: the second one ended and started again is
// said beside the device's status and opened again, the recording going on
// from where it was (no rewind to its start), and CH2 fills again.
TEST_F(PortWatchdogTest, ASecondAdapterUnpluggedIsSaidAndOpenedAgainWithoutARewind)
{
    if (!haveEegsim())
        GTEST_SKIP() << "eegsim not built";
    velmtest::DeviceFolder folder;
    auto sim = [&](const char* name) {
        return std::make_unique<velmtest::Eegsim>(
            std::vector<std::string>{"--kind", "1", "--dir", folder.path, "--name", name});
    };
    auto first = sim("usbserial-0");
    auto second = sim("usbserial-1");
    pane.init();
    SelectDevice = DeviceOneByte;
    pane.setAutoPortON();
    ASSERT_EQ(openPort.load(), 1);
    ASSERT_EQ(openPort2.load(), 1);
    ASSERT_TRUE(waitFor([&] { return ploop > 120; }, 30s)) << "no samples";
    second.reset();
    ASSERT_TRUE(waitFor([&] { return openPort2 == 0; }, 30s)) << "the lost port 2 stays on";
    EXPECT_EQ(pane.portProblems(), "Port 2 usbserial-1 disconnected \u2014 reconnecting");
    EXPECT_EQ(openPort.load(), 1) << "port 1 went with port 2";
    const int lostAt = ploop;
    second = sim("usbserial-1");
    ASSERT_TRUE(waitFor([&] { return openPort2 == 1; }, 30s)) << "port 2 was not opened again";
    EXPECT_EQ(pane.portProblems(), "");
    const int back = ploop;
    EXPECT_GE(back, lostAt) << "the recording was rewound";
    ASSERT_TRUE(waitFor([&] { return ploop > back + 120; }, 30s)) << "the recording stopped";
    // CH2 holds the second adapter's samples again past its return.
    int filled = 0;
    for (int i = back + 30; i < back + 110; ++i)
        filled += store.getIntFromBuffer(2, i) != 0;
    EXPECT_GT(filled, 20) << "CH2 stayed empty after port 2 came back";
    pane.offPortByManualy();
    EXPECT_EQ(pane.portProblems(), "");
}

TEST_F(PortWatchdogTest, BatteryBelowTheWarningSwitchesPortOneOffAndSaysSo)
{
    if (!haveEegsim())
        GTEST_SKIP() << "eegsim not built";
    struct Case {
        const char* what;
        std::vector<std::string> battery; // eegsim arguments; empty: its default
        bool switchedOff;
    };
    const Case cases[] = {
        {"a flat battery", {"--battery", "4.6"}, true},
        // A simulated device as started by hand or by the demo must record on.
        {"the simulator's default battery", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        WarningValue = 5.1f;
        engine::batteryMonitor = 0.0;
        velmtest::DeviceFolder folder;
        std::vector<std::string> args{"--kind", "0", "--dir", folder.path, "--name", "Wendr-low"};
        args.insert(args.end(), c.battery.begin(), c.battery.end());
        velmtest::Eegsim sim(args);
        std::atomic<int> notices{0};
        watchdog.showWaitBatteryHook = [&](const char* title, const char*) {
            EXPECT_STREQ(title, "Battery low. Port 1 closed.");
            ++notices;
        };
        pane.init();
        pane.setAutoPortON();
        ASSERT_EQ(openPort.load(), 1);
        if (c.switchedOff) {
            // The notice follows the switch-off on the watchdog thread: wait for both.
            EXPECT_TRUE(waitFor([&] { return openPort == 0 && notices > 0; }, 30s))
                << "a low battery left port 1 on or went unreported (open " << openPort << ")";
            EXPECT_GT(ploop.load(), 500) << "switched off within the first 500 samples";
            EXPECT_EQ(notices.load(), 1);
        } else {
            // Two seconds of samples past the point where the check acts: at
            // least one more watchdog pass has seen the battery.
            EXPECT_TRUE(waitFor([&] { return openPort == 0 || (firstTimeSet == 0 && ploop > ploopA + 500 + 240); },
                                30s));
            EXPECT_EQ(openPort.load(), 1) << "port 1 switched off after " << ploop.load() << " samples";
            EXPECT_GT(engine::batteryMonitor, WarningValue.load());
            EXPECT_EQ(notices.load(), 0);
        }
        TearDown();
    }
}

TEST_F(PortWatchdogTest, OtherKindsAndSwitchedOffPortsAreLeftAlone)
{
    SelectDevice = 1;
    EXPECT_EQ(watchdog.portWatchdogPass(), 10.0);
    SelectDevice = 0;
    // The user switched the port off: a pending re-open does nothing.
    autoReONportX = 1;
    offSerialByManualy = 1;
    onSerialByManualy = 0;
    pane.setTextcutOffFrequncy(40);
    const std::string status = pane.inputStatus();
    EXPECT_EQ(watchdog.portWatchdogPass(), 1.0);
    EXPECT_EQ(pane.inputStatus(), status);
    EXPECT_EQ(autoReONportX.load(), 1);
    EXPECT_EQ(firstTimeSet.load(), 1) << "a battery query went out for a port switched off";
}

} // namespace
