// Test helpers: eegsim as a child process, in a device folder.
#pragma once

#include "DeviceFolder.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace velmtest {

inline std::string eegsimPath() { return VELM4_BINARY_DIR "/bin/eegsim"; }

// Tests that need the eegsim program skip without it.
inline bool haveEegsim() { return ::access(eegsimPath().c_str(), X_OK) == 0; }

// Starts eegsim with args (its own path is put first), its standard output
// on a pipe whose read end goes to out, its errors to stderrLog when one is
// named. Returns 0, or the error number of what failed (pid is then -1).
inline int spawnEegsim(std::vector<std::string> args, pid_t& pid, int& out,
                       const std::string& stderrLog = {})
{
    pid = -1;
    out = -1;
    int pipefd[2];
    if (::pipe(pipefd) != 0)
        return errno;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipefd[0]);
    if (!stderrLog.empty())
        posix_spawn_file_actions_addopen(&actions, 2, stderrLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string exe = eegsimPath();
    args.insert(args.begin(), exe);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
    if (rc != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipefd[1]);
    out = pipefd[0];
    return rc;
}

// The first line eegsim prints, its terminal's path, with its '\n'; empty
// when the program ends first, or says nothing within a bound that only
// stops one that never answers (a busy machine starts it late).
inline std::string readFirstLine(int fd)
{
    std::string line;
    char c;
    struct pollfd p {fd, POLLIN, 0};
    while (::poll(&p, 1, 30000) > 0 && ::read(fd, &c, 1) == 1) {
        line += c;
        if (c == '\n')
            break;
    }
    return line;
}

// Ends a child by its own pid and reaps it.
inline void stopChild(pid_t& pid)
{
    if (pid > 0) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
    pid = -1;
}

// eegsim streaming on a pseudo-terminal; stopped by its own pid.
struct Eegsim {
    pid_t pid = -1;
    int out = -1;
    std::string ttyPath;
    explicit Eegsim(std::vector<std::string> args)
    {
        spawnEegsim(std::move(args), pid, out);
        if (out < 0)
            return;
        ttyPath = readFirstLine(out);
        if (!ttyPath.empty() && ttyPath.back() == '\n')
            ttyPath.pop_back();
    }
    Eegsim(const Eegsim&) = delete;
    Eegsim& operator=(const Eegsim&) = delete;
    // True once the simulator has ended (its line is hung up).
    bool exited()
    {
        if (pid <= 0)
            return true;
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return true;
        }
        return false;
    }
    ~Eegsim()
    {
        stopChild(pid);
        if (out >= 0)
            ::close(out);
    }
};

} // namespace velmtest
