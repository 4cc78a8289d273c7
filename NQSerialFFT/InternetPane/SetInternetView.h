// The Internet tab of the preferences window (nib "SetInternet"): shows and
// edits the relay settings of the shared SetInternet and its switches and
// "OK"/"Err" indicators. The relay keeps running when the pane closes.
#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/appkit/Nib.h"

class QAbstractButton;
class QLabel;
class QLineEdit;

namespace studio {

class SetInternet;

class SetInternetView : public QWidget, public platform::appkit::NibObject {
public:
    explicit SetInternetView(QWidget* parent = nullptr);
    ~SetInternetView() override;

    void nibConnections(platform::appkit::NibConnections& c) override;
    void awakeFromNib() override;

    // Shows the texts and the state of the shared pane logic.
    void setAllText();
    void refresh();

    SetInternet& model() const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The window's resizes, which change what of the pane it shows.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The password notes stand at the top of the pane. Shown in a strip too
    // low for them (Preferences ▸ Internet opens 72 points high), the window
    // grows just enough to show them, once for each new note.
    void fitNotesLater();
    void fitNotes();
    QString notesFitted_;
    bool fitPending_ = false;

    QLineEdit* UploadFTPaddress = nullptr;
    QLineEdit* username = nullptr;
    QLineEdit* password = nullptr;
    QLineEdit* upStreamName = nullptr;
    QLineEdit* DownloadHTTPaddress = nullptr;
    QLineEdit* downStreamName = nullptr;
    QLabel* uploadTimePoint = nullptr;
    QLabel* downloadTimePoint = nullptr;
    QLabel* downloadDataDrop = nullptr;
    QAbstractButton* plainFTP = nullptr;
    QLabel* plainFTPNote = nullptr;
    QAbstractButton* plainHTTP = nullptr;
    QLabel* plainHTTPNote = nullptr;
    QLabel* uploadStatus = nullptr;
    QLabel* downloadStatus = nullptr;
    QLabel* uploadPasswordNote = nullptr;
    QLabel* downloadPasswordNote = nullptr;
    // Both sets of switches and indicators (a nib may carry either or both).
    QAbstractButton* setUploadStart = nullptr;
    QAbstractButton* setDownLoadStart = nullptr;
    QAbstractButton* setUpload = nullptr;
    QAbstractButton* setUploadError = nullptr;
    QAbstractButton* setDownLoad = nullptr;
    QAbstractButton* setDownLoadError = nullptr;
    QAbstractButton* setUploadStartB = nullptr;
    QAbstractButton* setDownLoadStartB = nullptr;
    QAbstractButton* setUploadB = nullptr;
    QAbstractButton* setUploadErrorB = nullptr;
    QAbstractButton* setDownLoadB = nullptr;
    QAbstractButton* setDownLoadErrorB = nullptr;
};

// Makes the class "SetInternet" known to the nib loader.
void registerSetInternetNibClass();

} // namespace studio
