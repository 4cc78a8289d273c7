// Test helpers for MIDI on real ports: a private userspace JACK server
// (dummy audio, no realtime) and midilisten as a child process whose lines
// the test reads.
#pragma once

#include "platform/midi/MidiBackend.h"
#include "tests/support/JackFiles.h"
#include "tests/support/OwnMountNamespace.h"
#include "tests/support/TempPath.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <jack/jack.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmtest {

// Whether Qt can show windows here. A test that needs them skips without
// one (GTEST_SKIP) before it makes its application, which would abort the
// process: its servers then end with the fixture as after any test.
inline bool haveDisplay()
{
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM");
}

// Starts a child with its standard output on a pipe (read end in out) and
// its errors dropped, or written to errorLog. The child gets deathSignal when
// the test process dies (however: an abort, a crash, a kill), so a test that
// ends early leaves no server behind to trouble the next one. Returns the
// pid, or -1.
inline pid_t spawnWithPipe(std::vector<std::string> args, int& out, const std::string& errorLog = {},
                           int deathSignal = SIGTERM)
{
    out = -1;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const char* const errors = errorLog.empty() ? "/dev/null" : errorLog.c_str();
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        ::prctl(PR_SET_PDEATHSIG, deathSignal);
        if (::getppid() != parent)
            ::_exit(127);
        ::dup2(fds[1], 1);
        const int err = ::open(errors, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err >= 0)
            ::dup2(err, 2);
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

// What a child printed on its pipe, up to its end (the child has exited).
inline std::string readAll(int fd)
{
    std::string text;
    char chunk[4096];
    for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;)
        text.append(chunk, size_t(n));
    return text;
}

// Ends a child with SIGTERM, and with SIGKILL when it has not ended after
// grace (saying so): a JACK server waits for its clients on a SIGTERM, for
// good when one of them never answers, and a test never waits for good.
inline void stopChild(pid_t& pid, int& fd, std::chrono::seconds grace = std::chrono::seconds(20))
{
    // The pipe closes first: a child blocked writing to it ends too.
    if (pid > 0)
        ::kill(pid, SIGTERM);
    if (fd >= 0)
        ::close(fd);
    if (pid > 0) {
        const auto end = std::chrono::steady_clock::now() + grace;
        int status = 0;
        pid_t ended = 0;
        while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (ended == 0) {
            std::fprintf(stderr, "child %d did not end within %lld s of SIGTERM: killed\n", int(pid),
                         static_cast<long long>(grace.count()));
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
    }
    pid = -1;
    fd = -1;
}

// JACK keeps every server of the machine in one registry in /dev/shm, with
// room for eight: test runs side by side (other worktrees, CI) would fill it.
// A test process therefore gets a /dev/shm of its own, in a mount namespace
// that its children (jackd, midilisten, velmhost) inherit. Called while the
// process has no other thread yet; where that is refused (no right to mount:
// a user, a container) the shared one serves, and false says so.
inline bool privateJackWorld()
{
    static const bool done = mountOwnSharedMemory();
    return done;
}

// A JACK server of this test's own (JACK_DEFAULT_SERVER names it for every
// client of the process and its children). Stopped when the object goes.
class JackServer {
public:
    // Real-time where the system grants it, as a desktop's server runs; the
    // tests' servers run without.
    explicit JackServer(std::string name = "velm-test-" + std::to_string(::getpid()), bool realtime = false)
        : name_(std::move(name))
    {
        shared_ = !privateJackWorld();
        if (shared_ && ::access("/dev/shm/jack-shm-registry", F_OK) != 0)
            removeJackRegistryAtExit();
        ::setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
        ::setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
        ::setenv("JACK_NO_START_SERVER", "1", 1);
        // A server that ends at once (its shared memory still held by one
        // that is going away) gets a second try.
        for (int attempt = 0; attempt < 3 && !running_; ++attempt) {
            // A client that answers the server late (a loaded machine) is
            // dropped after the client timeout, 500 ms by default; the tests'
            // clients are never hung, so they get as long as any test lasts.
            // Synchronous: a cycle ends when every client has run it. Left to
            // run ahead, the server hands a client that a loaded machine keeps
            // off its core later cycles only, and the MIDI of the ones it
            // missed is gone; a dummy driver has no deadline to keep.
            // A server whose test died with its clients open would wait for
            // them for good on a SIGTERM: it is killed outright then (what it
            // leaves in /dev/shm goes with the test's own mount of it).
            pid_ = spawnWithPipe({"jackd", realtime ? "--realtime" : "--no-realtime", "--sync", "-t", "60000", "-n",
                                  name_, "-d", "dummy", "-r", "48000", "-p", "256"},
                                 fd_, log_, SIGKILL);
            // A starved machine may take many seconds to bring the server
            // up: it is waited for as long as it lives (the bound is for one
            // that hangs, which gets no second try). No client knocks before
            // the server listens: each open while the process has no other
            // client starts a thread of the JACK library's, which frees what
            // that thread runs on when it has not begun within a second (a
            // crash on a loaded machine); one knock per start is the least.
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            bool ended = pid_ <= 0;
            bool crippled = false;
            while (!ended && std::chrono::steady_clock::now() < end) {
                if (listening() && platform::midi::jackServerRunning()) {
                    // A server whose message thread did not begin within
                    // its second (a starved machine) says so before it
                    // listens, runs on, and crashes at its first message
                    // from its process thread: it gets another try.
                    crippled = log().find("Cannot create message buffer") != std::string::npos;
                    running_ = !crippled;
                    break;
                }
                int status = 0;
                if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                    pid_ = -1;
                    ended = true;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (!running_) {
                stopChild(pid_, fd_);
                if (!ended && !crippled)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            }
        }
    }
    ~JackServer()
    {
        // A server that ended by itself mid-test says why (a test's own
        // ending, kill(), leaves no pid).
        int status = 0;
        if (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
            std::fprintf(stderr, "the test's JACK server ended by itself (%s %d); its log:\n%s\n",
                         WIFSIGNALED(status) ? "signal" : "exit status",
                         WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status), log().c_str());
            pid_ = -1;
        }
        resume(); // a stopped server would not end
        stopChild(pid_, fd_, stopGrace_);
        ::unlink(log_.c_str());
        if (shared_)
            removeJackServerFiles(name_);
    }
    // Whether the server has its socket for clients, seen without opening one.
    bool listening() const
    {
        const std::string prefix = "jack_" + name_ + "_";
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ec))
            if (entry.path().filename().string().rfind(prefix, 0) == 0 && entry.is_socket(ec))
                return true;
        return false;
    }
    // What jackd wrote on its error output (why it did not start).
    std::string log() const
    {
        std::string text;
        if (FILE* f = std::fopen(log_.c_str(), "r")) {
            char buf[512];
            for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
                text.append(buf, n);
            std::fclose(f);
        }
        return text;
    }
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;
    bool running() const { return running_; }
    const std::string& name() const { return name_; }
    // How long the server's end waits for it after a SIGTERM before killing it.
    void setStopGrace(std::chrono::seconds grace) { stopGrace_ = grace; }
    pid_t pid() const { return pid_; }
    // Stops the server where it stands, as a hung one would, and lets it go on.
    void pause()
    {
        if (pid_ > 0)
            ::kill(pid_, SIGSTOP);
    }
    void resume()
    {
        if (pid_ > 0)
            ::kill(pid_, SIGCONT);
    }
    // Ends the server at once, as a crash would.
    void kill()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0)
            ::close(fd_);
        pid_ = -1;
        fd_ = -1;
    }

private:
    std::string name_;
    std::string log_ = tempTemplate(name_ + ".jackd.log");
    pid_t pid_ = -1;
    int fd_ = -1;
    bool running_ = false;
    bool shared_ = false;           // in the machine's /dev/shm
    std::chrono::seconds stopGrace_{20};
};

// A connection another process just made to one of our ports takes effect
// from a later JACK cycle, and a loaded server may take long to get there:
// wait until each port whose name ends in ":" + port has a connection in the
// server's graph, then for two cycles to begin (up to 30 s).
inline void settleJackConnections(const std::string& port = "from VELM")
{
    std::vector<std::string> names;
    if (jack_client_t* c = jack_client_open("velm-test-settle", JackNoStartServer, nullptr)) {
        if (const char** ports = jack_get_ports(c, (":" + port + "$").c_str(), nullptr, 0)) {
            for (const char** p = ports; *p; ++p)
                names.emplace_back(*p);
            jack_free(ports);
        }
        jack_client_close(c);
    }
    platform::midi::waitJackCycles(2, 30.0, names);
}

// midilisten as a child: lines come back through readLine.
class MidiListener {
public:
    MidiListener(const std::string& mode, const std::string& name)
    {
        pid_ = spawnWithPipe({VELM4_BINARY_DIR "/bin/midilisten", mode, name}, fd_);
        // As long as a starved machine takes: one that cannot listen ends,
        // and its closed pipe answers at once.
        ready_ = readLine(60000).rfind("listening", 0) == 0;
    }
    ~MidiListener() { stopChild(pid_, fd_); }
    MidiListener(const MidiListener&) = delete;
    MidiListener& operator=(const MidiListener&) = delete;
    bool ready() const { return ready_; }
    pid_t pid() const { return pid_; }

    // The next line without its '\n'; empty when none comes in time.
    std::string readLine(int timeoutMs = 8000)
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
    // Lines until none comes for quietMs; the first may take firstMs (a
    // loaded machine delays the JACK cycles of the dummy server).
    std::vector<std::string> drain(int quietMs = 300, int firstMs = 3000)
    {
        std::vector<std::string> lines;
        for (std::string l; !(l = readLine(lines.empty() ? std::max(firstMs, quietMs) : quietMs)).empty();)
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
