/*
 * Sends live data by FTP and fetches it by HTTP, driven by one thread that ticks once a second.
 * The setters put texts and switches into c_; the ticks copy what they need from it, start
 * transfers, and write lamps, status and counts back. mutex_ guards c_, the password, the hooks
 * and the current fetch. It is not recursive, so hooks and methods that lock it themselves are
 * called after it is released. Switching one direction on switches the other off. init starts the
 * ticks, and stop ends them before it stops the transfers.
 */
#include "NQSerialFFT/SetInternet.h"
#include "NQSerialFFT/TypeTextHere.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>

#include "NQSerialFFT/GetExampleDelegate.h"
#include "NQSerialFFT/NQFTPTransfer.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/URLController.h"
#include "NQSerialFFT/WebLiveBlock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/net/PasswordStore.h"
#include "platform/net/Transfer.h"

namespace studio {

// Lamp states kept outside the object: the four lamp setters write them, and setAllBotton rebuilds
// the controls from them.
std::atomic<int> UploadZ{0}, UploadErrorZ{0}, DownLoadZ{0}, DownLoadErrorZ{0};

namespace {

constexpr const char* kUploadTitle = "err to start upload";
constexpr const char* kUploadMessage =
    "need to put correct address and other information in the VELM4/Preferences.../Internet window : Upload section";
constexpr const char* kDownloadTitle = "err to start download";
constexpr const char* kDownloadMessage =
    "need to put correct address and other information in the VELM4/Preferences.../Internet window : Download "
    "section";

constexpr const char* kPlainFTPNote =
    "Plain FTP: the password travels in clear text to this server; anyone on the way can read it.";
constexpr const char* kNoTlsStatus =
    "The server offers no TLS, so the password was not sent. Allow plain FTP for this server only if the "
    "password may travel in clear text.";

// Where the pane takes each password.
constexpr const char* kUploadPasswordPlace = "type it in the Password field of the Upload section";
constexpr const char* kDownloadPasswordPlace =
    "write it into the HTTP address of the Download section as user:password@";

// An empty error gives an empty text, which uploadProcess takes as "nothing to report" and so
// leaves the status shown before.
std::string uploadFailureText(const std::string& error) {
    if (error.empty()) return {};
    if (error == platform::net::kNoTlsError) return kNoTlsStatus;
    return "Upload failed: " + error + ".";
}

// The carrier: 2200 bytes whose position field reads 0, so a receiver ignores
// it while the sender's recording is shorter than 1000 samples.
std::string makeCarrier() {
    std::string path = platform::foundation::tmpPath("VELM4up.txt");
    uint8_t zeros[kWebLiveSamples] = {};
    uint8_t block[kWebLiveBlockSize];
    buildWebLiveBlock(block, zeros, zeros, 0);
    // The block goes to a temporary file that is renamed over the final name, so a transfer
    // reading the carrier never meets a half-written one. The path is returned even when this
    // fails.
    std::string temp = path + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) return path;
    bool ok = write(fd, block, sizeof block) == static_cast<ssize_t>(sizeof block);
    // close comes first in the expression so that it runs after a failed write too; its own
    // failure also keeps the file from being renamed into place.
    ok = close(fd) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) unlink(temp.c_str());
    return path;
}

} // namespace

// Allocated once and never deleted, so its destructor does not run at exit; the exit handler
// registered in init stops the thread instead.
SetInternet& SetInternet::sharedSetInternet() {
    static SetInternet* shared = new SetInternet;
    return *shared;
}

SetInternet::~SetInternet() { stop(); }

void SetInternet::init() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (started_) return;
    started_ = true;
    stopping_ = false;
    if (carrier_.empty()) carrier_ = makeCarrier();
    // The new thread's first act is to take mutex_, so it waits until init has returned and sees
    // all the fields set here.
    ticks_ = std::thread([this] { tickLoop(); });
    // The shared relay is never destroyed, but its tick thread must not run
    // on while the process tears down what it uses.
    static const bool stopAtExit = [] {
        std::atexit([] { SetInternet::sharedSetInternet().stop(); });
        return true;
    }();
    (void)stopAtExit;
    std::printf("SetInternet init\n");
}

// Does nothing when init never ran. The order matters: once the tick thread is joined, no tick can
// start another transfer, so stopping the running one and waiting for the rest settles them. Each
// of the two waits is given a limit of 30 seconds.
void SetInternet::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!started_) return;
        // Set under the mutex so that the tick thread cannot test the flag, miss the change and
        // then sleep through the notification.
        stopping_ = true;
    }
    wake_.notify_all();
    if (ticks_.joinable()) ticks_.join();
    CFFTCFRunLoopStop();
    waitFTPTransfersIdle(std::chrono::seconds(30));
    URLController::sharedURLController().waitIdle(std::chrono::seconds(30));
}

std::string SetInternet::carrierPath() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return carrier_;
}

void SetInternet::tickLoop() {
    using clock = std::chrono::steady_clock;
    auto next = clock::now() + std::chrono::seconds(1);
    int seconds = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        // True means stopping_ was set; false means the second is over and a tick is due.
        if (wake_.wait_until(lock, next, [this] { return stopping_; })) break;
        // The deadline moves on from the previous deadline, not from now, so the time a tick takes
        // does not add up. After a tick of 2.5 s the overdue ones follow at once until the
        // schedule is caught up.
        next += std::chrono::seconds(1);
        ++seconds;
        // The work below locks mutex_ itself and may start transfers, so the lock is given up for
        // its duration.
        lock.unlock();
        uploadProcess();
        timerUpdateDownload();
        if (seconds % 10 == 0) timerUpdateLive();
        lock.lock();
    }
}

// The hook is copied under the lock and called outside it, so it may call controls() or a setter,
// which lock the same mutex, without a deadlock.
void SetInternet::changed() {
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        hook = changedHook_;
    }
    if (hook) hook();
}

void SetInternet::setChangedHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(mutex_);
    changedHook_ = std::move(hook);
}

void SetInternet::setAlertHook(AlertHook hook) {
    std::lock_guard<std::mutex> lock(mutex_);
    alertHook_ = std::move(hook);
}

void SetInternet::setShowTextsHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(mutex_);
    showTextsHook_ = std::move(hook);
}

namespace {
// Returns a copy taken under the lock, which lets callers run a hook with the mutex free and keeps
// it alive if it is replaced meanwhile.
template <typename T>
T copyUnder(std::mutex& m, const T& v) {
    std::lock_guard<std::mutex> lock(m);
    return v;
}
} // namespace

// A snapshot for the view. The password itself is not among the controls, only whether one is set.
// The plain-login switches are looked up for the servers of the present addresses, so they can
// change when an address is edited.
SetInternet::Controls SetInternet::controls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    Controls c = c_;
    c.passwordSet = !password_.empty();
    c.plainFTP = plainLoginAllowed(platform::net::PasswordStore::serverOf(c.UploadFTPaddress)) ? 1 : 0;
    c.plainFTPNote = c.plainFTP ? kPlainFTPNote : "";
    c.plainHTTP = plainLoginAllowed(platform::net::httpServer(c.DownloadHTTPaddress)) ? 1 : 0;
    c.plainHTTPNote = c.plainHTTP ? kPlainHTTPNote : "";
    return c;
}

void SetInternet::setPlainHTTP(int v) {
    std::string server;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        server = platform::net::httpServer(c_.DownloadHTTPaddress);
    }
    // The permission belongs to a server, so without one in the address nothing is stored. The
    // change is announced all the same, so that the view reads back the real state.
    if (!server.empty()) setPlainLoginAllowed(server, v != 0);
    changed();
}

void SetInternet::setPlainFTP(int v) {
    std::string server;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        server = platform::net::PasswordStore::serverOf(c_.UploadFTPaddress);
    }
    if (!server.empty()) setPlainLoginAllowed(server, v != 0);
    changed();
}

// A password typed before the address or user name is kept once both are known.
void SetInternet::editLogin(const std::function<void()>& edit) {
    std::string address, user, password;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // edit runs with mutex_ held and must not lock it. The three values are copied in the same
        // step, so they belong together when keepPassword gets them.
        edit();
        address = c_.UploadFTPaddress;
        user = c_.username;
        password = password_;
    }
    keepPassword(address, user, password);
    notePasswords();
    changed();
}

// Works in three steps: copy the texts, form the notes without the lock, then store them. Callers
// must have stored their new address or user name before, and call changed() afterwards, since
// this method does not.
void SetInternet::notePasswords() {
    std::string upload, user, download;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        upload = c_.UploadFTPaddress;
        user = c_.username;
        download = c_.DownloadHTTPaddress;
    }
    // With a user name the note is asked for that user; without one it can only go by the address.
    const std::string uploadNote = user.empty() ? platform::net::passwordNote(upload, kUploadPasswordPlace)
                                                : platform::net::passwordNote(upload, user, kUploadPasswordPlace);
    const std::string downloadNote =
        platform::net::passwordNote(platform::net::httpAddress(download), kDownloadPasswordPlace);
    std::lock_guard<std::mutex> lock(mutex_);
    // The run's output keeps a new note as well.
    for (const auto& [note, shown] : {std::pair{&uploadNote, &c_.uploadPasswordNote},
                                      std::pair{&downloadNote, &c_.downloadPasswordNote}})
        if (!note->empty() && *note != *shown) std::printf("%s\n", note->c_str());
    c_.uploadPasswordNote = uploadNote;
    c_.downloadPasswordNote = downloadNote;
}
// A password written in an address is kept like the typed one, never in the
// field or the settings record (see keepUrlPassword).
void SetInternet::sendUploadFTPaddressText(const std::string& s) {
    const std::string kept = platform::net::keepUrlPassword(s);
    editLogin([&] { c_.UploadFTPaddress = kept; });
}
void SetInternet::sendusernameText(const std::string& s) { editLogin([&] { c_.username = s; }); }
void SetInternet::sendpasswordText(const std::string& s) { editLogin([&] { password_ = s; }); }

// Saves only when server, user and password are all there; editLogin relies on this and calls it
// after every edit, however incomplete the login still is.
void SetInternet::keepPassword(const std::string& address, const std::string& user, const std::string& password) {
    std::string server = platform::net::PasswordStore::serverOf(address);
    if (server.empty() || user.empty() || password.empty()) return;
    platform::net::PasswordStore::shared().save(server, user, password);
}

std::string SetInternet::keptPassword(const std::string& address, const std::string& user) {
    std::string server = platform::net::PasswordStore::serverOf(address);
    if (server.empty() || user.empty()) return {};
    return platform::net::PasswordStore::shared().find(server, user).value_or(std::string());
}
// For texts that need nothing beyond being stored and announced; the caller picks the field by
// member pointer. Addresses, user name and password go other ways because their password handling
// must run too.
void SetInternet::setText(std::string Controls::*field, const std::string& s) {
    { std::lock_guard<std::mutex> lock(mutex_); c_.*field = s; }
    changed();
}
void SetInternet::sendupStreamNameText(const std::string& s) { setText(&Controls::upStreamName, s); }
void SetInternet::sendDownloadHTTPaddressText(const std::string& s) {
    const std::string kept = platform::net::keepTypedHttpPassword(s);
    { std::lock_guard<std::mutex> lock(mutex_); c_.DownloadHTTPaddress = kept; }
    notePasswords();
    changed();
}
void SetInternet::senddownStreamNameText(const std::string& s) { setText(&Controls::downStreamName, s); }

// The order is the record's format and must match the indexes in restoreSettingsTexts. The third
// place stays empty, so that the password is not written while the later texts keep their
// positions.
std::vector<std::string> SetInternet::settingsTexts() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return {c_.UploadFTPaddress, c_.username, std::string(), c_.upStreamName, c_.DownloadHTTPaddress,
            c_.downStreamName};
}

void SetInternet::restoreSettingsTexts(const std::vector<std::string>& t) {
    // A record shorter than expected is accepted: with four texts, at(4) and at(5) read as empty.
    auto at = [&](size_t i) { return i < t.size() ? t[i] : std::string(); };
    // An old record may still hold a password: it moves to the keyring (the
    // record is written again without it). Otherwise the keyring has it.
    const std::string upload = platform::net::keepUrlPassword(at(0));
    const std::string download = platform::net::keepTypedHttpPassword(at(4));
    std::string password = at(2);
    if (!password.empty())
        keepPassword(upload, at(1), password);
    else
        password = keptPassword(upload, at(1));
    {
        std::lock_guard<std::mutex> lock(mutex_);
        c_.UploadFTPaddress = upload;
        c_.username = at(1);
        password_ = password;
        c_.upStreamName = at(3);
        c_.DownloadHTTPaddress = download;
        c_.downStreamName = at(5);
    }
    notePasswords();
    changed();
}

void SetInternet::setAllText() {
    if (auto hook = copyUnder(mutex_, showTextsHook_)) hook();
}

void SetInternet::alert(const char* title, const char* message) {
    if (auto hook = copyUnder(mutex_, alertHook_))
        hook(title, message);
    else
        std::printf("%s: %s\n", title, message);
}

// Zero shows the alert and switches off. To switch off without a message, setUploadStart(0) is
// called directly.
void SetInternet::UploadStart(int value) {
    if (value == 0) alert(kUploadTitle, kUploadMessage);
    setUploadStart(value);
}

void SetInternet::DownLoadStart(int value) {
    if (value == 0) alert(kDownloadTitle, kDownloadMessage);
    setDownLoadStart(value);
}

// Turning uploads on only arms the cycle; the transfer itself starts at a following tick, in
// uploadProcess. Turning them on also turns downloads off, and the call back with 0 ends there, so
// the two setters do not call each other endlessly.
void SetInternet::setUploadStart(int v) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        c_.uploadStart = v;
    }
    studio::UploadStart = v;
    UploadStartZ = v;
    if (v != 0) {
        // Switching on again re-arms the cycle once no transfer runs.
        if (waitFTPTransfersIdle(std::chrono::milliseconds(0))) uploadComplete = 1;
        platform::foundation::NotificationCenter::defaultCenter().postNotificationName("setuploadNotification");
        setDownLoadStart(0);
    } else {
        // A running transfer is stopped rather than left to finish.
        CFFTCFRunLoopStop();
    }
    changed();
}

void SetInternet::setDownLoadStart(int v) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        c_.downLoadStart = v;
        // Cleared on switching either way, so a failure from an earlier session does not stay on
        // the pane.
        c_.downloadStatus.clear();
    }
    studio::DownLoadStart = v;
    DownLoadStartZ = v;
    if (v != 0) {
        DownLoadStartNowSerial();
        numberOutZ = 0;
        // This goes through the upload's off branch and so also stops a running upload.
        setUploadStart(0);
    }
    changed();
}

// Sets one lamp and its title, and blanks the opposite title when lit. The opposite lamp's number
// is left to the caller: setUpload(1) gives upload = 1 and "OK", then setUploadError(0) clears the
// other. Since that second call passes 0, it calls nothing back.
void SetInternet::showLamp(int Controls::*lamp, std::string Controls::*title, const char* text,
                           std::string Controls::*otherTitle, int v) {
    std::lock_guard<std::mutex> lock(mutex_);
    c_.*lamp = v;
    c_.*title = v ? text : "";
    if (v) c_.*otherTitle = "";
}

void SetInternet::setUpload(int v) {
    showLamp(&Controls::upload, &Controls::uploadTitle, "OK", &Controls::uploadErrorTitle, v);
    UploadZ = v;
    if (v) setUploadError(0);
    changed();
}

void SetInternet::setUploadError(int v) {
    showLamp(&Controls::uploadError, &Controls::uploadErrorTitle, "Err", &Controls::uploadTitle, v);
    UploadErrorZ = v;
    if (v) setUpload(0);
    changed();
}

void SetInternet::setDownLoad(int v) {
    showLamp(&Controls::downLoad, &Controls::downLoadTitle, "OK", &Controls::downLoadErrorTitle, v);
    DownLoadZ = v;
    if (v) {
        // Runs at every tick that finds the download good, not just at the first one.
        TypeTextHere::sharedTypeTextHere().setPlay(1);
        setDownLoadError(0);
    }
    changed();
}

void SetInternet::setDownLoadError(int v) {
    showLamp(&Controls::downLoadError, &Controls::downLoadErrorTitle, "Err", &Controls::downLoadTitle, v);
    DownLoadErrorZ = v;
    if (v) setDownLoad(0);
    changed();
}

// Restores the controls from the Z values, then copies the switches to the flags the ticks read.
// It bypasses the setters, so no transfer is stopped, no notification is posted and neither switch
// turns the other off.
void SetInternet::setAllBotton() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        c_.uploadStart = UploadStartZ.load();
        c_.downLoadStart = DownLoadStartZ.load();
        c_.upload = UploadZ.load();
        c_.uploadError = UploadErrorZ.load();
        c_.downLoad = DownLoadZ.load();
        c_.downLoadError = DownLoadErrorZ.load();
        c_.uploadTitle = c_.upload ? "OK" : "";
        c_.uploadErrorTitle = c_.uploadError ? "Err" : "";
        c_.downLoadTitle = c_.downLoad ? "OK" : "";
        c_.downLoadErrorTitle = c_.downLoadError ? "Err" : "";
    }
    studio::UploadStart = UploadStartZ.load();
    studio::DownLoadStart = DownLoadStartZ.load();
    changed();
}

// One step of the upload cycle. uploadComplete is the gate: 1 means a transfer may start, and it
// is set to 0 here before anything else, so the following ticks return early while the transfer
// runs.
void SetInternet::uploadProcess() {
    if (studio::UploadStart.load() == 0) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The switch on the pane follows the global flag, even if that was cleared without
            // setUploadStart.
            c_.uploadStart = 0;
            if (auto why = uploadFailureText(lastUploadError()); !why.empty()) c_.uploadStatus = why;
        }
        setUpload(0);
        setUploadError(0);
        return;
    }
    if (uploadComplete.load() == 0) return; // a transfer is running
    uploadComplete = 0;
    // Read before this cycle's transfer starts, so the lamp cannot yet tell how that one goes.
    if (getNetUpState() != 0) {
        setUpload(1);
        // Locked only after setUpload, which takes the same mutex itself.
        std::lock_guard<std::mutex> lock(mutex_);
        c_.uploadStatus.clear();
    } else {
        setUploadError(1);
    }
    std::printf("\nsetuploadQ : start new sampling\n");

    std::string address, user, name, carrier, password;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        address = c_.UploadFTPaddress;
        user = c_.username;
        name = c_.upStreamName;
        if (carrier_.empty()) carrier_ = makeCarrier();
        carrier = carrier_;
        password = password_;
    }
    if (password.empty()) {
        // Given in an earlier session, or for another folder of the server.
        password = keptPassword(address, user);
        if (!password.empty()) {
            std::lock_guard<std::mutex> lock(mutex_);
            password_ = password;
        }
    }
    bool started = false;
    // Each text needs at least three characters: a stream name "ab" fails the test, "abc" passes.
    // A text that is too short counts as a failed start, just like a nonzero result of mainCFFTP.
    if (address.size() > 2 && user.size() > 2 && password.size() > 2 && name.size() > 2 && carrier.size() > 2)
        started = mainCFFTP(FTPUpload, platform::net::withKeptPassword(address).c_str(), name.c_str(), user.c_str(), password.c_str(),
                            carrier.c_str()) == 0;
    if (!started) {
        // No transfer will end to re-arm the cycle: show the failure and try
        // again at the next tick.
        upComplete = 0;
        uploadComplete = 1;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        c_.uploadTimePoint = uploadPoint.load();
    }
    changed();
}

// One step of the download. With the switch off both lamps go out and the counters stay as they
// were; with an address or name under three characters nothing is fetched, but the counters are
// still brought up to date.
void SetInternet::timerUpdateDownload() {
    if (studio::DownLoadStart.load() == 0) {
        setDownLoad(0);
        setDownLoadError(0);
        return;
    }
    std::string address, name;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        address = c_.DownloadHTTPaddress;
        name = c_.downStreamName;
    }
    if (address.size() > 2 && name.size() > 2) {
        auto& url = URLController::sharedURLController();
        // Returns without waiting for the fetch to end, so the state read next need not be the
        // result of the fetch just started.
        fetchNext(platform::net::httpAddress(address), name);
        if (url.getNetDownStateX() != 0)
            setDownLoad(1);
        else
            setDownLoadError(1);
    }
    int now = downloadPoint.load();
    // The advance since the last tick beyond one block's worth of samples is what was missed. From
    // 5000 to 5200 + kWebLiveSamples gives 200; no advance, or a step backwards, gives a negative
    // number and is shown as 0.
    int drop = now - downloadPointZ.load() - kWebLiveSamples;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        c_.downloadDataDrop = drop > 0 ? drop : 0;
        c_.downloadTimePoint = now;
    }
    // Moved on every time, so a gap is shown for one tick and is not added up.
    downloadPointZ = now;
    changed();
}

// One relay fetch at a time: a tick while it runs starts nothing (a fetch
// gives up after relayTimeoutSeconds). A failed fetch lights "Err" and the
// next tick, a second later, tries again: after an outage the live data
// comes back at once. The pane says why.
void SetInternet::fetchNext(const std::string& address, const std::string& name) {
    std::shared_ptr<platform::net::Transfer> last;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The check here and the storing at the end lock separately, so "one at a time" depends on
        // a single thread calling this, as the tick thread does.
        if (fetch_ && !fetch_->finished()) return;
        last = std::move(fetch_);
    }
    // Reached once per ended fetch, since the move emptied fetch_. The reason is asked before the
    // next fetch starts, while it still concerns the ended one; a success clears the message.
    if (last) {
        const std::string why = URLController::sharedURLController().relayFailure();
        std::lock_guard<std::mutex> lock(mutex_);
        c_.downloadStatus = why.empty() ? std::string()
                                        : "The server did not deliver the live data (" + why +
                                              "); trying again every second.";
    }
    auto t = URLController::sharedURLController().saveVELM4X(address, name);
    std::lock_guard<std::mutex> lock(mutex_);
    fetch_ = std::move(t);
}

// The copied pointer keeps the transfer alive while waiting without the lock, so a tick can go on
// meanwhile. True when no fetch was ever made or it ended in time; a fetch started during the wait
// is not covered.
bool SetInternet::waitFetchEnded(std::chrono::milliseconds timeout) const {
    std::shared_ptr<platform::net::Transfer> t;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        t = fetch_;
    }
    return !t || t->wait(timeout);
}

// Called at every tenth tick, it repeats the set-up of the play position that setDownLoadStart
// made when downloading was switched on.
void SetInternet::timerUpdateLive() {
    if (studio::DownLoadStart.load() != 0) DownLoadStartNowSerial();
}

void SetInternet::DownLoadStartNowSerial() { LivePlayTimePointSetup(); }

} // namespace studio
