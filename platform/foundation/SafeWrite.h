// Creating files by name. A link at the name, dangling or not, is never
// followed: the bytes go to a new file in the same folder, which is then
// renamed to the name (a rename replaces a link, it does not write through
// it). A failure says why in the system's words and names the path.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace platform::foundation {

enum class WriteMode {
    Replace, // whatever stands at the name (a file or a link) is replaced
    New,     // the name must be free: a file or a link there refuses the write (EEXIST)
};

// Writes `bytes` to `path` whole or not at all, with permissions `mode`
// (the umask applies unless ownerOnly, which gives 0600). On failure returns
// false, leaves nothing behind, sets errno and fills *error with
// "\"PATH\" could not be saved: REASON".
bool writeFileSafely(const std::string& path, std::string_view bytes, WriteMode writeMode = WriteMode::Replace,
                     bool ownerOnly = false, std::string* error = nullptr);

// Gives the finished file `from` the name `to` in the same folder when
// nothing stands there, a link included; false with errno (EEXIST when the
// name is taken), and `from` stays.
bool moveToNewName(const std::string& from, const std::string& to);

// Whether anything stands at `path`, a dangling link included.
bool pathTaken(const std::string& path);

// Opens `path` for appending, creating it when missing, without following a
// link at the name: a descriptor, or -1 with errno set.
int openForAppendNoFollow(const std::string& path, mode_t mode = 0600);

// "\"PATH\" could not be saved: REASON" for the error number.
std::string saveFailure(const std::string& path, int error);

} // namespace platform::foundation
