/*
 * Runs the update window, which fetches a short version text when it wakes and, on a button press,
 * saves one of three archives to the desktop or a chosen folder. addressOf builds the address and
 * startJob shares a Job between the transfer's callbacks and the window. The callbacks collect the
 * bytes, place the finished file and queue jobStarted, jobProgress and jobDone to the main thread,
 * where reports of a job other than job_ are dropped. liveJobs, under liveMutex, keeps cancelled
 * transfers listed until they end, so that the destructor can wait for them.
 */
#include "studio/shell/NQDownload.h"

#include "platform/appkit/Alert.h"
#include "platform/appkit/Controls.h"
#include "platform/appkit/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/SafeWrite.h"
#include "platform/net/Transfer.h"
#include "studio/shell/AppleScript.h"
#include "studio/shell/HelpMenu.h"
#include "studio/shell/StudioDefaults.h"

#include <QAbstractButton>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QKeySequence>
#include <QLabel>
#include <QProgressBar>
#include <QSettings>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace studio {

namespace appkit = platform::appkit;
namespace net = platform::net;

const char* const setCloseWebWindowXNotification = "setCloseWebWindowXNotification";

namespace {

constexpr size_t kVersionTextLimit = 4096; // only the first 17 bytes matter

// Takes an unsigned char because a signed one would make bytes from 0x80 up negative, and they
// would count as control characters. UTF-8 text must pass.
bool isControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

bool successStatus(long status) { return status >= 200 && status < 300; }

std::string runningVersion()
{
    auto& link = updateWindowLinks().runningVersion;
    return link ? link() : std::string("4.9.3");
}

// Does nothing while no link is set. awakeFromNib sends 1 and windowWillClose sends 0, so the two
// calls must stay paired.
void setTimerPause(int v)
{
    if (auto& link = updateWindowLinks().setTimerPause)
        link(v);
}

// A '%' without two hex digits after it is copied as it stands: "%41" gives "A", while "%4" stays
// "%4". The digits are tested first, so std::stoi has no reason to throw.
std::string percentDecode(std::string_view s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1]))
            && std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out.push_back(static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// Tells UTF-8 from Latin-1 by strict decoding. The bytes C3 A9 pass, while a lone E9 at the end
// fails because two more bytes would have to follow. An empty string passes.
bool validUtf8(std::string_view s)
{
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t more;
        unsigned char lo = 0x80, hi = 0xBF; // range of the first continuation byte
        if (c < 0x80)
            more = 0;
        else if (c >= 0xC2 && c <= 0xDF)
            more = 1;
        else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            if (c == 0xE0)
                lo = 0xA0; // no overlong forms
            if (c == 0xED)
                hi = 0x9F; // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            // In four-byte sequences the first continuation byte is narrowed too: F0 needs at
            // least 0x90, which rules out overlong forms, and F4 at most 0x8F, which keeps the
            // value within U+10FFFF.
            more = 3;
            if (c == 0xF0)
                lo = 0x90;
            if (c == 0xF4)
                hi = 0x8F;
        } else
            return false;
        // Tested before the continuation bytes are read. With one byte left and one more needed, 1
        // <= 1 rejects the text instead of reading past its end.
        if (s.size() - i <= more)
            return false;
        for (size_t k = 1; k <= more; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if (k == 1 ? (b < lo || b > hi) : (b & 0xC0) != 0x80)
                return false;
        }
        i += more + 1;
    }
    return true;
}

// Each byte as the Latin-1 character it stands for.
std::string latin1ToUtf8(std::string_view s)
{
    std::string out;
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out.push_back(ch);
        } else {
            // Two bytes carry the eight bits: E9 becomes C3 (0xC0 with the top two bits, 3) and A9
            // (0x80 with the low six, 0x29).
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// A name in UTF-8 stays; anything else was sent in Latin-1 (the old
// default of HTTP headers) and becomes the same characters in UTF-8.
std::string utf8Name(std::string_view s) { return validUtf8(s) ? std::string(s) : latin1ToUtf8(s); }

std::string trimmed(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    return std::string(s.substr(b, e - b));
}

// Writes all of [data, data + n) to fd.
bool writeAll(int fd, const char* data, size_t n)
{
    // write may take fewer bytes than asked, so the loop goes on from where it stopped, and a
    // signal just repeats the call. On failure errno is left for the caller, which puts it into
    // its message.
    while (n > 0) {
        ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Moves the finished partial file to `name` in `folder`, never replacing a
// file or link that is there: a taken name becomes "stem-1.ext",
// "stem-2.ext", ...
std::string placeFile(const std::string& partial, const std::string& folder, const std::string& name,
                      std::string& error)
{
    std::string stem = name, ext;
    // A dot at the very start is part of the stem, not an extension. "setup.zip" splits into
    // "setup" and ".zip", so the second try is "setup-1.zip"; "a.tar.gz" would become
    // "a.tar-1.gz".
    if (auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) {
        stem = name.substr(0, dot);
        ext = name.substr(dot);
    }
    for (int i = 0; i < 1000; ++i) {
        const std::string candidate = folder + "/" + (i == 0 ? name : stem + "-" + std::to_string(i) + ext);
        // A taken name shows as EEXIST from the move itself, and any other error ends the search.
        // After the plain name and the suffixes 1 to 999 it gives up, with the partial file still
        // in place for the caller to delete.
        if (!platform::foundation::moveToNewName(partial, candidate)) {
            if (errno == EEXIST)
                continue;
            error = std::string("Could not save the file: ") + std::strerror(errno);
            return {};
        }
        return candidate;
    }
    error = "Could not save the file: no free file name.";
    return {};
}

} // namespace

const char* const kUpdateAddressKey = "UpdateAddress";

namespace {
// The update window has no password field: the address in the defaults file
// is where a password is given.
std::string passwordPlace()
{
    return "write it into UpdateAddress in " + studioDefaultsPath().toStdString()
        + " as user:password@ (the address there then keeps user@ only)";
}
} // namespace

// A password written in the address lives in the password store; the
// defaults file keeps the address without it (an older file is rewritten so).
std::string updateBaseAddress()
{
    QSettings saved(studioDefaultsPath(), QSettings::IniFormat);
    const std::string written = saved.value(QString::fromLatin1(kUpdateAddressKey)).toString().trimmed().toStdString();
    const std::string kept = net::keepUrlPassword(written);
    // The two differ when keepUrlPassword took something out, so reading an address without a
    // password does not write to the defaults file.
    if (kept != written)
        saved.setValue(QString::fromLatin1(kUpdateAddressKey), QString::fromStdString(kept));
    return kept;
}

// Passes the address through keepUrlPassword before saving, so a password typed here does not
// reach the defaults file.
void setUpdateBaseAddress(const std::string& address)
{
    QSettings saved(studioDefaultsPath(), QSettings::IniFormat);
    saved.setValue(QString::fromLatin1(kUpdateAddressKey), QString::fromStdString(net::keepUrlPassword(address)));
}

// Both the name and the content must agree: the ending .zip in any case, then the first four
// bytes. A file that cannot be opened or is shorter than four bytes counts as no archive.
bool isZipArchive(const std::string& path)
{
    const QString name = QString::fromStdString(path);
    if (!name.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive))
        return false;
    // O_NOFOLLOW makes the open fail when the path itself is a symbolic link, so the bytes tested
    // belong to the named file.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    char head[4] = {};
    const ssize_t n = ::read(fd, head, sizeof head);
    ::close(fd);
    // A local file header, or the end record of an empty archive.
    return n == 4 && head[0] == 'P' && head[1] == 'K'
        && ((head[2] == 3 && head[3] == 4) || (head[2] == 5 && head[3] == 6));
}

// One set of links for the whole program, handed out by reference to be filled in. Callers here
// test a link before using it, so an unset one is simply passed over.
UpdateWindowLinks& updateWindowLinks()
{
    static UpdateWindowLinks links;
    return links;
}

// Reads three fields of five characters at offsets 0, 6 and 12: "4.9.3 1.2.0 2.0.1" gives 4.9.3,
// 1.2.0 and 2.0.1. The characters between the fields are not looked at, nor is anything after the
// 17th. A shorter text or a control character inside a field gives nullopt.
std::optional<VersionTexts> parseVersionText(std::string_view text)
{
    if (text.size() < 17)
        return std::nullopt;
    auto field = [&](size_t at) -> std::optional<std::string> {
        std::string_view f = text.substr(at, 5);
        if (std::any_of(f.begin(), f.end(), [](char c) { return isControl(static_cast<unsigned char>(c)); }))
            return std::nullopt;
        return std::string(f);
    };
    auto a = field(0), q = field(6), u = field(12);
    if (!a || !q || !u)
        return std::nullopt;
    return VersionTexts{*a, *q, *u};
}

// Takes the name from a Content-Disposition header, where filename* wins over filename whatever
// their order. The header attachment; filename="a;b.zip" gives "a;b.zip", since the quotes protect
// the semicolon. The result is empty when no name was sent, and may still hold path separators,
// which safeBaseName removes.
std::string suggestedFileName(std::string_view header)
{
    std::string plain, extended;
    size_t i = 0;
    while (i < header.size()) {
        // One parameter, up to a ';' outside quotes.
        std::string part;
        bool quoted = false;
        for (; i < header.size(); ++i) {
            char c = header[i];
            // Inside quotes a backslash makes the next character plain text, so an escaped quote
            // does not end the quoted part.
            if (quoted && c == '\\' && i + 1 < header.size()) {
                part.push_back(header[++i]);
                continue;
            }
            if (c == '"') {
                quoted = !quoted;
                continue;
            }
            if (c == ';' && !quoted)
                break;
            part.push_back(c);
        }
        // Steps over the ';'. After the last parameter it moves one past the end, which the loop
        // condition takes as finished.
        ++i;
        auto eq = part.find('=');
        // Parts without '=', such as the leading word attachment, are no parameters.
        if (eq == std::string::npos)
            continue;
        std::string key = trimmed(std::string_view(part).substr(0, eq));
        std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
        std::string value = trimmed(std::string_view(part).substr(eq + 1));
        if (key == "filename") {
            plain = value;
        } else if (key == "filename*") {
            // charset'language'percent-encoded
            auto tick = value.find('\'');
            // The name starts after the second tick. If either tick is missing, the whole value is
            // decoded as the name.
            auto tick2 = tick == std::string::npos ? tick : value.find('\'', tick + 1);
            extended = percentDecode(tick2 == std::string::npos ? value : value.substr(tick2 + 1));
            std::string charset = tick == std::string::npos ? std::string() : value.substr(0, tick);
            std::transform(charset.begin(), charset.end(), charset.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            // The charset matters after decoding: with iso-8859-1, %E9 has become the single byte
            // E9, which is turned into UTF-8 here. Other charsets are left to the utf8Name call at
            // the end.
            if (charset == "iso-8859-1" || charset == "latin1")
                extended = latin1ToUtf8(extended);
        }
    }
    return utf8Name(extended.empty() ? plain : extended);
}

// Reduces a name sent by the server to a plain file name: "a/b\..setup.zip" gives "setup.zip". The
// result can be empty, and onDone then falls back on archiveName.
std::string safeBaseName(std::string_view suggested)
{
    // The last path component, whichever separator the server used.
    if (auto slash = suggested.find_last_of("/\\"); slash != std::string_view::npos)
        suggested = suggested.substr(slash + 1);
    std::string name;
    for (char c : utf8Name(suggested))
        if (!isControl(static_cast<unsigned char>(c)))
            name.push_back(c);
    // Blanks go first, so that a dot behind them is seen as leading: " .x" ends as "x". For a name
    // of dots alone find_first_not_of returns npos, and the erase takes everything.
    name = trimmed(name);
    // No hidden files and no "." or "..".
    name.erase(0, name.find_first_not_of('.'));
    // The limit counts bytes, and leaves placeFile room for its suffix below the usual 255 bytes
    // of a file name.
    if (name.size() > 200) {
        size_t cut = 200;
        // name[cut] is the first byte dropped. If a two-byte character fills bytes 199 and 200,
        // byte 200 is a continuation, so cut goes back to 199 and the whole character is left out.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut; // not inside a UTF-8 sequence
        name.resize(cut);
    }
    return name;
}

namespace {

const char* const kDownloadErrorText = "An error occured during download.";

// The order decides the text: the special causes come before r.error, which would otherwise hide
// them. The version check passes 0 for stallSeconds, so its timeout reads as no answer in time
// even after some bytes came. An empty result means nothing failed.
std::string failureText(const net::TransferResult& r, long stallSeconds)
{
    if (r.decodeLimit)
        return "Decoding would make the file more than " + std::to_string(net::HttpRequest{}.maxDecodeRatio)
            + " times larger than what the server sent, so it was stopped and nothing was kept.";
    if (r.timedOut && r.bytesReceived > 0 && stallSeconds > 0)
        return "The download stalled: nothing arrived for " + std::to_string(stallSeconds)
            + " s, so it was stopped.";
    if (r.timedOut)
        return "The server did not answer in time, so the download was stopped.";
    if (!r.ok)
        return r.error;
    if (!successStatus(r.status)) {
        std::string text = std::string(kDownloadErrorText) + " (HTTP status " + std::to_string(r.status) + ")";
        if (r.credentialsWithheld)
            text += " The password in the update address was not sent: it would cross plain http to a server "
                    "not allowed plain HTTP.";
        if (r.passwordMissing)
            text += " The update address names a user whose password is not known, so none was sent: "
                    + passwordPlace() + ".";
        return text;
    }
    return {};
}

} // namespace

// One transfer. The worker thread fills the file and the memory; the main
// thread reads them only after the transfer's end was handed over to it.
struct NQDownload::Job {
    bool versionText = false;
    bool decode = false; // undo a content encoding while saving
    Archive archive = AppArchive;
    std::string folder;
    std::string partialPath;
    // Is -1 while no file is open, as in a version check. startArchive opens it and onDone closes
    // it; if the transfer cannot start, startArchive closes it itself.
    int fd = -1;
    std::string memory;
    std::atomic<long> status{0};
    // Set by the main thread and read by the worker at the end, so that a transfer finishing just
    // as it is cancelled does not place its file.
    std::atomic<bool> abandoned{false};
    // Why writing failed, noted in onData. It goes before the transfer's own error, which would
    // just say that the transfer was stopped.
    std::string writeError;
    std::shared_ptr<net::Transfer> transfer;
    // Set at the end, on the worker thread.
    net::TransferResult result;
    bool succeeded = false;
    std::string savedPath;
    std::string error;
};

// The same name serves as the last part of the address, inside the temporary file's name, and as
// the saved name when the server suggests none.
const char* NQDownload::archiveName(Archive a)
{
    switch (a) {
    case QCArchive:
        return "VELM4qcf.zip";
    case AUArchive:
        return "VELM4AUCf.zip";
    default:
        return "VELM4uf.zip";
    }
}

// Every running transfer of every window: a window waits for its own before
// it goes away, so no worker ever posts to a deleted window.
namespace {
std::mutex liveMutex;
// An entry leaves when jobDone runs or the window is destroyed, not on cancel: a cancelled
// transfer may still be working. The window pointer is just compared here, not followed.
std::vector<std::pair<const NQDownload*, std::shared_ptr<NQDownload::Job>>> liveJobs;
} // namespace

void NQDownload::registerNibClass()
{
    appkit::registerNibClass("NQDownload", [](QWidget* parent) -> QObject* { return new NQDownload(parent); });
}

// The initialiser runs the registration at program start, so the class can be found by name before
// a nib asks for it. The comma turns the void call into a value.
[[maybe_unused]] static const bool downloadClassRegistered = (NQDownload::registerNibClass(), true);

NQDownload::NQDownload(QObject* parent)
    : QObject(parent)
{
    timer_ = new QTimer(this);
    timer_->setInterval(1000);
    QObject::connect(timer_, &QTimer::timeout, this, [this] { timerUpdate(); });
    timer_->start();
}

NQDownload::~NQDownload()
{
    if (!closed_)
        windowWillClose();
    // The jobs are copied out under the lock and waited for outside it, so that liveMutex is not
    // held during a wait. The shared pointers keep each Job alive after its entry is erased.
    std::vector<std::shared_ptr<Job>> mine;
    {
        std::lock_guard<std::mutex> lock(liveMutex);
        for (auto it = liveJobs.begin(); it != liveJobs.end();) {
            if (it->first == this) {
                mine.push_back(it->second);
                it = liveJobs.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& job : mine) {
        job->abandoned = true;
        if (job->transfer) {
            job->transfer->cancel();
            // The callbacks hold a plain pointer to this window, hence the wait for each transfer
            // to end, for up to 30 seconds. Calls already queued to the window are discarded by Qt
            // when the object is destroyed.
            job->transfer->wait(std::chrono::seconds(30));
        }
    }
}

// The strings are the names the nib uses, so their spelling must stay as it is, setCloseWinodw and
// CloseWinodw included.
void NQDownload::nibConnections(appkit::NibConnections& c)
{
    c.outlet("window", window_);
    c.outlet("VELM4versionField", ui.VELM4versionField);
    c.outlet("newVELM4versionField", ui.newVELM4versionField);
    c.outlet("newQCversionField", ui.newQCversionField);
    c.outlet("newAUversionField", ui.newAUversionField);
    c.outlet("URLField", ui.URLField);
    c.outlet("statusField", ui.statusField);
    c.outlet("setCloseWinodw", ui.setCloseWinodw);
    c.outlet("updateInfoButton", ui.updateInfoButton);
    c.outlet("downloadCancelButton", ui.downloadCancelButton);
    c.outlet("downloadCancelQCButton", ui.downloadCancelQCButton);
    c.outlet("downloadCancelAUButton", ui.downloadCancelAUButton);
    c.outlet("openButton", ui.openButton);
    c.outlet("decodeButton", ui.decodeButton);
    c.outlet("directoryMatrix", ui.directoryMatrix);
    c.outlet("progressIndicator", ui.progressIndicator);
    c.action("downloadOrCancel", [this](QObject* s) { downloadOrCancel(s); });
    c.action("downloadOrCancelQC", [this](QObject* s) { downloadOrCancelQC(s); });
    c.action("downloadOrCancelAU", [this](QObject* s) { downloadOrCancelAU(s); });
    c.action("showupdateInfo", [this](QObject* s) { showupdateInfo(s); });
    c.action("CloseWinodw", [this](QObject* s) { CloseWinodw(s); });
}

void NQDownload::awakeFromNib()
{
    std::printf("windowControllerDidLoadNib \n");
    std::fflush(stdout);
    if (!window_)
        window_ = qobject_cast<QWidget*>(parent());
    appkit::showTransferProgress(ui.progressIndicator, false, false, 0, 0);
    platform::foundation::NotificationCenter::defaultCenter().addObserver(
        setCloseWebWindowXNotification,
        [this] {
            // The notification may be posted on another thread, while widgets belong to the main
            // one, so the call is queued there. The observer is registered under this, which is
            // how windowWillClose removes it.
            if (appkit::isMainThread())
                setCloseWebWindowXQ();
            else
                QMetaObject::invokeMethod(this, [this] { setCloseWebWindowXQ(); }, Qt::QueuedConnection);
        },
        this);
    setTimerPause(1);
    if (window_) {
        window_->installEventFilter(this);
        window_->setWindowFlag(Qt::WindowStaysOnTopHint, true); // floats like a status window
    }
    // Must come after the flag is set: in Qt, changing a window flag hides a window that is
    // already visible.
    showTheWindow(window_);
    appkit::setStringValue(ui.VELM4versionField, QString::fromStdString(runningVersion()));
    downloadVersion();
}

// Watches the window without taking its events: the base class result is returned, so closing and
// moving go on as usual. The frame passed on includes the title bar.
bool NQDownload::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_) {
        switch (event->type()) {
        case QEvent::Close:
            windowWillClose();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (auto& link = updateWindowLinks().setSelectSizeR) {
                const QRect f = window_->frameGeometry();
                link(float(f.x()), float(f.y()), float(f.width()), float(f.height()));
            }
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void NQDownload::showTheWindow(QWidget* w)
{
    if (w && !w->isVisible())
        w->show();
}

// Reached from the close event and from the destructor, so closed_ lets the work happen once. It
// is set before cancel(), which then leaves the status line alone.
void NQDownload::windowWillClose()
{
    if (closed_)
        return;
    closed_ = true;
    timer_->stop();
    setTimerPause(0);
    platform::foundation::NotificationCenter::defaultCenter().removeObserversOf(this);
    if (job_)
        cancel();
}

// Leads through setCloseWinodw and closeXWindow to close() on the window; the close event then
// brings eventFilter to windowWillClose. The integer value is not used on the way.
void NQDownload::CloseWinodw(QObject* sender) { setCloseWinodw(appkit::integerValue(sender)); }

void NQDownload::setCloseWinodw(int) { closeXWindow(); }

void NQDownload::closeXWindow() { closeTheWindow(window_); }

void NQDownload::closeTheWindow(QWidget* w)
{
    if (w)
        w->close();
}

void NQDownload::setCloseWebWindowXQ() { CloseWebWindowX(); }

void NQDownload::CloseWebWindowX()
{
    // The separate web window is never opened here, so there is nothing to close.
    appkit::setStringValue(ui.updateInfoButton, QStringLiteral("Update Info..."));
}

void NQDownload::showupdateInfo(QObject*) { SimpleRunAppleScript(helpPageScript("VELM4mUpdate.html")); }

void NQDownload::setStatus(const QString& text) { appkit::setStringValue(ui.statusField, text); }

// Gives -1 when there is no bar or its maximum is 0, the busy state without a known length, which
// also avoids a division by zero.
double NQDownload::progress() const
{
    if (!ui.progressIndicator || ui.progressIndicator->maximum() == 0)
        return -1.0;
    return double(ui.progressIndicator->value()) / ui.progressIndicator->maximum();
}

// Builds the full address of one file, or reports why it cannot and returns nullopt. The password
// is put in at the last step, so the checks and the printed note work on the address without it.
std::optional<std::string> NQDownload::addressOf(const char* fileName)
{
    const std::string base = updateBaseAddress();
    if (base.empty()) {
        std::printf("No update address is configured.\n");
        std::fflush(stdout);
        setStatus(QStringLiteral("No update address is configured."));
        return std::nullopt;
    }
    const QUrl url(QString::fromStdString(base), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // A query or fragment is refused because the file name is appended at the end: after "?x=1" it
    // would become part of the query instead of the path.
    if (!url.isValid() || (scheme != "http" && scheme != "https") || url.host().isEmpty() || url.hasQuery()
        || url.hasFragment()) {
        appkit::runAlertPanel(QStringLiteral("Invalid or unsupported URL"),
                              QStringLiteral("The entered URL is either invalid or unsupported."),
                              QStringLiteral("OK"), QString());
        return std::nullopt;
    }
    // Without a keyring the password of the address lasts one run: say so
    // while it is there, and that it is missing once it is gone.
    if (const std::string note = net::passwordNote(base, passwordPlace()); !note.empty()) {
        std::printf("%s\n", note.c_str());
        std::fflush(stdout);
        setStatus(QString::fromStdString(note));
    }
    return net::withKeptPassword(base + (base.back() == '/' ? "" : "/") + fileName);
}

// On false the job is off the live list and job_ is unchanged; closing and deleting the job's file
// is then up to the caller.
bool NQDownload::startJob(std::shared_ptr<Job> job, const std::string& url)
{
    net::HttpRequest rq;
    rq.url = url;
    rq.timeoutSeconds = job->versionText ? 30 : 0; // an installer may take long
    rq.stallSeconds = stallSeconds_; // but not forever on a server that stopped sending
    rq.decodeContent = job->versionText || job->decode; // the version text is read, never kept
    const long stall = job->versionText ? 0 : stallSeconds_; // the version text has a time limit of its own
    NQDownload* self = this;
    net::TransferEvents ev;
    ev.onStart = [self, job](long status, int64_t size) {
        // Stored at once on the worker, not in the queued call: onData needs the status to tell an
        // error page from the file.
        job->status = status;
        QMetaObject::invokeMethod(self, [self, job, status, size] { self->jobStarted(job, status, size); },
                                  Qt::QueuedConnection);
    };
    ev.onData = [job](const char* data, size_t n) {
        if (!successStatus(job->status.load()))
            return true; // an error page is not the file
        if (job->versionText) {
            // Keeps the text within the limit. With 4000 bytes held and 500 arriving, 96 are
            // added. The inner min keeps the subtraction from wrapping below zero; the excess is
            // dropped while the transfer runs on.
            job->memory.append(data, std::min(n, kVersionTextLimit - std::min(kVersionTextLimit, job->memory.size())));
        } else if (!writeAll(job->fd, data, n)) {
            job->writeError = std::string("Could not write the file: ") + std::strerror(errno);
            // Returning false stops the transfer, as with a full disk. The error page above
            // returns true instead, so that the transfer ends normally and its status can be
            // reported.
            return false;
        }
        return true;
    };
    // A few reports a second, not one per read, reach the window.
    ev.onProgress = [self, job](int64_t now, int64_t) {
        if (successStatus(job->status.load())) // an error page is not the file
            QMetaObject::invokeMethod(self, [self, job, now] { self->jobProgress(job, now); }, Qt::QueuedConnection);
    };
    ev.onDone = [self, job, stall](const net::TransferResult& r) {
        job->result = r;
        if (job->fd >= 0) {
            ::close(job->fd);
            job->fd = -1;
        }
        // All four must hold: a complete transfer, not cancelled, a 2xx status, and no cancel from
        // the window meanwhile.
        job->succeeded = r.ok && !r.cancelled && successStatus(r.status) && !job->abandoned.load();
        if (!job->writeError.empty())
            job->error = job->writeError;
        else if (!r.cancelled && !job->abandoned.load())
            job->error = failureText(r, stall);
        if (!job->versionText) {
            if (job->succeeded) {
                std::string name = safeBaseName(suggestedFileName(r.header("Content-Disposition")));
                if (name.empty())
                    name = archiveName(job->archive);
                job->savedPath = placeFile(job->partialPath, job->folder, name, job->error);
                // placeFile returns an empty path on failure and has then filled job->error, so a
                // complete download can still end as a failure here.
                job->succeeded = !job->savedPath.empty();
            }
            ::unlink(job->partialPath.c_str()); // gone already when it was placed
        }
        // The last step of the callback: once this is queued, the result, paths and error belong
        // to the main thread.
        QMetaObject::invokeMethod(self, [self, job] { self->jobDone(job); }, Qt::QueuedConnection);
    };
    {
        // Registered before it starts, so the window waits for it however
        // quickly it ends.
        std::lock_guard<std::mutex> lock(liveMutex);
        liveJobs.emplace_back(this, job);
    }
    job->transfer = net::startHttp(std::move(rq), std::move(ev));
    if (!job->transfer) {
        std::lock_guard<std::mutex> lock(liveMutex);
        liveJobs.erase(std::remove_if(liveJobs.begin(), liveJobs.end(), [&](auto& e) { return e.second == job; }),
                       liveJobs.end());
        return false;
    }
    // Set after the start without losing reports: they are queued, and the main thread gets to
    // them only after this method has returned, when job_ is in place.
    job_ = job;
    expectedContentLength_ = -1;
    receivedContentLength_ = 0;
    receivedSoFar_ = 0;
    setDownloading(true);
    return true;
}

// Cancels whatever is running before it starts the check. The job has no file, so there is nothing
// to clean up when the start fails.
void NQDownload::downloadVersion()
{
    fromDownloadVersion_ = 1;
    if (job_)
        cancel();
    const auto url = addressOf(versionFileName);
    if (!url)
        return;
    auto job = std::make_shared<Job>();
    job->versionText = true;
    if (!startJob(job, *url))
        appkit::runAlertPanel(QStringLiteral("Invalid or unsupported URL"),
                              QStringLiteral("The entered URL is either invalid or unsupported."),
                              QStringLiteral("OK"), QString());
}

void NQDownload::downloadOrCancel(QObject*) { downloadArchive(AppArchive, ui.downloadCancelButton); }
void NQDownload::downloadOrCancelQC(QObject*) { downloadArchive(QCArchive, ui.downloadCancelQCButton); }
void NQDownload::downloadOrCancelAU(QObject*) { downloadArchive(AUArchive, ui.downloadCancelAUButton); }

void NQDownload::showButtons(bool visible)
{
    for (QAbstractButton* b : {ui.downloadCancelButton, ui.downloadCancelQCButton, ui.downloadCancelAUButton})
        if (b)
            b->setVisible(visible);
}

void NQDownload::downloadArchive(Archive a, QAbstractButton* own)
{
    static const char* const traces[] = {"downloadOrCancel ", "downloadOrCancelQC ", "downloadOrCancelAU "};
    fromDownloadVersion_ = 0;
    // Leaves the pressed button alone on show while its archive is handled. The ways out from here
    // call showButtons(true), or the other two would stay hidden.
    for (QAbstractButton* b : {ui.downloadCancelButton, ui.downloadCancelQCButton, ui.downloadCancelAUButton})
        if (b && b != own)
            b->setVisible(false);
    // The button doubles as Cancel, so a press during any transfer, the version check included,
    // stops it and starts nothing.
    if (job_) {
        // Read before cancel(), which resets job_. The text set below then replaces the more
        // general one from cancel().
        const bool checking = job_->versionText;
        cancel();
        if (checking)
            setStatus(QStringLiteral("The version check was cancelled by the download button: the newest versions are "
                                     "not shown. Press it again to download."));
        showButtons(true);
        return;
    }
    // Indexed by the Archive value, so the order of the traces must follow the enum.
    std::printf("%s\n", traces[a]);
    std::fflush(stdout);
    // An override goes before both the folder choice and the panel.
    if (!destinationOverride_.empty()) {
        startArchive(a, destinationOverride_);
    } else if (appkit::selectedTag(ui.directoryMatrix) <= 0) {
        std::string desktop = platform::foundation::desktopDir();
        // Removes trailing slashes but keeps a lone "/": "/home/Desktop//" becomes
        // "/home/Desktop".
        while (desktop.size() > 1 && desktop.back() == '/')
            desktop.pop_back();
        startArchive(a, desktop);
    } else {
        // The folder panel, as a sheet of the update window.
        auto* panel = new QFileDialog(window_, QStringLiteral("Save %1 in").arg(archiveName(a)), QDir::homePath());
        panel->setFileMode(QFileDialog::Directory);
        panel->setOption(QFileDialog::ShowDirsOnly, true);
        panel->setWindowModality(Qt::WindowModal);
        panel->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(panel, &QFileDialog::fileSelected, this,
                         [this, a](const QString& dir) { startArchive(a, dir.toStdString()); });
        QObject::connect(panel, &QFileDialog::rejected, this, [this] {
            cancel();
            showButtons(true);
        });
        // Returns at once. The download starts when fileSelected arrives, and dismissing the panel
        // brings the buttons back.
        panel->open();
    }
}

// Goes from address to temporary file to transfer, and brings back the buttons at whichever step
// fails, because downloadArchive has hidden two of them.
void NQDownload::startArchive(Archive a, const std::string& folder)
{
    const auto url = addressOf(archiveName(a));
    if (!url) {
        showButtons(true);
        return;
    }
    auto job = std::make_shared<Job>();
    job->archive = a;
    job->folder = folder;
    job->decode = appkit::integerValue(ui.decodeButton) != 0;
    // The bytes go to a hidden file of our own in the chosen folder until
    // they are complete; only then does the file get its name.
    std::string tmpl = folder + "/." + archiveName(a) + ".XXXXXX";
    // mkostemp writes the chosen name over the X's, so it needs a writable, null-terminated copy.
    // It creates a new file and does not open an existing one.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    job->fd = ::mkostemp(buf.data(), O_CLOEXEC);
    if (job->fd < 0) {
        failed("Could not write into " + folder + ": " + std::strerror(errno));
        showButtons(true);
        return;
    }
    job->partialPath = buf.data();
    // Without a transfer no onDone will tidy up, so the temporary file is closed and deleted here.
    if (!startJob(job, *url)) {
        ::close(job->fd);
        ::unlink(job->partialPath.c_str());
        appkit::runAlertPanel(QStringLiteral("Invalid or unsupported URL"),
                              QStringLiteral("The entered URL is either invalid or unsupported."),
                              QStringLiteral("OK"), QString());
        showButtons(true);
    }
}

// Asks the transfer to stop but does not wait. The worker's onDone later deletes the partial file,
// and jobDone takes the job off the live list and ignores it, since job_ has been reset. With
// nothing running this does no more than bring the controls to rest.
void NQDownload::cancel()
{
    if (job_) {
        job_->abandoned = true;
        if (job_->transfer)
            job_->transfer->cancel();
        // The status line said how far it had come: it says that it stopped.
        if (!closed_)
            setStatus(job_->versionText
                          ? QStringLiteral("The version check was cancelled: the newest versions are not shown.")
                          : QStringLiteral("Download cancelled after %1 bytes; nothing was saved.")
                                .arg(static_cast<qlonglong>(receivedSoFar_)));
        job_.reset();
    }
    setDownloading(false);
}

// Switches the controls between the running and the resting state; a repeated call with the same
// state changes nothing. Going to rest also drops job_, so callers that still need the job must
// hold their own reference.
void NQDownload::setDownloading(bool d)
{
    if (isDownloading_ == d)
        return;
    isDownloading_ = d;
    // Buttons and titles go together by index, so both lists must keep the same order.
    QAbstractButton* buttons[] = {ui.downloadCancelButton, ui.downloadCancelQCButton, ui.downloadCancelAUButton};
    static const char* const titles[] = {"Download VELM4", "Download QC plugin", "Download AU plugin"};
    if (d) {
        appkit::showTransferProgress(ui.progressIndicator, true, false, 0, -1); // busy until a length comes
        for (QAbstractButton* b : buttons)
            if (b) {
                b->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Period));
                b->setText(QStringLiteral("Cancel"));
            }
        appkit::setStringValue(ui.updateInfoButton, QStringLiteral("Start Checking..."));
        savedPath_.clear();
    } else {
        // Empty however it ended: the status line says how.
        appkit::showTransferProgress(ui.progressIndicator, false, false, 0, 0);
        for (int i = 0; i < 3; ++i)
            if (buttons[i]) {
                buttons[i]->setShortcut(QKeySequence());
                buttons[i]->setText(QString::fromLatin1(titles[i]));
            }
        job_.reset();
        receivedContentLength_ = 0;
        appkit::setStringValue(ui.updateInfoButton, QStringLiteral("Update Info..."));
    }
}

// An error status leaves the bar busy and the expected length at -1, so the size of an error page
// is not shown as that of the file.
void NQDownload::jobStarted(const std::shared_ptr<Job>& job, long status, int64_t size)
{
    if (job != job_ || !successStatus(status))
        return;
    expectedContentLength_ = size;
    if (!job->versionText)
        appkit::setStringValue(ui.URLField, QString::number(static_cast<qlonglong>(size)));
    appkit::showTransferProgress(ui.progressIndicator, true, false, 0, size);
}

void NQDownload::jobProgress(const std::shared_ptr<Job>& job, int64_t received)
{
    if (job != job_)
        return;
    // Counts even when no length was announced, and so serves the message in cancel().
    // receivedContentLength_ moves only when the length is known.
    receivedSoFar_ = received;
    // Bytes as they came over the wire, like the announced length, also
    // while they are decoded.
    if (!job->versionText)
        setStatus(QString::fromStdString(net::receivedText(received, std::max<int64_t>(0, expectedContentLength_))));
    if (expectedContentLength_ > 0)
        receivedContentLength_ = received;
    appkit::showTransferProgress(ui.progressIndicator, true, false, received, expectedContentLength_);
}

// Takes the job off the live list before asking whether it is current, so that cancelled jobs
// leave it too.
void NQDownload::jobDone(const std::shared_ptr<Job>& job)
{
    {
        std::lock_guard<std::mutex> lock(liveMutex);
        liveJobs.erase(std::remove_if(liveJobs.begin(), liveJobs.end(), [&](auto& e) { return e.second == job; }),
                       liveJobs.end());
    }
    if (job != job_)
        return; // cancelled or replaced meanwhile
    // This resets job_, but job refers to the copy held by the queued call, so it can still be
    // read below.
    setDownloading(false);
    if (job->succeeded) {
        open(job);
    } else {
        failed(job->error);
        showButtons(true);
    }
}

void NQDownload::failed(const std::string& description)
{
    appkit::runAlertPanel(QStringLiteral("Download Failed"),
                          description.empty() ? QString::fromLatin1(kDownloadErrorText)
                                              : QString::fromStdString(description),
                          QStringLiteral("OK"), QString());
}

// Ends a successful job: an archive gets a status line and may be opened, while a version text
// fills the three fields. An archive is opened only if the open button is on and isZipArchive
// accepts it.
void NQDownload::open(const std::shared_ptr<Job>& job)
{
    if (!job->versionText) {
        savedPath_ = job->savedPath;
        const QString saved = QString::fromStdString(savedPath_);
        if (appkit::integerValue(ui.openButton) == 0) {
            setStatus(QStringLiteral("Saved to %1").arg(saved));
        } else if (!isZipArchive(savedPath_)) {
            // Whatever else came is left for the user: nothing downloaded runs from here.
            setStatus(QStringLiteral("Saved to %1; not opened: it is no zip archive.").arg(saved));
        } else {
            auto& link = updateWindowLinks().openFile;
            // An unset link counts as not opened, and the status line then says so while the saved
            // file stays.
            const bool opened = link && link(savedPath_);
            setStatus(opened ? QStringLiteral("Saved to %1 and opened.").arg(saved)
                             : QStringLiteral("Saved to %1; it could not be opened.").arg(saved));
        }
        showButtons(true);
        return;
    }
    const auto versions = parseVersionText(job->memory);
    if (!versions) {
        std::printf("Failed to open openOldFileToBuffer 'dat, data'.\n");
        std::fflush(stdout);
        setStatus(QStringLiteral("The version text could not be read."));
        return;
    }
    std::printf("open openOldFileToBuffer 'dat, data'.\n");
    // parseVersionText has accepted the text, so at least 17 bytes are there to index.
    for (int i = 0; i < 17; ++i)
        std::printf("char %d = %c \n", i, job->memory[static_cast<size_t>(i)]);
    std::fflush(stdout);
    newVersions_ = {versions->velm4, versions->qc, versions->au};
    // Latin-1 gives one character for each byte, so a byte above 0x7F, which parseVersionText lets
    // through, still shows as a single character.
    appkit::setStringValue(ui.newVELM4versionField, QString::fromLatin1(versions->velm4.c_str()));
    appkit::setStringValue(ui.newQCversionField, QString::fromLatin1(versions->qc.c_str()));
    appkit::setStringValue(ui.newAUversionField, QString::fromLatin1(versions->au.c_str()));
}

} // namespace studio
