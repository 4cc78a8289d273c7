// The fetch window and its authentication panel, wired the way the bundle
// wires them, against the loopback HTTP server: a protected file asks for
// the name and password in the panel, and the panel's answer loads the file.
#include "NQSerialFFT/GetExampleWindow.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "platform/net/PasswordStore.h"
#include "studio/shell/VelmStudioWiring.h"
#include "tests/studio/shell/TransferWindowTest.h"
#include "tests/support/ProgressWatch.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>

using namespace studio;
using velm4test::ServerProcess;
using velm4test::TempDir;

namespace {

class FetchWindow : public velm4test::TransferWindowTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TransferWindowTest::SetUp());
        wireVelmStudioHooks();
        Authentication::removeAllAuthentications();
        NQSerialPort::sharedNQSerialPort().initMalloc(432000);
        window = GetExampleWindow::sharedGetExampleWindow().showWindow();
        ASSERT_TRUE(window);
    }
    void TearDown() override
    {
        if (QWidget* p = panel())
            p->hide();
        GetExampleDelegate::sharedGetExampleDelegate().closeAuthPanel();
    }

    static QWidget* panel() { return GetExampleWindow::sharedGetExampleWindow().authPanel(); }
    static bool panelShown() { return panel() && panel()->isVisible(); }
    QString status() const { return control<QLabel>(window, "statusTextField")->text(); }

    // Types the URL and presses Fetch, as the user does.
    void fetch(const std::string& path)
    {
        control<QLineEdit>(window, "urlTextField")->setText(QString::fromStdString(server->base("http") + path));
        control<QAbstractButton>(window, "fetchButton")->click();
    }
    void answer(const char* user, const char* password)
    {
        QTest::keyClicks(control<QLineEdit>(panel(), "authName"), QString::fromLatin1(user));
        QTest::keyClicks(control<QLineEdit>(panel(), "authPass"), QString::fromLatin1(password));
        control<QAbstractButton>(panel(), "okButton")->click();
    }

    QWidget* window = nullptr;
};

TEST_F(FetchWindow, ProtectedFileAsksForCredentialsInThePanelAndLoadsWithThem)
{
    fetch("/basic/old.dat");
    // Not allowed yet: the password would cross in clear, so none is asked for.
    const QString refused = QString::fromLatin1(kPlainPasswordRefused);
    (void)QTest::qWaitFor([&] { return status() == refused; }, 60000);
    ASSERT_EQ(status(), refused);
    EXPECT_FALSE(panelShown());
    auto* allow = control<QAbstractButton>(window, "plainHTTP");
    auto* note = control<QLabel>(window, "plainHTTPNote");
    EXPECT_FALSE(allow->isChecked());
    EXPECT_TRUE(note->text().isEmpty());
    allow->click();
    EXPECT_EQ(note->text(), QString::fromLatin1(kPlainHTTPNote));
    control<QAbstractButton>(window, "fetchButton")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panelShown(); }, 60000));
    EXPECT_EQ(control<QLabel>(panel(), "authPrompt")->text(), QStringLiteral("Connect to 127.0.0.1 as"));
    EXPECT_EQ(control<QLabel>(panel(), "realmPrompt")->text(), QStringLiteral("Realm"));
    EXPECT_EQ(control<QLabel>(panel(), "authRealm")->text(), QStringLiteral("velm test"));
    EXPECT_TRUE(control<QLineEdit>(panel(), "domainField")->isHidden());
    // Basic over plain http: the panel says the password crosses readable.
    EXPECT_FALSE(control<QLabel>(panel(), "warningText")->isHidden());
    EXPECT_EQ(control<QLineEdit>(panel(), "authPass")->echoMode(), QLineEdit::Password);
    if (const char* shot = std::getenv("VELM4_SHOT_DIR"))
        panel()->grab().save(QString::fromLatin1(shot) + "/AuthPanel.png");
    EXPECT_EQ(maxploop.load(), 432000); // the refusal page is no data file

    // A wrong password is refused by the server: the panel asks again.
    answer("velm", "wrong");
    EXPECT_FALSE(panelShown());
    EXPECT_TRUE(control<QLineEdit>(panel(), "authPass")->text().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return panelShown(); }, 60000));
    EXPECT_EQ(maxploop.load(), 432000);

    control<QLineEdit>(panel(), "authName")->clear();
    answer("velm", "secret");
    (void)QTest::qWaitFor([&] { return maxploop.load() == 1000; }, 60000);
    ASSERT_EQ(maxploop.load(), 1000);
    (void)QTest::qWaitFor([&] { return status() == QStringLiteral("Fetch is complete."); }, 60000);
    ASSERT_EQ(status(), QStringLiteral("Fetch is complete."));
    EXPECT_FALSE(panelShown());
    if (const char* shot = std::getenv("VELM4_SHOT_DIR"))
        window->grab().save(QString::fromLatin1(shot) + "/FetchWindow.png");
    auto& store = NQSerialPort::sharedNQSerialPort();
    EXPECT_EQ(store.getIntFromBuffer(1, 1), 10 * 4 - 512);
    EXPECT_EQ(store.getIntFromBuffer(2, 999), 20 * 4 - 512);
    allow->click(); // the leave is the process's: give it back
    EXPECT_TRUE(note->text().isEmpty());
}

// A password written in the typed address, with or without its scheme (an
// http address either way): the field then shows the address as typed
// without it, the box stays ticked for that server, and Fetch (now and again
// later) logs in with the stored password, asking nothing.
TEST_F(FetchWindow, PasswordInTheAddressLeavesTheFieldAndStillLogsIn)
{
    for (const char* scheme : {"http://", ""}) {
        SCOPED_TRACE(*scheme ? "typed with its scheme" : "typed without a scheme");
        auto* field = control<QLineEdit>(window, "urlTextField");
        field->clear();
        QTest::keyClicks(field, QString::fromStdString(scheme + ("velm:secret@" + hostPort()) + "/basic/old.dat"));
        const std::string shown = scheme + ("velm@" + hostPort()) + "/basic/old.dat";
        auto* allow = control<QAbstractButton>(window, "plainHTTP");
        ASSERT_FALSE(allow->isChecked());
        allow->click();
        EXPECT_TRUE(allow->isChecked());
        for (int fetchNo = 0; fetchNo < 2; ++fetchNo) {
            SCOPED_TRACE(fetchNo);
            NQSerialPort::sharedNQSerialPort().initMalloc(432000);
            control<QAbstractButton>(window, "fetchButton")->click();
            EXPECT_EQ(field->text().toStdString(), shown);
            EXPECT_TRUE(allow->isChecked());
            (void)QTest::qWaitFor([&] { return maxploop.load() == 1000; }, 60000);
            ASSERT_EQ(maxploop.load(), 1000);
            (void)QTest::qWaitFor([&] { return status() == QStringLiteral("Fetch is complete."); }, 60000);
            EXPECT_EQ(status(), QStringLiteral("Fetch is complete."));
            EXPECT_FALSE(panelShown());
        }
        allow->click();
        EXPECT_FALSE(allow->isChecked());
        EXPECT_FALSE(status().contains("secret"));
        platform::net::PasswordStore::shared().forget("http://" + hostPort(), "velm");
    }
}

TEST_F(FetchWindow, CancelClosesThePanelAndFetchesNothing)
{
    fetch("/digest/old.dat");
    ASSERT_TRUE(QTest::qWaitFor([&] { return panelShown(); }, 60000));
    EXPECT_TRUE(control<QLabel>(panel(), "warningText")->isHidden()); // digest sends no password
    control<QAbstractButton>(panel(), "cancelButton")->click();
    EXPECT_FALSE(panelShown());
    EXPECT_FALSE(GetExampleDelegate::sharedGetExampleDelegate().authPanel().visible);
    QTest::qWait(300);
    EXPECT_FALSE(panelShown());
    EXPECT_EQ(maxploop.load(), 432000);
    EXPECT_EQ(status(), QStringLiteral("Fetch is complete."));
}

// A file that takes a while (1.5 s): the bar and the status line follow it
// a few times a second, whether its length is announced or not, and its end
// leaves a full bar and the status of the end.
TEST_F(FetchWindow, ProgressFollowsASlowFileAFewTimesASecond)
{
    const qint64 size = kBigFileSize;
    auto* bar = control<QProgressBar>(window, "progressIndicator");
    ASSERT_TRUE(bar);
    for (bool announced : {true, false}) {
        SCOPED_TRACE(announced ? "length announced" : "length not announced");
        NQSerialPort::sharedNQSerialPort().initMalloc(432000);
        control<QLabel>(window, "statusTextField")->clear();
        fetch(announced ? "/paced/big.dat" : "/unsized/big.dat");
        velm4test::ProgressWatch seen;
        ASSERT_TRUE(seen.watch(bar, [&] { return status(); },
                               [&] { return status() == QStringLiteral("Fetch is complete."); }, 60000));
        EXPECT_EQ(seen.sawPart, announced);
        if (!announced) {
            EXPECT_TRUE(seen.sawBusy); // busy throughout, never a made-up part
        }
        EXPECT_TRUE(seen.toldPartOf(size, announced)) << seen.texts.join(" | ").toStdString();
        EXPECT_LE(seen.startingWith("Received ").size(), seen.fewPerSecond()) << seen.texts.join(" | ").toStdString();
        EXPECT_LE(seen.valueChanges, seen.fewPerSecond());
        EXPECT_GT(bar->maximum(), 0);
        EXPECT_EQ(bar->value(), bar->maximum());
        // The status of the end comes before the decoding that follows it.
        EXPECT_TRUE(QTest::qWaitFor([] { return maxploop.load() == 13000; }, 10000)) << maxploop.load();
    }
}

TEST_F(FetchWindow, FailuresShowInTheStatusLine)
{
    control<QLineEdit>(window, "urlTextField")->clear();
    control<QAbstractButton>(window, "fetchButton")->click();
    (void)QTest::qWaitFor([&] { return status() == QStringLiteral("Enter a valid URL."); }, 60000);
    ASSERT_EQ(status(), QStringLiteral("Enter a valid URL."));
    fetch("/status/404");
    const QString failed =
        QStringLiteral("Error occurred (3, 404). Tried %1/status/404.").arg(QString::fromStdString(server->base("http")));
    (void)QTest::qWaitFor([&] { return status() == failed; }, 60000);
    ASSERT_EQ(status(), failed);
    EXPECT_FALSE(panelShown());
}

} // namespace
