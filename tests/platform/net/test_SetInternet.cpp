#include "NQSerialFFT/SetInternet.h"

#include <gtest/gtest.h>

#include <cstring>

#include "NQSerialFFT/GetExampleDelegate.h"
#include "NQSerialFFT/NQFTPTransfer.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/TypeTextHere.h"
#include "NQSerialFFT/URLController.h"
#include "NQSerialFFT/WebLiveBlock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/net/PasswordStore.h"
#include "tests/servers/ServerCounters.h"
#include "tests/servers/ServerProcess.h"

using namespace studio;
using namespace std::chrono_literals;
using velm4test::ServerProcess;
using velm4test::TempDir;

namespace {

// One folder that the FTP server writes and the HTTP server serves back: the
// relay's two ends on loopback.
class Relay : public ::testing::Test {
protected:
    void SetUp() override {
        velm4test::clearProxyEnvironment();
        velm4test::usePrivateRuntimeDir();
        // Test passwords stay in this process, whatever keyring the machine runs.
        platform::net::PasswordStore::shared().setBackend(nullptr);
        ftp = std::make_unique<ServerProcess>("ftp_server.py", std::vector<std::string>{"--root", root.path().string()});
        http = std::make_unique<ServerProcess>("http_server.py", std::vector<std::string>{"--root", root.path().string()});
        ASSERT_TRUE(ftp->running());
        ASSERT_TRUE(http->running());
        NQSerialPort::sharedNQSerialPort().initMalloc(432000);
        NQSerialPort::sharedNQSerialPort().recCleare();
        uploadComplete = 1;
        upComplete = 0;
        numberOutZ = 0;
        downloadPoint = 0;
        downloadPointZ = 0;
        URLController::sharedURLController().downCompleteX = 0;
        pane = std::make_unique<SetInternet>();
        // The receiver's transport starts in record mode.
        setRecModeX = 1;
        setRecX = 1;
        setPlayX = 0;
        pane->setAlertHook([this](const std::string& title, const std::string&) { alerts.push_back(title); });
    }
    void TearDown() override {
        pane->setUploadStart(0);
        pane->setDownLoadStart(0);
        EXPECT_TRUE(waitFTPTransfersIdle(20s));
        EXPECT_TRUE(URLController::sharedURLController().waitIdle(20s));
    }
    void configureUpload(const std::string& password) {
        pane->sendUploadFTPaddressText(ftp->base("ftp") + "/");
        pane->sendusernameText("velm");
        pane->sendpasswordText(password);
        pane->sendupStreamNameText("VELM4up.txt");
        pane->setPlainFTP(1); // the test server has no TLS
    }
    void uploadTick() {
        pane->uploadProcess();
        ASSERT_TRUE(waitFTPTransfersIdle(20s));
    }
    void downloadTick() {
        pane->timerUpdateDownload();
        ASSERT_TRUE(pane->waitFetchEnded(20s));
        ASSERT_TRUE(URLController::sharedURLController().waitIdle(20s));
    }

    TempDir root;
    std::unique_ptr<ServerProcess> ftp, http;
    std::unique_ptr<SetInternet> pane;
    std::vector<std::string> alerts;
};

TEST_F(Relay, UploadThenDownloadFollowsTheSender) {
    uint8_t ch1[1000], ch2[1000];
    for (int i = 0; i < 1000; ++i) {
        ch1[i] = mirrorByteOfSample(i % 100 * 4);
        ch2[i] = mirrorByteOfSample(-(i % 50) * 4);
    }
    {
        std::lock_guard<std::mutex> lock(uploadMirrorMutex);
        std::memcpy(bufferLX, ch1, 1000);
        std::memcpy(bufferRX, ch2, 1000);
    }
    ploop = 5000;
    int notified = 0;
    auto& nc = platform::foundation::NotificationCenter::defaultCenter();
    int token = nc.addObserver("setuploadNotification", [&] { ++notified; });
    configureUpload("secret");
    pane->setUploadStart(1);
    nc.removeObserver(token);
    EXPECT_EQ(notified, 1);

    uploadTick(); // no transfer has run yet: "Err", then the first upload starts
    EXPECT_EQ(pane->controls().uploadErrorTitle, "Err");
    EXPECT_EQ(uploadComplete.load(), 1);
    uploadTick(); // shows the outcome of the first upload
    auto c = pane->controls();
    EXPECT_EQ(c.upload, 1);
    EXPECT_EQ(c.uploadTitle, "OK");
    EXPECT_EQ(c.uploadErrorTitle, "");
    EXPECT_EQ(c.uploadTimePoint, 5000);
    ASSERT_EQ(root.read("VELM4up.txt").size(), 2200u);

    // The receiver: switching download on switches upload off.
    pane->sendDownloadHTTPaddressText(http->base("http") + "/public/");
    pane->setDownLoadStart(1);
    EXPECT_EQ(UploadStart.load(), 0);
    EXPECT_EQ(NQSerialPort::sharedNQSerialPort().LivePlayTimePointSetupX.load(), 1); // live edge asked for
    downloadTick();
    downloadTick();
    c = pane->controls();
    EXPECT_EQ(c.downLoad, 1);
    EXPECT_EQ(c.downLoadTitle, "OK");
    EXPECT_EQ(setPlayX.load(), 1); // the transport plays what comes in
    EXPECT_EQ(setRecModeX.load(), 0);
    EXPECT_EQ(numberOutZ.load(), 5000);
    EXPECT_EQ(c.downloadTimePoint, 5000);
    for (int i : {0, 500, 999}) {
        EXPECT_EQ(mirrorByteOfSample(NQSerialPort::sharedNQSerialPort().getIntFromBuffer(1, 4001 + i)), ch1[i]);
        EXPECT_EQ(mirrorByteOfSample(NQSerialPort::sharedNQSerialPort().getIntFromBuffer(2, 4001 + i)), ch2[i]);
    }
}

TEST_F(Relay, WrongPasswordSwitchesUploadOff) {
    configureUpload("wrong");
    pane->setUploadStart(1);
    uploadTick();
    EXPECT_EQ(UploadStart.load(), 0);
    uploadTick(); // the next tick shows the switch off and clears the indicators
    auto c = pane->controls();
    EXPECT_EQ(c.uploadStart, 0);
    EXPECT_EQ(c.upload, 0);
    EXPECT_EQ(c.uploadError, 0);
    EXPECT_FALSE(std::filesystem::exists(root / "VELM4up.txt"));
}

TEST_F(Relay, ShortSettingsStartNothingButKeepTheCycleAlive) {
    configureUpload("pw"); // two bytes: too short
    pane->setUploadStart(1);
    uploadTick();
    EXPECT_EQ(pane->controls().uploadErrorTitle, "Err");
    EXPECT_EQ(uploadComplete.load(), 1);
    pane->sendpasswordText("secret");
    uploadTick();
    uploadTick();
    EXPECT_EQ(pane->controls().uploadTitle, "OK");
    EXPECT_TRUE(std::filesystem::exists(root / "VELM4up.txt"));
}

TEST_F(Relay, FailedDownloadLightsErrAndDropCountsMissedSamples) {
    pane->sendDownloadHTTPaddressText(http->base("http") + "/public/");
    pane->senddownStreamNameText("missing.txt");
    pane->setDownLoadStart(1);
    downloadTick();
    downloadTick();
    EXPECT_EQ(pane->controls().downLoadErrorTitle, "Err");
    EXPECT_EQ(setRecModeX.load(), 1); // nothing came in: nothing to play

    struct Case {
        int previous, now, drop;
    } cases[] = {{10000, 12500, 1500}, {10000, 10800, 0}};
    for (const auto& k : cases) {
        downloadPointZ = k.previous;
        downloadPoint = k.now;
        pane->timerUpdateDownload();
        EXPECT_EQ(pane->controls().downloadDataDrop, k.drop);
        EXPECT_EQ(downloadPointZ.load(), k.now);
    }
}

// The sender's file is missing for a while: each tick lights "Err" and asks
// again, a second after the last failure; once the file is there the next
// tick stores it, however long the outage lasted.
TEST_F(Relay, OutageIsAskedAgainEveryTickAndTheDataComesBackAtOnce) {
    pane->sendDownloadHTTPaddressText(http->base("http") + "/public/");
    pane->senddownStreamNameText("late.txt");
    pane->setDownLoadStart(1);
    for (int tick = 1; tick <= 8; ++tick) {
        downloadTick();
        EXPECT_EQ(velm4test::askServerCount(http->base("http"), "count/public/late.txt"), tick);
    }
    auto c = pane->controls();
    EXPECT_EQ(c.downLoadErrorTitle, "Err");
    EXPECT_NE(c.downloadStatus.find("trying again every second"), std::string::npos) << c.downloadStatus;

    uint8_t ch[1000];
    for (int i = 0; i < 1000; ++i) ch[i] = mirrorByteOfSample(i % 100 * 4);
    uint8_t block[kWebLiveBlockSize];
    buildWebLiveBlock(block, ch, ch, 5000);
    root.write("late.txt", std::string(reinterpret_cast<const char*>(block), sizeof block));
    downloadTick();
    EXPECT_EQ(numberOutZ.load(), 5000);
    downloadTick(); // shows the outcome
    c = pane->controls();
    EXPECT_EQ(c.downLoadTitle, "OK");
    EXPECT_EQ(c.downloadStatus, "");
}

// A server whose answer never ends, with a good or an error status: the
// scratch folder and the log stay small and at most one fetch runs at a time.
TEST_F(Relay, EndlessAnswersStayBoundedOneFetchAtATime) {
    struct Case {
        const char* status;
        const char* says;
    } cases[] = {{"500", "HTTP status 500"}, {"200", "larger than"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.status);
        auto& url = URLController::sharedURLController();
        url.clear();
        const std::string prefix = std::string("endless/") + k.status + "/";
        pane->sendDownloadHTTPaddressText(http->base("http") + "/" + prefix);
        pane->senddownStreamNameText("VELM4up.txt");
        pane->setDownLoadStart(1);
        testing::internal::CaptureStdout();
        // Twenty ticks with no pause between them: a tick while a fetch runs
        // starts none.
        for (int tick = 0; tick < 20; ++tick) {
            pane->timerUpdateDownload();
            EXPECT_LE(url.runningDownloads(), 1);
        }
        ASSERT_TRUE(pane->waitFetchEnded(20s));
        pane->timerUpdateDownload(); // takes in the last outcome
        ASSERT_TRUE(pane->waitFetchEnded(20s));
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed.find("bytesRead"), std::string::npos);

        // The server counts the fetches it was asked for.
        const int fetches = velm4test::askServerCount(http->base("http"), "count/" + prefix);
        EXPECT_GE(fetches, 1);
        EXPECT_LE(fetches, 20);

        std::uintmax_t onDisk = 0;
        for (const auto& e : std::filesystem::directory_iterator(platform::foundation::runtimeDir()))
            if (e.is_regular_file()) onDisk += e.file_size();
        EXPECT_LE(onDisk, 64u * 2200u + 2200u); // the carrier at most besides the relay limit
        EXPECT_LT(url.statusText().size(), 4096u);
        auto c = pane->controls();
        EXPECT_EQ(c.downLoadErrorTitle, "Err");
        EXPECT_NE(c.downloadStatus.find(k.says), std::string::npos) << c.downloadStatus;
        EXPECT_NE(c.downloadStatus.find("trying again every second"), std::string::npos);
        pane->setDownLoadStart(0);
    }
}

// A relay address written with a user and password ("http://user:secret@host/"),
// or the same typed without its scheme (an http address too), sends no
// Authorization to a plain-http server that was not allowed: not once a
// second, not at all. Allowed, the box stays ticked, the fetch logs in and
// the data comes.
TEST_F(Relay, PasswordInTheRelayAddressGoesOnlyToAnAllowedServer) {
    uint8_t ch[1000];
    for (int i = 0; i < 1000; ++i) ch[i] = mirrorByteOfSample(i % 100 * 4);
    uint8_t block[kWebLiveBlockSize];
    buildWebLiveBlock(block, ch, ch, 5000);
    root.write("VELM4up.txt", std::string(reinterpret_cast<const char*>(block), sizeof block));
    const std::string server = http->base("http");
    const std::string hostPort = "127.0.0.1:" + std::to_string(http->port());
    for (const char* scheme : {"http://", ""}) {
        SCOPED_TRACE(*scheme ? "typed with its scheme" : "typed without a scheme");
        numberOutZ = 0;
        const int countBefore = velm4test::askServerCount(server, "count/basic/");
        const int authBefore = velm4test::askServerCount(server, "authcount/basic/");
        pane->sendDownloadHTTPaddressText(scheme + ("velm:secret@" + hostPort) + "/basic/");
        EXPECT_EQ(pane->controls().DownloadHTTPaddress, scheme + ("velm@" + hostPort) + "/basic/");
        pane->senddownStreamNameText("VELM4up.txt");
        pane->setDownLoadStart(1);
        auto& url = URLController::sharedURLController();
        url.clear();
        // What the program prints is kept apart from the test's own messages.
        testing::internal::CaptureStdout();
        pane->timerUpdateDownload();
        bool ended = pane->waitFetchEnded(20s) && url.waitIdle(20s);
        pane->timerUpdateDownload(); // takes in the outcome and asks again
        ended = ended && pane->waitFetchEnded(20s) && url.waitIdle(20s);
        std::string printed = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(ended);
        EXPECT_EQ(velm4test::askServerCount(server, "count/basic/"), countBefore + 2);
        EXPECT_EQ(velm4test::askServerCount(server, "authcount/basic/"), authBefore);
        EXPECT_EQ(numberOutZ.load(), 0);
        auto c = pane->controls();
        EXPECT_EQ(c.downLoadErrorTitle, "Err");
        EXPECT_NE(c.downloadStatus.find(kAddressPasswordWithheld), std::string::npos) << c.downloadStatus;

        EXPECT_EQ(c.plainHTTP, 0);
        EXPECT_EQ(c.plainHTTPNote, "");
        pane->setPlainHTTP(1); // the download section's "Allow plain HTTP"
        c = pane->controls();
        EXPECT_EQ(c.plainHTTP, 1);
        EXPECT_EQ(c.plainHTTPNote, kPlainHTTPNote);
        testing::internal::CaptureStdout();
        for (int tick = 0; tick < 4 && numberOutZ.load() == 0; ++tick) {
            pane->timerUpdateDownload();
            if (!pane->waitFetchEnded(20s) || !url.waitIdle(20s)) break;
        }
        printed += testing::internal::GetCapturedStdout();
        pane->setPlainHTTP(0);
        EXPECT_FALSE(platform::net::plainLoginAllowed(server));
        EXPECT_EQ(numberOutZ.load(), 5000);
        EXPECT_GE(velm4test::askServerCount(server, "authcount/basic/"), authBefore + 1);
        // Never in a log line.
        EXPECT_EQ(url.statusText().find("secret"), std::string::npos) << url.statusText();
        EXPECT_EQ(printed.find("secret"), std::string::npos) << printed;
        EXPECT_EQ(pane->controls().downloadStatus.find("secret"), std::string::npos);
        pane->setDownLoadStart(0);
        ASSERT_TRUE(pane->waitFetchEnded(20s));
    }
}

// A record saved before addresses were kept without their passwords: once
// loaded, the addresses in the pane and in the next record have none, and
// the relay fetch still logs in with it to the allowed server.
TEST_F(Relay, OldRecordWithAPasswordInTheAddressesIsWrittenWithoutIt) {
    uint8_t ch[1000];
    for (int i = 0; i < 1000; ++i) ch[i] = mirrorByteOfSample(i % 100 * 4);
    uint8_t block[kWebLiveBlockSize];
    buildWebLiveBlock(block, ch, ch, 5000);
    root.write("VELM4up.txt", std::string(reinterpret_cast<const char*>(block), sizeof block));
    const std::string port = std::to_string(http->port());
    pane->restoreSettingsTexts({"ftp://velm:secret@127.0.0.1:1/live/", "velm", "", "VELM4up.txt",
                                "http://velm:secret@127.0.0.1:" + port + "/basic/", "VELM4up.txt"});
    const auto texts = pane->settingsTexts();
    EXPECT_EQ(texts, (std::vector<std::string>{"ftp://velm@127.0.0.1:1/live/", "velm", "", "VELM4up.txt",
                                               "http://velm@127.0.0.1:" + port + "/basic/", "VELM4up.txt"}));
    const auto c = pane->controls();
    EXPECT_EQ(c.UploadFTPaddress, texts[0]);
    EXPECT_EQ(c.DownloadHTTPaddress, texts[4]);
    EXPECT_TRUE(c.passwordSet) << "the upload's password came with its address";
    EXPECT_EQ(platform::net::PasswordStore::shared().find("ftp://127.0.0.1:1", "velm").value_or(""), "secret");

    pane->setPlainHTTP(1);
    pane->setDownLoadStart(1);
    URLController::sharedURLController().clear();
    for (int tick = 0; tick < 4 && numberOutZ.load() == 0; ++tick) downloadTick();
    pane->setPlainHTTP(0);
    EXPECT_EQ(numberOutZ.load(), 5000);
    EXPECT_GE(velm4test::askServerCount(http->base("http"), "authcount/basic/"), 1);
}

// Without a keyring the relay's passwords last one run. The pane says so
// when they are typed; the next run (its records holding "user@" only) says
// none is known and where to give it, and its relay fetch sends no
// Authorization at all, not "velm:" with an empty password, even to a server
// allowed plain HTTP.
TEST_F(Relay, PasswordsWithoutAKeyringLastOneRunAndAreNeverSentEmpty) {
    root.write("VELM4up.txt", std::string(kWebLiveBlockSize, '\0'));
    const std::string port = std::to_string(http->port());
    pane->sendDownloadHTTPaddressText("http://velm:secret@127.0.0.1:" + port + "/basic/");
    configureUpload("secret");
    auto c = pane->controls();
    EXPECT_NE(c.downloadPasswordNote.find("kept only while the program runs"), std::string::npos)
        << c.downloadPasswordNote;
    EXPECT_NE(c.uploadPasswordNote.find("kept only while the program runs"), std::string::npos)
        << c.uploadPasswordNote;

    // The next run: the same records, a store that never had the passwords.
    const auto texts = pane->settingsTexts();
    platform::net::PasswordStore::shared().forget(http->base("http"), "velm");
    platform::net::PasswordStore::shared().forget(ftp->base("ftp"), "velm");
    pane = std::make_unique<SetInternet>();
    pane->restoreSettingsTexts(texts);
    c = pane->controls();
    // Each note says where in the pane the password is given.
    EXPECT_NE(c.downloadPasswordNote.find("No password is known"), std::string::npos) << c.downloadPasswordNote;
    EXPECT_NE(c.downloadPasswordNote.find("HTTP address of the Download section"), std::string::npos)
        << c.downloadPasswordNote;
    EXPECT_NE(c.uploadPasswordNote.find("No password is known"), std::string::npos) << c.uploadPasswordNote;
    EXPECT_NE(c.uploadPasswordNote.find("Password field of the Upload section"), std::string::npos)
        << c.uploadPasswordNote;
    EXPECT_FALSE(c.passwordSet);

    pane->senddownStreamNameText("VELM4up.txt");
    pane->setPlainHTTP(1);
    pane->setDownLoadStart(1);
    downloadTick();
    pane->setPlainHTTP(0);
    EXPECT_EQ(velm4test::askServerCount(http->base("http"), "count/basic/"), 1);
    EXPECT_EQ(velm4test::askServerCount(http->base("http"), "authcount/basic/"), 0);

    // Typed again, the notes say it lasts this run only.
    pane->sendpasswordText("secret");
    pane->sendDownloadHTTPaddressText("http://velm:secret@127.0.0.1:" + port + "/basic/");
    c = pane->controls();
    EXPECT_NE(c.downloadPasswordNote.find("kept only while"), std::string::npos) << c.downloadPasswordNote;
    EXPECT_NE(c.uploadPasswordNote.find("kept only while"), std::string::npos) << c.uploadPasswordNote;
}

// The upload to a server that refuses TLS stops before the login and the
// pane says why; plain FTP allowed for that server lets it through, with the
// pane saying that the password then travels in clear.
TEST_F(Relay, UploadNeedsTlsUnlessPlainFtpIsAllowed) {
    configureUpload("secret");
    pane->setPlainFTP(0);
    auto c = pane->controls();
    EXPECT_EQ(c.plainFTP, 0);
    EXPECT_EQ(c.plainFTPNote, "");
    pane->setUploadStart(1);
    uploadTick();
    uploadTick(); // the failure switched upload off: the pane shows why
    c = pane->controls();
    EXPECT_EQ(c.uploadStart, 0);
    EXPECT_NE(c.uploadStatus.find("no TLS"), std::string::npos) << c.uploadStatus;
    EXPECT_FALSE(std::filesystem::exists(root / "VELM4up.txt"));

    pane->setPlainFTP(1);
    c = pane->controls();
    EXPECT_EQ(c.plainFTP, 1);
    EXPECT_NE(c.plainFTPNote.find("travels in clear"), std::string::npos);
    // Another server is not covered by the leave given for this one.
    pane->sendUploadFTPaddressText("ftp://127.0.0.1:1/");
    EXPECT_EQ(pane->controls().plainFTP, 0);
    pane->sendUploadFTPaddressText(ftp->base("ftp") + "/");
    pane->setUploadStart(1);
    uploadTick();
    uploadTick();
    c = pane->controls();
    EXPECT_EQ(c.uploadTitle, "OK");
    EXPECT_EQ(c.uploadStatus, "");
    EXPECT_TRUE(std::filesystem::exists(root / "VELM4up.txt"));
}

TEST_F(Relay, SwitchingOffAlertsAndPasswordIsNeverSaved) {
    configureUpload("secret");
    pane->UploadStart(1);
    pane->UploadStart(0);
    pane->DownLoadStartB(0);
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0], "err to start upload");
    EXPECT_EQ(alerts[1], "err to start download");
    auto texts = pane->settingsTexts();
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[1], "velm");
    EXPECT_EQ(texts[2], "");
    EXPECT_TRUE(pane->controls().passwordSet);
}

} // namespace
