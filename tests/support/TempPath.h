// Where a test's scratch folders go: under $TMPDIR when it names a folder
// (scripts/test points it into the run's own folder, which it removes at the
// end, so a test that dies leaves nothing behind), else under /tmp.
#pragma once

#include <cstdlib>
#include <string>

#include <unistd.h>

namespace velmtest {

// A mkdtemp/mkstemp template: "<tmp>/<name>", name ending in XXXXXX.
inline std::string tempTemplate(const std::string& name)
{
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/" + name;
}

// Where a test saves the picture of a window it checked, for a developer to
// look at (not a check): the folder $VELM_SHOTS names, made when missing;
// empty when that is unset, and then nothing is saved.
inline std::string shotsFolder()
{
    const char* dir = std::getenv("VELM_SHOTS");
    return dir && *dir ? dir : "";
}

// An empty folder of the program's own, removed (if still empty) when the
// program ends; path is empty when it could not be made.
struct EmptyFolder {
    std::string path;
    explicit EmptyFolder(const std::string& name) : path(tempTemplate(name))
    {
        if (!mkdtemp(path.data()))
            path.clear();
    }
    ~EmptyFolder()
    {
        if (!path.empty())
            rmdir(path.c_str());
    }
    EmptyFolder(const EmptyFolder&) = delete;
    EmptyFolder& operator=(const EmptyFolder&) = delete;
};

} // namespace velmtest
