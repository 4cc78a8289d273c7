// The download window, laid out in the nib "URLController": the user types a
// URL and tests the connection with one of two engines, or saves the file to
// the private folder, after which it is loaded as an old two-channel data
// file. The window's downloads go through a URLController of its own (the
// relay keeps the shared one), through an HTTP proxy when one is chosen and
// with the extra request headers of the header table.
//
// The nib creates this object (class "URLController"); its controls are
// read into the controller when a download starts. Status lines arrive on
// download threads and are shown on the main thread.
#pragma once

#include "NQSerialFFT/URLController.h"
#include "platform/appkit/Nib.h"

#include <QAbstractTableModel>
#include <QObject>
#include <QPointer>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QTableView;
class QWidget;

namespace studio {

// Status line when a proxy password was kept back.
inline constexpr const char* kPlainProxyPasswordRefused =
    "The proxy password was not sent: the proxy is reached over plain http. Allow plain HTTP for this proxy "
    "only if the password may travel in clear text.";

// The header table's data source: the message controller's names and values.
class HeaderTableModel : public QAbstractTableModel {
public:
    explicit HeaderTableModel(MessageController& headers, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // After the controller's rows changed.
    void reload();

private:
    MessageController& headers_;
};

class URLControllerWindow : public QObject, public platform::appkit::NibObject {
public:
    // The nib's class name.
    static void registerNibClass();
    // Loads the nib once and shows its window; nullptr when the nib fails.
    static QWidget* showWindow();
    // The object of the shown window, if any.
    static URLControllerWindow* shown();

    explicit URLControllerWindow(QObject* parent = nullptr);

    void nibConnections(platform::appkit::NibConnections& c) override;
    void awakeFromNib() override;

    // Actions.
    void go();
    void save();
    void clear();
    void addHeader();
    void removeHeader();
    void setPayloadFile();
    void setPlainHTTPProxy(int v); // "Allow plain HTTP" for the typed proxy

    URLController& controller() { return controller_; }

private:
    // The window's controls into the controller, before a download.
    void takeControls();
    void appendStatus(const QString& line);
    // The bar and the line under it follow the newest download.
    void showProgress(const URLController::Progress& p);
    int shownDownload_ = 0;
    void showPlainHTTPProxy();
    std::string proxyServer() const;

    URLController controller_;
    HeaderTableModel* model_ = nullptr;

    // URLController
    QPlainTextEdit* statusTextView = nullptr;
    QLineEdit* urlTextField = nullptr;
    QAbstractButton* cacheCheckbox = nullptr;
    QWidget* sourceRadio = nullptr;
    QAbstractButton* saveVELM4 = nullptr;
    QProgressBar* progressIndicator = nullptr;
    QLabel* progressText = nullptr;
    // ProxyController
    QLineEdit *hostField = nullptr, *passwordField = nullptr, *portField = nullptr, *userField = nullptr;
    QWidget* proxyRadio = nullptr;
    QAbstractButton* plainHTTPProxy = nullptr;
    // MessageController
    QTableView* headerTable = nullptr;
    QLineEdit *requestTextField = nullptr, *payloadPathTextField = nullptr;
    QWidget* httpVersionMatrix = nullptr;
};

} // namespace studio
