// Avahi's event-loop interface on Qt's: the client's sockets and timeouts are
// served by the thread's Qt event loop, so every Avahi callback runs there
// (the main thread for the phone link).
#pragma once

struct AvahiPoll;

namespace platform::net {

// One poll per thread that uses Avahi; created on first use, never freed.
const AvahiPoll* avahiQtPoll();

} // namespace platform::net
