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
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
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

} // namespace
