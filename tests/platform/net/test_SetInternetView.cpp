#include "NQSerialFFT/InternetPane/SetInternetView.h"

#include <gtest/gtest.h>
#include "tests/support/NeedsDisplay.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <memory>

#include "NQSerialFFT/SetInternet.h"
#include "NQSerialFFT/WebLiveBlock.h"
#include "platform/appkit/Alert.h"
#include "platform/net/PasswordStore.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/URLController.h"
#include "tests/servers/ServerCounters.h"
#include "tests/servers/ServerProcess.h"

using namespace studio;

namespace {

TEST(SetInternetPane, LoadsAndDrivesTheSharedRelaySettings) {
    platform::net::PasswordStore::shared().setBackend(nullptr); // never the machine's keyring
    std::unique_ptr<QWidget> view(platform::appkit::loadNibNamed("SetInternet", nullptr));
    ASSERT_NE(view, nullptr);
    ASSERT_NE(dynamic_cast<SetInternetView*>(view.get()), nullptr);
    auto& model = SetInternet::sharedSetInternet();

    auto* address = view->findChild<QLineEdit*>("UploadFTPaddress");
    auto* password = view->findChild<QLineEdit*>("password");
    ASSERT_TRUE(address && password);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    address->setText("ftp://127.0.0.1:1/live/");
    emit address->editingFinished();
    password->setText("hidden");
    emit password->editingFinished();
    EXPECT_EQ(model.controls().UploadFTPaddress, "ftp://127.0.0.1:1/live/");
    EXPECT_TRUE(model.controls().passwordSet);
    EXPECT_EQ(model.settingsTexts()[2], "");
    EXPECT_EQ(view->findChild<QLineEdit*>("upStreamName")->text(), "VELM4up.txt");

    // Switching upload on and off again: the alert of the off switch shows.
    auto* upload = view->findChild<QCheckBox*>("setUploadStart");
    ASSERT_NE(upload, nullptr);
    QTest::mouseClick(upload, Qt::LeftButton);
    EXPECT_EQ(UploadStart.load(), 1);
    QTest::mouseClick(upload, Qt::LeftButton);
    EXPECT_EQ(UploadStart.load(), 0);
    auto alerts = platform::appkit::recordedAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "err to start upload");

    // Indicators follow the model, also when it changes on another thread.
    std::thread([&] { model.setDownLoadError(1); }).join();
    auto* err = view->findChild<QPushButton*>("setDownLoadError");
    ASSERT_NE(err, nullptr);
    (void)QTest::qWaitFor([&] { return err->text() == QString("Err"); }, 60000);
    ASSERT_EQ(err->text(), QString("Err"));
    EXPECT_TRUE(err->isChecked());

    // Texts restored by a loader on another thread reach the fields too.
    std::thread([&] {
        auto texts = model.settingsTexts();
        texts[4] = "http://127.0.0.1:1/relay/";
        model.restoreSettingsTexts(texts);
        model.setAllText();
    }).join();
    auto* relay = view->findChild<QLineEdit*>("DownloadHTTPaddress");
    (void)QTest::qWaitFor([&] { return relay->text() == QString("http://127.0.0.1:1/relay/"); }, 60000);
    ASSERT_EQ(relay->text(), QString("http://127.0.0.1:1/relay/"));
    model.stop();
}

// The pane's two sets of switches and indicators move together, whichever
// of them the user operates. Runs after the relay's ticks were stopped, so
// only the switches change the indicators.
TEST(SetInternetPane, BothSetsOfSwitchesAndIndicatorsAreDrivenTogether) {
    std::unique_ptr<QWidget> view(platform::appkit::loadNibNamed("SetInternet", nullptr));
    ASSERT_NE(view, nullptr);
    auto& model = SetInternet::sharedSetInternet();
    model.setUploadStart(0);
    model.setDownLoadStart(0);
    platform::appkit::clearRecordedAlerts();
    const auto button = [&](const char* name) {
        auto* b = view->findChild<QAbstractButton*>(name);
        EXPECT_NE(b, nullptr) << name;
        return b;
    };
    const char* upload[] = {"setUploadStart", "setUploadStartB"};
    const char* download[] = {"setDownLoadStart", "setDownLoadStartB"};
    for (const char* n : {"setUploadStartB", "setDownLoadStartB", "setUploadB", "setUploadErrorB", "setDownLoadB",
                          "setDownLoadErrorB"})
        ASSERT_NE(button(n), nullptr);
    const auto states = [&](const char* const (&names)[2]) {
        return std::pair{button(names[0])->isChecked(), button(names[1])->isChecked()};
    };
    const auto settle = [&](auto done) { (void)QTest::qWaitFor(done, 60000); };

    QTest::mouseClick(button("setUploadStartB"), Qt::LeftButton);
    EXPECT_EQ(UploadStart.load(), 1);
    settle([&] { return states(upload) == std::pair{true, true}; });
    EXPECT_EQ(states(upload), std::pair(true, true));

    // The second download switch turns upload off in both sets.
    QTest::mouseClick(button("setDownLoadStartB"), Qt::LeftButton);
    EXPECT_EQ(DownLoadStart.load(), 1);
    EXPECT_EQ(UploadStart.load(), 0);
    settle([&] { return states(download) == std::pair{true, true} && states(upload) == std::pair{false, false}; });
    EXPECT_EQ(states(download), std::pair(true, true));
    EXPECT_EQ(states(upload), std::pair(false, false));

    // Indicators: both "OK" controls titled, both "Err" controls untitled.
    model.setUpload(1);
    settle([&] { return button("setUploadB")->text() == "OK"; });
    for (const char* n : {"setUpload", "setUploadB"}) {
        EXPECT_EQ(button(n)->text(), QString("OK")) << n;
        EXPECT_TRUE(button(n)->isChecked()) << n;
    }
    model.setUploadError(1);
    settle([&] { return button("setUploadErrorB")->text() == "Err"; });
    for (const char* n : {"setUploadError", "setUploadErrorB"}) {
        EXPECT_EQ(button(n)->text(), QString("Err")) << n;
        EXPECT_TRUE(button(n)->isChecked()) << n;
    }
    for (const char* n : {"setUpload", "setUploadB"}) {
        EXPECT_EQ(button(n)->text(), QString()) << n;
        EXPECT_FALSE(button(n)->isChecked()) << n;
    }

    // Switched off from the first set: the alert, and both sets show it off.
    QTest::mouseClick(button("setDownLoadStart"), Qt::LeftButton);
    EXPECT_EQ(DownLoadStart.load(), 0);
    settle([&] { return states(download) == std::pair{false, false}; });
    EXPECT_EQ(states(download), std::pair(false, false));
    auto alerts = platform::appkit::recordedAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "err to start download");
    model.setUploadError(0);
}

// A password written in the relay address, typed into the pane's field: the
// field and the settings record keep the address without it, and a later
// load of that record still logs in to the allowed server with it.
TEST(SetInternetPane, PasswordTypedInTheAddressIsKeptApartFromFieldAndRecord) {
    velm4test::clearProxyEnvironment();
    platform::net::PasswordStore::shared().setBackend(nullptr);
    velm4test::TempDir root;
    uint8_t ch[1000];
    for (int i = 0; i < 1000; ++i) ch[i] = mirrorByteOfSample(i % 100 * 4);
    uint8_t block[kWebLiveBlockSize];
    buildWebLiveBlock(block, ch, ch, 5000);
    root.write("VELM4up.txt", std::string(reinterpret_cast<const char*>(block), sizeof block));
    velm4test::ServerProcess http("http_server.py", {"--root", root.path().string()});
    ASSERT_TRUE(http.running());
    const std::string port = std::to_string(http.port());

    std::unique_ptr<QWidget> view(platform::appkit::loadNibNamed("SetInternet", nullptr));
    ASSERT_NE(view, nullptr);
    auto& model = SetInternet::sharedSetInternet();
    model.setDownLoadStart(0);
    struct Case {
        const char* field;
        std::string typed, shown;
    } cases[] = {
        {"DownloadHTTPaddress", "http://velm:secret@127.0.0.1:" + port + "/basic/",
         "http://velm@127.0.0.1:" + port + "/basic/"},
        {"UploadFTPaddress", "ftp://velm:secret@127.0.0.1:1/live/", "ftp://velm@127.0.0.1:1/live/"},
    };
    for (const auto& k : cases) {
        auto* field = view->findChild<QLineEdit*>(k.field);
        ASSERT_NE(field, nullptr) << k.field;
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, QString::fromStdString(k.typed));
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(field->text().toStdString(), k.shown) << k.field;
    }
    const auto texts = model.settingsTexts();
    for (const auto& t : texts) EXPECT_EQ(t.find("secret"), std::string::npos) << t;
    EXPECT_EQ(texts[4], cases[0].shown);

    // The record loaded again into another model: the fetch has the password
    // back once plain http is allowed for that server.
    NQSerialPort::sharedNQSerialPort().initMalloc(432000);
    NQSerialPort::sharedNQSerialPort().recCleare();
    SetInternet again;
    again.restoreSettingsTexts(texts);
    EXPECT_EQ(again.controls().DownloadHTTPaddress, cases[0].shown);
    again.setPlainHTTP(1);
    again.setDownLoadStart(1);
    auto& url = URLController::sharedURLController();
    again.timerUpdateDownload();
    ASSERT_TRUE(again.waitFetchEnded(std::chrono::seconds(20)) && url.waitIdle(std::chrono::seconds(20)));
    again.setDownLoadStart(0);
    again.setPlainHTTP(0);
    const std::string server = http.base("http");
    EXPECT_EQ(velm4test::askServerCount(server, "authcount/basic/"), 1);
    EXPECT_EQ(url.relayFailure(), "");
    EXPECT_EQ(url.statusText().find("secret"), std::string::npos) << url.statusText();
}

} // namespace

int main(int argc, char** argv) {
    if (auto rc = velm4test::runWithoutDisplay(argc, argv))
        return *rc;
    velm4test::usePrivateRuntimeDir();
    QApplication app(argc, argv);
    studio::registerSetInternetNibClass();
    platform::appkit::setAlertRecordMode(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
