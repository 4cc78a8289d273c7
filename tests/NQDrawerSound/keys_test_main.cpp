// The key tests type through an X server of their own: keys pressed on a
// shared display could reach another test's window, and the focus they move
// could be taken from one.
#include "NQDrawerSound/SoundWindows.h"
#include "platform/appkit/Alert.h"
#include "platform/media/MediaPlayer.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

pid_t server = -1;

// Xvfb on a free display number, which it writes when it is ready; empty when it cannot start.
std::string startServer()
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    server = fork();
    if (server == 0) {
        close(fds[0]);
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-noreset", "-nolisten",
               "tcp", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    return number.empty() ? std::string() : ":" + number;
}

void stopServer()
{
    if (server > 0) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
        server = -1;
    }
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--gtest_list_tests") {
            ::testing::InitGoogleTest(&argc, argv);
            return RUN_ALL_TESTS();
        }
    const std::string display = startServer();
    if (display.empty()) {
        std::printf("no private X server (Xvfb): the key tests are skipped\n");
        return 0;
    }
    setenv("DISPLAY", display.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    int rc = 0;
    {
        QApplication app(argc, argv);
        platform::appkit::setAlertRecordMode(true);
        platform::media::setAudioOutput(platform::media::AudioOutput::Fake);
        studio::wireMediaWindows();
        ::testing::InitGoogleTest(&argc, argv);
        rc = RUN_ALL_TESTS();
    }
    stopServer();
    return rc;
}
