// NQSerialPort: reading the input ports and decoding the three device
// protocols into the sample store.
#include "NQSerialFFT/NQSerialPort.h"

#include "NQSerialFFT/StudioDecoders.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/serial/SerialPorts.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <termios.h>

namespace studio {

int16_t gAsmPhase = -1;
uint8_t gAsmData = 0;

namespace {

constexpr double GainOr = 1.0;
constexpr int kWiredReadCap = 40000;

bool startsWith(const uint8_t* s, int len, const char* two)
{
    return len >= 2 && s[0] == static_cast<uint8_t>(two[0]) && s[1] == static_cast<uint8_t>(two[1]);
}

// One poll-tick read: what the port holds now, never waiting, so the reader
// thread cannot hang on a silent device. A hung-up line is a failed read.
ssize_t readPort(int descriptor, uint8_t* into, size_t size)
{
    return platform::serial::readTimeout(descriptor, into, size, 0);
}

} // namespace

uint8_t mirrorByteOfSample(int32_t sample)
{
    const int v = static_cast<int>(std::trunc(sample * 0.25)) + 128;
    return static_cast<uint8_t>(studioBitRev8(static_cast<unsigned>(v)) & 0xffu);
}

int AssembleData(uint8_t byte, int* value, int* channel)
{
    if (byte & 0x20)
        gAsmPhase = 0;
    if (gAsmPhase < 0)
        return 0;
    const int phase = gAsmPhase;
    // A phase that would overflow its 16 bits drops synchronisation instead.
    gAsmPhase = phase < INT16_MAX ? static_cast<int16_t>(phase + 1) : static_cast<int16_t>(-1);
    if ((phase & 1) == 0) {
        gAsmData = byte & 0x0f;
        return 0;
    }
    *value = ((byte & 0x0f) << 4) | gAsmData;
    *channel = phase / 2;
    return 1;
}

// ---------------------------------------------------------------------------
// Reading.

void NQSerialPort::getFromModemNew(int descriptor, int port)
{
    if (setNoPortAccess)
        return;
    static thread_local std::vector<uint8_t> chunk(kReadLimit);
    switch (SelectDevice.load()) {
    case DevicePacket: {
        ssize_t got;
        {
            // The port may be closed by another thread (the watchdog, the
            // pane) at any moment; it hands over what was gathered under
            // this lock, so a read is either in that hand-over or after it.
            std::lock_guard gather(gatherMutex_);
            packetListSizeBluetooth = 0;
            got = readPort(descriptor, chunk.data(), kReadLimit);
            if (got < 0) {
                // What the line delivered before it failed is still recorded.
                publishGathered();
            } else if (got > 0) {
                const int at = bufferBluetoothPoint;
                const int fits = std::max(0, std::min<int>(static_cast<int>(got), kRawTextSize - at));
                std::memcpy(bufferBluetooth + at, chunk.data(), static_cast<size_t>(fits));
                bufferBluetoothPoint = at + fits;
                packetListSizeBluetooth = at + fits;
                ++k;
                lastGatheredRead_ = std::chrono::steady_clock::now();
            } else if (k > 0 && std::chrono::steady_clock::now() - lastGatheredRead_ >=
                                    std::chrono::milliseconds(quietHandOverMs.load())) {
                // The device went quiet with a part-batch gathered.
                publishGathered();
            }
            if (k >= 8)
                publishBatch();
        }
        // Outside the lock: switching the port off hands over what is gathered.
        if (got < 0 && setPauseX == 0 && setRecModeX != 0) {
            if (setoffSerialXHook)
                setoffSerialXHook(1);
            if (autoReONportHook)
                autoReONportHook(1);
        }
        break;
    }
    case DeviceOneByte:
    case DeviceNibble: {
        const ssize_t got = readPort(descriptor, chunk.data(), kReadLimit);
        if (SelectDevice == DeviceOneByte)
            printXNumberSTR(chunk.data(), static_cast<int>(got), port);
        else
            printXWiredNumberSTR(chunk.data(), static_cast<int>(got), port);
        // An adapter unplugged fails every read from now on: said, closed and
        // opened again when it is back, as the wireless unit is.
        if (got < 0 && setPauseX == 0 && setRecModeX != 0 && inputLostHook)
            inputLostHook(port, descriptor);
        break;
    }
    default:
        break;
    }
}

void NQSerialPort::publishBatch()
{
    // A batch that no decoder has taken yet (a late server thread on a
    // loaded machine) is decoded here first: the next one takes its place.
    putToData();
    {
        std::lock_guard lock(bufferInputMutex);
        const int n = std::clamp(packetListSizeBluetooth.load(), 0, kRawTextSize);
        std::memcpy(bufferInputX, bufferBluetooth, static_cast<size_t>(n));
        bufferInputSizeXN = n;
        bytesPosted += n;
        ++batchesPosted;
        onBuffer = 1;
    }
    platform::foundation::NotificationCenter::defaultCenter().postNotificationName("needUpdateDataBuffer");
    if (doSomethingSlowHook)
        doSomethingSlowHook();
    k = 0;
    bufferBluetoothPoint = 0;
}

void NQSerialPort::publishGathered()
{
    if (bufferBluetoothPoint > 0) {
        packetListSizeBluetooth = bufferBluetoothPoint.load();
        publishBatch();
    }
}

void NQSerialPort::publishPendingReads()
{
    std::lock_guard gather(gatherMutex_);
    publishGathered();
}

void NQSerialPort::getFromModem(int descriptor, int port)
{
    if (setNoPortAccess)
        return;
    std::vector<uint8_t> chunk(kReadLimit);
    switch (SelectDevice.load()) {
    case DevicePacket: {
        const ssize_t got = readPort(descriptor, chunk.data(), kReadLimit);
        if (got > 0) {
            printNumberSTR(chunk.data(), static_cast<int>(got));
            std::lock_guard lock(bufferInputMutex);
            const int at = std::clamp(bufferInputPointXN, 0, kRawTextSize);
            const int fits = std::min<int>(static_cast<int>(got), kRawTextSize - at);
            std::memcpy(bufferInputX + at, chunk.data(), static_cast<size_t>(fits));
            bufferInputPointXN = at + fits;
        }
        break;
    }
    case DeviceOneByte: {
        const ssize_t got = readPort(descriptor, chunk.data(), kReadLimit);
        printXNumberSTR(chunk.data(), static_cast<int>(got), port);
        // What one read left of the line's backlog goes too.
        ::tcflush(descriptor, TCIFLUSH);
        break;
    }
    case DeviceNibble:
        // The wired kinds record from the open on: frames the line queued
        // before it (a terminal holds seconds of them) would be counted at
        // once, ahead of the clock.
        ::tcflush(descriptor, TCIFLUSH);
        break;
    default:
        break;
    }
}

void NQSerialPort::needUpdateDataBuffer() { putToData(); }

void NQSerialPort::putToData()
{
    // Decode the published copy: the gathering buffer may already be refilling.
    // The flag is taken together with the copy, so the batch taken is the one
    // the flag was raised for. Taken and decoded under one lock: a second
    // decoder cannot take the next batch and decode it before this one.
    std::lock_guard order(handOverMutex_);
    std::vector<uint8_t> batch;
    {
        std::lock_guard lock(bufferInputMutex);
        if (onBuffer.exchange(0) == 0)
            return;
        batch.assign(bufferInputX, bufferInputX + std::clamp(bufferInputSizeXN, 0, kRawTextSize));
    }
    ++batchesDecoded;
    printNumberSTR(batch.data(), static_cast<int>(batch.size()));
}

// ---------------------------------------------------------------------------
// Device kind 0: packet/text device.

void NQSerialPort::resetDecoderCarry()
{
    std::lock_guard lock(decodeMutex_);
    carry_.clear();
    skipToLineEnd_ = false;
}

void NQSerialPort::printNumberSTR(const uint8_t* batch, int count)
{
    if (setNoPortAccess || count <= 0)
        return;
    std::lock_guard lock(decodeMutex_);
    // What is decoded is what the data-string output publishes, in the
    // order decoded: a patch fed by it stores the samples stored here.
    rawDeviceText.append(reinterpret_cast<const char*>(batch), static_cast<size_t>(count));

    // A read ends wherever the device happened to be: the unfinished line or
    // record of the last batch is the start of this one.
    std::vector<uint8_t> joined;
    const uint8_t* s = batch;
    int n = count;
    if (!carry_.empty()) {
        joined.reserve(carry_.size() + static_cast<size_t>(count));
        joined.assign(carry_.begin(), carry_.end());
        joined.insert(joined.end(), batch, batch + count);
        carry_.clear();
        s = joined.data();
        n = static_cast<int>(joined.size());
    }

    if (startsWith(s, n, "sr") && n <= 8) {
        uint8_t reply[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
        std::memcpy(reply, s, static_cast<size_t>(n));
        studioPrintHrsNumber(reply, n - 4);
        return;
    }
    if (n == 7 && startsWith(s, n, "ov")) {
        studioPrintHovNumber(s);
        return;
    }
    if (n == 7 && startsWith(s, n, "bl")) {
        studioPrintHblNumber(s);
        return;
    }

    // New firmware: lines are found by their line ends, so a stream joined
    // mid-line (after the handshake, a hang-up, a garbled byte) decodes
    // right from the next whole line of 16 bytes, its last the line end.
    // Old firmware: a record is the next 20 bytes, whatever its last one
    // holds; a line end before that ends a reply or what is left of a broken
    // record, and the next record starts after it.
    const bool byPosition = oldBluetooth != 0;
    const int R = byPosition ? 20 : 16;
    uint8_t line[21] = {};
    int i = 0;
    auto endLine = [&](int L) {
        // Only the bytes of this line count; what is left of an earlier one does not.
        std::memset(line + L, ' ', sizeof line - static_cast<size_t>(L));
        if (startsWith(line, L, "sr") && L <= 8)
            studioPrintHrsNumber(line, L - 4);
        else if (startsWith(line, L, "fr") && L <= 14)
            ;
        else if (L == 7 && startsWith(line, L, "bl"))
            studioPrintHblNumber(line);
        else if (startsWith(line, L, "ov") && L >= 8 && L <= 14)
            studioPrintHovBNumber(line, L - 4);
        else if (L == R)
            printHNumber(line);
    };
    for (int j = 0; j < n && byPosition; ++j) {
        line[i] = s[j];
        if (++i == R) {
            printHNumber(line);
            i = 0;
        } else if (s[j] == '\r') {
            endLine(i);
            i = 0;
        }
    }
    for (int j = 0; j < n && !byPosition; ++j) {
        if (skipToLineEnd_) {
            // An overlong line is no record; whatever follows up to its line
            // end belongs to it.
            skipToLineEnd_ = s[j] != '\r';
            continue;
        }
        line[i] = s[j];
        if (s[j] == '\r') {
            endLine(i + 1);
            i = 0;
        } else if (++i >= R) {
            i = 0;
            skipToLineEnd_ = true;
        }
    }
    // Fewer than R bytes without a line end: the start of the next batch's line.
    if (i > 0)
        carry_.assign(line, line + i);
}

void NQSerialPort::printHNumber(const uint8_t* r)
{
    const long at = ploop;
    const int config = DeviceConfig;
    auto field = [&](int offset) { return studioReternHusb(r[offset], r[offset + 1], r[offset + 2]); };
    if (!oldBluetooth) {
        putIntToBuffer(1, at, field(0));
        putIntToBuffer(2, at, field(4));
        if (config == 2 || config == 3)
            putIntToBuffer(3, at, field(8));
        if (config == 3)
            putIntToBuffer(4, at, field(12));
    } else {
        putIntToBuffer(0, at, field(0));
        putIntToBuffer(1, at, field(4));
        putIntToBuffer(2, at, field(8));
        if (config == 2 || config == 3)
            putIntToBuffer(3, at, field(12));
        if (config == 3)
            putIntToBuffer(4, at, field(16));
    }
    for (int b = 1; b <= 4; ++b)
        putCharToBuffer(b, at, mirrorByteOfSample(getIntFromBuffer(b, at)));

    int next = static_cast<int>(at) + 1;
    const int max = maxploop;
    if (next >= max) {
        if (setLoopModeX) {
            next = ploopStart;
        } else {
            next = max;
            setPauseX = 1;
        }
    }
    ploop = next;
    refreshUploadMirror(1);
}

void NQSerialPort::refreshUploadMirror(long needed)
{
    if (!UploadStartZ)
        return;
    const long base = ploopRockNet;
    if (base <= 0 || base + needed >= maxploop)
        return;
    std::lock_guard lock(uploadMirrorMutex);
    for (long i = 0; i < 1000; ++i) {
        bufferLX[i] = mirrorByteOfSample(getIntFromBuffer(1, base + i));
        bufferRX[i] = mirrorByteOfSample(getIntFromBuffer(2, base + i));
    }
}

// ---------------------------------------------------------------------------
// Device kind 1: one byte per sample, one channel per port.

void NQSerialPort::printXNumberSTR(const uint8_t* b, int n, int port)
{
    if (setNoPortAccess || n <= 0)
        return;
    std::vector<int> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[i] = static_cast<int>(std::trunc((static_cast<int>(studioBitRev8(b[i])) - 128) * GainOr));
    printHXNumber(v.data(), n, port);
    printHXNumberEX(b, n, port);
}

namespace {

// The positions a one-byte read of port 1 filled, starting at ploopRock: they
// follow the write side's end rule, so ports 2..4 land beside port 1 also
// across a loop wrap. Returns -1 past the end of a full store.
long oneByteStep(long at)
{
    const long max = maxploop;
    if (at + 1 < max)
        return at + 1;
    return setLoopModeX ? ploopStart.load() : -1;
}

} // namespace

bool NQSerialPort::advanceOneByteWrite()
{
    const int next = ploop + 1;
    const int max = maxploop;
    if (next < max) {
        ploop = next;
        return true;
    }
    if (setLoopModeX) {
        ploop = ploopStart.load();
        return true;
    }
    setPauseX = 1;
    ploop = max - 1;
    return false;
}

long NQSerialPort::placeLaterPortRead(int port, long n)
{
    auto& next = laterNext_[port];
    auto& lead = laterLead_[port];
    // A write position moved by anything but port 1's reads (a new
    // recording, a loop restart) leaves no port in step with it.
    if (port1End_ >= 0 && port1End_ != ploop.load()) {
        forgetLaterPlaces();
        ploopRock = ploop.load();  // port 1's latest read was of another recording
    }
    const long bound = laterPortBound();
    if (next < 0 || lead < -bound || lead > bound) {
        // Not yet in step, or so far out of it (a device that stopped, or
        // port 1 silent) that it starts again beside port 1's latest read.
        next = ploopRock;
        lead = -port1LastCount_;
    }
    const long start = next;
    long at = start;
    for (long i = 0; i < n && at >= 0; ++i, ++lead)
        at = oneByteStep(at);
    next = at;
    return start;
}

void NQSerialPort::forgetLaterPlace(int port)
{
    laterNext_[port] = -1;
}

void NQSerialPort::forgetLaterPlaces()
{
    for (auto& next : laterNext_)
        next = -1;
    port1End_ = -1;
    port1LastCount_ = 0;
}

long NQSerialPort::laterPortBound() const
{
    return std::max(1, SampleSpeed.load());
}

long NQSerialPort::laterPortHoldBack(int port) const
{
    // Port 1's latest read waits for a port not yet in step: it is placed
    // beside that read.
    const long lead = laterLead_[port];
    if (laterNext_[port] < 0 || lead < -laterPortBound())
        return port1LastCount_;
    return std::max(0L, -lead);
}

void NQSerialPort::printHXNumber(const int* v, int n, int port)
{
    const int config = DeviceConfig;
    if (port == 1) {
        if (port1End_ >= 0 && port1End_ != ploop.load())
            forgetLaterPlaces();
        ploopRock = ploop.load();
        readStart_[1] = ploopRock;
        long advanced = 0;
        for (int i = 0; i < n; ++i) {
            putIntToBuffer(1, ploop, v[i] * 4);
            // A full store keeps its last sample rather than overwriting it.
            if (!advanceOneByteWrite())
                break;
            ++advanced;
        }
        for (int p = 2; p <= 4; ++p) {
            // Positions a later port already wrote keep its mirror byte.
            port1Spares_[p] = laterNext_[p] >= 0 ? std::max(0L, laterLead_[p]) : 0;
            laterLead_[p] -= advanced;
        }
        port1LastCount_ = advanced;
        port1End_ = ploop.load();
    } else if (port >= 2 && port <= 4) {
        // Each later port continues where its last sample went, in step with
        // port 1's samples: reads of other sizes or in other ticks than port
        // 1's neither overwrite its samples nor leave gaps among them.
        const long start = placeLaterPortRead(port, n);
        readStart_[port] = start;
        if ((port == 2) || (port == 3 && (config == 2 || config == 3)) || (port == 4 && config == 3)) {
            long at = start;
            for (int i = 0; i < n && at >= 0; ++i) {
                putIntToBuffer(port, at, v[i] * 4);
                at = oneByteStep(at);
            }
        }
    }
    refreshUploadMirror(n);
}

void NQSerialPort::printHXNumberEX(const uint8_t* b, int n, int port)
{
    if (port < 1 || port > 4)
        return;
    long at = readStart_[port];
    for (int i = 0; i < n && at >= 0; ++i) {
        for (int m = 4; m > port; --m)
            if (port != 1 || i >= port1Spares_[m])
                putCharToBuffer(m, at, 0);
        putCharToBuffer(port, at, b[i]);
        at = oneByteStep(at);
    }
}

// ---------------------------------------------------------------------------
// Device kind 2: nibble frames.

void NQSerialPort::printXWiredNumberSTR(const uint8_t* b, int n, int /*port*/)
{
    if (n <= 0)
        return;
    const int count = std::min(n, kReadLimit);
    std::vector<uint8_t> copy(b, b + count);
    getDtoBuffer(copy.data(), count);
}

int NQSerialPort::getDtoBuffer(const uint8_t* b, int n)
{
    n = std::min(n, kWiredReadCap);
    int j = 0;
    int value = 0;
    int channel = 0;
    while (j < n) {
        bool found = false;
        while (j < n) {
            if (AssembleData(b[j++], &value, &channel))
                continue;  // completed on the first byte of a pair: out of step
            if (j >= n)
                break;
            if (AssembleData(b[j++], &value, &channel) && channel == 0) {
                lastCH1_ = value;
                found = true;
                break;
            }
        }
        if (!found)
            return 0;
        if (j < n && !AssembleData(b[j++], &value, &channel) && j < n) {
            if (AssembleData(b[j++], &value, &channel) && channel == 1)
                lastCH2_ = value;
        }
        const long at = ploop;
        putIntToBuffer(2, at, static_cast<int32_t>(studioBitRev8(static_cast<unsigned>(lastCH2_))) * 4 - 512);
        putIntToBuffer(1, at, static_cast<int32_t>(studioBitRev8(static_cast<unsigned>(lastCH1_))) * 4 - 512);
        // A full store keeps its last sample rather than overwriting it.
        if (!advanceOneByteWrite())
            return 0;
        j += 5;
    }
    return 0;
}

} // namespace studio
