// Outside image files as the sprite kit reads them: the bytes are written to
// a file, described, read and decoded into the kit's pixel buffer.
#include "studio/glkit/GLBuffer.h"

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

const std::string& imagePath()
{
    static const std::string path = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "fuzz_glkit_image";
        static char* argv[] = {name, nullptr};
        new QGuiApplication(argc, argv);
        // Under TMPDIR (scripts/test's own folder), gone when the run ends.
        const char* tmp = std::getenv("TMPDIR");
        static std::string made = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/velm4-fuzz-image-XXXXXX";
        const int fd = mkstemp(made.data());
        if (fd < 0)
            std::abort();
        close(fd);
        std::atexit([] { ::unlink(made.c_str()); });
        return made;
    }();
    return path;
}

} // namespace

// Every refused file is logged on standard error. libFuzzer's -close_fd_mask=2
// silences the target's standard error while libFuzzer and the sanitizers
// keep reporting on a copy of it, so a crash report is never lost.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static std::vector<char*> args;
    static char quiet[] = "-close_fd_mask=2";
    args.assign(*argv, *argv + *argc);
    args.push_back(quiet);
    args.push_back(nullptr);
    *argc = static_cast<int>(args.size()) - 1;
    *argv = args.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = imagePath();
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    studio::GLBuffer buffer;
    if (buffer.SetImage(path) && buffer.LoadImage()) {
        if (buffer.pixels.width() > studio::GLBuffer::kMaxBufferSide ||
            buffer.pixels.height() > studio::GLBuffer::kMaxBufferSide)
            std::abort();
    }
    return 0;
}
