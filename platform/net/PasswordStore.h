// Passwords of servers (the relay's FTP account): kept in the desktop keyring
// through the Secret Service where one runs on the session bus, otherwise only
// in this process's memory for the session. Never written to a file by us and
// never printed.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace platform::net {

class PasswordStore {
public:
    // Where passwords persist beyond the session. Calls may block on the bus.
    class Backend {
    public:
        virtual ~Backend() = default;
        virtual bool store(const std::string& server, const std::string& user, const std::string& password) = 0;
        virtual std::optional<std::string> lookup(const std::string& server, const std::string& user) = 0;
        virtual void clear(const std::string& server, const std::string& user) = 0;
    };

    // The process's store, on the Secret Service backend.
    static PasswordStore& shared();
    explicit PasswordStore(std::unique_ptr<Backend> backend);

    enum class Kept { Keyring, Session };
    // Keeps the password for the session and, where possible, in the keyring.
    Kept save(const std::string& server, const std::string& user, const std::string& password);
    // The session's copy first, then the keyring's.
    std::optional<std::string> find(const std::string& server, const std::string& user);
    void forget(const std::string& server, const std::string& user);
    // Where the password of this account is kept: Keyring (it comes back in
    // the next run), Session (gone when the program ends) or nothing at all
    // (never given, or given in an earlier run without a keyring to keep it).
    std::optional<Kept> kept(const std::string& server, const std::string& user);

    // Replaces the backend (null: session only); for tests.
    void setBackend(std::unique_ptr<Backend> backend);

    // scheme://host:port of a URL, lower case, without any user part: one
    // password per account and server, whatever folder the URL names.
    static std::string serverOf(const std::string& url);

private:
    std::mutex mutex_;
    std::unique_ptr<Backend> backend_;
    struct Entry {
        std::string password;
        Kept kept = Kept::Session;
    };
    std::map<std::pair<std::string, std::string>, Entry> session_;
};

// The desktop keyring over libsecret. Without a session bus it keeps nothing
// (and never starts a bus of its own); without a Secret Service on the bus
// store() fails and the password stays with the session.
std::unique_ptr<PasswordStore::Backend> makeSecretServiceBackend();

} // namespace platform::net
