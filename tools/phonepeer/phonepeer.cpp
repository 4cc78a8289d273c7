// A test phone for the phone link: finds the desktop's "_wivok._tcp" service
// (or takes an address and port), connects, sends the frames it is given and
// prints every 68-byte frame that comes back.
//
//   phonepeer [--host A --port P] [--wait S] [--seconds S] [--send CODE:VALUE:MARK[@S]]...
//
// Frames are hex bytes "11:28:FF" (code 0x11, value 0x28, mark 0xFF), sent at
// S seconds after connecting (default 0). Output lines:
//   found NAME ADDRESS PORT / connected ADDRESS PORT / sent CODE VALUE MARK /
//   frame N: B0 B1 B2 B3 | CH1 P0 .. P31 | CH2 P32 .. P63 / closed by peer / frames N
#include "platform/net/NetServiceBrowser.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Send {
    unsigned char code, value, mark;
    double at;
};

bool parseSend(const std::string& text, Send& s)
{
    unsigned c = 0, v = 0, m = 0;
    double at = 0;
    const auto atPos = text.find('@');
    if (std::sscanf(text.substr(0, atPos).c_str(), "%x:%x:%x", &c, &v, &m) != 3 || c > 255 || v > 255 || m > 255)
        return false;
    if (atPos != std::string::npos)
        at = std::atof(text.c_str() + atPos + 1);
    s = {static_cast<unsigned char>(c), static_cast<unsigned char>(v), static_cast<unsigned char>(m), at};
    return true;
}

double since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

int main(int argc, char** argv)
{
    std::string host;
    int port = 0;
    double wait = 10, seconds = 3;
    std::vector<Send> sends;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--host" && next)
            host = argv[++i];
        else if (a == "--port" && next)
            port = std::atoi(argv[++i]);
        else if (a == "--wait" && next)
            wait = std::atof(argv[++i]);
        else if (a == "--seconds" && next)
            seconds = std::atof(argv[++i]);
        else if (a == "--send" && next) {
            Send s{};
            if (!parseSend(argv[++i], s)) {
                std::fprintf(stderr, "phonepeer: bad frame %s\n", argv[i]);
                return 2;
            }
            sends.push_back(s);
        } else {
            std::fprintf(stderr, "usage: phonepeer [--host A --port P] [--wait S] [--seconds S] "
                                 "[--send CODE:VALUE:MARK[@S]]...\n");
            return 2;
        }
    }
    // A service found may be one the desktop has just withdrawn (it
    // republishes once after opening): look again until a connection holds.
    const bool browse = host.empty();
    const auto t0 = std::chrono::steady_clock::now();
    int fd = -1;
    while (fd < 0 && since(t0) < wait) {
        if (browse) {
            host.clear();
            for (const auto& f : platform::net::browseServices("_wivok._tcp", 2000)) {
                std::printf("found %s %s %d\n", f.name.c_str(), f.address.c_str(), f.port);
                host = f.address;
                port = f.port;
                break;
            }
        }
        if (!host.empty() && port > 0) {
            fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_port = htons(static_cast<uint16_t>(port));
            if (fd >= 0 && (::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1 ||
                            ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)) {
                std::fprintf(stderr, "phonepeer: cannot connect to %s:%d\n", host.c_str(), port);
                ::close(fd);
                fd = -1;
            }
        }
        if (fd < 0 && !browse)
            break;
        if (fd < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    if (fd < 0) {
        std::fprintf(stderr, "phonepeer: no service to connect to\n");
        return 1;
    }
    std::printf("connected %s %d\n", host.c_str(), port);
    std::fflush(stdout);
    const auto tc = std::chrono::steady_clock::now();
    std::vector<bool> sent(sends.size(), false);
    unsigned char frame[68];
    size_t fill = 0;
    long frames = 0;
    bool open = true;
    while (open && since(tc) < seconds) {
        for (size_t i = 0; i < sends.size(); ++i)
            if (!sent[i] && since(tc) >= sends[i].at) {
                unsigned char out[68] = {0, sends[i].code, sends[i].value, sends[i].mark};
                if (::send(fd, out, sizeof out, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof out))
                    std::printf("sent %02X %02X %02X\n", out[1], out[2], out[3]);
                sent[i] = true;
            }
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0)
            continue;
        const ssize_t n = ::recv(fd, frame + fill, sizeof frame - fill, 0);
        if (n <= 0) {
            std::printf("closed by peer\n");
            open = false;
            break;
        }
        fill += static_cast<size_t>(n);
        if (fill == sizeof frame) {
            fill = 0;
            ++frames;
            std::printf("frame %ld: %02X %02X %02X %02X | CH1", frames, frame[0], frame[1], frame[2], frame[3]);
            for (int k = 4; k < 68; ++k)
                std::printf(k == 36 ? " | CH2 %d" : " %d", frame[k]);
            std::printf("\n");
        }
        std::fflush(stdout);
    }
    std::printf("frames %ld\n", frames);
    ::close(fd);
    return 0;
}
