// NQSerialPort: the serial port layer (listing, opening, handshake, device
// commands, closing).
#include "NQSerialFFT/NQSerialPort.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/serial/SerialPorts.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>
#include <unistd.h>

namespace studio {

namespace {

constexpr size_t kPathSize = 1024;
constexpr int kInterByteMs = 1000;  // the line's own 1 s between bytes
constexpr int kCommandWriteMs = 1000; // room for a command on a line held up
// The command port whose last command found no room in time; -1 for none.
std::atomic<int> stalledCommandPort {-1};

// The attributes each port had before we opened it, by descriptor: several
// input ports are open at once and each gets its own back.
std::mutex ttyAttrsMutex;
std::map<int, struct termios> savedTTYAttrs;
std::once_flag observerOnce;

// The packet device speaks text; a line hit by noise on the air still is
// mostly text, where another kind's samples are bytes of any value (a line
// end among them only by chance).
bool mostlyText(const char* bytes, size_t n)
{
    size_t text = 0;
    for (size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        text += (c >= 0x20 && c < 0x7f) || c == '\t' || c == '\r' || c == '\n';
    }
    return text * 4 >= n * 3;
}

void printErrno(const char* format)
{
    const int e = errno;
    std::printf(format, std::strerror(e), e);
}

} // namespace

std::string LogString(const char* s)
{
    if (setNoPortAccess || !s)
        return {};
    return platform::serial::escapedText(s, true);
}

void NQSerialPort::initbitrevAndFFT()
{
    // The bit-reversal table is built into the decoders; only the FFT tables
    // belong to the analysis engine.
    if (fftInitHook)
        fftInitHook();
}

int NQSerialPort::SerialGetPort(int n, std::string& path)
{
    initbitrevAndFFT();
    modemN = platform::serial::findCalloutDevice(n, kPathSize, path);
    return modemN;
}

int NQSerialPort::OpenSerialPort(const char* path)
{
    const int speed = SelectDevice == DeviceNibble ? 9600 : 2400;
    struct termios original {};
    const int fd = platform::serial::openSerialPort(path, speed, &original);
    if (fd != -1) {
        std::lock_guard lock(ttyAttrsMutex);
        gOriginalTTYAttrs = original;
        savedTTYAttrs[fd] = original;
    }
    return fd;
}

int NQSerialPort::SerialOpenPort(const char* path)
{
    setPortStatusText({});
    {
        std::lock_guard lock(portStatusMutex_);
        notThisKind_.clear();
        unanswered_.clear();
    }
    // Reads of the line that was lost come before anything of this one.
    publishPendingReads();
    const int fd = OpenSerialPort(path);
    if (fd == -1)
        return -1;
    resetDecoderCarry();
    if (!InitializeModem(fd)) {
        // A device that did not answer is not an open port.
        std::fflush(stdout);
        return -1;
    }
    std::printf("Modem initialized successfully.\n");
    std::fflush(stdout);
    getFromModem(fd, 0);
    // The wired kinds have no handshake: a line that hung up while it was
    // set up is no open port either.
    if (SelectDevice != DevicePacket && platform::serial::lineHungUp(fd)) {
        {
            std::lock_guard lock(portStatusMutex_);
            unanswered_ = "hung up while it was opened";
        }
        setPortStatusText("The device hung up while it was opened: it is closed and opened again in a moment.");
        // The pane asks for the re-open of the port it was.
        mainCloseSerial(fd);
        return -1;
    }
    return fd;
}

std::string NQSerialPort::portStatusText() const
{
    std::lock_guard lock(portStatusMutex_);
    return portStatus_;
}

std::string NQSerialPort::unansweredText() const
{
    std::lock_guard lock(portStatusMutex_);
    return unanswered_;
}

std::string NQSerialPort::notThisKindText() const
{
    std::lock_guard lock(portStatusMutex_);
    return notThisKind_;
}

void NQSerialPort::setPortStatusText(std::string text)
{
    if (!text.empty())
        std::printf("%s\n", text.c_str());
    std::lock_guard lock(portStatusMutex_);
    portStatus_ = std::move(text);
}

bool NQSerialPort::InitializeModem(int descriptor)
{
    bool ok = true;
    if (!setNoPortAccess) {
        fileDescriptorBAK = descriptor;
        stalledCommandPort = -1;
        if (SelectDevice == DevicePacket) {
            // Replies are lines; a device of another kind streams bytes that
            // may never end one. That must not hold the caller (the window
            // thread) for longer than a few seconds.
            std::vector<char> reply(kRawTextSize);
            for (int line = 0; line < 2 && ok; ++line) {
                const auto start = std::chrono::steady_clock::now();
                platform::serial::ReplyEnd end {};
                const ssize_t got = platform::serial::readReply(
                    descriptor, reply.data(), kReadLimit, handshakeTimeoutMs.load(), kInterByteMs,
                    handshakeReplyMs.load(), &end);
                const bool endless = got > 0 && (end == platform::serial::ReplyEnd::Full ||
                                                 end == platform::serial::ReplyEnd::TimeUp);
                const bool binary = got > 0 && !mostlyText(reply.data(), static_cast<size_t>(got));
                if (endless || binary) {
                    const double seconds =
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                    char sent[160];
                    std::snprintf(sent, sizeof sent, "%d bytes in %.1f s, %s", static_cast<int>(got), seconds,
                                  endless ? "no line end" : "mostly no text");
                    std::printf("No answer of the packet device: %s.\n", sent);
                    {
                        std::lock_guard lock(portStatusMutex_);
                        notThisKind_ = sent;
                    }
                    setPortStatusText(std::string("The device did not answer as the wireless device: ") + sent +
                                      ".");
                    // Opening it again would only wait again: the kind is to
                    // be chosen, so no re-open is asked for, and no alert about
                    // the battery: the status says what to choose.
                    PortONActionX = 0;
                    mainCloseSerial(descriptor);
                    openPort = 0;
                    ok = false;
                } else if (got <= 0) {
                    // A hung-up line and a device that stays silent are both
                    // closed and opened again by the watchdog, and said so.
                    if (got < 0)
                        printErrno("Error reading from modem InitializeModem - %s(%d).\n");
                    else
                        std::printf("Nothing read.\n");
                    char silent[128];
                    std::snprintf(silent, sizeof silent,
                                  "The device sent nothing for %g s: it is closed and opened again in a moment.",
                                  handshakeTimeoutMs.load() / 1000.0);
                    char nothing[64];
                    std::snprintf(nothing, sizeof nothing, "sent nothing in %g s",
                                  handshakeTimeoutMs.load() / 1000.0);
                    {
                        std::lock_guard lock(portStatusMutex_);
                        unanswered_ = got < 0 ? "hung up while it was opened" : nothing;
                    }
                    setPortStatusText(got < 0 ? "The device hung up while it was opened: it is closed and opened "
                                                "again in a moment."
                                              : silent);
                    if (setoffSerialXHook)
                        setoffSerialXHook(1);
                    if (autoReONportHook)
                        autoReONportHook(1);
                    // The descriptor is of no further use; the watchdog reopens.
                    mainCloseSerial(descriptor);
                    openPort = 0;
                    ok = false;
                } else {
                    std::printf("Read \"%s\"\n", LogString(reply.data()).c_str());
                    // A device that was streaming before the port opened (one
                    // that came back after a hang-up) answers with records:
                    // they are samples like any later ones.
                    printNumberSTR(reinterpret_cast<const uint8_t*>(reply.data()), static_cast<int>(got));
                }
            }
            if (ok) {
                setPortStatusText({});
                SampleSpeedSet(120);
                std::printf("Read main loop\n");
            }
        }
    }
    // One observer for the process: every registration would decode nothing
    // more, and ports are reopened again and again.
    std::call_once(observerOnce, [this] {
        platform::foundation::NotificationCenter::defaultCenter().addObserver(
            "needUpdateDataBuffer", [this] { needUpdateDataBuffer(); }, this);
    });
    std::fflush(stdout);
    return ok;
}

void NQSerialPort::CloseSerialPort(int descriptor)
{
    if (descriptor < 0)
        return;
    struct termios original {};
    bool known = false;
    {
        std::lock_guard lock(ttyAttrsMutex);
        auto it = savedTTYAttrs.find(descriptor);
        if (it != savedTTYAttrs.end()) {
            original = it->second;
            savedTTYAttrs.erase(it);
            known = true;
        }
    }
    platform::serial::closeSerialPort(descriptor, known ? &original : nullptr);
}

int NQSerialPort::mainCloseSerial(int descriptor)
{
    {
        std::lock_guard lock(commandMutex_);
        // Commands must not reach whatever later reuses this descriptor number.
        int expected = descriptor;
        fileDescriptorBAK.compare_exchange_strong(expected, -1);
        CloseSerialPort(descriptor);
    }
    std::printf("Modem port closed.\n");
    std::fflush(stdout);
    if (PortONActionX) {
        showModemportclosed();
        PortONActionX = 0;
    }
    return 1;
}

void NQSerialPort::showModemportclosed()
{
    if (offSerialByManualy)
        return;
    if (alertHook)
        alertHook("Can not open port. Port Closed", "Check battery, power switch and try again");
}

namespace {

// Writes a command to the command port; -1 with errno set when there is none
// or the line took it not in time. A line that took one command not in time
// is given no more time for the next ones: each would hold its caller (the
// window thread, for the rate and the filter) for as long again.
ssize_t writeCommand(const char* command, size_t size)
{
    const int fd = fileDescriptorBAK;
    if (fd < 0) {
        errno = EBADF;
        return -1;
    }
    const ssize_t n =
        platform::serial::writeAll(fd, command, size, stalledCommandPort == fd ? 0 : kCommandWriteMs);
    if (n >= 0)
        stalledCommandPort = -1;
    else if (errno == ETIMEDOUT)
        stalledCommandPort = fd;
    return n;
}

ssize_t writeCommand(const std::string& command) { return writeCommand(command.data(), command.size()); }

// A settings command on the command port under its lock, its outcome logged.
void writeLoggedCommand(std::mutex& commandMutex, const char* command)
{
    ssize_t written;
    {
        std::lock_guard lock(commandMutex);
        written = writeCommand(command);
    }
    if (written < 0)
        printErrno("Error writing to modem - %s(%d).\n");
    else
        std::printf("Wrote %d bytes \"%s\"\n", static_cast<int>(written), LogString(command).c_str());
}

} // namespace

int NQSerialPort::SampleSpeedSet(int rate)
{
    if (openPort == 1 && SelectDevice == DevicePacket && !setNoPortAccess) {
        char command[32];
        std::snprintf(command, sizeof command, "SR %d\r", rate);
        writeLoggedCommand(commandMutex_, command);
        std::printf("Speed set for \"%s\"\n", LogString(command).c_str());
        std::fflush(stdout);
    }
    return rate;
}

float NQSerialPort::FilterHCRatioSet(float ratio)
{
    // Formatted by hand: the device wants a point whatever the process locale.
    char command[64] = "FR ";
    auto [end, ec] = std::to_chars(command + 3, command + sizeof command - 2, static_cast<double>(ratio),
                                   std::chars_format::fixed, 4);
    if (ec != std::errc())
        end = command + 3;
    end[0] = '\r';
    end[1] = '\0';
    std::printf("ratio = %s\n", command);
    if (openPort == 1 && SelectDevice == DevicePacket && !oldBluetooth && !setNoPortAccess) {
        writeLoggedCommand(commandMutex_, command);
        std::printf("FilterHCRatioSet \"%s\"\n", LogString(command).c_str());
    }
    std::fflush(stdout);
    return ratio;
}

void NQSerialPort::sendBL()
{
    if (openPort != 1 || SelectDevice != DevicePacket || oldBluetooth || setNoPortAccess)
        return;
    ssize_t written;
    {
        std::lock_guard lock(commandMutex_);
        written = writeCommand("BL\r");
    }
    if (written < 0) {
        printErrno("Error writing to modem sendBL - %s(%d).\n");
        std::fflush(stdout);
        if (setoffSerialXHook)
            setoffSerialXHook(1);
        if (autoReONportHook)
            autoReONportHook(1);
    }
}

void NQSerialPort::putCHtoCurrentPort(const char* ch)
{
    if (!ch || setNoPortAccess)
        return;
    std::lock_guard lock(commandMutex_);
    (void)writeCommand(ch, 1);
}

} // namespace studio
