// Outside files of the sample store: old two-channel data files and backup
// files, read from disk by their readers into a small store.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "NQSerialFFT/BackupFiles.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/OldVELMFile.h"

namespace {

std::string folder()
{
    static const std::string dir = [] {
        std::freopen("/dev/null", "w", stdout);  // the readers log every file
        // Under TMPDIR (scripts/test's own folder), gone when the run ends.
        const char* tmp = std::getenv("TMPDIR");
        static std::string made = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/velm4-fuzz-files-XXXXXX";
        if (!mkdtemp(made.data()))
            std::abort();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(made, ec);
        });
        return made + "/";
    }();
    return dir;
}

void writeFile(const std::string& path, const uint8_t* data, size_t n)
{
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, n, f);
        std::fclose(f);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string dir = folder();
    static bool ready = [&] {
        studio::setBackupFolderForTesting(dir + "backups");
        studio::saveBackupFiles();  // makes the private folder once
        return true;
    }();
    (void)ready;
    auto& store = studio::NQSerialPort::sharedNQSerialPort();
    studio::MAXbuffer = 20000;  // keeps every load small
    store.initMalloc(64);

    const uint8_t flags = size ? data[0] : 0;
    const std::string old = dir + "old.dat";
    writeFile(old, data, size);
    studio::openOldFileToBuffer(old, flags & 1);

    // The input split into the five backup files.
    studio::setOpenBrainDataOnlyActionX = (flags >> 1) & 1;
    studio::DeviceConfig = (flags >> 2) & 3;
    const size_t part = size / 5;
    for (int n = 0; n < 5; ++n)
        writeFile(studio::backupFilePath(n), data + n * part, n == 4 ? size - 4 * part : part);
    studio::openDataFromBackup();
    std::string error;
    studio::decodeBackupSamples(data, size, 20000, &error);
    return 0;
}
