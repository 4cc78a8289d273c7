/*
 * Runs the download window: it loads the nib, reads the controls into a URLController when a
 * download starts, and shows the status lines and progress that come back. Control goes from a
 * button through an action connected in nibConnections to takeControls and then to the controller;
 * results return through two hooks that move each report to the main thread before a widget is
 * touched. The header table is the exception, since its edits go straight into the message
 * controller. The typed proxy host and port also form the key under which the "Allow plain HTTP"
 * leave is kept. Outlets have to be connected before awakeFromNib runs.
 */
#include "NQSerialFFT/URLControllerWindow.h"

#include "NQSerialFFT/NQFTPTransfer.h"

#include "platform/appkit/Controls.h"
#include "platform/appkit/MainThread.h"
#include "platform/appkit/Window.h"
#include "platform/net/PasswordStore.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTableView>

#include <algorithm>
#include <cstdio>

namespace studio {

namespace appkit = platform::appkit;

namespace {

// The QPointer turns null by itself when the window is destroyed, so showWindow then loads the nib
// again instead of using a dead pointer.
QPointer<QWidget>& shownWindow()
{
    static QPointer<QWidget> window;
    return window;
}

// Indexed by column number. The same strings serve as column titles and as the keys given to
// objectValue and setObjectValue, so changing "Header" here would break the lookup of names.
const char* const kColumns[2] = {"Header", "Value"};

// A cell is edited in a field named "headerEditor", so that it can be typed
// into by name like any other field of the window.
class HeaderCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (editor)
            editor->setObjectName(QStringLiteral("headerEditor"));
        return editor;
    }
};

// The title of the chosen cell of a radio group; empty when none is chosen.
QString chosenTitle(const QWidget* group)
{
    if (!group)
        return {};
    // The mnemonic mark is taken out of the title, so "&CFStream" gives "CFStream", the form in
    // which the controller names its engines.
    for (const QAbstractButton* b : group->findChildren<QAbstractButton*>())
        if (b->isCheckable() && b->isChecked())
            return b->text().remove(QLatin1Char('&'));
    return {};
}

} // namespace

// ---------------------------------------------------------------------------
// HeaderTableModel

HeaderTableModel::HeaderTableModel(MessageController& headers, QObject* parent)
    : QAbstractTableModel(parent), headers_(headers)
{
}

int HeaderTableModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no rows below them.
    return parent.isValid() ? 0 : headers_.numberOfRows();
}

int HeaderTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant HeaderTableModel::data(const QModelIndex& index, int role) const
{
    // Views also ask for fonts, colours, alignment and so on through this method; those roles get
    // an empty value, which leaves the default look.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return QString::fromStdString(headers_.objectValue(kColumns[index.column() == 0 ? 0 : 1], index.row()));
}

bool HeaderTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    headers_.setObjectValue(value.toString().toStdString(), kColumns[index.column() == 0 ? 0 : 1], index.row());
    // Both cells of the row are announced, not just the edited one, so the view reads the name and
    // the value again as the controller now holds them.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), 1));
    return true;
}

Qt::ItemFlags HeaderTableModel::flags(const QModelIndex& index) const
{
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

QVariant HeaderTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The range test guards the index into kColumns; row titles and other roles fall through to
    // the base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 2)
        return QString::fromLatin1(kColumns[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

void HeaderTableModel::reload()
{
    // Nothing stands between the two calls because the model keeps no copy of the rows: the
    // controller has already changed, and the reset makes the views read everything anew. It also
    // drops the selection and the current cell, which callers must allow for.
    beginResetModel();
    endResetModel();
}

// ---------------------------------------------------------------------------
// URLControllerWindow

void URLControllerWindow::registerNibClass()
{
    appkit::registerNibClass<URLControllerWindow>(QStringLiteral("URLController"));
}

QWidget* URLControllerWindow::showWindow()
{
    QPointer<QWidget>& window = shownWindow();
    if (!window) {
        // The class has to be registered before the nib is loaded, as the nib creates its object
        // by this name.
        registerNibClass();
        window = appkit::loadNibNamed(QStringLiteral("URLController"), nullptr);
    }
    // Still null here means that the load failed; as nothing was stored, the next call tries
    // again.
    if (!window)
        return nullptr;
    appkit::showWindow(window);
    return window;
}

URLControllerWindow* URLControllerWindow::shown()
{
    QWidget* window = shownWindow();
    return window ? window->findChild<URLControllerWindow*>(QStringLiteral("URLController")) : nullptr;
}

URLControllerWindow::URLControllerWindow(QObject* parent) : QObject(parent)
{
    // The log is the window's; the run's output keeps it as well.
    QPointer<URLControllerWindow> self(this);
    // Runs on the download's thread. The line is printed there, but the window is looked up and
    // used only on the main thread, where self is null if the window's object has gone in the
    // meantime.
    controller_.statusHook = [self](const std::string& line) {
        std::fputs(line.c_str(), stdout);
        std::fflush(stdout);
        const QString text = QString::fromStdString(line);
        appkit::runOnMainThread([self, text] {
            if (self)
                self->appendStatus(text);
        });
    };
    // The report is captured by value, since the reference ends with the hook call while the main
    // thread may use it later.
    controller_.progressHook = [self](const URLController::Progress& p) {
        appkit::runOnMainThread([self, p] {
            if (self)
                self->showProgress(p);
        });
    };
}

void URLControllerWindow::nibConnections(appkit::NibConnections& c)
{
    // The names must match those in the nib. The pointers start as null, and the methods below
    // test them before calling into a control.
    c.outlet(QStringLiteral("statusTextView"), statusTextView);
    c.outlet(QStringLiteral("urlTextField"), urlTextField);
    c.outlet(QStringLiteral("cacheCheckbox"), cacheCheckbox);
    c.outlet(QStringLiteral("sourceRadio"), sourceRadio);
    c.outlet(QStringLiteral("saveVELM4"), saveVELM4);
    c.outlet(QStringLiteral("progressIndicator"), progressIndicator);
    c.outlet(QStringLiteral("progressText"), progressText);
    c.outlet(QStringLiteral("hostField"), hostField);
    c.outlet(QStringLiteral("passwordField"), passwordField);
    c.outlet(QStringLiteral("portField"), portField);
    c.outlet(QStringLiteral("proxyRadio"), proxyRadio);
    c.outlet(QStringLiteral("userField"), userField);
    c.outlet(QStringLiteral("plainHTTPProxy"), plainHTTPProxy);
    c.outlet(QStringLiteral("headerTable"), headerTable);
    c.outlet(QStringLiteral("requestTextField"), requestTextField);
    c.outlet(QStringLiteral("httpVersionMatrix"), httpVersionMatrix);
    c.outlet(QStringLiteral("payloadPathTextField"), payloadPathTextField);
    c.action(QStringLiteral("go"), [this](QObject*) { go(); });
    c.action(QStringLiteral("save"), [this](QObject*) { save(); });
    c.action(QStringLiteral("clear"), [this](QObject*) { clear(); });
    c.action(QStringLiteral("addHeader"), [this](QObject*) { addHeader(); });
    c.action(QStringLiteral("removeHeader"), [this](QObject*) { removeHeader(); });
    c.action(QStringLiteral("setPayloadFile"), [this](QObject*) { setPayloadFile(); });
    // Only a checked button counts as 1; a missing sender or one that is not a button gives 0,
    // which withdraws the leave.
    c.action(QStringLiteral("setPlainHTTPProxy"), [this](QObject* s) {
        auto* box = qobject_cast<QAbstractButton*>(s);
        setPlainHTTPProxy(box && box->isChecked() ? 1 : 0);
    });
}

void URLControllerWindow::awakeFromNib()
{
    if (headerTable) {
        model_ = new HeaderTableModel(controller_.msgController, this);
        headerTable->setModel(model_);
        // A view does not take ownership of its delegate, so the table is made its parent to have
        // it deleted along with the table.
        headerTable->setItemDelegate(new HeaderCellDelegate(headerTable));
        // With one cell at most selected, removeHeader can take the first index as the user's
        // choice.
        headerTable->setSelectionMode(QAbstractItemView::SingleSelection);
        headerTable->setSelectionBehavior(QAbstractItemView::SelectItems);
        headerTable->setShowGrid(true);
        headerTable->horizontalHeader()->setSectionsMovable(false);
        headerTable->horizontalHeader()->setStretchLastSection(true);
        headerTable->verticalHeader()->setVisible(false);
    }
    // Host and port together name the proxy, so the check box must follow each change of either
    // one.
    for (QLineEdit* f : {hostField, portField})
        if (f)
            connect(f, &QLineEdit::textChanged, this, [this] { showPlainHTTPProxy(); });
    showPlainHTTPProxy();
}

std::string URLControllerWindow::proxyServer() const
{
    const QString host = appkit::stringValue(hostField).trimmed();
    if (host.isEmpty())
        return {};
    return platform::net::PasswordStore::serverOf("http://" + host.toStdString() + ":" +
                                                  std::to_string(appkit::integerValue(portField)));
}

void URLControllerWindow::takeControls()
{
    // A password written in the address moves to the password store; the
    // field shows the address without it.
    // Typed without a scheme it is the http address, its password and its
    // server's "Allow plain HTTP" leave included.
    const std::string typed = appkit::stringValue(urlTextField).trimmed().toStdString();
    controller_.urlTextField = platform::net::keepTypedHttpPassword(typed);
    // The field is rewritten only when the address really changed, which leaves the user's cursor
    // alone otherwise.
    if (controller_.urlTextField != typed)
        appkit::setStringValue(urlTextField, QString::fromStdString(controller_.urlTextField));
    const std::string address = platform::net::httpAddress(controller_.urlTextField);
    if (const std::string note = platform::net::passwordNote(address, "write it into the address as user:password@");
        !note.empty())
        controller_.appendStatusString(note, address);
    const QString engine = chosenTitle(sourceRadio);
    // With no engine chosen, the download falls back to "CFStream".
    controller_.sourceRadio = engine.isEmpty() ? "CFStream" : engine.toStdString();
    controller_.cacheCheckbox = cacheCheckbox && cacheCheckbox->isChecked();

    ProxyController& proxy = controller_.proxyController;
    // A negative tag, such as -1, becomes 0, which stands for no proxy.
    proxy.proxyType = proxyRadio ? std::max(0, appkit::selectedTag(proxyRadio)) : 0;
    proxy.host = appkit::stringValue(hostField).trimmed().toStdString();
    proxy.port = appkit::integerValue(portField);
    // User and password are taken exactly as typed, unlike the host, because a space may be part
    // of them.
    proxy.username = appkit::stringValue(userField).toStdString();
    proxy.password = appkit::stringValue(passwordField).toStdString();
    // A proxy is reached over plain http: its password goes only to a proxy
    // the user allowed that for.
    if (proxy.proxyType != 0 && !proxy.password.empty() && !plainLoginAllowed(proxyServer())) {
        // Both are cleared because an empty user name means no proxy authentication. Type, host
        // and port stay, so the download still goes through the proxy, without a login. The
        // window's fields keep their text, so the login is read again at the next start, after the
        // user has given leave.
        proxy.username.clear();
        proxy.password.clear();
        controller_.appendStatusString(kPlainProxyPasswordRefused, controller_.urlTextField);
    }

    // The header rows are not copied here: the table has already written them into this same
    // object.
    MessageController& message = controller_.msgController;
    message.requestMethod = appkit::stringValue(requestTextField).trimmed().toStdString();
    message.httpVersionColumn = httpVersionMatrix ? appkit::selectedTag(httpVersionMatrix) : 1;
    message.payloadPath = appkit::stringValue(payloadPathTextField).trimmed().toStdString();
}

void URLControllerWindow::go()
{
    // The controls must be read first, as the controller works from its own copies and not from
    // the widgets.
    takeControls();
    controller_.go();
}

void URLControllerWindow::save()
{
    takeControls();
    controller_.save();
}

void URLControllerWindow::clear()
{
    // The controller's log and the text view are separate copies, so each is emptied.
    controller_.clear();
    if (statusTextView)
        statusTextView->clear();
}

void URLControllerWindow::addHeader()
{
    const int row = controller_.msgController.addHeader();
    if (!model_ || !headerTable)
        return;
    model_->reload();
    // Selected after the reload, because the reset would clear the current cell again.
    headerTable->setCurrentIndex(model_->index(row, 0));
}

void URLControllerWindow::removeHeader()
{
    if (!model_ || !headerTable || !headerTable->selectionModel())
        return;
    const QModelIndexList chosen = headerTable->selectionModel()->selectedIndexes();
    if (chosen.isEmpty())
        return;
    // The row is taken from the selection before the reload, which empties it. A cell in either
    // column is enough to name the row.
    controller_.msgController.removeHeader(chosen.first().row());
    model_->reload();
}

void URLControllerWindow::setPayloadFile()
{
    QWidget* parent = payloadPathTextField ? payloadPathTextField->window() : nullptr;
    auto* panel = new QFileDialog(parent, QStringLiteral("Open"), QStringLiteral("/"));
    panel->setFileMode(QFileDialog::ExistingFile);
    // open() returns at once, so the panel lives on the heap and deletes itself when closed. The
    // chosen path only goes into the field; takeControls passes it on at the next download.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setWindowModality(Qt::WindowModal);
    QPointer<QLineEdit> field(payloadPathTextField);
    connect(panel, &QFileDialog::fileSelected, this, [field](const QString& file) {
        if (field)
            field->setText(file);
    });
    panel->open();
}

void URLControllerWindow::setPlainHTTPProxy(int v)
{
    const std::string server = proxyServer();
    // Without a host there is no server to keep the leave for, so nothing is stored.
    if (!server.empty())
        setPlainLoginAllowed(server, v != 0);
    // Sets the box from the stored leave, so that it shows what is in force and not merely the
    // click.
    showPlainHTTPProxy();
}

void URLControllerWindow::showPlainHTTPProxy()
{
    if (!plainHTTPProxy)
        return;
    // Keeps setChecked from emitting signals, so that a change made by the program is not taken
    // for one made by the user.
    const QSignalBlocker quiet(plainHTTPProxy);
    plainHTTPProxy->setChecked(plainLoginAllowed(proxyServer()));
}

void URLControllerWindow::showProgress(const URLController::Progress& p)
{
    // Once download 3 has reported, a late report of download 2 is dropped, while further reports
    // of 3 pass because equal numbers are let through.
    if (p.download < shownDownload_)
        return; // an older download, still running or ending late
    shownDownload_ = p.download;
    appkit::showTransferProgress(progressIndicator, p.running, p.complete, p.received, p.expected);
    if (progressText)
        progressText->setText(QString::fromStdString(platform::net::receivedText(p.received, p.expected)));
}

void URLControllerWindow::appendStatus(const QString& line)
{
    if (!statusTextView)
        return;
    QString text = line;
    // appendPlainText starts a new paragraph by itself, so a line such as "done\n" would otherwise
    // leave an empty one below it.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    statusTextView->appendPlainText(text);
    // Keeps the newest line in view by scrolling to the end after each line.
    if (QScrollBar* bar = statusTextView->verticalScrollBar())
        bar->setValue(bar->maximum());
}

} // namespace studio
