// The kits' failure reports: "Log: " and the message on standard error.
#pragma once

namespace studio::Util {

void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace studio::Util
