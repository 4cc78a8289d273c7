/*
 * Starts FTP uploads, downloads and listings and reports their outcome through process-wide flags
 * and stderr. mainCFFTP checks the address and picks a start function, which prepares the local
 * side, builds a request and passes it to launch; the call returns while the transfer's callbacks
 * do the rest. Each transfer's state lives in a shared object held by its callbacks. A common list
 * and count let CFFTCFRunLoopStop cancel what runs and waitFTPTransfersIdle wait for the end.
 */
#include "NQSerialFFT/NQFTPTransfer.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>

#include "NQSerialFFT/FTPListing.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/WebLiveBlock.h"
#include "platform/net/PasswordStore.h"
#include "platform/net/Transfer.h"

namespace studio {

// Cleared by mainCFFTP once a known mode was handled, and set to 1 again when an upload fails.
std::atomic<int> firsttimemainCFFTP{1};
// Becomes 1 only when the finished file stands under its final name, and 0 when a download fails.
std::atomic<int> downComplete{0};

namespace {

using platform::net::FtpRequest;
using platform::net::Transfer;
using platform::net::TransferEvents;
using platform::net::TransferResult;

// Running transfers of this engine, for stopping and waiting.
struct Running {
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::shared_ptr<Transfer>> transfers;
    // Counts launches whose done callback has not returned. The list cannot serve for this, since
    // finished transfers stay in it until the next start removes them.
    int count = 0;
};

Running& running() {
    // Never destroyed, so a transfer that ends while the process exits still finds a valid mutex.
    static Running* r = new Running;
    return *r;
}

struct PlainServers {
    std::mutex mutex;
    std::string lastUploadError;
};

PlainServers& plainServers() {
    static PlainServers* p = new PlainServers;
    return *p;
}

void setLastUploadError(const std::string& e) {
    auto& p = plainServers();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.lastUploadError = e;
}

void transferStarted(const std::shared_ptr<Transfer>& t) {
    auto& r = running();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Finished transfers are dropped here, so the list does not grow with each transfer of a long
    // session.
    r.transfers.erase(std::remove_if(r.transfers.begin(), r.transfers.end(),
                                     [](const auto& x) { return x->finished(); }),
                      r.transfers.end());
    r.transfers.push_back(t);
}

void countUp() {
    auto& r = running();
    std::lock_guard<std::mutex> lock(r.mutex);
    ++r.count;
}

void countDown() {
    auto& r = running();
    std::lock_guard<std::mutex> lock(r.mutex);
    --r.count;
    r.cv.notify_all();
}

// The last path component, when it is a usable plain file name.
std::string lastComponent(const std::string& path) {
    std::string p = path;
    while (!p.empty() && p.back() == '/') p.pop_back();
    auto slash = p.find_last_of('/');
    std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return {};
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f) return {};
    return name;
}

std::string percentEncode(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: a negative char would be invalid for isalnum and would give a
    // wrong index from c >> 4. "my file#1" becomes "my%20file%231", and a slash is encoded too, so
    // the result is a single path component.
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string urlWithSlash(std::string url) {
    if (url.empty() || url.back() != '/') url += '/';
    return url;
}

bool isFtpUrl(const std::string& url) {
    return url.rfind("ftp://", 0) == 0 || url.rfind("ftps://", 0) == 0;
}

FtpRequest makeRequest(FtpRequest::Mode mode, const std::string& url, const char* user,
                       const char* password) {
    FtpRequest rq;
    rq.mode = mode;
    rq.url = url;
    // Without a user name no credentials are set, even if a password was given; a null password
    // becomes an empty one.
    if (user && *user) rq.credentials = {user, password ? password : "", ""};
    // The environment's proxy settings stand for the system's.
    rq.proxy.mode = platform::net::Proxy::Mode::System;
    rq.passive = MyFTPPassiveMode();
    // The permission is looked up for the server of this address, so allowing one server does not
    // cover another.
    rq.allowPlainLogin = plainLoginAllowed(platform::net::PasswordStore::serverOf(url));
    rq.timeoutSeconds = 60;
    return rq;
}

void printError(const TransferResult& r) {
    std::fprintf(stderr, "CFReadStreamGetError returned (%d, %ld)\n", r.curlCode, r.status);
    if (!r.error.empty()) std::fprintf(stderr, "%s\n", r.error.c_str());
}

// Starts a transfer whose end always runs `done` and then counts down.
void launch(const FtpRequest& rq, TransferEvents ev, std::function<void(const TransferResult&)> done) {
    // Counted before the start, because a transfer may end before startFtp returns; its countDown
    // would otherwise come first and let a waiter see a wrong count.
    countUp();
    ev.onDone = [done = std::move(done)](const TransferResult& r) {
        // Runs before the count goes down, so whoever waited for idle finds the files closed and
        // the flags set.
        done(r);
        countDown();
    };
    transferStarted(platform::net::startFtp(rq, std::move(ev)));
}

// A return of 0 says only that the transfer was started. The local file is opened first, so an
// unreadable one is refused without contacting the server.
int startUpload(const std::string& url, const char* name, const char* user, const char* password,
                const char* localPath) {
    std::string file = lastComponent(name ? name : "");
    if (file.empty() || !localPath || !*localPath) {
        std::fprintf(stderr, "MySimpleUpload failed\n");
        return -1;
    }
    auto info = std::make_shared<MyStreamInfo>();
    info->local = std::fopen(localPath, "rb");
    if (!info->local) {
        std::fprintf(stderr, "CFReadStreamOpen failed\n");
        std::fprintf(stderr, "MySimpleUpload failed\n");
        return -1;
    }
    std::printf("success = CFWriteStreamOpen(writeStream) in the MySimpleUpload ");
    auto rq = makeRequest(FtpRequest::Mode::Upload, urlWithSlash(url) + percentEncode(file), user, password);
    TransferEvents ev;
    ev.onRead = [info](char* out, size_t max) {
        // Data is first asked for when the server is ready, so this branch marks the connection
        // once; upComplete is therefore 1 during the upload, well before the file is through.
        if (upComplete.load() == 0) {
            upComplete = 1; // connected and logged in: the server takes data
            std::fprintf(stderr, "Open complete\n");
        }
        return MyUploadRead(*info, out, max);
    };
    launch(rq, std::move(ev), [info](const TransferResult& r) {
        std::fclose(info->local);
        info->local = nullptr;
        // A success clears the text, so lastUploadError speaks of the upload that ended last.
        setLastUploadError(r.ok ? std::string() : r.error);
        if (r.ok) {
            std::fprintf(stderr, "\nUpload complete\n");
            upComplete = 1;
            uploadComplete = 1;
        } else {
            printError(r);
            upComplete = 0;
            UploadStart = 0;
            firsttimemainCFFTP = 1;
            // uploadComplete stays clear: switching upload on again re-arms it.
        }
    });
    return 0;
}

// Takes over a file already open for writing under its temporary name; the done callback closes it
// and either renames or removes it.
int startDownloadInto(const std::string& url, const char* user, const char* password,
                      std::shared_ptr<MyStreamInfo> info, std::string temp,
                      std::string target) {
    auto rq = makeRequest(FtpRequest::Mode::Download, url, user, password);
    TransferEvents ev;
    ev.onStart = [info](long, int64_t size) {
        std::fprintf(stderr, "Open complete\n");
        if (size > 0) {
            info->fileSize = size;
            std::fprintf(stderr, "File size is %lld\n", static_cast<long long>(size));
        } else {
            std::fprintf(stderr, "File size is unknown\n");
        }
    };
    ev.onData = [info](const char* data, size_t n) {
        // A short write, as on a full disk, returns false to stop the transfer instead of fetching
        // data that cannot be kept.
        if (std::fwrite(data, 1, n, info->local) != n) {
            std::fprintf(stderr, "CFWriteStreamWrite returned %ld\n", -1L);
            return false;
        }
        info->totalWritten += static_cast<int64_t>(n);
        // Progress needs a known size, which also keeps the division from a zero: 5000 of 20000
        // bytes prints 25%.
        if (info->fileSize > 0)
            std::fprintf(stderr, "\r%.0f%%",
                         static_cast<double>(static_cast<float>(info->totalWritten) /
                                             static_cast<float>(info->fileSize) * 100.0f));
        return true;
    };
    launch(rq, std::move(ev), [info, temp, target](const TransferResult& r) {
        // fclose writes out what is still buffered and can fail doing so, so its result counts
        // towards success. It also has to come before the rename, so that the target appears
        // complete.
        bool closed = std::fclose(info->local) == 0;
        info->local = nullptr;
        if (r.ok && closed && std::rename(temp.c_str(), target.c_str()) == 0) {
            std::fprintf(stderr, "\nDownload complete\n");
            downComplete = 1;
        } else {
            if (!r.ok) printError(r);
            std::remove(temp.c_str());
            downComplete = 0;
        }
    });
    return 0;
}

// Prints the entries of complete listing lines; false after a line that is
// no listing line (the transfer then stops).
bool printListing(const std::vector<std::string>& lines) {
    const std::time_t now = std::time(nullptr);
    for (const auto& line : lines) {
        auto entry = parseFTPListingLine(line, now);
        if (!entry) {
            std::fprintf(stderr, "CFFTPCreateParsedResourceListing parse failure\n");
            return false;
        }
        if (!entry->skip) std::fputs(formatFTPListingEntry(*entry).c_str(), stderr);
    }
    return true;
}

int startListing(const std::string& url, const char* user, const char* password) {
    struct Listing {
        MyStreamInfo info;
        bool failed = false;
    };
    // The buffer must outlive each onData call, since a listing line may be split between two
    // pieces of data.
    auto listing = std::make_shared<Listing>();
    auto rq = makeRequest(FtpRequest::Mode::List, urlWithSlash(url), user, password);
    TransferEvents ev;
    ev.onStart = [](long, int64_t) { std::fprintf(stderr, "Open complete\n"); };
    ev.onData = [listing](const char* data, size_t n) {
        if (!printListing(MyDirectoryListingParse(listing->info, data, n))) listing->failed = true;
        return !listing->failed;
    };
    launch(rq, std::move(ev), [listing](const TransferResult& r) {
        if (listing->failed) return; // reported; the transfer was stopped
        auto& info = listing->info;
        if (r.ok) {
            // The last line may come without a line end and then still waits in the buffer, so it
            // is parsed here.
            if (info.pendingCount > 0 &&
                !printListing({std::string(reinterpret_cast<const char*>(info.buffer),
                                           static_cast<size_t>(info.pendingCount))}))
                return;
            std::fprintf(stderr, "Listing complete\n");
        } else {
            printError(r);
        }
    });
    return 0;
}

int startDownload(const std::string& url, const char* user, const char* password) {
    std::error_code ec;
    auto dir = std::filesystem::current_path(ec);
    std::printf("destinationURL %s\n", ec ? "" : dir.c_str());
    std::printf("MySimpleDownload ");
    std::string name = lastComponent(url);
    if (ec || name.empty()) {
        std::fprintf(stderr, "Download destination must be a directory.\n");
        std::fprintf(stderr, "MySimpleDownload failed\n");
        return -1;
    }
    // Written under a private temporary name and moved into place at the end,
    // so a failed download leaves no half file and follows no planted link.
    std::string target = (dir / name).string();
    // Placed beside the target because rename cannot cross file systems. mkstemp replaces the six
    // X in the string itself and creates the file, so temp holds the real name afterwards.
    std::string temp = (dir / (".velm4-download-XXXXXX")).string();
    int fd = mkstemp(temp.data());
    auto info = std::make_shared<MyStreamInfo>();
    if (fd >= 0) info->local = fdopen(fd, "wb");
    if (!info->local) {
        // Without a stream nobody else owns the descriptor, so it is closed and the empty file
        // removed here.
        if (fd >= 0) {
            close(fd);
            unlink(temp.c_str());
        }
        std::fprintf(stderr, "CFWriteStreamOpen failed\n");
        std::fprintf(stderr, "MySimpleDownload failed\n");
        return -1;
    }
    return startDownloadInto(url, user, password, info, temp, target);
}

} // namespace

std::string lastUploadError() {
    auto& p = plainServers();
    std::lock_guard<std::mutex> lock(p.mutex);
    return p.lastUploadError;
}

// Returns the number of bytes put into out, 0 at the end of the file and -1 on a read error. With
// 1000 bytes buffered and max 400, three calls return 400, 400 and 200, and the next one reads
// from the file again.
long MyUploadRead(MyStreamInfo& info, char* out, size_t max) {
    std::printf("MyUploadCallBack\n");
    std::printf("kCFStreamEventCanAcceptBytes\n");
    if (info.pendingCount == 0) {
        size_t r = std::fread(info.buffer, 1, MyStreamInfo::kBufferSize, info.local);
        if (r == 0 && std::ferror(info.local)) {
            std::fprintf(stderr, "reading the upload file failed\n");
            return -1;
        }
        // Only a read of exactly the block size is filled in, and only once per transfer. The
        // change is made in the buffer, so the file on disk keeps its contents.
        if (r == static_cast<size_t>(kWebLiveBlockSize) && !info.blockWritten) {
            writeWebLiveBlock(info.buffer, ploop.load());
            info.blockWritten = true;
        }
        info.pendingCount = static_cast<int>(r);
        info.lastRead = static_cast<int>(r);
        if (r == 0) return 0;
    }
    size_t n = std::min(max, static_cast<size_t>(info.pendingCount));
    std::memcpy(out, info.buffer, n);
    info.pendingCount -= static_cast<int>(n);
    // The rest moves to the front, where the next call copies from. The ranges can overlap, hence
    // memmove.
    if (info.pendingCount > 0) std::memmove(info.buffer, info.buffer + n, static_cast<size_t>(info.pendingCount));
    std::printf("bytesWritten : %d\n", static_cast<int>(n));
    std::fprintf(stderr, "\rRead %7ld bytes; Wrote %8ld bytes\n", static_cast<long>(info.lastRead),
                 static_cast<long>(n));
    return static_cast<long>(n);
}

// Returns the lines completed by this data and keeps an unfinished tail in info. "ab\r\ncd" yields
// "ab" and leaves "cd"; a following "e\n" then yields "cde".
std::vector<std::string> MyDirectoryListingParse(MyStreamInfo& info, const char* data, size_t n) {
    std::vector<std::string> entries;
    while (n > 0) {
        // Always above zero here, because a full buffer is emptied at least in part before the
        // next round; so n shrinks each time and the loop ends.
        size_t room = static_cast<size_t>(MyStreamInfo::kBufferSize - info.pendingCount);
        size_t take = std::min(room, n);
        std::memcpy(info.buffer + info.pendingCount, data, take);
        info.pendingCount += static_cast<int>(take);
        data += take;
        n -= take;
        size_t start = 0;
        const auto* b = reinterpret_cast<const char*>(info.buffer);
        for (size_t i = 0; i < static_cast<size_t>(info.pendingCount); ++i) {
            if (b[i] != '\n') continue;
            size_t end = i;
            // Checked on the joined line, so a \r and \n that arrived in separate pieces are still
            // removed together. Blank lines give no entry.
            if (end > start && b[end - 1] == '\r') --end;
            if (end > start) entries.emplace_back(b + start, end - start);
            start = i + 1;
        }
        if (start == 0 && info.pendingCount == MyStreamInfo::kBufferSize) {
            // One entry longer than the buffer: hand it on whole rather than stall.
            entries.emplace_back(b, static_cast<size_t>(info.pendingCount));
            start = static_cast<size_t>(info.pendingCount);
        }
        info.pendingCount -= static_cast<int>(start);
        std::memmove(info.buffer, info.buffer + start, static_cast<size_t>(info.pendingCount));
    }
    return entries;
}

// Returns -1 when nothing was started and 0 once a transfer is under way; how it ends shows in the
// flags and on stderr.
int mainCFFTP(int mode, const char* url, const char* name, const char* user, const char* password,
              const char* localPath) {
    std::printf(" mainCFFTP");
    if (!url || !isFtpUrl(url)) {
        std::fprintf(stderr, "mainCFFTP: not an FTP address\n");
        return -1;
    }
    int result;
    switch (mode) {
    case FTPUpload: result = startUpload(url, name, user, password, localPath); break;
    case FTPDownload: result = startDownload(url, user, password); break;
    case FTPListing: result = startListing(url, user, password); break;
    default:
        std::fprintf(stderr, "mainCFFTP: unknown mode %d\n", mode);
        return -1;
    }
    firsttimemainCFFTP = 0;
    return result;
}

bool MyFTPPassiveMode() {
    const char* v = std::getenv("FTP_PASSIVE");
    if (!v || !*v) return true;
    char* end = nullptr;
    // strtol reports overflow only through errno and never resets it, so an old value would look
    // like a failure. "0" gives active mode, "1" passive, and "2x" is no number and gives passive.
    errno = 0;
    long n = std::strtol(v, &end, 10);
    // Not a number: the transfer goes on with the default, passive.
    if (end == v || *end != '\0' || errno != 0) return true;
    return n != 0;
}

int getNetUpState() { return upComplete.load(); }
int getNetDownState() { return downComplete.load(); }

void CFFTCFRunLoopStop() {
    auto& r = running();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Called with the mutex held, so cancel must not run onDone itself: countDown takes the same
    // mutex. Cancelled transfers stay counted until their done callback has run.
    for (auto& t : r.transfers) t->cancel();
    std::printf("CFRunLoopStop ");
}

bool waitFTPTransfersIdle(std::chrono::milliseconds timeout) {
    auto& r = running();
    std::unique_lock<std::mutex> lock(r.mutex);
    // Returns true at once when nothing runs, and false if transfers are still counted when the
    // timeout ends.
    return r.cv.wait_for(lock, timeout, [&] { return r.count == 0; });
}

} // namespace studio
