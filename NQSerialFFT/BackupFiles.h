// Brain-data backup files: "CH0DATA.velm" (record buffer 0, markers) and
// "CH1DATA.velm".."CH4DATA.velm" (CH1..CH4), each the samples of one record
// buffer as signed 32-bit integers, most significant byte first, no header.
//
// The folder is the user's own backup folder (owner-only, mode 0700). A save
// replaces the whole set at once (a new folder swapped into place), so the
// files always come from one save; a mark file in the set ("VELM4SET.txt")
// names each file's length and check value. Loading checks every file, and
// each against the mark, before it touches the store, so a bad file or a set
// mixed from two saves leaves the recording as it was.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace studio {

// Save switches of channels 1..4 (1, 1, 0, 0), load switches (1, 1, 0, 0) and
// the "brain data only" open mode (0), set by the preset pane and the menu.
extern std::atomic<int> setBrainDataCH1SaveX, setBrainDataCH2SaveX, setBrainDataCH3SaveX, setBrainDataCH4SaveX;
extern std::atomic<int> setBrainDataCH1X, setBrainDataCH2X, setBrainDataCH3X, setBrainDataCH4X;
extern std::atomic<int> setOpenBrainDataOnlyActionX;

inline constexpr int kBackupFileCount = 5;

// The backup folder with a trailing '/', made owner-only when it is ours.
// Tests may point it elsewhere; an empty string restores the default.
std::string backupFolder();
void setBackupFolderForTesting(const std::string& folder);
// "CHnDATA.velm" in the backup folder, n = 0..4.
std::string backupFilePath(int n);

// Big-endian bytes of samples, and back. Decoding refuses a length that is not
// a whole number of samples or holds more samples than maxSamples.
std::vector<uint8_t> encodeBackupSamples(const int32_t* samples, size_t count);
std::optional<std::vector<int32_t>> decodeBackupSamples(const uint8_t* bytes, size_t n, size_t maxSamples,
                                                        std::string* error = nullptr);

struct BackupReport {
    bool ok = true;                    // nothing failed
    int loaded = 0;                    // files saved or loaded
    std::vector<std::string> messages; // one line per file skipped or refused
    std::string text() const;          // the messages, one per line
};

// Writes samples from..to-1 of buffer 0 and of every channel whose save switch
// is on (the backup thread and the menu: the whole recording; the Brain Note
// writer: from ploopStart). A failed file beeps and the previous set stays
// whole. A set shorter than the one held (or an empty one) leaves the files as
// they are, unless backupsMayShrink allows it once; that is reported in
// messages, not as a failure.
BackupReport saveBackupFiles(long from, long to);
// All five files whatever the save switches (the brain-data copy).
BackupReport saveBackupFiles(long from, long to, bool allFiles);
BackupReport saveBackupFiles();  // 0 .. recordedEnd() - 1
// Samples held by the backup set ("CH0DATA.velm"); 0 when there is none.
long heldBackupSamples();
// Plain hook for the backup thread and the menu (NQSerialPort::saveDataBackupHook).
void saveDataBackup();

// Loads the backups as the load switches and the channel layout say. A missing
// file is reported and skipped; a truncated, empty or oversized file, or one
// that does not belong to the set's save, refuses the whole load and nothing
// in the store changes.
BackupReport openDataFromBackup();

// The menu's backup items: ask for confirmation (an alert with "CANCEL"),
// then save or load; anything skipped or refused is shown in a second alert.
// False when the user cancelled or something failed.
bool confirmAndSaveBackup();
bool confirmAndOpenBackup();

} // namespace studio
