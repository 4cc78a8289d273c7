// Test helpers for MIDI on real ports: a private userspace JACK server
// (dummy audio, no realtime) and midilisten as a child process whose lines
// the test reads.
#pragma once

#include "platform/midi/MidiBackend.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmtest {

// Starts a child with its standard output on a pipe (read end in out) and
// its errors dropped. The child is killed when the test process dies, so a
// crashed test leaves no server behind to trouble the next one. Returns the
// pid, or -1.
inline pid_t spawnWithPipe(std::vector<std::string> args, int& out)
{
    out = -1;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(127);
        ::dup2(fds[1], 1);
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0)
            ::dup2(null, 2);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        return -1;
    }
    out = fds[0];
    return pid;
}

inline void stopChild(pid_t& pid, int& fd)
{
    if (pid > 0) {
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    if (fd >= 0)
        ::close(fd);
    pid = -1;
    fd = -1;
}

// A JACK server of this test's own (JACK_DEFAULT_SERVER names it for every
// client of the process and its children). Stopped when the object goes.
class JackServer {
public:
    explicit JackServer(std::string name = "velm-test-" + std::to_string(::getpid())) : name_(std::move(name))
    {
        ::setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
        ::setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
        ::setenv("JACK_NO_START_SERVER", "1", 1);
        // A server that ends at once (its shared memory still held by one
        // that is going away) gets a second try.
        for (int attempt = 0; attempt < 3 && !running_; ++attempt) {
            pid_ = spawnWithPipe({"jackd", "--no-realtime", "-n", name_, "-d", "dummy", "-r", "48000", "-p", "256"},
                                 fd_);
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (pid_ > 0 && std::chrono::steady_clock::now() < end) {
                if (platform::midi::jackServerRunning()) {
                    running_ = true;
                    break;
                }
                int status = 0;
                if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                    pid_ = -1;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (!running_) {
                stopChild(pid_, fd_);
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            }
        }
    }
    ~JackServer() { stopChild(pid_, fd_); }
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;
    bool running() const { return running_; }

private:
    std::string name_;
    pid_t pid_ = -1;
    int fd_ = -1;
    bool running_ = false;
};

// midilisten as a child: lines come back through readLine.
class MidiListener {
public:
    MidiListener(const std::string& mode, const std::string& name)
    {
        pid_ = spawnWithPipe({VELM4_BINARY_DIR "/bin/midilisten", mode, name}, fd_);
        ready_ = readLine(10000).rfind("listening", 0) == 0;
    }
    ~MidiListener() { stopChild(pid_, fd_); }
    MidiListener(const MidiListener&) = delete;
    MidiListener& operator=(const MidiListener&) = delete;
    bool ready() const { return ready_; }

    // The next line without its '\n'; empty when none comes in time.
    std::string readLine(int timeoutMs = 3000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const auto nl = buffer_.find('\n');
            if (nl != std::string::npos) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || fd_ < 0)
                return {};
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, int(left.count())) <= 0)
                return {};
            char chunk[4096];
            const ssize_t n = ::read(fd_, chunk, sizeof chunk);
            if (n <= 0)
                return {};
            buffer_.append(chunk, size_t(n));
        }
    }
    // Lines until none comes for quietMs.
    std::vector<std::string> drain(int quietMs = 300)
    {
        std::vector<std::string> lines;
        for (std::string l; !(l = readLine(quietMs)).empty();)
            lines.push_back(l);
        return lines;
    }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    bool ready_ = false;
    std::string buffer_;
};

} // namespace velmtest
