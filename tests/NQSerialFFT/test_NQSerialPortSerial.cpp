// The serial port layer: listing, opening, handshake, device commands on the
// command port, closing and its alert; against pseudo-terminals and eegsim.
#include "NQSerialFFT/NQSerialPort.h"

#include "engine/Decoders.h"
#include "platform/serial/SerialPorts.h"
#include "tests/NQSerialFFT/PacketRecording.h"
#include "tests/support/EegsimProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using namespace studio;
namespace fs = std::filesystem;

namespace {

// The device end of a pseudo-terminal, linked as DIR/cu.NAME.
struct FakeDevice {
    int master = -1;
    std::string link;
    FakeDevice(const std::string& dir, const std::string& name)
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(master, 0);
        ::grantpt(master);
        ::unlockpt(master);
        link = dir + "/cu." + name;
        fs::create_symlink(::ptsname(master), link);
        // Raw from the start, so what the device says before the port is
        // opened is not echoed back to it.
        const int slave = ::open(link.c_str(), O_RDWR | O_NOCTTY);
        struct termios t {};
        ::tcgetattr(slave, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(slave, TCSANOW, &t);
        ::close(slave);
    }
    ~FakeDevice()
    {
        if (master >= 0)
            ::close(master);
    }
    void send(const std::string& s) { ASSERT_EQ(::write(master, s.data(), s.size()), static_cast<ssize_t>(s.size())); }
    // Everything the host wrote, waiting up to waitMs for the first byte.
    std::string received(int waitMs = 300)
    {
        std::string out;
        char buf[256];
        while (true) {
            struct pollfd p {master, POLLIN, 0};
            if (::poll(&p, 1, out.empty() ? waitMs : 50) <= 0 || !(p.revents & POLLIN))
                break;
            ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0)
                break;
            out.append(buf, static_cast<size_t>(n));
        }
        return out;
    }
};

class NQSerialPortSerialTest : public ::testing::Test {
protected:
    NQSerialPort& port = NQSerialPort::sharedNQSerialPort();
    velmtest::DeviceFolder folder;
    std::vector<std::pair<std::string, std::string>> alerts;

    void SetUp() override
    {
        velmtest::startPacketRecording(port, 1000);
        openPort = 0;
        PortONActionX = 0;
        offSerialByManualy = 0;
        fileDescriptorBAK = -1;
        port.handshakeTimeoutMs = 300;
        port.handshakeReplyMs = 1000;
        port.alertHook = [this](const std::string& t, const std::string& m) { alerts.emplace_back(t, m); };
    }
};

} // namespace

TEST(NQSerialPortLogString, EscapesUnprintableBytes)
{
    setNoPortAccess = 0;
    EXPECT_EQ(LogString("SR 120\r"), "SR 120\\r");
    EXPECT_EQ(LogString("a\tb\nc\x1b d\x01\xff\\"), "a\\tb\\nc\\e d\\001\\377\\");
    EXPECT_EQ(LogString(""), "");
    std::string big(59599, '\x02');
    EXPECT_EQ(LogString(big.c_str()).size(), big.size() * 4);
    setNoPortAccess = 1;
    EXPECT_EQ(LogString("sr 120\r"), "");
    setNoPortAccess = 0;
}

TEST_F(NQSerialPortSerialTest, ListsCalloutDevicesByNumber)
{
    std::string path = "unchanged";
    EXPECT_EQ(port.SerialGetPort(1, path), 0);
    EXPECT_EQ(path, "");

    // Serial terminals (a regular file of such a name is no device); a tty
    // beside callout entries is not listed.
    FakeDevice wireless(folder.path, "Wendr-A"), adapter(folder.path, "USA19-B");
    std::filesystem::create_symlink(std::filesystem::read_symlink(wireless.link), folder.path + "/ttyS0");
    struct Case {
        int n;
        int result;
        std::string path;
    } cases[] = {{0, 0, ""}, {1, 1, folder.path + "/cu.USA19-B"}, {2, 2, folder.path + "/cu.Wendr-A"},
                 {3, 2, folder.path + "/cu.Wendr-A"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(port.SerialGetPort(c.n, path), c.result);
        EXPECT_EQ(path, c.path);
    }
}

TEST_F(NQSerialPortSerialTest, OpensAtTheSpeedOfTheDeviceKind)
{
    FakeDevice dev(folder.path, "usbse-1");
    for (auto [kind, speed] : {std::pair{0, B2400}, std::pair{1, B2400}, std::pair{2, B9600}}) {
        SCOPED_TRACE(kind);
        SelectDevice = kind;
        const int fd = port.OpenSerialPort(dev.link.c_str());
        ASSERT_GE(fd, 0);
        struct termios t {};
        ASSERT_EQ(tcgetattr(fd, &t), 0);
        EXPECT_EQ(cfgetospeed(&t), speed);
        EXPECT_EQ(cfgetispeed(&t), speed);
        EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_FALSE(t.c_cflag & PARENB);
        EXPECT_TRUE(t.c_cflag & CRTSCTS);
        port.CloseSerialPort(fd);
    }
    EXPECT_EQ(port.OpenSerialPort((folder.path + "/cu.missing").c_str()), -1);
}

TEST_F(NQSerialPortSerialTest, HandshakeThenCommandsGoToTheCommandPortOnly)
{
    FakeDevice first(folder.path, "Wendr-1");
    FakeDevice second(folder.path, "Wendr-2");
    // A reply is whatever one read ends with a line end; a device answers its
    // two lines some time apart. The wait for them has room for a busy
    // machine: it ends when the lines are there.
    port.handshakeTimeoutMs = 30000;
    auto answer = [](FakeDevice& dev, std::string line1, std::string line2) {
        dev.send(line1);
        return std::thread([&dev, line2] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            dev.send(line2);
        });
    };
    std::thread late = answer(first, "VELM hello\r\n", "ready\r");
    const int fd1 = port.SerialOpenPort(first.link.c_str());
    late.join();
    ASSERT_GE(fd1, 0);
    late = answer(second, "VELM hello\r", "\n");  // a line feed arriving alone is the second line
    const int fd2 = port.SerialOpenPort(second.link.c_str());
    late.join();
    ASSERT_GE(fd2, 0);
    EXPECT_EQ(fileDescriptorBAK.load(), fd2);
    EXPECT_EQ(first.received(100), "");   // no rate command while the pane has not marked the port open
    EXPECT_EQ(second.received(100), "");

    openPort = 1;
    port.SampleSpeedSet(240);
    EXPECT_FLOAT_EQ(port.FilterHCRatioSet(0.3333f), 0.3333f);
    port.sendBL();
    port.putCHtoCurrentPort("k");
    EXPECT_EQ(second.received(), "SR 240\rFR 0.3333\rBL\rk");
    EXPECT_EQ(first.received(100), "");

    // The old firmware takes the rate command only.
    oldBluetooth = 1;
    port.FilterHCRatioSet(0.5f);
    port.sendBL();
    port.SampleSpeedSet(120);
    EXPECT_EQ(second.received(), "SR 120\r");
    oldBluetooth = 0;

    // Not for the other device kinds, nor while the port is not open.
    for (auto [kind, open] : {std::pair{1, 1}, std::pair{2, 1}, std::pair{0, 0}}) {
        SelectDevice = kind;
        openPort = open;
        EXPECT_EQ(port.SampleSpeedSet(128), 128);
        port.FilterHCRatioSet(0.25f);
        port.sendBL();
    }
    SelectDevice = DevicePacket;
    openPort = 1;
    EXPECT_EQ(second.received(100), "");

    // Once the command port is closed, commands reach nothing.
    port.mainCloseSerial(fd2);
    EXPECT_EQ(fileDescriptorBAK.load(), -1);
    int off = 0;
    port.setoffSerialXHook = [&](int v) { off = v; };
    port.SampleSpeedSet(120);
    port.putCHtoCurrentPort("x");
    port.sendBL();
    EXPECT_EQ(off, 1);  // a failed battery query switches the port off
    EXPECT_EQ(first.received(100), "");
    port.mainCloseSerial(fd1);
    port.setoffSerialXHook = [](int v) { if (v) openPort = 0; };
}

TEST_F(NQSerialPortSerialTest, SilentDeviceIsNotReportedOpen)
{
    FakeDevice dev(folder.path, "Wendr-quiet");
    PortONActionX = 1;
    openPort = 1;
    // Closed, said so for the Port pane, and handed to the watchdog to be
    // opened again, as a port that hung up is.
    const auto keptRetry = port.autoReONportHook;
    int retry = 0;
    port.autoReONportHook = [&](int request) { retry = request; };
    EXPECT_EQ(port.SerialOpenPort(dev.link.c_str()), -1);
    port.autoReONportHook = keptRetry;
    EXPECT_EQ(retry, 1);
    EXPECT_EQ(port.portStatusText(), "The device sent nothing for 0.3 s: it is closed and opened again in a moment.");
    EXPECT_EQ(openPort.load(), 0);
    EXPECT_EQ(fileDescriptorBAK.load(), -1);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].first, "Can not open port. Port Closed");
    EXPECT_EQ(alerts[0].second, "Check battery, power switch and try again");
    EXPECT_EQ(PortONActionX.load(), 0);

    // Half an answer is no better; a port the user switched off shows no alert.
    dev.send("VELM hello\r");
    PortONActionX = 1;
    offSerialByManualy = 1;
    EXPECT_EQ(port.SerialOpenPort(dev.link.c_str()), -1);
    EXPECT_EQ(alerts.size(), 1u);

    // The other kinds have no handshake.
    SelectDevice = DeviceOneByte;
    const int fd = port.SerialOpenPort(dev.link.c_str());
    EXPECT_GE(fd, 0);
    EXPECT_EQ(fileDescriptorBAK.load(), fd);
    port.mainCloseSerial(fd);
}

// A device of another kind chosen as the wireless one (an adapter streaming
// a byte a sample) never ends a reply line, or ends one only by chance among
// bytes of any value: the handshake gives up within its bounds, says what the
// device sent, and asks neither a re-open (it would only wait again) nor
// shows the battery alert.
TEST_F(NQSerialPortSerialTest, ADeviceThatDoesNotAnswerAsThePacketDeviceIsGivenUpOn)
{
    const struct {
        std::string samples;  // sent over and over
        std::string says;
    } cases[] = {
        {"\x80\x40", "no line end"},
        {"\x80\x91\x0d\xb3\x0a", "mostly no text"},
    };
    // The wait for a first byte ends with it: room for a busy machine.
    port.handshakeTimeoutMs = 10000;
    port.handshakeReplyMs = 300;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        FakeDevice dev(folder.path, "usbserial-0");
        std::atomic<bool> streaming {true};
        std::thread adapter([&] {
            while (streaming) {
                (void)!::write(dev.master, c.samples.data(), c.samples.size());
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        PortONActionX = 1;
        const auto keptRetry = port.autoReONportHook;
        int retry = 0;
        port.autoReONportHook = [&](int request) { retry = request; };
        const int fd = port.SerialOpenPort(dev.link.c_str());
        streaming = false;
        adapter.join();
        port.autoReONportHook = keptRetry;
        EXPECT_EQ(fd, -1);
        EXPECT_EQ(retry, 0);
        EXPECT_TRUE(alerts.empty());
        EXPECT_EQ(openPort.load(), 0);
        EXPECT_EQ(fileDescriptorBAK.load(), -1);
        const std::string sent = port.notThisKindText();
        EXPECT_TRUE(std::regex_match(sent, std::regex("[0-9]+ bytes in [0-9]+\\.[0-9] s, " + c.says))) << sent;
        EXPECT_EQ(port.portStatusText(), "The device did not answer as the wireless device: " + sent + ".");

        // The next open starts afresh: a device that answers, even through a
        // little noise, leaves nothing said.
        FakeDevice wireless(folder.path, "Wendr-" + std::to_string(c.samples.size()));
        wireless.send("VELM h\x8bllo\r");
        std::thread second([&wireless] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            wireless.send("ready\r");
        });
        const int answered = port.SerialOpenPort(wireless.link.c_str());
        second.join();
        EXPECT_GE(answered, 0);
        EXPECT_EQ(port.notThisKindText(), "");
        port.mainCloseSerial(answered);
        std::filesystem::remove(dev.link);
    }
}

TEST_F(NQSerialPortSerialTest, CloseRestoresTheSavedAttributes)
{
    FakeDevice dev(folder.path, "usbse-2");
    const int probe = ::open(dev.link.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(probe, 0);
    struct termios before {};
    ASSERT_EQ(tcgetattr(probe, &before), 0);
    SelectDevice = DeviceNibble;
    const int fd = port.OpenSerialPort(dev.link.c_str());
    ASSERT_GE(fd, 0);
    port.CloseSerialPort(fd);
    struct termios after {};
    ASSERT_EQ(tcgetattr(probe, &after), 0);
    EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    ::close(probe);
}

TEST_F(NQSerialPortSerialTest, EachPortGetsItsOwnAttributesBack)
{
    // Two ports open at once, each found at another speed.
    SelectDevice = DeviceOneByte;
    FakeDevice a(folder.path, "usbse-a");
    FakeDevice b(folder.path, "usbse-b");
    const speed_t found[] = {B4800, B19200};
    FakeDevice* devices[] = {&a, &b};
    int probes[2];
    for (int i = 0; i < 2; ++i) {
        probes[i] = ::open(devices[i]->link.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(probes[i], 0);
        struct termios t {};
        ASSERT_EQ(tcgetattr(probes[i], &t), 0);
        cfsetspeed(&t, found[i]);
        ASSERT_EQ(tcsetattr(probes[i], TCSANOW, &t), 0);
    }
    const int fdA = port.OpenSerialPort(a.link.c_str());
    const int fdB = port.OpenSerialPort(b.link.c_str());
    ASSERT_GE(fdA, 0);
    ASSERT_GE(fdB, 0);
    port.CloseSerialPort(fdA);
    port.CloseSerialPort(fdB);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        struct termios t {};
        ASSERT_EQ(tcgetattr(probes[i], &t), 0);
        EXPECT_EQ(cfgetospeed(&t), found[i]);
        ::close(probes[i]);
    }
}

TEST_F(NQSerialPortSerialTest, RecordsFromEegsim)
{
    if (!velmtest::haveEegsim())
        GTEST_SKIP() << "eegsim not built";
    velmtest::Eegsim sim({"--kind", "0", "--dir", folder.path, "--name", "Wendr-sim", "--battery", "4.6", "--seconds",
                        "30"});
    ASSERT_FALSE(sim.ttyPath.empty());

    std::string path;
    ASSERT_EQ(port.SerialGetPort(1, path), 1);
    EXPECT_EQ(path, folder.path + "/cu.Wendr-sim");
    port.handshakeTimeoutMs = 3000;
    const int fd = port.SerialOpenPort(path.c_str());
    ASSERT_GE(fd, 0);
    openPort = 1;
    port.SampleSpeedSet(120);
    port.sendBL();

    // Poll the way the reader thread does until the device's samples and
    // replies have come through.
    engine::rsMonitor = 0;
    engine::batteryMonitor = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline &&
           (ploop < 60 || engine::rsMonitor != 120 || engine::batteryMonitor == 0.0)) {
        port.getFromModemNew(fd, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    EXPECT_GE(ploop.load(), 60);
    EXPECT_EQ(engine::rsMonitor.load(), 120);
    EXPECT_NEAR(engine::batteryMonitor.load(), 4.6, 0.05);
    // The recorded channels hold a signal, not silence.
    int nonzero = 0;
    for (int i = 0; i < ploop; ++i)
        nonzero += port.getIntFromBuffer(1, i) != 0;
    EXPECT_GT(nonzero, ploop / 2);
    port.mainCloseSerial(fd);
}
