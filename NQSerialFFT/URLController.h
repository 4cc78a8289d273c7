// HTTP download of a URL into a file, with an optional proxy, extra request
// headers and a status log. Serves the live relay (a 2200-byte block fetched
// once a second into the private copy of "VELM4tmp.txt" and handed to the
// block reader) and the download window (a test download, or a save of the
// file followed by loading it as an old two-channel data file).
//
// Downloads run on worker threads; the status log and downCompleteX may be
// read from any thread. A window shows the log through statusHook, which is
// called on the worker thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/net/Transfer.h"

namespace studio {

// Why a user and password written in an address were not sent.
inline constexpr const char* kAddressPasswordWithheld =
    "the password in the address was not sent: plain http to a server not allowed plain HTTP";

// Proxy settings of the download window.
struct ProxyController {
    int proxyType = 0; // 0: no proxy
    std::string host;
    long port = 0;
    std::string username; // empty: no proxy authentication
    std::string password;
};

// Extra request headers, method and HTTP version of the download window.
class MessageController {
public:
    // Adds "Header", or the first free "Header %d", with the value "Value";
    // returns the new row.
    int addHeader();
    // Removes the header of a row; nothing for a row out of range.
    void removeHeader(int row);
    int numberOfRows() const { return static_cast<int>(headerOrder_.size()); }
    // column "Header": the row's name; any other column: its value.
    std::string objectValue(const std::string& column, int row) const;
    void setObjectValue(const std::string& value, const std::string& column, int row);
    const std::map<std::string, std::string>& headers() const { return headers_; }

    std::string requestMethod;  // "GET" when empty
    int httpVersionColumn = 1;  // 0: HTTP 1.0, other: HTTP 1.1
    std::string payloadPath;    // body file, none when empty

    // A request for the URL with the method, version, headers in table order
    // and the body file.
    platform::net::HttpRequest requestForURL(const std::string& url) const;

private:
    std::map<std::string, std::string> headers_;
    std::vector<std::string> headerOrder_;
};

class URLController {
public:
    static URLController& sharedURLController();
    URLController() = default;
    ~URLController();

    // --- window state ---
    std::string urlTextField;
    std::string sourceRadio = "CFStream"; // engine of go(): "CFStream" or another loader
    // The loader of go() (any engine but "CFStream") answers a second GET of
    // an address, with the same headers, from what an earlier one of this run
    // received (in any window), without asking the server again. Any other
    // method, or a request with a body, always goes to the server.
    bool cacheCheckbox = false;
    ProxyController proxyController;
    MessageController msgController;
    std::function<void(const std::string&)> statusHook;

    // Where a download of the window stands. Numbers rise with each download
    // started, so that a window shows the newest.
    struct Progress {
        int download = 0;
        bool running = false;
        bool complete = false; // ended with the whole answer of a good status
        int64_t received = 0;
        int64_t expected = 0;  // 0 while the length is not known
    };
    // Called on the download's thread at its start, a few times a second
    // while it runs, and at its end; never for relay fetches.
    std::function<void(const Progress&)> progressHook;

    std::atomic<int> downCompleteX{0};
    std::atomic<int> LiveWebModeX{0};

    // --- status log ---
    void appendStatusString(const std::string& text, const std::string& url);
    std::string statusText() const;
    void clear();

    // --- actions ---
    // urlTextField without a scheme is its http address (httpAddress).
    void go();                 // test download of urlTextField, body counted, not kept
    void save();               // urlTextField saved to the private folder, then loaded
    void saveVELM4();          // the same for URLpathStringX
    void setURLpathString(const std::string& text);
    // Relay fetch of address + file name (joined as they stand); the
    // transfer, or nullptr when it could not start.
    std::shared_ptr<platform::net::Transfer> saveVELM4X(const std::string& address, const std::string& fileNameA);
    void setToLiveWebMode(int mode) { LiveWebModeX = mode; }
    int getNetDownStateX() const { return downCompleteX.load(); }

    // Loads the file saved last as an old two-channel data file.
    void openOldVELMfiletoRecBuffer();

    // Starts a GET of url, writing the body to path when it is not empty.
    // Returns the transfer, or nullptr when it could not start.
    std::shared_ptr<platform::net::Transfer> beginCFStreamDownload(const std::string& url,
                                                                   const std::string& path);

    // The private path a save uses for a URL: its last path component, or
    // "urlLoad" when it has none usable.
    static std::string savePathForURL(const std::string& url);
    std::string lastSavedPath() const;

    // Why the last relay fetch failed; empty after one that ended well.
    std::string relayFailure() const;
    // Downloads of this controller that have not ended yet.
    int runningDownloads() const;
    // Waits until no download of this controller runs; false on timeout.
    bool waitIdle(std::chrono::milliseconds timeout) const;
    // Relay fetches give up after this many seconds (the next waits for it).
    long relayTimeoutSeconds = 10;

    std::string URLpathStringX;

private:
    struct Download;
    // The message controller's request for url, through the proxy when one is set.
    platform::net::HttpRequest proxiedRequest(const std::string& url) const;
    // True when the answer came whole and was kept.
    bool finishDownload(Download& d, const platform::net::TransferResult& r);
    void reportProgress(const Progress& p) const;
    // Where d stands (as its progress reports last told), unless it is a relay fetch.
    void reportProgress(const Download& d, bool running, bool complete = false) const;
    std::atomic<int> downloads_{0};
    static std::string failureText(const Download& d, const platform::net::TransferResult& r);
    // Downloads url to its private save path, remembered as the last saved
    // one; returns that path.
    std::string saveToPrivateFolder(const std::string& url);

    mutable std::mutex mutex_;
    mutable std::condition_variable idle_;
    int running_ = 0;
    std::string status_;
    std::string CstrTmpName_; // path of the last file saved
    std::string relayFailure_;
};

} // namespace studio
