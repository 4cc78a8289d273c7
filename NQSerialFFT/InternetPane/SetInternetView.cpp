/*
 * Connects the Internet pane's controls to the shared SetInternet model and keeps them in step
 * with it. User input goes through the nib actions into the model; the model answers through
 * hooks, which lead to refresh or setAllText on the main thread. Both read one result of
 * controls() and write it into whatever controls the nib supplied. The view also enlarges its
 * window until the password notes can be read: refresh, showEvent, resizeEvent and eventFilter
 * request this through fitPending_, and fitNotes does the work once the event loop runs again.
 */
#include "NQSerialFFT/InternetPane/SetInternetView.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <atomic>

#include "NQSerialFFT/SetInternet.h"
#include "platform/appkit/Alert.h"
#include "platform/appkit/MainThread.h"

namespace studio {

namespace appkit = platform::appkit;

namespace {

// One flag for the process, not for each view: only the first pane opened runs the model's init,
// and panes opened later show the state the model has by then.
std::atomic<int> firstTimeOpenSetInternet{1};

// A sender that is null or no button counts as 0, the same as an unchecked box.
int valueOf(QObject* sender) {
    auto* b = qobject_cast<QAbstractButton*>(sender);
    return b && b->isChecked() ? 1 : 0;
}

QString textOf(QObject* sender) {
    auto* e = qobject_cast<QLineEdit*>(sender);
    return e ? e->text() : QString();
}

// Any nonzero state shows as checked. A null title leaves the button's own text alone, which the
// start switches rely on.
void showState(QAbstractButton* b, int state, const std::string* title = nullptr) {
    if (!b) return;
    b->setChecked(state != 0);
    if (title) b->setText(QString::fromStdString(*title));
}

} // namespace

SetInternetView::SetInternetView(QWidget* parent) : QWidget(parent) {}

// The alert hook may stay in place, since its lambda captures nothing of this view.
SetInternetView::~SetInternetView() {
    // The relay outlives the pane; it must not call back into a dead view.
    model().setChangedHook(nullptr);
    model().setShowTextsHook(nullptr);
}

SetInternet& SetInternetView::model() const { return SetInternet::sharedSetInternet(); }

// Outlets start as null and a nib may carry only one set of switches, so code outside this method
// tests a control before using it.
void SetInternetView::nibConnections(appkit::NibConnections& c) {
    c.outlet("UploadFTPaddress", UploadFTPaddress);
    c.outlet("username", username);
    c.outlet("password", password);
    c.outlet("upStreamName", upStreamName);
    c.outlet("DownloadHTTPaddress", DownloadHTTPaddress);
    c.outlet("downStreamName", downStreamName);
    c.outlet("uploadTimePoint", uploadTimePoint);
    c.outlet("downloadTimePoint", downloadTimePoint);
    c.outlet("downloadDataDrop", downloadDataDrop);
    c.outlet("plainFTP", plainFTP);
    c.outlet("plainFTPNote", plainFTPNote);
    c.outlet("plainHTTP", plainHTTP);
    c.outlet("plainHTTPNote", plainHTTPNote);
    c.outlet("uploadStatus", uploadStatus);
    c.outlet("downloadStatus", downloadStatus);
    c.outlet("uploadPasswordNote", uploadPasswordNote);
    c.outlet("downloadPasswordNote", downloadPasswordNote);
    c.outlet("setUploadStart", setUploadStart);
    c.outlet("setDownLoadStart", setDownLoadStart);
    c.outlet("setUpload", setUpload);
    c.outlet("setUploadError", setUploadError);
    c.outlet("setDownLoad", setDownLoad);
    c.outlet("setDownLoadError", setDownLoadError);
    c.outlet("setUploadStartB", setUploadStartB);
    c.outlet("setDownLoadStartB", setDownLoadStartB);
    c.outlet("setUploadB", setUploadB);
    c.outlet("setUploadErrorB", setUploadErrorB);
    c.outlet("setDownLoadB", setDownLoadB);
    c.outlet("setDownLoadErrorB", setDownLoadErrorB);

    // The actions capture the shared model and the sender's text or state, never this view's
    // fields.
    auto& m = model();
    // An address given with a password shows without it once taken in.
    auto showKept = [](QObject* s, const std::string& kept) {
        // Setting equal text would still move the cursor to the end and drop the selection, so the
        // field is rewritten only when the model kept something else.
        if (auto* e = qobject_cast<QLineEdit*>(s); e && e->text().toStdString() != kept)
            e->setText(QString::fromStdString(kept));
    };
    c.action("sendUploadFTPaddressText", [&m, showKept](QObject* s) {
        m.sendUploadFTPaddressText(textOf(s).toStdString());
        showKept(s, m.controls().UploadFTPaddress);
    });
    c.action("sendusernameText", [&m](QObject* s) { m.sendusernameText(textOf(s).toStdString()); });
    c.action("sendpasswordText", [&m](QObject* s) { m.sendpasswordText(textOf(s).toStdString()); });
    c.action("sendupStreamNameText", [&m](QObject* s) { m.sendupStreamNameText(textOf(s).toStdString()); });
    c.action("sendDownloadHTTPaddressText", [&m, showKept](QObject* s) {
        m.sendDownloadHTTPaddressText(textOf(s).toStdString());
        showKept(s, m.controls().DownloadHTTPaddress);
    });
    c.action("senddownStreamNameText", [&m](QObject* s) { m.senddownStreamNameText(textOf(s).toStdString()); });
    c.action("setPlainFTP", [&m](QObject* s) { m.setPlainFTP(valueOf(s)); });
    c.action("setPlainHTTP", [&m](QObject* s) { m.setPlainHTTP(valueOf(s)); });
    c.action("UploadStart", [&m](QObject* s) { m.UploadStart(valueOf(s)); });
    c.action("UploadStartB", [&m](QObject* s) { m.UploadStartB(valueOf(s)); });
    c.action("DownLoadStart", [&m](QObject* s) { m.DownLoadStart(valueOf(s)); });
    c.action("DownLoadStartB", [&m](QObject* s) { m.DownLoadStartB(valueOf(s)); });
}

// The hooks go in before the model is started, and the closing refresh shows the final state
// whether or not a hook fired in between.
void SetInternetView::awakeFromNib() {
    auto& m = model();
    QPointer<SetInternetView> self(this);
    // The pointer is tested inside the main-thread call, because the pane can be closed between
    // the report and its delivery.
    m.setChangedHook([self] {
        appkit::runOnMainThread([self] {
            if (self) self->refresh();
        });
    });
    // A Brain Note or preferences file restored the texts: show them now.
    m.setShowTextsHook([self] {
        // On the main thread the fields are filled before the hook returns; a call from another
        // thread has to be handed over first, since widgets belong to the main thread.
        if (!appkit::isMainThread()) {
            appkit::runOnMainThread([self] {
                if (self) self->setAllText();
            });
        } else if (self) {
            self->setAllText();
        }
    });
    m.setAlertHook([](const std::string& title, const std::string& message) {
        appkit::runAlertPanel(QString::fromStdString(title), QString::fromStdString(message), QStringLiteral("OK"),
                              QString());
    });
    if (password) password->setEchoMode(QLineEdit::Password);
    setAllText();
    // The exchange reads and clears the flag in one step. The first pane gets 1 and starts the
    // model with its four indicators at 0; later panes get 0 and must not reset a relay that may
    // be running.
    if (firstTimeOpenSetInternet.exchange(0) == 1) {
        m.init();
        m.setUpload(0);
        m.setUploadError(0);
        m.setDownLoad(0);
        m.setDownLoadError(0);
    } else {
        m.setAllBotton();
    }
    refresh();
}

void SetInternetView::setAllText() {
    auto c = model().controls();
    auto put = [](QLineEdit* e, const std::string& s) {
        if (e) e->setText(QString::fromStdString(s));
    };
    put(UploadFTPaddress, c.UploadFTPaddress);
    put(username, c.username);
    put(upStreamName, c.upStreamName);
    put(DownloadHTTPaddress, c.DownloadHTTPaddress);
    put(downStreamName, c.downStreamName);
    // The password itself never goes back into a control.
    if (password) password->setPlaceholderText(c.passwordSet ? QStringLiteral("(set)") : QString());
}

void SetInternetView::refresh() {
    // Taken once, so that all the controls below are filled from the same set of values.
    auto c = model().controls();
    for (auto* b : {setUploadStart, setUploadStartB}) showState(b, c.uploadStart);
    for (auto* b : {setDownLoadStart, setDownLoadStartB}) showState(b, c.downLoadStart);
    for (auto* b : {setUpload, setUploadB}) showState(b, c.upload, &c.uploadTitle);
    for (auto* b : {setUploadError, setUploadErrorB}) showState(b, c.uploadError, &c.uploadErrorTitle);
    for (auto* b : {setDownLoad, setDownLoadB}) showState(b, c.downLoad, &c.downLoadTitle);
    for (auto* b : {setDownLoadError, setDownLoadErrorB}) showState(b, c.downLoadError, &c.downLoadErrorTitle);
    if (uploadTimePoint) uploadTimePoint->setText(QString::number(c.uploadTimePoint));
    if (downloadTimePoint) downloadTimePoint->setText(QString::number(c.downloadTimePoint));
    if (downloadDataDrop) downloadDataDrop->setText(QString::number(c.downloadDataDrop));
    if (plainFTP) plainFTP->setChecked(c.plainFTP != 0);
    if (plainHTTP) plainHTTP->setChecked(c.plainHTTP != 0);
    // An empty note is hidden as well as cleared, so that it takes no room in the layout.
    auto say = [](QLabel* l, const std::string& text) {
        if (!l) return;
        l->setText(QString::fromStdString(text));
        l->setVisible(!text.empty());
    };
    say(plainFTPNote, c.plainFTPNote);
    say(plainHTTPNote, c.plainHTTPNote);
    say(uploadStatus, c.uploadStatus);
    say(downloadStatus, c.downloadStatus);
    say(uploadPasswordNote, c.uploadPasswordNote);
    say(downloadPasswordNote, c.downloadPasswordNote);
    const QString notes = QString::fromStdString(c.uploadPasswordNote + c.downloadPasswordNote);
    // Refreshes come often, but only a changed note text asks for a new fit. Otherwise a window
    // the user had made smaller would grow again at each refresh.
    if (notes != notesFitted_) {
        notesFitted_ = notes;
        fitPending_ = !notes.isEmpty();
        fitNotesLater();
    }
}

void SetInternetView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window is known only once the pane sits inside it, so the filter is installed on
    // showing. Taking it off first keeps it registered once however often the pane is shown.
    if (QWidget* win = window(); win != this) {
        win->removeEventFilter(this);
        win->installEventFilter(this);
    }
    fitNotesLater();
}

// The event is only observed: the base class's answer is passed on, so the window still handles
// its own resize.
bool SetInternetView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window() && event->type() == QEvent::Resize && !notesFitted_.isEmpty()) {
        fitPending_ = true;
        fitNotesLater();
    }
    return QWidget::eventFilter(watched, event);
}

void SetInternetView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Another width wraps the notes into another number of lines, and a frame
    // given to the window after the notes were fitted may cut them again.
    if (event->size() != event->oldSize() && !notesFitted_.isEmpty()) fitPending_ = true;
    fitNotesLater();
}

void SetInternetView::fitNotesLater() {
    if (!fitPending_) return;
    // After the window has taken its frame and laid the pane out.
    QTimer::singleShot(0, this, [this] { fitNotes(); });
}

void SetInternetView::fitNotes() {
    QWidget* win = window();
    // Leaving here keeps fitPending_ set, so a pane that is still hidden or has no window of its
    // own around it is fitted at a later show or resize.
    if (!fitPending_ || !win || win == this || !isVisible()) return;
    QScrollArea* area = nullptr;
    for (QWidget* p = parentWidget(); p && !area; p = p->parentWidget()) area = qobject_cast<QScrollArea*>(p);
    if (!area) return;
    // Cleared before the layout passes, so that a resize they cause can request another round.
    fitPending_ = false;
    // A note that just appeared has not been laid out yet.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // A wrapped note keeps the height its lines need at its width: the scroll
    // area lays the pane out for its least height, which squeezed the last
    // line's descenders off.
    QLabel* last = nullptr;
    // The download note comes second, so with both visible its lower edge is the one measured
    // below.
    for (QLabel* note : {uploadPasswordNote, downloadPasswordNote})
        if (note && note->isVisible()) {
            note->setMinimumHeight(note->heightForWidth(note->width()));
            last = note;
        }
    if (!last) return;
    // The new minimum heights move the widgets only after another layout pass, and the measurement
    // needs the final positions.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    area->verticalScrollBar()->setValue(0); // the notes head the pane
    // The strip's frame cuts the window's contents, scroll area included.
    const int visible = std::min(win->height(), area->viewport()->mapTo(win, QPoint(0, area->viewport()->height())).y());
    // With a window 72 high, a viewport ending at 72 and a note ending at 110, 38 is missing and
    // the window grows to 110. Zero or less means the note is already in full view.
    const int missing = last->mapTo(win, QPoint(0, last->height())).y() - visible;
    if (missing > 0) {
        // What lies below the scroll area (the tab view's frame) shows only once
        // the window has its new height: look again then.
        win->resize(win->width(), win->height() + missing);
        // The resize event reaches eventFilter, which schedules the next look; rounds end when
        // nothing is missing. If the window cannot grow, no such event comes and the flag waits
        // for the next show or resize.
        fitPending_ = true;
    }
}

void registerSetInternetNibClass() { appkit::registerNibClass<SetInternetView>("SetInternet"); }

} // namespace studio
