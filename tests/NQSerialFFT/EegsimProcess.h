// Test helpers: a private device folder and eegsim as a child process.
#pragma once

#include "platform/serial/SerialPorts.h"

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace velmtest {

struct DeviceFolder {
    std::string path;
    DeviceFolder()
    {
        std::string templ = (std::filesystem::temp_directory_path() / "velm-acq-XXXXXX").string();
        path = ::mkdtemp(templ.data());
        platform::serial::setDeviceDir(path);
    }
    ~DeviceFolder()
    {
        platform::serial::setDeviceDir("");
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

inline std::string eegsimPath() { return VELM4_BINARY_DIR "/bin/eegsim"; }

// eegsim streaming on a pseudo-terminal; stopped by its own pid.
struct Eegsim {
    pid_t pid = -1;
    int out = -1;
    std::string ttyPath;
    explicit Eegsim(std::vector<std::string> args)
    {
        int pipefd[2];
        if (::pipe(pipefd) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipefd[0]);
        const std::string exe = eegsimPath();
        args.insert(args.begin(), exe);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipefd[1]);
        out = pipefd[0];
        char c;
        struct pollfd p {out, POLLIN, 0};
        while (::poll(&p, 1, 5000) > 0 && ::read(out, &c, 1) == 1 && c != '\n')
            ttyPath += c;
    }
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
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        if (out >= 0)
            ::close(out);
    }
};

} // namespace velmtest
