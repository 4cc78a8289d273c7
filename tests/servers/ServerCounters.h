// Asks the loopback HTTP server (http_server.py) one of its counters:
// "count/PREFIX" (requests under /PREFIX) or "authcount/PREFIX" (those of
// them that carried an Authorization header). -1 when it does not answer.
#pragma once

#include "platform/net/Transfer.h"

#include <chrono>
#include <cstdlib>
#include <string>

namespace velm4test {

inline int askServerCount(const std::string& base, const std::string& what)
{
    platform::net::HttpRequest rq;
    rq.url = base + "/" + what;
    std::string answer;
    platform::net::TransferEvents ev;
    ev.onData = [&answer](const char* data, size_t n) {
        answer.append(data, n);
        return true;
    };
    auto t = platform::net::startHttp(rq, ev);
    if (!t->wait(std::chrono::seconds(20)) || answer.empty())
        return -1;
    return std::atoi(answer.c_str());
}

} // namespace velm4test
