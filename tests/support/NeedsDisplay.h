// Test programs whose tests open windows or GL contexts need an X server.
// ctest lists every program's tests before it runs any, and a listing needs
// none; any other run without one says how to get one instead of Qt's abort,
// before a test has started a server of its own.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace velm4test {

// Called first in main: an exit code when the program must not go on to
// make its application object, else nothing.
inline std::optional<int> runWithoutDisplay(int& argc, char** argv)
{
    for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(var);
        if (value && *value)
            return std::nullopt;
    }
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) {
            ::testing::InitGoogleTest(&argc, argv);
            return RUN_ALL_TESTS();
        }
    std::fprintf(stderr,
                 "%s: these tests open windows and need an X display, and there is none (DISPLAY is not set).\n"
                 "Run them under Xvfb as scripts/test does, e.g. from the build folder:\n"
                 "  xvfb-run -a -s \"-screen 0 1280x1024x24 +extension GLX -noreset\" dbus-run-session -- ctest -R NAME\n",
                 argc > 0 ? argv[0] : "test");
    return 1;
}

} // namespace velm4test
