// Opening files the user names for reading: a named pipe, socket, device or
// folder in their place must never hold up the program, so the file is opened
// without waiting and checked to be a regular file before anything is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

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
// The same with the limit chosen from the file's first bytes (up to 16, as
// many as it has), read before anything else.
std::optional<std::string> readRegularFile(const std::string& path,
                                           const std::function<std::size_t(std::string_view head)>& maxBytesFor,
                                           std::string* error);

// A regular file of at most maxBytes mapped for reading: its pages are read
// when first touched, so what a reader skips costs no memory. Where the file
// cannot be mapped it is read whole. Another program cutting the file short
// while it is mapped ends this one (SIGBUS): for documents the user opens.
class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    MappedFile(MappedFile&& other) noexcept;
    std::string_view bytes() const { return map_ ? std::string_view(static_cast<const char*>(map_), size_) : read_; }

private:
    friend std::optional<MappedFile> mapRegularFile(const std::string&, std::size_t, std::string*);
    void* map_ = nullptr;
    std::size_t size_ = 0;
    std::string read_;
};
std::optional<MappedFile> mapRegularFile(const std::string& path, std::size_t maxBytes, std::string* error);

} // namespace platform::foundation
