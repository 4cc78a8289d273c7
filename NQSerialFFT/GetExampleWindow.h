// The fetch window of old data files and its authentication panel, laid out
// in the nibs "GetExample" and "AuthPanel". The delegate reports from its
// worker thread; the window takes every report to the main thread. The
// panel asks for the name and password (and a domain where the scheme needs
// one) and its OK button fetches again with them.
#pragma once

#include "NQSerialFFT/GetExampleDelegate.h"
#include "platform/appkit/Nib.h"

#include <QObject>
#include <QPointer>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QWidget;

namespace studio {

class GetExampleWindow : public QObject, public platform::appkit::NibObject {
public:
    // The window of the shared delegate (main thread).
    static GetExampleWindow& sharedGetExampleWindow();
    // Fills the shared delegate's status and panel hooks with this window's.
    static void install();

    explicit GetExampleWindow(GetExampleDelegate& delegate, QObject* parent = nullptr);
    ~GetExampleWindow() override;

    void nibConnections(platform::appkit::NibConnections& c) override;

    // Loads and shows the fetch window; nullptr when its nib fails.
    QWidget* showWindow();
    // The panel, loaded on first use and filled from the delegate's state.
    QWidget* showAuthPanel();
    void showStatus();
    // The bar, and the status line while a fetch runs.
    void showProgress();

    // Actions.
    void fetchUrl();
    void refetchUrl();      // OK of the panel
    void cancelAuthPanel(); // Cancel of the panel
    void setPlainHTTP(int v); // "Allow plain HTTP" for the typed address's server

    QWidget* window() const { return window_; }
    QWidget* authPanel() const { return authPanel_; }

private:
    GetExampleDelegate& delegate_;
    QPointer<QWidget> window_, authPanel_;
    QLineEdit *urlTextField = nullptr, *authName = nullptr, *authPass = nullptr, *domainField = nullptr;
    QLabel *statusTextField = nullptr, *authPrompt = nullptr, *realmPrompt = nullptr, *authRealm = nullptr,
           *warningText = nullptr;
    QPlainTextEdit* resultsTextView = nullptr;
    QProgressBar* progressIndicator = nullptr;
    QAbstractButton* plainHTTP = nullptr;
    QLabel* plainHTTPNote = nullptr;
    // What the user should know about the password of the address fetched last.
    std::string passwordNote_;

    // The box and its note follow the server of the typed address.
    void showPlainHTTP();
};

} // namespace studio
