// Directory listings of FTP servers: one line of a listing (Unix "ls -l" or
// DOS style) read into its fields, and the line printed for it: mode string,
// owner, group, size, date and time, name and link target.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace studio {

struct FTPListingEntry {
    bool skip = false;    // a line with no entry ("total 12")
    int type = 0;         // 4 directory, 8 file, 10 link, 1 fifo, 2 character, 6 block, 12 socket; 0 unknown
    int mode = 0;         // permission bits, with set-id and sticky bits
    std::string owner, group;
    bool hasSize = false;
    int64_t size = 0;
    bool hasDate = false;
    std::tm date{};       // local date and time
    std::string name, link;
};

// Reads one listing line; nullopt when it is no listing line this reader
// knows. `now` fixes the year of dates given without one (they lie in the
// last twelve months).
std::optional<FTPListingEntry> parseFTPListingLine(const std::string& line, std::time_t now);

// The type and mode as "ls -l" shows them, with the trailing blank of strmode:
// "drwxr-xr-x ".
std::string FTPModeString(int type, int mode);

// The printed line of an entry: "%s " mode string, "%9s" owner, "%9s" group,
// "%9lld " size, "%10s %5s " date and time, the name, " -> " and the link
// target when there is one, and a line feed. Fields the line lacks are left
// out. Dates print as "MM/DD/YY" and "HH:MM".
std::string formatFTPListingEntry(const FTPListingEntry& e);

} // namespace studio
