// A DNS-SD service published through the Avahi daemon on the system bus. The
// outcome arrives later on the calling thread's Qt event loop: published
// (with the name the service finally got) or not published.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct AvahiClient;
struct AvahiEntryGroup;

namespace platform::net {

class NetService {
public:
    // `type` as "_name._tcp" (a final dot is dropped); an empty `domain` is
    // the default domain; an empty `name` is the host's name.
    NetService(std::string domain, std::string type, std::string name, uint16_t port);
    ~NetService(); // withdraws the service

    NetService(const NetService&) = delete;
    NetService& operator=(const NetService&) = delete;

    // Starts publishing; false when the daemon cannot be reached.
    bool publish(std::string* error = nullptr);
    // Withdraws the service and lets go of the daemon.
    void stop();

    const std::string& name() const { return name_; }
    const std::string& type() const { return type_; }
    uint16_t port() const { return port_; }
    std::string description() const;

    // Filled by the owner before publish().
    std::function<void(const std::string& name)> onPublished;
    std::function<void(int error, const std::string& text)> onNotPublished;

private:
    static void clientEvent(AvahiClient* c, int state, void* self);
    static void groupEvent(AvahiEntryGroup* g, int state, void* self);
    void addService();
    void fail(int error);

    std::string domain_, type_, name_;
    uint16_t port_;
    AvahiClient* client_ = nullptr;
    AvahiEntryGroup* group_ = nullptr;
};

} // namespace platform::net
