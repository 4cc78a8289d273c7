// The phone link through the network: a private Avahi daemon on loopback
// advertises the window's server, a test phone on 127.0.0.1 finds it,
// connects, is confirmed or prompted for, sends frames and receives the push.
#include "platform/appkit/Nib.h"
#include "platform/net/NetServiceBrowser.h"
#include "studio/outputs/Networking/NQSoundControllerX.h"
#include "studio/outputs/Networking/PhoneLinkPeers.h"
#include "studio/outputs/RhythmMidiSetups.h"
#include "studio/shell/VelmStudioPlugIn.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>

using namespace studio;

namespace {

bool pumpUntil(const std::function<bool()>& done, int ms = 8000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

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
        const std::string cmd = std::string(VELM4_SOURCE_DIR) + "/scripts/avahi-loopback " + d + " > " + d + "/address";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        std::ifstream in(d + "/address");
        std::string address;
        std::getline(in, address);
        setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
        setenv("XDG_CONFIG_HOME", d.c_str(), 1);
        NQSoundControllerX::registerNibClass();
    }
    static void TearDownTestSuite()
    {
        std::system((std::string(VELM4_SOURCE_DIR) + "/scripts/avahi-loopback --stop " + dir->path().toStdString()).c_str());
        delete dir;
    }

    void open()
    {
        window = platform::appkit::loadNibNamed(QStringLiteral("NQDrawerSoundX"), nullptr);
        ASSERT_NE(window, nullptr);
        for (QObject* o : window->children())
            if (auto* c = dynamic_cast<NQSoundControllerX*>(o))
                link = c;
        ASSERT_NE(link, nullptr);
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

    static inline QTemporaryDir* dir = nullptr;
    QWidget* window = nullptr;
    NQSoundControllerX* link = nullptr;
    uint16_t port = 0;
};

TEST_F(PhoneLink, AllowListedPhoneConnectsDrivesAndReceivesThePush)
{
    std::ofstream(phoneLinkPeersPath()) << "10.0.0.9\n127.0.0.1\n";
    forgetSessionPhonePeers();
    open();
    EXPECT_EQ(field("displayHeresoundName"), "ON iPhone Auto Connection");

    QTcpSocket phone;
    phone.connectToHost(QStringLiteral("127.0.0.1"), port);
    ASSERT_TRUE(pumpUntil([&] { return iPhoneConnect == PhoneConnectionStarted; }));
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
    open();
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

} // namespace
