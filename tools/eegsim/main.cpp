// eegsim: an EEG interface device on a pseudo-terminal.
//
//   eegsim --kind 0|1|2 [--firmware new|old] --dir DIR --name NAME [--rate 120]
//          [--channels "10:40,11:5;20:30"] [--battery 6.0] [--seconds S]
//          [--garble P] [--hangup-after S] [--silent-for S]
//   eegsim --adapter MODE --dir DIR --name NAME
//
// Links DIR/cu.NAME to the pseudo-terminal, prints the terminal's path on one
// line and streams samples in real time until killed or S seconds passed; the
// link is removed on exit. Kind 0 answers "SR %d\r" (both firmwares), "FR %.4f\r"
// and "BL\r" (new firmware). With --adapter, no device at all but a serial
// adapter that misbehaves in one way (the --help text lists them), to try
// what the analyzer does with a device that answers as no kind it knows.
#include "platform/serial/UnreadInput.h"
#include "tools/eegsim/DeviceSignal.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

using namespace eegsim;

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void onSignal(int) { stopRequested = 1; }

struct Options {
    int kind = 0;
    bool oldFirmware = false;
    std::string dir;
    std::string name;
    int rate = 120;
    std::string channels = "10:40,11:5;20:30";
    // A charged battery: the analyzer switches port 1 off below its warning
    // voltage (5.1 V by default), so a flat default would end every recording.
    double battery = 6.0;
    double seconds = -1;
    double garble = 0;
    double hangupAfter = -1;
    double silentFor = 0;
    std::string adapter; // empty: a device of --kind
};

// The ways an adapter can fail to answer, as --adapter names them.
const char* const adapterModes[] = {"silent", "endless", "echo", "setup-then-silent", "never-reads",
                                    "close-mid-setup", "dribble"};

const char* const usageText =
    "usage: eegsim --kind 0|1|2 [--firmware new|old] --dir DIR --name NAME [--rate 120]\n"
    "              [--channels \"10:40,11:5;20:30\"] [--battery 6.0] [--seconds S]\n"
    "              [--garble P] [--hangup-after S] [--silent-for S]\n"
    "       eegsim --adapter MODE --dir DIR --name NAME\n"
    "       eegsim --help | --version\n";

[[noreturn]] void usage(const char* message)
{
    if (message)
        std::fprintf(stderr, "eegsim: %s\n", message);
    std::fputs(usageText, stderr);
    std::exit(2);
}

[[noreturn]] void help()
{
    std::fputs("eegsim: an EEG interface device simulated on a pseudo-terminal.\n\n", stdout);
    std::fputs(usageText, stdout);
    std::fputs("\n"
               "  --kind K          0: text lines of four channels; 1: one channel, a byte a sample;\n"
               "                    2: four channels in 9-byte frames\n"
               "  --firmware F      kind 0 firmware, new (answers battery queries) or old\n"
               "  --dir DIR         folder that gets the link cu.NAME to the terminal\n"
               "  --name NAME       device name (the analyzer recognises its first five characters)\n"
               "  --rate N          samples per second per channel (1..10000, default 120)\n"
               "  --channels SPEC   sine components per channel, Hz:amplitude, channels split by ';'\n"
               "  --battery V       battery voltage reported (default 6.0)\n"
               "  --seconds S       stop after S seconds (default: run until killed)\n"
               "  --garble P        corrupt each byte with probability P (0..1)\n"
               "  --hangup-after S  hang the line up after S seconds\n"
               "  --silent-for S    send and answer nothing for the first S seconds, as a device\n"
               "                    switched on late (--seconds and --hangup-after count from then)\n"
               "  --adapter MODE    no EEG device but an adapter that misbehaves, from each open of\n"
               "                    the terminal on: silent (sends nothing), endless (text without a\n"
               "                    line end, without pause), echo (sends back what it is sent),\n"
               "                    setup-then-silent (three reply lines, each once the one\n"
               "                    before was read, then nothing), never-reads (the same lines;\n"
               "                    takes nothing off the line: what is written fills it up),\n"
               "                    close-mid-setup (one reply line, then hangs up and ends),\n"
               "                    dribble (a letter every 100 ms, a line end every 40)\n"
               "  --help            print this help and exit\n"
               "  --version         print the version and exit\n\n"
               "Prints the terminal's path on one line and streams samples in real time;\n"
               "the link is removed on exit.\n",
               stdout);
    std::exit(0);
}

double number(const char* text, const char* option)
{
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(text, &end);
    if (errno || end == text || *end || !std::isfinite(v)) {
        std::string m = std::string("bad value for ") + option;
        usage(m.c_str());
    }
    return v;
}

Options parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h")
            help();
        if (a == "--version") {
            std::printf("eegsim %s\n", VELM4_VERSION);
            std::exit(0);
        }
        static const char* const valued[] = {"--kind",     "--firmware", "--dir",    "--name",   "--rate",
                                             "--channels", "--battery",  "--seconds", "--garble", "--hangup-after",
                                             "--silent-for", "--adapter"};
        if (std::none_of(std::begin(valued), std::end(valued), [&](const char* v) { return a == v; }))
            usage(("unknown option " + a).c_str());
        if (i + 1 >= argc)
            usage(("missing value for " + a).c_str());
        const char* v = argv[++i];
        if (a == "--kind") {
            double k = number(v, "--kind");
            if (k != 0 && k != 1 && k != 2)
                usage("--kind must be 0, 1 or 2");
            o.kind = static_cast<int>(k);
        } else if (a == "--firmware") {
            if (std::strcmp(v, "new") && std::strcmp(v, "old"))
                usage("--firmware must be new or old");
            o.oldFirmware = !std::strcmp(v, "old");
        } else if (a == "--dir") {
            o.dir = v;
        } else if (a == "--name") {
            o.name = v;
        } else if (a == "--rate") {
            double r = number(v, "--rate");
            if (r < 1 || r > 10000)
                usage("--rate must be 1..10000");
            o.rate = static_cast<int>(r);
        } else if (a == "--channels") {
            o.channels = v;
        } else if (a == "--battery") {
            o.battery = number(v, "--battery");
        } else if (a == "--seconds") {
            o.seconds = number(v, "--seconds");
        } else if (a == "--garble") {
            o.garble = number(v, "--garble");
            if (o.garble < 0 || o.garble > 1)
                usage("--garble must be 0..1");
        } else if (a == "--hangup-after") {
            o.hangupAfter = number(v, "--hangup-after");
        } else if (a == "--silent-for") {
            o.silentFor = number(v, "--silent-for");
            if (o.silentFor < 0)
                usage("--silent-for must not be negative");
        } else if (a == "--adapter") {
            if (std::none_of(std::begin(adapterModes), std::end(adapterModes),
                             [&](const char* m) { return std::strcmp(v, m) == 0; }))
                usage("--adapter must be silent, endless, echo, setup-then-silent, never-reads, close-mid-setup "
                      "or dribble");
            o.adapter = v;
        } else {
            usage(("unknown option " + a).c_str());
        }
    }
    if (o.dir.empty() || o.name.empty())
        usage("--dir and --name are required");
    if (o.name.find('/') != std::string::npos || o.name == "." || o.name == "..")
        usage("--name must be a plain name");
    return o;
}

double now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// Writes what the line takes now and keeps the rest.
void putOnLine(int line, std::string& bytes)
{
    if (bytes.empty())
        return;
    const ssize_t w = ::write(line, bytes.data(), bytes.size());
    if (w > 0)
        bytes.erase(0, static_cast<size_t>(w));
}

class Device {
public:
    Device(const Options& o, DeviceSignal& signal) : o_(o), signal_(signal), rate_(o.rate), random_(::getpid()) {}

    // Queues the samples due by now and puts them on the line (whole lines
    // only, so a slow reader loses samples, never half a line).
    void produce(double elapsed, int line)
    {
        long due = static_cast<long>(std::floor((elapsed - rateStart_) * rate_));
        while (produced_ < due) {
            ++produced_;
            signalTime_ += 1.0 / rate_;
            double uv[4];
            for (int c = 0; c < 4; ++c)
                uv[c] = signal_.microvolt(c, signalTime_);
            // A simulator held up by a busy machine owes seconds of samples
            // at once: they go on the line as they are made, and only a line
            // that takes no more is an overrun.
            if (pending_.size() > kMaxPending)
                send(line);
            if (pending_.size() > kMaxPending) {
                // Nobody reads: the device overruns, and says so once a time.
                if (!overrunning_)
                    std::fprintf(stderr, "eegsim: nobody reads: samples from %ld on are lost\n", produced_);
                overrunning_ = true;
                continue;
            }
            overrunning_ = false;
            switch (o_.kind) {
            case 0: queue(o_.oldFirmware ? oldFirmwareRecord(uv) : newFirmwareLine(uv)); break;
            case 1: queue(std::string(1, static_cast<char>(oneByteSample(uv[0])))); break;
            default: queue(nibbleFrame(uv)); break;
            }
        }
    }

    // Commands arrive as text ended by a carriage return.
    void receive(const char* bytes, ssize_t n, double elapsed)
    {
        for (ssize_t i = 0; i < n; ++i) {
            char c = bytes[i];
            if (c == '\r' || c == '\n') {
                if (!command_.empty())
                    execute(command_, elapsed);
                command_.clear();
            } else if (command_.size() < 64) {
                command_.push_back(c);
            }
        }
    }

    std::string& pending() { return pending_; }

    void send(int line) { putOnLine(line, pending_); }

private:
    static constexpr size_t kMaxPending = 4096;

    void queue(const std::string& bytes)
    {
        for (char c : bytes) {
            if (o_.garble > 0 && std::uniform_real_distribution<double>(0, 1)(random_) < o_.garble)
                c = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random_));
            pending_.push_back(c);
        }
    }

    void execute(const std::string& command, double elapsed)
    {
        std::fprintf(stderr, "eegsim: command \"%s\"\n", command.c_str());
        if (o_.kind != 0)
            return; // only the packet device takes commands
        if (command.rfind("SR ", 0) == 0) {
            int rate = std::atoi(command.c_str() + 3);
            if (rate >= 1 && rate <= 10000) {
                rate_ = rate;
                rateStart_ = elapsed;
                produced_ = 0;
                queue(rateReply(rate));
            }
        } else if (!o_.oldFirmware && command.rfind("FR ", 0) == 0) {
            queue(ratioReply(std::strtod(command.c_str() + 3, nullptr)));
        } else if (!o_.oldFirmware && command == "BL") {
            queue(batteryReply(o_.battery));
        }
    }

    const Options& o_;
    DeviceSignal& signal_;
    int rate_;
    double rateStart_ = 0;
    long produced_ = 0;
    bool overrunning_ = false;
    double signalTime_ = 0;
    std::string pending_;
    std::string command_;
    std::mt19937 random_;
};

// Writes what is still queued and waits (up to a second) until the reader
// has taken everything off the line: a terminal that hangs up drops what
// nobody read, which a device's wire would have delivered.
void letReaderTake(int master, int slave, std::string& rest)
{
    const double until = now() + 1.0;
    for (;;) {
        putOnLine(master, rest);
        const int unread = platform::serial::unreadInput(slave);
        if (rest.empty() && unread <= 0)
            return;
        if (now() >= until) {
            std::fprintf(stderr, "eegsim: the reader left %d bytes unread and %zu unsent\n", unread, rest.size());
            return;
        }
        timespec pause{0, 2000000};
        nanosleep(&pause, nullptr);
    }
}

// A reader has the terminal open while it holds it at a speed of its own
// (a device's 2400 or 9600 bit/s); a close gives the attributes found back.
bool readerHasIt(int slave, speed_t idle)
{
    termios t;
    return tcgetattr(slave, &t) == 0 && cfgetospeed(&t) != idle;
}

void pauseMs(long ms)
{
    timespec pause{ms / 1000, (ms % 1000) * 1000000};
    nanosleep(&pause, nullptr);
}

// Writes what fits now; what does not is dropped (an adapter's wire waits
// for nobody).
void offer(int master, const std::string& bytes)
{
    (void)!::write(master, bytes.data(), bytes.size());
}

// Waits, without a time limit, until the reader has read all it was sent;
// false when it let go of the terminal first, or we are to stop. A reader
// counts each read that ends a line as one reply, so lines that reach a late
// reader together would be one reply to it: each reply line waits for this.
bool readerTookAll(int slave, speed_t idle)
{
    while (!stopRequested && readerHasIt(slave, idle)) {
        if (platform::serial::unreadInput(slave) <= 0)
            return true;
        pauseMs(2);
    }
    return false;
}

// --adapter never-reads: the line from the reader to here is filled up
// before anyone opens it, so its writes find no room.
void fillTheLine(int slave)
{
    const int flags = fcntl(slave, F_GETFL);
    fcntl(slave, F_SETFL, flags | O_NONBLOCK);
    const std::string block(4096, 'x');
    long filled = 0;
    // The terminal moves what was written on to its far end a moment
    // later: full once a pause leaves no room either.
    for (long round = 1; round > 0;) {
        round = 0;
        for (ssize_t w; (w = ::write(slave, block.data(), block.size())) > 0;)
            round += w;
        filled += round;
        pauseMs(50);
    }
    fcntl(slave, F_SETFL, flags);
    std::fprintf(stderr, "eegsim: the line to the adapter holds %ld bytes nobody takes\n", filled);
}

// --adapter MODE: from each open of the terminal on (a reader holding it at
// another speed than idle), misbehaves as told until killed (close-mid-setup:
// until its hang-up).
int runAdapter(const Options& o, int master, int slave, speed_t idle, const std::string& link)
{
    const std::string& mode = o.adapter;
    bool open = false;
    long sent = 0;
    while (!stopRequested) {
        const bool nowOpen = readerHasIt(slave, idle);
        if (nowOpen != open) {
            open = nowOpen;
            std::fprintf(stderr, "eegsim: %s\n", open ? "opened" : "closed");
            if (open && (mode == "setup-then-silent" || mode == "never-reads" || mode == "close-mid-setup")) {
                offer(master, "OK VELM\r");
                pauseMs(50);
                if (mode == "close-mid-setup") {
                    std::string nothingMore;
                    letReaderTake(master, slave, nothingMore);
                    ::unlink(link.c_str());
                    ::close(slave);
                    ::close(master);
                    std::fprintf(stderr, "eegsim: hung up\n");
                    return 0;
                }
                if (readerTookAll(slave, idle)) {
                    offer(master, "OK READY\r");
                    if (readerTookAll(slave, idle)) {
                        pauseMs(50);
                        offer(master, "OK 120\r");
                    }
                }
            }
        }
        if (!open) {
            // What comes before an open is for no reader.
            tcflush(slave, TCIFLUSH);
        }
        char in[256];
        ssize_t n = 0;
        if (mode != "never-reads")
            while ((n = ::read(master, in, sizeof in)) > 0)
                if (mode == "echo")
                    offer(master, std::string(in, static_cast<size_t>(n)));
        if (open && mode == "endless") {
            std::string text(256, ' ');
            for (char& c : text)
                c = static_cast<char>('A' + sent++ % 26);
            offer(master, text);
        }
        if (open && mode == "dribble") {
            offer(master, ++sent % 40 == 0 ? std::string("\r") : std::string(1, static_cast<char>('a' + sent % 26)));
            pauseMs(100);
            continue;
        }
        pauseMs(2);
    }
    ::unlink(link.c_str());
    ::close(slave);
    ::close(master);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options o = parse(argc, argv);
    std::vector<Channel> channels;
    std::string error;
    if (!parseChannels(o.channels, channels, error))
        usage(error.c_str());

    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::fprintf(stderr, "eegsim: no pseudo-terminal: %s\n", std::strerror(errno));
        return 1;
    }
    const char* slaveName = ptsname(master);
    if (!slaveName) {
        std::fprintf(stderr, "eegsim: ptsname: %s\n", std::strerror(errno));
        return 1;
    }
    const std::string slavePath = slaveName;
    // Our own slave descriptor keeps the master usable while the reader
    // opens and closes the port; raw mode so nothing is echoed or translated.
    int slave = ::open(slavePath.c_str(), O_RDWR | O_NOCTTY);
    if (slave < 0) {
        std::fprintf(stderr, "eegsim: %s: %s\n", slavePath.c_str(), std::strerror(errno));
        return 1;
    }
    termios raw;
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

    std::string link = o.dir + "/cu." + o.name;
    struct stat st;
    if (lstat(link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            std::fprintf(stderr, "eegsim: %s exists and is not a link\n", link.c_str());
            return 1;
        }
        ::unlink(link.c_str()); // a link left by an earlier run
    }
    if (::symlink(slavePath.c_str(), link.c_str()) != 0) {
        std::fprintf(stderr, "eegsim: cannot link %s: %s\n", link.c_str(), std::strerror(errno));
        return 1;
    }

    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);

    // An adapter is ready before its terminal is named: a reader may open it
    // at once.
    const speed_t idle = cfgetospeed(&raw);
    if (o.adapter == "never-reads")
        fillTheLine(slave);

    std::printf("%s\n", slavePath.c_str());
    std::fflush(stdout);

    if (!o.adapter.empty())
        return runAdapter(o, master, slave, idle, link);

    DeviceSignal signal(channels, 0.5, static_cast<uint32_t>(::getpid()));
    Device device(o, signal);
    // Switched on late: what the reader writes meanwhile reaches nothing.
    for (const double until = now() + o.silentFor; !stopRequested && now() < until;) {
        char in[256];
        while (::read(master, in, sizeof in) > 0) {
        }
        timespec pause{0, 2000000};
        nanosleep(&pause, nullptr);
    }
    const double start = now();
    bool hangup = false;
    while (!stopRequested) {
        const double elapsed = now() - start;
        if (o.hangupAfter >= 0 && elapsed >= o.hangupAfter) {
            letReaderTake(master, slave, device.pending());
            hangup = true;
            break;
        }
        if (o.seconds >= 0 && elapsed >= o.seconds) {
            // S seconds are S * rate samples: the last ones due still go out,
            // and the reader gets a moment to take them before the hang-up.
            device.produce(o.seconds, master);
            letReaderTake(master, slave, device.pending());
            timespec linger{0, 500000000};
            nanosleep(&linger, nullptr);
            break;
        }
        char in[256];
        ssize_t n;
        while ((n = ::read(master, in, sizeof in)) > 0)
            device.receive(in, n, elapsed);
        device.produce(elapsed, master);
        device.send(master);
        timespec pause{0, 2000000};
        nanosleep(&pause, nullptr);
    }
    // Closing every descriptor of the master side hangs the line up for the reader.
    ::unlink(link.c_str());
    ::close(slave);
    ::close(master);
    if (hangup)
        std::fprintf(stderr, "eegsim: hung up\n");
    return 0;
}
