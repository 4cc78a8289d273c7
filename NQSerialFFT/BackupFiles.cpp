/*
 * Saves the recording's buffers as big-endian sample files and loads them back as one set. A save
 * fills a sibling ".new" folder, adds a mark with each written or kept channel file's length and
 * check value, and then swaps that folder with the backup folder, so a failure before the swap
 * leaves the previous set alone. A load reads and checks the planned files before it changes the
 * first buffer. Both hold backupMutex throughout and begin by putting back a set that an
 * interrupted swap left under ".old". The confirm functions ask the user, run one of these paths
 * and show its messages.
 */
#include "NQSerialFFT/BackupFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <span>
#include <sys/stat.h>
#include <unistd.h>

#include "NQSerialFFT/NQSerialPort.h"
#include "platform/appkit/Alert.h"
#include "platform/appkit/Nib.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RegularFile.h"

namespace studio {

// Channels a save writes anew; at zero the old file is carried into the new set instead. File 0
// has no switch and is written on each save.
std::atomic<int> setBrainDataCH1SaveX{1}, setBrainDataCH2SaveX{1}, setBrainDataCH3SaveX{0}, setBrainDataCH4SaveX{0};
// Channels a load takes, independent of the save switches; file 0 is planned in any case.
std::atomic<int> setBrainDataCH1X{1}, setBrainDataCH2X{1}, setBrainDataCH3X{0}, setBrainDataCH4X{0};
// Nonzero makes a load take all four channels whatever their own switches say.
std::atomic<int> setOpenBrainDataOnlyActionX{0};

namespace {

// Separate from backupMutex because saves and loads call backupFolder while they hold that one,
// and a std::mutex cannot be locked twice by the same thread.
std::mutex folderMutex;
std::string folderOverride;
// One save or load at a time: the backup thread and the menu may meet.
std::mutex backupMutex;

std::string withSlash(std::string p)
{
    if (p.empty() || p.back() != '/')
        p += '/';
    return p;
}

// The folder must be a real folder of ours; anything the group or others can
// enter is closed to the owner only.
bool makePrivate(const std::string& dir, std::string* error)
{
    // lstat does not follow a symbolic link, so a link in the folder's place fails the S_ISDIR
    // test below even if it leads to a folder.
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0) {
        // Only a missing folder is created, and only its last level: the parent must exist. The
        // second lstat fills st for the owner and mode checks that follow.
        if (errno != ENOENT || mkdir(dir.c_str(), 0700) != 0 || lstat(dir.c_str(), &st) != 0) {
            if (error)
                *error = "Cannot create the backup folder " + dir + ": " + std::strerror(errno);
            return false;
        }
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
        if (error)
            *error = "The backup folder " + dir + " is not a folder of this user.";
        return false;
    }
    // 077 covers the group's and others' bits: 0755 is changed to 0700, while 0700 needs no call.
    if ((st.st_mode & 077) != 0 && chmod(dir.c_str(), 0700) != 0) {
        if (error)
            *error = "Cannot make the backup folder " + dir + " private: " + std::strerror(errno);
        return false;
    }
    return true;
}

std::string fileName(int n) { return "CH" + std::to_string(n) + "DATA.velm"; }

std::atomic<int>* saveSwitch(int n)
{
    // Index 0 is null because file 0 has no switch, so callers must test n > 0 before they use the
    // result; n may not exceed 4.
    static std::atomic<int>* const s[5] = {nullptr, &setBrainDataCH1SaveX, &setBrainDataCH2SaveX,
                                          &setBrainDataCH3SaveX, &setBrainDataCH4SaveX};
    return s[n];
}

// A set is written into a staging folder beside the backup folder and
// swapped into place in one step, so a save killed at any point leaves either
// the old set or the new one, never files of two saves. The set's mark file
// lists every file with its length and check value; loading refuses files
// that do not match it (a set mixed by hand or by an older version).
constexpr const char* kSetMark = "VELM4SET.txt";

// The result is stored in mark files on disk, so a change to either constant would make sets saved
// earlier fail the load's comparison.
uint64_t checkValue(const uint8_t* bytes, size_t n)
{
    uint64_t h = 1469598103934665603ull; // FNV-1a
    for (size_t i = 0; i < n; ++i) {
        h ^= bytes[i];
        h *= 1099511628211ull;
    }
    return h;
}

// What the mark records of one file: its length in bytes and the checkValue of those bytes as
// stored, before decoding.
struct SetEntry {
    unsigned long long size = 0;
    uint64_t check = 0;
};
using SetMark = std::map<std::string, SetEntry>;

// The mark of the set in dir; nullopt when there is none (a set written
// before sets had marks), an empty map when it cannot be read.
std::optional<SetMark> readSetMark(const std::string& dir)
{
    std::string why;
    const auto text = platform::foundation::readRegularFile(dir + kSetMark, 64 * 1024, &why);
    // Reads the errno of the failed read, so no call may come between. An empty map is not the
    // same as nullopt: it makes a load refuse each file it reads, while nullopt skips the
    // comparison.
    if (!text)
        return errno == ENOENT ? std::nullopt : std::optional<SetMark>(SetMark{});
    SetMark mark;
    std::istringstream in(*text);
    std::string head;
    std::getline(in, head);
    if (head != "VELM4 backup set")
        return SetMark{};
    std::string name;
    SetEntry e;
    // Lengths are decimal and check values hexadecimal. Without the closing std::dec the next
    // line's length 400 would be read as 1024. Reading stops at the first line that does not
    // parse.
    while (in >> name >> e.size >> std::hex >> e.check >> std::dec)
        mark[name] = e;
    return mark;
}

bool writeFileSynced(const std::string& path, const uint8_t* bytes, size_t n, std::string* error)
{
    // O_EXCL refuses a name that exists. Files kept from the old set are hard links in the staging
    // folder, so opening one for writing would change the old set too.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    bool good = fd >= 0;
    size_t done = 0;
    while (good && done < n) {
        const ssize_t w = ::write(fd, bytes + done, n - done);
        if (w < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as failure, since repeating it could loop forever; a short
        // write simply goes on from done.
        if (w <= 0) {
            good = false;
            break;
        }
        done += static_cast<size_t>(w);
    }
    const int saved = errno;
    if (fd >= 0) {
        good = good && fsync(fd) == 0;
        // close runs after a failure too, so the descriptor does not leak, and an error from close
        // itself makes the write fail.
        good = (::close(fd) == 0) && good;
    }
    if (!good && error)
        *error = "Cannot write " + path + ": " + std::strerror(saved ? saved : EIO);
    return good;
}

// Syncing a file does not cover its name in the folder; this flushes new and renamed entries. It
// is a best effort: failures are not reported.
void syncFolder(const std::string& dir)
{
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        ::close(fd);
    }
}

// A swap that a kill interrupted between its two renames (file systems
// without an exchange) leaves the old set under the ".old" name: put back.
void recoverInterruptedSwap(const std::string& dir)
{
    struct stat st {};
    const std::string old = dir + ".old";
    // Acts only when dir itself is missing and the old name is a real folder; if dir exists it
    // wins and the old folder is not touched.
    if (lstat(dir.c_str(), &st) != 0 && errno == ENOENT && lstat(old.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        std::rename(old.c_str(), dir.c_str());
}

// Puts the staging folder in the place of dir; the previous set is removed.
bool swapIntoPlace(const std::string& staging, const std::string& dir, std::string* error)
{
    // The exchange leaves no moment without a folder under dir's name. Afterwards the staging name
    // holds the previous set, so removing staging deletes the old files, and a failure to do so
    // does not undo the save.
    if (renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, dir.c_str(), RENAME_EXCHANGE) == 0) {
        std::error_code ec;
        std::filesystem::remove_all(staging, ec);
        return true;
    }
    // These two mean that the file system or the kernel cannot exchange; any other error is a real
    // failure and must not lead to the two-step way.
    if (errno != EINVAL && errno != ENOSYS) {
        *error = "Cannot put the new backup set in place: " + std::string(std::strerror(errno));
        return false;
    }
    const std::string old = dir + ".old";
    std::error_code ec;
    // A folder cannot be renamed onto one that is not empty, so a leftover has to go first.
    std::filesystem::remove_all(old, ec);
    // Between the two renames dir does not exist. If the second fails, recoverInterruptedSwap
    // moves the old set back; the message is built before that because its calls change errno.
    if (std::rename(dir.c_str(), old.c_str()) != 0 || std::rename(staging.c_str(), dir.c_str()) != 0) {
        *error = "Cannot put the new backup set in place: " + std::string(std::strerror(errno));
        recoverInterruptedSwap(dir);
        return false;
    }
    std::filesystem::remove_all(old, ec);
    return true;
}

// Missing lets a load go on with the other files, Refused makes the whole load fail.
enum class ReadOutcome { Loaded, Missing, Refused };

// out and seen are filled only when the result is Loaded; otherwise message tells why.
ReadOutcome readBackup(const std::string& path, size_t maxSamples, std::vector<int32_t>& out, std::string& message,
                       SetEntry& seen)
{
    std::string why;
    const int fd = platform::foundation::openRegularFile(path, &why, O_NOFOLLOW);
    if (fd < 0) {
        if (errno == ENOENT) {
            message = "Backup file " + path + " is missing: skipped.";
            return ReadOutcome::Missing;
        }
        message = "Backup file refused: " + why;
        return ReadOutcome::Refused;
    }
    // The size is taken from the open descriptor, so it belongs to the file being read even if the
    // name is replaced meanwhile.
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        ::close(fd);
        message = "Cannot read backup file " + path + ": " + std::strerror(errno);
        return ReadOutcome::Refused;
    }
    // The size decides before any allocation.
    const auto size = static_cast<unsigned long long>(st.st_size);
    if (size == 0 || size % 4 != 0 || size / 4 > maxSamples) {
        ::close(fd);
        std::string error;
        // Called only for its error text: the size already fails one of the decoder's length
        // checks, which come before it looks at the null pointer.
        decodeBackupSamples(nullptr, static_cast<size_t>(std::min<unsigned long long>(size, SIZE_MAX)), maxSamples,
                            &error);
        message = "Backup file " + path + " refused: " + error;
        return ReadOutcome::Refused;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    const bool whole = platform::foundation::readFully(fd, bytes.data(), bytes.size());
    ::close(fd);
    std::string error;
    auto samples = whole ? decodeBackupSamples(bytes.data(), bytes.size(), maxSamples, &error) : std::nullopt;
    if (!samples) {
        // An empty error means that readFully did not deliver the expected bytes, so decoding was
        // not tried.
        message = "Backup file " + path + " refused: " + (error.empty() ? "it changed while it was read." : error);
        return ReadOutcome::Refused;
    }
    out = std::move(*samples);
    seen = {bytes.size(), checkValue(bytes.data(), bytes.size())};
    return ReadOutcome::Loaded;
}

} // namespace

std::string BackupReport::text() const
{
    std::string t;
    for (const auto& m : messages)
        t += m + "\n";
    return t;
}

std::string backupFolder()
{
    std::string dir;
    {
        std::lock_guard lock(folderMutex);
        dir = folderOverride;
    }
    // The result ends in a slash in both cases; callers append file names directly or cut one
    // character to get the bare path. An empty override selects the default folder.
    return dir.empty() ? withSlash(platform::foundation::backupsDir()) : withSlash(dir);
}

void setBackupFolderForTesting(const std::string& folder)
{
    std::lock_guard lock(folderMutex);
    folderOverride = folder;
}

std::string backupFilePath(int n) { return backupFolder() + fileName(n); }

// Writes the highest byte first whatever the machine's order: 1 becomes 00 00 00 01 and -2 becomes
// FF FF FF FE.
std::vector<uint8_t> encodeBackupSamples(const int32_t* samples, size_t count)
{
    std::vector<uint8_t> out(count * 4);
    for (size_t i = 0; i < count; ++i) {
        const auto u = static_cast<uint32_t>(samples[i]);
        out[4 * i] = static_cast<uint8_t>(u >> 24);
        out[4 * i + 1] = static_cast<uint8_t>(u >> 16);
        out[4 * i + 2] = static_cast<uint8_t>(u >> 8);
        out[4 * i + 3] = static_cast<uint8_t>(u);
    }
    return out;
}

std::optional<std::vector<int32_t>> decodeBackupSamples(const uint8_t* bytes, size_t n, size_t maxSamples,
                                                        std::string* error)
{
    auto fail = [&](const std::string& why) -> std::optional<std::vector<int32_t>> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // The length checks must stay ahead of the null check, because readBackup passes null to get
    // the message for a bad length.
    if (n == 0)
        return fail("the file is empty.");
    if (n % 4 != 0)
        return fail("the file is truncated (" + std::to_string(n) + " bytes is not a whole number of samples).");
    if (n / 4 > maxSamples)
        return fail("the file holds " + std::to_string(n / 4) + " samples, more than the store's limit of "
                    + std::to_string(maxSamples) + ".");
    if (!bytes)
        return fail("no data.");
    std::vector<int32_t> out(n / 4);
    for (size_t i = 0; i < out.size(); ++i) {
        // Each byte is widened to unsigned before the shift; as a plain int, a byte of 0x80 or
        // more shifted by 24 would run into the sign bit.
        const uint32_t u = (uint32_t(bytes[4 * i]) << 24) | (uint32_t(bytes[4 * i + 1]) << 16)
                           | (uint32_t(bytes[4 * i + 2]) << 8) | uint32_t(bytes[4 * i + 3]);
        out[i] = static_cast<int32_t>(u);
    }
    return out;
}

BackupReport saveBackupFiles(long from, long to) { return saveBackupFiles(from, to, false); }

BackupReport saveBackupFiles(long from, long to, bool allFiles)
{
    std::lock_guard lock(backupMutex);
    BackupReport report;
    const std::string dir = backupFolder();
    // The slash is cut so that ".new" and ".old" name siblings of the folder, not entries inside
    // it.
    const std::string bare = dir.substr(0, dir.size() - 1);
    // Only records the failure: each caller must return or continue itself. In the file loop this
    // lets one save report several failed files.
    auto fail = [&](const std::string& error) {
        report.ok = false;
        report.messages.push_back(error);
        std::printf("%s\n", error.c_str());
        platform::appkit::beep();
    };
    std::string error;
    // Must come before makePrivate, which would otherwise create an empty folder at this place and
    // so keep the old set from being put back.
    recoverInterruptedSwap(bare);
    if (!makePrivate(bare, &error)) {
        fail(error);
        return report;
    }
    const long count = std::max(0L, to - from);
    const long held = heldBackupSamples();
    // With 1000 samples held, saving 400 needs backupsMayShrink, and saving 0 is turned down even
    // with it. This return does not set ok to false.
    if (held > 0 && (count == 0 || (count < held && !backupsMayShrink.load()))) {
        // The files may hold the only full copy of a recording: a shorter set
        // replaces them only after a clear or a new recording.
        report.messages.push_back("Backup files kept: they hold " + std::to_string(held) + " samples, more than the "
                                  + std::to_string(count) + " to save.");
        std::printf("%s\n", report.messages.back().c_str());
        return report;
    }
    // A staging folder left by a save that was killed is thrown away.
    const std::string staging = bare + ".new";
    std::error_code ec;
    std::filesystem::remove_all(staging, ec);
    if (mkdir(staging.c_str(), 0700) != 0) {
        fail("Cannot create " + staging + ": " + std::strerror(errno));
        return report;
    }
    const std::optional<SetMark> before = readSetMark(dir);
    SetMark mark;
    auto& store = NQSerialPort::sharedNQSerialPort();
    for (int n = 0; n < kBackupFileCount; ++n) {
        const std::string name = fileName(n);
        if (n > 0 && !allFiles && saveSwitch(n)->load() == 0) {
            // A switched-off channel keeps its old file, in the new set too.
            struct stat st {};
            if (lstat((dir + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
                continue;
            // A hard link costs no copy, and the data lives on when the previous folder is
            // removed. It needs both folders on one file system, which siblings normally share.
            if (link((dir + name).c_str(), (staging + "/" + name).c_str()) != 0) {
                fail("Cannot keep " + dir + name + " in the new backup set: " + std::strerror(errno));
                continue;
            }
            const auto old = before ? before->find(name) : SetMark::const_iterator{};
            // The old entry is reused without hashing again, so a file altered at the same length
            // still fails the comparison on a later load. With no entry or another length, the
            // value is computed from the file as it is now. The test of before must come first, as
            // the iterator means nothing without it.
            if (before && old != before->end() && old->second.size == static_cast<unsigned long long>(st.st_size)) {
                mark[name] = old->second;
            } else if (auto bytes = platform::foundation::readRegularFile(dir + name, SIZE_MAX, &error)) {
                mark[name] = {bytes->size(), checkValue(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size())};
            }
            continue;
        }
        std::vector<uint8_t> native = store.getDataFromBuffer(n, from, to).value_or(std::vector<uint8_t>{});
        std::vector<int32_t> samples(native.size() / 4);
        // With no samples both pointers may be null, which memcpy does not allow even for a length
        // of 0.
        if (!samples.empty())
            std::memcpy(samples.data(), native.data(), samples.size() * 4);
        const std::vector<uint8_t> bytes = encodeBackupSamples(samples.data(), samples.size());
        if (writeFileSynced(staging + "/" + name, bytes.data(), bytes.size(), &error)) {
            mark[name] = {bytes.size(), checkValue(bytes.data(), bytes.size())};
            // In a save this counts the files written, not those kept by link.
            ++report.loaded;
        } else {
            fail(error);
        }
    }
    // Anything else the folder holds goes along unchanged.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        // The old mark must not be linked along: its name would then exist and the exclusive
        // create of the new mark would fail.
        if (name == kSetMark || mark.count(name) || !entry.is_regular_file(ec) || entry.is_symlink(ec))
            continue;
        struct stat st {};
        if (lstat((staging + "/" + name).c_str(), &st) != 0)
            link(entry.path().c_str(), (staging + "/" + name).c_str());
    }
    std::string text = "VELM4 backup set\n";
    for (const auto& [name, e] : mark) {
        char line[128];
        // readSetMark splits at white space, which works because mark holds only names made by
        // fileName. A line reads like CH1DATA.velm 400 followed by 16 hex digits.
        std::snprintf(line, sizeof line, "%s %llu %016llx\n", name.c_str(), e.size,
                      static_cast<unsigned long long>(e.check));
        text += line;
    }
    if (report.ok
        && !writeFileSynced(staging + "/" + kSetMark, reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                            &error))
        fail(error);
    // All or nothing: a set with a file that failed is not put in place.
    if (!report.ok) {
        // Kept files are links, so deleting staging leaves the previous set's own files in place.
        std::filesystem::remove_all(staging, ec);
        report.loaded = 0;
        report.messages.push_back("The previous backup set is kept.");
        return report;
    }
    // The staged names must reach the disk before the swap, or a crash could leave the new folder
    // in place without some of its files.
    syncFolder(staging);
    if (!swapIntoPlace(staging, bare, &error)) {
        std::filesystem::remove_all(staging, ec);
        fail(error);
        report.loaded = 0;
        return report;
    }
    // The swap changes entries of the parent, so that folder is flushed: for /x/backups this is
    // /x/.
    syncFolder(bare.substr(0, bare.find_last_of('/') + 1));
    // One completed save uses up the permission; the next shorter save is turned down until the
    // flag is set again.
    backupsMayShrink = false;
    return report;
}

BackupReport saveBackupFiles() { return saveBackupFiles(0, recordedEnd()); }

// File 0 stands for the whole set, at four bytes a sample: 4000 bytes give 1000. A missing file
// gives 0, which lets a save of any length through.
long heldBackupSamples()
{
    struct stat st {};
    if (::stat(backupFilePath(0).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    return static_cast<long>(st.st_size / 4);
}

void saveDataBackup() { saveBackupFiles(); }

BackupReport openDataFromBackup()
{
    std::lock_guard lock(backupMutex);
    BackupReport report;
    const bool all = setOpenBrainDataOnlyActionX.load() != 0;
    const int layout = DeviceConfig.load();
    struct Load {
        int file;
        std::vector<int> buffers;
    };
    // Later loads replace earlier copies: CH3 and CH4 files come after the
    // copies of CH1 and CH2 that small layouts make.
    std::vector<Load> plan{{0, {0}}};
    // With layout 1 file 1 fills buffers 1 and 3 and file 2 fills 2 and 4; with layout 0 only file
    // 1 is doubled. If file 3 is loaded as well, it comes later in the plan and replaces the copy
    // in buffer 3.
    if (setBrainDataCH1X.load() || all)
        plan.push_back({1, (layout == 0 || layout == 1) ? std::vector<int>{1, 3} : std::vector<int>{1}});
    if (setBrainDataCH2X.load() || all)
        plan.push_back({2, layout == 1 ? std::vector<int>{2, 4} : std::vector<int>{2}});
    if (setBrainDataCH3X.load() || all)
        plan.push_back({3, {3}});
    if (setBrainDataCH4X.load() || all)
        plan.push_back({4, {4}});

    // Every file is read and checked before the store changes.
    const std::string dir = backupFolder();
    recoverInterruptedSwap(dir.substr(0, dir.size() - 1));
    const std::optional<SetMark> mark = readSetMark(dir);
    // A limit of zero or less is raised to 1 before the cast, which would turn a negative number
    // into a huge one.
    const size_t limit = static_cast<size_t>(std::max(1, MAXbuffer.load()));
    // Holds pointers into plan, so plan must not grow from here on.
    std::vector<std::pair<const Load*, std::vector<int32_t>>> ready;
    for (const auto& load : plan) {
        std::vector<int32_t> samples;
        std::string message;
        SetEntry seen;
        switch (readBackup(backupFilePath(load.file), limit, samples, message, seen)) {
        case ReadOutcome::Loaded:
            // A set without a mark is accepted on each file's own size checks alone.
            if (mark) {
                const auto it = mark->find(fileName(load.file));
                if (it == mark->end() || it->second.size != seen.size || it->second.check != seen.check) {
                    report.ok = false;
                    report.messages.push_back("Backup file " + backupFilePath(load.file)
                                              + " is not of the same save as the rest of the set: the set is mixed.");
                    // Leaves only the switch, so the remaining files are still checked and their
                    // messages gathered.
                    break;
                }
            }
            ready.emplace_back(&load, std::move(samples));
            break;
        case ReadOutcome::Missing:
            report.messages.push_back(message);
            break;
        case ReadOutcome::Refused:
            report.ok = false;
            report.messages.push_back(message);
            break;
        }
    }
    for (const auto& m : report.messages)
        std::printf("%s\n", m.c_str());
    if (!report.ok) {
        report.messages.push_back("Nothing was loaded; the recording is unchanged.");
        return report;
    }
    // Reached when each planned file was missing: the buffers and the recorded end stay as they
    // are, and ok is not cleared.
    if (ready.empty())
        return report;

    auto& store = NQSerialPort::sharedNQSerialPort();
    ploopStart = 0;
    for (const auto& [load, samples] : ready) {
        // The samples are passed in the machine's own byte order, the counterpart of the memcpy in
        // the save.
        const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(samples.data()), samples.size() * 4);
        for (int buffer : load->buffers)
            store.putDataToBuffer(buffer, 0, bytes, 0);
        ++report.loaded;
    }
    setRecordedEnd(maxploop.load());
    return report;
}

namespace {

bool confirmed(const std::string& question, const char* message)
{
    const std::string title = question + " (" + backupFolder() + "CHnDATA.velm) n=0..4 ";
    // Any answer but the default button counts as no.
    return platform::appkit::runAlertPanel(QString::fromLocal8Bit(title.c_str()), QString::fromUtf8(message))
           == platform::appkit::AlertDefaultReturn;
}

bool reportAlert(const BackupReport& r, const char* title)
{
    // Messages are shown after a success too, for instance when a file was missing; with none, no
    // panel appears.
    if (!r.messages.empty())
        platform::appkit::runAlertPanel(QString::fromUtf8(title), QString::fromLocal8Bit(r.text().c_str()),
                                        QStringLiteral("OK"), QString());
    return r.ok;
}

} // namespace

bool confirmAndSaveBackup()
{
    // The question is asked before backupMutex is taken, so an open panel does not hold up a save
    // on another thread.
    if (!confirmed("Are you sure to save brain data to back up file ?",
                   "The back up file will overwrite by current brain data. Can not undo."))
        return false;
    return reportAlert(saveBackupFiles(), "Back up files");
}

bool confirmAndOpenBackup()
{
    if (!confirmed("Are you sure to load backup brain data file ?",
                   "The current brain data will overwrite by back up brain data file. Can not undo."))
        return false;
    return reportAlert(openDataFromBackup(), "Back up files");
}

} // namespace studio
