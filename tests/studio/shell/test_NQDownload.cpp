#include "studio/shell/NQDownload.h"

#include "platform/appkit/Alert.h"
#include "platform/appkit/Controls.h"
#include "platform/net/PasswordStore.h"
#include "platform/net/Transfer.h"
#include "NQSerialFFT/TransportPanelTexts.h"
#include "studio/shell/HelpMenu.h"
#include "studio/shell/NQAppController.h"
#include "studio/shell/StudioDefaults.h"
#include "studio/shell/VelmStudioWiring.h"
#include "tests/servers/ServerCounters.h"
#include "tests/servers/ServerProcess.h"
#include "tests/support/ProgressWatch.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTest>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using namespace studio;
namespace appkit = platform::appkit;
namespace fs = std::filesystem;

namespace {

// ---- the version text ----

struct VersionCase {
    const char* name;
    std::string text;
    std::optional<VersionTexts> expected;
};

void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

class VersionTextTable : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionTextTable, ReadsThreeFieldsOrRefuses)
{
    const VersionCase& c = GetParam();
    // An exact-size copy, so a read past the end would leave the buffer.
    std::vector<char> bytes(c.text.begin(), c.text.end());
    const auto got = parseVersionText(std::string_view(bytes.data(), bytes.size()));
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (got) {
        EXPECT_EQ(got->velm4, c.expected->velm4);
        EXPECT_EQ(got->qc, c.expected->qc);
        EXPECT_EQ(got->au, c.expected->au);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VersionTextTable,
    ::testing::Values(VersionCase{"Blanks", "4.9.4 4.9.4 1.2.0", VersionTexts{"4.9.4", "4.9.4", "1.2.0"}},
                      VersionCase{"OtherSeparators", "4.9.4x4.9.4|1.2.0", VersionTexts{"4.9.4", "4.9.4", "1.2.0"}},
                      VersionCase{"TailIgnored", "5.0.1 4.9.8 1.3.0\nnotes follow",
                                  VersionTexts{"5.0.1", "4.9.8", "1.3.0"}},
                      VersionCase{"SixteenBytes", "4.9.4 4.9.4 1.2.", std::nullopt},
                      VersionCase{"OneField", "4.9.4", std::nullopt},
                      VersionCase{"Empty", "", std::nullopt},
                      VersionCase{"LineBreakInField", "4.9.4 4.9\n4 1.2.0", std::nullopt},
                      VersionCase{"NulInField", std::string("4.9.4 4.9.4 1.2\0000", 17), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the file name a server suggests ----

TEST(SuggestedName, ReducedToBaseNameInsideTheFolder)
{
    struct Case {
        const char* header;
        const char* safe;
    };
    const Case cases[] = {
        {"attachment; filename=\"VELM4uf.zip\"", "VELM4uf.zip"},
        {"attachment; filename=\"../../.bashrc\"", "bashrc"},
        {"attachment; filename=/etc/cron.d/job", "job"},
        {"attachment; filename=\"..\\\\..\\\\win.zip\"", "win.zip"},
        {"attachment; filename=\"..\"", ""},
        {"attachment; filename=\"a\x01\x1f b.zip\"", "a b.zip"},
        {"attachment; filename=\"plain.zip\"; filename*=UTF-8''%2E%2E%2Fext.zip", "ext.zip"},
        {"attachment", ""},
        // A name in Latin-1 becomes the same characters in UTF-8; UTF-8 stays.
        {"attachment; filename=\"caf\xe9.zip\"", "caf\xc3\xa9.zip"},
        {"attachment; filename*=ISO-8859-1''caf%E9.zip", "caf\xc3\xa9.zip"},
        {"attachment; filename*=UTF-8''caf%C3%A9.zip", "caf\xc3\xa9.zip"},
        {"attachment; filename=\"caf\xc3\xa9.zip\"", "caf\xc3\xa9.zip"},
        {"attachment; filename*=UTF-8''%FF%FE.zip", "\xc3\xbf\xc3\xbe.zip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        EXPECT_EQ(safeBaseName(suggestedFileName(c.header)), c.safe);
    }
}

// ---- the window against a loopback server ----

std::vector<std::string> folderEntries(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

NQDownload* controllerOf(QWidget* window)
{
    for (QObject* o : window->findChildren<QObject*>())
        if (auto* d = dynamic_cast<NQDownload*>(o))
            return d;
    return nullptr;
}

class UpdateWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        velm4test::clearProxyEnvironment();
        // The update address is a setting of the preferences folder: a
        // private one, so no test reads or writes the user's.
        static velm4test::TempDir config;
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.path().string()));
    }

    void SetUp() override
    {
        appkit::clearRecordedAlerts();
        timerPause = -1;
        updateWindowLinks() = {};
        updateWindowLinks().setTimerPause = [this](int v) { timerPause = v; };
        root.write("VELMversion.txt", "4.9.4 4.9.4 1.2.0\n");
        std::string archive(300 * 1024, '\0');
        for (size_t i = 0; i < archive.size(); ++i)
            archive[i] = static_cast<char>((i * 131 + 7) & 0xff);
        root.write("VELM4uf.zip", archive);
        root.write("VELM4qcf.zip", "PK small plug-in archive");
        server.emplace("http_server.py", std::vector<std::string>{"--root", root.path().string()});
        ASSERT_TRUE(server->running());
    }

    void TearDown() override
    {
        for (auto& w : windows)
            delete w.data();
        setUpdateBaseAddress("");
        updateWindowLinks() = {};
    }

    NQDownload* open(const std::string& base)
    {
        setUpdateBaseAddress(base);
        QWidget* w = help.setOpenDownload();
        if (!w)
            return nullptr;
        windows.push_back(w);
        NQDownload* d = controllerOf(w);
        if (d)
            d->setDestinationDirectory(dest.path().string());
        return d;
    }

    // A window whose version check is done, its archives then fetched from
    // under another prefix of the server.
    NQDownload* openChecked(const std::string& archivesAt)
    {
        NQDownload* d = open(base("/public"));
        if (!d || !idle(d))
            return nullptr;
        setUpdateBaseAddress(base(archivesAt));
        return d;
    }

    // A window whose plug-in archive is coming in slowly: some of it is
    // there, most of it not (40 s at the slow route's pace).
    void startSlowDownload(NQDownload*& d)
    {
        root.write("VELM4qcf.zip", std::string(200, 'q'));
        d = open(base("/public"));
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(idle(d));
        setUpdateBaseAddress(base("/slow"));
        d->downloadOrCancelQC();
        ASSERT_TRUE(QTest::qWaitFor([d] { return d->receivedContentLength() > 0; }, 10000));
    }

    static bool idle(NQDownload* d)
    {
        return QTest::qWaitFor([d] { return !d->busy(); }, 60000);
    }

    std::string base(const std::string& prefix) const { return server->base("http") + prefix; }

    velm4test::TempDir root, dest;
    std::optional<velm4test::ServerProcess> server;
    HelpMenu help;
    std::vector<QPointer<QWidget>> windows;
    int timerPause = -1;
};

TEST_F(UpdateWindow, WithoutAddressSaysSoAndStartsNothing)
{
    NQDownload* d = open("");
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->busy());
    EXPECT_EQ(appkit::stringValue(d->controls().statusField), "No update address is configured.");
    EXPECT_EQ(appkit::stringValue(d->controls().VELM4versionField), "4.9.3");
    EXPECT_EQ(appkit::stringValue(d->controls().newVELM4versionField), "");

    d->downloadOrCancel();
    EXPECT_FALSE(d->busy());
    EXPECT_TRUE(d->controls().downloadCancelQCButton->isVisibleTo(d->window()));
    EXPECT_TRUE(folderEntries(dest.path()).empty());
}

TEST_F(UpdateWindow, BadAddressShowsInvalidUrl)
{
    NQDownload* d = open("file:///etc");
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->busy());
    const auto alerts = appkit::recordedAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Invalid or unsupported URL");
    EXPECT_EQ(alerts[0].message, "The entered URL is either invalid or unsupported.");
}

TEST_F(UpdateWindow, VersionCheckFillsFieldsAndClosingResumesTimedSaving)
{
    NQDownload* d = open(base("/public"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(timerPause, 1);
    EXPECT_EQ(d->FromdownloadVersion(), 1);
    ASSERT_TRUE(idle(d));
    EXPECT_EQ(appkit::stringValue(d->controls().newVELM4versionField), "4.9.4");
    EXPECT_EQ(appkit::stringValue(d->controls().newQCversionField), "4.9.4");
    EXPECT_EQ(appkit::stringValue(d->controls().newAUversionField), "1.2.0");
    EXPECT_EQ(appkit::stringValue(d->controls().updateInfoButton), "Update Info...");
    EXPECT_TRUE(appkit::recordedAlerts().empty());

    d->closeXWindow();
    EXPECT_EQ(timerPause, 0);
}

TEST_F(UpdateWindow, ShortVersionTextLeavesFieldsAsTheyWere)
{
    root.write("VELMversion.txt", "4.9.4 4.9");
    NQDownload* d = open(base("/public"));
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(idle(d));
    EXPECT_EQ(appkit::stringValue(d->controls().newVELM4versionField), "");
    EXPECT_EQ(appkit::stringValue(d->controls().statusField), "The version text could not be read.");
}

TEST_F(UpdateWindow, ArchiveDownloadReachesFullProgressAndNeverReplacesAFile)
{
    NQDownload* d = open(base("/public"));
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(idle(d));
    int highest = 0;
    QObject::connect(d->controls().progressIndicator, &QProgressBar::valueChanged,
                     [&](int v) { highest = std::max(highest, v); });

    d->downloadOrCancel();
    EXPECT_EQ(d->FromdownloadVersion(), 0);
    EXPECT_TRUE(d->isDownloading());
    EXPECT_EQ(appkit::stringValue(d->controls().downloadCancelButton), "Cancel");
    EXPECT_FALSE(d->controls().downloadCancelQCButton->isVisibleTo(d->window()));
    ASSERT_TRUE(idle(d));

    EXPECT_EQ(highest, d->controls().progressIndicator->maximum()); // 100 %
    EXPECT_EQ(appkit::stringValue(d->controls().URLField), QString::number(300 * 1024));
    const std::string first = (dest.path() / "VELM4uf.zip").string();
    EXPECT_EQ(d->savedFilePath(), first);
    EXPECT_EQ(dest.read("VELM4uf.zip"), root.read("VELM4uf.zip"));
    EXPECT_EQ(appkit::stringValue(d->controls().statusField), QString::fromStdString("Saved to " + first));
    EXPECT_EQ(appkit::stringValue(d->controls().downloadCancelButton), "Download VELM4");
    EXPECT_TRUE(d->controls().downloadCancelQCButton->isVisibleTo(d->window()));
    EXPECT_TRUE(appkit::recordedAlerts().empty());

    // The same archive again: the first file stays, the new one takes a free name.
    dest.write("VELM4uf.zip", "kept");
    d->downloadOrCancel();
    ASSERT_TRUE(idle(d));
    EXPECT_EQ(dest.read("VELM4uf.zip"), "kept");
    EXPECT_EQ(d->savedFilePath(), (dest.path() / "VELM4uf-1.zip").string());
    EXPECT_EQ(dest.read("VELM4uf-1.zip"), root.read("VELM4uf.zip"));
    EXPECT_EQ(folderEntries(dest.path()), (std::vector<std::string>{"VELM4uf-1.zip", "VELM4uf.zip"}));
}

// An archive that takes a while (1.5 s): the bar and the status line follow
// it a few times a second, not at every read.
TEST_F(UpdateWindow, ProgressFollowsASlowArchiveAFewTimesASecond)
{
    root.write("VELM4qcf.zip", std::string(30000, 'q'));
    NQDownload* d = openChecked("/paced");
    ASSERT_NE(d, nullptr);
    d->downloadOrCancelQC();
    velm4test::ProgressWatch seen;
    ASSERT_TRUE(seen.watch(
        d->controls().progressIndicator, [d] { return appkit::stringValue(d->controls().statusField); },
        [d] { return !d->busy(); }, 60000));
    EXPECT_TRUE(seen.sawPart);
    EXPECT_TRUE(seen.toldPartOf(30000, true)) << seen.texts.join(" | ").toStdString();
    EXPECT_LE(seen.startingWith("Received ").size(), seen.fewPerSecond()) << seen.texts.join(" | ").toStdString();
    EXPECT_LE(seen.valueChanges, seen.fewPerSecond());
    EXPECT_EQ(dest.read("VELM4qcf.zip"), root.read("VELM4qcf.zip"));
    EXPECT_TRUE(appkit::recordedAlerts().empty());
}

TEST_F(UpdateWindow, PressingAgainCancelsAndRemovesThePartialFile)
{
    NQDownload* d = nullptr;
    ASSERT_NO_FATAL_FAILURE(startSlowDownload(d));
    EXPECT_FALSE(d->controls().downloadCancelButton->isVisibleTo(d->window()));
    EXPECT_FALSE(folderEntries(dest.path()).empty()); // the partial file

    d->downloadOrCancelQC();
    EXPECT_FALSE(d->isDownloading());
    EXPECT_FALSE(d->busy());
    EXPECT_EQ(d->receivedContentLength(), 0);
    EXPECT_EQ(appkit::stringValue(d->controls().downloadCancelQCButton), "Download QC plugin");
    EXPECT_TRUE(d->controls().downloadCancelButton->isVisibleTo(d->window()));
    EXPECT_TRUE(d->controls().downloadCancelAUButton->isVisibleTo(d->window()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return folderEntries(dest.path()).empty(); }, 10000));
    EXPECT_TRUE(appkit::recordedAlerts().empty());
    // The last word is the cancel, not how far it had come.
    const QString said = appkit::stringValue(d->controls().statusField);
    EXPECT_TRUE(said.startsWith("Download cancelled after ") && said.endsWith(" bytes; nothing was saved."))
        << said.toStdString();
}

// A download button pressed while the versions are being checked stops the
// check, as the window's buttons always did, and says so: the empty version
// fields are not left to explain themselves.
TEST_F(UpdateWindow, ADownloadPressDuringTheCheckSaysTheCheckStopped)
{
    NQDownload* d = open(base("/slow"));
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->busy());
    d->downloadOrCancel();
    EXPECT_FALSE(d->busy());
    EXPECT_EQ(appkit::stringValue(d->controls().statusField),
              "The version check was cancelled by the download button: the newest versions are not shown. Press it "
              "again to download.");
    EXPECT_EQ(appkit::stringValue(d->controls().newVELM4versionField), "");
    EXPECT_TRUE(d->controls().downloadCancelQCButton->isVisibleTo(d->window()));
    EXPECT_TRUE(folderEntries(dest.path()).empty());
}

TEST_F(UpdateWindow, ServerErrorReportsFailureAndSavesNothing)
{
    NQDownload* d = openChecked("/public/missing");
    ASSERT_NE(d, nullptr);

    d->downloadOrCancelAU();
    ASSERT_TRUE(idle(d));
    const auto alerts = appkit::recordedAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Download Failed");
    EXPECT_EQ(alerts[0].message, "An error occured during download. (HTTP status 404)");
    EXPECT_TRUE(folderEntries(dest.path()).empty());
    EXPECT_EQ(d->savedFilePath(), "");
    // Back to idle with every button offered again.
    EXPECT_EQ(appkit::stringValue(d->controls().downloadCancelAUButton), "Download AU plugin");
    EXPECT_TRUE(d->controls().downloadCancelButton->isVisibleTo(d->window()));
}

// A server that stops sending, and an encoded answer that unfolds into a far
// larger file: each ends with a message that says so, and nothing is left
// in the folder.
TEST_F(UpdateWindow, StallAndDecodingBombFailWithTheirReasonAndLeaveNothing)
{
    // Each case has the stall limit it needs: the stall case one that a busy
    // machine's server still answers within (with a small file, sent at
    // once), the decoding case the window's own, which decoding cannot reach.
    struct Case {
        const char* name;
        const char* prefix;
        std::string file;
        bool decode;
        long stallSeconds;
        const char* says;
    } cases[] = {
        {"stall", "/stall", std::string(64 << 10, 'q'), false, 5,
         "The download stalled: nothing arrived for 5 s, so it was stopped."},
        {"decoding bomb", "/gzip", std::string(20 << 20, '\0'), true, 60, // 20 MB, some 20 KB compressed
         "Decoding would make the file more than 100 times larger than what the server sent, so it was stopped "
         "and nothing was kept."},
    };
    NQDownload* d = openChecked("/public");
    ASSERT_NE(d, nullptr);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        appkit::clearRecordedAlerts();
        root.write("VELM4qcf.zip", k.file);
        d->setStallSeconds(k.stallSeconds);
        setUpdateBaseAddress(base(k.prefix));
        if ((appkit::integerValue(d->controls().decodeButton) != 0) != k.decode)
            d->controls().decodeButton->click();
        d->downloadOrCancelQC();
        ASSERT_TRUE(idle(d));
        const auto alerts = appkit::recordedAlerts();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].title, "Download Failed");
        EXPECT_EQ(alerts[0].message.toStdString(), k.says);
        EXPECT_TRUE(folderEntries(dest.path()).empty());
        EXPECT_EQ(d->savedFilePath(), "");
    }
}

// A user and password in the update address go over plain http only to a
// server allowed plain HTTP; the refusal names the status and the reason.
TEST_F(UpdateWindow, PasswordInTheAddressIsNotSentInClear)
{
    const std::string address = "http://velm:secret@127.0.0.1:" + std::to_string(server->port()) + "/basic";
    NQDownload* d = open(address);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(idle(d));
    EXPECT_EQ(velm4test::askServerCount(base(""), "authcount/basic/"), 0);
    const auto alerts = appkit::recordedAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_TRUE(alerts[0].message.startsWith("An error occured during download. (HTTP status 401) The password"))
        << alerts[0].message.toStdString();
    EXPECT_FALSE(alerts[0].message.contains("secret"));
    EXPECT_EQ(appkit::stringValue(d->controls().newAUversionField), "");
}

// A redirect to "http://name:secret@host/..." over plain http: the version
// check and the archive follow it without sending those credentials.
TEST_F(UpdateWindow, CredentialsCarriedByARedirectAreNotSentInClear)
{
    NQDownload* d = open(base("/credredirect/public"));
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(idle(d));
    EXPECT_EQ(appkit::stringValue(d->controls().newAUversionField), "1.2.0");
    d->downloadOrCancelQC();
    ASSERT_TRUE(idle(d));
    EXPECT_TRUE(fs::exists(dest.path() / "VELM4qcf.zip"));
    EXPECT_EQ(velm4test::askServerCount(base(""), "count/public/"), 2);
    EXPECT_EQ(velm4test::askServerCount(base(""), "authcount/"), 0);
    EXPECT_TRUE(appkit::recordedAlerts().empty());
}

// An update address that a run without a keyring left as "velm@host": the
// window says no password is known and where to give one (the window has no
// field for it), and the check sends no Authorization (not "velm:" with an
// empty password), even to a server allowed plain HTTP.
TEST_F(UpdateWindow, MissingPasswordIsSaidAndNeverSentEmpty)
{
    platform::net::PasswordStore::shared().setBackend(nullptr);
    const std::string server0 = base("");
    platform::net::setPlainLoginAllowed(server0, true);
    NQDownload* d = open("http://velm@127.0.0.1:" + std::to_string(server->port()) + "/basic");
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(idle(d));
    platform::net::setPlainLoginAllowed(server0, false);
    EXPECT_EQ(velm4test::askServerCount(base(""), "count/basic/"), 1);
    EXPECT_EQ(velm4test::askServerCount(base(""), "authcount/basic/"), 0);
    const QString place = QStringLiteral("write it into UpdateAddress in ") + studioDefaultsPath();
    const QString status = appkit::stringValue(d->controls().statusField);
    EXPECT_TRUE(status.contains("No password is known for velm")) << status.toStdString();
    EXPECT_TRUE(status.contains(place)) << status.toStdString();
    EXPECT_FALSE(status.contains("type it again")) << status.toStdString();
    const auto alerts = appkit::recordedAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_TRUE(alerts[0].message.contains("password is not known")) << alerts[0].message.toStdString();
    EXPECT_TRUE(alerts[0].message.contains(place)) << alerts[0].message.toStdString();
}

// An update address written with a password in an older defaults file: the
// file is left with the address without it, and the check still logs in to
// a server allowed plain http, then and in a later window.
TEST_F(UpdateWindow, PasswordInTheDefaultsFileMovesToThePasswordStore)
{
    platform::net::PasswordStore::shared().setBackend(nullptr);
    setUpdateBaseAddress(""); // makes the preferences folder
    const std::string port = std::to_string(server->port());
    const fs::path defaults = fs::path(qgetenv("XDG_CONFIG_HOME").toStdString()) / "VELM4" / "velmstudio.defaults";
    {
        std::ofstream f(defaults, std::ios::trunc);
        f << "[General]\nUpdateAddress=http://velm:secret@127.0.0.1:" << port << "/basic\n";
    }
    const std::string server0 = "http://127.0.0.1:" + port;
    platform::net::setPlainLoginAllowed(server0, true);
    const auto readDefaults = [&] {
        std::ifstream f(defaults);
        return std::string(std::istreambuf_iterator<char>(f), {});
    };
    for (int window = 0; window < 2; ++window) {
        SCOPED_TRACE(window);
        QWidget* w = help.setOpenDownload();
        ASSERT_NE(w, nullptr);
        windows.push_back(w);
        NQDownload* d = controllerOf(w);
        ASSERT_NE(d, nullptr);
        d->setDestinationDirectory(dest.path().string());
        ASSERT_TRUE(idle(d));
        EXPECT_EQ(velm4test::askServerCount(base(""), "authcount/basic/"), window + 1);
        EXPECT_EQ(appkit::stringValue(d->controls().newAUversionField), "1.2.0");
        EXPECT_EQ(readDefaults().find("secret"), std::string::npos) << readDefaults();
        EXPECT_NE(readDefaults().find("velm@127.0.0.1:" + port + "/basic"), std::string::npos) << readDefaults();
    }
    EXPECT_EQ(updateBaseAddress(), "http://velm@127.0.0.1:" + port + "/basic");
    platform::net::setPlainLoginAllowed(server0, false);
    EXPECT_TRUE(appkit::recordedAlerts().empty());
}

// A name the server gives in Latin-1 is saved under a valid UTF-8 name.
TEST_F(UpdateWindow, LatinOneNameIsSavedAsUtf8)
{
    NQDownload* d = openChecked("/attach/caf%E9.zip");
    ASSERT_NE(d, nullptr);
    d->downloadOrCancelQC();
    ASSERT_TRUE(idle(d));
    EXPECT_EQ(d->savedFilePath(), (dest.path() / "caf\xc3\xa9.zip").string());
    EXPECT_EQ(folderEntries(dest.path()), std::vector<std::string>{"caf\xc3\xa9.zip"});
}

TEST_F(UpdateWindow, ServerSuggestedNameStaysInsideTheFolder)
{
    NQDownload* d = openChecked("/attach/..%2F..%2Fescaped.zip");
    ASSERT_NE(d, nullptr);

    d->downloadOrCancelQC();
    ASSERT_TRUE(idle(d));
    EXPECT_EQ(d->savedFilePath(), (dest.path() / "escaped.zip").string());
    EXPECT_EQ(folderEntries(dest.path()), std::vector<std::string>{"escaped.zip"});
    EXPECT_FALSE(fs::exists(dest.path().parent_path() / "escaped.zip"));
    EXPECT_FALSE(fs::exists(dest.path().parent_path().parent_path() / "escaped.zip"));
}

// The address as a user sets it: a line in velmstudio.defaults.
TEST_F(UpdateWindow, AddressIsTheSettingInTheDefaultsFile)
{
    setUpdateBaseAddress("");
    const fs::path defaults = fs::path(qgetenv("XDG_CONFIG_HOME").toStdString()) / "VELM4" / "velmstudio.defaults";
    {
        std::ofstream f(defaults, std::ios::trunc);
        f << "[General]\nUpdateAddress=" << base("/public") << "\n";
    }
    QWidget* w = help.setOpenDownload();
    ASSERT_NE(w, nullptr);
    windows.push_back(w);
    NQDownload* d = controllerOf(w);
    ASSERT_NE(d, nullptr);
    d->setDestinationDirectory(dest.path().string());
    ASSERT_TRUE(idle(d));
    EXPECT_EQ(appkit::stringValue(d->controls().newAUversionField), "1.2.0");
    EXPECT_TRUE(appkit::recordedAlerts().empty());
}

// "Open archive after download" hands only a zip archive to the desktop.
TEST_F(UpdateWindow, OpenAfterDownloadOpensOnlyAZipArchive)
{
    root.write("VELM4qcf.zip", std::string("PK\x03\x04", 4) + std::string(64, 'z'));
    std::vector<std::string> opened;
    updateWindowLinks().openFile = [&](const std::string& path) {
        opened.push_back(path);
        return true;
    };
    NQDownload* d = open(base("/public"));
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(idle(d));

    d->downloadOrCancelQC(); // the box off: saved only
    ASSERT_TRUE(idle(d));
    EXPECT_TRUE(opened.empty());

    ASSERT_NE(d->controls().openButton, nullptr);
    d->controls().openButton->click();
    d->downloadOrCancelQC();
    ASSERT_TRUE(idle(d));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], d->savedFilePath());
    EXPECT_EQ(appkit::stringValue(d->controls().statusField),
              QString::fromStdString("Saved to " + d->savedFilePath() + " and opened."));

    // Bytes that are no zip archive, whatever their name: saved, never opened.
    d->downloadOrCancel();
    ASSERT_TRUE(idle(d));
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(dest.read("VELM4uf.zip"), root.read("VELM4uf.zip"));
    EXPECT_TRUE(appkit::stringValue(d->controls().statusField).endsWith("not opened: it is no zip archive."));
    root.write("VELM4AUCf.zip", std::string("PK\x03\x04", 4) + "[Desktop Entry]");
    setUpdateBaseAddress(base("/attach/evil.desktop"));
    d->downloadOrCancelAU();
    ASSERT_TRUE(idle(d));
    EXPECT_EQ(d->savedFilePath(), (dest.path() / "evil.desktop").string());
    EXPECT_EQ(opened.size(), 1u);
}

// "Decode encoded files" undoes a content encoding; off, the bytes are kept as sent.
TEST_F(UpdateWindow, DecodeBoxChoosesDecodedOrAsSent)
{
    NQDownload* d = openChecked("/gzip");
    ASSERT_NE(d, nullptr);

    d->downloadOrCancelQC();
    ASSERT_TRUE(idle(d));
    const std::string asSent = velm4test::TempDir::readFile(d->savedFilePath());
    ASSERT_GE(asSent.size(), 2u);
    EXPECT_EQ(asSent.substr(0, 2), "\x1f\x8b") << "the gzip stream as it came";

    ASSERT_NE(d->controls().decodeButton, nullptr);
    d->controls().decodeButton->click();
    d->downloadOrCancelQC();
    ASSERT_TRUE(idle(d));
    EXPECT_EQ(velm4test::TempDir::readFile(d->savedFilePath()), root.read("VELM4qcf.zip"));
    EXPECT_TRUE(appkit::recordedAlerts().empty());
}

TEST_F(UpdateWindow, EachOpeningChecksOnItsOwn)
{
    NQDownload* a = open(base("/public"));
    NQDownload* b = open(base("/public"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(a, b);
    ASSERT_TRUE(idle(a));
    ASSERT_TRUE(idle(b));
    EXPECT_EQ(appkit::stringValue(a->controls().newAUversionField), "1.2.0");
    EXPECT_EQ(appkit::stringValue(b->controls().newAUversionField), "1.2.0");
}

TEST_F(UpdateWindow, ClosingDuringADownloadStopsItCleanly)
{
    NQDownload* d = nullptr;
    ASSERT_NO_FATAL_FAILURE(startSlowDownload(d));

    QPointer<QWidget> w = d->window();
    d->closeXWindow(); // the window and its controller go away
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 60000));
    EXPECT_TRUE(folderEntries(dest.path()).empty());
    EXPECT_EQ(timerPause, 0);
}

} // namespace

// As the bundle links it: the running version is the transport panel's
// version text ("4.9.3" before one is sent), and moving the window puts its
// frame where timed saving captures.
TEST_F(UpdateWindow, BundleLinksShowTheVersionTextAndKeepTheFrame)
{
    updateWindowLinks() = {};
    wireUpdateWindowLinks();
    auto& texts = TransportPanelTexts::sharedTransportPanelTexts();
    texts.sendText(HeaderItem::VELMversion, "");
    NQDownload* d = open("");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(appkit::stringValue(d->controls().VELM4versionField), "4.9.3");
    EXPECT_EQ(TimerPause.load(), 1);

    d->window()->move(140, 90);
    (void)QTest::qWaitFor([&] { return static_cast<int>(selectSizeR().x) == d->window()->frameGeometry().x(); }, 60000);
    ASSERT_EQ(static_cast<int>(selectSizeR().x), d->window()->frameGeometry().x());
    EXPECT_EQ(static_cast<int>(selectSizeR().width), d->window()->frameGeometry().width());

    texts.sendText(HeaderItem::VELMversion, "4.9.7");
    NQDownload* again = open("");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(appkit::stringValue(again->controls().VELM4versionField), "4.9.7");
    texts.sendText(HeaderItem::VELMversion, "");
}
