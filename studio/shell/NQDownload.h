// The update window: shows the newest versions of the program and its two
// plug-ins, read from a short version text in the maker's download folder,
// and downloads their installer archives into a folder the user picks.
// Downloads run on worker threads of the network layer; every window change
// happens on the main thread. An archive is only saved: the window shows
// where, and the user opens it.
#pragma once

#include "platform/appkit/Nib.h"

#include <QObject>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QAbstractButton;
class QLabel;
class QProgressBar;
class QTimer;
class QWidget;

namespace studio {

// Address of the download folder (http or https): the setting
// "UpdateAddress" of velmstudio.defaults in the preferences folder, empty
// by default, and then no check or download starts.
std::string updateBaseAddress();
void setUpdateBaseAddress(const std::string& address);
extern const char* const kUpdateAddressKey; // "UpdateAddress"

// Observed: closes the update-information page (the menu controller posts it).
extern const char* const setCloseWebWindowXNotification; // "setCloseWebWindowXNotification"

// Variables of other subsystems the window touches. Their owners set these
// links; an unset link reads the default below or does nothing.
struct UpdateWindowLinks {
    std::function<std::string()> runningVersion;      // VELMversionTextStr ("4.9.3")
    std::function<void(int)> setTimerPause;           // TimerPause
    std::function<void(float, float, float, float)> setSelectSizeR; // frame of the window
    // Opens a downloaded archive with the desktop's handler for it.
    std::function<bool(const std::string& path)> openFile;
};
UpdateWindowLinks& updateWindowLinks();

// The newest versions named by a version text: three five-character fields
// at offsets 0, 6 and 12. A text shorter than 17 bytes, or with a control
// character inside a field, names none.
struct VersionTexts {
    std::string velm4, qc, au;
};
std::optional<VersionTexts> parseVersionText(std::string_view text);

// A file name a server suggests (Content-Disposition), reduced to a plain
// base name; empty when nothing usable is left.
std::string safeBaseName(std::string_view suggested);
// The name a Content-Disposition header suggests (filename* preferred),
// unsanitised; empty when there is none.
std::string suggestedFileName(std::string_view contentDisposition);
// A saved file that may be handed to the desktop to open: a zip archive by
// name and by its first bytes, nothing that could run.
bool isZipArchive(const std::string& path);

class NQDownload : public QObject, public platform::appkit::NibObject {
public:
    enum Archive { AppArchive = 0, QCArchive = 1, AUArchive = 2 };
    static const char* archiveName(Archive a); // "VELM4uf.zip", "VELM4qcf.zip", "VELM4AUCf.zip"
    static constexpr const char* versionFileName = "VELMversion.txt";

    explicit NQDownload(QObject* parent = nullptr);
    ~NQDownload() override;

    // Makes the class known to the nib loader (done when the library loads).
    static void registerNibClass();

    void nibConnections(platform::appkit::NibConnections& c) override;
    void awakeFromNib() override;

    QWidget* window() const { return window_; }
    void showTheWindow(QWidget* w);
    void windowWillClose();
    void CloseWinodw(QObject* sender);
    void setCloseWinodw(int value);
    void closeXWindow();
    void closeTheWindow(QWidget* w);
    void setCloseWebWindowXQ();
    void CloseWebWindowX();
    void showupdateInfo(QObject* sender);
    void timerUpdate() {}

    // Downloads.
    void downloadVersion();
    void downloadOrCancel(QObject* sender = nullptr);
    void downloadOrCancelQC(QObject* sender = nullptr);
    void downloadOrCancelAU(QObject* sender = nullptr);
    void cancel();
    void setDownloading(bool d);

    // Folder the archives go to in place of the desktop or the folder panel
    // (empty: use the window's choice).
    void setDestinationDirectory(const std::string& dir) { destinationOverride_ = dir; }
    // A download that receives nothing for this long is stopped as stalled.
    void setStallSeconds(long seconds) { stallSeconds_ = seconds; }

    // State, for the window's owner and tests.
    bool isDownloading() const { return isDownloading_; }
    bool busy() const { return job_ != nullptr; } // a transfer is in hand
    int FromdownloadVersion() const { return fromDownloadVersion_; }
    int64_t receivedContentLength() const { return receivedContentLength_; }
    int64_t expectedContentLength() const { return expectedContentLength_; }
    double progress() const; // 0.0 .. 1.0; -1 while indeterminate
    const std::string& savedFilePath() const { return savedPath_; } // last archive saved
    const std::array<std::string, 3>& newVersionTexts() const { return newVersions_; }

    struct Controls {
        QLabel *VELM4versionField = nullptr, *newVELM4versionField = nullptr, *newQCversionField = nullptr,
               *newAUversionField = nullptr, *URLField = nullptr, *statusField = nullptr;
        QAbstractButton *setCloseWinodw = nullptr, *updateInfoButton = nullptr, *downloadCancelButton = nullptr,
                        *downloadCancelQCButton = nullptr, *downloadCancelAUButton = nullptr,
                        *openButton = nullptr, *decodeButton = nullptr;
        QWidget* directoryMatrix = nullptr;
        QProgressBar* progressIndicator = nullptr;
    };
    const Controls& controls() const { return ui; }

    struct Job; // one transfer and its file

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void downloadArchive(Archive a, QAbstractButton* own);
    void startArchive(Archive a, const std::string& folder);
    bool startJob(std::shared_ptr<Job> job, const std::string& url);
    std::optional<std::string> addressOf(const char* fileName);
    void showButtons(bool visible);
    void jobStarted(const std::shared_ptr<Job>& job, long status, int64_t size);
    void jobProgress(const std::shared_ptr<Job>& job, int64_t received);
    void jobDone(const std::shared_ptr<Job>& job);
    void failed(const std::string& description);
    void open(const std::shared_ptr<Job>& job);
    void setStatus(const QString& text);

    Controls ui;
    QWidget* window_ = nullptr;
    QTimer* timer_ = nullptr;
    std::shared_ptr<Job> job_;
    bool isDownloading_ = false;
    int fromDownloadVersion_ = 0;
    int64_t receivedContentLength_ = 0;
    int64_t expectedContentLength_ = -1;
    int64_t receivedSoFar_ = 0; // of the job in hand, whether or not its length is known
    std::array<std::string, 3> newVersions_;
    std::string savedPath_;
    std::string destinationOverride_;
    long stallSeconds_ = 60;
    bool closed_ = false;
};

} // namespace studio
