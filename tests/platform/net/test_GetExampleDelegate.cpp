#include "NQSerialFFT/GetExampleDelegate.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "NQSerialFFT/NQSerialPort.h"
#include "engine/Decoders.h"
#include "tests/servers/ServerCounters.h"
#include "tests/servers/HttpSiteTest.h"

using namespace studio;
using namespace std::chrono_literals;
using velm4test::ServerProcess;
using velm4test::TempDir;

namespace {

// An old data file of n samples per channel: CH1 raw value a, CH2 raw value
// b, with a dropout (byte 0) at CH1 sample 10.
std::string oldFile(int n, int a, int b) {
    std::string s(4096, 'h');
    for (int i = 0; i < n; ++i) s += static_cast<char>(i == 10 ? 0 : engine::bitRev8MK(a));
    for (int i = 0; i < n; ++i) s += static_cast<char>(engine::bitRev8MK(b));
    return s;
}

class AuthFetch : public velm4test::HttpSiteTest {
protected:
    static void SetUpTestSuite() {
        velm4test::usePrivateRuntimeDir();
        startSite({{"old.dat", oldFile(1000, 10, 20)},
                   {"big.dat", oldFile(500000, 30, 40)},
                   {"short.dat", std::string(4096, 'h')}});
    }
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(HttpSiteTest::SetUp());
        Authentication::removeAllAuthentications();
        store().initMalloc(432000);
        store().recCleare();
        d = std::make_unique<GetExampleDelegate>();
        d->showAuthPanelHook = [this] { ++panels; };
        d->statusHook = [this] {
            std::lock_guard<std::mutex> lock(statusMutex);
            statuses.push_back(d->statusText());
        };
    }
    // Fetches and waits, answering the panel at most once with user/password.
    void fetchAndWait(const std::string& url, const char* user = nullptr, const char* password = nullptr) {
        int seen = panels.load();
        d->urlTextField = url;
        d->fetchUrl();
        ASSERT_TRUE(d->waitIdle(20s));
        if (user && panels.load() > seen) {
            d->answerAuthPanel(user, password);
            ASSERT_TRUE(d->waitIdle(20s));
        }
    }
    static NQSerialPort& store() { return NQSerialPort::sharedNQSerialPort(); }
    std::string base() { return server->base("http"); }
    int serverCount(const std::string& what) { return velm4test::askServerCount(base(), what); }

    std::unique_ptr<GetExampleDelegate> d;
    std::atomic<int> panels{0};
    std::mutex statusMutex;
    std::vector<std::string> statuses;
};

void expectOldFileLoaded(NQSerialPort& s) {
    EXPECT_EQ(maxploop.load(), 1000);
    EXPECT_EQ(s.getIntFromBuffer(1, 1), 10 * 4 - 512);
    EXPECT_EQ(s.getIntFromBuffer(1, 11), -512); // no dropout repair on this path
    EXPECT_EQ(s.getIntFromBuffer(1, 1000), 10 * 4 - 512);
    EXPECT_EQ(s.getIntFromBuffer(2, 0), 20 * 4 - 512);
    EXPECT_EQ(s.getIntFromBuffer(2, 999), 20 * 4 - 512);
}

// A text without a scheme is fetched with "http://" in front.
TEST_F(AuthFetch, PublicFileLoadsAndASchemeLessTextGoesOverHttp) {
    fetchAndWait(base() + "/public/old.dat");
    EXPECT_EQ(d->statusText(), "Fetch is complete.");
    EXPECT_EQ(panels.load(), 0);
    EXPECT_EQ(sysmaxAX.load(), 4096 + 2000);
    expectOldFileLoaded(store());

    store().initMalloc(432000);
    const std::string hostPort = "127.0.0.1:" + std::to_string(server->port());
    fetchAndWait(hostPort + "/public/old.dat");
    EXPECT_EQ(d->statusText(), "Fetch is complete.");
    expectOldFileLoaded(store());

}

TEST_F(AuthFetch, EmptyTextAsksForAURL) {
    for (const char* text : {"", "http://"}) {
        d->urlTextField = text;
        d->fetchUrl();
        EXPECT_EQ(d->statusText(), "Enter a valid URL.");
    }
}

TEST_F(AuthFetch, ChallengeShowsThePanelAndTheAnswerFetchesAgain) {
    for (const char* scheme : {"basic", "digest"}) {
        SCOPED_TRACE(scheme);
        Authentication::removeAllAuthentications();
        store().initMalloc(432000);
        panels = 0;
        std::string url = base() + "/" + scheme + "/old.dat";
        // Basic over plain http would show the password on the way: only to
        // a server the user allowed. Digest sends no password.
        bool basic = std::string(scheme) == "basic";
        d->urlTextField = url;
        d->setPlainHTTP(basic ? 1 : 0);
        fetchAndWait(url);
        ASSERT_EQ(panels.load(), 1);
        auto panel = d->authPanel();
        EXPECT_TRUE(panel.visible);
        EXPECT_EQ(panel.authPrompt, "Connect to 127.0.0.1 as");
        EXPECT_EQ(panel.realmPrompt, "Realm");
        EXPECT_EQ(panel.authRealm, "velm test");
        EXPECT_FALSE(panel.domainFieldVisible);
        EXPECT_EQ(panel.insecureWarning, basic);
        EXPECT_EQ(panel.warningText, basic ? kInsecureBasicWarning : "");
        EXPECT_EQ(maxploop.load(), 432000); // the refusal page is not decoded

        d->answerAuthPanel("velm", "secret");
        ASSERT_TRUE(d->waitIdle(20s));
        EXPECT_FALSE(d->authPanel().visible);
        expectOldFileLoaded(store());

        // Same protection space: the kept credentials go with the first request.
        store().initMalloc(432000);
        fetchAndWait(url);
        EXPECT_EQ(panels.load(), 1);
        expectOldFileLoaded(store());
        EXPECT_EQ(Authentication::credentialCount(), 1u);
        d->setPlainHTTP(0);
    }
}

// No Authorization header reaches a plain-http server unless the user allowed
// that server: not from the panel, not from kept credentials.
TEST_F(AuthFetch, BasicPasswordGoesOverPlainHttpOnlyToAnAllowedServer) {
    const std::string url = base() + "/basic/old.dat";
    // The site serves the whole suite: count from what earlier tests sent.
    const int before = serverCount("authcount/basic/");
    d->urlTextField = url;
    d->setPlainHTTP(0);
    EXPECT_FALSE(d->plainHTTP());
    fetchAndWait(url, "velm", "secret");
    EXPECT_EQ(panels.load(), 0);
    EXPECT_EQ(d->statusText(), kPlainPasswordRefused);
    EXPECT_EQ(maxploop.load(), 432000);
    EXPECT_EQ(serverCount("authcount/basic/"), before);

    d->setPlainHTTP(1);
    EXPECT_TRUE(d->plainHTTP());
    fetchAndWait(url, "velm", "secret");
    expectOldFileLoaded(store());
    const int sent = serverCount("authcount/basic/");
    EXPECT_GE(sent, before + 1);

    // Taking the leave back stops the kept credentials too.
    d->setPlainHTTP(0);
    store().initMalloc(432000);
    fetchAndWait(url);
    EXPECT_EQ(d->statusText(), kPlainPasswordRefused);
    EXPECT_EQ(maxploop.load(), 432000);
    EXPECT_EQ(serverCount("authcount/basic/"), sent);
    // Another server is not covered by the leave given for this one.
    d->urlTextField = "http://localhost:" + std::to_string(server->port()) + "/basic/old.dat";
    d->setPlainHTTP(1);
    d->urlTextField = url;
    EXPECT_FALSE(d->plainHTTP());
    d->urlTextField = "http://localhost:" + std::to_string(server->port()) + "/x";
    d->setPlainHTTP(0);
}

// A user and password written in the typed address follow the rule of typed
// ones: curl would send them as Basic in clear at the first request. Typed
// without a scheme the address is the same http one, and so is the server
// the box allows. The status says when the password stayed home.
TEST_F(AuthFetch, PasswordWrittenInTheAddressFollowsTheSameRule) {
    const std::string hostPort = "127.0.0.1:" + std::to_string(server->port());
    struct Case {
        const char* path;
        bool allowed;
        bool sent;
        bool loaded;
        std::string status;
    } cases[] = {
        {"/basic/old.dat", false, false, false, kPlainPasswordRefused},
        {"/public/old.dat", false, false, true, std::string("Fetch is complete. ") + kAddressPasswordNotSent},
        {"/basic/old.dat", true, true, true, "Fetch is complete."},
    };
    for (const char* scheme : {"http://", ""}) {
        for (const auto& k : cases) {
            const std::string url = scheme + ("velm:secret@" + hostPort) + k.path;
            SCOPED_TRACE(url + (k.allowed ? " allowed" : ""));
            store().initMalloc(432000);
            const int before = serverCount("authcount/");
            d->urlTextField = url;
            d->setPlainHTTP(k.allowed ? 1 : 0);
            EXPECT_EQ(d->plainHTTP(), k.allowed);
            fetchAndWait(url);
            EXPECT_EQ(d->statusText(), k.status);
            EXPECT_EQ(serverCount("authcount/"), before + (k.sent ? 1 : 0));
            if (k.loaded)
                expectOldFileLoaded(store());
            else
                EXPECT_EQ(maxploop.load(), 432000);
            EXPECT_EQ(panels.load(), 0);
            d->setPlainHTTP(0);
        }
    }
    std::lock_guard<std::mutex> lock(statusMutex);
    for (const auto& s : statuses) EXPECT_EQ(s.find("secret"), std::string::npos) << s;
}

TEST_F(AuthFetch, WrongPasswordIsDroppedAndAskedAgain) {
    std::string url = base() + "/digest/old.dat";
    fetchAndWait(url, "velm", "wrong");
    EXPECT_EQ(panels.load(), 2);
    EXPECT_TRUE(d->authPanel().visible);
    EXPECT_EQ(maxploop.load(), 432000);
    EXPECT_EQ(Authentication::credentialCount(), 1u);
    d->answerAuthPanel("velm", "secret");
    ASSERT_TRUE(d->waitIdle(20s));
    expectOldFileLoaded(store());
}

TEST_F(AuthFetch, BodiesWithoutSamplesOrErrorsLeaveTheStore) {
    store().putIntToBuffer(1, 5, 77);
    // A failure names the address tried, and the transport's reason when
    // there is one.
    struct Case {
        const char* path;
        const char* status;
        bool reason;
    } cases[] = {
        {"/public/short.dat", "Fetch is complete.", false},
        {"/public/none.dat", "Error occurred (3, 404).", false},
        {"/status/500", "Error occurred (3, 500).", false},
        {"/hangup/old.dat", "Error occurred (1, 18).", true}, // hung up half way through the body
        // short of a length past any count: as partial as any other
        {"/announce/9223372036854775808/old.dat", "Error occurred (1, 18).", true},
        {"/announce/18446744073709551617/old.dat", "Error occurred (1, 18).", true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.path);
        fetchAndWait(base() + k.path);
        std::string expected = k.status;
        if (expected.rfind("Error", 0) == 0) expected += " Tried " + base() + k.path + (k.reason ? ": " : ".");
        EXPECT_EQ(d->statusText().rfind(expected, 0), 0u) << d->statusText();
        EXPECT_EQ(maxploop.load(), 432000);
        EXPECT_EQ(store().getIntFromBuffer(1, 5), 77);
    }
    fetchAndWait("velm:secret@127.0.0.1:1/x.dat");
    EXPECT_EQ(d->statusText().rfind("Error occurred (1, 7). Tried http://127.0.0.1:1/x.dat: ", 0), 0u)
        << d->statusText();
}

// A body that goes on past what the staging holds (endless here) is read up
// to the staging's end, then stopped, said and decoded as far as it came.
TEST_F(AuthFetch, ABodyPastTheStagingStopsThere) {
    testing::internal::CaptureStdout();
    fetchAndWait(base() + "/endless/200");
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(d->statusText(), "The file is larger than the 1076480 bytes a fetch can hold: only its first 1076480 "
                               "bytes were read.");
    EXPECT_EQ(sysmaxAX.load(), kStagingEntries);
    EXPECT_EQ(maxploop.load(), (kStagingEntries - 4096) / 2);
    EXPECT_LE(std::count(printed.begin(), printed.end(), '\n'), kStagingEntries / 1024) << "a line per byte or so";
}

TEST_F(AuthFetch, LargeFileGrowsTheStore) {
    store().initMalloc(1000);
    fetchAndWait(base() + "/public/big.dat");
    EXPECT_EQ(maxploop.load(), 500000);
    EXPECT_GE(store().bufferEntries(1), 502000);
    EXPECT_EQ(store().getIntFromBuffer(1, 500000), 30 * 4 - 512);
    EXPECT_EQ(store().getIntFromBuffer(2, 499999), 40 * 4 - 512);
}

// An https server whose certificate fails the check: the address is not
// tried again in clear, and the error names the one tried.
TEST(AuthFetchTls, UntrustedCertificateGetsNoSecondTryOverHttp) {
    velm4test::clearProxyEnvironment();
    TempDir root, certs;
    root.write("old.dat", oldFile(1000, 10, 20));
    ServerProcess server("http_server.py", {"--root", root.path().string(), "--tls-dir", certs.path().string()});
    ASSERT_TRUE(server.running());
    NQSerialPort::sharedNQSerialPort().initMalloc(432000);
    GetExampleDelegate d;
    d.urlTextField = server.base("https") + "/public/old.dat";
    d.fetchUrl();
    ASSERT_TRUE(d.waitIdle(20s));
    EXPECT_EQ(d.statusText().rfind("Error occurred (1, 60). Tried " + d.urlTextField + ": ", 0), 0u)
        << d.statusText();
    EXPECT_EQ(maxploop.load(), 432000);
}

TEST(AuthenticationSpace, ChallengesAndProtectionSpaces) {
    Authentication::removeAllAuthentications();
    EXPECT_EQ(Authentication::initWithHTTPResponse("http://h/a", {"Negotiate"}), nullptr);
    auto digest = Authentication::initWithHTTPResponse(
        "http://h:8080/dir/f.dat", {"Basic realm=\"b\"", "Digest realm=\"d, x\", qop=\"auth\", nonce=\"n\""});
    ASSERT_NE(digest, nullptr);
    EXPECT_EQ(digest->scheme(), platform::net::AuthScheme::Digest);
    EXPECT_EQ(digest->realm(), "d, x");
    EXPECT_TRUE(digest->requiresPrompt());
    platform::net::HttpRequest rq;
    EXPECT_FALSE(digest->applyCredentialsToRequest(rq));
    digest->setUsername("u");
    digest->setPassword("p");
    EXPECT_FALSE(digest->requiresPrompt());
    ASSERT_TRUE(digest->applyCredentialsToRequest(rq));
    EXPECT_EQ(rq.auth, platform::net::AuthScheme::Digest);
    Authentication::addAuthentication(digest);
    EXPECT_EQ(Authentication::findAuthenticationForRequest("http://H:8080/dir/other.dat"), digest);
    EXPECT_EQ(Authentication::findAuthenticationForRequest("http://h:8080/elsewhere/f.dat"), nullptr);
    EXPECT_EQ(Authentication::findAuthenticationForRequest("http://h/dir/f.dat"), nullptr);
    EXPECT_EQ(Authentication::findAuthenticationForRequest("https://h:8080/dir/f.dat"), nullptr);
    digest->invalidate();
    EXPECT_EQ(Authentication::findAuthenticationForRequest("http://h:8080/dir/f.dat"), nullptr);
    EXPECT_EQ(Authentication::credentialCount(), 0u);
}

} // namespace
