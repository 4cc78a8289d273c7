// Starts one of the loopback test servers (a Python script in tests/servers)
// in a temporary folder, reads the port it listens on and stops it again.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace velm4test {

#ifndef VELM4_PYTHON3
#define VELM4_PYTHON3 "/usr/bin/python3"
#endif

class TempDir {
public:
    explicit TempDir(const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
        std::string tmpl = (base / "velm4test-XXXXXX").string();
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data())) path_ = buf.data();
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream f(path_ / name, std::ios::binary);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::string read(const std::string& name) const { return readFile(path_ / name); }
    static std::string readFile(const std::filesystem::path& path) {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }

private:
    std::filesystem::path path_;
};

class ServerProcess {
public:
    // script: file name in tests/servers; args: further arguments.
    ServerProcess(const std::string& script, const std::vector<std::string>& args) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[1], STDOUT_FILENO);
            close(fds[0]);
            close(fds[1]);
            std::string path = std::string(VELM4_SOURCE_DIR) + "/tests/servers/" + script;
            // -B: the servers import each other, and no bytecode cache may
            // land in the source tree.
            std::vector<std::string> all{VELM4_PYTHON3, "-B", path};
            all.insert(all.end(), args.begin(), args.end());
            std::vector<char*> argv;
            for (auto& a : all) argv.push_back(a.data());
            argv.push_back(nullptr);
            // Loopback only: the servers never see a proxy of the environment.
            execv(VELM4_PYTHON3, argv.data());
            _exit(127);
        }
        close(fds[1]);
        FILE* out = fdopen(fds[0], "r");
        char line[512];
        if (out && fgets(line, sizeof line, out)) {
            sscanf(line, "PORT %d", &port_);
            firstLine_ = line;
            while (!firstLine_.empty() && firstLine_.back() == '\n') firstLine_.pop_back();
        }
        if (out) fclose(out);
    }
    ~ServerProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    int port() const { return port_; }
    // What the server printed first ("PORT <n>", or another announcement).
    const std::string& firstLine() const { return firstLine_; }
    bool running() const { return port_ > 0; }
    std::string base(const std::string& scheme) const {
        return scheme + "://127.0.0.1:" + std::to_string(port_);
    }

private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::string firstLine_;
};

// Environment proxies must not divert loopback test traffic.
inline void clearProxyEnvironment() {
    for (const char* v : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "ftp_proxy",
                          "FTP_PROXY", "all_proxy", "ALL_PROXY"})
        unsetenv(v);
}

// Gives this test process a scratch folder of its own, so parallel test
// programs never share the program's fixed scratch file names. It lives
// until the process ends, and goes then: inside the process's private
// folders where it has them, else in the temporary folder.
inline void usePrivateRuntimeDir() {
    const char* root = std::getenv("VELM4_TEST_FOLDERS");
    static TempDir dir(root && *root == '/' ? std::filesystem::path(root) : std::filesystem::temp_directory_path());
    setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
}

} // namespace velm4test
