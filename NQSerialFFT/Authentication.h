// HTTP credentials kept for the life of the process, one entry per
// protection space (scheme, host and port of the server and the folder of the
// challenged URL), made from a
// 401 answer's challenge and applied to later requests of the same space.
// The user name and password live in memory only: never printed or saved.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/Transfer.h"

namespace studio {

class Authentication {
public:
    // The first kept entry that applies to the URL: when it is still valid it
    // is the result; an entry no longer valid is dropped and the result is
    // null (the search stops there); null when none applies.
    static std::shared_ptr<Authentication> findAuthenticationForRequest(const std::string& url);
    static void addAuthentication(const std::shared_ptr<Authentication>& auth);
    static void removeAuthentication(const std::shared_ptr<Authentication>& auth);
    static size_t credentialCount();
    static void removeAllAuthentications();

    // From the WWW-Authenticate values of a 401 answer to url; null when none
    // names a scheme this program can answer (Digest is preferred to Basic).
    static std::shared_ptr<Authentication> initWithHTTPResponse(const std::string& url,
                                                                const std::vector<std::string>& challenges);

    std::optional<std::string> username() const;
    std::optional<std::string> password() const;
    std::string realm() const;
    platform::net::AuthScheme scheme() const { return scheme_; }
    void setUsername(std::optional<std::string> v);
    void setPassword(std::optional<std::string> v);
    void setDomain(std::optional<std::string> v);

    // The scheme needs a user name and password that nobody has given yet.
    bool requiresPrompt() const;
    // The scheme needs an account domain (none of Basic and Digest does).
    bool requiresDomain() const;
    // Puts scheme and credentials on the request; false when they are missing.
    bool applyCredentialsToRequest(platform::net::HttpRequest& request) const;

    // The server refused these credentials: the next look-up drops them.
    void invalidate();
    bool isValid() const;
    bool appliesTo(const std::string& url) const;

    // scheme://host:port of a URL, lower case, with the default port filled in.
    static std::string originOf(const std::string& url);
    // The path of a URL without query, "/" when it has none.
    static std::string pathOf(const std::string& url);

private:
    mutable std::mutex mutex_;
    platform::net::AuthScheme scheme_ = platform::net::AuthScheme::Basic;
    std::string origin_;
    std::string realm_;
    std::string directory_ = "/"; // folder of the challenged URL
    std::optional<std::string> user_, pass_, domain_;
    bool valid_ = true;
};

} // namespace studio
