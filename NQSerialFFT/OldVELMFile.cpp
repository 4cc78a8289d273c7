/*
 * Loads a two-channel sample file into CH1 and CH2 of the shared sample store. The path reader
 * opens the file, checks its size, reads it whole, decodes it into two vectors and only then
 * touches the store, so a refusal leaves the recording as it was. Decoding and storing are
 * separate steps, so bytes already in memory can take the same route. The repairing decoder also
 * carries BrainN0 and BrainN1 from one call to the next.
 */
#include "NQSerialFFT/OldVELMFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/WebLiveBlock.h"
#include "platform/foundation/RegularFile.h"
#include "engine/Decoders.h"

namespace studio {

OldVELMData decodeOldVELMBytes(const uint8_t* bytes, size_t n, bool repairDropouts) {
    OldVELMData d;
    n = std::min(n, static_cast<size_t>(kOldVELMMaxBytes));
    if (bytes == nullptr || n <= static_cast<size_t>(kOldVELMHeader) + 1) return d;
    // An odd byte at the end is dropped: 4101 bytes give 5 / 2 = 2 samples, CH1 from bytes 4096
    // and 4097, CH2 from 4098 and 4099.
    const int count = static_cast<int>((n - kOldVELMHeader) / 2);
    d.samples = count;
    auto raw = [&](size_t i) { return engine::bitRev8MK(bytes[i]); };
    auto channel = [&](size_t base, std::vector<int32_t>& out, std::atomic<int>& last) {
        out.resize(static_cast<size_t>(count));
        int previous = last.load();
        for (int i = 0; i < count; ++i) {
            int b = raw(base + i);
            int v;
            // A mirrored byte of 1 to 255 maps to -508 to 508, with 128 as zero. A repaired 0
            // between raw 100 and 103 becomes 101 after integer division, thus -108; a neighbour
            // that is itself 0 still counts as 0 in the mean.
            if (b > 0 || !repairDropouts) {
                v = b * 4 - 512;
            } else if (i > 0 && i < count - 1) {
                // The neighbours are the adjacent file bytes, as they stand.
                v = ((raw(base + i - 1) + raw(base + i + 1)) / 2) * 4 - 512;
            } else {
                // At the first sample this is the value loaded from the earlier decode; at the
                // last it is the sample just before it.
                v = previous;
            }
            out[static_cast<size_t>(i)] = v;
            previous = v;
        }
        // Plain decoding leaves the carried value alone, so it cannot affect a later repair.
        if (repairDropouts) last = previous;
    };
    channel(kOldVELMHeader, d.ch1, BrainN0);
    channel(kOldVELMHeader + static_cast<size_t>(count), d.ch2, BrainN1);
    return d;
}

int storeOldVELMData(const OldVELMData& data) {
    const int count = data.samples;
    if (count <= 0 || count > MAXbuffer.load()) return 0;
    if (data.ch1.size() < static_cast<size_t>(count) || data.ch2.size() < static_cast<size_t>(count)) return 0;
    auto& store = NQSerialPort::sharedNQSerialPort();
    // The store keeps maxploop + 2000 entries: grow before writing past it.
    if (count > maxploop.load() || store.bufferEntries(1) < count + 2000L)
        store.initMalloc(count);
    // CH1 sits one place later than CH2, so its last write lands on index count, inside the spare
    // entries; index 0 is not written here.
    for (int i = 0; i < count; ++i) store.putIntToBuffer(1, i + 1, data.ch1[static_cast<size_t>(i)]);
    for (int i = 0; i < count; ++i) store.putIntToBuffer(2, i, data.ch2[static_cast<size_t>(i)]);
    maxploop = count;
    setRecordedEnd(count);
    return count;
}

std::string checkOldVELMFileSize(unsigned long long size) {
    if (size < static_cast<unsigned long long>(kOldVELMHeader) + 2)
        return "The file is too short for an old data file (" + std::to_string(size) +
               " bytes; a 4096-byte header and at least one sample per channel are needed).";
    if (size > static_cast<unsigned long long>(kOldVELMMaxBytes))
        return "The file is too large for an old data file (" + std::to_string(size) + " bytes; at most " +
               std::to_string(kOldVELMMaxBytes) + ").";
    const unsigned long long n = (size - kOldVELMHeader) / 2;
    // A negative limit is raised to 0 first, since the unsigned cast would turn it into a huge
    // one.
    if (n > static_cast<unsigned long long>(std::max(0, MAXbuffer.load())))
        return "The file holds " + std::to_string(n) + " samples per channel, more than the store's limit of " +
               std::to_string(MAXbuffer.load()) + ".";
    return {};
}

int openOldFileToBuffer(const std::string& path, bool repairDropouts, std::string* error) {
    std::printf(repairDropouts ? "openOldVELMFileToBuffer\n" : "openOldFileToBuffer\n");
    auto refuse = [&](const std::string& why) {
        std::printf("%s\n", why.c_str());
        if (error) *error = why;
        return 0;
    };
    // A device or pipe would block or never end: regular files only.
    std::string why;
    const int fd = platform::foundation::openRegularFile(path, &why);
    if (fd < 0) {
        std::printf("Failed to open openOldFileToBuffer 'dat, data'.\n");
        if (error) *error = why;
        return 0;
    }
    std::printf("open openOldFileToBuffer 'dat, data'.\n");
    // The size decides before any allocation.
    struct stat st {};
    // The size is taken from the open descriptor, so it belongs to the very file that is read
    // below.
    if (fstat(fd, &st) != 0) {
        ::close(fd);
        return refuse("Cannot read " + path + ".");
    }
    if (auto why = checkOldVELMFileSize(static_cast<unsigned long long>(st.st_size)); !why.empty()) {
        ::close(fd);
        return refuse(path + ": " + why);
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
    const bool whole = platform::foundation::readFully(fd, bytes.data(), bytes.size());
    ::close(fd);
    if (!whole) return refuse(path + ": the file changed while it was read.");
    std::printf("open openOldFileToBuffer 'dat, data'%d\n", static_cast<int>(bytes.size()));
    // MAXbuffer is read again while storing, so 0 is still possible after the size check.
    const int n = storeOldVELMData(decodeOldVELMBytes(bytes.data(), bytes.size(), repairDropouts));
    if (n == 0) return refuse(path + ": no sample could be stored.");
    return n;
}

int openOldVELMFileAtPath(const std::string& path) { return openOldFileToBuffer(path, true, nullptr); }

} // namespace studio
