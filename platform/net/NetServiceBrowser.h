// Looks up the DNS-SD services of one type through the Avahi daemon, blocking
// the calling thread (its own Avahi loop; no Qt needed). Used by the phone
// link's test peer and its tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::net {

struct FoundService {
    std::string name;
    std::string address; // IPv4, dotted
    uint16_t port = 0;
};

// The services of `type` ("_name._tcp") known now, resolved to IPv4 address
// and port; waits at most `timeoutMs`. Empty when none or no daemon.
std::vector<FoundService> browseServices(const std::string& type, int timeoutMs = 3000);

} // namespace platform::net
