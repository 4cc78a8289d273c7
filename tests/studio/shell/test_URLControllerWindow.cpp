// The download window ("Download Brain Data") loaded from its nib and
// operated by its controls against the loopback HTTP server: a slow file's
// progress in its bar and the line beside it, and an address typed without
// a scheme, which is its http address as in the fetch window.
#include "NQSerialFFT/URLControllerWindow.h"
#include "platform/net/PasswordStore.h"
#include "platform/net/Transfer.h"
#include "tests/servers/ServerCounters.h"
#include "tests/studio/shell/TransferWindowTest.h"
#include "tests/support/ProgressWatch.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTest>

#include <cstdio>
#include <fstream>
#include <sstream>

using namespace studio;

namespace {

using velm4test::oldDataFile;

class DownloadWindow : public velm4test::TransferWindowTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TransferWindowTest::SetUp());
        window = URLControllerWindow::showWindow();
        ASSERT_TRUE(window);
        press("clearButton");
    }

    void press(const char* button) const
    {
        if (auto* b = control<QAbstractButton>(window, button))
            b->click();
    }
    void type(const std::string& address) const
    {
        auto* field = control<QLineEdit>(window, "urlTextField");
        field->clear();
        QTest::keyClicks(field, QString::fromStdString(address));
    }
    QString log() const { return control<QPlainTextEdit>(window, "statusTextView")->toPlainText(); }
    // Waits until the log has a line ending with the text.
    bool logged(const QString& text) const
    {
        return QTest::qWaitFor([&] { return log().contains(text + "\n") || log().endsWith(text); }, 30000);
    }
    static std::string fileAt(const std::string& path)
    {
        std::ifstream f(path, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    QWidget* window = nullptr;
};

// A file that takes a while (1.5 s), saved and tested with each engine: the
// bar and the line beside it follow it a few times a second, whether its
// length is announced or not; the loader's "Received" lines come as often.
// The end leaves a full bar and the whole count.
TEST_F(DownloadWindow, ProgressFollowsASlowFileAFewTimesASecond)
{
    const qint64 size = kBigFileSize;
    struct Case {
        const char* button;
        const char* engine; // the radio cell
        const char* route;
        bool announced;
        const char* end; // the engine's last line
    } cases[] = {
        {"saveVELM4", "sourceRadioCell0", "/paced/big.dat", true, "download complete"},
        {"goButton", "sourceRadioCell0", "/unsized/big.dat", false, "read 30096 bytes"},
        {"goButton", "sourceRadioCell1", "/paced/big.dat", true, "Finished loading"},
    };
    auto* bar = control<QProgressBar>(window, "progressIndicator");
    auto* line = control<QLabel>(window, "progressText");
    ASSERT_TRUE(bar && line);
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.button) + " " + k.engine + " " + k.route);
        press("clearButton");
        press(k.engine);
        type(server->base("http") + k.route);
        press(k.button);
        velm4test::ProgressWatch seen;
        ASSERT_TRUE(seen.watch(bar, [&] { return line->text(); }, [&] { return log().contains(k.end); }, 60000))
            << log().toStdString();
        // The end's count follows its last log line.
        const QString whole = k.announced ? QStringLiteral("Received %1 of %1 bytes").arg(size)
                                          : QStringLiteral("Received %1 bytes").arg(size);
        EXPECT_TRUE(QTest::qWaitFor([&] { return line->text() == whole; }, 10000)) << line->text().toStdString();
        EXPECT_EQ(seen.sawPart, k.announced);
        if (!k.announced) {
            EXPECT_TRUE(seen.sawBusy); // busy throughout, never a made-up part
        }
        EXPECT_TRUE(seen.toldPartOf(size, k.announced)) << seen.texts.join(" | ").toStdString();
        EXPECT_LE(seen.texts.size(), seen.fewPerSecond()) << seen.texts.join(" | ").toStdString();
        EXPECT_LE(seen.valueChanges, seen.fewPerSecond());
        EXPECT_GT(bar->maximum(), 0);
        EXPECT_EQ(bar->value(), bar->maximum());
        if (std::string(k.engine) == "sourceRadioCell1") {
            // The loader tells each part as it comes, not each read.
            qint64 told = 0;
            int lines = 0;
            const QRegularExpression received(QStringLiteral(": Received (\\d+) bytes$"),
                                              QRegularExpression::MultilineOption);
            for (auto it = received.globalMatch(log()); it.hasNext(); ++lines)
                told += it.next().captured(1).toLongLong();
            EXPECT_EQ(told, size);
            EXPECT_LE(lines, seen.fewPerSecond()) << log().toStdString();
        }
    }
}

// Typed without a scheme the address is its http address: fetched over
// http, its password written in it kept out of the field and sent only to a
// server allowed plain HTTP, like the fetch window's and the Internet pane's.
TEST_F(DownloadWindow, AddressWithoutASchemeIsItsHttpAddress)
{
    const std::string at = hostPort();
    struct Case {
        std::string typed;
        bool allowed; // "Allow plain HTTP" for the server
        std::string shown;
        bool sent; // the password went
        bool saved;
        QString logged;
    } cases[] = {
        {at + "/public/old.dat", false, at + "/public/old.dat", false, true, "download complete"},
        {"velm:secret@" + at + "/basic/old.dat", false, "velm@" + at + "/basic/old.dat", false, false,
         kAddressPasswordWithheld},
        {"velm:secret@" + at + "/basic/old.dat", true, "velm@" + at + "/basic/old.dat", true, true,
         "download complete"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typed + (k.allowed ? " allowed" : ""));
        press("clearButton");
        const std::string path = URLController::savePathForURL("http://" + k.shown);
        std::remove(path.c_str());
        platform::net::setPlainLoginAllowed("http://" + at, k.allowed);
        const int before = velm4test::askServerCount(server->base("http"), "authcount/basic/");
        type(k.typed);
        press("saveVELM4");
        EXPECT_EQ(control<QLineEdit>(window, "urlTextField")->text().toStdString(), k.shown);
        ASSERT_TRUE(logged(k.logged)) << log().toStdString();
        ASSERT_TRUE(URLControllerWindow::shown()->controller().waitIdle(std::chrono::seconds(30)));
        EXPECT_EQ(velm4test::askServerCount(server->base("http"), "authcount/basic/"), before + (k.sent ? 1 : 0));
        EXPECT_EQ(fileAt(path), k.saved ? oldDataFile(1000, 10, 20) : std::string());
        EXPECT_FALSE(log().contains("secret")) << log().toStdString();
        platform::net::setPlainLoginAllowed("http://" + at, false);
    }
    platform::net::PasswordStore::shared().forget("http://" + at, "velm");
}

} // namespace
