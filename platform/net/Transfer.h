// A thin layer over libcurl: HTTP GET and FTP upload, download and listing.
// Every transfer runs on a worker thread of its own, so no caller's event loop
// ever waits on the network; results come back through callbacks that run on
// that worker thread, and through the Transfer handle.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace platform::net {

// User name and password for a server or proxy. Never printed or logged;
// keep them out of URLs (the layer passes them to curl separately).
struct Credentials {
    std::string user;
    std::string password;
    std::string domain; // account domain, for schemes that need one
    bool empty() const { return user.empty(); }
};

enum class AuthScheme { None, Basic, Digest, Any };

struct Proxy {
    enum class Mode {
        System,   // whatever the environment says (http_proxy, ftp_proxy, no_proxy)
        None,     // connect directly, ignoring the environment
        Explicit, // host:port below, with optional Basic credentials
    };
    Mode mode = Mode::System;
    std::string host;
    long port = 0;
    Credentials credentials;
};

// TransferResult::error of an FTP login refused for want of TLS.
extern const char* const kNoTlsError;

// TransferResult::error of an FTP transfer for a user whose password is not
// known (none in the address or the request): nothing is sent rather than an
// empty password.
extern const char* const kPasswordMissingError;

// TransferResult::error of a decoded body that grew past its bound.
extern const char* const kDecodeLimitError;

struct TransferResult {
    bool ok = false;        // the transfer ran to its end without a transport error
    bool cancelled = false; // stopped by cancel() or a callback
    bool timedOut = false;  // the whole-transfer time-out passed or the transfer stalled
    bool decodeLimit = false; // the decoded body grew past its bound (see HttpRequest)
    // A user and password written in the URL were not sent: plain http to a
    // server not allowed a password in clear (see passwordMayGo).
    bool credentialsWithheld = false;
    // The address names a user but no password (none written in it, none in
    // the password store): no credentials went out, never an empty password.
    bool passwordMissing = false;
    long status = 0;        // HTTP status or the last FTP reply code
    int curlCode = 0;
    std::string error;      // a short message, never with credentials
    std::string effectiveUrl; // after redirects, with any user part removed
    std::vector<std::pair<std::string, std::string>> headers; // of the final response
    int64_t bytesReceived = 0;
    int64_t bytesSent = 0;

    // First value of a header of the final response, case-insensitive name.
    std::string header(const std::string& name) const;
    // Every value of that header (a server may send several challenges).
    std::vector<std::string> headerValues(const std::string& name) const;
};

struct HttpRequest {
    // Without a scheme: https. A "user:password@" part is never handed to the
    // connection as it stands: it becomes the credentials (Basic) when none are
    // set and passwordMayGo allows it, otherwise it is dropped. A user without
    // a password sends nothing (passwordMissing).
    std::string url;
    std::string method = "GET";
    bool http10 = false;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;            // sent when not empty
    Proxy proxy;
    AuthScheme auth = AuthScheme::None;
    Credentials credentials;     // used when auth != None
    // Redirects are followed by this layer, not by curl: the credentials of
    // the request go on only to its own server, and a user and password
    // written in a redirect's address follow the rule of typed addresses
    // (passwordMayGo), else they are dropped (credentialsWithheld).
    bool followRedirects = true;
    // Certificates to trust for this transfer in place of the system's (a
    // server with a certificate of its own); verification is never switched off.
    std::string caFile;
    long connectTimeoutSeconds = 10;
    long timeoutSeconds = 60;    // whole transfer; 0 = none
    // A transfer that moves less than one byte a second for this long fails
    // as timed out (a stalled server); 0 = never.
    long stallSeconds = 0;
    // Ask for and undo a content encoding (gzip, deflate...), so the body
    // arrives as the file itself; otherwise it arrives as sent.
    bool decodeContent = false;
    // A decoded body may be at most this many times the bytes that came over
    // the wire, plus kDecodeSlack: a small answer cannot unfold into a huge
    // file. Past it the transfer fails with kDecodeLimitError.
    int64_t maxDecodeRatio = 100;
    static constexpr int64_t kDecodeSlack = 1 << 20;
};

struct FtpRequest {
    enum class Mode { Upload, Download, List };
    Mode mode = Mode::Download;
    // File URL (upload, download) or directory URL (list). A "user:password@"
    // part becomes the credentials when none are set (under the TLS rule of
    // allowPlainLogin); it is never handed to the connection as it stands.
    std::string url;
    Credentials credentials;     // anonymous when empty
    Proxy proxy;
    bool passive = true;
    // Certificates to trust for this transfer in place of the system's (a
    // server with a certificate of its own); verification is never switched off.
    std::string caFile;
    // A password goes out only over TLS: an ftp:// server that offers no TLS
    // fails the transfer before USER and PASS, unless the user allowed plain
    // FTP for that server. Anonymous transfers use TLS when it is offered.
    bool allowPlainLogin = false;
    long connectTimeoutSeconds = 10;
    long timeoutSeconds = 60;
};

// The shortest time between two progress reports of one transfer.
inline constexpr std::chrono::milliseconds kProgressInterval{200};

// The status text of a transfer's progress: "Received N bytes", or
// "Received N of M bytes" when the length is known.
std::string receivedText(int64_t now, int64_t total);

// Callbacks of one transfer; all run on its worker thread. Any may be empty.
struct TransferEvents {
    // Before the first byte of the body: the reply status and the announced
    // size (-1 when the server gave none).
    std::function<void(long status, int64_t size)> onStart;
    // Body bytes as they arrive; return false to stop the transfer.
    std::function<bool(const char* data, size_t n)> onData;
    // Upload source: fill up to max bytes, return the count, 0 at the end,
    // negative to fail the transfer.
    std::function<long(char* buffer, size_t max)> onRead;
    // Bytes so far and expected (0 when unknown), downloads and uploads; at
    // most once per kProgressInterval, so that a window showing it is not
    // flooded, and once more with the last count before onDone. The body of
    // a redirect that is followed is not counted.
    std::function<void(int64_t now, int64_t total)> onProgress;
    // Exactly once, at the end, whatever the outcome.
    std::function<void(const TransferResult&)> onDone;
};

class Transfer {
public:
    void cancel() { cancelled_.store(true); }
    bool isCancelled() const { return cancelled_.load(); }
    bool finished() const;
    // Waits for the end; false when the timeout passed first.
    bool wait(std::chrono::milliseconds timeout) const;
    TransferResult result() const; // valid once finished()

private:
    friend struct TransferRunner;
    std::atomic<bool> cancelled_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable cv_;
    bool done_ = false;
    TransferResult result_;
};

std::shared_ptr<Transfer> startHttp(HttpRequest request, TransferEvents events);
std::shared_ptr<Transfer> startFtp(FtpRequest request, TransferEvents events);

// Cancels every running transfer and waits until their threads have ended
// (used before the bundle goes away).
void cancelAllTransfers();
int runningTransfers();

// The URL with any "user:password@" part removed, for status lines and logs
// and for the connection itself.
std::string redactUrl(const std::string& url);
// The user and password written in a URL ("user:password@", percent-decoded);
// empty when it has none.
Credentials urlCredentials(const std::string& url);

// The address as it may be kept and shown: a password written in it
// ("user:password@") goes to the password store under the address's server
// and user, and the address keeps only "user@". Without a password the
// address comes back as it stands.
std::string keepUrlPassword(const std::string& url);
// The kept address with the stored password of its server and user put back
// in, for the fetch itself (which then follows passwordMayGo); as it stands
// when it names no user or the store has no password for it.
std::string withKeptPassword(const std::string& url);

// A web address as the user typed it, as the fetch takes it: a text that
// starts with neither "http://" nor "https://" (in any case) is an http
// address and gets "http://" in front; an empty text stays empty. Its
// server, password and "Allow plain HTTP" leave are those of that address.
std::string httpAddress(const std::string& typed);
// The host an address names ("h" of "http://user@h:8080/x", "[::1]" with its
// brackets), empty when it names none ("http://", "http://:8080/").
std::string hostOf(const std::string& url);
// The server ("http://host:port", as PasswordStore::serverOf names it) a typed
// web address is fetched from, by httpAddress; empty while it names no host,
// so no "Allow plain HTTP" leave is given to or read from a half-typed text.
std::string httpServer(const std::string& typed);
// keepUrlPassword for a typed web address, with or without its scheme: the
// password goes to the store under the server httpAddress names, and the
// text comes back as typed, only without the password.
std::string keepTypedHttpPassword(const std::string& typed);

// What the user should know about the password of an address kept as
// "user@host" (keepUrlPassword): empty while the keyring keeps it or the
// address names no user; otherwise that it lasts only while the program runs
// (no keyring), or that none is known (none was given in this run and no
// keyring holds one), followed by whereToType: where the user can give it
// in the window that shows the note ("type it in the Password field").
std::string passwordNote(const std::string& keptUrl, const std::string& whereToType);
// The same for a user and a password kept under the server of an address.
std::string passwordNote(const std::string& address, const std::string& user, const std::string& whereToType);

// Servers ("scheme://host:port" as PasswordStore::serverOf names them) to
// which the user allowed a password in clear text for this session ("Allow
// plain HTTP", "Allow plain FTP"). Never saved.
void setPlainLoginAllowed(const std::string& server, bool allowed);
bool plainLoginAllowed(const std::string& server);
// Whether a password may go to this URL readable on the way: over https and
// ftps always, over plain http or ftp only to a server allowed above. Typed
// passwords and those written in an address follow this one rule.
bool passwordMayGo(const std::string& url);

} // namespace platform::net
