// The live web relay block: 1000 samples of CH1 and CH2 in the byte-mirror
// format plus the sender's sample position, 2200 bytes, uploaded over FTP once
// a second and fetched back over HTTP by the receiving station.
//
//   0..999     CH1 bytes, byte i is sample P - 999 + i
//   1000..1999 CH2 bytes, same samples
//   2000       line feed
//   2001 2002  "T:"
//   2003       n, the number of digits of P ("1".."9")
//   2004       ":"
//   2005..     P in decimal, then a line feed
//   ..2198     ":" filler
//   2199       NUL
//
// Also the relay's process-wide switches and status flags, shared by the FTP
// engine, the HTTP download and the Internet pane.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace studio {

inline constexpr int kWebLiveBlockSize = 2200;
inline constexpr int kWebLiveSamples = 1000;
inline constexpr int kWebLiveMinPosition = 1000;
// The short block: 240 samples of each channel, the same position field
// after them (count at 483, digits from 485). Nothing here writes one.
inline constexpr int kShortWebLiveSamples = 240;

// --- relay state ----------------------------------------------------------
// The last block read from the HTTP response; lock webLiveMutex.
extern std::mutex webLiveMutex;
extern uint8_t bufferLRX[kWebLiveBlockSize];

extern std::atomic<int> uploadPoint;    // position of the last block built
extern std::atomic<int> downloadPoint;  // position field of the last block read
extern std::atomic<int> downloadPointZ; // downloadPoint at the previous download tick
extern std::atomic<int> numberOutZ;     // position of the last block stored
extern std::atomic<int> BrainN0;        // last CH1 / CH2 value stored by the
extern std::atomic<int> BrainN1;        // relay and old-file readers (dropout fill)

// Upload and download switches and their saved copies (UploadStartZ lives
// with the upload mirror in NQSerialPort.h).
extern std::atomic<int> UploadStart;
extern std::atomic<int> DownLoadStart;
extern std::atomic<int> DownLoadStartZ;
extern std::atomic<int> uploadComplete; // the previous upload ended; start 1
extern std::atomic<int> upComplete;     // outcome of the last upload, 1 = good

// --- writer ---------------------------------------------------------------
// Turns one 2200-byte read of the carrier file into a live block for the
// sender's position p: sets ploopRockNet to p - 999 and, when p >= 1000,
// fills block from the upload mirrors, sets uploadPoint and returns true.
// Below 1000 the carrier bytes stay as they are and it returns false.
bool writeWebLiveBlock(uint8_t* block, int p);

// The bytes of a block for position p from two 1000-byte channels (for tests
// and for a carrier of its own).
void buildWebLiveBlock(uint8_t* block, const uint8_t* ch1, const uint8_t* ch2, int p);

// --- reader ---------------------------------------------------------------
enum class WebLiveError {
    None,
    Short,      // fewer than 2200 bytes
    NoMarker,   // no line feed and "T:" at 2000..2002, or no ":" at 2004
    BadCount,   // the digit count is not "1".."9"
    BadDigits,  // the position is not n decimal digits followed by a line feed
};
const char* webLiveErrorText(WebLiveError e);

struct WebLivePosition {
    WebLiveError error = WebLiveError::None;
    int position = 0;
};

// Position field of a block, checked; n is the number of bytes available.
WebLivePosition parseWebLivePosition(const uint8_t* block, size_t n);
WebLivePosition parseShortWebLivePosition(const uint8_t* block, size_t n);

enum class WebLiveStore {
    Stored,
    Ignored,  // position below 1000 or not newer than the last stored block
    Rejected, // malformed block
};

// Decodes a block and stores CH1 and CH2 into the sample store at the
// sender's positions (dropouts filled from the neighbours), then applies a
// pending live-edge request. Safe to call from several threads.
WebLiveStore storeWebLiveBlock(const uint8_t* block, size_t n, WebLiveError* error = nullptr);

// The same for a short block: stored at positions of 240 or more, the live
// edge 240 samples behind it; prints nothing.
WebLiveStore storeShortWebLiveBlock(const uint8_t* block, size_t n, WebLiveError* error = nullptr);

// The reader as the HTTP download calls it: decodes bufferLRX. Returns 1 when
// the block was stored, 0 when ignored, -1 when malformed.
int openWebLiveVELMFileToBuffer(int unused);
// bufferLRX read as a short block, with the same results.
int openWebLiveVELMFileToBufferX(int unused);

// Moves the play position two samples on while it is behind the last block stored.
void LiveBufferToRec();

// Asks the next stored block to move the play position to its live edge.
void LivePlayTimePointSetup();

} // namespace studio
