/*
 * Formats a message into a fixed buffer, cut at 1023 characters, and prints it to standard error.
 */
#include "studio/glkit/GlkitLog.h"

#include <cstdarg>
#include <cstdio>

namespace studio::Util {

void log(const char* format, ...)
{
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    std::fprintf(stderr, "Log: %s\n", message);
}

} // namespace studio::Util
