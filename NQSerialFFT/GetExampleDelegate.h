// Fetch of an old two-channel data file by URL straight into CH1 and CH2 of
// the sample store, with HTTP authentication: a 401 answer leads either to a
// second fetch with kept credentials or to the credentials panel
// ("Connect to %@ as"), whose OK button fetches again.
//
// The fetch runs on a worker thread. The window (or a test) learns of
// changes through the hooks, which are called on that thread; the panel's
// state is read with authPanel() and answered with answerAuthPanel().
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "NQSerialFFT/Authentication.h"
#include "platform/net/Transfer.h"

namespace studio {

// Staging of the body: one bit-reversed byte per entry; lock stagingMutex.
inline constexpr int kStagingEntries = 1076480;
extern std::mutex stagingMutex;
extern std::vector<int32_t> bufferAX;
extern std::atomic<int> RecPointer; // bytes staged
extern std::atomic<int> sysmaxAX;   // bytes taken by the last decode

class GetExampleDelegate {
public:
    static GetExampleDelegate& sharedGetExampleDelegate();
    GetExampleDelegate() = default;
    ~GetExampleDelegate();

    struct AuthPanel {
        bool visible = false;
        std::string authPrompt;  // "Connect to <host> as"
        std::string realmPrompt; // "Realm" or "Domain"
        std::string authRealm;
        bool authRealmVisible = true;
        bool domainFieldVisible = false;
        std::string authName;
        std::string authPass;
        std::string domainField;
        // Basic over plain http: the password would cross the network
        // readable by anyone on the way; the panel says so before it is sent.
        bool insecureWarning = false;
        std::string warningText;
    };

    // --- window state ---
    std::string urlTextField;
    std::string fetchUrlQCAddress; // the built-in sample address (configuration)
    std::function<void()> statusHook;
    std::function<void()> showAuthPanelHook;
    // The current fetch's progress changed (a few times a second).
    std::function<void()> progressHook;

    // The body of the current or last fetch as it came.
    struct Progress {
        bool running = false;  // a fetch is under way
        bool complete = false; // the last fetch received its whole answer
        int64_t received = 0;
        int64_t expected = 0;  // 0 while the length is not known
    };
    Progress progress() const;

    std::string statusText() const;
    std::string resultsText() const;
    AuthPanel authPanel() const;

    // --- actions ---
    // Fetches urlTextField; a text without a scheme gets "http://" in front.
    // A password still goes over plain http only to an allowed server.
    void fetchUrl();
    void fetchUrlQC();
    // OK of the credentials panel: takes the typed name, password and domain.
    void answerAuthPanel(const std::string& user, const std::string& password, const std::string& domain = "");
    void refetchUrl();
    // Cancel of the credentials panel: the panel closes, nothing is fetched.
    void closeAuthPanel();
    bool fetch(platform::net::HttpRequest request);

    // "Allow plain HTTP" for the server of urlTextField. A password that
    // would cross plain http readable (any scheme but Digest) is sent only to
    // a server allowed here; the leave lasts for the process, never saved.
    void setPlainHTTP(int v);
    bool plainHTTP() const;

    // Decodes the staged body into CH1 and CH2; returns the samples per channel.
    int bufferToVELMbuffer();

    bool waitIdle(std::chrono::milliseconds timeout) const;
    // Automatic answers to challenges in a row before the panel is asked.
    int maxAutomaticRefetches = 2;

private:
    void setStatus(const std::string& text);
    // progress_ of the fetch of this generation changed (not of a replaced one).
    void setProgress(uint64_t generation, const Progress& p);
    void fetchWithKeptCredentials(const std::string& url);
    // False once the staging is full: the rest of the body cannot be kept.
    bool handleBytesAvailable(uint64_t generation, const char* data, size_t n);
    void handleStagingFull();
    void handleStreamComplete(uint64_t generation, const platform::net::TransferResult& r);
    void handleStreamError(const platform::net::TransferResult& r);

    mutable std::mutex mutex_;
    mutable std::condition_variable idle_;
    int running_ = 0;
    uint64_t generation_ = 0;
    std::string status_;
    std::string results_;
    AuthPanel panel_;
    Progress progress_;
    platform::net::HttpRequest request_;
    std::shared_ptr<Authentication> applied_; // credentials sent with request_
    std::shared_ptr<platform::net::Transfer> stream_;
    long responseStatus_ = 0;
    bool stagingFull_ = false; // the fetch was stopped at the staging's end
    int automaticRefetches_ = 0;
};

// Whether a password of this scheme may go to this address: over https
// always; over plain http only as a Digest answer or to an allowed server.
// (the servers allowed are those of setPlainLoginAllowed).
bool passwordMayGo(const std::string& url, platform::net::AuthScheme scheme);

inline constexpr const char* kPlainHTTPNote =
    "Plain HTTP: the password travels in clear text to this server; anyone on the way can read it.";
inline constexpr const char* kPlainPasswordRefused =
    "The server asks for the password over plain http, so it was not sent. Allow plain HTTP for this server "
    "only if the password may travel in clear text.";

// Added to the status when a password written in the address stayed home.
inline constexpr const char* kAddressPasswordNotSent =
    "The password written in the address was not sent: the address is plain http and \"Allow plain HTTP\" is "
    "not ticked for its server.";

// The panel's warning when a Basic challenge comes over plain http.
inline constexpr const char* kInsecureBasicWarning =
    "This server asks for the password over an unencrypted connection: it can be read on the way.";

} // namespace studio
