/*
 * Registers one service with the Avahi daemon and keeps it registered under a free name. publish
 * only opens the client; from there the daemon's state changes drive the work: clientEvent creates
 * the entry group and calls addService, and groupEvent reports the outcome through the owner's
 * callbacks. All of these share name_, which changes when another service already holds it.
 */
#include "platform/net/NetService.h"

#include "platform/net/AvahiQtPoll.h"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>

namespace platform::net {

NetService::NetService(std::string domain, std::string type, std::string name, uint16_t port)
    : domain_(std::move(domain)), type_(std::move(type)), name_(std::move(name)), port_(port)
{
    // "_x._tcp." becomes "_x._tcp"; description() adds its own dot after the type.
    if (!type_.empty() && type_.back() == '.')
        type_.pop_back();
}

NetService::~NetService()
{
    stop();
}

bool NetService::publish(std::string* error)
{
    if (client_)
        return true;
    int err = 0;
    // The client calls clientEvent from inside avahi_client_new, before
    // client_ is set: the callback takes the client from its argument.
    client_ = avahi_client_new(avahiQtPoll(), static_cast<AvahiClientFlags>(0),
                               [](AvahiClient* c, AvahiClientState s, void* self) { clientEvent(c, s, self); }, this,
                               &err);
    if (!client_) {
        if (error)
            *error = avahi_strerror(err);
        return false;
    }
    return true;
}

void NetService::stop()
{
    // Freeing the client also frees its groups, so the group has to go first; the other way round
    // group_ would dangle.
    if (group_) {
        avahi_entry_group_free(group_);
        group_ = nullptr;
    }
    if (client_) {
        avahi_client_free(client_);
        client_ = nullptr;
    }
}

std::string NetService::description() const
{
    return "<NetService " + name_ + "." + type_ + "." + (domain_.empty() ? std::string("local") : domain_) +
           " port " + std::to_string(port_) + ">";
}

void NetService::clientEvent(AvahiClient* c, int state, void* p)
{
    auto* self = static_cast<NetService*>(p);
    switch (state) {
    case AVAHI_CLIENT_S_RUNNING:
        if (self->name_.empty())
            self->name_ = avahi_client_get_host_name(c);
        // The running state can come more than once for the same client, and the group is kept and
        // used again.
        if (!self->group_)
            self->group_ = avahi_entry_group_new(
                c, [](AvahiEntryGroup* g, AvahiEntryGroupState s, void* me) { groupEvent(g, s, me); }, self);
        if (!self->group_) {
            self->fail(avahi_client_errno(c));
            return;
        }
        // A group that already holds the service is left alone; adding it a second time would
        // collide with itself.
        if (avahi_entry_group_is_empty(self->group_))
            self->addService();
        break;
    case AVAHI_CLIENT_S_COLLISION:
    case AVAHI_CLIENT_S_REGISTERING:
        // The host's name is being settled: publish again once it runs.
        if (self->group_)
            avahi_entry_group_reset(self->group_);
        break;
    case AVAHI_CLIENT_FAILURE:
        self->fail(avahi_client_errno(c));
        break;
    default:
        break;
    }
}

void NetService::addService()
{
    for (;;) {
        // Offered on all interfaces over IPv4; the null host stands for this machine's own name.
        int r = avahi_entry_group_add_service(group_, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET,
                                                    static_cast<AvahiPublishFlags>(0), name_.c_str(), type_.c_str(),
                                                    domain_.empty() ? nullptr : domain_.c_str(), nullptr, port_,
                                                    nullptr);
        // The name is already taken on this machine, which shows at once. "Desk" becomes "Desk #2"
        // and the loop tries again until a name is free or another error ends it.
        if (r == AVAHI_ERR_COLLISION) {
            char* other = avahi_alternative_service_name(name_.c_str());
            name_ = other;
            avahi_free(other);
            continue;
        }
        // r takes the commit's result when adding went well, so fail gets the code of whichever
        // step failed.
        if (r < 0 || (r = avahi_entry_group_commit(group_)) < 0)
            fail(r);
        return;
    }
}

void NetService::groupEvent(AvahiEntryGroup* g, int state, void* p)
{
    auto* self = static_cast<NetService*>(p);
    switch (state) {
    case AVAHI_ENTRY_GROUP_ESTABLISHED:
        if (self->onPublished)
            self->onPublished(self->name_);
        break;
    // Here the clash shows only after the commit, with a service elsewhere on the network. The
    // group must be emptied before the service goes in under its new name.
    case AVAHI_ENTRY_GROUP_COLLISION: {
        char* other = avahi_alternative_service_name(self->name_.c_str());
        self->name_ = other;
        avahi_free(other);
        avahi_entry_group_reset(g);
        self->addService();
        break;
    }
    case AVAHI_ENTRY_GROUP_FAILURE:
        // The group's callback carries no error code; it is read from the client that owns the
        // group.
        self->fail(avahi_client_errno(avahi_entry_group_get_client(g)));
        break;
    default:
        break;
    }
}

void NetService::fail(int error)
{
    if (onNotPublished)
        onNotPublished(error, avahi_strerror(error));
}

} // namespace platform::net
