/*
 * Builds live blocks on the sending side and unpacks them into the sample store on the receiving
 * side. writeWebLiveBlock snapshots the upload mirrors, lays them out with the position and reads
 * that position back through the receiver's own parser. On the other side, the openWebLive
 * functions copy bufferLRX under webLiveMutex, then the store functions parse the copy and write
 * both channels under readerMutex. numberOutZ ties the blocks together: it holds the position of
 * the last stored block, and a block that is not newer is ignored. BrainN0 and BrainN1 carry each
 * channel's last value from one block into the next.
 */
#include "NQSerialFFT/WebLiveBlock.h"
#include "NQSerialFFT/TypeTextHere.h"

#include <cstdio>
#include <cstring>

#include "NQSerialFFT/NQSerialPort.h"
#include "engine/Decoders.h"

namespace studio {

std::mutex webLiveMutex;
uint8_t bufferLRX[kWebLiveBlockSize];

std::atomic<int> uploadPoint{0};
std::atomic<int> downloadPoint{0};
std::atomic<int> downloadPointZ{0};
std::atomic<int> numberOutZ{0};
std::atomic<int> BrainN0{0};
std::atomic<int> BrainN1{0};

std::atomic<int> UploadStart{0};
std::atomic<int> DownLoadStart{0};
std::atomic<int> DownLoadStartZ{0};
std::atomic<int> uploadComplete{1};
std::atomic<int> upComplete{0};

namespace {

constexpr int kLineFeed = 2000;
constexpr int kCount = 2003;
constexpr int kDigits = 2005;

// One reader at a time: the dropout memory and numberOutZ go together.
std::mutex readerMutex;

} // namespace

// The ':' fill must come first, because it also supplies the colons at 2002 and 2004 that the
// parser checks; the later writes overwrite only their own bytes. For p = 12345, n is 5, so byte
// 2003 holds '5', bytes 2005 to 2009 the digits and byte 2010 the line feed.
void buildWebLiveBlock(uint8_t* block, const uint8_t* ch1, const uint8_t* ch2, int p) {
    std::memcpy(block, ch1, kWebLiveSamples);
    std::memcpy(block + kWebLiveSamples, ch2, kWebLiveSamples);
    std::memset(block + kLineFeed, ':', kWebLiveBlockSize - kLineFeed);
    block[kLineFeed] = '\n';
    block[kLineFeed + 1] = 'T';
    block[kWebLiveBlockSize - 1] = '\0';
    char digits[16];
    int n = std::snprintf(digits, sizeof digits, "%d", p);
    block[kCount] = static_cast<uint8_t>('0' + n);
    std::memcpy(block + kDigits, digits, static_cast<size_t>(n));
    block[kDigits + n] = '\n';
}

bool writeWebLiveBlock(uint8_t* block, int p) {
    // Set before the range check, so it changes even when no block is built: p = 1500 gives 501,
    // the position of the block's first sample, and p = 999 gives 0 with a false return.
    ploopRockNet = p - (kWebLiveSamples - 1);
    if (p < kWebLiveMinPosition) return false;
    uint8_t ch1[kWebLiveSamples];
    uint8_t ch2[kWebLiveSamples];
    {
        // The lock covers only the two copies, so both channels come from the same state of the
        // mirrors and formatting and printing happen without holding it.
        std::lock_guard<std::mutex> lock(uploadMirrorMutex);
        std::memcpy(ch1, bufferLX, sizeof ch1);
        std::memcpy(ch2, bufferRX, sizeof ch2);
    }
    buildWebLiveBlock(block, ch1, ch2, p);
    std::printf("write Brain data\n");
    // uploadPoint takes the position as a receiver would read it from the finished bytes, not p
    // directly.
    WebLivePosition back = parseWebLivePosition(block, kWebLiveBlockSize);
    uploadPoint = back.position;
    std::printf("ploopRockNet uploadPoint : %d\n", back.position);
    return true;
}

const char* webLiveErrorText(WebLiveError e) {
    switch (e) {
    case WebLiveError::None: return "no error";
    case WebLiveError::Short: return "block shorter than 2200 bytes";
    case WebLiveError::NoMarker: return "block without its T: marker";
    case WebLiveError::BadCount: return "block with a bad digit count";
    case WebLiveError::BadDigits: return "block with a bad position field";
    }
    return "unknown";
}

namespace {

// The position field after the two channels of `samples` bytes each: line
// feed, "T:", the digit count, ":" and the digits with their line feed.
WebLivePosition parsePositionAfter(const uint8_t* block, size_t n, int samples) {
    WebLivePosition r;
    const size_t marker = 2 * static_cast<size_t>(samples);
    const size_t countAt = marker + 3, digitsAt = marker + 5;
    // Having digitsAt bytes guarantees that everything up to the ':' after the count can be read.
    // With 1000 samples the marker is at 2000 and the digits start at 2005; with 240 they are at
    // 480 and 485.
    if (block == nullptr || n < digitsAt) {
        r.error = WebLiveError::Short;
        return r;
    }
    if (block[marker] != '\n' || block[marker + 1] != 'T' || block[marker + 2] != ':' || block[countAt + 1] != ':') {
        r.error = WebLiveError::NoMarker;
        return r;
    }
    int count = engine::CharToInt10(static_cast<char>(block[countAt]));
    if (count < 1 || count > 9) {
        r.error = WebLiveError::BadCount;
        return r;
    }
    // The first length check did not cover the digits and their line feed. A short block with a
    // count of 5 needs 485 + 5 + 1 = 491 bytes.
    if (n < digitsAt + static_cast<size_t>(count) + 1) {
        r.error = WebLiveError::Short;
        return r;
    }
    // Nine digits at most, so the value fits an int.
    int value = 0;
    for (int i = 0; i < count; ++i) {
        uint8_t c = block[digitsAt + static_cast<size_t>(i)];
        if (c < '0' || c > '9') {
            r.error = WebLiveError::BadDigits;
            return r;
        }
        value = value * 10 + (c - '0');
    }
    if (block[digitsAt + static_cast<size_t>(count)] != '\n') {
        r.error = WebLiveError::BadDigits;
        return r;
    }
    // Assigned only after every check has passed, so a result with an error keeps position 0.
    r.position = value;
    return r;
}

} // namespace

WebLivePosition parseWebLivePosition(const uint8_t* block, size_t n) {
    // The whole 2200 bytes are demanded although the position field ends well before that, so a
    // partly received block is refused. The short form asks only for the bytes up to the line feed
    // after the digits.
    if (block == nullptr || n < static_cast<size_t>(kWebLiveBlockSize)) {
        WebLivePosition r;
        r.error = WebLiveError::Short;
        return r;
    }
    return parsePositionAfter(block, n, kWebLiveSamples);
}

WebLivePosition parseShortWebLivePosition(const uint8_t* block, size_t n) {
    return parsePositionAfter(block, n, kShortWebLiveSamples);
}

namespace {

// Stores one channel of a block; dropouts (raw 0) take the mean of their raw
// neighbours inside the block and the channel's last stored value at its ends.
void storeChannel(NQSerialPort& store, int buffer, const int* v, int samples, int first, std::atomic<int>& last) {
    // Carries the last value of the previous stored block into this one, for a dropout at the very
    // first sample. A dropout at the last sample repeats the sample before it.
    int previous = last.load();
    for (int i = 0; i < samples; ++i) {
        int s;
        if (v[i] != 0) {
            // Maps the raw byte to a signed value centred on 128: 128 gives 0, 1 gives -508 and
            // 255 gives 508.
            s = v[i] * 4 - 512;
        } else if (i >= 1 && i <= samples - 2) {
            // The mean is taken on raw values and scaled afterwards: neighbours 100 and 104 give
            // 102, stored as -104.
            s = ((v[i - 1] + v[i + 1]) / 2) * 4 - 512;
        } else {
            s = previous;
        }
        store.putIntToBuffer(buffer, first + i, s);
        previous = s;
    }
    last = previous;
}

// Stores the two channels of a block whose position was read: `samples`
// samples each, ending at the position, which must be at least `samples`
// and newer than the last block stored.
WebLiveStore storeChannels(const uint8_t* block, int samples, int position) {
    // Needs readerMutex held, since the test against numberOutZ and its later update must act as
    // one step. Fetching the same block twice stores it once.
    if (position < samples || position <= numberOutZ.load()) return WebLiveStore::Ignored;
    int ch1[kWebLiveSamples];
    int ch2[kWebLiveSamples];
    // Both channels are decoded in full before storing, because a dropout needs the raw value
    // after it as well as the one before.
    for (int i = 0; i < samples; ++i) {
        ch1[i] = engine::bitRev8MK(block[i]);
        ch2[i] = engine::bitRev8MK(block[samples + i]);
    }
    auto& store = NQSerialPort::sharedNQSerialPort();
    // The position names the last sample, not the first: 5000 with 1000 samples fills 4001 to
    // 5000, and noteRecordedTo then gets 5001, one past the end.
    const int first = position - (samples - 1);
    storeChannel(store, 1, ch1, samples, first, BrainN0);
    storeChannel(store, 2, ch2, samples, first, BrainN1);
    noteRecordedTo(static_cast<long>(first) + samples);
    // Advanced only after the samples are in the store, because LiveBufferToRec lets the play
    // position run up to this value.
    numberOutZ = position;

    // The exchange reads and clears the request in one step, so one stored block answers it.
    // Ignored and rejected blocks return earlier and leave it pending.
    if (store.LivePlayTimePointSetupX.exchange(0) != 0) {
        // The clock is anchored at the live edge too, or its next step
        // would put the position back where it was.
        if (ploop.load() > samples) TypeTextHere::sharedTypeTextHere().playFrom(position - samples);
    }
    return WebLiveStore::Stored;
}

int storeResult(WebLiveStore r) {
    switch (r) {
    case WebLiveStore::Stored: return 1;
    case WebLiveStore::Ignored: return 0;
    case WebLiveStore::Rejected: return -1;
    }
    return -1;
}

} // namespace

WebLiveStore storeWebLiveBlock(const uint8_t* block, size_t n, WebLiveError* error) {
    WebLivePosition pos = parseWebLivePosition(block, n);
    if (error) *error = pos.error;
    std::lock_guard<std::mutex> lock(readerMutex);
    // A malformed block sets this to 0, since its parse result carries no position.
    downloadPoint = pos.position;
    std::printf("openWebLiveVELMFileToBuffer downloadPoint %d\n", pos.position);
    if (pos.error != WebLiveError::None) {
        std::printf("openWebLiveVELMFileToBuffer: %s\n", webLiveErrorText(pos.error));
        return WebLiveStore::Rejected;
    }
    return storeChannels(block, kWebLiveSamples, pos.position);
}

WebLiveStore storeShortWebLiveBlock(const uint8_t* block, size_t n, WebLiveError* error) {
    WebLivePosition pos = parseShortWebLivePosition(block, n);
    if (error) *error = pos.error;
    std::lock_guard<std::mutex> lock(readerMutex);
    downloadPoint = pos.position;
    if (pos.error != WebLiveError::None) return WebLiveStore::Rejected;
    return storeChannels(block, kShortWebLiveSamples, pos.position);
}

int openWebLiveVELMFileToBuffer(int) {
    uint8_t block[kWebLiveBlockSize];
    {
        // Working on a copy means webLiveMutex is released before readerMutex is taken, so a
        // download can refill bufferLRX while the samples are being stored.
        std::lock_guard<std::mutex> lock(webLiveMutex);
        std::memcpy(block, bufferLRX, sizeof block);
    }
    return storeResult(storeWebLiveBlock(block, sizeof block));
}

int openWebLiveVELMFileToBufferX(int) {
    uint8_t block[kWebLiveBlockSize];
    {
        std::lock_guard<std::mutex> lock(webLiveMutex);
        std::memcpy(block, bufferLRX, sizeof block);
    }
    return storeResult(storeShortWebLiveBlock(block, sizeof block));
}

void LiveBufferToRec() {
    // Each call moves by two and stops once the play position has reached the last stored one, so
    // it can pass it by one: 4999 against 5000 becomes 5001.
    if (numberOutZ.load() > ploop.load()) ploop += 2;
}

void LivePlayTimePointSetup() {
    NQSerialPort::sharedNQSerialPort().LivePlayTimePointSetupX = 1;
}

} // namespace studio
