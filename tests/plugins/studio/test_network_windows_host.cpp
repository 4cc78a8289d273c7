// The download window and the "Fetch Brain Data" window of velmstudio in
// velmhost, opened from the Recorder menu and operated with --control
// against the loopback HTTP server: a save through a proxy with an extra
// request header (the server echoes what it was sent into the saved file), a
// test of the connection with each engine, and a fetch of a protected old
// data file answered in the authentication panel.
#include "../../support/HostOnDevice.h"
#include "tests/servers/ServerProcess.h"

#include "tests/support/OldDataFile.h"
#include "platform/net/Transfer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <sys/stat.h>

#include <string>

namespace {

using velm4test::ServerProcess;
using velm4test::TempDir;

constexpr int kSamples = 1000;

using velm4test::oldDataFile;

class NetworkWindowsHost : public velmtest::HostOnDevice {
protected:
    NetworkWindowsHost() : HostOnDevice({"libvelmstudio.so"}) {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HostOnDevice::SetUp());
        site_.write("old.dat", oldDataFile(kSamples, 10, 20));
        server_ = std::make_unique<ServerProcess>("http_server.py", std::vector<std::string>{"--root", site_.path().string()});
        ASSERT_TRUE(server_->running());
        // The run's private folder, where a save lands; no proxy of the environment.
        runtime_ = dir_.filePath("run");
        ASSERT_TRUE(QDir().mkpath(runtime_));
        ASSERT_EQ(chmod(runtime_.toLocal8Bit().constData(), 0700), 0);
        env_.insert("XDG_RUNTIME_DIR", runtime_);
        for (const char* v : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            env_.remove(QString::fromLatin1(v));
        // velmhost starts an X server of its own: a cell editor closes when its
        // window loses the keyboard focus, and on a display shared with other
        // tests any of their windows can take it between two typed keys.
        for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env_.remove(QString::fromLatin1(v));
    }

    QString base() const { return QString::fromStdString(server_->base("http")); }
    QString port() const { return QString::number(server_->port()); }
    QString saved(const QString& name) const { return runtime_ + "/VELM4/" + name; }

    // The loopback server's answer to a path (its request counters).
    std::string ask(const std::string& path) const
    {
        platform::net::HttpRequest rq;
        rq.url = server_->base("http") + path;
        rq.proxy.mode = platform::net::Proxy::Mode::None;
        auto body = std::make_shared<std::string>();
        platform::net::TransferEvents ev;
        ev.onData = [body](const char* d, size_t n) {
            body->append(d, n);
            return true;
        };
        auto t = platform::net::startHttp(rq, ev);
        EXPECT_TRUE(t && t->wait(std::chrono::seconds(30)));
        return *body;
    }

    // velmstudio without a device, the window of menuItem opened at 0.3 s,
    // these controls operated (or menu items, given as "menu:Menu/Item@S"),
    // the windows shot at the end into shots().
    QString run(const QString& menuItem, const QStringList& controls, double seconds)
    {
        QStringList args = bundleArgs(velmtest::kComposition) + deviceArgs(seconds);
        args << "--menu" << menuItem + "@0.3" << "--window-snapshots" << shots();
        for (const QString& c : controls) {
            if (c.startsWith(QLatin1String("menu:")))
                args << "--menu" << c.mid(5);
            else
                args << "--control" << c;
        }
        const velmtest::HostRun r = runHost(args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        // A control that found no window or no control says so here.
        EXPECT_FALSE(r.err.contains("--control")) << r.err.toStdString();
        return QString::fromUtf8(r.out);
    }
    QString shots() const { return dir_.filePath("shots"); }

    TempDir site_;
    std::unique_ptr<ServerProcess> server_;
    QString runtime_;
};

// Controls that add the header "X-Velm-Test: brainwaves" in the table of the
// download window, typed into its cells as a user does, from time t on.
QStringList extraHeader(double t)
{
    const QString w = QStringLiteral("Download Brain Data/");
    QStringList steps{"addHeaderButton",   "headerTable=Header",    "headerTable=key:F2",
                      "headerEditor=X-Velm-Test", "headerEditor=key:Return", "headerTable=key:Right",
                      "headerTable=key:F2",  "headerEditor=brainwaves", "headerEditor=key:Return"};
    QStringList out;
    for (const QString& s : steps) {
        out << w + s + "@" + QString::number(t);
        t += 0.15;
    }
    return out;
}

} // namespace

// The save goes to the proxy, which the server answers for the path it was
// asked for (the echo of the request); the address's own host does not exist.
TEST_F(NetworkWindowsHost, DownloadWindowSavesThroughTheProxyWithTheExtraHeader)
{
    const QString w = QStringLiteral("Download Brain Data/");
    QStringList controls{w + "urlTextField=http://brain.invalid/echo@0.8",
                         w + "proxyRadio=HTTP Proxy@0.9",
                         w + "hostField=127.0.0.1@1.0",
                         w + "portField=" + port() + "@1.1",
                         w + "userField=velm@1.2",
                         w + "passwordField=secret@1.3",
                         w + "plainHTTPProxy=1@1.4"};
    controls << extraHeader(1.6) << w + "saveVELM4@3.2";
    const QString out = run("Recorder/Download Brain Data...", controls, 5.0);

    EXPECT_TRUE(QFile::exists(shots() + "/Download Brain Data.png"));
    QFile file(saved("echo"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << out.toStdString();
    const QString sent = QString::fromLatin1(file.readAll());
    // The request line names the whole address, as one sent to a proxy does.
    EXPECT_TRUE(sent.startsWith("GET http://brain.invalid/echo\n")) << sent.toStdString();
    EXPECT_TRUE(sent.contains("Proxy-Authorization: Basic dmVsbTpzZWNyZXQ=\n")) << sent.toStdString(); // velm:secret
    EXPECT_TRUE(sent.contains("X-Velm-Test: brainwaves\n")) << sent.toStdString();
    EXPECT_TRUE(out.contains("http://brain.invalid/echo: download complete")) << out.toStdString();
}

// Without "Allow plain HTTP" for the proxy its password stays home; the
// download still goes through the proxy, and the log says why.
TEST_F(NetworkWindowsHost, DownloadWindowKeepsTheProxyPasswordFromAProxyNotAllowedPlainHTTP)
{
    const QString w = QStringLiteral("Download Brain Data/");
    const QString out = run("Recorder/Download Brain Data...",
                            {w + "urlTextField=http://brain.invalid/echo@0.8", w + "proxyRadio=HTTP Proxy@0.9",
                             w + "hostField=127.0.0.1@1.0", w + "portField=" + port() + "@1.1",
                             w + "userField=velm@1.2", w + "passwordField=secret@1.3", w + "saveVELM4@1.6"},
                            4.0);
    QFile file(saved("echo"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << out.toStdString();
    const QString sent = QString::fromLatin1(file.readAll());
    EXPECT_TRUE(sent.startsWith("GET http://brain.invalid/echo\n")) << sent.toStdString();
    EXPECT_FALSE(sent.contains("Proxy-Authorization")) << sent.toStdString();
    EXPECT_TRUE(out.contains("The proxy password was not sent")) << out.toStdString();
}

// Save with no proxy: the old data file lands in the private folder and is
// loaded into the store.
TEST_F(NetworkWindowsHost, DownloadWindowSavesAnOldDataFileAndLoadsIt)
{
    const QString w = QStringLiteral("Download Brain Data/");
    const QString out = run("Recorder/Download Brain Data...",
                            {w + "urlTextField=" + base() + "/public/old.dat@0.8", w + "saveVELM4@1.0"}, 3.5);
    QFile file(saved("old.dat"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << out.toStdString();
    EXPECT_EQ(file.readAll().toStdString(), oldDataFile(kSamples, 10, 20));
    EXPECT_TRUE(out.contains("read 6096 bytes; wrote 6096 bytes")) << out.toStdString();
    EXPECT_TRUE(out.contains("fileName=" + saved("old.dat"))) << out.toStdString();
}

// "Test" reads the file with the chosen engine and keeps nothing.
TEST_F(NetworkWindowsHost, DownloadWindowTestsTheConnectionWithEachEngine)
{
    struct Case {
        const char* engine;
        const char* logged; // the engine's last status line
    };
    for (const Case& c : {Case{"CFStream", "/public/old.dat: read 6096 bytes"},
                          Case{"URLAccess", "/public/old.dat: Finished loading"}}) {
        SCOPED_TRACE(c.engine);
        const std::string before = ask("/count/public/old.dat");
        const QString w = QStringLiteral("Download Brain Data/");
        const QString out = run("Recorder/Download Brain Data...",
                                {w + "urlTextField=" + base() + "/public/old.dat@0.8",
                                 w + "sourceRadio=" + c.engine + "@0.9", w + "goButton@1.0"},
                                3.0);
        EXPECT_TRUE(out.contains(base() + c.logged)) << out.toStdString();
        EXPECT_EQ(std::stoi(ask("/count/public/old.dat")), std::stoi(before) + 1);
        EXPECT_FALSE(QFile::exists(saved("old.dat")));
    }
}

// The protected file answers 401; the panel's name and password fetch it
// again with Basic authentication, allowed over plain http for this server,
// and the body lands in the store.
TEST_F(NetworkWindowsHost, FetchWindowFetchesAProtectedFileWithThePanelsCredentials)
{
    const QString w = QStringLiteral("Fetch Brain Data/");
    const QString a = QStringLiteral("Authentication/");
    const QString out = run("Recorder/Fetch Brain Data...",
                            {w + "urlTextField=" + base() + "/basic/old.dat@0.8", w + "plainHTTP=1@1.0",
                             w + "fetchButton@1.2", a + "authName=velm@3.0", a + "authPass=secret@3.2",
                             a + "okButton@3.4"},
                            6.0);
    EXPECT_TRUE(QFile::exists(shots() + "/Fetch Brain Data.png"));
    EXPECT_EQ(ask("/authcount/basic"), "1");
    EXPECT_EQ(ask("/count/basic"), "2"); // the challenge, then the answer
    // The last body staged and decoded is the file's.
    const QRegularExpression staged(QStringLiteral("^RecPointer= (\\d+)$"), QRegularExpression::MultilineOption);
    QString last;
    for (auto it = staged.globalMatch(out); it.hasNext();)
        last = it.next().captured(1);
    EXPECT_EQ(last, QString::number(4096 + 2 * kSamples)) << out.toStdString();
}

// A password written in the address of the fetch and download windows: the
// fetch to a server allowed plain http logs in with it at once (no panel),
// the download window's fetch, not allowed, withholds it; neither run prints
// it anywhere.
TEST_F(NetworkWindowsHost, PasswordInTheAddressIsUsedButNeverPrinted)
{
    const QString address = "http://velm:secret@127.0.0.1:" + port() + "/basic/old.dat";
    const QString fetched = run("Recorder/Fetch Brain Data...",
                                {"Fetch Brain Data/urlTextField=" + address + "@0.8",
                                 "Fetch Brain Data/plainHTTP=1@1.0", "Fetch Brain Data/fetchButton@1.2"},
                                4.0);
    EXPECT_EQ(ask("/authcount/basic"), "1");
    EXPECT_EQ(ask("/count/basic"), "1"); // no challenge: the password went with the request
    EXPECT_FALSE(fetched.contains("secret")) << fetched.toStdString();
    const QString w = QStringLiteral("Download Brain Data/");
    const QString downloaded =
        run("Recorder/Download Brain Data...", {w + "urlTextField=" + address + "@0.8", w + "goButton@1.0"}, 3.0);
    EXPECT_EQ(ask("/count/basic"), "2");
    EXPECT_EQ(ask("/authcount/basic"), "1");
    EXPECT_FALSE(downloaded.contains("secret")) << downloaded.toStdString();
    EXPECT_TRUE(downloaded.contains("http://127.0.0.1:" + port() + "/basic/old.dat")) << downloaded.toStdString();
}

// "Use URL cache" on the download window's loader: two tests of the same
// address ask the server once; without the box, twice.
TEST_F(NetworkWindowsHost, UrlCacheAnswersTheSecondTestFromTheFirst)
{
    const QString w = QStringLiteral("Download Brain Data/");
    for (const auto& [cache, requests] : {std::pair{1, 1}, std::pair{0, 2}}) {
        SCOPED_TRACE(cache);
        const int before = std::stoi(ask("/count/public/old.dat"));
        const QString out = run("Recorder/Download Brain Data...",
                                {w + "urlTextField=" + base() + "/public/old.dat@0.8", w + "sourceRadio=URLAccess@1.0",
                                 w + "cacheCheckbox=" + QString::number(cache) + "@1.1", w + "goButton@1.3",
                                 w + "goButton@2.8"},
                                4.5);
        EXPECT_EQ(std::stoi(ask("/count/public/old.dat")), before + requests);
        EXPECT_EQ(out.count("Finished loading"), 2) << out.toStdString();
        EXPECT_EQ(out.contains("from the URL cache"), cache == 1) << out.toStdString();
        EXPECT_TRUE(QFile::exists(shots() + "/Download Brain Data.png"));
    }
}

// The relay's password in a run without a keyring (no session bus, so no
// Secret Service): the first run says it lasts only while the program runs
// and logs in with it; the next run, its preferences loaded, says none is
// known and fetches with no Authorization, never with an empty password.
TEST_F(NetworkWindowsHost, RelayPasswordWithoutAKeyringLastsOneRunAndIsNeverSentEmpty)
{
    site_.write("VELM4up.txt", std::string(2200, '\0'));
    // A bus that is not there: with none named, the display would get one
    // started, which leaves its socket in /tmp.
    env_.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir_.filePath("no-bus"));
    env_.insert("HOME", dir_.filePath("home"));
    env_.insert("XDG_CONFIG_HOME", dir_.filePath("home/config"));
    env_.insert("XDG_DATA_HOME", dir_.filePath("home/data"));
    const QString p = QStringLiteral("Control Panel/");
    const QString save = QStringLiteral("Are you sure to save a preference file as current setup ?/OK");
    const QString load = QStringLiteral("Are you sure to load a preference file for current setup ?/OK");
    const QString first =
        run("Window/Preferences/Control Panel",
            {p + "multipleNibTabView=Internet@0.8", p + "DownloadHTTPaddress=http://velm:secret@127.0.0.1:" + port() +
             "/basic/@1.0", p + "plainHTTP=1@1.2", p + "setDownLoadStart=1@1.4", "menu:Window/Preferences/Save Preferences@2.5",
             save + "@3.0"},
            4.0);
    EXPECT_TRUE(first.contains("is kept only while the program runs")) << first.toStdString();
    EXPECT_FALSE(first.contains("secret")) << first.toStdString();
    ASSERT_TRUE(first.contains("Preferences saved: ")) << first.toStdString();
    const int asked = std::stoi(ask("/count/basic/"));
    EXPECT_GE(asked, 1);
    EXPECT_EQ(std::stoi(ask("/authcount/basic/")), asked);

    // The load shows the saved preferences window in the PreSet strip its
    // menu item opened, which becomes the one full "Preferences" window.
    const QString q = QStringLiteral("Preferences/");
    const QString next = run("Window/Preferences/Load Preferences",
                             {load + "@0.8", q + "multipleNibTabView=Internet@1.6", q + "plainHTTP=1@1.8",
                              q + "setDownLoadStart=1@2.0"},
                             4.0);
    ASSERT_TRUE(next.contains("Preferences loaded: ")) << next.toStdString();
    EXPECT_TRUE(next.contains("No password is known for velm")) << next.toStdString();
    EXPECT_GT(std::stoi(ask("/count/basic/")), asked);
    EXPECT_EQ(std::stoi(ask("/authcount/basic/")), asked) << "the next run sent an Authorization header";
    EXPECT_TRUE(QFile::exists(shots() + "/Preferences.png"));
}
