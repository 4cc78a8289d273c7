// The movement-command output in velmhost: eegsim's 4 Hz on both channels,
// a pseudo-terminal held by the test as the movement device on the output
// port, the Device tab and the underwater window driven through controls.
#include "../../support/EegsimProcess.h"
#include "../../support/MidiTestKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

size_t count(const std::string& s, const std::string& what)
{
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1))
        ++n;
    return n;
}

// What the movement device received while velmhost ran the studio
// composition on eegsim's 4 Hz with `options` (menus and controls).
struct HostRun {
    std::string device, printed;
    int status = -1;
};

HostRun runOnEegsim(const std::vector<std::string>& options, const char* seconds)
{
    HostRun run;
    velmtest::DeviceFolder devices;
    pid_t sim = -1;
    int simOut = -1;
    EXPECT_EQ(velmtest::spawnEegsim({"--kind", "0", "--dir", devices.path, "--name", "Wendr1", "--channels", "4:40;4:40"},
                                    sim, simOut),
              0);
    EXPECT_FALSE(velmtest::readFirstLine(simOut).empty());
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(master, 0);
    EXPECT_EQ(::grantpt(master), 0);
    EXPECT_EQ(::unlockpt(master), 0);
    std::filesystem::create_symlink(::ptsname(master), devices.path + "/cu.usbserial-OUT");

    std::atomic<bool> done{false};
    // Reads until told the host is gone, then what it left in the terminal.
    std::thread reader([&] {
        char buf[4096];
        for (;;) {
            const bool last = done;
            struct pollfd p {master, POLLIN, 0};
            const bool ready = ::poll(&p, 1, last ? 0 : 50) > 0;
            const ssize_t n = ready ? ::read(master, buf, sizeof buf) : 0;
            if (n > 0)
                run.device.append(buf, size_t(n));
            else if (last)
                return;
            else if (ready) // no one on the other side yet, or any more
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    std::vector<std::string> args{VELM4_BINARY_DIR "/bin/velmhost", VELM4_SOURCE_DIR "/host/compositions/studio.json",
                                  "--plugins", VELM4_BINARY_DIR "/plugins", "--device-dir", devices.path,
                                  "--seconds", seconds};
    args.insert(args.end(), options.begin(), options.end());
    int hostOut = -1;
    const pid_t host = velmtest::spawnWithPipe(args, hostOut);
    EXPECT_GT(host, 0);
    if (host > 0) {
        run.printed = velmtest::readAll(hostOut);
        ::waitpid(host, &run.status, 0);
        ::close(hostOut);
    }
    done = true;
    reader.join();
    ::close(master);
    ::kill(sim, SIGTERM);
    ::waitpid(sim, nullptr, 0);
    ::close(simOut);
    return run;
}

std::vector<std::string> controls(std::initializer_list<std::string> list)
{
    std::vector<std::string> args;
    for (const std::string& c : list) {
        args.push_back("--control");
        args.push_back(c);
    }
    return args;
}

} // namespace

TEST(MovementEndToEnd, LowSumPressesBackOnceAndReleasesWhenTheValueRises)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "velmhost needs a display";
    const std::string P = "Preferences/", U = "Underwater/";
    auto options = controls({P + "multipleNibTabView=Device@1.5", P + "popupOutPort=usbserial-OUT@2",
                             P + "onSerialOutX@2.2", P + "setFrontButton@2.5", P + "openLS@3",
                             U + "setOptionOutputElse5=1@3.5", U + "setOptionOutputSendBS5=1@3.6",
                             U + "setSerialOutputON=1@3.8", U + "OptionOutputSendBS5Int=1000@7"});
    options.insert(options.begin(), {"--set", "studio.inputPreferences=true"});
    const HostRun run = runOnEegsim(options, "9");
    const std::string& device = run.device;
    const std::string& printed = run.printed;
    const int status = run.status;

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << printed.substr(0, 2000);
    // The tab's Front button, BS5's text as it is turned on, then Back once
    // (the low sum stays above 20) and its release once the value is 1000.
    const auto front = device.find("AHB50000\r");
    const auto text = device.find("AHB50000, AHC50000, AHD50000\r");
    const auto back = device.find("AHE\r");
    const auto release = device.find("ALE\r");
    ASSERT_NE(front, std::string::npos) << device;
    ASSERT_NE(text, std::string::npos) << device;
    ASSERT_NE(back, std::string::npos) << device;
    ASSERT_NE(release, std::string::npos) << device;
    EXPECT_LT(front, text);
    EXPECT_LT(text, back);
    EXPECT_LT(back, release);
    EXPECT_EQ(count(device, "AHE\r"), 1u) << device;
    EXPECT_EQ(count(device, "ALE\r"), 1u) << device;
}

// The window opened again shows the switch that is on and sends its text:
// the new controller's start-up refresh and its wake-up refresh, each through
// the switches and again through the pair.
TEST(MovementEndToEnd, OpeningTheWindowAgainSendsTheTextOfTheSwitchThatIsOn)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "velmhost needs a display";
    const std::string P = "Preferences/", U = "Underwater/";
    auto options = controls({P + "multipleNibTabView=Device@1.5", P + "popupOutPort=usbserial-OUT@2",
                             P + "onSerialOutX@2.2", P + "openLS@3", U + "setOptionOutputSendBS5=1@4",
                             P + "openLS@6"});
    options.insert(options.begin(), {"--menu", "Window/Preferences/Device@1"});
    const HostRun run = runOnEegsim(options, "8");
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.printed.substr(0, 2000);
    const std::string text = "AHB50000, AHC50000, AHD50000\r";
    EXPECT_EQ(run.device, text + text + text + text + text);
}
