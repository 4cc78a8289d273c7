// The movement-command output in velmhost: eegsim's 4 Hz on both channels,
// a pseudo-terminal held by the test as the movement device on the output
// port, the Device tab and the underwater window driven through controls.
#include "../../support/EegsimProcess.h"
#include "../../support/MidiTestKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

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

} // namespace

TEST(MovementEndToEnd, LowSumPressesBackOnceAndReleasesWhenTheValueRises)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "velmhost needs a display";
    velmtest::DeviceFolder devices;
    pid_t sim = -1;
    int simOut = -1;
    ASSERT_EQ(velmtest::spawnEegsim({"--kind", "0", "--dir", devices.path, "--name", "Wendr1", "--channels", "4:40;4:40"},
                                    sim, simOut),
              0);
    ASSERT_FALSE(velmtest::readFirstLine(simOut).empty());
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    std::filesystem::create_symlink(::ptsname(master), devices.path + "/cu.usbserial-OUT");

    std::atomic<bool> done{false};
    std::string device;
    // Reads until told the host is gone, then what it left in the terminal.
    std::thread reader([&] {
        char buf[4096];
        for (;;) {
            const bool last = done;
            struct pollfd p {master, POLLIN, 0};
            const bool ready = ::poll(&p, 1, last ? 0 : 50) > 0;
            const ssize_t n = ready ? ::read(master, buf, sizeof buf) : 0;
            if (n > 0)
                device.append(buf, size_t(n));
            else if (last)
                return;
            else if (ready) // no one on the other side yet, or any more
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    const std::string P = "Preferences/", U = "Underwater/";
    std::vector<std::string> args{VELM4_BINARY_DIR "/bin/velmhost", VELM4_SOURCE_DIR "/host/compositions/studio.json",
                                  "--plugins", VELM4_BINARY_DIR "/plugins", "--device-dir", devices.path,
                                  "--seconds", "9", "--set", "studio.inputPreferences=true"};
    for (const std::string& c :
         {P + "multipleNibTabView=Device@1.5", P + "popupOutPort=usbserial-OUT@2", P + "onSerialOutX@2.2",
          P + "setFrontButton@2.5", P + "openLS@3", U + "setOptionOutputElse5=1@3.5", U + "setOptionOutputSendBS5=1@3.6",
          U + "setSerialOutputON=1@3.8", U + "OptionOutputSendBS5Int=1000@7"}) {
        args.push_back("--control");
        args.push_back(c);
    }
    int hostOut = -1;
    const pid_t host = velmtest::spawnWithPipe(args, hostOut);
    ASSERT_GT(host, 0);
    const std::string printed = velmtest::readAll(hostOut);
    int status = 0;
    ::waitpid(host, &status, 0);
    ::close(hostOut);
    done = true;
    reader.join();
    ::close(master);
    ::kill(sim, SIGTERM);
    ::waitpid(sim, nullptr, 0);
    ::close(simOut);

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
