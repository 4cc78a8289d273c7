// The Internet pane's logic: the relay settings, the upload and download
// switches with their "OK"/"Err" indicators, and the relay machinery: the
// 1 s upload tick (one FTP upload of the live block at a time), the 1 s
// download tick (one HTTP fetch of the sender's block) and the 10 s live
// re-synchronisation. The ticks run on a worker thread of their own; a view
// shows controls() and is told of changes by changedHook (called on any
// thread: hand it to the main thread).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform::net {
class Transfer;
}

namespace studio {

// Saved copies of the four indicators.
extern std::atomic<int> UploadZ, UploadErrorZ, DownLoadZ, DownLoadErrorZ;

class SetInternet {
public:
    static SetInternet& sharedSetInternet();
    SetInternet() { c_.upStreamName = c_.downStreamName = "VELM4up.txt"; }
    ~SetInternet();

    // The first call in the process starts the relay machinery (the carrier
    // file, the tick thread); later calls do nothing.
    void init();
    // Stops the tick thread and any running transfer (bundle unload).
    void stop();
    // The carrier file whose 2200 bytes the upload sends (made at init).
    std::string carrierPath() const;

    // --- settings texts ---
    void sendUploadFTPaddressText(const std::string& s);
    void sendusernameText(const std::string& s);
    void sendpasswordText(const std::string& s);
    void sendupStreamNameText(const std::string& s);
    void sendDownloadHTTPaddressText(const std::string& s);
    void senddownStreamNameText(const std::string& s);

    // The texts for the settings record: FTP address, user name, password,
    // upload stream name, download address, download stream name. The
    // password is never written to a file: its slot is always empty. It is
    // kept in the desktop keyring (platform::net::PasswordStore, by server
    // and user name) where a Secret Service runs, else for the session only.
    std::vector<std::string> settingsTexts() const;
    void restoreSettingsTexts(const std::vector<std::string>& texts);
    // Shows the six texts in the fields of an open pane (the settings
    // loaders call it after restoring them); no pane open, nothing to show.
    void setAllText();

    // --- switches (actions take the control's value) ---
    void UploadStart(int value);
    void UploadStartB(int value) { UploadStart(value); }
    void DownLoadStart(int value);
    void DownLoadStartB(int value) { DownLoadStart(value); }
    void setUploadStart(int v);
    void setDownLoadStart(int v);
    // Allows (1) or forbids (0) a login without TLS to the upload address's
    // server, for this session.
    void setPlainFTP(int v);
    // The same for a password written in the download address, over plain
    // http to its server.
    void setPlainHTTP(int v);

    // --- indicators ---
    void setUpload(int v);
    void setUploadError(int v);
    void setDownLoad(int v);
    void setDownLoadError(int v);
    void setAllBotton(); // restore the controls from the saved copies

    // --- ticks ---
    void uploadProcess();
    void timerUpdateDownload();
    void timerUpdateLive();
    void DownLoadStartNowSerial();
    // Waits until the relay fetch in flight, if any, has ended.
    bool waitFetchEnded(std::chrono::milliseconds timeout) const;

    struct Controls {
        int uploadStart = 0, downLoadStart = 0;
        int upload = 0, uploadError = 0, downLoad = 0, downLoadError = 0;
        std::string uploadTitle, uploadErrorTitle, downLoadTitle, downLoadErrorTitle;
        int uploadTimePoint = 0, downloadTimePoint = 0, downloadDataDrop = 0;
        std::string UploadFTPaddress, username, upStreamName, DownloadHTTPaddress, downStreamName;
        bool passwordSet = false;
        // Plain FTP allowed for the upload address's server, and what that means.
        int plainFTP = 0;
        std::string plainFTPNote;
        // Plain HTTP allowed for the download address's server.
        int plainHTTP = 0;
        std::string plainHTTPNote;
        // Why the upload stopped or the download waits; empty while they work.
        std::string uploadStatus, downloadStatus;
        // Where no keyring keeps the password of the upload login or of the
        // user in the download address: kept only while the program runs, or
        // missing (to be typed again). Empty while the keyring keeps it.
        std::string uploadPasswordNote, downloadPasswordNote;
    };
    Controls controls() const;

    // Hooks; set from any thread, called on the thread that made the change.
    using AlertHook = std::function<void(const std::string& title, const std::string& message)>;
    void setChangedHook(std::function<void()> hook);
    void setAlertHook(AlertHook hook);
    // The open pane's own setAllText; empty while no pane is open.
    void setShowTextsHook(std::function<void()> hook);

private:
    void changed();
    // Asks the password store about the logins now set (outside the lock: the
    // keyring may take a moment) and updates the two password notes.
    void notePasswords();
    void tickLoop();
    void fetchNext(const std::string& address, const std::string& name);
    // Edits the address, user name or password, then keeps the password once
    // all three are known.
    void editLogin(const std::function<void()>& edit);
    void setText(std::string Controls::*field, const std::string& s);
    // One lamp of an OK/Err pair: its title shows `text` while on, and
    // switching it on clears the other lamp's title.
    void showLamp(int Controls::*lamp, std::string Controls::*title, const char* text,
                  std::string Controls::*otherTitle, int v);
    void alert(const char* title, const char* message);
    static void keepPassword(const std::string& address, const std::string& user, const std::string& password);
    static std::string keptPassword(const std::string& address, const std::string& user);

    mutable std::mutex mutex_;
    std::function<void()> changedHook_;
    AlertHook alertHook_;
    std::function<void()> showTextsHook_;
    Controls c_;
    std::string password_;
    std::string carrier_;
    // The relay fetch in flight (at most one).
    std::shared_ptr<platform::net::Transfer> fetch_;
    bool started_ = false;
    bool stopping_ = false;
    std::condition_variable wake_;
    std::thread ticks_;
};

} // namespace studio
