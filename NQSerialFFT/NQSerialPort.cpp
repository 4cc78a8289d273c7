// The sample store of NQSerialPort and the process-wide acquisition state.
#include "NQSerialFFT/NQSerialPort.h"

#include "platform/appkit/Alert.h"
#include "platform/appkit/MainThread.h"

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace studio {

std::atomic<int> SampleSpeed{120};
std::atomic<int> ploop{0};
std::atomic<int> ploopStart{0};
// Loop length in samples, set by initMalloc and by a whole load in putDataToBuffer. It is stored
// apart from the vectors, so code that indexes them also checks their size.
std::atomic<int> maxploop{432000};
// Upper limit for a whole load and for setRecordedEnd, 16 times the default loop length.
std::atomic<int> MAXbuffer{6912000};
std::atomic<int> ploopRecorded{0};
std::atomic<bool> backupsMayShrink{true};
std::atomic<int> setPauseX{0};
std::atomic<int> setRecModeX{1};
std::atomic<int> setLoopModeX{0};

std::atomic<int> SelectDevice{DevicePacket};
std::atomic<int> DeviceConfig{1};
std::atomic<int> oldBluetooth{0};
// -1 means no descriptor. The reader's wait watches a port only if its open flag is set and its
// descriptor is not negative.
std::atomic<int> fileDescriptor{-1}, fileDescriptor2{-1}, fileDescriptor3{-1}, fileDescriptor4{-1};
std::atomic<int> openPort{0}, openPort2{0}, openPort3{0}, openPort4{0};
std::atomic<int> fileDescriptorBAK{-1};
std::atomic<int> setNoPortAccess{0};
std::atomic<int> PortONActionX{0};
std::atomic<int> onSerialByManualy{0};
std::atomic<int> offSerialByManualy{0};
std::atomic<int> modemN{0};
std::atomic<float> FilterHCRatioX{0.3333f};
struct termios gOriginalTTYAttrs;

// The stored end may exceed the loop, since setRecordedEnd allows up to MAXbuffer: 500000 with a
// loop of 432000 reads as 432000. The inner max keeps the clamp bounds in order.
long recordedEnd() { return std::clamp<long>(ploopRecorded.load(), 0, std::max(0, maxploop.load())); }

// Playback ends with the recording if that lies beyond the start, otherwise with the whole loop:
// start 1000 and recorded 1000 give maxploop.
long playEnd()
{
    const long recorded = recordedEnd();
    return recorded > ploopStart.load() ? recorded : maxploop.load();
}

// Only ever raises the end. A failed exchange reloads seen, so the loop also finishes when another
// thread has stored a higher value; with 500 stored, a call with 400 changes nothing.
void noteRecordedTo(long end)
{
    const int e = static_cast<int>(std::clamp<long>(end, 0, std::max(0, maxploop.load())));
    int seen = ploopRecorded.load();
    while (seen < e && !ploopRecorded.compare_exchange_weak(seen, e)) {
    }
}

// Unlike noteRecordedTo this can also lower the end.
void setRecordedEnd(long end) { ploopRecorded = static_cast<int>(std::clamp<long>(end, 0, MAXbuffer.load())); }

uint8_t bufferBluetooth[kRawTextSize];
std::atomic<int> bufferBluetoothPoint{0};
std::atomic<int> packetListSizeBluetooth{0};
std::atomic<int> k{0};
std::atomic<int> onBuffer{0};

std::mutex bufferInputMutex;
uint8_t bufferInputX[kRawTextSize];
int bufferInputSizeXN = 0;
int bufferInputPointXN = 0;
uint8_t bufferInputZ[kRawTextSize];
int bufferInputZN = 0;
engine::RawTextStream rawDeviceText;

// bufferInputX keeps just the newest chunk, while rawDeviceText gets each chunk appended. The
// count is clamped first, so bytes beyond kRawTextSize reach neither.
void postRawDeviceText(const uint8_t* bytes, int n)
{
    n = std::clamp(n, 0, kRawTextSize);
    std::memcpy(bufferInputX, bytes, static_cast<size_t>(n));
    bufferInputSizeXN = n;
    rawDeviceText.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
}

std::mutex uploadMirrorMutex;
uint8_t bufferLX[1000];
uint8_t bufferRX[1000];
std::atomic<int> UploadStartZ{0};
std::atomic<int> ploopRockNet{0};
std::atomic<int> ploopRock{0};

namespace {

// Entries kept beyond the loop length, so that an index clamped to maxploop itself still has a
// slot.
constexpr long kSpare = 2000;

// Clamp an index to 0..maxploop.
inline long clampIndex(long index, long max)
{
    if (index < 0)
        return 0;
    // Gives max, not max - 1: with a loop of 432000, index 500000 becomes 432000, the first spare
    // entry. A write past the end therefore does not overwrite the last sample.
    if (index >= max)
        return max;
    return index;
}

// The cast turns a negative number into a huge one, so a single comparison rejects both -1 and 5.
inline bool validBuffer(int buffer) { return static_cast<unsigned>(buffer) <= 4u; }

// The sample at index (clamped to the loop length) of one buffer of a store,
// or null when the buffer number or the index is outside it.
template <typename Buffers>
inline auto sampleSlot(Buffers& buffers, int buffer, long index) -> decltype(&buffers[0][0])
{
    // The caller must hold storeMutex_ for as long as it uses the pointer, because a resize moves
    // the entries. On null the readers return 0 and the writers do nothing.
    index = clampIndex(index, maxploop.load());
    if (!validBuffer(buffer))
        return nullptr;
    auto& buf = buffers[buffer];
    return static_cast<size_t>(index) < buf.size() ? &buf[index] : nullptr;
}

// Samples are read and written by several threads at once under the shared
// lock; each access is a relaxed atomic word, as cheap as a plain one.
template <typename T>
inline T loadSample(const T& x)
{
    // atomic_ref is made on a non-const object, hence the cast; the load does not modify the
    // sample.
    return std::atomic_ref<T>(const_cast<T&>(x)).load(std::memory_order_relaxed);
}
// Relaxed order only keeps a word whole. Seeing one new sample does not tell a reader that the
// samples stored before it are visible too.
template <typename T>
inline void storeSample(T& x, T v)
{
    std::atomic_ref<T>(x).store(v, std::memory_order_relaxed);
}

} // namespace

NQSerialPort& NQSerialPort::sharedNQSerialPort()
{
    // Never destroyed: worker threads, timers and transfers may still touch
    // the store while the process exits.
    static NQSerialPort* instance = new NQSerialPort;
    return *instance;
}

void NQSerialPort::modalAlert(const std::string& title, const std::string& message, const std::string& second)
{
    auto* app = QCoreApplication::instance();
    // A panel needs a widgets application; without one the text goes to the console and the second
    // button's label is dropped.
    if (!app || !app->inherits("QApplication")) {
        std::printf("%s\n%s\n", title.c_str(), message.c_str());
        std::fflush(stdout);
        return;
    }
    // Captures copies, because the panel runs after this function has returned.
    auto show = [t = QString::fromStdString(title), m = QString::fromStdString(message),
                 b = QString::fromStdString(second)] { platform::appkit::runAlertPanel(t, m, QStringLiteral("OK"), b); };
    // Queued even from the main thread: neither a reader or watchdog thread
    // nor the action that found the closed port waits for the user.
    platform::appkit::runOnMainThread(show);
}

NQSerialPort::NQSerialPort()
{
    alertHook = [](const std::string& title, const std::string& message) { modalAlert(title, message); };
    saveMessageAlertHook = [](const std::string& title, const std::string& message) {
        modalAlert(title, message, "CANCEL");
    };
    // The default only clears the first port's open flag, which ends the reader's watch on it; the
    // descriptor stays as it is.
    setoffSerialXHook = [](int off) {
        if (off)
            openPort = 0;
    };
}

// Takes the lock exclusively, since resizing moves the samples other threads reach under the
// shared lock. Samples within the new size are kept and added entries are zero; n = 0 still leaves
// the spare entries.
void NQSerialPort::initMalloc(long n)
{
    if (n < 0)
        n = 0;
    std::unique_lock lock(storeMutex_);
    for (int b = 0; b < 5; ++b) {
        recBufferP_[b].resize(static_cast<size_t>(n + kSpare));
        recBufferPch_[b].resize(static_cast<size_t>(n + kSpare));
    }
    maxploop = static_cast<int>(n);
    // The amplitude sinwaveTestPower(30) would set: 30 x 6.144 = 184.32.
    PPvolt = 184.32f;
}

// Counts the spare entries too. The smaller size is taken because a placed load can grow the
// integer vector alone.
long NQSerialPort::bufferEntries(int buffer) const
{
    if (!validBuffer(buffer))
        return 0;
    std::shared_lock lock(storeMutex_);
    return static_cast<long>(std::min(recBufferP_[buffer].size(), recBufferPch_[buffer].size()));
}

int32_t NQSerialPort::getIntFromBuffer(int buffer, long index) const
{
    std::shared_lock lock(storeMutex_);
    const int32_t* slot = sampleSlot(recBufferP_, buffer, index);
    return slot ? loadSample(*slot) : 0;
}

// The shared lock is enough for a write: it protects the size and place of the vectors, while the
// atomic store protects the value.
void NQSerialPort::putIntToBuffer(int buffer, long index, int32_t value)
{
    std::shared_lock lock(storeMutex_);
    if (int32_t* slot = sampleSlot(recBufferP_, buffer, index))
        storeSample(*slot, value);
}

uint8_t NQSerialPort::getCharFromBuffer(int buffer, long index) const
{
    std::shared_lock lock(storeMutex_);
    const uint8_t* slot = sampleSlot(recBufferPch_, buffer, index);
    return slot ? loadSample(*slot) : 0;
}

void NQSerialPort::putCharToBuffer(int buffer, long index, uint8_t value)
{
    std::shared_lock lock(storeMutex_);
    if (uint8_t* slot = sampleSlot(recBufferPch_, buffer, index))
        storeSample(*slot, value);
}

// Copies start up to but not including end in host byte order: 10 to 13 gives 12 bytes. A bad
// buffer number gives nullopt, an empty or reversed range an empty vector.
std::optional<std::vector<uint8_t>> NQSerialPort::getDataFromBuffer(int buffer, long start, long end) const
{
    std::shared_lock lock(storeMutex_);
    const long max = maxploop.load();
    end = clampIndex(end, max);
    start = clampIndex(start, max);
    if (!validBuffer(buffer))
        return std::nullopt;
    std::vector<uint8_t> out;
    const auto& buf = recBufferP_[buffer];
    if (end > start && static_cast<size_t>(end) <= buf.size()) {
        out.resize(static_cast<size_t>(end - start) * sizeof(int32_t));
        for (long i = start; i < end; ++i) {
            const int32_t v = loadSample(buf[i]);
            std::memcpy(out.data() + (i - start) * sizeof v, &v, sizeof v);
        }
    }
    return out;
}

// Refuses a range that does not fit instead of clamping it, and then leaves out untouched. out
// needs room for count values.
bool NQSerialPort::readSamples(int buffer, long start, long count, int32_t* out) const
{
    std::shared_lock lock(storeMutex_);
    if (!validBuffer(buffer) || start < 0 || count < 0 || start + count > maxploop.load())
        return false;
    const auto& buf = recBufferP_[buffer];
    if (static_cast<size_t>(start + count) > buf.size())
        return false;
    for (long i = 0; i < count; ++i)
        out[i] = loadSample(buf[start + i]);
    return true;
}

// Point 0 without swap replaces the loop and its length; any other call writes into the existing
// loop from ploopStart. Here point only picks the case and sizes the vector. Bytes after the last
// full sample are ignored: 4003 bytes hold 1000 samples.
void NQSerialPort::putDataToBuffer(int buffer, long point, std::span<const uint8_t> data, int swap)
{
    std::printf("process putDataToBuffer \n");
    std::unique_lock lock(storeMutex_);
    long max = maxploop.load();
    point = clampIndex(point, max);
    // Room from ploopStart to the end: with a loop of 1000 and a start of 900, 100 of 250 offered
    // samples are written.
    const long n = clampIndex(max - ploopStart.load(), max);
    long samples = static_cast<long>(data.size() / sizeof(int32_t));
    if (!validBuffer(buffer))
        return;

    if (point == 0 && swap == 0) {
        // Whole load: the store takes the data's length, within the cap; an
        // empty file leaves the store as it is.
        if (samples <= 0) {
            std::printf("putDataToBuffer: no samples, store kept\n");
            return;
        }
        samples = std::min<long>(samples, std::max(1, MAXbuffer.load()));
        // The buffers share one loop length, so all five must hold the new one although only one
        // receives data. They grow but do not shrink, and the others keep their old samples.
        for (int b = 0; b < 5; ++b) {
            if (static_cast<long>(recBufferP_[b].size()) < samples + kSpare)
                recBufferP_[b].resize(static_cast<size_t>(samples + kSpare));
            if (static_cast<long>(recBufferPch_[b].size()) < samples + kSpare)
                recBufferPch_[b].resize(static_cast<size_t>(samples + kSpare));
        }
        if (samples > 0)
            std::memcpy(recBufferP_[buffer].data(), data.data(), static_cast<size_t>(samples) * sizeof(int32_t));
        maxploop = static_cast<int>(samples);
        return;
    }

    // Placed load at ploopStart, never more than the room left before the end.
    auto& buf = recBufferP_[buffer];
    const long need = std::max(point + samples, max + kSpare);
    if (static_cast<long>(buf.size()) < need)
        buf.resize(static_cast<size_t>(need));
    const long m = std::min(n, samples);
    const long at = clampIndex(ploopStart.load(), max);
    for (long i = 0; i < m && at + i < static_cast<long>(buf.size()); ++i) {
        // Copied through a byte array because the input need not be aligned for 32-bit access.
        // With swap, bytes 1 2 3 4 become 4 3 2 1.
        uint8_t w[4];
        std::memcpy(w, data.data() + i * 4, 4);
        if (swap) {
            std::swap(w[0], w[3]);
            std::swap(w[1], w[2]);
        }
        std::memcpy(&buf[at + i], w, 4);
    }
}

// Clears from up to but not including to, cut to the loop and to the shorter of both vectors.
// Under the shared lock other threads keep running and may see a half-cleared range.
void NQSerialPort::clearRange(long from, long to, bool onlyBuffer0)
{
    std::shared_lock lock(storeMutex_);
    to = std::min<long>(to, maxploop.load());
    for (int b = 0; b < 5; ++b) {
        if (onlyBuffer0 && b > 0)
            break;
        auto& rec = recBufferP_[b];
        auto& mir = recBufferPch_[b];
        const long end = std::min<long>({to, static_cast<long>(rec.size()), static_cast<long>(mir.size())});
        for (long i = std::max(0L, from); i < end; ++i) {
            storeSample<int32_t>(rec[i], b == 0 ? 49 : 0);  // 49: the space bar, "no marker typed"
            storeSample<uint8_t>(mir[i], 0x20);
        }
    }
}

void NQSerialPort::recCleare()
{
    clearRange(0, maxploop.load(), false);
    setRecordedEnd(0);
}

// Keeps the samples before n and only lowers the recorded end: with n = 3000, an end of 5000
// becomes 3000 and one of 2000 stays.
void NQSerialPort::recCleareX(long n)
{
    clearRange(n, maxploop.load(), false);
    if (ploopRecorded.load() > n)
        setRecordedEnd(n);
}

// Leaves the other four buffers and the recorded end as they are.
void NQSerialPort::recCleare0() { clearRange(0, maxploop.load(), true); }

void NQSerialPort::sinwaveTest(float divisor, long offset)
{
    // Kept so that sinwaveTestPower can repeat the signal with another amplitude.
    frequencyZ = divisor;
    const float amplitude = PPvolt.load();
    const long max = maxploop.load();
    for (long i = 0; i < max; ++i) {
        // One wave takes 2 pi times divisor samples, about 63 for a divisor of 10.
        const float x = static_cast<float>(i) / divisor;
        const double y = std::trunc(std::sin(static_cast<double>(x)) * amplitude);
        const int32_t v = std::isfinite(y) ? static_cast<int32_t>(y) : 0;  // a zero divisor gives no signal
        putIntToBuffer(0, i, v);
        putIntToBuffer(1, i, v);
        // A positive offset delays buffers 2, 3 and 4 by one, two and three offsets. Nothing
        // wraps: with a loop of 1000 and offset 100, i = 950 aims at 1050 and is clamped to entry
        // 1000.
        putIntToBuffer(2, i + offset, v);
        putIntToBuffer(3, i + 2 * offset, v);
        putIntToBuffer(4, i + 3 * offset, v);
    }
    setRecordedEnd(max); // the test signal fills the whole store
}

void NQSerialPort::sinwaveTestPower(float microvolts)
{
    // 50 gives 307.2, so the truncated samples peak at 307.
    PPvolt = static_cast<float>(static_cast<double>(microvolts) * 6.144);
    sinwaveTest(frequencyZ.load(), 0);
}

} // namespace studio
