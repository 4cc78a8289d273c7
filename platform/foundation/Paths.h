// Where the program keeps its files on this system. Every location is a
// folder path ending in '/', created (owner-only where private) on demand.
#pragma once

#include <string>

namespace platform::foundation {

// Preferences folder: $XDG_CONFIG_HOME/VELM4/ (default ~/.config/VELM4/).
std::string preferencesDir();
// Shared backup folder: $XDG_DATA_HOME/VELM4/VELM4Backups/.
std::string backupsDir();
// The user's desktop folder (XDG user dirs, default ~/Desktop/).
std::string desktopDir();
// The user's documents folder (XDG user dirs, default ~/Documents/).
std::string documentsDir();
// Private per-user scratch folder, mode 0700: $XDG_RUNTIME_DIR/VELM4/ when that
// folder is ours and private, else a folder made once per process by mkdtemp
// and removed, with what it holds, when that process exits normally.
std::string runtimeDir();
// Path of a fixed scratch file name inside runtimeDir(). The name must be a
// plain file name; a name with '/' or a "." / ".." name throws
// std::invalid_argument.
std::string tmpPath(const std::string& name);

} // namespace platform::foundation
