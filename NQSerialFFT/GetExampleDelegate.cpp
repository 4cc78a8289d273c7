/*
 * Fetches a data file over HTTP into a staging buffer, then decodes it into the sample store,
 * asking for credentials on the way when the server wants them. Every fetch gets a new generation
 * number, and its callbacks carry it, so that a replaced fetch can no longer change progress or
 * report a result. A 401 answer ends in refetchUrl, either at once or after the panel is answered,
 * and that starts another fetch with credentials applied. mutex_ guards the delegate's private
 * state and stagingMutex the staged bytes; the two are not held together, and hooks are called
 * with neither held.
 */
#include "NQSerialFFT/GetExampleDelegate.h"

#include <cstdio>

#include "NQSerialFFT/NQFTPTransfer.h"
#include "NQSerialFFT/OldVELMFile.h"
#include "engine/Decoders.h"
#include "platform/net/PasswordStore.h"


namespace studio {

// Guards bufferAX together with RecPointer. Writers hold it for a whole chunk, so a reader that
// holds it sees a count that matches the entries. The counters are atomic so that they can also be
// read without it.
std::mutex stagingMutex;
std::vector<int32_t> bufferAX(kStagingEntries);
std::atomic<int> RecPointer{0};
std::atomic<int> sysmaxAX{0};

using platform::net::HttpRequest;
using platform::net::TransferEvents;
using platform::net::TransferResult;

namespace {

// Which address the fetch tried (a typed text may have got "http://" in
// front), never with a password, and why it failed when the transport knows.
std::string triedText(const std::string& url, const std::string& why) {
    std::string text = " Tried " + platform::net::redactUrl(url);
    if (!why.empty()) text += ": " + why;
    return text + ".";
}

} // namespace

// Digest passes for any address because it sends a hash and not the password itself; for other
// schemes the address decides.
bool passwordMayGo(const std::string& url, platform::net::AuthScheme scheme) {
    return scheme == platform::net::AuthScheme::Digest || platform::net::passwordMayGo(url);
}

// The leave belongs to the server named in urlTextField, so that text must be up to date before
// the call. Without a server in it nothing changes.
void GetExampleDelegate::setPlainHTTP(int v) {
    const std::string server = platform::net::httpServer(urlTextField);
    if (!server.empty()) setPlainLoginAllowed(server, v != 0);
}

bool GetExampleDelegate::plainHTTP() const {
    return plainLoginAllowed(platform::net::httpServer(urlTextField));
}


GetExampleDelegate& GetExampleDelegate::sharedGetExampleDelegate() {
    // Created on first use and never deleted, so the destructor and its wait do not run for the
    // shared object at exit.
    static GetExampleDelegate* shared = new GetExampleDelegate;
    return *shared;
}

// The callbacks hold a bare this, so the object has to outlive them: the running transfer is
// cancelled and the running count is waited for. The pointer is copied out first because the
// callbacks need mutex_ while the transfer winds down.
GetExampleDelegate::~GetExampleDelegate() {
    std::shared_ptr<platform::net::Transfer> s;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        s = stream_;
    }
    if (s) s->cancel();
    waitIdle(std::chrono::seconds(120));
}

std::string GetExampleDelegate::statusText() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return status_;
}

std::string GetExampleDelegate::resultsText() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return results_;
}

GetExampleDelegate::AuthPanel GetExampleDelegate::authPanel() const {
    std::lock_guard<std::mutex> lock(mutex_);
    AuthPanel p = panel_;
    p.authPass.clear(); // the typed password is not handed around
    return p;
}

GetExampleDelegate::Progress GetExampleDelegate::progress() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return progress_;
}

// Progress of an older generation is dropped. The hook is copied under the lock and called after
// it, since a hook that calls progress() would otherwise lock the same mutex twice and hang.
void GetExampleDelegate::setProgress(uint64_t generation, const Progress& p) {
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (generation != generation_) return;
        progress_ = p;
        hook = progressHook;
    }
    if (hook) hook();
}

void GetExampleDelegate::setStatus(const std::string& text) {
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        status_ = text;
        hook = statusHook;
    }
    if (hook) hook();
}

// True once no fetch is running, false on timeout. Replaced fetches count until their onDone has
// finished, and so does the fetch whose handler is calling a hook: waiting from within such a hook
// can only time out.
bool GetExampleDelegate::waitIdle(std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return idle_.wait_for(lock, timeout, [this] { return running_ == 0; });
}

void GetExampleDelegate::fetchUrl() {
    if (urlTextField.empty()) {
        setStatus("Enter a valid URL.");
        return;
    }
    const std::string text = platform::net::httpAddress(urlTextField);
    if (platform::net::hostOf(text).empty()) {
        setStatus("Enter a valid URL.");
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Only a fetch the user starts resets this count. Refetches do not pass here, so the limit
        // holds for a whole chain of challenges.
        automaticRefetches_ = 0;
    }
    fetchWithKeptCredentials(text);
}

void GetExampleDelegate::fetchWithKeptCredentials(const std::string& url) {
    HttpRequest request;
    // An address kept without its password gets it back from the store.
    request.url = platform::net::withKeptPassword(url);
    request.proxy.mode = platform::net::Proxy::Mode::System;
    // Kept credentials go along with the first request, which can save a round trip through a 401.
    // Those that cannot be applied are removed, and the request goes out without them.
    if (auto auth = Authentication::findAuthenticationForRequest(url)) {
        if (!auth->applyCredentialsToRequest(request)) Authentication::removeAuthentication(auth);
    }
    fetch(std::move(request));
}

void GetExampleDelegate::fetchUrlQC() {
    urlTextField = fetchUrlQCAddress;
    fetchUrl();
    // The fetch has only been started at this point, so the number is what is staged so far and
    // not the length of the file.
    std::printf("fetchUrlQC= %d\n", RecPointer.load());
}

// Returns false only when the password may not travel to this address. That test comes before any
// state changes, so a refused request leaves a fetch under way untouched.
bool GetExampleDelegate::fetch(HttpRequest request) {
    if (request.auth != platform::net::AuthScheme::None && !passwordMayGo(request.url, request.auth)) {
        setStatus(kPlainPasswordRefused);
        return false;
    }
    std::shared_ptr<platform::net::Transfer> previous;
    uint64_t generation;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        results_.clear();
        request_ = request;
        // Remembered so that a 401 can invalidate exactly the credentials that were sent; null
        // when none went along.
        applied_ = request.auth != platform::net::AuthScheme::None
                       ? Authentication::findAuthenticationForRequest(request.url)
                       : nullptr;
        responseStatus_ = 0;
        stagingFull_ = false;
        // From here on the callbacks of the previous fetch carry an outdated number. The running
        // count rises under the same lock, so waitIdle sees no idle moment between the replacement
        // and the start of the transfer.
        generation = ++generation_;
        previous = stream_;
        ++running_;
    }
    {
        std::lock_guard<std::mutex> lock(stagingMutex);
        RecPointer = 0;
    }
    if (previous) previous->cancel();
    setProgress(generation, {true, false, 0, 0});

    TransferEvents ev;
    ev.onStart = [this, generation](long status, int64_t) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (generation == generation_) responseStatus_ = status;
    };
    ev.onData = [this, generation](const char* data, size_t n) {
        return handleBytesAvailable(generation, data, n);
    };
    ev.onProgress = [this, generation](int64_t now, int64_t total) {
        setProgress(generation, {true, false, now, total});
    };
    // The order matters: progress ends first, then the result is handled, and the running count
    // falls last. The byte counts are taken from the last progress so that the final report keeps
    // them.
    ev.onDone = [this, generation](const TransferResult& r) {
        bool current;
        Progress last;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            current = generation == generation_;
            last = progress_;
        }
        // Ended before the status of the end is set, so that the window's bar
        // never stays busy after it.
        setProgress(generation, {false, r.ok && r.status >= 200 && r.status < 300, last.received, last.expected});
        bool full;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            full = stagingFull_;
        }
        if (current) {
            // The full staging is tested before the error case, because a transfer stopped by
            // handleBytesAvailable did not fail on the network and its bytes are still worth
            // decoding.
            if (r.ok)
                handleStreamComplete(generation, r);
            else if (full)
                handleStagingFull();
            else
                handleStreamError(r);
        }
        // Counted down after the handlers, so waitIdle returns only when decoding is over too.
        // Notifying under the lock keeps a waiting destructor from going on before notify_all was
        // called.
        std::lock_guard<std::mutex> lock(mutex_);
        --running_;
        idle_.notify_all();
    };
    auto t = platform::net::startHttp(std::move(request), std::move(ev));
    std::lock_guard<std::mutex> lock(mutex_);
    // onDone may already have run and started a refetch before this line is reached. The
    // generation has then moved on, and storing t would replace the newer transfer.
    if (generation == generation_) stream_ = t;
    return true;
}

bool GetExampleDelegate::handleBytesAvailable(uint64_t generation, const char* data, size_t n) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Bytes of a replaced fetch are ignored without reporting a full staging; ending that
        // transfer is left to its cancel.
        if (generation != generation_) return true;
    }
    size_t i = 0;
    {
        std::lock_guard<std::mutex> lock(stagingMutex);
        int p = RecPointer.load();
        // With 10 entries left and 16 bytes arriving, 10 are stored, i stops at 10 and the method
        // returns false. A body that fills the staging exactly still returns true.
        for (; i < n && p < kStagingEntries; ++i)
            bufferAX[static_cast<size_t>(p++)] = engine::bitRev8MK(static_cast<uint8_t>(data[i]));
        RecPointer = p;
        std::printf("bytesRead= %d  RecPointer= %d\n", static_cast<int>(n), p);
    }
    if (i == n) return true;
    // Bytes that find the staging full are dropped; a body that goes on past
    // it (however long, endless even) is not read on.
    std::lock_guard<std::mutex> lock(mutex_);
    stagingFull_ = true;
    return false;
}

void GetExampleDelegate::handleStagingFull() {
    setStatus("The file is larger than the " + std::to_string(kStagingEntries) +
              " bytes a fetch can hold: only its first " + std::to_string(kStagingEntries) + " bytes were read.");
    bufferToVELMbuffer();
}

// The transfer itself went well; the HTTP status now decides between credentials, decoding and an
// error text. The first status set here is overwritten by the later branches where they have more
// to say.
void GetExampleDelegate::handleStreamComplete(uint64_t, const TransferResult& r) {
    setStatus("Fetch is complete.");
    HttpRequest request;
    std::shared_ptr<Authentication> applied;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        request = request_;
        applied = applied_;
    }
    if (r.status == 401) {
        // The credentials sent were refused: the next look-up drops them.
        if (applied) applied->invalidate();
        // Finds credentials not yet tried for this address, if any are kept; otherwise new ones
        // are made from the server's challenge and kept for refetchUrl to find.
        auto auth = Authentication::findAuthenticationForRequest(request.url);
        if (!auth) {
            auth = Authentication::initWithHTTPResponse(request.url, r.headerValues("WWW-Authenticate"));
            Authentication::addAuthentication(auth);
        }
        if (auth && !passwordMayGo(request.url, auth->scheme())) {
            setStatus(kPlainPasswordRefused); // no panel: its answer could not go
            return;
        }
        if (auth) {
            bool automatic;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // With a limit of 2, the third 401 in a row opens the panel even if the
                // credentials need no prompt, which ends a loop with a server that keeps refusing.
                automatic = !auth->requiresPrompt() && automaticRefetches_ < maxAutomaticRefetches;
                if (automatic) ++automaticRefetches_;
            }
            if (automatic) {
                refetchUrl();
            } else {
                std::function<void()> hook;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    panel_.authPrompt = "Connect to " + platform::net::hostOf(request.url) + " as";
                    if (auth->requiresDomain()) {
                        panel_.realmPrompt = "Domain";
                        panel_.domainField.clear();
                        panel_.domainFieldVisible = true;
                        panel_.authRealmVisible = false;
                    } else {
                        panel_.realmPrompt = "Realm";
                        panel_.authRealm = auth->realm();
                        panel_.domainFieldVisible = false;
                        panel_.authRealmVisible = true;
                    }
                    bool clear = auth->scheme() == platform::net::AuthScheme::Basic &&
                                 request.url.rfind("http://", 0) == 0;
                    panel_.insecureWarning = clear;
                    panel_.warningText = clear ? kInsecureBasicWarning : "";
                    panel_.visible = true;
                    // The panel's state is complete before the hook is called, since the hook
                    // carries no data and its receiver reads authPanel(). Without a hook the state
                    // simply waits there.
                    hook = showAuthPanelHook;
                }
                if (hook) hook();
            }
        }
        return; // a refusal page is no data file
    }
    if (r.status >= 200 && r.status < 300) {
        // The file came without the password: say so, lest the user think it went.
        if (r.credentialsWithheld) setStatus(std::string("Fetch is complete. ") + kAddressPasswordNotSent);
        bufferToVELMbuffer();
    } else {
        setStatus("Error occurred (3, " + std::to_string(r.status) + ")." + triedText(request.url, ""));
    }
}

void GetExampleDelegate::handleStreamError(const TransferResult& r) {
    // A cancel comes from a newer fetch or the destructor, so there is nothing to tell the user.
    if (r.cancelled) return;
    std::string url;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        url = request_.url;
    }
    setStatus("Error occurred (1, " + std::to_string(r.curlCode) + ")." + triedText(url, r.error));
}

// Only stores the typed values; refetchUrl hands them to the credentials, and does so only while
// the panel is marked visible.
void GetExampleDelegate::answerAuthPanel(const std::string& user, const std::string& password,
                                         const std::string& domain) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        panel_.authName = user;
        panel_.authPass = password;
        panel_.domainField = domain;
    }
    refetchUrl();
}

void GetExampleDelegate::closeAuthPanel() {
    std::lock_guard<std::mutex> lock(mutex_);
    panel_.authPass.clear();
    panel_.visible = false;
}

// Serves both ways of answering a 401. With the panel visible the typed values go into the
// credentials first; with it closed the kept ones are used as they are. The request repeated is
// the last one fetched.
void GetExampleDelegate::refetchUrl() {
    HttpRequest request;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        request = request_;
    }
    auto auth = Authentication::findAuthenticationForRequest(request.url);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (panel_.visible) {
            if (auth) {
                auth->setUsername(panel_.authName);
                auth->setPassword(panel_.authPass);
                if (auth->requiresDomain())
                    auth->setDomain(panel_.domainField.empty() ? std::nullopt
                                                               : std::optional<std::string>(panel_.domainField));
            }
            panel_.authPass.clear();
            panel_.visible = false;
        }
    }
    if (auth && auth->applyCredentialsToRequest(request)) {
        fetch(std::move(request));
    } else {
        // Dropping credentials that cannot be applied lets the next 401 build new ones from its
        // challenge.
        if (auth) Authentication::removeAuthentication(auth);
        setStatus("Could not apply authenticatiion to the request.");
    }
}

// Copies the staged bytes under the lock and decodes after releasing it, so a new fetch need not
// wait for the decoder.
int GetExampleDelegate::bufferToVELMbuffer() {
    std::vector<uint8_t> bytes;
    {
        std::lock_guard<std::mutex> lock(stagingMutex);
        int n = RecPointer.load();
        sysmaxAX = n;
        std::printf("RecPointer= %d\n", n);
        bytes.resize(static_cast<size_t>(n));
        // The staging holds bit-reversed bytes; the decoder takes file bytes
        // (the reversal is its own inverse).
        for (int i = 0; i < n; ++i)
            bytes[static_cast<size_t>(i)] =
                static_cast<uint8_t>(engine::bitRev8MK(bufferAX[static_cast<size_t>(i)]));
    }
    return storeOldVELMData(decodeOldVELMBytes(bytes.data(), bytes.size(), false));
}

} // namespace studio
