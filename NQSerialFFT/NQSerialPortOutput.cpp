// NQSerialPort: the serial output port (open, configuration and writers).
#include "NQSerialFFT/NQSerialPort.h"

#include "NQSerialFFT/PortSettings.h"
#include "platform/serial/SerialPorts.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace studio {

// Opens and configures an outgoing serial line and writes text to it. The atomics below hold the
// settings: the Outport ones are read when the port is opened, so a change reaches the line at the
// next open, while the character and delay ones are read at each send. Direct sends and posted
// ones both end in writeSerialOut, which holds one lock for the whole write. Posted texts first
// pass through a queue and a worker thread, which sends them with sendSerialOutBS. Nothing is
// written unless openPort5 is 1, and opening only returns a descriptor: it sets neither openPort5
// nor fileDescriptor5.
std::atomic<int> OutportBPS{2};
std::atomic<int> OutportDatabit{2};
std::atomic<int> OutportParity{0};
std::atomic<int> OutportCTSflowControl{0};
std::atomic<int> setReturnCharPXZ{1}, setNewLineCharPXZ{0};
std::atomic<int> setReturnCharX{1};
std::atomic<int> setNewLineCharX{0};
std::atomic<int> DelayTimeSendStringX{0};

namespace {

constexpr int kSpeeds[8] = {2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400};
// Must keep the same order and length as kSpeeds: an index into one is used for the other, so
// index 2 is 9600 and B9600.
constexpr speed_t kSpeedConstants[8] = {B2400, B4800, B9600, B19200, B38400, B57600, B115200, B230400};
constexpr int kMaxDelayMs = 10000;

// One lock for the output port: every piece written to it goes out whole.
std::mutex outPortMutex;

std::mutex outTTYAttrsMutex;

// Used for the log lines only. A speed found neither in the table nor in the switch comes back as
// the raw speed_t value.
int speedOf(speed_t s)
{
    for (int i = 0; i < 8; ++i)
        if (kSpeedConstants[i] == s)
            return kSpeeds[i];
    switch (s) {
    case B0: return 0;
    case B300: return 300;
    case B1200: return 1200;
    default: return static_cast<int>(s);
    }
}

// Texts posted from the main thread, written in order by one thread.
class PostedWriter {
public:
    // Waits for the text being written, including its delay after sending. Texts still queued are
    // not written, because run() checks stop_ before the queue.
    ~PostedWriter()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }
    void post(std::string text)
    {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(text));
            // Started by the first post, under the lock, so that two posts at once cannot start
            // two threads.
            if (!thread_.joinable())
                thread_ = std::thread([this] { run(); });
        }
        wake_.notify_all();
    }
    void flush()
    {
        std::unique_lock lock(mutex_);
        // An empty queue is not enough, since the last text has left it while still being written;
        // busy_ covers that time. Before the first post there is no thread to wait for, and the
        // call returns at once.
        done_.wait(lock, [this] { return (queue_.empty() && !busy_) || !thread_.joinable(); });
    }

private:
    void run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (stop_)
                return;
            std::string text = std::move(queue_.front());
            queue_.pop_front();
            busy_ = true;
            // The write and the delay after it can be long; without the lock held, post() can go
            // on queueing meanwhile.
            lock.unlock();
            NQSerialPort::sharedNQSerialPort().sendSerialOutBS(text);
            lock.lock();
            busy_ = false;
            done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::deque<std::string> queue_;
    bool stop_ = false;
    bool busy_ = false;
    std::thread thread_;
};

PostedWriter& postedWriter()
{
    static PostedWriter writer;  // joined when the bundle unloads
    return writer;
}

void reportWriteError(int e)
{
    std::printf("Error writing to modem sendSerialOutBS - %s(%d).\n", std::strerror(e), e);
    std::fflush(stdout);
}

} // namespace

int outPortSpeed(int index) { return index >= 0 && index < 8 ? kSpeeds[index] : 0; }

// Changes only the struct; the caller applies it. With the default settings (speed 2, parity 0,
// databit 2, cts 0) it gives 9600 baud, 8 data bits and no parity.
void configureOutPort(struct termios& t, int speedIndex, int parity, int databit, int cts)
{
    // Comes first because it also resets character size and parity, which the lines below then
    // set.
    cfmakeraw(&t);
    t.c_cflag |= CREAD;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 10;
    if (speedIndex >= 0 && speedIndex < 8)
        cfsetspeed(&t, kSpeedConstants[speedIndex]);
    // A parity or databit outside 0 to 2 leaves the raw-mode framing, and cts is then not looked
    // at either.
    if (parity < 0 || parity > 2 || databit < 0 || databit > 2)
        return;
    static constexpr tcflag_t kSizes[3] = {CS6, CS7, CS8};
    t.c_cflag = (t.c_cflag & ~CSIZE) | kSizes[databit];
    if (parity == 1)
        t.c_cflag |= PARENB | PARODD;
    else if (parity == 2)
        t.c_cflag = (t.c_cflag | PARENB) & ~PARODD;
    if (cts == 1)
        t.c_cflag |= CRTSCTS;
}

// The return goes before the new line: "AB" with both flags set becomes the four bytes A, B, CR,
// LF.
std::string terminatedText(const std::string& text, bool returnChar, bool newLine)
{
    std::string out;
    out.reserve(text.size() + 2);
    out = text;
    if (returnChar)
        out += '\r';
    if (newLine)
        out += '\n';
    return out;
}

bool writeWithin(int fd, const char* data, size_t size, int timeoutMs)
{
    // A partial write counts as failure just as -1 does; the size is cast so that the comparison
    // is signed.
    return platform::serial::writeAll(fd, data, size, timeoutMs) == static_cast<ssize_t>(size);
}

int NQSerialPort::SerialOpenOutPort(const char* path) { return OpenSerialOutPort(path); }

int NQSerialPort::OpenSerialOutPort(const char* path)
{
    // Read once, so that the values printed are those applied even if a setting changes meanwhile.
    const int speedIndex = OutportBPS.load(), parity = OutportParity.load(), databit = OutportDatabit.load(),
              cts = OutportCTSflowControl.load();
    std::printf("OutportBPS = %d\n", speedIndex);
    std::printf("OutportParity = %d\n", parity);
    std::printf("OutportDatabit = %d\n", databit);
    std::printf("OutportCTSflowControl = %d\n", cts);
    struct termios original {};
    const int fd = platform::serial::openExclusivePort(path, &original);
    if (fd == -1)
        return -1;
    {
        std::lock_guard lock(outTTYAttrsMutex);
        gOriginalTTYAttrs = original;
    }
    struct termios options = original;
    std::printf("Current input baud rate is %d\n", speedOf(cfgetispeed(&options)));
    std::printf("Current output baud rate is %d\n", speedOf(cfgetospeed(&options)));
    configureOutPort(options, speedIndex, parity, databit, cts);
    std::printf("Input baud rate changed to %d\n", speedOf(cfgetispeed(&options)));
    std::printf("Output baud rate changed to %d\n", speedOf(cfgetospeed(&options)));
    if (::tcsetattr(fd, TCSANOW, &options) == -1)
        return platform::serial::closeFailedPort(fd, "Error setting tty attributes %s - %s(%d).\n", path);
    // A short DTR pulse that leaves DTR low.
    platform::serial::pulseDTR(fd, path);
    std::fflush(stdout);
    return fd;
}

bool NQSerialPort::writeSerialOut(const std::string& bytes)
{
    std::lock_guard lock(outPortMutex);
    // Checked again under the lock, as the port may have closed while this call waited for it. A
    // closed port returns true, so callers report no write error.
    if (openPort5.load() != 1)
        return true;
    return writeWithin(fileDescriptor5.load(), bytes.data(), bytes.size(), outWriteTimeoutMs.load());
}

void NQSerialPort::sendSerialOutBS(const std::string& text)
{
    if (openPort5.load() != 1)
        return;
    const std::string bytes = terminatedText(text, setReturnCharX.load() != 0, setNewLineCharX.load() != 0);
    if (!writeSerialOut(bytes))
        reportWriteError(errno);
    // Slept after writeSerialOut has released the port lock, so other writers are not held up. The
    // value is limited to 0 to 10000 ms: -5 gives no delay, 20000 gives ten seconds.
    const int delay = std::clamp(DelayTimeSendStringX.load(), 0, kMaxDelayMs);
    if (delay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
}

// Sends the text as it is, with no terminator and no delay.
void NQSerialPort::sendSerialOutBSZ(const std::string& text)
{
    if (openPort5.load() != 1)
        return;
    if (!writeSerialOut(text))
        reportWriteError(errno);
}

// Takes its terminators from the PXZ pair of settings, apart from those of sendSerialOutBS, and
// does not delay.
void NQSerialPort::sendSerialOutSLBS(const std::string& text)
{
    if (openPort5.load() != 1)
        return;
    if (!writeSerialOut(terminatedText(text, setReturnCharPXZ.load() != 0, setNewLineCharPXZ.load() != 0)))
        reportWriteError(errno);
}

void NQSerialPort::sendSerialOutBSReturn()
{
    if (openPort5.load() != 1 || setReturnCharX.load() == 0)
        return;
    if (!writeSerialOut("\r"))
        reportWriteError(errno);
}

void NQSerialPort::postSerialOutBS(const std::string& text) { postedWriter().post(text); }

void NQSerialPort::flushPostedSerialOut() { postedWriter().flush(); }

} // namespace studio
