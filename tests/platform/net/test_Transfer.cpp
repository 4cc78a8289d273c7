#include "platform/net/Transfer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <mutex>
#include <thread>

#include "platform/net/PasswordStore.h"
#include "tests/servers/HttpSiteTest.h"
#include "tests/servers/ServerCounters.h"

using namespace platform::net;
using namespace std::chrono_literals;
using velm4test::ServerProcess;
using velm4test::TempDir;

namespace {

struct Collected {
    std::mutex mutex;
    std::string body;
    long startStatus = -1;
    int64_t startSize = -2;
    std::vector<std::pair<int64_t, int64_t>> progress;
    int doneCalls = 0;
};

TransferEvents collecting(Collected& c) {
    TransferEvents ev;
    ev.onStart = [&c](long status, int64_t size) {
        std::lock_guard<std::mutex> l(c.mutex);
        c.startStatus = status;
        c.startSize = size;
    };
    ev.onData = [&c](const char* d, size_t n) {
        std::lock_guard<std::mutex> l(c.mutex);
        c.body.append(d, n);
        return true;
    };
    ev.onProgress = [&c](int64_t now, int64_t total) {
        std::lock_guard<std::mutex> l(c.mutex);
        c.progress.emplace_back(now, total);
    };
    ev.onDone = [&c](const TransferResult&) {
        std::lock_guard<std::mutex> l(c.mutex);
        ++c.doneCalls;
    };
    return ev;
}

// Events that upload payload, which must outlive the transfer.
TransferEvents uploading(const std::string& payload) {
    TransferEvents ev;
    ev.onRead = [&payload, offset = std::make_shared<size_t>(0)](char* buf, size_t max) {
        size_t n = std::min(max, payload.size() - *offset);
        std::memcpy(buf, payload.data() + *offset, n);
        *offset += n;
        return static_cast<long>(n);
    };
    return ev;
}

class HttpTransfer : public velm4test::HttpSiteTest {
protected:
    static void SetUpTestSuite() {
        startSite({{"data.bin", std::string("\x01\x02\x00\xff", 4) + std::string(5000, 'q')},
                   {"zeros.bin", std::string(20 << 20, '\0')}});
    }

    TransferResult run(HttpRequest rq, Collected& c) {
        if (rq.proxy.mode == Proxy::Mode::System) rq.proxy.mode = Proxy::Mode::None;
        auto t = startHttp(std::move(rq), collecting(c));
        EXPECT_TRUE(t->wait(20s));
        return t->result();
    }
    std::string url(const std::string& path) { return server->base("http") + path; }
    std::string fileBytes() { return root->read("data.bin"); }

};

struct AuthCase {
    const char* name;
    const char* path;
    AuthScheme scheme;
    const char* user;
    const char* password;
    long status;
    bool bodyIsFile;
};

TEST_F(HttpTransfer, StatusAndBodyByAuthentication) {
    const AuthCase cases[] = {
        {"public", "/public/data.bin", AuthScheme::None, "", "", 200, true},
        {"basic ok", "/basic/data.bin", AuthScheme::Basic, "velm", "secret", 200, true},
        {"basic wrong password", "/basic/data.bin", AuthScheme::Basic, "velm", "nope", 401, false},
        {"basic no credentials", "/basic/data.bin", AuthScheme::None, "", "", 401, false},
        {"digest ok", "/digest/data.bin", AuthScheme::Digest, "velm", "secret", 200, true},
        {"digest via any", "/digest/data.bin", AuthScheme::Any, "velm", "secret", 200, true},
        {"digest wrong user", "/digest/data.bin", AuthScheme::Digest, "other", "secret", 401, false},
        {"missing file", "/public/none.bin", AuthScheme::None, "", "", 404, false},
        {"server error", "/status/503", AuthScheme::None, "", "", 503, false},
        {"redirect followed", "/redirect/data.bin", AuthScheme::None, "", "", 200, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        HttpRequest rq;
        rq.url = url(k.path);
        rq.auth = k.scheme;
        rq.credentials = {k.user, k.password, ""};
        Collected c;
        auto r = run(rq, c);
        EXPECT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.status, k.status);
        EXPECT_EQ(c.doneCalls, 1);
        if (k.bodyIsFile) {
            EXPECT_EQ(c.body, fileBytes());
            EXPECT_EQ(c.startStatus, 200);
            EXPECT_EQ(c.startSize, static_cast<int64_t>(fileBytes().size()));
        }
        if (k.status == 401) {
            EXPECT_FALSE(r.header("www-authenticate").empty());
        }
    }
}

// curl sends a URL's user part as Basic at the first request: over plain http
// it goes only to a server the user allowed, never to the others.
TEST_F(HttpTransfer, PasswordInTheUrlGoesOverPlainHttpOnlyWhenAllowed) {
    const std::string withUser = "http://velm:s%65cret@127.0.0.1:" + std::to_string(server->port());
    struct Case {
        const char* name;
        bool allowed;
        long status;
        bool withheld;
    } cases[] = {{"not allowed", false, 401, true}, {"allowed", true, 200, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        setPlainLoginAllowed(server->base("http"), k.allowed);
        const int before = velm4test::askServerCount(server->base("http"), "authcount/basic/");
        HttpRequest rq;
        rq.url = withUser + "/basic/data.bin";
        Collected c;
        auto r = run(rq, c);
        setPlainLoginAllowed(server->base("http"), false);
        EXPECT_EQ(r.status, k.status);
        EXPECT_EQ(r.credentialsWithheld, k.withheld);
        EXPECT_EQ(velm4test::askServerCount(server->base("http"), "authcount/basic/"), before + (k.allowed ? 1 : 0));
        EXPECT_EQ(r.effectiveUrl.find("velm"), std::string::npos) << r.effectiveUrl;
    }
    // What the server sees of such a request: no Authorization header at all.
    HttpRequest rq;
    rq.url = withUser + "/echo";
    Collected c;
    auto r = run(rq, c);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(c.body.find("Authorization"), std::string::npos) << c.body;
}

// An address that names a user whose password is not known (a keyring-less
// earlier run kept only "user@"): nothing goes out, never "user:" with an
// empty password, even to a server allowed plain HTTP.
TEST_F(HttpTransfer, UserWithoutPasswordSendsNoAuthorization) {
    setPlainLoginAllowed(server->base("http"), true);
    const std::string withUser = "http://velm@127.0.0.1:" + std::to_string(server->port());
    HttpRequest rq;
    rq.url = withUser + "/echo";
    Collected c;
    auto r = run(rq, c);
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(r.passwordMissing);
    EXPECT_EQ(c.body.find("Authorization"), std::string::npos) << c.body;
    rq.url = withUser + "/basic/data.bin";
    Collected b;
    r = run(rq, b);
    setPlainLoginAllowed(server->base("http"), false);
    EXPECT_EQ(r.status, 401);
    EXPECT_TRUE(r.passwordMissing);
    EXPECT_FALSE(r.credentialsWithheld);
}

// A redirect whose address carries "name:secret@" over plain http: the
// credentials follow the rule of a typed address (only to a server allowed
// plain HTTP), and the request's own credentials never go to them instead.
TEST_F(HttpTransfer, CredentialsCarriedByARedirectFollowThePlainHttpRule) {
    struct Case {
        const char* name;
        bool allowed;
        bool sent;
    } cases[] = {{"not allowed", false, false}, {"allowed", true, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        setPlainLoginAllowed(server->base("http"), k.allowed);
        HttpRequest rq;
        rq.url = url("/credredirect/echo");
        Collected c;
        auto r = run(rq, c);
        setPlainLoginAllowed(server->base("http"), false);
        EXPECT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(c.startStatus, 200);
        EXPECT_EQ(c.body.rfind("GET /echo", 0), 0u) << c.body; // only the final answer's body
        EXPECT_EQ(c.body.find("Authorization: Basic bmFtZTpzZWNyZXQ=") != std::string::npos, k.sent) << c.body;
        EXPECT_EQ(c.body.find("Authorization") != std::string::npos, k.sent) << c.body;
        EXPECT_EQ(r.credentialsWithheld, !k.sent);
        EXPECT_EQ(r.effectiveUrl, url("/echo"));
        EXPECT_EQ(r.effectiveUrl.find("secret"), std::string::npos);
    }
    // A protected file behind such a redirect stays shut without leave.
    Collected c;
    HttpRequest rq;
    rq.url = url("/credredirect/basic/data.bin");
    auto r = run(rq, c);
    EXPECT_EQ(r.status, 401);
}

// Typed headers that log in or carry a session, and the request's own
// credentials, follow a redirect only on the same origin (scheme, host and
// port): another port of 127.0.0.1, another name of the same server
// ("localhost") and a step down from https to http are other servers, and
// get only the harmless headers. Checked by what each server received.
TEST_F(HttpTransfer, LoginHeadersStayWithTheirOriginAcrossARedirect) {
    TempDir otherRoot, certs;
    ServerProcess other("http_server.py", {"--root", otherRoot.path().string()});
    ASSERT_TRUE(other.running());
    ServerProcess tls("http_server.py", {"--root", otherRoot.path().string(), "--tls-dir", certs.path().string()});
    ASSERT_TRUE(tls.running());
    const std::string port = std::to_string(server->port());
    struct Case {
        const char* name;
        std::string from;   // the address asked for, which redirects
        std::string landed; // where the redirect leads
        bool loginSent;
    } cases[] = {
        {"same origin", url("/away/" + port + "/echo"), url("/echo"), true},
        {"another port", url("/away/" + std::to_string(other.port()) + "/echo"), other.base("http") + "/echo", false},
        {"another host", url("/away/localhost:" + port + "/echo"), "http://localhost:" + port + "/echo", false},
        {"https down to http", tls.base("https") + "/away/" + port + "/echo", url("/echo"), false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        HttpRequest rq;
        rq.url = k.from;
        rq.caFile = (certs.path() / "cert.pem").string();
        rq.headers = {{"Authorization", "Bearer typed-token"},
                      {"cookie", "session=typed"},
                      {"Proxy-Authorization", "Basic cHJveHk6cHc="},
                      {"X-Harmless", "kept"}};
        rq.auth = AuthScheme::Basic;
        rq.credentials = {"velm", "own", ""};
        Collected c;
        auto r = run(rq, c);
        EXPECT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.effectiveUrl, k.landed);
        EXPECT_NE(c.body.find("X-Harmless: kept"), std::string::npos) << c.body;
        for (const char* secret : {"typed-token", "session=typed", "cHJveHk6cHc=", "Authorization"})
            EXPECT_EQ(c.body.find(secret) != std::string::npos, k.loginSent) << secret << "\n" << c.body;
    }
}

// A stalled server and a body that unfolds far beyond what came over the wire
// end the transfer with their own reason.
TEST_F(HttpTransfer, StallAndDecodingBeyondItsBoundFail) {
    HttpRequest stalled;
    stalled.url = url("/stall/data.bin");
    stalled.timeoutSeconds = 0;
    stalled.stallSeconds = 5; // room for a busy machine's server to send its half first
    Collected c1;
    auto r = run(stalled, c1);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(c1.body.size(), fileBytes().size() / 2);

    HttpRequest bomb;
    bomb.url = url("/gzip/zeros.bin");
    bomb.decodeContent = true;
    Collected c2;
    r = run(bomb, c2);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.decodeLimit);
    EXPECT_EQ(r.error, kDecodeLimitError);
    EXPECT_LE(c2.body.size(), 4u << 20);

    bomb.url = url("/gzip/data.bin"); // an ordinary file decodes whole
    Collected c3;
    r = run(bomb, c3);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(c3.body, fileBytes());
}

// A body is whole only when as long as announced, also where the announced
// length is past any count (curl reads such a length as none).
TEST_F(HttpTransfer, ABodyShortOfItsAnnouncedLengthIsPartial) {
    const std::string size = std::to_string(fileBytes().size());
    struct Case {
        std::string length;
        bool whole;
    } const cases[] = {{size, true},
                       {"10000", false},
                       {"9223372036854775807", false},
                       {"9223372036854775808", false},
                       {"18446744073709551617", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        HttpRequest rq;
        rq.url = url("/announce/" + c.length + "/data.bin");
        Collected got;
        const TransferResult r = run(rq, got);
        EXPECT_EQ(r.ok, c.whole) << r.error;
        EXPECT_EQ(got.body, fileBytes());
        if (!c.whole) {
            EXPECT_EQ(r.curlCode, 18); // a partial file
            EXPECT_FALSE(r.cancelled);
        }
    }
}

TEST_F(HttpTransfer, ExtraHeadersAndExplicitProxyReachTheServer) {
    HttpRequest rq;
    rq.url = "http://velm-relay.invalid/echo"; // resolved by the proxy only
    rq.headers = {{"X-Velm-One", "alpha"}, {"X-Velm-Two", "beta"}};
    rq.proxy.mode = Proxy::Mode::Explicit;
    rq.proxy.host = "127.0.0.1";
    rq.proxy.port = server->port();
    Collected c;
    auto r = run(rq, c);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.header("X-Via-Proxy"), "1");
    EXPECT_NE(c.body.find("X-Velm-One: alpha"), std::string::npos);
    EXPECT_NE(c.body.find("X-Velm-Two: beta"), std::string::npos);
}

TEST_F(HttpTransfer, ProgressRisesToTheAnnouncedSize) {
    HttpRequest rq;
    rq.url = url("/chunks/5/3000");
    Collected c;
    auto r = run(rq, c);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(c.body.size(), 15000u);
    ASSERT_FALSE(c.progress.empty());
    EXPECT_EQ(c.progress.back().first, 15000);
    EXPECT_EQ(c.progress.back().second, 15000);
    for (size_t i = 1; i < c.progress.size(); ++i)
        EXPECT_LE(c.progress[i - 1].first, c.progress[i].first);
}

TEST_F(HttpTransfer, CancelStopsASlowDownloadAndReportsIt) {
    HttpRequest rq;
    rq.url = url("/slow/data.bin");
    Collected c;
    rq.proxy.mode = Proxy::Mode::None;
    auto t = startHttp(rq, collecting(c));
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(t->finished());
    t->cancel();
    ASSERT_TRUE(t->wait(10s));
    auto r = t->result();
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(c.doneCalls, 1);
}

TEST_F(HttpTransfer, ReceiverCanStopATransfer) {
    HttpRequest rq;
    rq.url = url("/chunks/5/3000");
    rq.proxy.mode = Proxy::Mode::None;
    TransferEvents ev;
    ev.onData = [](const char*, size_t) { return false; };
    auto t = startHttp(rq, ev);
    ASSERT_TRUE(t->wait(10s));
    EXPECT_FALSE(t->result().ok);
    EXPECT_FALSE(t->result().cancelled);
}

TEST(HttpTransferNoServer, RefusedConnectionAndForbiddenSchemesFail) {
    for (const char* u : {"http://127.0.0.1:1/x", "file:///etc/passwd", "gopher://127.0.0.1/"}) {
        SCOPED_TRACE(u);
        HttpRequest rq;
        rq.url = u;
        rq.proxy.mode = Proxy::Mode::None;
        std::string body;
        TransferEvents ev;
        ev.onData = [&](const char* d, size_t n) {
            body.append(d, n);
            return true;
        };
        auto t = startHttp(rq, ev);
        ASSERT_TRUE(t->wait(20s));
        EXPECT_FALSE(t->result().ok);
        EXPECT_FALSE(t->result().error.empty());
        EXPECT_TRUE(body.empty());
    }
}

TEST(RedactUrl, RemovesTheUserPart) {
    EXPECT_EQ(redactUrl("ftp://bob:pw@host:21/dir/"), "ftp://host:21/dir/");
    EXPECT_EQ(redactUrl("http://host/a@b"), "http://host/a@b");
    EXPECT_EQ(redactUrl("http://host/"), "http://host/");
    EXPECT_EQ(redactUrl("http://u:p@host?q@x"), "http://host?q@x");
}

TEST(UrlCredentials, TakenFromTheUserPartAndAllowedByScheme) {
    struct Case {
        const char* url;
        const char* user;
        const char* password;
        bool mayGo; // with no server allowed plain
    } cases[] = {
        {"http://bob:pw@host/x", "bob", "pw", false},
        {"https://bob:p%40ss%3A@host/x", "bob", "p@ss:", true},
        {"ftp://bob:pw@host:21/dir/", "bob", "pw", false},
        {"ftps://bob:pw@host/", "bob", "pw", true},
        {"HTTPS://host/a@b", "", "", true},
        {"http://bob@host/", "bob", "", false},
        {"http://host/", "", "", false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.url);
        const Credentials c = urlCredentials(k.url);
        EXPECT_EQ(c.user, k.user);
        EXPECT_EQ(c.password, k.password);
        EXPECT_EQ(passwordMayGo(k.url), k.mayGo);
    }
    setPlainLoginAllowed("http://host:80", true);
    EXPECT_FALSE(passwordMayGo("http://bob:pw@host/x")) << "another port is another server";
    setPlainLoginAllowed("http://host", true);
    EXPECT_TRUE(passwordMayGo("http://bob:pw@HOST/x"));
    EXPECT_FALSE(passwordMayGo("ftp://bob:pw@host/")) << "plain http allowed is not plain ftp";
    setPlainLoginAllowed("http://host", false);
    setPlainLoginAllowed("http://host:80", false);
    EXPECT_FALSE(passwordMayGo("http://bob:pw@host/x"));
}

// An address given with a password is kept without it; the store has it
// under the address's server and user, and the fetch gets it back.
TEST(KeepUrlPassword, PasswordMovesToTheStoreAndBackForTheFetch) {
    PasswordStore::shared().setBackend(nullptr);
    struct Case {
        const char* given;
        const char* kept;
        const char* server;
        const char* user;
        const char* stored; // nullptr: nothing stored
        const char* fetched;
    } cases[] = {
        {"http://velm:secret@127.0.0.1:8080/relay/", "http://velm@127.0.0.1:8080/relay/", "http://127.0.0.1:8080",
         "velm", "secret", "http://velm:secret@127.0.0.1:8080/relay/"},
        {"ftp://bob:p%40ss%3A@Host/dir/", "ftp://bob@Host/dir/", "ftp://host", "bob", "p@ss:",
         "ftp://bob:p%40ss%3A@Host/dir/"},
        {"https://ann:pw@host", "https://ann@host", "https://host", "ann", "pw", "https://ann:pw@host"},
        {"http://host/a:b@c", "http://host/a:b@c", "http://host", "", nullptr, "http://host/a:b@c"},
        {"http://nobody@elsewhere/", "http://nobody@elsewhere/", "http://elsewhere", "nobody", nullptr,
         "http://nobody@elsewhere/"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.given);
        EXPECT_EQ(keepUrlPassword(k.given), k.kept);
        const auto stored = PasswordStore::shared().find(k.server, k.user);
        EXPECT_EQ(stored.has_value(), k.stored != nullptr);
        if (stored && k.stored) {
            EXPECT_EQ(*stored, k.stored);
        }
        EXPECT_EQ(withKeptPassword(k.kept), k.fetched);
        EXPECT_EQ(withKeptPassword(k.given), k.given) << "a password written stays the one used";
        PasswordStore::shared().forget(k.server, k.user);
    }
}

// The server a typed web address gives its "Allow plain HTTP" leave to: the
// download pane and the fetch window share it, so a leave given in one is
// the one the fetch of the same text follows. A text naming no host (half
// typed, or only a port) gets no server and so no leave.
TEST(HttpServer, TypedAddressNamesItsServerOnlyWithAHost) {
    struct Case {
        const char* typed;
        const char* host;
        const char* server;
    } cases[] = {
        {"", "", ""},
        {"http://", "", ""},
        {"http://:8080/x", "", ""},
        {"http://bob@:8080/", "", ""},
        {"127.0.0.1", "127.0.0.1", "http://127.0.0.1"},
        {"127.0.0.1:8080/x", "127.0.0.1", "http://127.0.0.1:8080"},
        {"http://h/", "h", "http://h"},
        {"HTTP://Bob@Host:81/a?b#c", "Host", "http://host:81"},
        {"https://[::1]:8443/x", "[::1]", "https://[::1]:8443"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.typed);
        EXPECT_EQ(hostOf(httpAddress(k.typed)), k.host);
        const std::string server = httpServer(k.typed);
        EXPECT_EQ(server, k.server);
        if (server.empty() || server.rfind("https", 0) == 0) continue;
        EXPECT_FALSE(passwordMayGo(httpAddress(k.typed)));
        setPlainLoginAllowed(server, true);
        EXPECT_TRUE(passwordMayGo(httpAddress(k.typed))) << "the leave is the fetch's";
        setPlainLoginAllowed(server, false);
    }
}

// What the user is told about the password of a kept "user@" address: the
// keyring keeps it (nothing to say), only this run does, or none is known;
// then only what is true (none given in this run, whatever an earlier one
// did) and where the window takes one.
TEST(PasswordNote, SaysWhetherThePasswordOutlivesTheRun) {
    struct Keyring : PasswordStore::Backend {
        bool works;
        std::map<std::string, std::string> held;
        explicit Keyring(bool w) : works(w) {}
        bool store(const std::string& s, const std::string& u, const std::string& p) override {
            if (works) held[s + " " + u] = p;
            return works;
        }
        std::optional<std::string> lookup(const std::string& s, const std::string& u) override {
            auto it = held.find(s + " " + u);
            if (it == held.end()) return std::nullopt;
            return it->second;
        }
        void clear(const std::string& s, const std::string& u) override { held.erase(s + " " + u); }
    };
    const std::string place = "type it in the Password field";
    struct Case {
        const char* name;
        bool keyring;
        const char* typed;  // what the user gave, nullptr: nothing in this run
        const char* note;   // part of the note, nullptr: none
    } cases[] = {
        {"keyring keeps it", true, "http://velm:pw@host/relay/", nullptr},
        {"no keyring", false, "http://velm:pw@host/relay/", "kept only while the program runs"},
        {"next run without keyring", false, nullptr, "none was given in this run and no keyring holds one"},
        {"user typed without a password", false, "http://velm@host/relay/", "none was given in this run"},
        {"keyring without it", true, "http://velm@host/relay/", "no keyring holds one"},
        {"no user named", false, "http://host/relay/", nullptr},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        PasswordStore::shared().setBackend(std::make_unique<Keyring>(k.keyring));
        const std::string kept = k.typed ? keepUrlPassword(k.typed) : "http://velm@host/relay/";
        const std::string note = passwordNote(kept, place);
        if (k.note) {
            EXPECT_NE(note.find(k.note), std::string::npos) << note;
            EXPECT_NE(note.find("velm at http://host"), std::string::npos) << note;
            // Never that a password went missing, which no one may have given.
            EXPECT_EQ(note.find("missing"), std::string::npos) << note;
            EXPECT_EQ(note.find(place) != std::string::npos, std::string(k.note).find("kept only") == std::string::npos)
                << note;
        } else {
            EXPECT_EQ(note, "");
        }
        EXPECT_EQ(passwordNote("http://velm:pw@host/relay/", place), "") << "a password written in the address is there";
        PasswordStore::shared().forget("http://host", "velm");
    }
    PasswordStore::shared().setBackend(nullptr);
}

class FtpTransfer : public ::testing::Test {
protected:
    void SetUp() override {
        velm4test::clearProxyEnvironment();
        server = std::make_unique<ServerProcess>("ftp_server.py",
                                                 std::vector<std::string>{"--root", root.path().string()});
        ASSERT_TRUE(server->running());
    }
    FtpRequest request(FtpRequest::Mode mode, const std::string& path, const char* password = "secret") {
        FtpRequest rq;
        rq.mode = mode;
        rq.url = server->base("ftp") + path;
        rq.credentials = {"velm", password, ""};
        rq.proxy.mode = Proxy::Mode::None;
        rq.allowPlainLogin = true; // this server has no TLS
        return rq;
    }
    TempDir root;
    std::unique_ptr<ServerProcess> server;
};

// A server that refuses AUTH TLS (as one does whose TLS offer was stripped on
// the way): without the user's leave no USER or PASS reaches it; with it the
// login goes on in clear.
TEST(FtpTls, NoPasswordReachesAServerWithoutTlsUnlessAllowed) {
    velm4test::clearProxyEnvironment();
    TempDir root, logs;
    root.write("open.txt", "anyone");
    const std::string log = (logs / "commands.txt").string();
    ServerProcess server("ftp_server.py", {"--root", root.path().string(), "--command-log", log});
    ASSERT_TRUE(server.running());
    struct Case {
        const char* name;
        bool allowPlain;
        bool ok;
        bool loginSent;
    } cases[] = {
        {"TLS required", false, false, false},
        {"plain FTP allowed", true, true, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        std::filesystem::remove(log);
        FtpRequest rq;
        rq.mode = FtpRequest::Mode::Upload;
        rq.url = server.base("ftp") + "/up.txt";
        rq.credentials = {"velm", "secret", ""};
        rq.proxy.mode = Proxy::Mode::None;
        rq.allowPlainLogin = k.allowPlain;
        TransferEvents ev;
        ev.onRead = [](char*, size_t) { return 0L; };
        auto t = startFtp(rq, ev);
        ASSERT_TRUE(t->wait(20s));
        EXPECT_EQ(t->result().ok, k.ok) << t->result().error;
        if (!k.ok) {
            EXPECT_EQ(t->result().error, kNoTlsError);
        }
        const std::string commands = TempDir::readFile(log);
        EXPECT_NE(commands.find("AUTH"), std::string::npos);
        EXPECT_EQ(commands.find("USER") != std::string::npos, k.loginSent) << commands;
        EXPECT_EQ(commands.find("PASS") != std::string::npos, k.loginSent) << commands;
    }
    EXPECT_EQ(std::filesystem::exists(root / "up.txt"), true); // from the allowed case only
}

// A user and password written in the FTP address log in like typed ones:
// only over TLS unless plain FTP was allowed (curl would send them in clear).
TEST(FtpTls, PasswordInTheAddressNeedsTlsLikeATypedOne) {
    velm4test::clearProxyEnvironment();
    TempDir root, logs;
    const std::string log = (logs / "commands.txt").string();
    ServerProcess server("ftp_server.py", {"--root", root.path().string(), "--command-log", log});
    ASSERT_TRUE(server.running());
    for (bool allowPlain : {false, true}) {
        SCOPED_TRACE(allowPlain ? "plain FTP allowed" : "TLS required");
        std::filesystem::remove(log);
        FtpRequest rq;
        rq.mode = FtpRequest::Mode::Upload;
        rq.url = "ftp://velm:secret@127.0.0.1:" + std::to_string(server.port()) + "/up.txt";
        rq.proxy.mode = Proxy::Mode::None;
        rq.allowPlainLogin = allowPlain;
        TransferEvents ev;
        ev.onRead = [](char*, size_t) { return 0L; };
        auto t = startFtp(rq, ev);
        ASSERT_TRUE(t->wait(20s));
        EXPECT_EQ(t->result().ok, allowPlain) << t->result().error;
        const std::string commands = TempDir::readFile(log);
        EXPECT_EQ(commands.find("PASS") != std::string::npos, allowPlain) << commands;
        EXPECT_EQ(commands.find("USER") != std::string::npos, allowPlain) << commands;
    }
    EXPECT_TRUE(std::filesystem::exists(root / "up.txt"));
}

// A user with no password, from the address (its password lost with a run
// that had no keyring) or from the request: no login at all goes out, never
// USER with an empty PASS.
TEST(FtpTls, UserWithoutPasswordSendsNoLogin) {
    velm4test::clearProxyEnvironment();
    TempDir root, logs;
    const std::string log = (logs / "commands.txt").string();
    ServerProcess server("ftp_server.py", {"--root", root.path().string(), "--command-log", log});
    ASSERT_TRUE(server.running());
    const std::string at = "127.0.0.1:" + std::to_string(server.port()) + "/up.txt";
    struct Case {
        const char* name;
        std::string url;
        Credentials credentials;
    } cases[] = {{"user in the address", "ftp://velm@" + at, {}},
                 {"user in the request", "ftp://" + at, {"velm", "", ""}}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        std::filesystem::remove(log);
        FtpRequest rq;
        rq.mode = FtpRequest::Mode::Upload;
        rq.url = k.url;
        rq.credentials = k.credentials;
        rq.proxy.mode = Proxy::Mode::None;
        rq.allowPlainLogin = true;
        TransferEvents ev;
        ev.onRead = [](char*, size_t) { return 0L; };
        auto t = startFtp(rq, ev);
        ASSERT_TRUE(t->wait(20s));
        EXPECT_FALSE(t->result().ok);
        EXPECT_TRUE(t->result().passwordMissing);
        EXPECT_EQ(t->result().error, kPasswordMissingError);
        const std::string commands = std::filesystem::exists(log) ? TempDir::readFile(log) : std::string();
        EXPECT_EQ(commands.find("PASS"), std::string::npos) << commands;
        EXPECT_FALSE(std::filesystem::exists(root / "up.txt"));
    }
}

TEST_F(FtpTransfer, UploadThenDownloadThenListInBothModes) {
    for (bool passive : {true, false}) {
        SCOPED_TRACE(passive ? "passive" : "active");
        std::string payload(70000, '\0');
        for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 7);
        TransferEvents up = uploading(payload);
        auto rq = request(FtpRequest::Mode::Upload, "/up.bin");
        rq.passive = passive;
        auto t = startFtp(rq, up);
        ASSERT_TRUE(t->wait(20s));
        ASSERT_TRUE(t->result().ok) << t->result().error;
        EXPECT_EQ(root.read("up.bin"), payload);

        Collected c;
        rq = request(FtpRequest::Mode::Download, "/up.bin");
        rq.passive = passive;
        t = startFtp(rq, collecting(c));
        ASSERT_TRUE(t->wait(20s));
        ASSERT_TRUE(t->result().ok) << t->result().error;
        EXPECT_EQ(c.body, payload);
        EXPECT_EQ(c.startSize, static_cast<int64_t>(payload.size()));

        Collected l;
        rq = request(FtpRequest::Mode::List, "/");
        rq.passive = passive;
        t = startFtp(rq, collecting(l));
        ASSERT_TRUE(t->wait(20s));
        ASSERT_TRUE(t->result().ok) << t->result().error;
        EXPECT_NE(l.body.find("up.bin"), std::string::npos);
    }
}

TEST_F(FtpTransfer, WrongPasswordAndMissingFileFail) {
    struct Case {
        const char* name;
        FtpRequest::Mode mode;
        const char* path;
        const char* password;
    } cases[] = {
        {"upload, wrong password", FtpRequest::Mode::Upload, "/x.bin", "bad"},
        {"download, wrong password", FtpRequest::Mode::Download, "/x.bin", "bad"},
        {"download, missing file", FtpRequest::Mode::Download, "/none.bin", "secret"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        TransferEvents ev;
        ev.onRead = [](char*, size_t) { return 0L; };
        auto t = startFtp(request(k.mode, k.path, k.password), ev);
        ASSERT_TRUE(t->wait(20s));
        EXPECT_FALSE(t->result().ok);
        EXPECT_EQ(t->result().error.find(k.password), std::string::npos);
    }
    EXPECT_FALSE(std::filesystem::exists(root / "x.bin"));
}

// A server that demands TLS before the login and on the data connection: a
// plain ftp:// address moves to TLS on its own, and a certificate nobody
// trusts stops the transfer before the password is sent.
TEST(FtpTls, FtpAddressUsesTlsWhenOfferedAndChecksTheCertificate) {
    velm4test::clearProxyEnvironment();
    TempDir root, certs;
    ServerProcess server("ftp_server.py", {"--root", root.path().string(), "--tls-dir", certs.path().string()});
    ASSERT_TRUE(server.running());
    const std::string cert = (certs / "cert.pem").string();
    auto request = [&](FtpRequest::Mode mode, const std::string& path, const std::string& ca) {
        FtpRequest rq;
        rq.mode = mode;
        rq.url = server.base("ftp") + path;
        rq.credentials = {"velm", "secret", ""};
        rq.proxy.mode = Proxy::Mode::None;
        rq.caFile = ca;
        return rq;
    };

    const std::string payload = "live block over TLS";
    TransferEvents up = uploading(payload);
    auto t = startFtp(request(FtpRequest::Mode::Upload, "/tls.txt", cert), up);
    ASSERT_TRUE(t->wait(20s));
    ASSERT_TRUE(t->result().ok) << t->result().error;
    EXPECT_EQ(root.read("tls.txt"), payload);

    Collected c;
    t = startFtp(request(FtpRequest::Mode::Download, "/tls.txt", cert), collecting(c));
    ASSERT_TRUE(t->wait(20s));
    ASSERT_TRUE(t->result().ok) << t->result().error;
    EXPECT_EQ(c.body, payload);

    // Not trusted: no transfer, and no quiet fall-back to clear text.
    Collected refused;
    t = startFtp(request(FtpRequest::Mode::Download, "/tls.txt", ""), collecting(refused));
    ASSERT_TRUE(t->wait(20s));
    EXPECT_FALSE(t->result().ok);
    EXPECT_EQ(t->result().curlCode, 60); // peer certificate cannot be verified
    EXPECT_TRUE(refused.body.empty());
}

} // namespace
