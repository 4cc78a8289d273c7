// The serial output port: its terminal settings, exclusive open, and the
// writers on a pipe standing in for the line.
#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/PortSettings.h"
#include "tests/support/OutPortPipe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using namespace studio;

namespace {

termios rawish()
{
    termios t{};
    t.c_cflag = CS8 | CREAD | CLOCAL | HUPCL | CSTOPB;
    cfsetspeed(&t, B2400);
    return t;
}

} // namespace

TEST(SerialOutPortSettings, OptionsBecomeTerminalFlags)
{
    struct Case {
        int speed, parity, databit, cts;
        speed_t baud;
        tcflag_t size;
        bool parenb, parodd, crtscts;
    } cases[] = {
        {2, 0, 2, 0, B9600, CS8, false, false, false},    // the defaults: 9600 8N1
        {3, 2, 1, 0, B19200, CS7, true, false, false},    // 7 bits, even
        {0, 1, 0, 1, B2400, CS6, true, true, true},       // 6 bits, odd, CTS
        {8, 0, 2, 0, B2400, CS8, false, false, false},    // unknown speed keeps the device's
        {-1, 2, 2, 0, B2400, CS8, true, false, false},
        {7, 3, 1, 1, B230400, CS8, false, false, false},  // bad parity: 8N1, no CTS
        {6, 0, 3, 1, B115200, CS8, false, false, false},  // bad size: likewise
    };
    for (const Case& c : cases) {
        termios t = rawish();
        configureOutPort(t, c.speed, c.parity, c.databit, c.cts);
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << " parity " << c.parity << " bits " << c.databit);
        EXPECT_EQ(cfgetospeed(&t), c.baud);
        EXPECT_EQ(cfgetispeed(&t), c.baud);
        EXPECT_EQ(t.c_cflag & CSIZE, c.size);
        EXPECT_EQ((t.c_cflag & PARENB) != 0, c.parenb);
        EXPECT_EQ((t.c_cflag & PARODD) != 0, c.parodd);
        EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.crtscts);
        // Raw, one byte at a time, and the line's own stop bits and hang-up kept.
        EXPECT_EQ(t.c_cc[VMIN], 1);
        EXPECT_EQ(t.c_cc[VTIME], 10);
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
        EXPECT_NE(t.c_cflag & (CSTOPB | HUPCL | CLOCAL), 0u);
    }
    EXPECT_EQ(outPortSpeed(3), 19200);
    EXPECT_EQ(outPortSpeed(8), 0);
}

TEST(SerialOutPortOpen, PtyIsConfiguredAndHeldExclusively)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string slave = ::ptsname(master);
    OutportBPS = 3;
    OutportDatabit = 1;
    OutportParity = 2;
    OutportCTSflowControl = 0;
    auto& port = NQSerialPort::sharedNQSerialPort();
    const int fd = port.SerialOpenOutPort(slave.c_str());
    ASSERT_GE(fd, 0);
    // The master reports its slave's settings; a Linux pseudo-terminal keeps
    // the speed and PARODD but forces 8 bits without parity (the flags
    // themselves are checked on configureOutPort above).
    termios t{};
    ASSERT_EQ(::tcgetattr(master, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), B19200);
    EXPECT_EQ(t.c_cflag & PARODD, 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
    // Blocking again, and a second open of the same device fails.
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(port.SerialOpenOutPort(slave.c_str()), -1);
    EXPECT_EQ(port.SerialOpenOutPort("/nonexistent/cu.none"), -1);
    ::close(fd);
    ::close(master);
    OutportBPS = 2;
    OutportDatabit = 2;
    OutportParity = 0;
}

TEST(SerialOutWriters, TextsTerminatorsAndClosedPort)
{
    auto& port = NQSerialPort::sharedNQSerialPort();
    {
        velmtest::OutPortPipe line;
        setNewLineCharX = 1;
        port.sendSerialOutBS("");
        EXPECT_EQ(line.drain(), "\r\n");
        setNewLineCharX = 0;
        port.sendSerialOutBS("string0");
        port.sendSerialOutBSZ("R1::");
        port.sendSerialOutBSReturn();
        setReturnCharX = 0;
        port.sendSerialOutBSReturn();
        port.sendSerialOutBS("x");
        EXPECT_EQ(line.drain(), "string0\rR1::\rx");
        // Closed: nothing written and no delay slept (the longest there is,
        // so that only sleeping it takes as long).
        setReturnCharX = 1;
        openPort5 = 0;
        DelayTimeSendStringX = 10000;
        const auto t0 = std::chrono::steady_clock::now();
        port.sendSerialOutBS("never");
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(10000));
        EXPECT_EQ(line.drain(), "");
        DelayTimeSendStringX = 0;
    }
    // Posted texts keep their order.
    velmtest::OutPortPipe line;
    for (const char* s : {"a", "b", "c"})
        port.postSerialOutBS(s);
    port.flushPostedSerialOut();
    EXPECT_EQ(line.drain(), "a\rb\rc\r");
}

TEST(SerialOutWriters, ThreadsNeverSplitATextFromItsTerminator)
{
    velmtest::OutPortPipe line;
    auto& port = NQSerialPort::sharedNQSerialPort();
    // Longer than a pipe writes atomically, so only the lock keeps them whole.
    const std::string a(5000, 'a'), b(5000, 'b');
    std::string got;
    std::thread reader([&] {
        char buf[8192];
        struct pollfd p {line.fd[0], POLLIN, 0};
        while (got.size() < 2 * 50 * 5001 && ::poll(&p, 1, 2000) > 0) {
            const ssize_t n = ::read(line.fd[0], buf, sizeof buf);
            if (n <= 0)
                break;
            got.append(buf, static_cast<size_t>(n));
        }
    });
    std::thread x([&] { for (int i = 0; i < 50; ++i) port.sendSerialOutBS(a); });
    std::thread y([&] { for (int i = 0; i < 50; ++i) port.sendSerialOutBS(b); });
    x.join();
    y.join();
    reader.join();
    ASSERT_EQ(got.size(), 2u * 50u * 5001u);
    for (size_t at = 0; at < got.size(); at += 5001) {
        const std::string piece = got.substr(at, 5001);
        EXPECT_TRUE(piece == a + "\r" || piece == b + "\r") << "at " << at;
    }
}

TEST(SerialOutWriters, HeldLineGivesUpAfterTheTimeout)
{
    velmtest::OutPortPipe line;
    auto& port = NQSerialPort::sharedNQSerialPort();
    // Fill the pipe: nobody reads, as a peer holding CTS low.
    ::fcntl(line.fd[1], F_SETFL, O_NONBLOCK);
    const std::string block(4096, 'z');
    while (::write(line.fd[1], block.data(), block.size()) > 0) {
    }
    ::fcntl(line.fd[1], F_SETFL, 0);
    port.outWriteTimeoutMs = 200;
    const auto t0 = std::chrono::steady_clock::now();
    port.sendSerialOutBS("late");
    const auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(took, std::chrono::milliseconds(150));
    EXPECT_LT(took, std::chrono::seconds(2));
    // Still blocking afterwards, and the port stays usable.
    EXPECT_EQ(::fcntl(line.fd[1], F_GETFL) & O_NONBLOCK, 0);
    line.drain();
    port.sendSerialOutBS("again");
    EXPECT_EQ(line.drain(), "again\r");
    port.outWriteTimeoutMs = 2000;
}
