/*
 * Keeps HTTP credentials in one process-wide list and matches them to URLs by origin and folder.
 * initWithHTTPResponse turns a challenge into an entry but does not store it; the entry still
 * needs a user name, a password and a call to addAuthentication before
 * findAuthenticationForRequest can return it and applyCredentialsToRequest can copy it into a
 * request. invalidate only marks an entry, and the next look-up that reaches it takes it out. The
 * list and each entry have their own mutex, and a look-up takes the list's first, then the
 * entry's.
 */
#include "NQSerialFFT/Authentication.h"

#include <algorithm>
#include <cctype>

namespace studio {

namespace {

struct Store {
    std::mutex mutex;
    std::vector<std::shared_ptr<Authentication>> credentials;
};

// Allocated on first use and not freed, so code that runs during static destruction can still
// reach the list and its mutex.
Store& store() {
    static Store* s = new Store;
    return *s;
}

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The value of a parameter (realm="...") of a challenge.
std::string parameter(const std::string& challenge, const std::string& name) {
    // The search runs on the lower-case copy and the value is cut from the original, so its case
    // survives; both have the same length, so positions fit either. The name passed in must be
    // lower case.
    std::string l = lower(challenge);
    size_t pos = 0;
    while ((pos = l.find(name, pos)) != std::string::npos) {
        // The name must start the text or follow a space or comma, so "realm" is not found inside
        // "xrealm".
        bool boundary = pos == 0 || l[pos - 1] == ' ' || l[pos - 1] == ',';
        size_t eq = l.find_first_not_of(' ', pos + name.size());
        if (boundary && eq != std::string::npos && l[eq] == '=') {
            size_t v = l.find_first_not_of(' ', eq + 1);
            if (v == std::string::npos) return {};
            if (challenge[v] == '"') {
                std::string out;
                for (size_t i = v + 1; i < challenge.size() && challenge[i] != '"'; ++i) {
                    // A backslash makes the next character literal, so an escaped quote joins the
                    // value instead of ending it.
                    if (challenge[i] == '\\' && i + 1 < challenge.size()) ++i;
                    out += challenge[i];
                }
                return out;
            }
            size_t end = challenge.find(',', v);
            return challenge.substr(v, end == std::string::npos ? std::string::npos : end - v);
        }
        pos += name.size();
    }
    return {};
}

} // namespace

std::string Authentication::originOf(const std::string& url) {
    auto sep = url.find("://");
    if (sep == std::string::npos) return {};
    std::string scheme = lower(url.substr(0, sep));
    size_t start = sep + 3;
    size_t end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // User info before the last @ is dropped, so the same server gives the same origin with or
    // without it.
    if (auto at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
    authority = lower(authority);
    bool hasPort = false;
    // A colon with a ] after it belongs to an IPv6 address: [::1] has no port, [::1]:8080 has one.
    if (auto colon = authority.rfind(':'); colon != std::string::npos && authority.find(']', colon) == std::string::npos)
        hasPort = true;
    if (!hasPort) authority += scheme == "https" ? ":443" : ":80";
    return scheme + "://" + authority;
}

std::shared_ptr<Authentication> Authentication::findAuthenticationForRequest(const std::string& url) {
    auto& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    for (auto it = s.credentials.begin(); it != s.credentials.end(); ++it) {
        if (!(*it)->appliesTo(url)) continue;
        if ((*it)->isValid()) return *it;
        // The erase spoils the iterator, so the loop must be left right here.
        s.credentials.erase(it);
        return nullptr;
    }
    return nullptr;
}

void Authentication::addAuthentication(const std::shared_ptr<Authentication>& auth) {
    if (!auth) return;
    auto& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.credentials.push_back(auth);
}

void Authentication::removeAuthentication(const std::shared_ptr<Authentication>& auth) {
    auto& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    // shared_ptr compares by address: only this very object goes, not another entry with equal
    // contents.
    s.credentials.erase(std::remove(s.credentials.begin(), s.credentials.end(), auth), s.credentials.end());
}

size_t Authentication::credentialCount() {
    auto& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.credentials.size();
}

void Authentication::removeAllAuthentications() {
    auto& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.credentials.clear();
}

std::shared_ptr<Authentication> Authentication::initWithHTTPResponse(const std::string& url,
                                                                     const std::vector<std::string>& challenges) {
    const std::string* basic = nullptr;
    const std::string* digest = nullptr;
    for (const auto& c : challenges) {
        std::string l = lower(c);
        // The first usable challenge of each kind wins; a Digest one with an unsupported algorithm
        // is passed over, so Basic can still be chosen.
        if (l.rfind("digest", 0) == 0 && !digest) {
            // curl answers MD5 and SHA-256 Digest; other algorithms are refused.
            std::string alg = lower(parameter(c, "algorithm"));
            if (alg.empty() || alg == "md5" || alg == "md5-sess" || alg == "sha-256" || alg == "sha-256-sess")
                digest = &c;
        } else if (l.rfind("basic", 0) == 0 && !basic) {
            basic = &c;
        }
    }
    const std::string* chosen = digest ? digest : basic;
    std::string origin = originOf(url);
    if (!chosen || origin.empty()) return nullptr;
    auto a = std::make_shared<Authentication>();
    a->scheme_ = digest ? platform::net::AuthScheme::Digest : platform::net::AuthScheme::Basic;
    a->origin_ = origin;
    a->realm_ = parameter(*chosen, "realm");
    // Later requests in the same folder (or below) belong to the same space.
    std::string path = pathOf(url);
    // The cut keeps the slash: /a/b.html gives /a/, and a bare / stays /.
    a->directory_ = path.substr(0, path.find_last_of('/') + 1);
    return a;
}

std::optional<std::string> Authentication::username() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return user_;
}

std::optional<std::string> Authentication::password() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pass_;
}

std::string Authentication::realm() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return realm_;
}

void Authentication::setUsername(std::optional<std::string> v) {
    std::lock_guard<std::mutex> lock(mutex_);
    user_ = std::move(v);
    valid_ = true; // new credentials deserve a new try
}

void Authentication::setPassword(std::optional<std::string> v) {
    std::lock_guard<std::mutex> lock(mutex_);
    pass_ = std::move(v);
    valid_ = true;
}

void Authentication::setDomain(std::optional<std::string> v) {
    std::lock_guard<std::mutex> lock(mutex_);
    domain_ = std::move(v);
}

bool Authentication::requiresPrompt() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // An empty password counts as given, an empty user name does not; applyCredentialsToRequest
    // uses the same test.
    return !user_ || user_->empty() || !pass_;
}

bool Authentication::requiresDomain() const { return false; }

bool Authentication::applyCredentialsToRequest(platform::net::HttpRequest& request) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!user_ || user_->empty() || !pass_) return false;
    request.auth = scheme_;
    request.credentials = {*user_, *pass_, domain_.value_or("")};
    return true;
}

void Authentication::invalidate() {
    std::lock_guard<std::mutex> lock(mutex_);
    valid_ = false;
}

bool Authentication::isValid() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return valid_;
}

bool Authentication::appliesTo(const std::string& url) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // directory_ ends in a slash, so /a/ covers /a/x and /a/b/c but not /ab.
    return originOf(url) == origin_ && pathOf(url).rfind(directory_, 0) == 0;
}

std::string Authentication::pathOf(const std::string& url) {
    auto sep = url.find("://");
    size_t start = sep == std::string::npos ? 0 : sep + 3;
    size_t slash = url.find('/', start);
    if (slash == std::string::npos) return "/";
    size_t end = url.find_first_of("?#", slash);
    return url.substr(slash, end == std::string::npos ? std::string::npos : end - slash);
}

} // namespace studio
