#include "NQSerialFFT/URLController.h"

#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "NQSerialFFT/OldVELMFile.h"
#include "NQSerialFFT/WebLiveBlock.h"
#include "platform/foundation/Paths.h"

namespace studio {

using platform::net::HttpRequest;
using platform::net::Proxy;
using platform::net::Transfer;
using platform::net::TransferEvents;
using platform::net::TransferResult;

// ---------------------------------------------------------------------------
// MessageController

int MessageController::addHeader() {
    std::string name = "Header";
    for (int i = 0; headers_.count(name); ++i) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "Header %d", i);
        name = buf;
    }
    headers_[name] = "Value";
    headerOrder_.push_back(name);
    return static_cast<int>(headerOrder_.size()) - 1;
}

void MessageController::removeHeader(int row) {
    if (row < 0 || row >= numberOfRows()) return;
    headers_.erase(headerOrder_[static_cast<size_t>(row)]);
    headerOrder_.erase(headerOrder_.begin() + row);
}

std::string MessageController::objectValue(const std::string& column, int row) const {
    if (row < 0 || row >= numberOfRows()) return {};
    const std::string& name = headerOrder_[static_cast<size_t>(row)];
    if (column == "Header") return name;
    auto it = headers_.find(name);
    return it == headers_.end() ? std::string() : it->second;
}

void MessageController::setObjectValue(const std::string& value, const std::string& column, int row) {
    if (row < 0 || row >= numberOfRows()) return;
    std::string& name = headerOrder_[static_cast<size_t>(row)];
    if (column == "Header") {
        // A name taken by another row would merge two rows: refused.
        if (value == name || value.empty() || headers_.count(value)) return;
        std::string v = headers_[name];
        headers_.erase(name);
        headers_[value] = v;
        name = value;
    } else {
        headers_[name] = value;
    }
}

HttpRequest MessageController::requestForURL(const std::string& url) const {
    HttpRequest rq;
    rq.url = url;
    rq.method = requestMethod.empty() ? "GET" : requestMethod;
    rq.http10 = httpVersionColumn == 0;
    for (const auto& name : headerOrder_) {
        // A header line cannot carry a line break (it would start another header).
        const std::string& value = headers_.at(name);
        if (name.find_first_of("\r\n:") != std::string::npos || value.find_first_of("\r\n") != std::string::npos)
            continue;
        rq.headers.emplace_back(name, value);
    }
    if (!payloadPath.empty()) {
        std::ifstream f(payloadPath, std::ios::binary);
        rq.body.assign(std::istreambuf_iterator<char>(f), {});
    }
    return rq;
}

// ---------------------------------------------------------------------------
// URLController

struct URLController::Download {
    int number = 0; // of Progress::download
    std::string url;
    std::string path;     // target file, empty: the body is counted only
    std::string tempPath;
    std::FILE* file = nullptr;
    bool live = false; // a relay fetch: no download the window shows
    bool statusLines = false; // the window's loader lines of go()
    bool tooLarge = false;    // stopped at the size limit
    long status = 0;
    int64_t totalRead = 0;
    int64_t totalWritten = 0;
    int64_t received = 0, expected = 0; // as the progress reports tell
    int64_t logged = 0;                 // received bytes the loader's lines told
    std::vector<uint8_t> pending; // relay answer, decoded once complete
};

namespace {

// A relay answer is one block; a few more are taken in order, a flood is refused.
constexpr size_t kMaxRelayAnswer = 64 * kWebLiveBlockSize;
// Any other download is at most an old data file; more is never read.
constexpr size_t kMaxDownload = kOldVELMMaxBytes;
// The status log keeps its newest lines up to this size.
constexpr size_t kMaxStatusLog = 64 * 1024;
// What the loader's URL cache holds at most, all addresses together.
constexpr size_t kMaxCachedBytes = 32u << 20;

bool goodStatus(long status) { return status >= 200 && status < 300; }

// Bodies of the loader's good GETs in this run, by the request they answer
// (see cacheKey); the oldest go once all pass kMaxCachedBytes together.
struct UrlCache {
    std::mutex mutex;
    std::map<std::string, std::string> bodies;
    std::vector<std::string> order;
    size_t bytes = 0;
};

UrlCache& urlCache() {
    static UrlCache* cache = new UrlCache;
    return *cache;
}

void cacheBody(const std::string& url, std::string body) {
    auto& c = urlCache();
    std::lock_guard<std::mutex> lock(c.mutex);
    if (body.size() > kMaxCachedBytes) return;
    if (auto it = c.bodies.find(url); it != c.bodies.end()) {
        c.bytes -= it->second.size();
        c.bodies.erase(it);
        c.order.erase(std::find(c.order.begin(), c.order.end(), url));
    }
    while (!c.order.empty() && c.bytes + body.size() > kMaxCachedBytes) {
        auto oldest = c.bodies.find(c.order.front());
        c.bytes -= oldest->second.size();
        c.bodies.erase(oldest);
        c.order.erase(c.order.begin());
    }
    c.bytes += body.size();
    c.order.push_back(url);
    c.bodies[url] = std::move(body);
}

// What a cached answer stands for: the address, the HTTP version and every
// header sent, since any of them (a login, a language, a range) may change it.
std::string cacheKey(const std::string& url, const HttpRequest& rq) {
    std::string key = url + (rq.http10 ? "\nHTTP/1.0" : "\nHTTP/1.1");
    for (const auto& [name, value] : rq.headers) key += "\n" + name + ": " + value;
    return key;
}

void storeRelayBlocks(const std::vector<uint8_t>& body) {
    for (size_t at = 0; body.size() - at >= static_cast<size_t>(kWebLiveBlockSize); at += kWebLiveBlockSize) {
        {
            std::lock_guard<std::mutex> lock(webLiveMutex);
            std::memcpy(bufferLRX, body.data() + at, kWebLiveBlockSize);
        }
        openWebLiveVELMFileToBuffer(0);
    }
}

} // namespace

URLController& URLController::sharedURLController() {
    static URLController* shared = new URLController;
    return *shared;
}

URLController::~URLController() {
    waitIdle(std::chrono::seconds(120));
}

void URLController::appendStatusString(const std::string& text, const std::string& url) {
    std::string line = platform::net::redactUrl(url) + ": " + text + "\n";
    std::function<void(const std::string&)> hook;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        status_ += line;
        if (status_.size() > kMaxStatusLog) {
            auto cut = status_.find('\n', status_.size() - kMaxStatusLog);
            status_.erase(0, cut == std::string::npos ? status_.size() : cut + 1);
        }
        hook = statusHook;
    }
    if (hook) hook(line);
}

std::string URLController::statusText() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return status_;
}

void URLController::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    status_.clear();
}

std::string URLController::lastSavedPath() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return CstrTmpName_;
}

int URLController::runningDownloads() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return running_;
}

bool URLController::waitIdle(std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return idle_.wait_for(lock, timeout, [this] { return running_ == 0; });
}

std::string URLController::savePathForURL(const std::string& url) {
    std::string path = url;
    if (auto scheme = path.find("://"); scheme != std::string::npos) {
        auto slash = path.find('/', scheme + 3);
        path = slash == std::string::npos ? std::string() : path.substr(slash);
    }
    if (auto q = path.find_first_of("?#"); q != std::string::npos) path.resize(q);
    while (!path.empty() && path.back() == '/') path.pop_back();
    std::string name = path.substr(path.find_last_of('/') + 1);
    try {
        return platform::foundation::tmpPath(name.empty() ? "urlLoad" : name);
    } catch (const std::invalid_argument&) {
        return platform::foundation::tmpPath("urlLoad");
    }
}

void URLController::go() {
    // Typed without a scheme, the address is its http one, as in the fetch window.
    const std::string url = platform::net::httpAddress(urlTextField);
    if (sourceRadio == "CFStream") {
        beginCFStreamDownload(url, "");
        return;
    }
    // The background loader: the same transfer, reported as loader lines.
    HttpRequest rq = proxiedRequest(url);
    // Only a plain GET may be answered from what an earlier one received; a
    // POST or a request with a body always goes to the server.
    const bool cacheable = rq.method == "GET" && rq.body.empty();
    const std::string key = cacheKey(url, rq);
    if (cacheCheckbox && cacheable) {
        std::string cached;
        bool found = false;
        {
            auto& cache = urlCache();
            std::lock_guard<std::mutex> lock(cache.mutex);
            if (auto it = cache.bodies.find(key); it != cache.bodies.end()) {
                cached = it->second;
                found = true;
            }
        }
        if (found) {
            const auto size = static_cast<int64_t>(cached.size());
            reportProgress({++downloads_, false, true, size, size});
            appendStatusString("Received " + std::to_string(cached.size()) + " bytes from the URL cache", url);
            appendStatusString("Finished loading", url);
            return;
        }
    }
    auto d = std::make_shared<Download>();
    d->number = ++downloads_;
    d->url = url;
    d->statusLines = true;
    auto body = std::make_shared<std::string>();
    TransferEvents ev;
    ev.onStart = [d](long status, int64_t) { d->status = status; };
    ev.onData = [d, body](const char* data, size_t n) {
        d->totalRead += static_cast<int64_t>(n);
        if (static_cast<size_t>(d->totalRead) > kMaxDownload) {
            d->tooLarge = true;
            return false;
        }
        if (goodStatus(d->status)) body->append(data, n);
        return true;
    };
    // The loader's data arrive as the progress reports bring them, a few
    // times a second: a line for every read would flood the log.
    ev.onProgress = [this, d](int64_t now, int64_t total) {
        if (now < d->logged) d->logged = 0; // a new answer (after a challenge)
        if (now > d->logged) appendStatusString("Received " + std::to_string(now - d->logged) + " bytes", d->url);
        d->logged = now;
        d->received = now;
        d->expected = total;
        reportProgress(*d, true);
    };
    ev.onDone = [this, d, body, cacheable, key](const TransferResult& r) {
        reportProgress(*d, false, r.ok && goodStatus(r.status) && !d->tooLarge);
        if (r.ok && r.status < 400) {
            if (cacheable && goodStatus(r.status)) cacheBody(key, std::move(*body));
            appendStatusString("Finished loading", d->url);
        } else {
            appendStatusString("Load failed - " + failureText(*d, r), d->url);
            downCompleteX = 0;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        --running_;
        idle_.notify_all();
    };
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++running_;
    }
    reportProgress(*d, true);
    platform::net::startHttp(std::move(rq), std::move(ev));
}

void URLController::reportProgress(const Progress& p) const {
    if (progressHook) progressHook(p);
}

void URLController::reportProgress(const Download& d, bool running, bool complete) const {
    if (!d.live) reportProgress({d.number, running, complete, d.received, d.expected});
}

std::string URLController::saveToPrivateFolder(const std::string& url) {
    std::string path = savePathForURL(url);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        CstrTmpName_ = path;
    }
    beginCFStreamDownload(url, path);
    return path;
}

void URLController::save() {
    const std::string url = platform::net::httpAddress(urlTextField);
    if (url.empty()) {
        appendStatusString("Could not create URL for " + url, url);
        return;
    }
    saveToPrivateFolder(url);
}

void URLController::saveVELM4() {
    const std::string url = URLpathStringX;
    if (url.empty()) {
        appendStatusString("Could not create URL for " + platform::net::redactUrl(urlTextField), urlTextField);
        return;
    }
    // Saved in the private folder like save(), never in a shared or system one.
    const std::string path = saveToPrivateFolder(url);
    std::printf("end of saveVELM4 CstrTmpName=%s\n", path.c_str());
}

void URLController::setURLpathString(const std::string& text) {
    URLpathStringX = text;
    std::printf("URLpathString=%s\n", platform::net::redactUrl(text).c_str());
    setToLiveWebMode(0);
    saveVELM4();
}

std::shared_ptr<Transfer> URLController::saveVELM4X(const std::string& address, const std::string& fileNameA) {
    setToLiveWebMode(1);
    return beginCFStreamDownload(address + fileNameA, platform::foundation::tmpPath("VELM4tmp.txt"));
}

void URLController::openOldVELMfiletoRecBuffer() {
    std::string path = lastSavedPath();
    std::printf("fileName=%s\n", path.c_str());
    openOldVELMFileAtPath(path);
}

HttpRequest URLController::proxiedRequest(const std::string& url) const {
    // An address kept without its password gets it back from the store here;
    // the transfer then sends it only where passwordMayGo allows.
    HttpRequest rq = msgController.requestForURL(platform::net::withKeptPassword(url));
    if (proxyController.proxyType != 0) {
        rq.proxy.mode = Proxy::Mode::Explicit;
        rq.proxy.host = proxyController.host;
        rq.proxy.port = proxyController.port;
        rq.proxy.credentials = {proxyController.username, proxyController.password, ""};
    }
    return rq;
}

std::shared_ptr<Transfer> URLController::beginCFStreamDownload(const std::string& url, const std::string& path) {
    auto d = std::make_shared<Download>();
    d->number = ++downloads_;
    d->url = url;
    d->path = path;
    d->live = LiveWebModeX.load() != 0;

    HttpRequest rq = proxiedRequest(url);
    rq.followRedirects = true;
    if (d->live) rq.timeoutSeconds = relayTimeoutSeconds;

    if (!path.empty()) {
        // A private temporary file beside the target, moved over it once the
        // body is complete: overlapping fetches never interleave, and a failed
        // fetch leaves the previous file.
        d->tempPath = path + ".XXXXXX";
        int fd = mkstemp(d->tempPath.data());
        if (fd >= 0) d->file = fdopen(fd, "wb");
        if (!d->file) {
            if (fd >= 0) {
                close(fd);
                unlink(d->tempPath.c_str());
            }
            appendStatusString("Could not open output stream to " + path, "file://" + path);
            downCompleteX = 0;
            std::printf("2 end of beginCFStreamDownload\n");
            std::printf("end of beginCFStreamDownload\n");
            return nullptr;
        }
        appendStatusString("writing to " + path, "file://" + path);
    }

    TransferEvents ev;
    ev.onStart = [this, d](long status, int64_t) {
        d->status = status;
        char text[64];
        std::snprintf(text, sizeof text, "stream 0x%" PRIxPTR " opened", reinterpret_cast<uintptr_t>(d.get()));
        appendStatusString(text, d->url);
        if (status < 400) downCompleteX = 1;
    };
    ev.onData = [d](const char* data, size_t n) {
        // An error answer's body says nothing the status does not: it is
        // neither kept nor read on, however long the server goes on.
        if (!goodStatus(d->status)) return false;
        d->totalRead += static_cast<int64_t>(n);
        if (static_cast<size_t>(d->totalRead) > (d->live ? kMaxRelayAnswer : kMaxDownload)) {
            d->tooLarge = true;
            return false;
        }
        // The relay reads every second: no line per read.
        if (!d->live) std::printf("bytesRead = %d\n", static_cast<int>(n));
        if (d->file) {
            if (std::fwrite(data, 1, n, d->file) != n) return false;
            d->totalWritten += static_cast<int64_t>(n);
        }
        // The blocks are decoded once the answer is complete, so an answer
        // cut short leaves the store as it was.
        if (d->live) d->pending.insert(d->pending.end(), data, data + n);
        return true;
    };
    ev.onProgress = [this, d](int64_t now, int64_t total) {
        d->received = now;
        d->expected = total;
        reportProgress(*d, true);
    };
    ev.onDone = [this, d](const TransferResult& r) {
        const bool good = finishDownload(*d, r);
        reportProgress(*d, false, good);
        std::lock_guard<std::mutex> lock(mutex_);
        --running_;
        idle_.notify_all();
    };
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++running_;
    }
    reportProgress(*d, true);
    auto t = platform::net::startHttp(std::move(rq), std::move(ev));
    std::printf("2 end of beginCFStreamDownload\n");
    std::printf("end of beginCFStreamDownload\n");
    return t;
}

std::string URLController::failureText(const Download& d, const TransferResult& r) {
    if (r.status >= 400)
        return "HTTP status " + std::to_string(r.status) +
               (r.credentialsWithheld ? std::string("; ") + kAddressPasswordWithheld : std::string());
    if (d.tooLarge)
        return "the answer is larger than " + std::to_string(d.live ? kMaxRelayAnswer : kMaxDownload) + " bytes";
    return r.error;
}

bool URLController::finishDownload(Download& d, const TransferResult& r) {
    const std::string& u = r.effectiveUrl.empty() ? d.url : r.effectiveUrl;
    bool good = false;
    bool closed = true;
    if (d.file) {
        closed = std::fclose(d.file) == 0;
        d.file = nullptr;
    }
    std::string why; // of a failure, for the relay's pane
    // Once per download, not once per relay tick.
    if (r.credentialsWithheld && !d.live) appendStatusString(kAddressPasswordWithheld, u);
    if (r.status >= 400 || (r.ok && !goodStatus(r.status))) {
        appendStatusString("error occurred <domain = 1; error = " + std::to_string(r.status) + ">", u);
        downCompleteX = 0;
        why = failureText(d, r);
    } else if (!r.ok) {
        why = failureText(d, r);
        appendStatusString("error <domain = 1; error = " + std::to_string(r.curlCode) + "> detected (" +
                               failureText(d, r) + ")",
                           u);
        downCompleteX = 0;
    } else if (!closed) {
        appendStatusString("Could not open output stream to " + d.path, "file://" + d.path);
        downCompleteX = 0;
    } else {
        if (d.path.empty()) {
            appendStatusString("read " + std::to_string(d.totalRead) + " bytes", u);
        } else {
            appendStatusString("read " + std::to_string(d.totalRead) + " bytes; wrote " +
                                   std::to_string(d.totalWritten) + " bytes",
                               u);
        }
        bool saved = d.path.empty() || std::rename(d.tempPath.c_str(), d.path.c_str()) == 0;
        if (!saved) {
            appendStatusString("Could not open output stream to " + d.path, "file://" + d.path);
            downCompleteX = 0;
        } else {
            // streamEndEncountered
            appendStatusString("download complete", u);
            downCompleteX = 1;
            good = true;
            std::string headers;
            for (const auto& [k, v] : r.headers) headers += k + ": " + v + "; ";
            appendStatusString("response headers HTTP " + std::to_string(r.status) + ", " + headers, u);
            if (d.live) storeRelayBlocks(d.pending);
            if (!d.live && !d.path.empty()) {
                std::printf("fileName=%s\n", d.path.c_str());
                openOldVELMFileAtPath(d.path);
            }
        }
    }
    if (!d.tempPath.empty()) unlink(d.tempPath.c_str()); // gone already when renamed
    if (d.live) {
        if (why.empty() && downCompleteX.load() == 0) why = "the answer could not be kept";
        std::lock_guard<std::mutex> lock(mutex_);
        relayFailure_ = why;
    }
    return good;
}

std::string URLController::relayFailure() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return relayFailure_;
}

} // namespace studio
