// The script runner. This platform has no script engine: every feature that
// would script another application or the program's own documents goes
// through SimpleRunAppleScript, whose switch AppleScriptON starts at 0 and is
// never set, so no script runs and every caller gets -50.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

namespace studio {

// Status of a script run when nothing could run it (the platform's paramErr).
inline constexpr int kScriptParamErr = -50;
// Status of a script that raised an error.
inline constexpr int kScriptErrorCode = -1753;

// Switch of the runner; 0 at load, and nothing sets it.
extern std::atomic<int> AppleScriptON;

// Result of a script run: a type code ("TEXT" or empty for the null
// descriptor) and its bytes.
struct AEDesc {
    std::string descriptorType;
    std::string data;
};

// -50 at once while AppleScriptON is 0; otherwise LowRunAppleScript.
int SimpleRunAppleScript(const char* text);
int SimpleRunAppleScript(const std::string& text);

// Compiles and runs a script through the scripting component; without one
// (always, here) the result is -50 and *result (when given) the null descriptor.
int LowRunAppleScript(const void* text, std::size_t textLength, AEDesc* result);

// True when the system offers a script engine: never here.
bool AppleScriptAvailable();

} // namespace studio
