// The phone link where no service-discovery daemon runs: publishing fails at
// once, and the server stays up for a phone given the address. The test
// phone (phonepeer) connects by address, is asked for, allowed in the window
// and fed frames.
#include "platform/appkit/Nib.h"
#include "studio/analysis/NQFFT.h"
#include "studio/outputs/Networking/NQSoundControllerX.h"
#include "studio/outputs/Networking/PhoneLinkPeers.h"
#include "studio/shell/VelmStudioPlugIn.h"
#include "tests/support/PhoneLinkWindow.h"
#include "tests/support/PumpEvents.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>

using namespace studio;

namespace {

using velmtest::pumpUntil;

class PhoneLinkByAddress : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        // A system bus that is not there: no daemon publishes anything.
        const std::string d = dir->path().toStdString();
        setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + d + "/no-bus").c_str(), 1);
        setenv("XDG_CONFIG_HOME", d.c_str(), 1);
        NQSoundControllerX::registerNibClass();
        NQFFT::sharedNQFFT().init(); // the push rides on the analysis ticks
    }
    static void TearDownTestSuite() { delete dir; }
    void TearDown() override
    {
        if (window)
            window->close();
        pumpUntil([] { return false; }, 100);
    }
    void load()
    {
        loadPhoneLinkWindow(window, link);
    }
    QString field(const char* name) { return window->findChild<QLabel*>(name)->text(); }
    // The port the window's Address line gives the user.
    uint16_t shownPort() { return field("displayHereAddress").section(QStringLiteral("port "), -1).toUShort(); }
    static void send(QTcpSocket& phone, const PhoneFrame& f)
    {
        phone.write(reinterpret_cast<const char*>(f.data()), qint64(f.size()));
        phone.flush();
    }
    static bool closed(QTcpSocket& s)
    {
        return pumpUntil([&] { return s.state() == QAbstractSocket::UnconnectedState; });
    }
    static qint64 nowMs()
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }

    static inline QTemporaryDir* dir = nullptr;
    QWidget* window = nullptr;
    NQSoundControllerX* link = nullptr;
};

TEST_F(PhoneLinkByAddress, AnUnpublishedServerTakesAPhoneGivenTheAddress)
{
    std::remove(phoneLinkPeersPath().c_str());
    forgetSessionPhonePeers();
    ASSERT_NO_FATAL_FAILURE(load());
    // The restart the first watchdog tick asks for, then only publishing is retried.
    ASSERT_TRUE(pumpUntil([&] { return PeerDisconnected == 0 && link->unpublished(); }));
    EXPECT_EQ(iPhoneConnect, PhoneAdvertiseFailed);
    EXPECT_EQ(field("displayHereConnectionName"), "Failed advertising server");
    const uint16_t port = link->server()->port();
    const QString hint = field("displayHereHostName");
    EXPECT_TRUE(hint.startsWith("Not published: give the phone the address ")) << hint.toStdString();
    EXPECT_TRUE(hint.endsWith(QStringLiteral(", port %1").arg(port))) << hint.toStdString();

    QProcess phone;
    phone.start(QStringLiteral(VELM4_BINARY_DIR "/bin/phonepeer"),
                {"--host", "127.0.0.1", "--port", QString::number(port), "--seconds", "6", "--send", "12:4D:FF@3"});
    ASSERT_TRUE(phone.waitForStarted());
    ASSERT_TRUE(pumpUntil([&] { return link->promptedPeer() == "127.0.0.1"; }));
    // Longer than the retries of publishing took to drop it before.
    pumpUntil([] { return false; }, 1500);
    ASSERT_EQ(link->promptedPeer(), "127.0.0.1") << "the phone still waits to be answered";
    EXPECT_EQ(link->server()->port(), port) << "the same server";

    bY[1] = 0;
    window->findChild<QAbstractButton*>("allowPeerButton")->click();
    ASSERT_TRUE(pumpUntil([] { return iPhoneConnect == PhoneConnectionStarted; }));
    window->findChild<QAbstractButton*>("setVolumeTimeSpeedControl")->click(); // "Send data to the phone"
    ASSERT_TRUE(pumpUntil([&] { return phone.state() == QProcess::NotRunning; }, 30000));
    const QString out = QString::fromUtf8(phone.readAllStandardOutput());
    EXPECT_FALSE(out.contains("closed by peer")) << out.toStdString();
    const qsizetype at = out.lastIndexOf("frames ");
    ASSERT_GE(at, 0) << out.toStdString();
    EXPECT_GT(out.mid(at + 7).trimmed().toInt(), 0) << out.toStdString();
    EXPECT_EQ(bY[1].load(), 0x4D) << "the phone's frame reached the analyzer";
    window->findChild<QAbstractButton*>("setVolumeTimeSpeedControl")->click();
}

// A phone set up once by address: the port the window showed when it opened
// serves it session after session, across the first watchdog tick's restart
// and the restart after each phone leaves.
TEST_F(PhoneLinkByAddress, APhoneComesBackOnThePortTheWindowShowedFirst)
{
    std::ofstream(phoneLinkPeersPath()) << "127.0.0.1\n";
    forgetSessionPhonePeers();
    ASSERT_NO_FATAL_FAILURE(load());
    const uint16_t port = shownPort();
    ASSERT_NE(port, 0) << field("displayHereAddress").toStdString();
    ASSERT_TRUE(pumpUntil([&] { return PeerDisconnected == 0 && link->unpublished(); }));
    for (int session = 1; session <= 3; ++session) {
        SCOPED_TRACE(session);
        ASSERT_TRUE(pumpUntil([&] { return link->server() && link->server()->listening(); }));
        EXPECT_EQ(link->server()->port(), port);
        EXPECT_EQ(shownPort(), port);
        QTcpSocket phone;
        phone.connectToHost(QStringLiteral("127.0.0.1"), port);
        ASSERT_TRUE(pumpUntil([] { return iPhoneConnect == PhoneConnectionStarted; }));
        bY[1] = 0;
        send(phone, makePhoneFrame(0x12, uint8_t(10 * session), 0xFF, nullptr));
        ASSERT_TRUE(pumpUntil([&] { return bY[1].load() == 10 * session; }));
        link->setVolumeTimeSpeedControl(1);
        ASSERT_TRUE(pumpUntil([&] { return phone.bytesAvailable() >= 68; }));
        EXPECT_EQ(phone.read(4), QByteArray("\x00\xE0\x00\xFF", 4));
        link->setVolumeTimeSpeedControl(0);
        phone.disconnectFromHost();
        ASSERT_TRUE(pumpUntil([] { return iPhoneConnect == PhonePeerDisconnected; }));
    }
    EXPECT_EQ(shownPort(), port);
}

// Each unconfirmed phone has the whole wait at the prompt to itself: the one
// behind is asked about for its full time once the first is dropped.
TEST_F(PhoneLinkByAddress, ASecondWaitingPhoneGetsItsOwnFullWait)
{
    std::remove(phoneLinkPeersPath().c_str());
    forgetSessionPhonePeers();
    ASSERT_NO_FATAL_FAILURE(load());
    ASSERT_TRUE(pumpUntil([&] { return PeerDisconnected == 0 && link->unpublished(); }));
    const int wait = 4000;
    link->setPeerTimeoutMs(wait);
    QTcpSocket first, second;
    first.bind(QHostAddress(QStringLiteral("127.0.0.2")));
    first.connectToHost(QStringLiteral("127.0.0.1"), link->linkPort());
    ASSERT_TRUE(pumpUntil([&] { return link->promptedPeer() == "127.0.0.2"; }));
    second.bind(QHostAddress(QStringLiteral("127.0.0.3")));
    second.connectToHost(QStringLiteral("127.0.0.1"), link->linkPort());
    ASSERT_TRUE(pumpUntil([&] { return link->waitingPeers() == 2; }));
    const qint64 secondCame = nowMs();
    ASSERT_TRUE(closed(first));
    // Past the end of a wait counted from the second phone's arrival.
    pumpUntil([&] { return nowMs() >= secondCame + wait + 700; }, 2 * wait);
    EXPECT_EQ(link->promptedPeer(), "127.0.0.3");
    EXPECT_EQ(second.state(), QAbstractSocket::ConnectedState);
    EXPECT_TRUE(pumpUntil([&] { return second.state() == QAbstractSocket::UnconnectedState; }, 3 * wait))
        << "its own wait ends too";
    EXPECT_EQ(link->waitingPeers(), 0);
}

// Only a port another program took while a phone was connected moves the
// link: the system chooses a new one, and the window says which.
TEST_F(PhoneLinkByAddress, APortTakenMeanwhileMovesTheLinkAndTheWindowSaysWhere)
{
    std::ofstream(phoneLinkPeersPath()) << "127.0.0.1\n";
    forgetSessionPhonePeers();
    ASSERT_NO_FATAL_FAILURE(load());
    ASSERT_TRUE(pumpUntil([&] { return PeerDisconnected == 0 && link->unpublished(); }));
    const uint16_t port = shownPort();
    QTcpSocket phone;
    phone.connectToHost(QStringLiteral("127.0.0.1"), port);
    ASSERT_TRUE(pumpUntil([] { return iPhoneConnect == PhoneConnectionStarted; }));
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::AnyIPv4, port)) << other.errorString().toStdString();
    phone.disconnectFromHost();
    ASSERT_TRUE(pumpUntil([] { return iPhoneConnect == PhonePeerDisconnected; }));
    ASSERT_TRUE(pumpUntil([&] { return link->server() && link->server()->listening(); }));
    const uint16_t moved = link->server()->port();
    EXPECT_NE(moved, port);
    EXPECT_EQ(shownPort(), moved);
    QTcpSocket again;
    again.connectToHost(QStringLiteral("127.0.0.1"), moved);
    EXPECT_TRUE(pumpUntil([] { return iPhoneConnect == PhoneConnectionStarted; }));
}

} // namespace
