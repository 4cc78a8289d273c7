/*
 * Keeps passwords per server and user in a map for this run and, through a backend, in the desktop
 * keyring. save writes to both, find asks the map first and copies a keyring hit into it, and
 * forget clears both. One mutex guards the map and the backend pointer and is held during backend
 * calls, so a slow keyring makes other callers wait.
 */
#include "platform/net/PasswordStore.h"

#include <libsecret/secret.h>

#include <cctype>
#include <cstdlib>

namespace platform::net {

namespace {

const SecretSchema* schema() {
    // The attribute names must match those passed in the store, lookup and clear calls below; the
    // entry with a null name ends the list.
    static const SecretSchema s = {
        "org.velm4.ServerPassword",
        SECRET_SCHEMA_NONE,
        {
            {"server", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &s;
}

// GIO would otherwise try to launch a bus when none is set.
bool haveSessionBus() {
    const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // A variable that is set but empty counts as no bus.
    return a && *a;
}

class SecretServiceBackend : public PasswordStore::Backend {
public:
    bool store(const std::string& server, const std::string& user, const std::string& password) override {
        if (!haveSessionBus()) return false;
        GError* error = nullptr;
        std::string label = "VELM4 " + user + " at " + server;
        // Server and user identify the item, so storing again for the same pair replaces the
        // password. The label is only for display. The null ends the attribute list.
        gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                 password.c_str(), nullptr, &error, "server", server.c_str(),
                                                 "user", user.c_str(), nullptr);
        if (error) g_error_free(error); // its message is not shown: it may quote the request
        return ok;
    }
    std::optional<std::string> lookup(const std::string& server, const std::string& user) override {
        if (!haveSessionBus()) return std::nullopt;
        GError* error = nullptr;
        gchar* found = secret_password_lookup_sync(schema(), nullptr, &error, "server", server.c_str(), "user",
                                                   user.c_str(), nullptr);
        if (error) g_error_free(error);
        // Null means no match or a failed call; the caller sees nothing found in both cases.
        if (!found) return std::nullopt;
        std::string out(found);
        secret_password_free(found);
        return out;
    }
    void clear(const std::string& server, const std::string& user) override {
        if (!haveSessionBus()) return;
        GError* error = nullptr;
        secret_password_clear_sync(schema(), nullptr, &error, "server", server.c_str(), "user", user.c_str(),
                                   nullptr);
        if (error) g_error_free(error);
    }
};

} // namespace

std::unique_ptr<PasswordStore::Backend> makeSecretServiceBackend() {
    return std::make_unique<SecretServiceBackend>();
}

PasswordStore& PasswordStore::shared() {
    // Never destroyed, so it can still be used while other statics are torn down at exit.
    static PasswordStore* s = new PasswordStore(makeSecretServiceBackend());
    return *s;
}

PasswordStore::PasswordStore(std::unique_ptr<Backend> backend) : backend_(std::move(backend)) {}

// Passwords already in the session map stay, with the mark they were given under the former
// backend.
void PasswordStore::setBackend(std::unique_ptr<Backend> backend) {
    std::lock_guard<std::mutex> lock(mutex_);
    backend_ = std::move(backend);
}

PasswordStore::Kept PasswordStore::save(const std::string& server, const std::string& user,
                                        const std::string& password) {
    std::lock_guard<std::mutex> lock(mutex_);
    // With no backend, or one that fails to store, the password is kept for the session only.
    const Kept kept = backend_ && backend_->store(server, user, password) ? Kept::Keyring : Kept::Session;
    session_[{server, user}] = {password, kept};
    return kept;
}

std::optional<std::string> PasswordStore::find(const std::string& server, const std::string& user) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto it = session_.find({server, user}); it != session_.end()) return it->second.password;
    if (!backend_) return std::nullopt;
    auto found = backend_->lookup(server, user);
    // The next find for this account needs no bus call. A miss is not remembered, so it asks the
    // backend again.
    if (found) session_[{server, user}] = {*found, Kept::Keyring};
    return found;
}

std::optional<PasswordStore::Kept> PasswordStore::kept(const std::string& server, const std::string& user) {
    // find takes the mutex itself, and std::mutex cannot be locked twice by one thread, so the
    // lock comes after. Another thread may forget the account in between, hence the second check.
    if (!find(server, user)) return std::nullopt;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = session_.find({server, user});
    if (it == session_.end()) return std::nullopt;
    return it->second.kept;
}

void PasswordStore::forget(const std::string& server, const std::string& user) {
    std::lock_guard<std::mutex> lock(mutex_);
    session_.erase({server, user});
    // Without this the next find would bring the password back from the keyring.
    if (backend_) backend_->clear(server, user);
}

std::string PasswordStore::serverOf(const std::string& url) {
    auto sep = url.find("://");
    if (sep == std::string::npos) return {};
    size_t start = sep + 3;
    size_t end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (auto at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
    std::string out = url.substr(0, sep) + "://" + authority;
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace platform::net
