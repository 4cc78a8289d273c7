/*
 * Turns bytes from up to four serial ports, or text handed over by a patch, into samples of the
 * engine store. A port chosen by name is opened with its handshake; from then on each timer tick
 * reads ports 1 to 4 in order through one read-and-decode step. Kind 0 input is gathered into
 * batches of eight reads and split into records, while kind 1 input becomes one sample per byte at
 * once. Both paths move the shared write position ploop, and kind 1 needs port 1 decoded before
 * the others. A failed read closes its port and clears its state.
 */
#include "engine/DeviceInput.h"

#include "engine/ChannelAnalysis.h"
#include "engine/Decoders.h"
#include "platform/serial/SerialPorts.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#ifdef VELM4_ENGINE_QT
#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>
#endif

namespace engine {

int SelectDevice = 0;
int DeviceConfig = 1;
int oldBluetooth = 0;
int setNoPortAccess = 0;
int openPort = 0, openPort2 = 0, openPort3 = 0, openPort4 = 0;
int fileDescriptor = -1, fileDescriptor2 = -1, fileDescriptor3 = -1, fileDescriptor4 = -1;
int fileDescriptorBAK = -1;
char bsdPathX[1024];
char strAllport[kMaxListedPorts][6];
int setBvelmPNumber = 0, setVelm1PNumber = 0, setVelm2PNumber = 0;
int modemN = 0;

char bufferBluetooth[kInputBufferBytes];
int bufferBluetoothPoint = 0;
int packetListSizeBluetooth = 0;
int k = 0;

std::mutex bufferInputMutex;
char bufferInputX[kInputBufferBytes];
std::atomic<int> bufferInputSizeXN{0};
char bufferInputZ[kInputBufferBytes];
std::atomic<int> bufferInputZN{0};
RawTextStream rawDeviceText;

int localCount = 0;
int ploopRock = 0;
TableHandle bitrev;
double GainOr = 1.0;

namespace {

constexpr int kReadLimit = kInputBufferBytes - 1;
constexpr int kHandshakeFirstByteMs = 3000; // a silent device must not block for ever
constexpr int kHandshakeInterByteMs = 1000; // the line's own inter-byte timeout
// A device that streams without line ends (another kind) holds a reply no
// longer once it has begun.
constexpr int kHandshakeReplyMs = 1000;

// One copy serves all ports: each successful open overwrites it, and CloseSerialPort passes it on
// for whichever descriptor is closed.
struct termios gOriginalTTYAttrs;
bool haveOriginalAttrs = false;
char readBuffer[kInputBufferBytes];
int oneByteValues[kInputBufferBytes];

void printErrno(const char* format, int e)
{
    std::printf(format, std::strerror(e), e);
}

int* openFlagOf(int port)
{
    switch (port) {
    case 1: return &openPort;
    case 2: return &openPort2;
    case 3: return &openPort3;
    case 4: return &openPort4;
    default: return nullptr;
    }
}

int* descriptorOf(int port)
{
    switch (port) {
    case 1: return &fileDescriptor;
    case 2: return &fileDescriptor2;
    case 3: return &fileDescriptor3;
    case 4: return &fileDescriptor4;
    default: return nullptr;
    }
}

// Closes a descriptor after a failed read and marks its port closed, so no
// later poll or command reaches a descriptor number the system may reuse.
void dropPort(int descriptor, int port)
{
    mainCloseSerial(descriptor);
    // Port 0, used for the reads made while a port is being opened, has no flag or descriptor
    // variable, so only the close and the command port apply to it.
    if (int* flag = openFlagOf(port))
        *flag = 0;
    if (int* fd = descriptorOf(port); fd && *fd == descriptor)
        *fd = -1;
    if (fileDescriptorBAK == descriptor)
        fileDescriptorBAK = -1;
}

// The index maxploop itself is allowed because printHNumber advances before it stores. The last
// test holds the index inside the arrays whatever maxploop is.
bool storable(int index)
{
    return index >= 0 && index <= maxploop && index < kStoreEntries;
}

// The write position is kept inside the ring even if a caller moved it.
void keepPloopInRing()
{
    if (ploop < 0 || ploop >= maxploop)
        ploop = ploopStart;
}

// Divides by the same 4 that printHXNumber multiplies by, then moves zero to 128: a sample of 40
// gives 10 and then 138 before the bit step.
uint8_t mirrorByte(int32_t value)
{
    int v = static_cast<int>(std::trunc(value * 0.25)) + 128;
    return static_cast<uint8_t>(bitRevRev8MK(v) & 0xFF);
}

// The table is empty until initbitrevAndFFT has run, hence the fallback. Bit order is turned
// round, so byte 1 gives 128, which printXNumberSTR takes as sample 0.
int reversedByte(unsigned char b)
{
    const TableHandle table = bitrev;
    if (table && table->size() > b)
        return (*table)[b];
    return bitRev8MK(b);
}

// One read and decode; false when the read failed and the port was closed.
bool readAndDecode(int descriptor, int port)
{
    // A skipped read counts as success, because false tells SerialOpenPort that the descriptor has
    // already been closed.
    if (setNoPortAccess)
        return true;
    if (SelectDevice != 0 && SelectDevice != 1)
        return true;
    ssize_t n = platform::serial::readTimeout(descriptor, readBuffer, kReadLimit, 0);
    if (n < 0) {
        // Printed before dropPort, since closing the descriptor may change errno.
        printErrno("Error reading from modem - %s(%d).\n", errno);
        dropPort(descriptor, port);
        return false;
    }
    if (n == 0)
        return true; // nothing waiting: not a read of the batch
    // Kind 1 is decoded read by read: the other ports of a tick write at the position where port
    // 1's read of that tick began.
    if (SelectDevice == 1) {
        printXNumberSTR(reinterpret_cast<unsigned char*>(readBuffer), static_cast<int>(n), port);
        return true;
    }
    packetListSizeBluetooth = 0;
    // Once the buffer is full, take is 0 and the bytes are dropped, but the read still counts
    // towards k, so the batch ends and the buffer empties.
    int room = kInputBufferBytes - bufferBluetoothPoint;
    int take = std::min<int>(room, static_cast<int>(n)); // the rest is dropped
    if (take > 0) {
        std::memcpy(bufferBluetooth + bufferBluetoothPoint, readBuffer, static_cast<size_t>(take));
        bufferBluetoothPoint += take;
    }
    packetListSizeBluetooth = bufferBluetoothPoint;
    ++k;
    // The eighth read that brought bytes completes the batch. The lock covers only the copy shared
    // with the patches; decoding then works on bufferBluetooth without holding it.
    if (k >= 8) {
        {
            std::lock_guard<std::mutex> lock(bufferInputMutex);
            std::memcpy(bufferInputX, bufferBluetooth, static_cast<size_t>(packetListSizeBluetooth));
            bufferInputSizeXN = packetListSizeBluetooth;
        }
        rawDeviceText.append(bufferBluetooth, static_cast<size_t>(packetListSizeBluetooth));
        printNumberSTR(bufferBluetooth, packetListSizeBluetooth);
        bufferBluetoothPoint = 0;
        k = 0;
    }
    return true;
}

bool startsWith(const char* s, int n, char a, char b)
{
    return n >= 2 && s[0] == a && s[1] == b;
}

// One ended line of the splitter: L counts a carriage return (or, for a line
// cut by the end of the input, one more than the bytes stored).
void decodeLine(const char* line, int stored, int L, int R)
{
    // With R at 16, fifteen bytes and a carriage return give L = 16, a record. Fifteen bytes cut
    // by the end of the input also give 16 and pass, as printHNumber reads no further than index
    // 14. Sixteen bytes without a line end arrive with L = 17 and match no case.
    if (startsWith(line, stored, 's', 'r') && L <= 8)
        printHrsNumber(line, L - 4);
    else if (L == 7 && startsWith(line, stored, 'b', 'l'))
        printHblNumber(line, DecoderEdition::Engine);
    else if (startsWith(line, stored, 'o', 'v') && L >= 8 && L <= 14)
        return;
    else if (L == R && stored >= R - 1)
        printHNumber(line);
}

#ifdef VELM4_ENGINE_QT
QTimer* pollTimer = nullptr;
#endif

} // namespace

std::string bufferInputText()
{
    // Size and bytes are read under one lock, so they belong to the same batch.
    std::lock_guard<std::mutex> lock(bufferInputMutex);
    int n = std::clamp(bufferInputSizeXN.load(), 0, kInputBufferBytes);
    return std::string(bufferInputX, static_cast<size_t>(n));
}

bool putDataInputText(const char* text, size_t length)
{
    std::lock_guard<std::mutex> lock(bufferInputMutex);
    if (bufferInputZN != 0)
        return false;
    if (length < static_cast<size_t>(kInputBufferBytes) && text)
        std::memcpy(bufferInputZ, text, length);
    // Capped so that a huge length cannot turn negative or small when narrowed; it must stay at or
    // above the buffer size for getFromDataInput to drop it. A length of 0 leaves nothing pending.
    bufferInputZN = static_cast<int>(std::min<size_t>(length, INT_MAX));
    return true;
}

// ---- polling ----------------------------------------------------------------

void startmainloop()
{
#ifdef VELM4_ENGINE_QT
    if (pollTimer)
        return;
    pollTimer = new QTimer;
    pollTimer->setInterval(5);
    QObject::connect(pollTimer, &QTimer::timeout, [] { getDataEventLoopTimer(); });
    QCoreApplication* app = QCoreApplication::instance();
    // A QTimer must be started from the thread it lives in. After the move the start is therefore
    // queued to the application's thread, where it runs once that event loop gets to it.
    if (app && app->thread() != QThread::currentThread()) {
        pollTimer->moveToThread(app->thread());
        QTimer* t = pollTimer;
        QMetaObject::invokeMethod(t, [t] { t->start(); }, Qt::QueuedConnection);
    } else {
        pollTimer->start();
    }
#endif
}

void stopmainloop()
{
#ifdef VELM4_ENGINE_QT
    if (!pollTimer)
        return;
    QTimer* t = pollTimer;
    // Cleared first, so a later startmainloop creates a fresh timer.
    pollTimer = nullptr;
    // The timer is deleted in its own thread. The blocking call returns only after the deletion,
    // so no tick can follow; used from the same thread it would deadlock, hence the direct delete.
    if (t->thread() == QThread::currentThread())
        delete t;
    else
        QMetaObject::invokeMethod(t, [t] { delete t; }, Qt::BlockingQueuedConnection);
#endif
}

void getDataEventLoopTimer()
{
    // Port 1 gates the whole poll: while it is closed, ports 2 to 4 are not read either.
    if (openPort)
        getFromPort();
}

void getFromPort()
{
    const int p0 = ploop;
    // Ascending order matters for kind 1: port 1 sets ploopRock and zeroes the samples of channels
    // 2 to 4, which the later ports then fill in.
    for (int port = 1; port <= 4; ++port) {
        int fd = *descriptorOf(port);
        if (*openFlagOf(port) && fd >= 0)
            getFromModem(fd, port);
    }
    if (ploop >= maxploop)
        ploop = ploopStart;
    // While paused, input is still read and decoded, but the write position goes back, so the next
    // tick overwrites the same samples.
    if (setPauseX)
        ploop = p0;
}

void getFromModem(int descriptor, int port)
{
    // The result can be ignored: after a failure the port's flag and descriptor are already
    // cleared, and the next tick passes it over.
    readAndDecode(descriptor, port);
}

// The text is copied under the lock and decoded after it is released, so a patch handing over text
// does not wait for the decoder. Texts of a single byte, and any text while kind 1 is selected,
// are discarded.
void getFromDataInput()
{
    std::string text;
    {
        std::lock_guard<std::mutex> lock(bufferInputMutex);
        const int n = bufferInputZN;
        if (SelectDevice == 0 && n > 1 && n < kInputBufferBytes)
            text.assign(bufferInputZ, static_cast<size_t>(n));
        // Consumed in every case, so the patch can hand over the next text.
        bufferInputZN = 0;
    }
    if (!text.empty())
        printNumberSTR(text.data(), static_cast<int>(text.size()));
}

// ---- ports ----------------------------------------------------------------

int SerialGetPort(int n, char path[1024])
{
    // Every lookup has this side effect: the tables are rebuilt and, through fftinit, the
    // averaging counts and rows are cleared.
    initbitrevAndFFT();
    std::string found;
    modemN = platform::serial::findCalloutDevice(n, 1024, found);
    std::memset(path, 0, 1024);
    std::memcpy(path, found.data(), found.size());
    return modemN;
}

void setGetINPort()
{
    // Entries of an earlier, longer listing must not be chosen again.
    std::memset(strAllport, 0, sizeof strAllport);
    // The result serves as the number of devices to list; the loop then looks up each one, storing
    // 16 at most.
    const int n = SerialGetPort(100, bsdPathX);
    for (int i = 1; i <= n && i <= kMaxListedPorts; ++i) {
        // A failed lookup leaves its slot empty instead of closing the gap, so slot i - 1 still
        // stands for device i.
        if (SerialGetPort(i, bsdPathX) != i)
            continue;
        const std::string name = platform::serial::portName(bsdPathX);
        std::strncpy(strAllport[i - 1], name.c_str(), 5);
        strAllport[i - 1][5] = 0;
    }
}

void setAutoPortON()
{
    static const char* const adapters[] = {"USA19", "USA28", "USA49", "KeySe", "usbse"};
    auto isAdapter = [](const char* entry) {
        for (const char* a : adapters)
            if (strComp(entry, a))
                return true;
        return false;
    };
    setGetINPort();
    // The first entry that matches decides the device kind and ends the search. A port that is
    // already open is not opened again.
    for (int i = 0; i < kMaxChosenPorts; ++i) {
        const char* entry = strAllport[i];
        const bool pilax = strComp(entry, "Pilax");
        if (pilax || strComp(entry, "Wendr")) {
            SelectDevice = 0;
            DeviceConfig = 1;
            oldBluetooth = pilax ? 1 : 0;
            setBvelmPNumber = i;
            std::printf("port %d : %s\n", i, entry);
            if (openPort == 0)
                setonSerialX();
            break;
        }
        if (isAdapter(entry)) {
            SelectDevice = 1;
            // 0 stands while only one adapter is known; finding a second one further down the list
            // changes it to 1, which is what lets port 2 be opened below.
            DeviceConfig = 0;
            oldBluetooth = 0;
            setVelm1PNumber = i;
            std::printf("port %d : %s\n", i, entry);
            for (int j = i + 1; j < kMaxChosenPorts; ++j) {
                if (isAdapter(strAllport[j])) {
                    DeviceConfig = 1;
                    setVelm2PNumber = j;
                    std::printf("port %d : %s\n", j, strAllport[j]);
                    break;
                }
            }
            if (openPort == 0)
                setonSerialX();
            if (SelectDevice == 1 && DeviceConfig == 1 && openPort2 == 0)
                setonSerial2X();
            break;
        }
    }
    setMaxTimeAction(4);
}

namespace {
// Looks up the n-th device; false when it is gone, so another device is never
// opened in its place.
bool lookUp(int n)
{
    if (SerialGetPort(n, bsdPathX) == n)
        return true;
    std::printf("No modem port found.\n");
    return false;
}
} // namespace

void setonSerialX()
{
    bool found = true;
    if (SelectDevice == 0)
        found = lookUp(setBvelmPNumber + 1);
    else if (SelectDevice == 1)
        found = lookUp(setVelm1PNumber + 1);
    fileDescriptor = found ? SerialOpenPort(bsdPathX) : -1;
    std::printf("%d\n", fileDescriptor);
    openPort = fileDescriptor != -1 ? 1 : 0;
}

void setonSerial2X()
{
    bool found = true;
    if (SelectDevice == 1)
        found = lookUp(setVelm2PNumber + 1);
    fileDescriptor2 = found ? SerialOpenPort(bsdPathX) : -1;
    std::printf("%d\n", fileDescriptor2);
    if (fileDescriptor2 != -1) {
        openPort2 = 1;
        // Recording starts again from the beginning of the store once the second port is open.
        ploop = 0;
    } else {
        openPort2 = 0;
    }
}

int SerialOpenPort(const char* path)
{
    struct termios attrs;
    int fd = platform::serial::openSerialPort(path, 2400, &attrs);
    if (fd == -1)
        return -1;
    gOriginalTTYAttrs = attrs;
    haveOriginalAttrs = true;

    if (!setNoPortAccess) {
        // Must be set before the handshake ends, because SampleSpeedSet writes to this descriptor.
        // The port opened last thus becomes the command port.
        fileDescriptorBAK = fd;
        if (SelectDevice == 0) {
            // All three replies must arrive before the rate command is sent. The first one that is
            // missing or fails closes the port and ends the open.
            for (int line = 0; line < 3; ++line) {
                char reply[1024];
                ssize_t n = platform::serial::readReply(fd, reply, sizeof reply, kHandshakeFirstByteMs,
                                                        kHandshakeInterByteMs, kHandshakeReplyMs);
                if (n <= 0) {
                    if (n < 0)
                        printErrno("Error reading from modem - %s(%d).\n", errno);
                    else
                        std::printf("Nothing read.\n");
                    // The handshake failed: the port is closed and reported so.
                    mainCloseSerial(fd);
                    openPort = 0;
                    if (fileDescriptorBAK == fd)
                        fileDescriptorBAK = -1;
                    std::fflush(stdout);
                    return -1;
                }
                std::printf("Read \"%s\"\n", LogString(reply));
            }
            SampleSpeedSet(120);
            std::printf("Read main loop\n");
        }
    }
    std::printf("Modem initialized successfully.\n");
    // Port 0 matches no channel, so kind 1 bytes read here are discarded. Kind 0 bytes go into the
    // batch buffer and count towards its eight reads. After a failed read the descriptor is
    // already closed, so -1 is returned without closing it again.
    for (int i = 0; i < 3; ++i)
        if (!readAndDecode(fd, 0))
            return -1;
    std::fflush(stdout);
    return fd;
}

void CloseSerialPort(int descriptor)
{
    platform::serial::closeSerialPort(descriptor, haveOriginalAttrs ? &gOriginalTTYAttrs : nullptr);
}

int mainCloseSerial(int descriptor)
{
    CloseSerialPort(descriptor);
    std::printf("Modem port closed.\n");
    std::fflush(stdout);
    return 1;
}

void CloseSerial()
{
    if (fileDescriptor >= 0) {
        mainCloseSerial(fileDescriptor);
        // With two ports open the command port is the second one, and it must survive the closing
        // of port 1.
        if (fileDescriptorBAK == fileDescriptor)
            fileDescriptorBAK = -1;
    }
    fileDescriptor = -1;
    openPort = 0;
}

// A rate of 120 sends "SR 120" and a carriage return. The rate is returned even when no command
// port is set or the write fails, and SampleSpeed keeps its value.
int SampleSpeedSet(int rate)
{
    char command[32];
    std::snprintf(command, sizeof command, "SR %d\r", rate);
    if (fileDescriptorBAK >= 0) {
        if (platform::serial::writeAll(fileDescriptorBAK, command, std::strlen(command)) == -1)
            printErrno("Error writing to modem - %s(%d).\n", errno);
    }
    std::printf("Speed set for \"%s\"\n", LogString(command));
    return rate;
}

// Sent only to a kind 0 device with 16-byte records. A failed write is printed but leaves the port
// open.
void sendBL()
{
    if (openPort == 1 && SelectDevice == 0 && oldBluetooth == 0 && setNoPortAccess == 0 && fileDescriptorBAK >= 0) {
        if (platform::serial::writeAll(fileDescriptorBAK, "BL\r", 3) == -1)
            printErrno("Error writing to modem - %s(%d).\n", errno);
    }
}

// At 120 samples per second, index 0 gives 120 x 3 x 60 = 21,600 samples and index 4 gives
// 432,000, the whole store; longer choices are cut to that. The minimum of 1 keeps the ring from
// being empty, and a write position beyond the new end is moved back.
void setMaxTimeAction(int index)
{
    static const int minutes[] = {3, 5, 10, 30, 60, 120, 240, 480, 960, 1440};
    if (index < 0 || index > 9)
        return;
    long long samples = static_cast<long long>(SampleSpeed) * minutes[index] * 60;
    samples = std::min<long long>(samples, 27647999);
    // This store is fixed: never beyond its samples.
    samples = std::min<long long>(samples, kStoreSamples);
    if (samples < 1)
        samples = 1;
    maxploop = static_cast<int>(samples);
    if (ploop >= maxploop)
        ploop = ploopStart < maxploop ? ploopStart : 0;
}

void setMaxTime() { setMaxTimeAction(4); }
void autosavewhenMax() {}

int32_t sinwaveT[kStoreEntries];

void sinwaveTest(float f)
{
    if (f == 0.0f)
        return; // every sample would divide by zero
    const int n = std::clamp(maxploop, 0, kStoreEntries);
    for (int i = 0; i < n; ++i)
        sinwaveT[i] = static_cast<int32_t>(std::trunc(61.44 * std::sin(static_cast<double>(static_cast<float>(i) / f))));
}

bool saveBraindata(const char* path)
{
    if (!path)
        return false;
    // Never through a link standing at the name.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    std::FILE* f = fd < 0 ? nullptr : ::fdopen(fd, "wb");
    if (!f) {
        // fdopen takes over the descriptor only when it succeeds, so after a failure it is closed
        // here.
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    const bool whole = std::fwrite(recBufferP1ch, 1, kStoreSamples, f) == static_cast<size_t>(kStoreSamples);
    // fclose comes first so that the file is closed even after a short write; its result counts
    // too, because buffered bytes may fail only then.
    return std::fclose(f) == 0 && whole;
}

// Clears the first maxploop samples of the five record buffers; the byte mirrors and the write
// position keep their values.
void recCleare()
{
    for (int b = 0; b <= 4; ++b)
        std::fill(recBuffer(b), recBuffer(b) + maxploop, 0);
}

void initbitrevAndFFT()
{
    bitrev = brevtbl(8, 0);
    fftinit(fftpX, windSape);
    std::fill(std::begin(UsePeakModeX), std::end(UsePeakModeX), 0);
}

// Index 0 to 6 selects 128 to 8192 points: index 2 gives 9 bits, 512 points. Any other index keeps
// the size but still rebuilds the tables and clears the averages.
void setFFTpoint(int index)
{
    if (index >= 0 && index <= 6) {
        fftpX = 7 + index;
        fftp = 1 << fftpX;
    }
    fftinit(fftpX, windSape);
}

const char* LogString(const char* s)
{
    thread_local char buffer[4096];
    buffer[0] = 0;
    if (setNoPortAccess || !s)
        return buffer;
    const std::string text = platform::serial::escapedText(s, true);
    const size_t keep = std::min(text.size(), sizeof buffer - 1);
    std::memcpy(buffer, text.data(), keep);
    buffer[keep] = 0;
    return buffer;
}

// ---- decoders -------------------------------------------------------------

void printNumberSTR(const char* s, int n)
{
    if (setNoPortAccess || !s || n <= 0)
        return;
    const int R = oldBluetooth ? 20 : 16;
    if (startsWith(s, n, 's', 'r') && n <= 8) {
        printHrsNumber(s, n - 4);
        return;
    }
    if (n == 7 && startsWith(s, n, 'o', 'v')) {
        printHovNumber(s);
        return;
    }
    if (n == 7 && startsWith(s, n, 'b', 'l')) {
        if (!oldBluetooth)
            printHblNumber(s, DecoderEdition::Engine);
        return;
    }
    // A batch of exactly R bytes is taken as one record without looking for a line end.
    if (n == R) {
        printHNumber(s);
        return;
    }
    // Holds the longest run, 20 bytes, since localCount returns to 0 as soon as it reaches R.
    char line[24] = {};
    localCount = 0;
    for (int i = 0; i < n; ++i) {
        line[localCount] = s[i];
        if (s[i] == '\r') {
            decodeLine(line, localCount + 1, localCount + 1, R);
            localCount = 0;
        } else if (++localCount == R) {
            // R bytes without a line end: not a record.
            decodeLine(line, R, R + 1, R);
            localCount = 0;
        }
    }
    // The rest of the batch is decoded as a cut line; nothing is carried over into the next batch.
    if (localCount > 0) {
        decodeLine(line, localCount, localCount + 1, R);
        localCount = 0;
    }
}

void printHNumber(const char* r)
{
    keepPloopInRing();
    ++ploop; // advance, then store: the first record lands at 1
    if (storable(ploop)) {
        // Each channel takes the first three bytes of a group of four. Old records carry five
        // groups, for buffers 0 to 4; new ones carry four, for buffers 1 to 4, and leave buffer 0
        // untouched.
        if (oldBluetooth) {
            for (int b = 0; b <= 4; ++b)
                recBuffer(b)[ploop] = reternHusb(r[4 * b], r[4 * b + 1], r[4 * b + 2], 1);
        } else {
            for (int b = 1; b <= 4; ++b)
                recBuffer(b)[ploop] = reternHusb(r[4 * (b - 1)], r[4 * (b - 1) + 1], r[4 * (b - 1) + 2], 0);
        }
        for (int b = 1; b <= 4; ++b)
            recBufferMirror(b)[ploop] = mirrorByte(recBuffer(b)[ploop]);
    }
    // Wraps only after position maxploop has been written, so with ploopStart 0 a turn fills
    // positions 1 to maxploop.
    if (ploop >= maxploop)
        ploop = ploopStart;
}

void printXNumberSTR(const unsigned char* bytes, int n, int port)
{
    if (setNoPortAccess || !bytes || n <= 0)
        return;
    n = std::min(n, kInputBufferBytes);
    // Byte 81 reversed is 138, which gives 10 with GainOr at 1.0; printHXNumber stores it as 40.
    for (int i = 0; i < n; ++i)
        oneByteValues[i] = static_cast<int>(std::trunc((reversedByte(bytes[i]) - 128) * GainOr));
    // This call must come first: for port 1 it sets ploopRock, from which printHXNumberEX places
    // the mirror bytes.
    printHXNumber(oneByteValues, n, port);
    printHXNumberEX(bytes, n, port);
}

void printHXNumber(const int* v, int n, int port)
{
    if (!v || n <= 0)
        return;
    if (port == 1) {
        keepPloopInRing();
        // Keeps the start of this read, because ploop moves on with every sample while the other
        // ports and the mirrors still need it.
        ploopRock = ploop;
        for (int i = 0; i < n; ++i) {
            // The higher channels are zeroed along with each sample, so a port that delivers fewer
            // bytes leaves zeros there and not samples of an earlier turn.
            recBufferP2[ploop] = 0;
            recBufferP3[ploop] = 0;
            recBufferP4[ploop] = 0;
            recBufferP1[ploop] = v[i] * 4;
            if (++ploop >= maxploop)
                ploop = ploopStart;
        }
        return;
    }
    for (int i = 0; i < n; ++i) {
        // Ports 2 to 4 line up with port 1 by index and do not move ploop. They stop at the end of
        // the store, where port 1 wraps.
        const int at = ploopRock + i;
        if (!storable(at))
            break;
        switch (port) {
        case 2:
            recBufferP3[at] = 0;
            recBufferP4[at] = 0;
            recBufferP2[at] = v[i] * 4;
            break;
        case 3:
            recBufferP4[at] = 0;
            recBufferP3[at] = v[i] * 4;
            break;
        case 4:
            recBufferP4[at] = v[i] * 4;
            break;
        default:
            return;
        }
    }
}

void printHXNumberEX(const unsigned char* b, int n, int port)
{
    if (!b || port < 1 || port > 4)
        return;
    for (int i = 0; i < n; ++i) {
        const int at = ploopRock + i;
        if (!storable(at))
            break;
        // Clears the mirrors of the higher ports, as printHXNumber does for the samples; those
        // ports overwrite the zeros when their turn comes.
        for (int m = port + 1; m <= 4; ++m)
            recBufferMirror(m)[at] = 0;
        recBufferMirror(port)[at] = b[i];
    }
}

} // namespace engine
