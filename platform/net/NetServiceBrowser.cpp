/*
 * Collects the services of one type by running a private Avahi loop on the calling thread until
 * the answer is complete or time is up. The browser reports each service to browsed, which starts
 * a resolver for it; resolved turns the reply into an entry with address and port. Both write to
 * the Browse on the stack of browseServices, whose loop reads its flags and count after each step.
 */
#include "platform/net/NetServiceBrowser.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/simple-watch.h>

#include <chrono>

namespace platform::net {
namespace {

struct Browse {
    AvahiSimplePoll* poll = nullptr;
    std::vector<FoundService> found;
    // Resolvers started that have not answered yet.
    int pending = 0;
    bool allForNow = false;
    bool failed = false;
};

void resolved(AvahiServiceResolver* r, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event, const char* name,
              const char*, const char*, const char*, const AvahiAddress* a, uint16_t port, AvahiStringList*,
              AvahiLookupResultFlags, void* p)
{
    auto* b = static_cast<Browse*>(p);
    if (event == AVAHI_RESOLVER_FOUND && a && a->proto == AVAHI_PROTO_INET) {
        char text[AVAHI_ADDRESS_STR_MAX];
        avahi_address_snprint(text, sizeof text, a);
        b->found.push_back({name, text, port});
    }
    // Counted down for a failed answer too, or the loop would wait for it until the deadline.
    --b->pending;
    avahi_service_resolver_free(r);
}

void browsed(AvahiServiceBrowser* browser, AvahiIfIndex iface, AvahiProtocol proto, AvahiBrowserEvent event,
             const char* name, const char* type, const char* domain, AvahiLookupResultFlags, void* p)
{
    auto* b = static_cast<Browse*>(p);
    switch (event) {
    case AVAHI_BROWSER_NEW:
        // Counted only when a resolver was really made, since only then will resolved run and
        // count it down.
        if (avahi_service_resolver_new(avahi_service_browser_get_client(browser), iface, proto, name, type, domain,
                                       AVAHI_PROTO_INET, static_cast<AvahiLookupFlags>(0), resolved, b))
            ++b->pending;
        break;
    case AVAHI_BROWSER_ALL_FOR_NOW:
        b->allForNow = true;
        break;
    case AVAHI_BROWSER_FAILURE:
        b->failed = true;
        break;
    default:
        break;
    }
}

} // namespace

std::vector<FoundService> browseServices(const std::string& type, int timeoutMs)
{
    Browse b;
    b.poll = avahi_simple_poll_new();
    if (!b.poll)
        return {};
    int err = 0;
    AvahiClient* client = avahi_client_new(avahi_simple_poll_get(b.poll), static_cast<AvahiClientFlags>(0), nullptr,
                                           nullptr, &err);
    // With no interface named, a service seen on two interfaces is reported and listed twice.
    AvahiServiceBrowser* browser =
        client ? avahi_service_browser_new(client, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, type.c_str(), nullptr,
                                           static_cast<AvahiLookupFlags>(0), browsed, &b)
               : nullptr;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The end of the first listing is not enough, as resolvers may still be out. Each step waits
    // at most 50 ms, so the deadline is overrun by little more than that.
    while (browser && !b.failed && !(b.allForNow && b.pending == 0) && std::chrono::steady_clock::now() < deadline) {
        if (avahi_simple_poll_iterate(b.poll, 50) < 0)
            break;
    }
    // Taken down in reverse order of creation: the browser belongs to the client, and the client
    // still uses the poll. Resolvers that never answered go with the client.
    if (browser)
        avahi_service_browser_free(browser);
    if (client)
        avahi_client_free(client);
    avahi_simple_poll_free(b.poll);
    return b.found;
}

} // namespace platform::net
