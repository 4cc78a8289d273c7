// Callout devices and terminal I/O on Linux.
//
// A callout device is an entry named "cu.<name>" in the device folder (a udev
// rule or a test's symbolic link makes it); when the folder holds none,
// the USB-serial, ACM and Bluetooth ttys of the folder are listed instead under
// the names "usbserial-N". A port's name is the part that the device names
// compare by their first five characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>
#include <termios.h>

namespace platform::serial {

// The device folder: the last setDeviceDir() value when one was set, else the
// environment variable VELM4_DEVICE_DIR when not empty, else "/dev".
std::string deviceDir();
// An empty folder clears the setting (back to the environment or "/dev").
void setDeviceDir(const std::string& dir);

struct CalloutDevice {
    std::string path; // full path to open
    std::string name; // the path without its folder and "cu." prefix, escaped
};

// An entry named like a device that is none (a regular file, a folder, a
// pipe, a character device that is no terminal...): it is left out of the
// listing.
struct PassedOver {
    std::string entry; // its name in the device folder ("cu.usbserial-file"), escaped
    std::string what;  // "a regular file", "a folder", "/dev/null: no terminal"...
    bool notThere = false; // a link to nothing: what is "points to NODE, which is not there"
};

// The text with its control characters written out (tab as \t, line feed
// as \n, carriage return as \r, escape as \e, any other as \ooo), so a
// name shown to the user stays on its one line. Printable text comes back
// as it was; with escapeNonAscii, bytes past ASCII are written out too
// (\ooo), for logs of what a device or the environment sent.
std::string escapedText(std::string_view text, bool escapeNonAscii = false);

// The callout devices in a stable order (by name; the fallback ttys by kind
// and number). Only nodes that answer as serial terminals are listed (a
// pseudo-terminal's master side does not), and nodes that cannot be asked
// (in use, closed to this user: their open says why). A terminal that is no
// adapter's line (this process's own, /dev/tty, the console, a virtual
// console) is never listed, nor a link to nothing (a device unplugged) or a
// loop of links; these and other entries go to *passedOver when it is given.
std::vector<CalloutDevice> calloutDevices(std::vector<PassedOver>* passedOver = nullptr);

// How many entries passedOverText names before it counts the rest.
inline constexpr size_t kPassedOverNamed = 6;

// "cu.usbserial-file passed over (a regular file, not a serial device)",
// "cu.usbserial-0 points to /dev/ttyUSB0, which is not there", joined by
// "; "; past the first `named` entries only their number is said.
std::string passedOverText(const std::vector<PassedOver>& passedOver, size_t named = kPassedOverNamed);

// The target of path when path is a symbolic link to nothing (a device
// unplugged, a link made by hand to the wrong node); empty otherwise.
std::string missingLinkTarget(const std::string& path);

// Name of a device path: the last path component without its "cu." prefix;
// a fallback tty of the current listing gets its "usbserial-N" name.
std::string portName(std::string_view path);

// Prints format with path (left out when null), strerror(errno) and errno on
// standard output.
void printPortError(const char* format, const char* path);
// The same, flushed; then closes fd and returns -1.
int closeFailedPort(int fd, const char* format, const char* path);

// Pulses DTR (raised, then cleared), printing each failure. A line without
// modem lines (a pseudo-terminal) is said once and false returned, so the
// caller leaves the other lines alone too.
bool pulseDTR(int fd, const char* path);

// Walks the callout devices up to the n-th one whose path is shorter than
// maxPath, printing each path ("BSD path: ..."), and puts the last one walked
// in path (empty, and "No modem port found." printed, when there is none).
// Returns how many were walked.
int findCalloutDevice(int n, std::size_t maxPath, std::string& path);

// The error number of the last failed open on this thread (0 after one that
// succeeded): the open itself, or a terminal call on what it opened.
int lastOpenError();

// Why path could not be opened (error: its error number), in words for the
// user: the node a link leads to, its mode, owner and group, and what to do
// ("permission denied on /dev/ttyUSB0 (crw------- root root): as root, chgrp
// dialout /dev/ttyUSB0; chmod 660 /dev/ttyUSB0 ...").
std::string openFailureText(const std::string& path, int error);

// Opens path for exclusive use in blocking mode and reads the attributes found
// on it into *found. A failure is printed on standard output; the descriptor is
// then closed and -1 returned.
int openExclusivePort(const char* path, struct termios* found);

// Opens path for exclusive use in raw mode at the given speed (2400, 9600...),
// 8 data bits, hardware flow control, DTR pulsed and the modem lines set.
// Progress and every failure are printed on standard output. The attributes
// found on the port are saved in *original (when not null) for closeSerialPort.
// Returns the descriptor, or -1 (the descriptor is closed on failure).
int openSerialPort(const char* path, int speed, struct termios* original);

// Waits (at most timeoutMs) for output to drain, restores *original (when not
// null) and closes. Failures are printed; the descriptor is closed in any case.
void closeSerialPort(int fd, const struct termios* original, int timeoutMs = 2000);

// One read of at most count bytes that waits no longer than timeoutMs for data
// (0: only what is already there). Returns the byte count, 0 when nothing came
// in time, -1 with errno set on failure; a hung-up line is a failure (EIO).
ssize_t readTimeout(int fd, void* buffer, size_t count, int timeoutMs);

// The other end of the line hung up (a device unplugged, a simulator
// ended), asked without reading anything.
bool lineHungUp(int fd);

// How a reply read by readReply ended.
enum class ReplyEnd {
    LineEnd, // its last byte is a carriage return or a line feed
    Quiet,   // nothing more came within the wait (nothing at all: length 0)
    Full,    // the buffer filled without a line end
    TimeUp,  // bytes kept coming without a line end for replyMs
    Failed,  // a read failed
};

// Reads one reply: repeated reads until the last byte received is a carriage
// return or a line feed. Waits firstByteMs for the first byte and
// interByteMs between later ones; stops when the buffer (cap bytes, one kept
// for the terminating NUL) is full, and, when replyMs is not negative,
// replyMs after the first byte came. Returns the length (0 when nothing
// came), or -1 with errno set; *end (when given) says why it stopped.
ssize_t readReply(int fd, char* buffer, size_t cap, int firstByteMs, int interByteMs, int replyMs = -1,
                  ReplyEnd* end = nullptr);

// Writes all bytes (retrying short writes), waiting no longer than timeoutMs
// for room: a line held by flow control, or a pseudo-terminal whose other end
// never reads, fills up and would hold a blocking write for ever. Returns the
// count, or -1 with errno set (ETIMEDOUT when the room did not come in time;
// part of the bytes may then have gone).
ssize_t writeAll(int fd, const void* data, size_t count, int timeoutMs = 1000);

} // namespace platform::serial
