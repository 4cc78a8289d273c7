// Where a test's scratch folders go: under $TMPDIR when it names a folder
// (scripts/test points it into the run's own folder, which it removes at the
// end, so a test that dies leaves nothing behind), else under /tmp.
#pragma once

#include <cstdlib>
#include <string>

namespace velmtest {

// A mkdtemp/mkstemp template: "<tmp>/<name>", name ending in XXXXXX.
inline std::string tempTemplate(const std::string& name)
{
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/" + name;
}

} // namespace velmtest
