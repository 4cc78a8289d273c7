/*
 * Shows the fetch window and the credentials panel for a GetExampleDelegate and passes the user's
 * actions on to it. Changes come back through hooks that only post a call to the main thread; the
 * show methods then read the delegate's current state, so a late call shows the newest values.
 * Both windows are loaded from nibs on first use and kept. Typed passwords are taken out of the
 * fields before a fetch starts, and the plain HTTP box follows the server in the address field.
 */
#include "NQSerialFFT/GetExampleWindow.h"

#include "NQSerialFFT/NQFTPTransfer.h"

#include "platform/appkit/Controls.h"
#include "platform/appkit/MainThread.h"
#include "platform/appkit/Window.h"
#include "platform/net/PasswordStore.h"
#include "platform/net/Transfer.h"

#include <QAbstractButton>
#include <QDialog>
#include <QSignalBlocker>
#include <QStringList>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QWidget>

#include <cstdio>

namespace studio {

namespace appkit = platform::appkit;

GetExampleWindow& GetExampleWindow::sharedGetExampleWindow()
{
    // Never deleted, so no widget is destroyed after the application object has gone at exit.
    static auto* shared = new GetExampleWindow(GetExampleDelegate::sharedGetExampleDelegate());
    return *shared;
}

void GetExampleWindow::install()
{
    // The delegate reports on its worker thread; windows change on the main one.
    auto& delegate = GetExampleDelegate::sharedGetExampleDelegate();
    // The hooks are set without the delegate's lock, so install belongs before the first fetch.
    delegate.statusHook = [] { appkit::runOnMainThread([] { sharedGetExampleWindow().showStatus(); }); };
    delegate.showAuthPanelHook = [] { appkit::runOnMainThread([] { sharedGetExampleWindow().showAuthPanel(); }); };
    delegate.progressHook = [] { appkit::runOnMainThread([] { sharedGetExampleWindow().showProgress(); }); };
}

GetExampleWindow::GetExampleWindow(GetExampleDelegate& delegate, QObject* parent)
    : QObject(parent), delegate_(delegate)
{
}

GetExampleWindow::~GetExampleWindow()
{
    delete window_;
    delete authPanel_;
}

// Both nibs are loaded with this object as owner, so the fields of the window and of the panel are
// connected here. The strings must match the names in the nibs. A field stays null until its nib
// is loaded, which is why the other methods test the pointers.
void GetExampleWindow::nibConnections(appkit::NibConnections& c)
{
    c.outlet(QStringLiteral("urlTextField"), urlTextField);
    c.outlet(QStringLiteral("statusTextField"), statusTextField);
    c.outlet(QStringLiteral("resultsTextView"), resultsTextView);
    c.outlet(QStringLiteral("progressIndicator"), progressIndicator);
    c.outlet(QStringLiteral("authName"), authName);
    c.outlet(QStringLiteral("authPass"), authPass);
    c.outlet(QStringLiteral("authPrompt"), authPrompt);
    c.outlet(QStringLiteral("authRealm"), authRealm);
    c.outlet(QStringLiteral("realmPrompt"), realmPrompt);
    c.outlet(QStringLiteral("domainField"), domainField);
    c.outlet(QStringLiteral("warningText"), warningText);
    c.outlet(QStringLiteral("plainHTTP"), plainHTTP);
    c.outlet(QStringLiteral("plainHTTPNote"), plainHTTPNote);
    c.action(QStringLiteral("setPlainHTTP"),
             [this](QObject* s) {
                 // A sender that is no button counts as switched off.
                 auto* box = qobject_cast<QAbstractButton*>(s);
                 setPlainHTTP(box && box->isChecked() ? 1 : 0);
             });
    c.action(QStringLiteral("fetchUrl"), [this](QObject*) { fetchUrl(); });
    c.action(QStringLiteral("refetchUrl"), [this](QObject*) { refetchUrl(); });
    c.action(QStringLiteral("cancelAuthPanel"), [this](QObject*) { cancelAuthPanel(); });
}

QWidget* GetExampleWindow::showWindow()
{
    if (!window_)
        window_ = appkit::loadNibNamed(QStringLiteral("GetExample"), this);
    if (!window_)
        return nullptr;
    appkit::setStringValue(urlTextField, QString::fromStdString(delegate_.urlTextField));
    // showWindow can run many times on the same field. The property marks it as connected, since
    // otherwise each opening would add one more connection and showPlainHTTP would run several
    // times per keystroke.
    if (urlTextField && !urlTextField->property("followsPlainHTTP").toBool()) {
        urlTextField->setProperty("followsPlainHTTP", true);
        connect(urlTextField, &QLineEdit::textChanged, this, [this] { showPlainHTTP(); });
    }
    showPlainHTTP();
    showStatus();
    showProgress();
    appkit::showWindow(window_);
    return window_;
}

void GetExampleWindow::showStatus()
{
    const std::string status = delegate_.statusText();
    if (statusTextField && window_) {
        statusTextField->setText(QString::fromStdString(status));
    } else {
        // No window: the status still reaches the user's log.
        std::printf("%s\n", status.c_str());
        std::fflush(stdout);
    }
}

void GetExampleWindow::showProgress()
{
    // Without a window there is nowhere to show progress; unlike the status it is not printed.
    if (!window_)
        return;
    const GetExampleDelegate::Progress p = delegate_.progress();
    appkit::showTransferProgress(progressIndicator, p.running, p.complete, p.received, p.expected);
    // Once the fetch has ended its status says how.
    if (p.running && statusTextField)
        statusTextField->setText(QString::fromStdString(platform::net::receivedText(p.received, p.expected)));
}

QWidget* GetExampleWindow::showAuthPanel()
{
    // The connection is made together with the loading, so it exists once however often the panel
    // is shown.
    if (!authPanel_) {
        authPanel_ = appkit::loadNibNamed(QStringLiteral("AuthPanel"), this);
        // Closing the panel by its title bar or Escape is a Cancel.
        if (auto* d = qobject_cast<QDialog*>(authPanel_.data()))
            connect(d, &QDialog::rejected, this, [this] { delegate_.closeAuthPanel(); });
    }
    if (!authPanel_)
        return nullptr;
    // The call was posted from another thread, so the panel's state is read now and may have
    // changed since the challenge.
    const GetExampleDelegate::AuthPanel p = delegate_.authPanel();
    if (!p.visible)
        return authPanel_; // answered meanwhile
    appkit::setStringValue(authPrompt, QString::fromStdString(p.authPrompt));
    appkit::setStringValue(realmPrompt, QString::fromStdString(p.realmPrompt));
    appkit::setStringValue(authRealm, QString::fromStdString(p.authRealm));
    if (authRealm)
        authRealm->setVisible(p.authRealmVisible);
    if (domainField) {
        // A domain from an earlier challenge must not be sent again, so the field starts empty;
        // whether it is hidden later tells refetchUrl if a domain was asked for.
        domainField->clear();
        domainField->setVisible(p.domainFieldVisible);
    }
    if (warningText) {
        warningText->setText(QString::fromStdString(p.warningText));
        warningText->setVisible(p.insecureWarning);
    }
    if (authPass)
        authPass->clear();
    appkit::showWindow(authPanel_);
    authPanel_->raise();
    authPanel_->activateWindow();
    if (authName)
        authName->setFocus();
    return authPanel_;
}

void GetExampleWindow::fetchUrl()
{
    if (resultsTextView)
        resultsTextView->clear();
    // A password written in the address moves to the password store; the
    // field shows the address without it.
    const std::string typed = appkit::stringValue(urlTextField).trimmed().toStdString();
    // The delegate gets the address as the store returns it, not as typed. The field is rewritten
    // only when the two differ.
    delegate_.urlTextField = platform::net::keepTypedHttpPassword(typed);
    if (delegate_.urlTextField != typed)
        appkit::setStringValue(urlTextField, QString::fromStdString(delegate_.urlTextField));
    // Kept in a member because showPlainHTTP rebuilds the whole note on each change of the text;
    // it must be set before that call to appear with this fetch.
    passwordNote_ = platform::net::passwordNote(platform::net::httpAddress(delegate_.urlTextField),
                                                "write it into the address as user:password@");
    showPlainHTTP();
    delegate_.fetchUrl();
}

void GetExampleWindow::refetchUrl()
{
    // Name, password and domain are read before the fields are cleared and the panel is hidden, as
    // the delegate gets them only at the end.
    const std::string user = appkit::stringValue(authName).toStdString();
    const std::string password = appkit::stringValue(authPass).toStdString();
    // isHidden tells whether the field itself was hidden. isVisible would also be false whenever
    // the panel around it is not on screen.
    const std::string domain = domainField && !domainField->isHidden() ? domainField->text().toStdString() : "";
    if (authPass)
        authPass->clear(); // the typed password stays in no field
    if (authPanel_)
        authPanel_->hide(); // not close(): that would be a Cancel
    delegate_.answerAuthPanel(user, password, domain);
}

void GetExampleWindow::cancelAuthPanel()
{
    if (authPass)
        authPass->clear();
    // For a visible dialog, close() rejects it and so already reaches closeAuthPanel. The direct
    // call below covers a panel that is missing, hidden or no dialog; a second call just clears
    // the same state again.
    if (authPanel_)
        authPanel_->close();
    delegate_.closeAuthPanel();
}

void GetExampleWindow::setPlainHTTP(int v)
{
    // The delegate looks up the server in its own copy of the address, which may still be the one
    // last fetched, so the current text is copied over first.
    delegate_.urlTextField = appkit::stringValue(urlTextField).trimmed().toStdString();
    delegate_.setPlainHTTP(v);
    // Shows the leave as it is now kept, which need not match the click, for instance when the
    // text names no server.
    showPlainHTTP();
}

void GetExampleWindow::showPlainHTTP()
{
    // The typed text decides, also before it is fetched.
    const std::string typed = appkit::stringValue(urlTextField).trimmed().toStdString();
    const bool allowed = plainLoginAllowed(platform::net::httpServer(typed));
    if (plainHTTP) {
        // Keeps a change made by the program from coming back as if the user had ticked the box.
        const QSignalBlocker quiet(plainHTTP);
        plainHTTP->setChecked(allowed);
    }
    if (plainHTTPNote) {
        QStringList notes;
        if (allowed)
            notes << QString::fromLatin1(kPlainHTTPNote);
        if (!passwordNote_.empty())
            notes << QString::fromStdString(passwordNote_);
        // Each note gets its own line; with no notes the text becomes empty and an older note
        // disappears.
        plainHTTPNote->setText(notes.join(QLatin1Char('\n')));
    }
}

} // namespace studio
