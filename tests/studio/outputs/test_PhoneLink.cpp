// The phone link through the network: a private Avahi daemon on loopback
// advertises the window's server, a test phone on 127.0.0.1 finds it,
// connects, is confirmed or prompted for, sends frames and receives the push.
#include "LevelRecorder.h"
#include "platform/appkit/Alert.h"
#include "platform/appkit/Drawer.h"
#include "platform/appkit/Nib.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/net/NetServiceBrowser.h"
#include "studio/analysis/NQFFT.h"
#include "studio/outputs/Networking/NQSoundControllerX.h"
#include "studio/outputs/Networking/PhoneLinkPeers.h"
#include "studio/outputs/RhythmMidiSetups.h"
#include "studio/shell/VelmStudioPlugIn.h"
#include "tests/support/PhoneLinkWindow.h"
#include "tests/support/PumpEvents.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <future>

#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace studio;

namespace {

using velmtest::pumpUntil;

// Browses on a worker thread while the main loop keeps serving the link.
bool advertised(uint16_t port)
{
    auto found = std::async(std::launch::async, [] { return platform::net::browseServices("_wivok._tcp", 2500); });
    pumpUntil([&] { return found.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 5000);
    for (const auto& s : found.get())
        if (s.port == port && s.address == "127.0.0.1")
            return true;
    return false;
}

std::string statusText()
{
    std::lock_guard lock(bufferInputCXMutex);
    return bufferInputCX;
}

class PhoneLink : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        const std::string d = dir->path().toStdString();
        if (!startDaemon()) {
            // A machine that refuses the daemon its mount namespace (a
            // container without the right) cannot run these: each says why.
            std::ifstream why(d + "/daemon-error");
            noDaemon.assign(std::istreambuf_iterator<char>(why), std::istreambuf_iterator<char>());
            if (noDaemon.empty())
                noDaemon = "no reason given";
            // The daemon's log outlives the test's folder in the build's.
            const std::string log = d + "/avahi.log", kept = VELM4_BINARY_DIR "/tests/PhoneLink-avahi.log";
            std::error_code failed;
            if (std::filesystem::copy_file(log, kept, std::filesystem::copy_options::overwrite_existing, failed))
                for (size_t at; (at = noDaemon.find(log)) != std::string::npos;)
                    noDaemon.replace(at, log.size(), kept);
            return;
        }
        std::ifstream in(d + "/address");
        std::string address;
        std::getline(in, address);
        setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
        setenv("XDG_CONFIG_HOME", d.c_str(), 1);
        NQSoundControllerX::registerNibClass();
        // The analysis ticks as in the program: the push rides on them.
        NQFFT::sharedNQFFT().init();
    }
    void SetUp() override
    {
        if (!noDaemon.empty())
            GTEST_SKIP() << "the private service-discovery daemon did not start: " << noDaemon;
    }
    static void TearDownTestSuite()
    {
        stopDaemon();
        delete dir;
    }
    static bool startDaemon()
    {
        const std::string d = dir->path().toStdString();
        return std::system((std::string(VELM4_SOURCE_DIR) + "/scripts/avahi-loopback " + d + " > " + d +
                            "/address 2> " + d + "/daemon-error")
                               .c_str()) == 0;
    }
    static void stopDaemon()
    {
        std::system((std::string(VELM4_SOURCE_DIR) + "/scripts/avahi-loopback --stop " + dir->path().toStdString()).c_str());
        std::system(("sleep 0.3; rm -f " + dir->path().toStdString() + "/bus").c_str());
    }

    // The link's window, with or without a daemon to advertise on.
    void load()
    {
        loadPhoneLinkWindow(window, link);
    }
    // The window, once its server is advertised.
    void open()
    {
        ASSERT_NO_FATAL_FAILURE(load());
        // The first watchdog tick republishes; wait until that service is out.
        ASSERT_TRUE(pumpUntil([&] { return PeerDisconnected == 0 && link->server(); }));
        port = link->server()->port();
        ASSERT_TRUE(pumpUntil([&] { return advertised(port); }, 10000));
    }
    void TearDown() override
    {
        if (window)
            window->close();
        pumpUntil([] { return false; }, 100);
        sendToIphoneX = 0;
    }

    QString field(const char* name) { return window->findChild<QLabel*>(name)->text(); }

    // A phone from `from` (any 127/8 address, so one test has several peers).
    static void dial(QTcpSocket& phone, const char* from, uint16_t to)
    {
        phone.bind(QHostAddress(QString::fromLatin1(from)));
        phone.connectToHost(QStringLiteral("127.0.0.1"), to);
    }
    // An allowed phone on 127.0.0.1 connects to `to` (the open server's port by default).
    void connectPhone(QTcpSocket& phone, uint16_t to = 0)
    {
        dial(phone, "127.0.0.1", to ? to : port);
        ASSERT_TRUE(pumpUntil([&] { return iPhoneConnect == PhoneConnectionStarted; }));
    }
    // The window open with 127.0.0.1 on the allow list, and a phone from there connected.
    void openWithPhone(QTcpSocket& phone)
    {
        std::ofstream(phoneLinkPeersPath()) << "127.0.0.1\n";
        ASSERT_NO_FATAL_FAILURE(open());
        connectPhone(phone);
    }
    static void send(QTcpSocket& phone, const PhoneFrame& f)
    {
        phone.write(reinterpret_cast<const char*>(f.data()), qint64(f.size()));
        phone.flush();
    }
    static bool closed(QTcpSocket& s)
    {
        return pumpUntil([&] { return s.state() == QAbstractSocket::UnconnectedState; });
    }

    static inline QTemporaryDir* dir = nullptr;
    static inline std::string noDaemon;  // why the daemon did not start
    QWidget* window = nullptr;
    NQSoundControllerX* link = nullptr;
    uint16_t port = 0;
};

TEST_F(PhoneLink, AllowListedPhoneConnectsDrivesAndReceivesThePush)
{
    std::ofstream(phoneLinkPeersPath()) << "10.0.0.9\n127.0.0.1\n";
    forgetSessionPhonePeers();
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(field("displayHeresoundName"), "ON iPhone Auto Connection");

    QTcpSocket phone;
    ASSERT_NO_FATAL_FAILURE(connectPhone(phone));
    EXPECT_EQ(statusText(), "iPhone Connection Started!");
    EXPECT_EQ(field("displayHereConnectionName"), "iPhone Connection Started!");
    // Withdrawn at once; the daemon's copy of its own goodbye lives a second more.
    EXPECT_TRUE(pumpUntil([&] { return !advertised(port); }, 6000)) << "the service is gone while a phone is connected";
    QTcpSocket second;
    second.connectToHost(QStringLiteral("127.0.0.1"), port);
    EXPECT_TRUE(pumpUntil([&] { return second.state() == QAbstractSocket::UnconnectedState; }));

    bY[0] = 0;
    const PhoneFrame item1 = makePhoneFrame(0x11, 40, 0xFF, nullptr);
    phone.write(reinterpret_cast<const char*>(item1.data()), 30); // a frame in two writes
    phone.flush();
    pumpUntil([] { return false; }, 100);
    EXPECT_EQ(bY[0].load(), 0);
    phone.write(reinterpret_cast<const char*>(item1.data()) + 30, 38);
    ASSERT_TRUE(pumpUntil([] { return bY[0].load() == 40; }));

    PlaymodeX = 1;
    link->setVolumeTimeSpeedControl(1);
    ASSERT_TRUE(pumpUntil([&] { return phone.bytesAvailable() >= 5 * 68; }));
    const QByteArray got = phone.readAll();
    for (qsizetype at = 0; at + 68 <= got.size(); at += 68)
        EXPECT_EQ(got.mid(at, 4), QByteArray("\x00\xE0\x00\xFF", 4)) << at;
    link->setVolumeTimeSpeedControl(0);
    pumpUntil([] { return false; }, 300);
    phone.readAll();
    pumpUntil([] { return false; }, 300);
    EXPECT_EQ(phone.bytesAvailable(), 0) << "push off: nothing";

    phone.disconnectFromHost();
    ASSERT_TRUE(pumpUntil([] { return iPhoneConnect == PhonePeerDisconnected; }));
    EXPECT_EQ(statusText(), "Peer Disconnected!!");
    ASSERT_TRUE(pumpUntil([&] { return link->server() != nullptr; }));
    EXPECT_TRUE(pumpUntil([&] { return advertised(link->server()->port()); }, 10000)) << "advertised again";
}

TEST_F(PhoneLink, UnlistedPhoneIsAskedForAndRefused)
{
    std::remove(phoneLinkPeersPath().c_str());
    forgetSessionPhonePeers();
    ASSERT_NO_FATAL_FAILURE(open());
    const int before = iPhoneConnect;
    QTcpSocket phone;
    phone.connectToHost(QStringLiteral("127.0.0.1"), port);
    ASSERT_TRUE(pumpUntil([&] { return link->promptedPeer() == "127.0.0.1"; }));
    EXPECT_TRUE(window->findChild<QWidget*>("peerPrompt")->isVisible());
    EXPECT_NE(window->findChild<QLabel*>("peerPromptText")->text().indexOf("127.0.0.1"), -1);

    bY[1] = 0;
    const PhoneFrame item2 = makePhoneFrame(0x12, 77, 0xFF, nullptr);
    phone.write(reinterpret_cast<const char*>(item2.data()), 68);
    sendToIphoneX = 1;
    pumpUntil([] { return false; }, 400);
    EXPECT_EQ(bY[1].load(), 0) << "nothing decoded before Allow";
    EXPECT_EQ(phone.bytesAvailable(), 0) << "nothing sent before Allow";
    EXPECT_EQ(iPhoneConnect, before) << "the status stays";

    link->refusePeer();
    EXPECT_TRUE(pumpUntil([&] { return phone.state() == QAbstractSocket::UnconnectedState; }));
    ASSERT_TRUE(pumpUntil([&] { return link->server() != nullptr; }));
    EXPECT_TRUE(pumpUntil([&] { return advertised(link->server()->port()); }, 10000));

    // Allow: the next connection from there is taken, and "Always allow" writes the list.
    QTcpSocket again;
    again.connectToHost(QStringLiteral("127.0.0.1"), link->server()->port());
    ASSERT_TRUE(pumpUntil([&] { return link->promptedPeer() == "127.0.0.1"; }));
    link->alwaysAllowPeer();
    EXPECT_EQ(iPhoneConnect, PhoneConnectionStarted);
    std::ifstream list(phoneLinkPeersPath());
    std::string line;
    std::getline(list, line);
    EXPECT_EQ(line, "127.0.0.1");
}

TEST_F(PhoneLink, StrangersCannotHoldTheLinkAgainstAnAllowedPhone)
{
    std::ofstream(phoneLinkPeersPath()) << "127.0.0.1\n";
    forgetSessionPhonePeers();
    ASSERT_NO_FATAL_FAILURE(open());
    // A stranger holding half a frame: asked about once, the server listens on.
    QTcpSocket stranger;
    dial(stranger, "127.0.0.2", port);
    ASSERT_TRUE(pumpUntil([&] { return link->promptedPeer() == "127.0.0.2"; }));
    const PhoneFrame item1 = makePhoneFrame(0x11, 9, 0xFF, nullptr);
    stranger.write(reinterpret_cast<const char*>(item1.data()), 20);
    stranger.flush();
    ASSERT_NE(link->server(), nullptr);
    EXPECT_TRUE(link->server()->listening());
    QTcpSocket again; // its further connections are refused while it waits
    dial(again, "127.0.0.2", port);
    EXPECT_TRUE(closed(again));
    EXPECT_EQ(link->waitingPeers(), 1);
    QTcpSocket other; // another stranger waits behind it
    dial(other, "127.0.0.3", port);
    ASSERT_TRUE(pumpUntil([&] { return link->waitingPeers() == 2; }));
    EXPECT_EQ(link->promptedPeer(), "127.0.0.2");

    // The allowed phone takes the link; the strangers go and the service with them.
    QTcpSocket phone;
    ASSERT_NO_FATAL_FAILURE(connectPhone(phone));
    EXPECT_TRUE(closed(stranger));
    EXPECT_TRUE(closed(other));
    EXPECT_EQ(link->waitingPeers(), 0);
    EXPECT_FALSE(window->findChild<QWidget*>("peerPrompt")->isVisible());
    EXPECT_EQ(link->server(), nullptr);
    bY[0] = 0;
    send(phone, item1);
    EXPECT_TRUE(pumpUntil([] { return bY[0].load() == 9; }));
    link->setVolumeTimeSpeedControl(1);
    EXPECT_TRUE(pumpUntil([&] { return phone.bytesAvailable() >= 68; }));
    link->setVolumeTimeSpeedControl(0);
}

TEST_F(PhoneLink, SilentAndUnconfirmedPeersTimeOut)
{
    std::ofstream(phoneLinkPeersPath()) << "127.0.0.1\n";
    forgetSessionPhonePeers();
    ASSERT_NO_FATAL_FAILURE(open());
    link->setPeerTimeoutMs(1000);
    QTcpSocket stranger; // never confirmed
    dial(stranger, "127.0.0.2", port);
    ASSERT_TRUE(pumpUntil([&] { return link->promptedPeer() == "127.0.0.2"; }));
    EXPECT_TRUE(closed(stranger));
    EXPECT_EQ(link->promptedPeer(), "");
    EXPECT_FALSE(window->findChild<QWidget*>("peerPrompt")->isVisible());
    ASSERT_NE(link->server(), nullptr);

    QTcpSocket silent; // allowed, but says nothing
    ASSERT_NO_FATAL_FAILURE(connectPhone(silent));
    EXPECT_TRUE(closed(silent));
    EXPECT_EQ(iPhoneConnect, PhonePeerDisconnected);
    ASSERT_TRUE(pumpUntil([&] { return link->server() != nullptr; }));
    const uint16_t next = link->server()->port();
    EXPECT_TRUE(pumpUntil([&] { return advertised(next); }, 10000)) << "advertised again";

    // A phone that speaks keeps the link past the timeout and gets the push.
    QTcpSocket phone;
    ASSERT_NO_FATAL_FAILURE(connectPhone(phone, next));
    send(phone, makePhoneFrame(0x10, 0, 0xFF, nullptr));
    pumpUntil([] { return false; }, 2000);
    EXPECT_EQ(phone.state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(iPhoneConnect, PhoneConnectionStarted);
    link->setVolumeTimeSpeedControl(1);
    EXPECT_TRUE(pumpUntil([&] { return phone.bytesAvailable() >= 68; }));
    link->setVolumeTimeSpeedControl(0);
}

TEST_F(PhoneLink, AConnectionResetBeforeItIsTakenRaisesNoPrompt)
{
    std::remove(phoneLinkPeersPath().c_str());
    forgetSessionPhonePeers();
    ASSERT_NO_FATAL_FAILURE(open());
    // Connected and reset by the kernel while it waits to be accepted.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    const linger reset{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(fd);
    // Accepted in order: once the next one is asked about, the reset one was seen.
    QTcpSocket phone;
    dial(phone, "127.0.0.2", port);
    ASSERT_TRUE(pumpUntil([&] { return link->promptedPeer() == "127.0.0.2"; }));
    EXPECT_EQ(link->waitingPeers(), 1);
    EXPECT_EQ(window->findChild<QLabel*>("peerPromptText")->text(), "A phone at 127.0.0.2 asks to drive the analyzer.");
}

TEST_F(PhoneLink, ItemNineLevelsGoOutAtTheDisplayRate)
{
    LevelRecorder levels;
    if (!levels.start())
        GTEST_SKIP() << "no session bus";
    QTcpSocket phone;
    ASSERT_NO_FATAL_FAILURE(openWithPhone(phone));
    levels.take();
    const auto t0 = std::chrono::steady_clock::now();
    QByteArray flood;
    for (int i = 0; i < 400; ++i) {
        const PhoneFrame f = makePhoneFrame(0x19, uint8_t(i == 399 ? 250 : 1 + i % 2), 0xFF, nullptr);
        flood.append(reinterpret_cast<const char*>(f.data()), 68);
    }
    phone.write(flood);
    phone.flush();
    std::vector<std::string> got;
    ASSERT_TRUE(pumpUntil([&] {
        got = levels.sofar();
        return std::find(got.begin(), got.end(), "peakLV=250") != got.end();
    })) << "the latest value goes out";
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    const auto sent = std::count_if(got.begin(), got.end(),
                                    [](const std::string& l) { return l.rfind("peakLV=", 0) == 0; });
    // One at once, then at most one per interval (whole milliseconds on both clocks).
    EXPECT_LE(sent, ms / NQSoundControllerX::kLevelIntervalMs + 2) << "400 frames in " << ms << " ms";
    EXPECT_EQ(bY[8].load(), 250);
}

TEST_F(PhoneLink, RetriesWithoutTheDaemonRaiseOneAlert)
{
    stopDaemon();
    iPhoneAutoReconnect = 0;
    platform::appkit::clearRecordedAlerts();
    ASSERT_NO_FATAL_FAILURE(load());
    for (int i = 0; i < 20; ++i) {
        PeerDisconnected = 1; // a retry on the next tick
        link->timerUpdate();
        EXPECT_EQ(field("displayHereConnectionName"), "Failed advertising server");
    }
    const auto alerts = platform::appkit::recordedAlerts();
    EXPECT_EQ(std::count_if(alerts.begin(), alerts.end(),
                            [](const auto& a) { return a.title == "Failed advertising server"; }),
              1);
    EXPECT_EQ(alerts.size(), 1u);
    iPhoneAutoReconnect = 1;
    ASSERT_TRUE(startDaemon());
}

TEST_F(PhoneLink, PayloadsOfTheSpectrumAndTheBandNotes)
{
    QTcpSocket phone;
    ASSERT_NO_FATAL_FAILURE(openWithPhone(phone));
    sendToIphoneX = 0; // only the frames asked for here
    auto next = [&] {
        EXPECT_TRUE(pumpUntil([&] { return phone.bytesAvailable() >= 68; }));
        return phone.read(68);
    };

    NQFFT& fft = NQFFT::sharedNQFFT();
    fft.putcomplexDoubleToBuffer(0, 0, 100.7);
    fft.putcomplexDoubleToBuffer(0, 1, 200.6);
    fft.putcomplexDoubleToBuffer(1, 62, -3.9);
    fft.putcomplexDoubleToBuffer(1, 63, 0.0);
    PlaymodeX = 1;
    link->needUpdateFFTPowerIphone();
    QByteArray f = next();
    EXPECT_EQ(f.left(4), QByteArray("\x00\xE0\x00\xFF", 4));
    EXPECT_EQ(uint8_t(f[4]), 45) << "301 modulo 256";
    EXPECT_EQ(uint8_t(f[67]), 253) << "-3 keeps its low byte";

    PlaymodeX = 0;
    gainNoteX[0] = 1.0f;
    bandOutX[0][0] = 64.25f;
    gainNoteX[1] = 1.0f;
    bandOutX[7][1] = 300.0f;
    link->needUpdateMIDIbandIphone();
    f = next();
    EXPECT_EQ(f.mid(4, 4), QByteArray(4, char(64)));
    EXPECT_EQ(f.mid(64, 4), QByteArray(4, char(44))) << "band 8 of setup 1, 300 as 44";
    // Back to the spectrum mode: the band payload goes out until it is refreshed.
    link->NewsendY(0xE0, 0, 0xFF, DataOut.data());
    EXPECT_EQ(next().mid(4, 4), QByteArray(4, char(64)));
}

// The push rides on the analysis tick: the frame of a tick's spectrum is in
// the phone's socket when that tick returns, and a tick less than 100 ms
// after the last push writes none.
TEST_F(PhoneLink, ThePushIsWrittenInTheTickThatComputedIt)
{
    QTcpSocket phone;
    ASSERT_NO_FATAL_FAILURE(openWithPhone(phone));
    PlaymodeX = 1;
    sendToIphoneX = 1;
    ASSERT_TRUE(pumpUntil([&] { return phone.bytesAvailable() >= 68; })) << "the timer's ticks push";
    // Without the event loop no timer tick runs: only the ticks below.
    auto queued = [&] {
        int n = 0;
        ::ioctl(int(phone.socketDescriptor()), FIONREAD, &n);
        return n;
    };
    std::this_thread::sleep_for(std::chrono::milliseconds(NQSoundControllerX::kPushIntervalMs + 10));
    const int before = queued();
    const long written = link->framesWritten();
    NQFFT& fft = NQFFT::sharedNQFFT();
    const auto first = std::chrono::steady_clock::now();
    fft.timerUpdate();
    EXPECT_EQ(link->framesWritten(), written + 1);
    EXPECT_EQ(queued(), before + 68) << "written and flushed within the tick";
    fft.timerUpdate();
    if (std::chrono::steady_clock::now() - first < std::chrono::milliseconds(NQSoundControllerX::kPushIntervalMs - 1)) {
        EXPECT_EQ(link->framesWritten(), written + 1) << "at most one push per interval";
        EXPECT_EQ(queued(), before + 68);
    }
    sendToIphoneX = 0;
}

TEST_F(PhoneLink, AFailedStartIsRetriedWithBackOff)
{
    stopDaemon();
    ASSERT_NO_FATAL_FAILURE(load());
    EXPECT_EQ(iPhoneConnect, PhoneAdvertiseFailed);
    EXPECT_EQ(field("displayHereConnectionName"), "Failed advertising server");
    // The first tick fails again; later tries come at growing intervals.
    ASSERT_TRUE(pumpUntil([&] { return link->retryDelayMs() >= 1200; }, 5000));
    ASSERT_TRUE(startDaemon()); // the same bus address again
    ASSERT_TRUE(pumpUntil([&] { return link->retryDelayMs() == 0; }, 6000)) << "back without reopening the window";
    ASSERT_NE(link->server(), nullptr);
    EXPECT_TRUE(pumpUntil([&] { return advertised(link->server()->port()); }, 10000));
}

TEST_F(PhoneLink, ThePhoneTogglesTheLeftDrawer)
{
    auto& centre = platform::foundation::NotificationCenter::defaultCenter();
    centre.postNotificationName("needtoggleDrawerNotification"); // no window: nothing listens
    std::ofstream(phoneLinkPeersPath()) << "127.0.0.1\n";
    ASSERT_NO_FATAL_FAILURE(open());
    auto* drawer = window->findChild<platform::appkit::Drawer*>("leftDrawer");
    ASSERT_NE(drawer, nullptr);
    EXPECT_EQ(drawer->state(), platform::appkit::Drawer::Closed);
    QTcpSocket phone;
    ASSERT_NO_FATAL_FAILURE(connectPhone(phone));
    const PhoneFrame menu = makePhoneFrame(0x1D, 5, 0xFF, nullptr); // control command 5
    phone.write(reinterpret_cast<const char*>(menu.data()), 68);
    ASSERT_TRUE(pumpUntil([&] { return drawer->isOpen(); }));
    phone.write(reinterpret_cast<const char*>(menu.data()), 68); // item 13 acts on every frame
    EXPECT_TRUE(pumpUntil([&] { return drawer->state() == platform::appkit::Drawer::Closed; }));
}

} // namespace
