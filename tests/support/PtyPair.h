// Test helper: a pseudo-terminal pair in raw mode. The code under test writes
// to the terminal side (`fd`); the test reads what reached the line from the
// master side.
#pragma once

#include <string>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace velmtest {

struct PtyPair {
    int master = -1, fd = -1;
    PtyPair()
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
            return;
        fd = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios t{};
        if (fd >= 0 && ::tcgetattr(fd, &t) == 0) {
            ::cfmakeraw(&t); // bytes as written: no LF to CR LF
            ::tcsetattr(fd, TCSANOW, &t);
        }
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;
    ~PtyPair()
    {
        if (fd >= 0)
            ::close(fd);
        if (master >= 0)
            ::close(master);
    }
    // What arrived so far, waiting up to waitMs for each further piece.
    std::string drain(int waitMs = 50)
    {
        std::string out;
        char buf[256];
        struct pollfd p {master, POLLIN, 0};
        while (::poll(&p, 1, waitMs) > 0) {
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0)
                break;
            out.append(buf, static_cast<size_t>(n));
        }
        return out;
    }
};

} // namespace velmtest
