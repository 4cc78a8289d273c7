// Creating files by name, whole or not at all: the bytes go to a new file
// in the same folder, which is then renamed over the name. A name that is
// the user's own link to the user's own file saves that file (renamed over
// it, the link stays); any other link, dangling included, is replaced, never
// written through. A failure says why in the system's words and names the
// path.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace platform::foundation {

enum class WriteMode {
    Replace, // whatever stands at the name (a file or a link) is replaced
    New,     // the name must be free: a file or a link there refuses the write (EEXIST)
};

// Who may read what is written.
enum class Access {
    Usual,            // a new file: 0666 under the umask; a replaced file of the user's keeps its mode
    OwnerOnlyWhenNew, // a new file: 0600; a replaced file of the user's keeps its mode
    OwnerOnly,        // 0600 always, a replaced file's mode dropped
};

// Where a Replace did not write the file the name stood for, so the user
// can be told: a link at the name that was replaced, not written through,
// and the other names (hard links) of a file that was replaced, which keep
// the old bytes.
struct WriteNotice {
    std::string written;         // the file written
    std::string replacedLinkTo;  // the name was a link to this (as it reads); empty: it was none
    bool linkWasOthers = false;  // that link was another user's
    bool targetWasOthers = false; // it led to a file that is not the user's
    bool targetMissing = false;   // it led nowhere
    unsigned long otherNames = 0; // further names of the file written over
    std::vector<std::string> otherNamesBeside; // those of them in the same folder
    bool any() const { return !replacedLinkTo.empty() || otherNames > 0; }
};

// Writes `bytes` to `path` (in Replace mode to the file a link of the
// user's leads to) whole or not at all. On failure returns false, leaves
// nothing behind, sets errno and fills *error with
// "\"PATH\" could not be saved: REASON", PATH being the file written.
// On success *notice says where the save did not write what the name stood for.
bool writeFileSafely(const std::string& path, std::string_view bytes, WriteMode writeMode = WriteMode::Replace,
                     Access access = Access::Usual, std::string* error = nullptr, WriteNotice* notice = nullptr);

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
