// Opening files the user names for reading: a named pipe, socket, device or
// folder in their place must never hold up the program, so the file is opened
// without waiting and checked to be a regular file before anything is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace platform::foundation {

// A descriptor for reading `path` (close-on-exec, in blocking mode again),
// or -1 with a message in *error: errno then tells why (ENOENT: missing,
// EINVAL: not a regular file). extraFlags are added to the open flags
// (O_NOFOLLOW, for instance).
int openRegularFile(const std::string& path, std::string* error, int extraFlags = 0);

// Reads exactly n bytes from fd; false on an error or an early end.
bool readFully(int fd, void* out, std::size_t n);
// The same from the given offset, leaving the file position as it is.
bool readFullyAt(int fd, std::uint64_t offset, void* out, std::size_t n);

// The whole regular file, when it holds at most maxBytes; otherwise nullopt
// with a message in *error.
std::optional<std::string> readRegularFile(const std::string& path, std::size_t maxBytes, std::string* error);

} // namespace platform::foundation
