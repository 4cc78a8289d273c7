// Terminal I/O on pseudo-terminals: the far end plays the device.
#include "platform/serial/SerialPorts.h"
#include "tests/support/DeviceFolder.h"
#include "tests/support/PtyPair.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace serial = platform::serial;

namespace {

class PtyPort : public testing::Test {
protected:
    void SetUp() override
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master_, 0);
        ASSERT_EQ(grantpt(master_), 0);
        ASSERT_EQ(unlockpt(master_), 0);
        slave_ = ptsname(master_);
    }
    void TearDown() override
    {
        if (fd_ >= 0)
            close(fd_);
        if (master_ >= 0)
            close(master_);
    }
    void device(const std::string& bytes) { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), (ssize_t)bytes.size()); }

    int master_ = -1;
    int fd_ = -1;
    std::string slave_;
};

TEST_F(PtyPort, OpensRawExclusiveAtTheKindsSpeed)
{
    struct termios original {};
    fd_ = serial::openSerialPort(slave_.c_str(), 9600, &original);
    ASSERT_GE(fd_, 0);
    struct termios now {};
    ASSERT_EQ(tcgetattr(fd_, &now), 0);
    EXPECT_EQ(cfgetispeed(&now), B9600);
    EXPECT_EQ(cfgetospeed(&now), B9600);
    EXPECT_EQ(now.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_NE(now.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(now.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(now.c_cflag & PARENB, 0u);
    EXPECT_EQ(now.c_cc[VMIN], 1);
    EXPECT_EQ(now.c_cc[VTIME], 10);
    EXPECT_EQ(fcntl(fd_, F_GETFL) & O_NONBLOCK, 0);
    // Exclusive: a second open is refused (root may still open it).
    if (geteuid() != 0) {
        EXPECT_EQ(serial::openSerialPort(slave_.c_str(), 2400, nullptr), -1);
    }
    serial::closeSerialPort(fd_, &original);
    fd_ = -1;
}

// A pseudo-terminal has no modem lines: one quiet line says so, no errors.
TEST_F(PtyPort, APortWithoutModemLinesSaysSoOnceWithoutErrors)
{
    testing::internal::CaptureStdout();
    fd_ = serial::openSerialPort(slave_.c_str(), 2400, nullptr);
    const std::string said = testing::internal::GetCapturedStdout();
    ASSERT_GE(fd_, 0);
    EXPECT_EQ(said.find("Error"), std::string::npos) << said;
    EXPECT_NE(said.find("No modem lines on " + slave_), std::string::npos) << said;
}

TEST_F(PtyPort, OpenFailureReturnsMinusOne)
{
    EXPECT_EQ(serial::openSerialPort("/nonexistent/cu.none", 2400, nullptr), -1);
    EXPECT_EQ(serial::openSerialPort("/dev/null", 2400, nullptr), -1); // not a terminal
}

TEST_F(PtyPort, ReadsWaitNoLongerThanTheirTimeout)
{
    fd_ = serial::openSerialPort(slave_.c_str(), 2400, nullptr);
    ASSERT_GE(fd_, 0);
    char buf[64];
    EXPECT_EQ(serial::readTimeout(fd_, buf, sizeof buf, 50), 0);
    EXPECT_EQ(serial::readReply(fd_, buf, sizeof buf, 50, 50), 0);

    // A CR and LF that arrive together are one reply; a late LF is the next.
    device("sr 120\r\n");
    EXPECT_EQ(serial::readReply(fd_, buf, sizeof buf, 500, 500), 8);
    device("bl 126\r");
    EXPECT_EQ(serial::readReply(fd_, buf, sizeof buf, 500, 500), 7);
    device("\n");
    EXPECT_EQ(serial::readReply(fd_, buf, sizeof buf, 500, 500), 1);

    // A reply never longer than the buffer, always terminated.
    device("0123456789abcdef");
    char small[8];
    serial::ReplyEnd end {};
    EXPECT_EQ(serial::readReply(fd_, small, sizeof small, 500, 100, -1, &end), 7);
    EXPECT_STREQ(small, "0123456");
    EXPECT_EQ(end, serial::ReplyEnd::Full);
    EXPECT_EQ(serial::readReply(fd_, buf, sizeof buf, 500, 100, -1, &end), 9);
    EXPECT_EQ(end, serial::ReplyEnd::Quiet);
    device("sr 120\r");
    EXPECT_EQ(serial::readReply(fd_, buf, sizeof buf, 500, 500, 2000, &end), 7);
    EXPECT_EQ(end, serial::ReplyEnd::LineEnd);
}

// A device of another kind streams bytes that never end a line, faster than
// the wait between bytes: a reply that has begun is bounded, and says so.
TEST_F(PtyPort, AReplyWithoutEndStopsInItsTime)
{
    fd_ = serial::openSerialPort(slave_.c_str(), 2400, nullptr);
    ASSERT_GE(fd_, 0);
    std::atomic<bool> streaming {true};
    std::thread device([&] {
        while (streaming) {
            (void)!write(master_, "\x55", 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    std::vector<char> buf(65536);
    serial::ReplyEnd end {};
    const ssize_t got = serial::readReply(fd_, buf.data(), buf.size(), 10000, 1000, 200, &end);
    streaming = false;
    device.join();
    EXPECT_GT(got, 0);
    EXPECT_EQ(end, serial::ReplyEnd::TimeUp);
    EXPECT_EQ(std::string(buf.data()).find_first_not_of('\x55'), std::string::npos);
}

TEST_F(PtyPort, HangUpIsAReadFailure)
{
    fd_ = serial::openSerialPort(slave_.c_str(), 2400, nullptr);
    ASSERT_GE(fd_, 0);
    device("200 200 200 200\r");
    close(master_);
    master_ = -1;
    char buf[64];
    ssize_t n = serial::readTimeout(fd_, buf, sizeof buf, 500);
    // The bytes already sent may or may not survive the hang-up; after them the
    // read fails.
    if (n > 0)
        n = serial::readTimeout(fd_, buf, sizeof buf, 500);
    EXPECT_EQ(n, -1);
    EXPECT_EQ(serial::readTimeout(-1, buf, sizeof buf, 0), -1);
    EXPECT_EQ(serial::writeAll(-1, "x", 1), -1);
}

TEST(DeviceFolder, SetterWinsOverTheEnvironment)
{
    unsetenv("VELM4_DEVICE_DIR");
    serial::setDeviceDir("");
    EXPECT_EQ(serial::deviceDir(), "/dev");
    setenv("VELM4_DEVICE_DIR", "/tmp/devices/", 1);
    EXPECT_EQ(serial::deviceDir(), "/tmp/devices");
    serial::setDeviceDir("/run/other");
    EXPECT_EQ(serial::deviceDir(), "/run/other");
    serial::setDeviceDir("");
    EXPECT_EQ(serial::deviceDir(), "/tmp/devices");
    unsetenv("VELM4_DEVICE_DIR");
    EXPECT_EQ(serial::portName("/run/other/cu.Wendr-1"), "Wendr-1");
    EXPECT_EQ(serial::portName("cu.USA19QW"), "USA19QW");
}

TEST(DeviceFolder, ALinkToNothingNamesItsTarget)
{
    velmtest::DeviceFolder folder;
    const std::string& dir = folder.path;
    ASSERT_TRUE(velmtest::putLink(dir, "cu.usbserial-0", "/dev/ttyUSB-none-here"));
    ASSERT_TRUE(velmtest::putLink(dir, "cu.usbserial-1", "/dev/null"));
    const struct {
        std::string path, target;
    } cases[] = {
        {dir + "/cu.usbserial-0", "/dev/ttyUSB-none-here"},
        {dir + "/cu.usbserial-1", ""},  // a link to a node that is there
        {"/dev/null", ""},              // no link
        {dir + "/cu.absent", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(serial::missingLinkTarget(c.path), c.target) << c.path;
}

// A node the user may not open: the open's message names the node, its mode,
// owner and group, and the steps that open it to the user. Root opens
// anything, so as root the open is made as nobody (effective id only) on a
// root-only node; anyone else closes their own terminal to themselves.
TEST_F(PtyPort, ARefusedOpenNamesTheNodeItsOwnerAndModeAndWhatToDo)
{
    const bool root = geteuid() == 0;
    std::string mode;
    if (root) {
        ASSERT_EQ(chown(slave_.c_str(), 0, 0), 0);
        ASSERT_EQ(chmod(slave_.c_str(), 0600), 0);
        mode = "(crw------- root root)";
        ASSERT_EQ(seteuid(65534), 0);
    } else {
        ASSERT_EQ(chmod(slave_.c_str(), 0), 0);
        struct stat st {};
        ASSERT_EQ(stat(slave_.c_str(), &st), 0);
        mode = std::string("(c--------- ") + getpwuid(st.st_uid)->pw_name + " " + getgrgid(st.st_gid)->gr_name + ")";
    }
    testing::internal::CaptureStdout();
    const int fd = serial::openSerialPort(slave_.c_str(), 2400, nullptr);
    const int error = serial::lastOpenError();
    const std::string said = serial::openFailureText(slave_, error);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(root ? seteuid(0) : chmod(slave_.c_str(), 0600), 0);
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(error, EACCES);
    EXPECT_EQ(said.rfind("permission denied on " + slave_ + " " + mode, 0), 0u) << said;
    // The README's steps, on this node; joining the group only when the
    // opener is not in it.
    if (getgrnam("dialout"))
        EXPECT_NE(said.find("as root, chgrp dialout " + slave_ + "; chmod 660 " + slave_), std::string::npos) << said;
}

// What an open that failed says, by what stood in the device's place.
TEST(OpenFailure, SaysWhatStoodInTheDevicesPlace)
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "velm4-open-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    const std::string dir = tmpl;
    ASSERT_TRUE(velmtest::putLink(dir, "cu.usbserial-0", "/dev/ttyUSB-none-here"));
    ASSERT_TRUE(velmtest::putLink(dir, "cu.usbserial-null", "/dev/null"));
    const struct {
        std::string path;
        int error;
        std::string says;
    } cases[] = {
        {dir + "/cu.usbserial-0", ENOENT, "cu.usbserial-0 points to /dev/ttyUSB-none-here, which is not there"},
        {dir + "/cu.absent", ENOENT, dir + "/cu.absent is not there"},
        {dir + "/cu.usbserial-null", ENOTTY, "/dev/null is not a serial port (Inappropriate ioctl for device)"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(serial::openSerialPort(c.path.c_str(), 2400, nullptr), -1) << c.path;
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(serial::lastOpenError(), c.error) << c.path;
        EXPECT_EQ(serial::openFailureText(c.path, serial::lastOpenError()), c.says);
    }
    std::filesystem::remove_all(dir);
}

// Only serial terminals (and links to nothing, whose open says why) are
// listed: a file, a pipe or a character device named like a device takes no
// device's place, and is named, on one line whatever its name holds.
TEST(DeviceFolder, OnlySerialTerminalsAreListedAndTheOthersNamed)
{
    velmtest::DeviceFolder folder;
    const std::string& dir = folder.path;
    velmtest::PtyPair line;
    ASSERT_GE(line.fd, 0);
    const std::string pty = ptsname(line.master);
    // A pseudo-terminal not yet unlocked cannot be opened, so not asked: its
    // open says why.
    const int locked = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(locked, 0);
    const std::string lockedPty = ptsname(locked);
    const std::string ptmx = std::filesystem::canonical("/dev/ptmx").string();
    auto file = [&](const std::string& name) { close(open((dir + "/" + name).c_str(), O_CREAT | O_WRONLY, 0600)); };
    const struct {
        const char* why;
        std::vector<std::string> files, folders, pipes;
        std::vector<std::pair<std::string, std::string>> links; // name, target ("FILE": a regular file here)
        std::vector<std::string> listed;
        std::string passedOver;
    } cases[] = {
        {"callout names", {"cu.usbserial-file"}, {"cu.usbserial-dir"}, {"cu.usbserial-fifo"},
         {{"cu.usbserial-pty", pty}, {"cu.usbserial-null", "/dev/null"}, {"cu.usbserial-gone", "/dev/ttyUSB-gone"},
          {"cu.usbserial-filelink", "FILE"}, {"cu.usbserial-ptmx", "/dev/ptmx"}, {"cu.usbserial-locked", lockedPty}},
         {"usbserial-locked", "usbserial-pty"},
         "cu.usbserial-dir passed over (a folder, not a serial device); cu.usbserial-fifo passed over (a named "
         "pipe, not a serial device); cu.usbserial-file passed over (a regular file, not a serial device); "
         "cu.usbserial-filelink passed over (a regular file, not a serial device); cu.usbserial-gone points to "
         "/dev/ttyUSB-gone, which is not there; cu.usbserial-null passed over "
         "(/dev/null: no terminal, not a serial device); cu.usbserial-ptmx passed over (" + ptmx +
             ": a pseudo-terminal master, not a serial device)"},
        {"the adapters beside a link to /dev/null", {}, {}, {},
         {{"cu.usbserial-0", pty}, {"cu.usbserial-00", "/dev/null"}, {"cu.usbserial-1", pty}},
         {"usbserial-0", "usbserial-1"}, "cu.usbserial-00 passed over (/dev/null: no terminal, not a serial device)"},
        {"names holding control characters", {"cu.Wendr\a\x1b[2J"}, {}, {},
         {{"cu.FAKE connected\nDevice FAKE", pty}, {"cu.usbserial-\t\r\x7f", pty}},
         {"FAKE connected\\nDevice FAKE", "usbserial-\\t\\r\\177"},
         "cu.Wendr\\007\\e[2J passed over (a regular file, not a serial device)"},
        {"only files named like devices: the tty names are listed instead", {"cu.usbserial-file", "ttyUSB0"}, {},
         {}, {{"ttyUSB1", pty}, {"ttyACM0", "/dev/null"}, {"ttyACM1", "/dev/ptmx"}}, {"usbserial-0"},
         "cu.usbserial-file passed over (a regular file, not a serial device); ttyUSB0 passed over (a regular "
         "file, not a serial device); ttyACM0 passed over (/dev/null: no terminal, not a serial device); ttyACM1 "
         "passed over (" + ptmx + ": a pseudo-terminal master, not a serial device)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directory(dir);
        for (const auto& f : c.files)
            file(f);
        for (const auto& f : c.folders)
            std::filesystem::create_directory(dir + "/" + f);
        for (const auto& p : c.pipes)
            ASSERT_EQ(mkfifo((dir + "/" + p).c_str(), 0600), 0);
        for (const auto& [name, target] : c.links) {
            if (target == "FILE")
                file("plain");
            ASSERT_TRUE(velmtest::putLink(dir, name, target == "FILE" ? dir + "/plain" : target));
        }
        std::vector<serial::PassedOver> passed;
        std::vector<std::string> names;
        for (const auto& d : serial::calloutDevices(&passed))
            names.push_back(d.name);
        EXPECT_EQ(names, c.listed);
        EXPECT_EQ(serial::passedOverText(passed, passed.size()), c.passedOver);
    }
    close(locked);
}

// A folder beside one adapter: terminals of a person (the controlling
// terminal, the console, a virtual console), a loop and a link to nothing
// are never ports, each said; however many names are passed over, the text
// names a few and counts the rest.
TEST(DeviceFolder, OnlyAnAdaptersLineIsAPortAndThePassedOverAreCounted)
{
    velmtest::DeviceFolder folder;
    const std::string& dir = folder.path;
    velmtest::PtyPair line;
    ASSERT_GE(line.fd, 0);
    const std::string pty = ptsname(line.master);
    auto there = [](const char* node) { return std::filesystem::exists(node); };
    const struct {
        const char* why;
        std::vector<std::pair<std::string, std::string>> links; // name, target
        int files;                                              // plain files cu.usbserial-fNNNN
        std::string passedOver;
    } cases[] = {
        {"the adapter alone", {}, 0, ""},
        {"/dev/tty named like an adapter", {{"cu.USA19tty", "/dev/tty"}}, 0,
         "cu.USA19tty passed over (/dev/tty: the controlling terminal, not a serial device)"},
        {"the console", {{"cu.usbserial-console", "/dev/console"}}, 0,
         there("/dev/console") ? "cu.usbserial-console passed over (/dev/console: the system console, not a serial "
                                 "device)"
                               : "cu.usbserial-console points to /dev/console, which is not there"},
        {"a virtual console", {{"cu.usbserial-vt", "/dev/tty1"}}, 0,
         there("/dev/tty1") ? "cu.usbserial-vt passed over (/dev/tty1: a virtual console, not a serial device)"
                            : "cu.usbserial-vt points to /dev/tty1, which is not there"},
        {"a loop of links", {{"cu.usbserial-loop", "cu.usbserial-loop"}}, 0,
         "cu.usbserial-loop passed over (a loop of links, not a serial device)"},
        {"a link to nothing", {{"cu.usbserial-gone", "/dev/ttyUSB-gone"}}, 0,
         "cu.usbserial-gone points to /dev/ttyUSB-gone, which is not there"},
        {"20 files", {}, 20, ""},
        {"1000 files", {}, 1000, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directory(dir);
        ASSERT_TRUE(velmtest::putLink(dir, "cu.usbserial-pty", pty));
        for (const auto& [name, target] : c.links)
            ASSERT_TRUE(velmtest::putLink(dir, name, target));
        std::string expected = c.passedOver;
        for (int i = 0; i < c.files; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "cu.usbserial-f%04d", i);
            close(open((dir + "/" + name).c_str(), O_CREAT | O_WRONLY, 0600));
            if (i < static_cast<int>(serial::kPassedOverNamed))
                expected += std::string(expected.empty() ? "" : "; ") + name +
                            " passed over (a regular file, not a serial device)";
        }
        if (c.files > static_cast<int>(serial::kPassedOverNamed))
            expected += "; " + std::to_string(c.files - serial::kPassedOverNamed) +
                        " more entries passed over (no serial devices)";
        std::vector<serial::PassedOver> passed;
        std::vector<std::string> names;
        for (const auto& d : serial::calloutDevices(&passed))
            names.push_back(d.name);
        EXPECT_EQ(names, std::vector<std::string>{"usbserial-pty"});
        EXPECT_EQ(passed.size(), c.links.size() + static_cast<size_t>(c.files));
        EXPECT_EQ(serial::passedOverText(passed), expected);
    }

    // A terminal of the program's own session (a pseudo-terminal here, as in
    // a terminal window) is passed over, though pseudo-terminals are ports.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    ASSERT_TRUE(velmtest::putLink(dir, "cu.usbserial-own", pty));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A new session whose first terminal opened becomes its own.
        if (setsid() < 0 || open(pty.c_str(), O_RDWR) < 0)
            _exit(2);
        std::vector<serial::PassedOver> passed;
        const bool listed = !serial::calloutDevices(&passed).empty();
        const bool said = serial::passedOverText(passed) ==
                          "cu.usbserial-own passed over (" + pty + ": the terminal this program runs in, not a serial device)";
        _exit(listed ? 3 : said ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
}

TEST(DeviceFolder, ANameIsShownOnItsOneLine)
{
    const struct {
        std::string name, shown;
    } cases[] = {
        {"usbserial-0", "usbserial-0"},
        {"FAKE connected\nDevice FAKE", "FAKE connected\\nDevice FAKE"},
        {"a\tb\rc\x1b[31md", "a\\tb\\rc\\e[31md"},
        {std::string("nul\0bell\a del\x7f", 14), "nul\\000bell\\007 del\\177"},
        {"Wendr-\u00e9t\u00e9 \\n", "Wendr-\u00e9t\u00e9 \\n"},  // letters of any script, a backslash: kept
    };
    for (const auto& c : cases)
        EXPECT_EQ(serial::escapedText(c.name), c.shown);
    EXPECT_EQ(serial::portName("/dev/cu.FAKE\nx"), "FAKE\\nx");
}

} // namespace
