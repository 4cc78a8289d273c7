/*
 * Checks the simulated EEG device from two sides. The encoding tests call the simulator's
 * functions directly and pass the bytes through the engine's own decoders, so encoder and decoder
 * must agree to the step. The process tests launch the simulator as a child, wait for the terminal
 * path it prints, open the cu.NAME link as a serial port and judge the bytes, the exit code and
 * the link left behind. They share a fixture that holds a scratch folder and one child at a time,
 * so a test running several cases has to end each child before starting the next.
 */
#include "engine/Decoders.h"
#include "platform/serial/SerialPorts.h"
#include "tests/support/EegsimProcess.h"
#include "tools/eegsim/DeviceSignal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
constexpr double kStep = eegsim::kMicrovoltPerStep;

// Steps of a microvolt value after the device's quantisation of f steps a count.
int quantised(double uv, double countSteps) { return static_cast<int>(std::lround(uv / kStep / countSteps) * countSteps); }

// The two firmwares differ in resolution, hence the 4 and the 1 given to quantised. For 40 µV,
// 204.8 steps, the new line carries 563 (233 hex), which decodes to (563 - 512) * 4 = 204, while
// the old record carries 205 itself.
TEST(EegsimEncoding, RecordsDecodeToTheMicrovoltsSent)
{
    const double uv[4] = {40.0, -30.0, 0.0, 99.0};
    const std::string line = eegsim::newFirmwareLine(uv);
    ASSERT_EQ(line.size(), 16u);
    EXPECT_EQ(line[15], '\r');
    const std::string rec = eegsim::oldFirmwareRecord(uv);
    ASSERT_EQ(rec.size(), 20u);
    EXPECT_EQ(rec[19], '\r');
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        // Each group is three hexadecimal digits and a separator, so channel c starts at 4 * c.
        const char* f = line.c_str() + 4 * c;
        EXPECT_EQ(engine::reternHusb(f[0], f[1], f[2], 0), quantised(uv[c], 4));
        // The old record opens with a group that belongs to no channel, which shifts the channels
        // by one group.
        const char* g = rec.c_str() + 4 * (c + 1);
        EXPECT_EQ(engine::reternHusb(g[0], g[1], g[2], 1), quantised(uv[c], 1));
    }
    EXPECT_EQ(rec.substr(0, 4), "000 ");

    // One byte per sample: (reversed byte - 128) * 4 steps.
    for (double v : {0.0, 40.0, -30.0, 1000.0, -1000.0}) {
        int steps = (engine::bitRev8MK(eegsim::oneByteSample(v)) - 128) * 4;
        // The clamp covers what a byte can hold: 1000 µV is 5120 steps, sent as 255 and read back
        // as (255 - 128) * 4 = 508; -1000 µV ends at -512.
        EXPECT_EQ(steps, std::clamp(quantised(v, 4), -512, 508)) << v;
    }
}

TEST(EegsimEncoding, NibbleFrameCarriesTwoChannels)
{
    const double uv[4] = {40.0, -30.0, 5.0, 0.0};
    const std::string f = eegsim::nibbleFrame(uv);
    ASSERT_EQ(f.size(), 9u);
    // Bit 0x20 marks the start of a frame and must appear in no other byte, or a reader could not
    // find the frame boundaries.
    EXPECT_TRUE(f[0] & 0x20);
    for (size_t i = 1; i < f.size(); ++i)
        EXPECT_FALSE(f[i] & 0x20) << i;
    // Puts a channel's byte together from its pair, low nibble first; the mask also drops the
    // start mark from the first byte.
    auto value = [&](int pair) { return ((f[2 * pair + 1] & 0x0F) << 4) | (f[2 * pair] & 0x0F); };
    // sample steps = reversed value * 4 - 512
    EXPECT_EQ(engine::bitRevRev8MK(value(0)) * 4 - 512, quantised(uv[0], 4));
    EXPECT_EQ(engine::bitRevRev8MK(value(1)) * 4 - 512, quantised(uv[1], 4));
}

TEST(EegsimEncoding, RepliesAndChannelText)
{
    EXPECT_EQ(eegsim::rateReply(120), "sr 120\r");
    EXPECT_EQ(eegsim::ratioReply(0.3333), "fr 0.3333\r");
    // The digits are hexadecimal: 4.6 V * 64 rounds to 294, which is 126 hex, so the decoder gives
    // back 4.59375 V rather than 4.6.
    EXPECT_EQ(eegsim::batteryReply(4.6), "bl 126\r");
    EXPECT_DOUBLE_EQ(engine::reternHbl('1', '2', '6', engine::DecoderEdition::Studio), 294 / 64.0);

    std::vector<eegsim::Channel> channels;
    std::string error;
    ASSERT_TRUE(eegsim::parseChannels("10:40,11:5;20:30", channels, error));
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_EQ(channels[0].size(), 2u);
    EXPECT_DOUBLE_EQ(channels[1][0].microvolt, 30.0);
    // In turn: no colon, an amplitude that is no number, a frequency that is no number, five
    // channels, a negative frequency.
    for (const char* bad : {"10", "10:x", "a:1", "1:1;2:2;3:3;4:4;5:5", "-1:3"})
        EXPECT_FALSE(eegsim::parseChannels(bad, channels, error)) << bad;
}

// Gives each test a folder of its own for the links, so that fixed device names cannot clash
// between runs.
class EegsimProcess : public testing::Test {
protected:
    void SetUp() override
    {
        std::string templ = (fs::temp_directory_path() / "velm4-eegsim-XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        // Copied after the call because mkdtemp writes the name it chose into the template.
        dir_ = templ;
    }
    void TearDown() override
    {
        // The child goes first, as its link lives in the folder removed next.
        velmtest::stopChild(pid_);
        fs::remove_all(dir_);
    }
    // Launches the simulator and returns the first line it prints, newline included. The simulator
    // prints the path after making the link and installing its signal handlers, so on return a
    // test may open the link or send a signal at once. Refused arguments print to stderr instead,
    // which leaves the result empty.
    std::string start(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"--dir", dir_});
        int out = -1;
        EXPECT_EQ(velmtest::spawnEegsim(std::move(args), pid_, out), 0);
        if (out < 0)
            return {};
        const std::string line = velmtest::readFirstLine(out);
        close(out);
        return line;
    }
    // Polls for the child's end: its exit code, -1 if a signal killed it, or -2 if it still runs
    // when the limit is over.
    int exitCode(std::chrono::milliseconds limit)
    {
        auto end = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (std::chrono::steady_clock::now() < end) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                // Once reaped, the number may be given to another process, so it must not be kept
                // for TearDown.
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(10ms);
        }
        return -2;
    }
    std::string dir_;
    pid_t pid_ = -1;
};

TEST_F(EegsimProcess, WiredKindStreamsFramesAtTheRate)
{
    // No frame can be due before the simulator is started.
    const auto launched = std::chrono::steady_clock::now();
    const std::string slave = start({"--kind", "2", "--name", "wired", "--rate", "200", "--seconds", "2"});
    ASSERT_FALSE(slave.empty());
    EXPECT_EQ(slave.back(), '\n');
    const std::string link = dir_ + "/cu.wired";
    EXPECT_EQ(fs::read_symlink(link).string() + "\n", slave);

    termios original;
    int fd = platform::serial::openSerialPort(link.c_str(), 9600, &original);
    ASSERT_GE(fd, 0);
    // 300 frames of nine bytes take 1.5 s at 200 per second: a stream paced
    // by the rate, not a burst. A loaded machine may only make them come
    // later, so the time since the start bounds them.
    std::string got;
    char buf[4096];
    // Two seconds at 200 frames make 400 frames, so the 300 waited for come before the run ends.
    while (got.size() < 9u * 300 && std::chrono::steady_clock::now() - launched < 30s) {
        ssize_t n = platform::serial::readTimeout(fd, buf, sizeof buf, 50);
        ASSERT_GE(n, 0);
        got.append(buf, static_cast<size_t>(n));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - launched).count();
    platform::serial::closeSerialPort(fd, &original);
    EXPECT_GE(got.size(), 9u * 300);
    // Twice the nominal rate is the ceiling: 2700 bytes that were all there within 0.75 s would
    // fail, as a burst would.
    EXPECT_LT(static_cast<double>(got.size()), 9 * 2 * 200 * seconds) << seconds << " s";
    // Reading may begin inside a frame, so the check lines up on the first byte with the start
    // mark, whatever its low nibble; from there the mark must recur at exactly every ninth byte.
    size_t start = got.find_first_of(std::string("\x20\x21\x22\x23\x24\x25\x26\x27\x28\x29\x2a\x2b\x2c\x2d\x2e\x2f", 16));
    ASSERT_NE(start, std::string::npos);
    for (size_t i = start; i < got.size(); ++i)
        ASSERT_EQ((got[i] & 0x20) != 0, (i - start) % 9 == 0) << i;

    EXPECT_EQ(exitCode(60000ms), 0);
    // symlink_status looks at the link itself. Following it would report a dangling link as
    // missing, since the terminal is gone by now.
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
}

TEST_F(EegsimProcess, ADeviceSwitchedOnLateSendsNothingFirstThenStreams)
{
    // The silence starts after the terminal's line: nothing can come before
    // 1.5 s have passed since the launch.
    const auto launched = std::chrono::steady_clock::now();
    const std::string slave = start({"--kind", "1", "--name", "usbserial-late", "--silent-for", "1.5"});
    ASSERT_FALSE(slave.empty());
    const std::string link = dir_ + "/cu.usbserial-late";
    termios original;
    int fd = platform::serial::openSerialPort(link.c_str(), 2400, &original);
    ASSERT_GE(fd, 0);
    char buf[256];
    size_t got = 0;
    // Ends at the first bytes; a read that times out adds 0 and the wait goes on.
    while (got == 0 && std::chrono::steady_clock::now() - launched < 30s) {
        ssize_t n = platform::serial::readTimeout(fd, buf, sizeof buf, 50);
        ASSERT_GE(n, 0);
        if (n > 0)
            EXPECT_GE(std::chrono::steady_clock::now() - launched, 1500ms) << "a byte came while it was silent";
        got += static_cast<size_t>(n);
    }
    platform::serial::closeSerialPort(fd, &original);
    EXPECT_GT(got, 0u) << "nothing came after the silence";
}

// A loaded machine holds up either end for seconds: the simulator then owes
// seconds of samples at once, or the reader takes nothing for a while. The
// line holds that much, so every line of the run reaches the reader before
// the hang-up. The simulator once dropped what it owed past its own 4 KiB
// queue, before the line was even asked to take it.
TEST_F(EegsimProcess, EveryLineOfARunArrivesWhenOneEndIsHeldUp)
{
    const struct {
        const char* why;
        bool holdSimulator;
    } cases[] = {{"simulator held up", true}, {"reader takes nothing", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const std::string slave = start({"--kind", "0", "--name", "held", "--rate", "120", "--seconds", "5"});
        ASSERT_FALSE(slave.empty());
        const std::string link = dir_ + "/cu.held";
        termios original;
        const int fd = platform::serial::openSerialPort(link.c_str(), 2400, &original);
        ASSERT_GE(fd, 0);
        std::string got;
        char buf[4096];
        // Collects bytes for the given time; false means the line was hung up before that.
        const auto readFor = [&](std::chrono::milliseconds d) {
            for (const auto until = std::chrono::steady_clock::now() + d; std::chrono::steady_clock::now() < until;) {
                const ssize_t n = platform::serial::readTimeout(fd, buf, sizeof buf, 50);
                if (n < 0)
                    return false;  // hung up
                got.append(buf, static_cast<size_t>(n));
            }
            return true;
        };
        ASSERT_TRUE(readFor(1000ms));
        if (c.holdSimulator)
            ::kill(pid_, SIGSTOP);
        // Three seconds at 120 lines of 16 bytes are 5760 bytes, more than the simulator's
        // 4096-byte queue, so samples get lost unless the line takes them.
        std::this_thread::sleep_for(3s);
        if (c.holdSimulator)
            ::kill(pid_, SIGCONT);
        // The hang-up is the expected end here, so the result is not checked; 60 s is just the
        // limit.
        readFor(60s);
        platform::serial::closeSerialPort(fd, &original);
        EXPECT_EQ(got.size(), 5u * 120 * 16);
        // This also reaps the child, which leaves the fixture free for the next case.
        EXPECT_EQ(exitCode(30000ms), 0);
    }
}

TEST_F(EegsimProcess, TerminationRemovesTheLinkAndBadArgumentsAreRefused)
{
    ASSERT_FALSE(start({"--kind", "1", "--name", "USA19-x"}).empty());
    EXPECT_TRUE(fs::is_symlink(dir_ + "/cu.USA19-x"));
    // The handler just sets a flag; the main loop then ends normally and removes the link, hence
    // exit code 0 and not death by signal.
    kill(pid_, SIGTERM);
    EXPECT_EQ(exitCode(60000ms), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ + "/cu.USA19-x")));

    for (std::vector<std::string> bad : {std::vector<std::string>{"--kind", "3", "--name", "x"},
                                         {"--kind", "0", "--name", "../escape"},
                                         {"--kind", "0", "--name", "x", "--channels", "10"},
                                         {"--kind", "0"},
                                         {"--adapter", "sometimes", "--name", "x"}}) {
        // All of these are refused before a path is printed. The one with just a kind lacks the
        // name, since start() adds the folder.
        EXPECT_TRUE(start(bad).empty());
        EXPECT_EQ(exitCode(60000ms), 2);
    }
}

// Each misbehaving adapter does what the analyzer's tests take it to do,
// from the moment the terminal is opened at a device's speed.
TEST_F(EegsimProcess, AdaptersMisbehaveEachInTheirWayOnceOpened)
{
    const struct {
        const char* mode;
        // in the first 600 ms after the open, with "SR 120\r" sent, or later
        // for a reader the machine kept from reading
        std::regex received;
        bool hungUp, takesNothing;
    } cases[] = {
        {"silent", std::regex(""), false, false},
        {"endless", std::regex("[A-Z]{100,}"), false, false},
        {"echo", std::regex("SR 120\r"), false, false},
        {"setup-then-silent", std::regex("OK VELM\rOK READY\rOK 120\r"), false, false},
        {"never-reads", std::regex("OK VELM\rOK READY\rOK 120\r"), false, true},
        {"close-mid-setup", std::regex("OK VELM\r"), true, false},
        {"dribble", std::regex("[a-z]{2,9}"), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_FALSE(start({"--adapter", c.mode, "--name", "usbserial-0"}).empty());
        const std::string link = dir_ + "/cu.usbserial-0";
        termios original;
        const int fd = platform::serial::openSerialPort(link.c_str(), 2400, &original);
        ASSERT_GE(fd, 0);
        const ssize_t wrote = platform::serial::writeAll(fd, "SR 120\r", 7, 0);
        // Saved at once, because later calls may change errno.
        const int error = errno;
        EXPECT_EQ(wrote < 0, c.takesNothing);
        if (c.takesNothing) {
            // This adapter filled the line before naming its terminal, so the write finds no room.
            EXPECT_EQ(error, ETIMEDOUT);
        }
        std::string got;
        bool failed = false;
        char buf[4096];
        // Endless text keeps coming: only its start is looked at.
        const auto seen = [&] { return std::string(c.mode) == "endless" ? got.substr(0, 100) : got; };
        // Each reply line waits until the one before was read.
        const auto opened = std::chrono::steady_clock::now();
        // Reads for at least 600 ms even if the text matches already, so that bytes too many show
        // up; up to 10 s while it does not match. At a letter every 100 ms, dribble gives about
        // six in the shorter time, well before its first line end at the 40th.
        for (auto now = opened;
             !failed && (now < opened + 600ms || (!std::regex_match(seen(), c.received) && now < opened + 10s));
             now = std::chrono::steady_clock::now()) {
            const ssize_t n = platform::serial::readTimeout(fd, buf, sizeof buf, 20);
            failed = n < 0;
            if (n > 0)
                got.append(buf, static_cast<size_t>(n));
        }
        platform::serial::closeSerialPort(fd, &original);
        EXPECT_EQ(failed, c.hungUp);
        EXPECT_TRUE(std::regex_match(seen(), c.received)) << platform::serial::escapedText(got.substr(0, 200));
        // Most modes run until stopped, and the next start() needs pid_ for its own child.
        velmtest::stopChild(pid_);
    }
}

TEST_F(EegsimProcess, HelpAndVersionArePrintedAndSucceed)
{
    const struct {
        const char* flag;
        const char* pattern;  // of the first line printed
    } cases[] = {
        {"--help", "eegsim: an EEG interface device.*\n"},
        {"-h", "eegsim: an EEG interface device.*\n"},
        {"--version", "eegsim [0-9]+(\\.[0-9]+)*\n"},
    };
    for (const auto& c : cases) {
        // The --dir that start() puts in front does no harm: help and version exit during parsing,
        // before the required options are checked.
        EXPECT_TRUE(std::regex_match(start({c.flag}), std::regex(c.pattern))) << c.flag;
        EXPECT_EQ(exitCode(60000ms), 0) << c.flag;
    }
}

} // namespace
