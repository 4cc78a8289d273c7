// Terminal I/O on pseudo-terminals: the far end plays the device.
#include "platform/serial/SerialPorts.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/ioctl.h>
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
    EXPECT_EQ(serial::readReply(fd_, small, sizeof small, 500, 100), 7);
    EXPECT_STREQ(small, "0123456");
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
    char tmpl[] = "/tmp/velm4-links-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    ASSERT_EQ(symlink("/dev/ttyUSB-none-here", (dir + "/cu.usbserial-0").c_str()), 0);
    ASSERT_EQ(symlink("/dev/null", (dir + "/cu.usbserial-1").c_str()), 0);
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
    std::filesystem::remove_all(dir);
}

} // namespace
