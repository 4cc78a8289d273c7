// The old two-channel data file: a 4096-byte header, then N channel-1 bytes,
// then N channel-2 bytes, each in the byte-mirror format (bit-reversed byte
// times 4 minus 512). Read from disk, from an HTTP download and from an HTTP
// body held in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace studio {

inline constexpr int kOldVELMHeader = 4096;
// Bytes a reader takes at most (the size of the HTTP staging table): at most
// 536,192 samples per channel.
inline constexpr int kOldVELMMaxBytes = 1076480;

struct OldVELMData {
    int samples = 0;            // N; 0 when the data holds no sample
    std::vector<int32_t> ch1;   // N values, stored at samples 1..N
    std::vector<int32_t> ch2;   // N values, stored at samples 0..N-1
};

// Decodes file bytes (only the first kOldVELMMaxBytes count). With
// repairDropouts a raw 0 takes the mean of its raw neighbours in the file,
// and at a channel's ends the value last stored into that channel (BrainN0,
// BrainN1, which this updates); without it a 0 decodes to -512.
OldVELMData decodeOldVELMBytes(const uint8_t* bytes, size_t n, bool repairDropouts);

// Puts decoded data into CH1 and CH2 of the sample store: the store grows
// first when N exceeds its length, and maxploop becomes N. Data without
// samples, or with more than MAXbuffer, leaves the store as it was. Returns N
// (0 when nothing was stored).
int storeOldVELMData(const OldVELMData& data);

// Reads the file at path with dropout repair and stores it; 0 when the file
// cannot be opened or is refused (see openOldFileToBuffer).
int openOldVELMFileAtPath(const std::string& path);

// Why a file was refused; empty when none was.
std::string checkOldVELMFileSize(unsigned long long size);

// Reads an old data file from disk and stores it: the plain reader (the media
// browser's file) or, with repairDropouts, the dropout-repairing one. The
// file's size is checked before anything is read or allocated: under 4098
// bytes (no sample), over kOldVELMMaxBytes, or more samples than MAXbuffer is
// refused with a message in *error, and the store stays as it was. Returns N,
// or 0 when the file cannot be opened or is refused.
int openOldFileToBuffer(const std::string& path, bool repairDropouts = false, std::string* error = nullptr);

} // namespace studio
