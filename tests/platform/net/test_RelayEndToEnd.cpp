// The relay between two stations: a sender process uploads its live blocks
// to the FTP server while this process, the receiver, reads them back over
// HTTP from the same folder into its own store.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "NQSerialFFT/NQFTPTransfer.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/SetInternet.h"
#include "NQSerialFFT/URLController.h"
#include "NQSerialFFT/WebLiveBlock.h"
#include "tests/platform/net/RelaySignal.h"
#include "tests/servers/ServerProcess.h"

using namespace studio;
using namespace std::chrono_literals;
using velm4test::ServerProcess;
using velm4test::TempDir;

namespace {

// The sender program, talked to line by line.
class Sender {
public:
    Sender(const std::string& ftpFolder, const std::string& user) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            close(in[0]); close(in[1]); close(out[0]); close(out[1]);
            execl(VELM4_RELAY_SENDER, VELM4_RELAY_SENDER, ftpFolder.c_str(), user.c_str(), nullptr);
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        to_ = fdopen(in[1], "w");
        from_ = fdopen(out[0], "r");
    }
    ~Sender() {
        if (to_) std::fclose(to_); // end of input: the sender stops
        if (from_) std::fclose(from_);
        if (pid_ > 0) {
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    void say(const std::string& line) {
        std::fprintf(to_, "%s\n", line.c_str());
        std::fflush(to_);
    }
    // The sender's status line for the last position (stdout carries the
    // engine's own log lines too).
    std::string answer() {
        char buf[4096];
        while (from_ && std::fgets(buf, sizeof buf, from_)) {
            std::string l(buf);
            auto at = l.find("SENT ");
            if (at == std::string::npos) at = l.find("FAILED ");
            if (at != std::string::npos) {
                l = l.substr(at);
                while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
                return l;
            }
        }
        return "sender ended";
    }
    bool started() const { return to_ && from_; }

private:
    pid_t pid_ = -1;
    FILE* to_ = nullptr;
    FILE* from_ = nullptr;
};

TEST(RelayEndToEnd, ReceiverStoresTheSendersSamplesAtTheSendersPositions) {
    velm4test::clearProxyEnvironment();
    velm4test::usePrivateRuntimeDir();
    TempDir root;
    ServerProcess ftp("ftp_server.py", {"--root", root.path().string()});
    ServerProcess http("http_server.py", {"--root", root.path().string()});
    ASSERT_TRUE(ftp.running());
    ASSERT_TRUE(http.running());

    auto& store = NQSerialPort::sharedNQSerialPort();
    store.initMalloc(432000);
    store.recCleare();
    numberOutZ = 0;
    SetInternet receiver;
    receiver.sendDownloadHTTPaddressText(http.base("http") + "/public/");
    receiver.senddownStreamNameText("VELM4up.txt");
    auto downloadTick = [&] {
        receiver.timerUpdateDownload();
        ASSERT_TRUE(URLController::sharedURLController().waitIdle(20s));
    };

    Sender sender(ftp.base("ftp") + "/", "velm");
    ASSERT_TRUE(sender.started());
    sender.say("secret");

    sender.say("1000");
    ASSERT_EQ(sender.answer(), "SENT 1000");
    // The block on the server, byte for byte where the position sits.
    std::string block = root.read("VELM4up.txt");
    ASSERT_EQ(block.size(), 2200u);
    EXPECT_EQ(block.substr(2000, 4), "\nT:4");
    EXPECT_EQ(block.substr(2004, 6), ":1000\n");
    EXPECT_EQ(block[2199], '\0');

    receiver.setDownLoadStart(1);
    downloadTick();
    EXPECT_EQ(numberOutZ.load(), 1000);
    for (int i = 1; i <= 1000; ++i) {
        ASSERT_EQ(store.getIntFromBuffer(1, i), velm4test::relaySample(1, i)) << i;
        ASSERT_EQ(store.getIntFromBuffer(2, i), velm4test::relaySample(2, i)) << i;
    }

    // The sender records on; the receiver follows to the new position and
    // leaves the samples it never received alone.
    sender.say("5000");
    ASSERT_EQ(sender.answer(), "SENT 5000");
    downloadTick();
    EXPECT_EQ(numberOutZ.load(), 5000);
    for (int i = 4001; i <= 5000; ++i) {
        ASSERT_EQ(store.getIntFromBuffer(1, i), velm4test::relaySample(1, i)) << i;
        ASSERT_EQ(store.getIntFromBuffer(2, i), velm4test::relaySample(2, i)) << i;
    }
    EXPECT_EQ(store.getIntFromBuffer(1, 3000), 0);
    EXPECT_EQ(store.getIntFromBuffer(1, 5001), 0);
    EXPECT_EQ(receiver.controls().downLoadTitle, "OK");

    receiver.setDownLoadStart(0);
}

} // namespace
