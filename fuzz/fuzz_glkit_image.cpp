// Outside image files as the sprite kit reads them: the bytes are written to
// a file, described, read and decoded into the kit's pixel buffer.
#include "studio/glkit/GLBuffer.h"

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

const std::string& imagePath()
{
    static const std::string path = [] {
        std::freopen("/dev/null", "w", stderr); // every refused file is logged
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "fuzz_glkit_image";
        static char* argv[] = {name, nullptr};
        new QGuiApplication(argc, argv);
        char templ[] = "/tmp/velm4-fuzz-image-XXXXXX";
        const int fd = mkstemp(templ);
        if (fd < 0)
            std::abort();
        close(fd);
        return std::string(templ);
    }();
    return path;
}

} // namespace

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
