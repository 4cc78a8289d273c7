// Test helper: the serial output port open on the write end of a pipe, with
// the start-up terminator (CR, no LF, no delay); the test reads what the
// writers sent from the other end. The port is closed again on destruction.
#pragma once

#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/PortSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace velmtest {

struct OutPortPipe {
    int fd[2] = {-1, -1};
    OutPortPipe()
    {
        EXPECT_EQ(::pipe2(fd, O_CLOEXEC), 0);
        studio::fileDescriptor5 = fd[1];
        studio::openPort5 = 1;
        studio::setReturnCharX = 1;
        studio::setNewLineCharX = 0;
        studio::DelayTimeSendStringX = 0;
    }
    OutPortPipe(const OutPortPipe&) = delete;
    OutPortPipe& operator=(const OutPortPipe&) = delete;
    ~OutPortPipe()
    {
        studio::openPort5 = 0;
        studio::fileDescriptor5 = -1;
        ::close(fd[0]);
        ::close(fd[1]);
    }
    // What arrived so far, waiting up to 50 ms for each further piece.
    std::string drain()
    {
        std::string out;
        char buf[65536];
        struct pollfd p {fd[0], POLLIN, 0};
        while (::poll(&p, 1, 50) > 0) {
            const ssize_t n = ::read(fd[0], buf, sizeof buf);
            if (n <= 0)
                break;
            out.append(buf, static_cast<size_t>(n));
        }
        return out;
    }
    // The texts that arrived, each without its CR.
    std::vector<std::string> lines()
    {
        const std::string out = drain();
        std::vector<std::string> r;
        size_t from = 0;
        for (size_t at; (at = out.find('\r', from)) != std::string::npos; from = at + 1)
            r.push_back(out.substr(from, at - from));
        return r;
    }
};

} // namespace velmtest
