// The whole road on real ports: eegsim's 10 Hz (CH1) and 20 Hz (CH2), velmstudio
// in velmhost with simple MIDI play preset 5, notes read back from "from VELM"
// on a private JACK server.
#include "tests/support/EegsimProcess.h"
#include "tests/support/MidiTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

std::string readAll(int fd)
{
    std::string text;
    char chunk[4096];
    for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;)
        text.append(chunk, size_t(n));
    return text;
}

} // namespace

TEST(PeakMidiEndToEnd, PresetFivePlaysTheBandPeaksOfTwoChannels)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "velmhost needs a display";
    velmtest::JackServer jack;
    ASSERT_TRUE(jack.running());
    velmtest::DeviceFolder devices;
    pid_t sim = -1;
    int simOut = -1;
    ASSERT_EQ(velmtest::spawnEegsim({"--kind", "0", "--dir", devices.path, "--name", "Wendr1", "--channels",
                                     "10:50;20:30"},
                                    sim, simOut),
              0);
    ASSERT_FALSE(velmtest::readFirstLine(simOut).empty());

    int listenOut = -1;
    pid_t listener = velmtest::spawnWithPipe(
        {VELM4_BINARY_DIR "/bin/midilisten", "--source", "from VELM", "--seconds", "16"}, listenOut);
    ASSERT_GT(listener, 0);
    // The preset at 5 s: by then the first one (off) has opened the pane,
    // built MIDI and the listener found "from VELM".
    int hostOut = -1;
    pid_t host = velmtest::spawnWithPipe({VELM4_BINARY_DIR "/bin/velmhost", VELM4_SOURCE_DIR "/host/compositions/studio.json",
                                          "--plugins", VELM4_BINARY_DIR "/plugins", "--device-dir", devices.path,
                                          "--menu", "MIDI/Simple MIDI Play/OFF", "--menu",
                                          "MIDI/Simple MIDI Play/5@5", "--seconds", "9", "--no-window"},
                                         hostOut);
    ASSERT_GT(host, 0);
    const std::string printed = readAll(hostOut);
    int status = 0;
    ::waitpid(host, &status, 0);
    ::close(hostOut);
    ::kill(listener, SIGTERM);
    const std::string heard = readAll(listenOut);
    ::waitpid(listener, nullptr, 0);
    ::close(listenOut);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << printed.substr(0, 2000);
    // The two setups' program changes, printed as they go out.
    EXPECT_NE(printed.find("C0 00 \n"), std::string::npos);
    EXPECT_NE(printed.find("C1 01 \n"), std::string::npos);
    // Note = trunc(30 + (f - 2) * 60 / 38), velocity 127 (the value window is 0..3).
    std::string notes; // what is not a note-off, for the messages below
    for (size_t a = 0, b; (b = heard.find('\n', a)) != std::string::npos; a = b + 1)
        if (heard.compare(a, 1, "8") != 0)
            notes += heard.substr(a, b - a + 1);
    auto heardLine = [&heard](const char* line) { return heard.find(std::string(line) + "\n") != std::string::npos; };
    EXPECT_TRUE(heardLine("90 2A 7F") || heardLine("90 2B 7F")) << notes;
    EXPECT_TRUE(heardLine("91 39 7F") || heardLine("91 3A 7F")) << notes;
    EXPECT_NE(heard.find("C0 00\n"), std::string::npos);
    ::kill(sim, SIGTERM);
    ::waitpid(sim, &status, 0);
    ::close(simOut);
}
