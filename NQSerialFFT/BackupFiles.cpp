#include "NQSerialFFT/BackupFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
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

namespace studio {

std::atomic<int> setBrainDataCH1SaveX{1}, setBrainDataCH2SaveX{1}, setBrainDataCH3SaveX{0}, setBrainDataCH4SaveX{0};
std::atomic<int> setBrainDataCH1X{1}, setBrainDataCH2X{1}, setBrainDataCH3X{0}, setBrainDataCH4X{0};
std::atomic<int> setOpenBrainDataOnlyActionX{0};

namespace {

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
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0) {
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
    static std::atomic<int>* const s[5] = {nullptr, &setBrainDataCH1SaveX, &setBrainDataCH2SaveX,
                                          &setBrainDataCH3SaveX, &setBrainDataCH4SaveX};
    return s[n];
}

// Complete new file next to the old one, then renamed over it.
bool writeAtomically(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error)
{
    std::string templ = path + ".XXXXXX";
    std::vector<char> name(templ.begin(), templ.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        *error = "Cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    bool good = fchmod(fd, 0600) == 0;
    size_t done = 0;
    while (good && done < bytes.size()) {
        const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            good = false;
            break;
        }
        done += static_cast<size_t>(w);
    }
    const int saved = errno;
    good = good && fsync(fd) == 0;
    good = (::close(fd) == 0) && good;
    if (good && std::rename(name.data(), path.c_str()) == 0)
        return true;
    *error = "Cannot write " + path + ": " + std::strerror(good ? errno : (saved ? saved : EIO));
    ::unlink(name.data());
    return false;
}

enum class ReadOutcome { Loaded, Missing, Refused };

ReadOutcome readBackup(const std::string& path, size_t maxSamples, std::vector<int32_t>& out, std::string& message)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        if (errno == ENOENT) {
            message = "Backup file " + path + " is missing: skipped.";
            return ReadOutcome::Missing;
        }
        message = "Cannot open backup file " + path + ": " + std::strerror(errno);
        return ReadOutcome::Refused;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        message = "Backup file " + path + " is not a regular file.";
        return ReadOutcome::Refused;
    }
    // The size decides before any allocation.
    const auto size = static_cast<unsigned long long>(st.st_size);
    if (size == 0 || size % 4 != 0 || size / 4 > maxSamples) {
        ::close(fd);
        std::string error;
        decodeBackupSamples(nullptr, static_cast<size_t>(std::min<unsigned long long>(size, SIZE_MAX)), maxSamples,
                            &error);
        message = "Backup file " + path + " refused: " + error;
        return ReadOutcome::Refused;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t r = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        done += static_cast<size_t>(r);
    }
    ::close(fd);
    std::string error;
    auto samples = done == bytes.size() ? decodeBackupSamples(bytes.data(), done, maxSamples, &error) : std::nullopt;
    if (!samples) {
        message = "Backup file " + path + " refused: " + (error.empty() ? "it changed while it was read." : error);
        return ReadOutcome::Refused;
    }
    out = std::move(*samples);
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
    return dir.empty() ? withSlash(platform::foundation::backupsDir()) : withSlash(dir);
}

void setBackupFolderForTesting(const std::string& folder)
{
    std::lock_guard lock(folderMutex);
    folderOverride = folder;
}

std::string backupFilePath(int n) { return backupFolder() + fileName(n); }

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
    std::string error;
    if (!makePrivate(dir.substr(0, dir.size() - 1), &error)) {
        report.ok = false;
        report.messages.push_back(error);
        std::printf("%s\n", error.c_str());
        platform::appkit::beep();
        return report;
    }
    const long count = std::max(0L, to - from);
    const long held = heldBackupSamples();
    if (held > 0 && (count == 0 || (count < held && !backupsMayShrink.load()))) {
        // The files may hold the only full copy of a recording: a shorter set
        // replaces them only after a clear or a new recording.
        report.messages.push_back("Backup files kept: they hold " + std::to_string(held) + " samples, more than the "
                                  + std::to_string(count) + " to save.");
        std::printf("%s\n", report.messages.back().c_str());
        return report;
    }
    auto& store = NQSerialPort::sharedNQSerialPort();
    for (int n = 0; n < kBackupFileCount; ++n) {
        if (n > 0 && !allFiles && saveSwitch(n)->load() == 0)
            continue; // a switched-off channel keeps its old file
        std::vector<uint8_t> native = store.getDataFromBuffer(n, from, to).value_or(std::vector<uint8_t>{});
        std::vector<int32_t> samples(native.size() / 4);
        if (!samples.empty())
            std::memcpy(samples.data(), native.data(), samples.size() * 4);
        const std::string path = dir + fileName(n);
        if (writeAtomically(path, encodeBackupSamples(samples.data(), samples.size()), &error)) {
            ++report.loaded;
        } else {
            report.ok = false;
            report.messages.push_back(error);
            std::printf("%s\n", error.c_str());
            platform::appkit::beep();
        }
    }
    if (report.ok)
        backupsMayShrink = false;
    return report;
}

BackupReport saveBackupFiles() { return saveBackupFiles(0, recordedEnd()); }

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
    if (setBrainDataCH1X.load() || all)
        plan.push_back({1, (layout == 0 || layout == 1) ? std::vector<int>{1, 3} : std::vector<int>{1}});
    if (setBrainDataCH2X.load() || all)
        plan.push_back({2, layout == 1 ? std::vector<int>{2, 4} : std::vector<int>{2}});
    if (setBrainDataCH3X.load() || all)
        plan.push_back({3, {3}});
    if (setBrainDataCH4X.load() || all)
        plan.push_back({4, {4}});

    // Every file is read and checked before the store changes.
    const size_t limit = static_cast<size_t>(std::max(1, MAXbuffer.load()));
    std::vector<std::pair<const Load*, std::vector<int32_t>>> ready;
    for (const auto& load : plan) {
        std::vector<int32_t> samples;
        std::string message;
        switch (readBackup(backupFilePath(load.file), limit, samples, message)) {
        case ReadOutcome::Loaded:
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
    if (ready.empty())
        return report;

    auto& store = NQSerialPort::sharedNQSerialPort();
    ploopStart = 0;
    for (const auto& [load, samples] : ready) {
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
    return platform::appkit::runAlertPanel(QString::fromLocal8Bit(title.c_str()), QString::fromUtf8(message))
           == platform::appkit::AlertDefaultReturn;
}

bool reportAlert(const BackupReport& r, const char* title)
{
    if (!r.messages.empty())
        platform::appkit::runAlertPanel(QString::fromUtf8(title), QString::fromLocal8Bit(r.text().c_str()),
                                        QStringLiteral("OK"), QString());
    return r.ok;
}

} // namespace

bool confirmAndSaveBackup()
{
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
