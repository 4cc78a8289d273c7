// What a scripted setter or command answers in place of an event reply:
// zero, or the script error number with a message. Scripting calls never
// throw; a refused value leaves everything as it was.
#pragma once

#include <QString>

#include <cstdint>

namespace studio {

// Four-character scripting codes, big-endian as the scripting system packs them.
constexpr uint32_t fourCC(const char (&s)[5])
{
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
           uint32_t(uint8_t(s[3]));
}

enum ScriptError : int {
    kScriptNoError = 0,
    kScriptUnknownCode = -1700,     // value not one of the enumeration's codes
    kScriptCommandFailed = -10000,  // rotation not a multiple of 90
    kScriptNotSquare = -10025,      // a box is never made square
    kScriptInvalidIndex = -1719,    // failed element lookup
    kScriptAccessNotAllowed = -10003, // whole-list setters that are refused
};

struct ScriptReply {
    int errorNumber = kScriptNoError;
    QString message;
    bool ok() const { return errorNumber == kScriptNoError; }
    static ScriptReply error(int n, QString text = {}) { return {n, std::move(text)}; }
};

} // namespace studio
