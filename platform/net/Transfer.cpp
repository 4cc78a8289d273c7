/*
 * Runs HTTP and FTP transfers with curl, each on its own detached thread, and settles when a
 * password may travel with one. startHttp and startFtp go through launch, which enters the
 * Transfer in the registry and has a TransferRunner drive one curl handle. curl's callbacks feed
 * the caller's events; deliver then calls onDone, stores the result and wakes wait(). The URL
 * helpers move passwords between addresses and PasswordStore. cancelAllTransfers relies on the
 * registry's count to know when the last worker is through.
 */
#include "platform/net/Transfer.h"

#include <curl/curl.h>

#include "platform/net/PasswordStore.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <list>
#include <set>
#include <thread>

namespace platform::net {

const char* const kNoTlsError = "the server offers no TLS, so the password was not sent";
const char* const kPasswordMissingError = "the password for the user of this address is missing, so nothing was sent";
const char* const kDecodeLimitError = "the decoded file grew far larger than what the server sent";

namespace {

void globalInit() {
    static std::once_flag once;
    // curl's global setup must happen before any handle is made; a second thread arriving
    // meanwhile waits here until it is done.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Compares header names, whose case carries no meaning. The casts matter because tolower is
// undefined for negative char values.
bool iequals(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string trim(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    return s.substr(i);
}

// Live transfers, so that they can all be stopped at unload.
struct Registry {
    std::mutex mutex;
    std::condition_variable cv;
    // Weak, so that the registry does not keep a finished transfer and its result alive.
    std::list<std::weak_ptr<Transfer>> live;
    // Worker threads not yet through. It is a separate count because a Transfer can outlive its
    // thread when the caller holds on to it.
    int running = 0;
};

Registry& registry() {
    static Registry* r = new Registry; // outlives every worker thread
    return *r;
}

// Servers where a password may go in clear. Lookups compare exactly, so entries must have the form
// PasswordStore::serverOf gives.
struct PlainServers {
    std::mutex mutex;
    std::set<std::string> servers;
};

PlainServers& plainServers() {
    static PlainServers* p = new PlainServers;
    return *p;
}

// "p%40ss" gives "p@ss". A percent sign without two hex digits after it, as in "5%" or "%zz",
// stays as it is; the digit checks also keep stoi from throwing.
std::string percentDecode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out.push_back(static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

} // namespace

// Gives the first match. A missing header and one with an empty value both give an empty string.
std::string TransferResult::header(const std::string& name) const {
    for (const auto& [k, v] : headers)
        if (iequals(k, name)) return v;
    return {};
}

// Values keep the order of arrival, for headers that may be repeated, such as Set-Cookie.
std::vector<std::string> TransferResult::headerValues(const std::string& name) const {
    std::vector<std::string> out;
    for (const auto& [k, v] : headers)
        if (iequals(k, name)) out.push_back(v);
    return out;
}

bool Transfer::finished() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return done_;
}

bool Transfer::wait(std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex_);
    // The condition is checked before sleeping, so a transfer that has already ended returns true
    // at once. False means the time ran out; the transfer goes on.
    return cv_.wait_for(lock, timeout, [this] { return done_; });
}

// A copy, so the caller can read it without the lock. It has its final content only once
// finished() is true.
TransferResult Transfer::result() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return result_;
}

std::string redactUrl(const std::string& url) {
    auto scheme = url.find("://");
    size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    size_t end = url.find_first_of("/?#", start);
    if (end == std::string::npos) end = url.size();
    auto at = url.rfind('@', end);
    if (at == std::string::npos || at < start) return url;
    return url.substr(0, start) + url.substr(at + 1);
}

Credentials urlCredentials(const std::string& url) {
    auto scheme = url.find("://");
    size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    size_t end = url.find_first_of("/?#", start);
    if (end == std::string::npos) end = url.size();
    auto at = url.rfind('@', end);
    if (at == std::string::npos || at < start) return {};
    std::string userinfo = url.substr(start, at - start);
    // Only the first colon separates: "bob:a:b" is user "bob" with password "a:b". Decoding comes
    // after the split, so an encoded colon (%3A) in the user name does not cut it short.
    auto colon = userinfo.find(':');
    Credentials c;
    c.user = percentDecode(userinfo.substr(0, colon));
    if (colon != std::string::npos) c.password = percentDecode(userinfo.substr(colon + 1));
    return c;
}

namespace {
// Where the "user[:password]@" part of a URL lies: [start, at).
bool userPart(const std::string& url, size_t& start, size_t& at) {
    auto scheme = url.find("://");
    start = scheme == std::string::npos ? 0 : scheme + 3;
    size_t end = url.find_first_of("/?#", start);
    if (end == std::string::npos) end = url.size();
    at = url.rfind('@', end);
    return at != std::string::npos && at >= start;
}

// Encodes everything but letters, digits and four marks, so a password with @, : or / cannot break
// the address it is put into. @ is 0x40, whose halves 4 and 0 give "%40"; percentDecode undoes it.
std::string percentEncode(const std::string& s) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}
} // namespace

// A total of 0 or less counts as unknown and is left out: "Received 10 bytes" against "Received 10
// of 200 bytes".
std::string receivedText(int64_t now, int64_t total) {
    return "Received " + std::to_string(now) + (total > 0 ? " of " + std::to_string(total) : std::string()) +
           " bytes";
}

std::string keepUrlPassword(const std::string& url) {
    size_t start = 0, at = 0;
    if (!userPart(url, start, at)) return url;
    const Credentials c = urlCredentials(url);
    const std::string server = PasswordStore::serverOf(url);
    if (c.password.empty() || c.user.empty() || server.empty()) return url;
    PasswordStore::shared().save(server, c.user, c.password);
    // Searched from the user part on, to pass over the colon of the scheme.
    const size_t colon = url.find(':', start);
    return url.substr(0, colon) + url.substr(at);
}

std::string withKeptPassword(const std::string& url) {
    size_t start = 0, at = 0;
    if (!userPart(url, start, at)) return url;
    const Credentials c = urlCredentials(url);
    const std::string server = PasswordStore::serverOf(url);
    if (!c.password.empty() || c.user.empty() || server.empty()) return url;
    auto password = PasswordStore::shared().find(server, c.user);
    if (!password || password->empty()) return url;
    return url.substr(0, at) + ":" + percentEncode(*password) + url.substr(at);
}

std::string httpAddress(const std::string& typed) {
    if (typed.empty()) return typed;
    std::string head = typed.substr(0, 8);
    for (auto& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (head.rfind("http://", 0) == 0 || head.rfind("https://", 0) == 0) return typed;
    return "http://" + typed;
}

std::string hostOf(const std::string& url) {
    auto sep = url.find("://");
    size_t start = sep == std::string::npos ? 0 : sep + 3;
    size_t end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (auto at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
    // A bracketed IPv6 host has colons of its own: "[::1]:80" gives "[::1]". Without the closing
    // bracket, npos + 1 wraps to 0 and the result is empty.
    if (!authority.empty() && authority[0] == '[') return authority.substr(0, authority.find(']') + 1);
    return authority.substr(0, authority.find(':'));
}

std::string httpServer(const std::string& typed) {
    const std::string url = httpAddress(typed);
    return hostOf(url).empty() ? std::string() : PasswordStore::serverOf(url);
}

std::string keepTypedHttpPassword(const std::string& typed) {
    const std::string full = httpAddress(typed);
    const std::string kept = keepUrlPassword(full);
    // The scheme put in front here is taken off again: the text stays as typed.
    return full == typed ? kept : kept.substr(full.size() - typed.size());
}

std::string passwordNote(const std::string& address, const std::string& user, const std::string& whereToType) {
    const std::string server = PasswordStore::serverOf(address);
    if (server.empty() || user.empty()) return {};
    // An empty optional equals neither Keyring nor Session and so falls through to the last text.
    auto kept = PasswordStore::shared().kept(server, user);
    if (kept == PasswordStore::Kept::Keyring) return {};
    if (kept == PasswordStore::Kept::Session)
        return "No keyring is available: the password for " + user + " at " + server +
               " is kept only while the program runs.";
    // Whether one was given in an earlier run is not known here: only what is.
    return "No password is known for " + user + " at " + server +
           ": none was given in this run and no keyring holds one. To send one, " + whereToType + ".";
}

std::string passwordNote(const std::string& keptUrl, const std::string& whereToType) {
    size_t start = 0, at = 0;
    if (!userPart(keptUrl, start, at)) return {};
    const Credentials c = urlCredentials(keptUrl);
    if (!c.password.empty()) return {}; // written in the address itself
    return passwordNote(keptUrl, c.user, whereToType);
}

void setPlainLoginAllowed(const std::string& server, bool allowed) {
    auto& p = plainServers();
    std::lock_guard<std::mutex> lock(p.mutex);
    if (allowed)
        p.servers.insert(server);
    else
        p.servers.erase(server);
}

bool plainLoginAllowed(const std::string& server) {
    auto& p = plainServers();
    std::lock_guard<std::mutex> lock(p.mutex);
    // An address without a scheme has an empty server name, which is refused here even if the set
    // should hold one.
    return !server.empty() && p.servers.count(server) != 0;
}

bool passwordMayGo(const std::string& url) {
    std::string lower = url.substr(0, url.find("://") == std::string::npos ? 0 : url.find("://") + 3);
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "https://" || lower == "ftps://") return true;
    return plainLoginAllowed(PasswordStore::serverOf(url));
}

namespace {
// Request headers that log in or carry a session: never sent on to another origin.
bool privateHeader(const std::string& name) {
    // Trimmed first, so that a typed "Cookie " with a space at the end is still recognised.
    const std::string n = trim(name);
    return iequals(n, "Authorization") || iequals(n, "Proxy-Authorization") || iequals(n, "Cookie");
}
} // namespace

// The state of one transfer, used on its worker thread only. The static functions are curl's
// callbacks and get the runner back through the user pointer set in common(). The caller's events
// therefore run on that thread too, onDone included.
struct TransferRunner {
    std::shared_ptr<Transfer> transfer;
    TransferEvents events;
    CURL* curl = nullptr;
    bool started = false;
    bool stoppedByCallback = false;
    std::vector<std::pair<std::string, std::string>> headers;
    // Bytes of body as handed to onWrite, that is after decoding; curl counts what came over the
    // wire.
    int64_t received = 0;
    int64_t maxDecodeRatio = 0; // 0: the body is not decoded, no bound
    bool decodeLimit = false;
    bool credentialsWithheld = false;
    bool passwordMissing = false;

    bool followRedirects = false;
    static bool redirectStatus(long s) { return s == 301 || s == 302 || s == 303 || s == 307 || s == 308; }
    // The answer now arriving is a redirect this layer will follow.
    bool followingRedirect() const {
        if (!followRedirects) return false;
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        if (!redirectStatus(status)) return false;
        // A redirect status without a Location leads nowhere and is treated as the final answer.
        // The headers are those of the latest response, because onHeader clears them at each
        // status line.
        for (const auto& h : headers)
            if (iequals(h.first, "Location")) return true;
        return false;
    }

    // Announces the answer once, before its first data. The run functions call it again at the
    // end, for answers without a body. The size is -1 when the server gave none.
    void begin() {
        if (started) return;
        started = true;
        if (!events.onStart) return;
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_off_t size = -1;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
        events.onStart(status, size < 0 ? -1 : static_cast<int64_t>(size));
    }

    static size_t onWrite(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<TransferRunner*>(user);
        size_t n = size * count;
        // Any return other than n makes curl stop with an error, so the three early ends below use
        // its error value.
        if (self->transfer->isCancelled()) return CURL_WRITEFUNC_ERROR;
        if (self->followingRedirect()) return n; // the body of a redirect is no part of the answer
        self->begin();
        self->received += static_cast<int64_t>(n);
        if (self->maxDecodeRatio > 0) {
            curl_off_t wire = 0;
            curl_easy_getinfo(self->curl, CURLINFO_SIZE_DOWNLOAD_T, &wire);
            // Compared before the data is passed on, so the receiver never gets the block that
            // went over. With a ratio of 100 and 1000 bytes from the wire, 100000 bytes plus the
            // fixed slack may come out; the slack leaves room at the start, when little has
            // arrived.
            if (self->received > self->maxDecodeRatio * static_cast<int64_t>(wire) + HttpRequest::kDecodeSlack) {
                self->decodeLimit = true;
                return CURL_WRITEFUNC_ERROR;
            }
        }
        if (self->events.onData && !self->events.onData(data, n)) {
            self->stoppedByCallback = true;
            return CURL_WRITEFUNC_ERROR;
        }
        return n;
    }

    static size_t onRead(char* buffer, size_t size, size_t count, void* user) {
        auto* self = static_cast<TransferRunner*>(user);
        if (self->transfer->isCancelled()) return CURL_READFUNC_ABORT;
        // 0 tells curl that the upload is complete, so without a source an empty file is sent.
        if (!self->events.onRead) return 0;
        long r = self->events.onRead(buffer, size * count);
        if (r < 0) {
            self->stoppedByCallback = true;
            return CURL_READFUNC_ABORT;
        }
        // curl fails a transfer that claims more bytes than the buffer holds, so the count is
        // capped.
        return static_cast<size_t>(std::min<long>(r, static_cast<long>(size * count)));
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<TransferRunner*>(user);
        size_t n = size * count;
        std::string line(data, n);
        // Keeps only the last response's headers, which result, redirect and length checks all
        // read. Lines without a colon, such as the blank one at the end, are passed over.
        if (line.rfind("HTTP/", 0) == 0) {
            self->headers.clear(); // a new response (after a redirect or a challenge)
        } else if (auto colon = line.find(':'); colon != std::string::npos) {
            self->headers.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
        }
        return n;
    }

    // Progress as curl last told it, and as last reported.
    std::pair<int64_t, int64_t> progressSeen{0, 0}, progressReported{0, 0};
    std::chrono::steady_clock::time_point progressAt{};

    static int onProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                          curl_off_t ulnow) {
        auto* self = static_cast<TransferRunner*>(user);
        // curl also calls this while nothing is arriving, so a cancel works on a silent
        // connection. A value other than 0 ends the transfer.
        if (self->transfer->isCancelled()) return 1;
        if (!self->events.onProgress) return 0;
        // An upload's counts win over a download's, as the server may also answer. The body of a
        // redirect being followed is not shown as progress.
        if (ulnow > 0 || ultotal > 0)
            self->progressSeen = {ulnow, ultotal};
        else if ((dlnow > 0 || dltotal > 0) && !self->followingRedirect())
            self->progressSeen = {dlnow, dltotal};
        else
            return 0;
        // curl calls after every read: a window needs a few reports a second.
        const auto now = std::chrono::steady_clock::now();
        // The zero time means nothing has been reported yet, so the first report goes out at once.
        // Counts skipped here stay in progressSeen, and the run functions report the last of them
        // at the end.
        if (self->progressAt != std::chrono::steady_clock::time_point{} && now - self->progressAt < kProgressInterval)
            return 0;
        self->reportProgress(now);
        return 0;
    }

    void reportProgress(std::chrono::steady_clock::time_point at) {
        if (!events.onProgress || progressSeen == progressReported) return;
        progressReported = progressSeen;
        progressAt = at;
        events.onProgress(progressSeen.first, progressSeen.second);
    }

    void applyProxy(const Proxy& proxy) {
        switch (proxy.mode) {
        case Proxy::Mode::System:
            break; // curl reads the environment
        case Proxy::Mode::None:
            // The empty string switches proxies off even when the environment names one; leaving
            // the option unset would not.
            curl_easy_setopt(curl, CURLOPT_PROXY, "");
            break;
        case Proxy::Mode::Explicit:
            curl_easy_setopt(curl, CURLOPT_PROXY, proxy.host.c_str());
            curl_easy_setopt(curl, CURLOPT_PROXYPORT, proxy.port);
            if (!proxy.credentials.user.empty()) {
                curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, proxy.credentials.user.c_str());
                curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, proxy.credentials.password.c_str());
                curl_easy_setopt(curl, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
            }
            break;
        }
    }

    void common(long connectTimeout, long timeout) {
        // curl must not use signals for its timeouts, because transfers run on several threads.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &TransferRunner::onWrite);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &TransferRunner::onHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
        // curl calls the progress function only with this at 0, and cancelling depends on that
        // call.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &TransferRunner::onProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, connectTimeout);
        // 0 means no limit on the whole transfer.
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeout);
        // Only plain and secured HTTP and FTP: a typed URL cannot reach files
        // or other protocols, also not through a redirect.
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,ftp,ftps");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    }

    // An announced length past any count: curl takes such a header as no
    // length at all and calls the body whole wherever the connection ended,
    // though no body can have been that long.
    bool lengthPastCounting() const {
        curl_off_t size = -1;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
        // -1 also stands for no length at all, so the headers have to tell the two apart. The
        // value 99999999999999999999 has 20 digits and does not fit a 64-bit count, so curl
        // reports -1 although a length was announced.
        if (size >= 0 || !started) return false;
        bool announced = false;
        for (const auto& [name, value] : headers) {
            if (iequals(name, "Transfer-Encoding")) return false; // the length does not count then
            if (iequals(name, "Content-Length"))
                announced = !value.empty() && std::all_of(value.begin(), value.end(), [](char c) {
                    return std::isdigit(static_cast<unsigned char>(c));
                });
        }
        return announced;
    }

    // Turns curl's code and the runner's flags into a result, then frees the header list and the
    // handle, so nothing may use the handle afterwards. The error texts are set from general to
    // specific, and a later one replaces an earlier one.
    TransferResult finish(CURLcode code, curl_slist* list) {
        if (code == CURLE_OK && lengthPastCounting()) code = CURLE_PARTIAL_FILE;
        TransferResult r;
        r.curlCode = static_cast<int>(code);
        r.cancelled = transfer->isCancelled() || code == CURLE_ABORTED_BY_CALLBACK;
        r.ok = code == CURLE_OK;
        if (!r.ok) r.error = curl_easy_strerror(code);
        // The code curl gives when TLS was required for the login and the server would not start
        // it.
        if (code == CURLE_USE_SSL_FAILED) r.error = kNoTlsError;
        r.timedOut = code == CURLE_OPERATION_TIMEDOUT;
        // The callback's refusal reaches here as a plain write or read error, so the text says who
        // stopped it. A cancel by the caller takes precedence.
        if (stoppedByCallback && !transfer->isCancelled()) r.error = "stopped by the receiver";
        r.decodeLimit = decodeLimit;
        if (decodeLimit) r.error = kDecodeLimitError;
        r.credentialsWithheld = credentialsWithheld;
        r.passwordMissing = passwordMissing;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
        char* eff = nullptr;
        // The string belongs to the handle and has to be copied before the cleanup below.
        if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &eff) == CURLE_OK && eff)
            r.effectiveUrl = redactUrl(eff);
        curl_off_t up = 0;
        curl_easy_getinfo(curl, CURLINFO_SIZE_UPLOAD_T, &up);
        r.bytesSent = up;
        r.bytesReceived = received;
        r.headers = std::move(headers);
        if (list) curl_slist_free_all(list);
        curl_easy_cleanup(curl);
        curl = nullptr;
        return r;
    }

    void deliver(TransferResult r) {
        // Runs before done_ is set and without the lock. When wait() returns true, onDone has
        // therefore already returned; for the same reason onDone must not wait for its own
        // transfer.
        if (events.onDone) events.onDone(r);
        {
            std::lock_guard<std::mutex> lock(transfer->mutex_);
            transfer->result_ = std::move(r);
            transfer->done_ = true;
        }
        transfer->cv_.notify_all();
    }

    // A handle with the options every transfer shares, aimed at url; false
    // (the failure already delivered) when none can be made.
    bool open(const std::string& url, long connectTimeout, long timeout) {
        curl = curl_easy_init();
        if (!curl) {
            TransferResult r;
            r.error = "cannot create a transfer";
            deliver(std::move(r));
            return false;
        }
        common(connectTimeout, timeout);
        // A user part of the URL would go out as it stands (curl sends it as
        // Basic, or as USER and PASS): the connection only ever sees the URL
        // without it; the run functions decide whether it may go.
        curl_easy_setopt(curl, CURLOPT_URL, redactUrl(url).c_str());
        return true;
    }

    // Credentials for the next request on the handle; none clears them.
    void setCredentials(AuthScheme auth, const Credentials& c) {
        // The handle keeps its options from one request to the next, so after a redirect old
        // credentials would go out again unless they are cleared here.
        if (auth == AuthScheme::None || c.user.empty()) {
            curl_easy_setopt(curl, CURLOPT_USERNAME, nullptr);
            curl_easy_setopt(curl, CURLOPT_PASSWORD, nullptr);
            curl_easy_setopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
            return;
        }
        long mask = auth == AuthScheme::Basic    ? CURLAUTH_BASIC
                    : auth == AuthScheme::Digest ? CURLAUTH_DIGEST
                                                 : CURLAUTH_ANY;
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, mask);
        curl_easy_setopt(curl, CURLOPT_USERNAME, c.user.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, c.password.c_str());
    }

    // A scheme-less address is fetched over https (CURLOPT_DEFAULT_PROTOCOL).
    static std::string schemed(const std::string& url) {
        return url.find("://") == std::string::npos ? "https://" + url : url;
    }

    // The credentials a user and password written in an address give: used
    // where passwordMayGo allows, withheld otherwise; a user without a
    // password gives none. False when the address brings none to use.
    bool addressCredentials(const std::string& url, Credentials& out) {
        Credentials inUrl = urlCredentials(url);
        if (inUrl.empty()) return false;
        if (inUrl.password.empty()) {
            passwordMissing = true;
            return false;
        }
        if (!passwordMayGo(schemed(url))) {
            credentialsWithheld = true;
            return false;
        }
        out = inUrl;
        return true;
    }

    void runHttp(HttpRequest rq) {
        if (!open(rq.url, rq.connectTimeoutSeconds, rq.timeoutSeconds)) return;
        // Credentials given with the request win; those in the address count only when it names no
        // scheme of its own.
        if (rq.auth == AuthScheme::None) {
            Credentials inUrl;
            if (addressCredentials(rq.url, inUrl)) {
                rq.auth = AuthScheme::Basic;
                rq.credentials = inUrl;
            }
        }
        if (rq.stallSeconds > 0) {
            // Less than 1 byte a second for this long ends the transfer as timed out.
            curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, rq.stallSeconds);
        }
        // At least 1, because 0 would mean no bound at all.
        if (rq.decodeContent) maxDecodeRatio = std::max<int64_t>(1, rq.maxDecodeRatio);
        // A typed address without a scheme never silently goes out in clear.
        curl_easy_setopt(curl, CURLOPT_DEFAULT_PROTOCOL, "https");
        curl_easy_setopt(curl, CURLOPT_HTTP_VERSION,
                         rq.http10 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
        // curl would take a user and password written in a redirect's
        // address as they stand, over plain http too: redirects are followed
        // below, each under the same rule as the first address.
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        followRedirects = rq.followRedirects;
        if (rq.method != "GET") curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, rq.method.c_str());
        if (!rq.body.empty()) {
            // curl keeps only the pointer to the body. rq is this function's own copy and lives
            // until the last request is done.
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, rq.body.data());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(rq.body.size()));
        }
        // Typed headers that carry a login or a session go to the request's
        // own server only (scheme, host and port), as its credentials do.
        curl_slist* list = nullptr;
        curl_slist* crossList = nullptr;
        for (const auto& [k, v] : rq.headers) {
            std::string line = k + ": " + v;
            list = curl_slist_append(list, line.c_str());
            if (!privateHeader(k)) crossList = curl_slist_append(crossList, line.c_str());
        }
        if (list) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
        // The empty string offers every encoding this curl can decode.
        if (rq.decodeContent) curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
        if (!rq.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, rq.caFile.c_str());
        setCredentials(rq.auth, rq.credentials);
        applyProxy(rq.proxy);
        // The request's own credentials belong to its server only.
        const std::string origin = PasswordStore::serverOf(schemed(rq.url));
        CURLcode code = curl_easy_perform(curl);
        // Ten redirects are followed, with hops from 0 to 9; an eleventh ends the transfer with an
        // error.
        for (int hops = 0; code == CURLE_OK && followingRedirect(); ++hops) {
            char* location = nullptr;
            if (curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location) != CURLE_OK || !location) break;
            // curl has already made a relative Location absolute. The string is the handle's and
            // changes with the next request, so it is copied.
            const std::string next = location;
            if (hops == 10) {
                code = CURLE_TOO_MANY_REDIRECTS;
                break;
            }
            std::string scheme = next.substr(0, next.find("://") == std::string::npos ? 0 : next.find("://"));
            for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // The protocol limit set in common() for redirects covers only those curl follows by
            // itself, so the scheme is checked here.
            if (scheme != "http" && scheme != "https") {
                code = CURLE_UNSUPPORTED_PROTOCOL;
                break;
            }
            const bool sameOrigin = PasswordStore::serverOf(next) == origin;
            Credentials carried;
            // Credentials in the new address come first, then the request's own if it is the same
            // server. Otherwise none are sent.
            if (addressCredentials(next, carried))
                setCredentials(AuthScheme::Basic, carried);
            else if (sameOrigin)
                setCredentials(rq.auth, rq.credentials);
            else
                setCredentials(AuthScheme::None, {});
            // crossList is null when no header is fit to be sent on; that clears the list on the
            // handle.
            curl_easy_setopt(curl, CURLOPT_HTTPHEADER, sameOrigin ? list : crossList);
            long status = 0;
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
            // As browsers do: a 303, or a 301 or 302 after a POST, goes on as a GET.
            if (status == 303 || ((status == 301 || status == 302) && rq.method == "POST")) {
                // Without this the old method name would still go out; HTTPGET then drops the
                // body. The change lasts for the later hops. 307 and 308 come here with method and
                // body untouched.
                curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, nullptr);
                curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
            }
            curl_easy_setopt(curl, CURLOPT_URL, redactUrl(next).c_str());
            code = curl_easy_perform(curl);
        }
        if (code == CURLE_OK) begin(); // an empty body still announces its start
        reportProgress(std::chrono::steady_clock::now()); // the last count, before the end
        TransferResult result = finish(code, list);
        // Freed only after finish has closed the handle, which may still point at it.
        if (crossList) curl_slist_free_all(crossList);
        deliver(std::move(result));
    }

    void runFtp(FtpRequest rq) {
        if (!open(rq.url, rq.connectTimeoutSeconds, rq.timeoutSeconds)) return;
        // Credentials written in the address log in like typed ones: over TLS
        // unless plain FTP was allowed for the server.
        if (Credentials inUrl = urlCredentials(rq.url); !inUrl.empty() && rq.credentials.empty())
            rq.credentials = inUrl;
        if (!rq.credentials.user.empty() && rq.credentials.password.empty()) {
            // USER with an empty PASS would go out: nothing is sent.
            passwordMissing = true;
            // Nothing has been performed, so status and counts are empty; the call is made to
            // close the handle and fill in the flags. The text curl has for this code is then
            // replaced.
            TransferResult r = finish(CURLE_LOGIN_DENIED, nullptr);
            r.error = kPasswordMissingError;
            deliver(std::move(r));
            return;
        }
        // ftp:// moves to TLS (AUTH TLS) before the login; ftps:// is TLS from
        // the first byte. With a password the move is required: a server that
        // refuses it (or a peer that strips the offer) gets no USER or PASS,
        // unless plain FTP was allowed for it. A certificate that fails
        // verification fails the transfer: no quiet fall-back to clear text.
        if (rq.url.rfind("ftp://", 0) == 0) {
            const bool needTls = !rq.credentials.user.empty() && !rq.allowPlainLogin;
            curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(needTls ? CURLUSESSL_ALL : CURLUSESSL_TRY));
        }
        if (!rq.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, rq.caFile.c_str());
        if (!rq.credentials.user.empty()) {
            curl_easy_setopt(curl, CURLOPT_USERNAME, rq.credentials.user.c_str());
            curl_easy_setopt(curl, CURLOPT_PASSWORD, rq.credentials.password.c_str());
        }
        // Passive is curl's default; "-" asks for active mode on the same interface.
        if (!rq.passive) curl_easy_setopt(curl, CURLOPT_FTPPORT, "-");
        if (rq.mode == FtpRequest::Mode::Upload) {
            curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
            curl_easy_setopt(curl, CURLOPT_READFUNCTION, &TransferRunner::onRead);
            curl_easy_setopt(curl, CURLOPT_READDATA, this);
        }
        applyProxy(rq.proxy);
        CURLcode code = curl_easy_perform(curl);
        // An upload has no content to announce, while an empty downloaded file still gets its
        // onStart.
        if (code == CURLE_OK && rq.mode != FtpRequest::Mode::Upload) begin();
        reportProgress(std::chrono::steady_clock::now());
        deliver(finish(code, nullptr));
    }
};

namespace {

// Starts the worker for either kind of request; run is the TransferRunner method to call. The
// thread holds the Transfer too, so a transfer goes on when the caller drops the returned pointer.
template <typename Request, typename Run>
std::shared_ptr<Transfer> launch(Request request, TransferEvents events, Run run) {
    globalInit();
    auto transfer = std::make_shared<Transfer>();
    auto& reg = registry();
    {
        std::lock_guard<std::mutex> lock(reg.mutex);
        reg.live.remove_if([](const std::weak_ptr<Transfer>& w) { return w.expired(); });
        reg.live.push_back(transfer);
        // Counted before the thread exists, so a cancelAllTransfers that comes right after the
        // start already waits for it.
        ++reg.running;
    }
    std::thread([transfer, request = std::move(request), events = std::move(events), run]() mutable {
        {
            // In a block of its own, so that the runner and the callbacks it took over are
            // destroyed before the count drops. Whoever waits for 0 may then take away what those
            // callbacks refer to.
            TransferRunner runner;
            runner.transfer = transfer;
            runner.events = std::move(events);
            (runner.*run)(request);
        }
        auto& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        --r.running;
        r.cv.notify_all();
    }).detach();
    return transfer;
}

} // namespace

std::shared_ptr<Transfer> startHttp(HttpRequest request, TransferEvents events) {
    return launch(std::move(request), std::move(events), &TransferRunner::runHttp);
}

std::shared_ptr<Transfer> startFtp(FtpRequest request, TransferEvents events) {
    return launch(std::move(request), std::move(events), &TransferRunner::runFtp);
}

// Asks every live transfer to stop and blocks until all workers are through. It must not be called
// from a transfer's callback, since that worker would wait for itself.
void cancelAllTransfers() {
    auto& reg = registry();
    std::unique_lock<std::mutex> lock(reg.mutex);
    for (auto& w : reg.live)
        if (auto t = w.lock()) t->cancel();
    // The wait releases the mutex, which the workers need to count themselves down.
    reg.cv.wait(lock, [&] { return reg.running == 0; });
    reg.live.clear();
}

// A transfer may still be counted for a moment after its finished() turns true, because the thread
// counts down last.
int runningTransfers() {
    auto& reg = registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    return reg.running;
}

} // namespace platform::net
