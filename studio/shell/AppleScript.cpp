/*
 * Gates script requests behind a switch and ends in a runner that reports a parameter error and
 * clears the result.
 */
#include "studio/shell/AppleScript.h"

#include <cstring>

namespace studio {

std::atomic<int> AppleScriptON{0};

int SimpleRunAppleScript(const char* text)
{
    // The null test must come before strlen below, which cannot take a null pointer.
    if (AppleScriptON.load() == 0 || text == nullptr)
        return kScriptParamErr;
    return LowRunAppleScript(text, std::strlen(text), nullptr);
}

int SimpleRunAppleScript(const std::string& text)
{
    if (AppleScriptON.load() == 0)
        return kScriptParamErr;
    return LowRunAppleScript(text.data(), text.size(), nullptr);
}

int LowRunAppleScript(const void* /*text*/, std::size_t /*textLength*/, AEDesc* result)
{
    // There is no scripting component to open on this platform.
    if (result)
        *result = AEDesc{};
    return kScriptParamErr;
}

bool AppleScriptAvailable() { return false; }

} // namespace studio
