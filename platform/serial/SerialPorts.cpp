#include "platform/serial/SerialPorts.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform::serial {

namespace {

std::mutex dirMutex;
std::string dirSetting; // empty: not set

thread_local int lastOpenErrno = 0;

// The node a path leads to (the path itself when it cannot be resolved).
std::string nodeOf(const std::string& path)
{
    std::error_code ec;
    std::string node = std::filesystem::canonical(path, ec).string();
    return ec ? path : node;
}

// The device number of this process's controlling terminal (0: none), from
// the kernel's process record: opening /dev/tty to ask would touch it.
dev_t controllingTerminal()
{
    std::FILE* f = std::fopen("/proc/self/stat", "re");
    if (!f)
        return 0;
    char buf[1024];
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = 0;
    // The command name may hold anything, spaces and parentheses too.
    const char* p = std::strrchr(buf, ')');
    char state;
    int ppid, pgrp, session, ttyNr;
    if (!p || std::sscanf(p + 1, " %c %d %d %d %d", &state, &ppid, &pgrp, &session, &ttyNr) != 5 || ttyNr == 0)
        return 0;
    const auto nr = static_cast<unsigned>(ttyNr);
    return makedev((nr >> 8) & 0xfff, (nr & 0xff) | ((nr >> 12) & 0xfff00));
}

// A terminal that is no adapter's line: the process's own terminal, the
// console, a virtual console. Reading one steals a person's keystrokes;
// empty for any other node.
std::string notAnAdaptersLine(const std::string& path, const struct stat& st)
{
    const std::string node = nodeOf(path);
    const unsigned maj = major(st.st_rdev), min = minor(st.st_rdev);
    if (node == "/dev/tty" || (maj == 5 && min == 0))
        return escapedText(node) + ": the controlling terminal";
    if (node == "/dev/console" || (maj == 5 && min == 1))
        return escapedText(node) + ": the system console";
    // Major 4 below 64 are the virtual consoles; the UARTs (ttyS) follow.
    if (maj == 4 && min < 64)
        return escapedText(node) + ": a virtual console";
    if (const dev_t own = controllingTerminal(); own != 0 && st.st_rdev == own)
        return escapedText(node) + ": the terminal this program runs in";
    return {};
}

// What a character device is when it is no serial terminal; empty for one
// that is, and for one that cannot be asked (in use, closed to this user, a
// line in trouble): opening it as a port says why.
std::string notATerminal(const std::string& path, const struct stat& st)
{
    if (std::string what = notAnAdaptersLine(path, st); !what.empty())
        return what;
    // The multiplexer makes a new pseudo-terminal at every open: known by
    // its number, never opened.
    if (major(st.st_rdev) == 5 && minor(st.st_rdev) == 2)
        return escapedText(nodeOf(path)) + ": a pseudo-terminal master";
    // The kernel's device list says what a registered device is, without
    // opening it: an open may reset an adapter or dial a Bluetooth port, and
    // the list is read again and again while a device is awaited.
    // Pseudo-terminals are not in it (nor is anything without /sys): asked.
    char classLink[96];
    std::snprintf(classLink, sizeof classLink, "/sys/dev/char/%u:%u/subsystem", major(st.st_rdev),
                  minor(st.st_rdev));
    std::error_code ec;
    const auto deviceClass = std::filesystem::read_symlink(classLink, ec);
    if (!ec)
        return deviceClass.filename() == "tty" ? std::string() : escapedText(nodeOf(path)) + ": no terminal";
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd == -1)
        return {};
    struct termios attrs {};
    const bool terminal = ::tcgetattr(fd, &attrs) == 0 || (errno != ENOTTY && errno != EINVAL);
    ::close(fd);
    return terminal ? std::string() : escapedText(nodeOf(path)) + ": no terminal";
}

// What an entry named like a device is when it is none; empty for a
// serial terminal. *notThere: a link to nothing (a device unplugged), said
// in its own words.
std::string notADevice(const std::string& path, bool* notThere = nullptr)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ELOOP)
            return "a loop of links";
        if (const std::string target = missingLinkTarget(path); !target.empty()) {
            if (notThere)
                *notThere = true;
            return "points to " + escapedText(target) + ", which is not there";
        }
        // Gone between the listing and now, or closed to this user.
        return {};
    }
    if (S_ISCHR(st.st_mode))
        return notATerminal(path, st);
    if (S_ISREG(st.st_mode))
        return "a regular file";
    if (S_ISDIR(st.st_mode))
        return "a folder";
    if (S_ISFIFO(st.st_mode))
        return "a named pipe";
    if (S_ISSOCK(st.st_mode))
        return "a socket";
    if (S_ISBLK(st.st_mode))
        return "a block device";
    return "no character device";
}

// Keeps the character devices (and links to nothing) of found.
std::vector<CalloutDevice> devicesOnly(std::vector<CalloutDevice> found, std::vector<PassedOver>* passedOver)
{
    std::vector<CalloutDevice> out;
    for (auto& d : found) {
        bool notThere = false;
        if (std::string what = notADevice(d.path, &notThere); !what.empty()) {
            if (passedOver)
                passedOver->push_back({escapedText(d.path.substr(d.path.rfind('/') + 1)), what, notThere});
            continue;
        }
        out.push_back(std::move(d));
    }
    return out;
}

// "crw-rw----": the kind and permission bits as ls shows them.
std::string modeText(mode_t m)
{
    std::string s(1, S_ISCHR(m) ? 'c' : S_ISBLK(m) ? 'b' : S_ISDIR(m) ? 'd' : S_ISFIFO(m) ? 'p' : S_ISSOCK(m) ? 's' : '-');
    const char* letters = "rwxrwxrwx";
    for (int i = 0; i < 9; ++i)
        s += (m & (0400 >> i)) ? letters[i] : '-';
    return s;
}

// The name the account database gives an id (getpwuid_r, getgrgid_r), else
// the number.
template <class Entry, class Id>
std::string nameOf(Id id, int (*lookup)(Id, Entry*, char*, size_t, Entry**), char* Entry::*name)
{
    std::vector<char> buf(16384);
    Entry entry {}, *found = nullptr;
    if (lookup(id, &entry, buf.data(), buf.size(), &found) == 0 && found)
        return found->*name;
    return std::to_string(id);
}

std::string userName(uid_t uid) { return nameOf(uid, ::getpwuid_r, &passwd::pw_name); }

std::string groupName(gid_t gid) { return nameOf(gid, ::getgrgid_r, &group::gr_name); }

// This process holds the group (as its own or a supplementary one).
bool processInGroup(gid_t gid)
{
    if (::getegid() == gid)
        return true;
    const int n = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(n > 0 ? n : 0);
    if (n > 0 && ::getgroups(n, groups.data()) == n)
        return std::find(groups.begin(), groups.end(), gid) != groups.end();
    return false;
}

// Permission denied on node: what it is, whose, and what the user can do
// about it (the steps of the README's "Connecting a real device").
std::string permissionText(const std::string& node)
{
    struct stat st {};
    if (::stat(node.c_str(), &st) != 0)
        return "permission denied on " + node + " (a folder on its way is closed to you)";
    std::string s = "permission denied on " + node + " (" + modeText(st.st_mode) + " " + userName(st.st_uid) + " " +
                    groupName(st.st_gid) + ")";
    std::vector<char> buf(16384);
    struct group gr {}, *dialout = nullptr;
    if (::getgrnam_r("dialout", &gr, buf.data(), buf.size(), &dialout) != 0 || !dialout)
        return s + ": as root, give it to a group of yours (chgrp GROUP " + node + "; chmod 660 " + node + ")";
    const std::string user = userName(::geteuid());
    bool listed = false;
    for (char** m = dialout->gr_mem; m && *m; ++m)
        listed = listed || user == *m;
    const bool nodeForGroup = st.st_gid == dialout->gr_gid && (st.st_mode & 060) == 060;
    std::string todo;
    if (!nodeForGroup)
        todo = "as root, chgrp dialout " + node + "; chmod 660 " + node;
    if (!processInGroup(dialout->gr_gid))
        todo += std::string(todo.empty() ? "" : "; and ") +
                (listed ? "log in again (this session started before you joined the group dialout)"
                        : "as root, usermod -aG dialout " + user + ", then log in again");
    // In the group, on a node of the group: something else denies (an access list).
    return todo.empty() ? s : s + ": " + todo;
}

std::string folderOf(const std::string& dir)
{
    if (dir.size() > 1 && dir.back() == '/')
        return dir.substr(0, dir.size() - 1);
    return dir;
}

// Number after prefix when the rest of the name is all digits (-1 otherwise).
long numberAfter(const std::string& name, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    if (name.rfind(prefix, 0) != 0 || name.size() == n || name.size() - n > 9)
        return -1;
    for (size_t i = n; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9')
            return -1;
    return std::strtol(name.c_str() + n, nullptr, 10);
}

std::vector<CalloutDevice> fallbackDevices(const std::string& dir, const std::vector<std::string>& entries,
                                           std::vector<PassedOver>* passedOver)
{
    static const char* const kinds[] = {"ttyUSB", "ttyACM", "rfcomm"};
    std::vector<CalloutDevice> out;
    for (const char* kind : kinds) {
        std::vector<std::pair<long, std::string>> found;
        for (const auto& e : entries)
            if (long number = numberAfter(e, kind); number >= 0)
                found.emplace_back(number, e);
        std::sort(found.begin(), found.end());
        for (auto& f : found) {
            bool notThere = false;
            if (std::string what = notADevice(dir + "/" + f.second, &notThere); what.empty())
                out.push_back({dir + "/" + f.second, "usbserial-" + std::to_string(out.size())});
            else if (passedOver)
                passedOver->push_back({escapedText(f.second), what, notThere});
        }
    }
    return out;
}

std::vector<std::string> entriesOf(const std::string& dir)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

int speedConstant(int speed)
{
    switch (speed) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B2400;
    }
}

int speedValue(speed_t s)
{
    switch (s) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    default: return 0;
    }
}

} // namespace

std::string escapedText(std::string_view text, bool escapeNonAscii)
{
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case 27: out += "\\e"; break;
        default:
            if (c < 0x20 || c == 0x7f || (escapeNonAscii && c > 0x7f)) {
                char octal[8];
                std::snprintf(octal, sizeof octal, "\\%03o", c);
                out += octal;
            } else {
                out += ch;
            }
        }
    }
    return out;
}

void printPortError(const char* format, const char* path)
{
    int e = errno;
    if (path)
        std::printf(format, path, std::strerror(e), e);
    else
        std::printf(format, std::strerror(e), e);
}

bool pulseDTR(int fd, const char* path)
{
    int dtr = TIOCM_DTR;
    if (::ioctl(fd, TIOCMBIS, &dtr) == -1) {
        if (errno == ENOTTY || errno == EINVAL) {
            std::printf("No modem lines on %s: DTR and handshake lines left alone.\n", path);
            return false;
        }
        printPortError("Error asserting DTR %s - %s(%d).\n", path);
    }
    if (::ioctl(fd, TIOCMBIC, &dtr) == -1)
        printPortError("Error clearing DTR %s - %s(%d).\n", path);
    return true;
}

int closeFailedPort(int fd, const char* format, const char* path)
{
    printPortError(format, path);
    std::fflush(stdout);
    ::close(fd);
    return -1;
}

std::string deviceDir()
{
    {
        std::lock_guard<std::mutex> lock(dirMutex);
        if (!dirSetting.empty())
            return dirSetting;
    }
    const char* env = std::getenv("VELM4_DEVICE_DIR");
    if (env && *env)
        return folderOf(env);
    return "/dev";
}

void setDeviceDir(const std::string& dir)
{
    std::lock_guard<std::mutex> lock(dirMutex);
    dirSetting = folderOf(dir);
}

std::vector<CalloutDevice> calloutDevices(std::vector<PassedOver>* passedOver)
{
    const std::string dir = deviceDir();
    const std::vector<std::string> entries = entriesOf(dir);
    std::vector<CalloutDevice> named;
    for (const auto& e : entries)
        if (e.size() > 3 && e.rfind("cu.", 0) == 0)
            named.push_back({dir + "/" + e, escapedText(e.substr(3))});
    // A file named like a device must not take a device's place in the list.
    std::vector<CalloutDevice> out = devicesOnly(std::move(named), passedOver);
    if (out.empty())
        out = fallbackDevices(dir, entries, passedOver);
    return out;
}

std::string passedOverText(const std::vector<PassedOver>& passedOver, size_t named)
{
    std::string out;
    for (size_t i = 0; i < passedOver.size() && i < named; ++i) {
        const auto& p = passedOver[i];
        out += (out.empty() ? "" : "; ") + p.entry +
               (p.notThere ? " " + p.what : " passed over (" + p.what + ", not a serial device)");
    }
    // A folder full of such names must not fill the window: the rest counted.
    if (passedOver.size() > named)
        out += "; " + std::to_string(passedOver.size() - named) +
               (passedOver.size() - named == 1 ? " more entry" : " more entries") + " passed over (no serial devices)";
    return out;
}

int lastOpenError() { return lastOpenErrno; }

std::string openFailureText(const std::string& path, int error)
{
    const std::string node = nodeOf(path);
    const std::string reason = std::strerror(error);
    const std::string words = [&]() -> std::string {
        switch (error) {
        case ENOENT: {
            const std::string target = missingLinkTarget(path);
            if (target.empty())
                return path + " is not there";
            return path.substr(path.rfind('/') + 1) + " points to " + target + ", which is not there";
        }
        case EACCES:
        case EPERM: return permissionText(node);
        case ENOTTY: return node + " is not a serial port (" + reason + ")";
        case EBUSY: return node + " is in use by another program (" + reason + ")";
        default: return "cannot open " + node + ": " + reason;
        }
    }();
    // Names in the device folder are anybody's: shown on one line.
    return escapedText(words);
}

std::string missingLinkTarget(const std::string& path)
{
    std::error_code ec;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec)) || ec)
        return {};
    if (std::filesystem::exists(path, ec) || ec)
        return {};
    const auto target = std::filesystem::read_symlink(path, ec);
    return ec ? std::string() : target.string();
}

std::string portName(std::string_view path)
{
    size_t slash = path.rfind('/');
    std::string base(slash == std::string_view::npos ? path : path.substr(slash + 1));
    if (base.rfind("cu.", 0) == 0)
        return escapedText(base.substr(3));
    for (const auto& d : calloutDevices())
        if (d.path == path)
            return d.name;
    return escapedText(base);
}

int findCalloutDevice(int n, std::size_t maxPath, std::string& path)
{
    std::string found;
    int count = 0;
    for (const auto& device : calloutDevices()) {
        if (n <= count)
            break;
        if (device.path.size() >= maxPath)
            continue;
        std::printf("BSD path: %s", device.path.c_str());
        found = device.path;
        ++count;
        std::printf("\n");
    }
    path = found;
    if (found.empty())
        std::printf("No modem port found.\n");
    std::fflush(stdout);
    return count;
}

int openExclusivePort(const char* path, struct termios* found)
{
    lastOpenErrno = 0;
    // Opened without waiting for the carrier, then back to blocking mode.
    const int fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd == -1) {
        lastOpenErrno = errno;
        printPortError("Error opening serial port %s - %s(%d).\n", path);
        std::fflush(stdout);
        return -1;
    }
    auto fail = [&](const char* format) {
        lastOpenErrno = errno;
        return closeFailedPort(fd, format, path);
    };
    // Nobody else may open the port while we use it.
    if (::ioctl(fd, TIOCEXCL) == -1)
        return fail("Error setting TIOCEXCL on %s - %s(%d).\n");
    if (::fcntl(fd, F_SETFL, 0) == -1)
        return fail("Error clearing O_NONBLOCK %s - %s(%d).\n");
    if (::tcgetattr(fd, found) == -1)
        return fail("Error getting tty attributes %s - %s(%d).\n");
    return fd;
}

int openSerialPort(const char* path, int speed, struct termios* original)
{
    struct termios saved {};
    const int fd = openExclusivePort(path, &saved);
    if (fd == -1)
        return -1;
    if (original)
        *original = saved;
    std::printf("Current input baud rate is %d\n", speedValue(cfgetispeed(&saved)));
    std::printf("Current output baud rate is %d\n", speedValue(cfgetospeed(&saved)));

    struct termios options = saved;
    cfmakeraw(&options);
    options.c_cc[VMIN] = 1;
    options.c_cc[VTIME] = 10;
    cfsetispeed(&options, speedConstant(speed));
    cfsetospeed(&options, speedConstant(speed));
    // 8N1 with hardware flow control; the odd-parity flag is set while parity
    // itself stays disabled, as the devices expect.
    options.c_cflag |= CRTSCTS | PARODD | CLOCAL | CREAD;
    std::printf("Input baud rate changed to %d\n", speedValue(cfgetispeed(&options)));
    std::printf("Output baud rate changed to %d\n", speedValue(cfgetospeed(&options)));
    if (::tcsetattr(fd, TCSANOW, &options) == -1) {
        lastOpenErrno = errno;
        return closeFailedPort(fd, "Error setting tty attributes %s - %s(%d).\n", path);
    }

    // Pulse DTR, then raise DTR, RTS, CTS and DSR.
    if (pulseDTR(fd, path)) {
        int lines = TIOCM_DTR | TIOCM_RTS | TIOCM_CTS | TIOCM_DSR;
        if (::ioctl(fd, TIOCMSET, &lines) == -1)
            printPortError("Error setting handshake lines %s - %s(%d).\n", path);
        if (::ioctl(fd, TIOCMGET, &lines) == -1)
            printPortError("Error getting handshake lines %s - %s(%d).\n", path);
        std::printf("Handshake lines currently set to %d\n", lines);
    }
    std::fflush(stdout);
    return fd;
}

void closeSerialPort(int fd, const struct termios* original, int timeoutMs)
{
    if (fd < 0)
        return;
    // tcdrain can wait for ever on a line held by flow control: poll the
    // output queue instead and give up after the timeout.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int pending = 0;
        if (::ioctl(fd, TIOCOUTQ, &pending) == -1) {
            printPortError("Error waiting for drain - %s(%d).\n", nullptr);
            break;
        }
        if (pending <= 0)
            break;
        if (std::chrono::steady_clock::now() >= deadline) {
            ::tcflush(fd, TCOFLUSH);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (original && ::tcsetattr(fd, TCSANOW, original) == -1)
        printPortError("Error resetting tty attributes - %s(%d).\n", nullptr);
    ::close(fd);
}

ssize_t readTimeout(int fd, void* buffer, size_t count, int timeoutMs)
{
    if (fd < 0) {
        errno = EBADF;
        return -1;
    }
    struct pollfd p {fd, POLLIN, 0};
    int r;
    do {
        r = ::poll(&p, 1, timeoutMs < 0 ? 0 : timeoutMs);
    } while (r == -1 && errno == EINTR);
    if (r == -1)
        return -1;
    if (r == 0)
        return 0;
    if (p.revents & POLLNVAL) {
        errno = EBADF;
        return -1;
    }
    if (count == 0)
        return 0;
    ssize_t n;
    do {
        n = ::read(fd, buffer, count);
    } while (n == -1 && errno == EINTR);
    if (n == 0) {
        // Readable yet nothing to read: the other end hung up.
        errno = EIO;
        return -1;
    }
    if (n == -1 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return 0;
    return n;
}

bool lineHungUp(int fd)
{
    if (fd < 0)
        return false;
    struct pollfd p {fd, POLLIN, 0};
    int r;
    do {
        r = ::poll(&p, 1, 0);
    } while (r == -1 && errno == EINTR);
    return r == 1 && (p.revents & (POLLHUP | POLLERR)) != 0;
}

ssize_t readReply(int fd, char* buffer, size_t cap, int firstByteMs, int interByteMs, int replyMs, ReplyEnd* end)
{
    ReplyEnd why = ReplyEnd::Quiet;
    if (!end)
        end = &why;
    if (cap == 0) {
        *end = ReplyEnd::Failed;
        errno = EINVAL;
        return -1;
    }
    using clock = std::chrono::steady_clock;
    clock::time_point deadline {}; // set by the first byte
    size_t len = 0;
    *end = ReplyEnd::Full;
    while (len + 1 < cap) {
        int waitMs = len == 0 ? firstByteMs : interByteMs;
        // After the first byte the wait is cut to what is left of the reply.
        bool cut = false;
        if (replyMs >= 0 && len > 0) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - clock::now()).count();
            if (left <= 0) {
                *end = ReplyEnd::TimeUp;
                break;
            }
            cut = left < waitMs;
            waitMs = static_cast<int>(std::min<long long>(waitMs, left));
        }
        ssize_t n = readTimeout(fd, buffer + len, cap - 1 - len, waitMs);
        if (n < 0) {
            buffer[len] = 0;
            *end = ReplyEnd::Failed;
            return -1;
        }
        if (n == 0) {
            *end = cut ? ReplyEnd::TimeUp : ReplyEnd::Quiet;
            break;
        }
        if (len == 0)
            deadline = clock::now() + std::chrono::milliseconds(replyMs < 0 ? 0 : replyMs);
        len += static_cast<size_t>(n);
        char last = buffer[len - 1];
        if (last == '\n' || last == '\r') {
            *end = ReplyEnd::LineEnd;
            break;
        }
    }
    buffer[len] = 0;
    return static_cast<ssize_t>(len);
}

ssize_t writeAll(int fd, const void* data, size_t count, int timeoutMs)
{
    if (fd < 0) {
        errno = EBADF;
        return -1;
    }
    if (count == 0)
        return 0;
    // Non-blocking for the write alone: every read of a port polls first and
    // takes "nothing there" as nothing, so the flag does no harm to a reader
    // meanwhile.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags == -1)
        return -1;
    if (!(flags & O_NONBLOCK) && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == -1)
        return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    const char* p = static_cast<const char*>(data);
    size_t done = 0;
    int error = 0;
    while (done < count) {
        const ssize_t n = ::write(fd, p + done, count - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n == -1 && errno == EINTR)
            continue;
        if (n == -1 && errno != EAGAIN && errno != EWOULDBLOCK) {
            error = errno;
            break;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            error = ETIMEDOUT;
            break;
        }
        struct pollfd w {fd, POLLOUT, 0};
        if (::poll(&w, 1, static_cast<int>(left.count())) == -1 && errno != EINTR) {
            error = errno;
            break;
        }
    }
    if (!(flags & O_NONBLOCK))
        ::fcntl(fd, F_SETFL, flags);
    if (error != 0) {
        errno = error;
        return -1;
    }
    return static_cast<ssize_t>(done);
}

} // namespace platform::serial
