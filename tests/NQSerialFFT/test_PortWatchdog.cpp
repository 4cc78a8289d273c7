// The port watchdog with the real worker threads: a lost port 1 is opened
// again under its name, a low battery switches port 1 off and says so.
#include "NQSerialFFT/NQInputStream.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/PortSettings.h"
#include "NQSerialFFT/PortWatchdog.h"

#include "EegsimProcess.h"
#include "tests/NQSerialFFT/PacketRecording.h"

#include "engine/Decoders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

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

class PortWatchdogTest : public ::testing::Test {
protected:
    PortSettings& pane = PortSettings::sharedPortSettings();
    NQSerialPort& store = NQSerialPort::sharedNQSerialPort();
    PortWatchdog& watchdog = PortWatchdog::sharedPortWatchdog();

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
        pane.setoffSerialALL();
        setRecModeX = 0;
        watchdog.showWaitBatteryHook = nullptr;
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
