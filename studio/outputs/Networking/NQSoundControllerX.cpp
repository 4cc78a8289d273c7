/*
 * Runs the link to one phone: it listens, publishes the service, lets a peer in, decodes its
 * frames into notifications and sends 64-byte level payloads back. An accepted peer is either
 * known and taken at once, or queued in pending_ until the user answers the prompt; takeTrusted
 * then closes the server. Failures mostly just set PeerDisconnected or schedule a retry, and the
 * 300 ms timerUpdate does the rebuilding through setup(). Outgoing frames start from analysis
 * ticks or notifications and end in NewsendY. windowWillClose undoes all of it once.
 */
#include "studio/outputs/Networking/NQSoundControllerX.h"

#include "platform/appkit/Alert.h"
#include "platform/appkit/Controls.h"
#include "platform/foundation/NotificationCenter.h"
#include "NQSerialFFT/NQInputStream.h"
#include "studio/analysis/NQFFT.h"
#include "studio/outputs/Networking/NQDrawerSoundControllerX.h"
#include "studio/outputs/Networking/PhoneLinkPeers.h"
#include "studio/outputs/Networking/PhoneRemoteCommands.h"
#include "studio/outputs/RhythmMidiSetups.h"
#include "studio/outputs/VelmNotification.h"
#include "studio/shell/StudioDefaults.h"
#include "studio/shell/VelmStudioPlugIn.h"
#include "studio/shell/WindowOpeners.h"
#include "studio/waterfall/NQ3DSpectrumGLView.h"

#include "platform/foundation/Paths.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QNetworkInterface>
#include <QSettings>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace studio {
namespace ak = platform::appkit;
using platform::foundation::NotificationCenter;

namespace {

const char* const kCloseNotification = "AutoIphoneConnectionCloseWindowNotification";

// A 64-bit value truncated toward zero into a signed 32-bit integer
// (saturating; NaN gives 0), then its low 8 bits.
uint8_t lowByte(double v)
{
    // The range is tested first because casting a double outside the int32 range is undefined.
    // Examples: 300.7 becomes 300 and gives 44, -1.5 becomes -1 and gives 255, and anything above
    // the range gives 255.
    int32_t i = 0;
    if (std::isnan(v))
        i = 0;
    else if (v >= 2147483647.0)
        i = std::numeric_limits<int32_t>::max();
    else if (v <= -2147483648.0)
        i = std::numeric_limits<int32_t>::min();
    else
        i = static_cast<int32_t>(v);
    return static_cast<uint8_t>(static_cast<uint32_t>(i) & 0xFFu);
}

qint64 nowMs()
{
    using namespace std::chrono;
    // The steady clock never jumps when the system time is set, so the deadlines built on it stay
    // right. In the deadline fields 0 means that no deadline is running.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Dotted IPv4 text of the peer, also when it came IPv4-mapped; empty for a
// connection that has no peer any more (reset before it was taken).
std::string peerText(const QTcpSocket& s)
{
    bool ok = false;
    const quint32 v4 = s.peerAddress().toIPv4Address(&ok);
    // A peer with a genuine IPv6 address has no IPv4 form, so it too yields an empty text and is
    // not taken.
    return ok && s.state() == QAbstractSocket::ConnectedState ? QHostAddress(v4).toString().toStdString()
                                                              : std::string();
}

int peerTimeoutSetting()
{
    QSettings saved(studioDefaultsPath(), QSettings::IniFormat);
    const double seconds = saved.value(QStringLiteral("PhoneLinkPeerTimeout"), 10.0).toDouble();
    // Seconds become milliseconds: 2.5 gives 2500. Values outside 1..3600, and text that is no
    // number and so reads as 0, give 10000.
    return seconds >= 1.0 && seconds <= 3600.0 ? static_cast<int>(seconds * 1000.0) : 10000;
}

void post(const char* name)
{
    NotificationCenter::defaultCenter().postNotificationName(name);
}

// Watches the window for its closing.
class CloseWatcher : public QObject {
public:
    // The controller is passed as parent too, so the watcher is deleted with it and c_ cannot
    // outlive its object.
    CloseWatcher(QObject* parent, NQSoundControllerX* c) : QObject(parent), c_(c) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Close)
            c_->windowWillClose();
        // False lets the close event continue to the window; true would swallow it and the window
        // would stay open.
        return false;
    }

private:
    NQSoundControllerX* c_;
};

} // namespace

NQSoundControllerX::NQSoundControllerX(QWidget* parent) : QObject(parent)
{
    std::printf("init NQSoundControllerX \n");
    std::fflush(stdout);
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                [this] { applicationWillTerminate(); });
    timer = new QTimer(this);
    // This tick checks the deadlines, restarts or republishes the link and mirrors the desktop
    // switches, so all of these react with up to 300 ms of delay.
    timer->setInterval(300);
    connect(timer, &QTimer::timeout, this, [this] { timerUpdate(); });
    timer->start();
    // The push rides on the analysis tick rather than a timer of its own,
    // which would hold each frame back by up to its interval.
    tickListener_ = NQFFT::addTickListener([this] { analysisTicked(); });
    level9Timer_ = new QTimer(this);
    level9Timer_->setSingleShot(true);
    level9Timer_->setTimerType(Qt::PreciseTimer);
    connect(level9Timer_, &QTimer::timeout, this, [this] {
        // The time is noted before the selection, so code run by the selection already sees the
        // new stamp.
        lastLevel9Ms_ = nowMs();
        selectPhoneLevelItem(9);
    });
    peerTimeoutMs_ = peerTimeoutSetting();
}

NQSoundControllerX::~NQSoundControllerX()
{
    // Does nothing if the window was closed before; otherwise the observers, the tick listener and
    // the sockets are released here, while the members still exist.
    windowWillClose();
    std::printf("dealloc\n");
    std::fflush(stdout);
}

void NQSoundControllerX::registerNibClass()
{
    ak::registerNibClass<NQSoundControllerX>(QStringLiteral("NQSoundControllerX"));
    ak::registerNibClass<NQDrawerSoundControllerX>(QStringLiteral("NQDrawerSoundControllerX"));
    // The Window menu's name for the window: the same layout.
    registerWindowOpener(QStringLiteral("NQDrawerSoundXA"), [](ak::NibObject* owner) -> QWidget* {
        return ak::loadNibNamed(QStringLiteral("NQDrawerSoundX"), owner);
    });
    bindWindowFlag("iPhoneAutoReconnect", iPhoneAutoReconnect);
}

void NQSoundControllerX::nibConnections(ak::NibConnections& c)
{
    c.outlet("movieWindow", movieWindow);
    c.outlet("moviePropertiesWindow", moviePropertiesWindow);
    c.outlet("displayHereploop", displayHereploop);
    c.outlet("displayHereFPS", displayHereFPS);
    c.outlet("displayHereRate", displayHereRate);
    c.outlet("displayHeresoundName", displayHeresoundName);
    c.outlet("displayHereHostName", displayHereHostName);
    c.outlet("displayHereConnectionName", displayHereConnectionName);
    c.outlet("displayHereAddress", displayHereAddress);
    c.outlet("peerPrompt", peerPrompt);
    c.outlet("peerPromptText", peerPromptText);
    c.action("allowPeer", [this](QObject*) { allowPeer(); });
    c.action("alwaysAllowPeer", [this](QObject*) { alwaysAllowPeer(); });
    c.action("refusePeer", [this](QObject*) { refusePeer(); });
    controlConnections(c);
}

void NQSoundControllerX::initSoundNSStr()
{
    AddVelmNotificationObserverX(this);
    bXA.fill(0);
    DataOut.fill(0);
}

void NQSoundControllerX::awakeFromNib()
{
    // The same flag is tested in setupIphoneConnection, so whichever runs first subscribes to the
    // levels and clears the buffers, and the other skips it.
    if (firsttimeNQSoundControllerX == 0) {
        initSoundNSStr();
        firsttimeNQSoundControllerX = 1;
    }
    popupNumberX[SoundPFC] = popupNumberX[VolumePFC] = 5;
    XYZiPhoneX = 5;
    ABCiPhoneX = 5;
    std::printf("awakeFromNib\n");
    std::fflush(stdout);
    showStatus();
    hidePrompt();
    UseBSONX = 1;
    fillPopups();
    if (movieWindow) {
        showTheWindow(movieWindow);
        // The close event is the controller's signal to shut the link down, so the watcher must be
        // in place once the window is shown.
        movieWindow->installEventFilter(new CloseWatcher(this, this));
    }
    setupIphoneConnection();
    setVolumeControl(SoundControlX.load());
    setSpeedControl(SpeedControlX.load());
    setVolumeTimeSpeedControl(sendToIphoneX.load());
    setUseBSON(UseBSONX.load());
    setPlaymodeMatrix(PlaymodeX.load());
}

void NQSoundControllerX::setupIphoneConnection()
{
    if (firsttimeNQSoundControllerX == 0) {
        initSoundNSStr();
        firsttimeNQSoundControllerX = 1;
    }
    auto& centre = NotificationCenter::defaultCenter();
    // Every observer is registered with this as its owner, which lets windowWillClose remove them
    // all with one call.
    centre.addObserver(needUpdateMIDIbandIphoneNotification, [this] { needUpdateMIDIbandIphone(); }, this);
    centre.addObserver(needUpdateFFTPowerIphoneNotification, [this] { needUpdateFFTPowerIphone(); }, this);
    centre.addObserver(needSendMIDIbandIphoneNotification, [this] { needSendMIDIbandIphone(); }, this);
    centre.addObserver(needsetIphoneAutoConnectionNotification, [this] { needsetIphoneAutoConnection(); }, this);
    centre.addObserver(needUpdateselectChannelNotification, [this] { needUpdateselectChannel(); }, this);
    for (int n = 1; n <= 15; ++n)
        centre.addObserver(phoneSelectNotification(n), [this, n] { selectItem(n); }, this);
    for (int n = 1; n <= 8; ++n) // releases of 9..15 do nothing
        centre.addObserver(phoneReleaseNotification(n), [this, n] { releaseItem(n); }, this);
    centre.addObserver(kCloseNotification, [this] { closeXWindow(); }, this);
    // On failure there are two ways on: a server that listens but is not published gets a timed
    // retry, while one that did not start sets the flag that makes the next tick run setup()
    // again.
    if (setup())
        return;
    if (unpublished())
        linkFailedToStart(); // the server is up: only publishing is tried again
    else
        PeerDisconnected = 1; // the first watchdog tick tries once more
}

bool NQSoundControllerX::setup()
{
    // The old server, the connection and the waiting peers go first, so setup() can be called in
    // any state and begins from nothing.
    releaseServer();
    releaseConnection();
    _server = std::make_unique<TCPServer>();
    _server->setDelegate(this);
    TCPServerError error;
    // One alert per run of failures; the retries only update the status.
    const bool alert = iPhoneAutoReconnect.load() == 0 && !startFailureAlerted_;
    // Ends a failed start in one place. The status is stored before the notification is posted,
    // because the observer shows it, and the false result lets the caller return the call itself.
    const auto fail = [&](const char* message, PhoneLinkStatus status) {
        if (alert)
            _showAlert(message);
        startFailureAlerted_ = startFailureAlerted_ || alert;
        PeerDisconnected = 1;
        iPhoneConnect = status;
        post(needsetIphoneAutoConnectionNotification);
        return false;
    };
    // The port stays the window's: a phone set up by address finds the link
    // again after every session. Only when another program took it meanwhile
    // does the system choose anew, and the window shows the new one.
    bool started = _server->start(&error, linkPort_);
    // Tried only if a particular port had been asked for. linkPort_ still holds the old number
    // here, so the message can name both; it is updated after the start has succeeded.
    if (!started && linkPort_ != 0 && (started = _server->start(&error))) {
        std::printf("Phone link: port %u was taken; the link listens on port %u now\n", unsigned(linkPort_),
                    unsigned(_server->port()));
        std::fflush(stdout);
    }
    if (!started) {
        std::fprintf(stderr, "Failed creating server: %s\n", error.description().c_str());
        return fail("Failed creating server", PhoneServerFailed);
    }
    // showAddress and linkAddress read linkPort_, so it must be set before them.
    linkPort_ = _server->port();
    showAddress();
    // Publishing is how a phone finds the server, not what lets it in: a
    // server that cannot be published stays up for a phone given its address.
    if (!publish(alert))
        return false;
    presentPicker(std::string());
    return true;
}

bool NQSoundControllerX::publish(bool alert)
{
    const auto type = TCPServer::bonjourTypeFromIdentifier("wivok");
    if (_server && _server->enableBonjourWithDomain("local", type.value_or(std::string()), std::string())) {
        // Success also clears startFailureAlerted_, so a later run of failures may raise one alert
        // again.
        unpublished_ = false;
        startFailureAlerted_ = false;
        return true;
    }
    if (alert)
        _showAlert("Failed advertising server");
    startFailureAlerted_ = startFailureAlerted_ || alert;
    // True only when there is a server left to publish; this is what makes timerUpdate call
    // publish() alone rather than the whole setup().
    unpublished_ = _server != nullptr;
    iPhoneConnect = PhoneAdvertiseFailed;
    post(needsetIphoneAutoConnectionNotification);
    return false;
}

bool NQSoundControllerX::unpublished() const
{
    // The flag alone is not enough: the server must still exist and listen, or the address offered
    // to the user would lead nowhere.
    return unpublished_ && _server && _server->listening();
}

QString NQSoundControllerX::linkAddress() const
{
    QStringList addresses;
    // Loopback addresses are left out since a phone cannot reach them. Several interfaces are
    // joined with " or ", and the loopback address appears only when there is no other.
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            addresses << a.toString();
    if (addresses.isEmpty())
        addresses << QStringLiteral("127.0.0.1");
    return QStringLiteral("%1, port %2").arg(addresses.join(QStringLiteral(" or "))).arg(linkPort_);
}

QString NQSoundControllerX::addressHint() const
{
    return QStringLiteral("Not published: give the phone the address ") + linkAddress();
}

void NQSoundControllerX::showAddress()
{
    // Port 0 means that no server has started yet, so there is no address to show.
    if (displayHereAddress && linkPort_ != 0)
        ak::setStringValue(displayHereAddress, linkAddress());
}

void NQSoundControllerX::presentPicker(const std::string&)
{
    (void)TCPServer::bonjourTypeFromIdentifier("wivok");
    std::fprintf(stderr, "presentPicker: \n");
}

void NQSoundControllerX::releaseServer()
{
    unpublished_ = false;
    if (!_server)
        return;
    // The server may be inside its own accept call: withdraw it now, free it
    // once that call has returned.
    TCPServer* s = _server.release();
    // Without a delegate the stopping server can no longer call back into this object.
    s->setDelegate(nullptr);
    s->stop();
    // The application is the context, not this controller, so the server is still deleted if the
    // controller is destroyed before the event loop gets here.
    QTimer::singleShot(0, QCoreApplication::instance(), [s] { delete s; });
}

void NQSoundControllerX::releaseConnection()
{
    if (_connection) {
        // Disconnected before abort(), whose disconnected signal would otherwise reach endOfStream
        // and report a lost peer for a link closed on purpose.
        disconnect(_connection.get(), nullptr, this, nullptr);
        _connection->abort();
        // Deleted later because this can run inside one of the socket's own signals, for example
        // when a decoded command closes the window.
        _connection.release()->deleteLater();
    }
    _inReady = _outReady = false;
    trusted_ = false;
    silentDeadlineMs_ = 0;
    reassembler_.reset();
    // Waiting peers are dropped as well, so a peer that is to be kept must be moved out of
    // pending_ before this is called.
    dropWaitingPeers();
}

// The server goes on listening until an allowed or confirmed phone holds the
// link, so no stranger can lock the phone out; an unknown address waits at
// one prompt at a time and its further connections are refused meanwhile.
void NQSoundControllerX::didAcceptConnectionForServer(TCPServer* server, std::unique_ptr<QTcpSocket>& connection)
{
    // One link at a time, and only from the current server. On each early return the caller's
    // pointer still owns the socket.
    if (_connection || server != _server.get() || !connection)
        return; // left with the server, which closes it
    const std::string address = peerText(*connection);
    if (address.empty())
        return; // gone before it was taken: nobody to ask about
    if (phonePeerAllowed(address)) {
        takeTrusted(std::move(connection), PhoneFrameReassembler());
        return;
    }
    // One place per address: further connections from a phone that is already waiting are turned
    // away, so it cannot fill the queue alone.
    for (const WaitingPeer& p : pending_)
        if (p.address == address)
            return;
    if (static_cast<int>(pending_.size()) >= kMaxWaitingPeers)
        return;
    QTcpSocket* s = connection.get();
    // Limits what Qt stores for a peer that nobody has confirmed yet; takeTrusted lifts the limit.
    s->setReadBufferSize(4096);
    connect(s, &QTcpSocket::readyRead, this, [this, s] { readWaitingPeer(s); });
    connect(s, &QTcpSocket::disconnected, this, [this, s] { dropWaitingPeer(s); });
    // Deadline 0 means not asked yet, and askAboutPeer sets the real one. The raw pointer s stays
    // valid as the key for finding the entry, because moving the unique_ptr does not move the
    // socket.
    pending_.push_back({std::move(connection), address, 0, PhoneFrameReassembler()});
    // Only the peer at the front is ever shown in the prompt; a second one waits until the first
    // has been answered or dropped.
    if (pending_.size() == 1)
        askAboutPeer();
    // Bytes that came before readyRead was connected raise no signal for this object. If the peer
    // is dropped before the timer fires, readWaitingPeer finds no entry with that pointer and does
    // nothing.
    if (s->bytesAvailable() > 0)
        QTimer::singleShot(0, this, [this, s] { readWaitingPeer(s); });
}

void NQSoundControllerX::takeTrusted(std::unique_ptr<QTcpSocket> connection, PhoneFrameReassembler reassembler)
{
    // Must come before the members are set, as it resets reassembler_ and trusted_. The caller has
    // already taken the socket out of pending_, so it survives the clearing of the queue.
    releaseConnection();
    releaseServer(); // one phone at a time: the service goes away
    _connection = std::move(connection);
    // Small frames go out at once, not held for the peer's acknowledgement.
    _connection->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // 0 means unlimited in Qt and replaces the 4096 bytes set while the peer was waiting.
    _connection->setReadBufferSize(0);
    // Carries over a frame received in part during the wait: if half of it came before the user
    // agreed, the other half still completes it and the stream stays aligned.
    reassembler_ = reassembler;
    trusted_ = true;
    // Runs until the first whole frame arrives; bytesAvailable then sets it to 0.
    silentDeadlineMs_ = nowMs() + peerTimeoutMs_;
    openStreams();
}

void NQSoundControllerX::openStreams()
{
    if (!_connection)
        return;
    QTcpSocket* s = _connection.get();
    connect(s, &QTcpSocket::readyRead, this, [this] { bytesAvailable(); });
    connect(s, &QTcpSocket::disconnected, this, [this] { endOfStream(); });
    streamOpened();
    // Data may have been buffered before the signal was connected. The read is deferred so that
    // takeTrusted returns before any command of the phone is carried out.
    if (s->bytesAvailable() > 0)
        QTimer::singleShot(0, this, [this] { bytesAvailable(); });
}

void NQSoundControllerX::readWaitingPeer(QTcpSocket* socket)
{
    for (WaitingPeer& p : pending_)
        if (p.socket.get() == socket) {
            uint8_t buffer[4096];
            qint64 n = 0;
            // Frames of a phone the user has not allowed are dropped whole.
            while ((n = socket->read(reinterpret_cast<char*>(buffer), sizeof buffer)) > 0)
                p.reassembler.feed(buffer, static_cast<size_t>(n), [](const PhoneFrame&) {});
            return;
        }
}

void NQSoundControllerX::dropWaitingPeer(QTcpSocket* socket)
{
    for (auto it = pending_.begin(); it != pending_.end(); ++it)
        if (it->socket.get() == socket) {
            // Determined before erase() invalidates the iterator. With A and B waiting, dropping B
            // leaves A's prompt alone, while dropping A moves the prompt on to B.
            const bool asked = it == pending_.begin();
            // Without this, abort() would emit disconnected and enter this function again for the
            // same entry.
            disconnect(socket, nullptr, this, nullptr);
            socket->abort();
            it->socket.release()->deleteLater(); // may be inside its own signal
            pending_.erase(it);
            if (!asked)
                return;
            if (pending_.empty())
                hidePrompt();
            else
                askAboutPeer();
            return;
        }
}

void NQSoundControllerX::dropWaitingPeers()
{
    for (WaitingPeer& p : pending_) {
        disconnect(p.socket.get(), nullptr, this, nullptr);
        p.socket->abort();
        p.socket.release()->deleteLater();
    }
    // Cleared after each socket has been handed to deleteLater, so the unique_ptrs destroyed here
    // are already empty.
    pending_.clear();
    hidePrompt();
}

void NQSoundControllerX::checkDeadlines()
{
    const qint64 now = nowMs();
    for (size_t i = 0; i < pending_.size();)
        if (pending_[i].deadlineMs != 0 && now >= pending_[i].deadlineMs) {
            std::printf("Phone link: %s was not confirmed in time\n", pending_[i].address.c_str());
            std::fflush(stdout);
            // The index stays put, since the next peer moves into this slot. If that peer is now
            // asked about, its new deadline lies at least a second ahead and does not expire in
            // this pass.
            dropWaitingPeer(pending_[i].socket.get());
        } else {
            ++i;
        }
    // Applies only to a phone that has sent no whole frame since it was taken; once one has
    // arrived the deadline is 0 and later silence is not timed.
    if (_connection && trusted_ && silentDeadlineMs_ != 0 && now >= silentDeadlineMs_) {
        // The address is read before releaseConnection, after which there is no socket to ask.
        std::printf("Phone link: %s sent nothing in %d s\n", peerText(*_connection).c_str(), peerTimeoutMs_ / 1000);
        std::fflush(stdout);
        releaseConnection();
        // timerUpdate reads this flag right after checkDeadlines returns, so the link is rebuilt
        // within the same tick.
        PeerDisconnected = 1;
        iPhoneConnect = PhonePeerDisconnected;
        post(needsetIphoneAutoConnectionNotification);
    }
}

void NQSoundControllerX::streamOpened()
{
    destroyPicker();
    releaseServer();
    // Both directions open together: _inReady lets bytesAvailable decode frames and _outReady lets
    // NewsendY write.
    _inReady = _outReady = true;
    if (iPhoneAutoReconnect.load() == 0)
        _showAlertB();
    iPhoneConnect = PhoneConnectionStarted;
    post(needsetIphoneAutoConnectionNotification);
}

void NQSoundControllerX::bytesAvailable()
{
    if (!_connection)
        return;
    uint8_t buffer[4096];
    for (;;) {
        // The connection is tested again on every pass, because a decoded frame posts
        // notifications and a handler may have released it.
        const qint64 n = _connection ? _connection->read(reinterpret_cast<char*>(buffer), sizeof buffer) : -1;
        if (n <= 0)
            return; // nothing more now, or a failed read: nothing decoded
        reassembler_.feed(buffer, static_cast<size_t>(n), [this](const PhoneFrame& f) {
            // Tested for each frame: one read can hold several, and the first may already have
            // ended the link.
            if (trusted_ && _inReady) {
                silentDeadlineMs_ = 0;
                decodePhoneFrame(f, [](const char* name) { post(name); });
            }
        });
    }
}

void NQSoundControllerX::endOfStream()
{
    std::fprintf(stderr, "stream:handleEvent: end of stream\n");
    if (iPhoneAutoReconnect.load() == 0)
        _showAlertC();
    // The dead socket is kept for now; the next timer tick sees the flag and setup() releases it
    // before listening again.
    PeerDisconnected = 1;
    iPhoneConnect = PhonePeerDisconnected;
    post(needsetIphoneAutoConnectionNotification);
}

void NQSoundControllerX::serverDidEnableBonjour(TCPServer*, const std::string& name)
{
    std::fprintf(stderr, "serverDidEnableBonjour:withName:\n");
    presentPicker(name);
}

void NQSoundControllerX::askAboutPeer()
{
    if (pending_.empty())
        return;
    // Each phone's wait runs from when it is asked about, not while the one
    // before it is.
    pending_.front().deadlineMs = nowMs() + peerTimeoutMs_;
    const std::string& address = pending_.front().address;
    std::printf("Phone link: %s asks to connect\n", address.c_str());
    std::fflush(stdout);
    if (peerPromptText)
        ak::setStringValue(peerPromptText, QStringLiteral("A phone at %1 asks to drive the analyzer.")
                                               .arg(QString::fromStdString(address)));
    if (peerPrompt)
        peerPrompt->show();
}

void NQSoundControllerX::hidePrompt()
{
    if (peerPrompt)
        peerPrompt->hide();
}

void NQSoundControllerX::allowPeer()
{
    if (pending_.empty() || trusted_)
        return;
    // Taken out of the queue before takeTrusted, which drops everybody who is still waiting.
    WaitingPeer p = std::move(pending_.front());
    pending_.erase(pending_.begin());
    // Removes the waiting handlers; otherwise readyRead would go on calling readWaitingPeer beside
    // the handler that openStreams connects.
    disconnect(p.socket.get(), nullptr, this, nullptr);
    // Recorded so that the same phone, coming back after a dropped link, is not asked about again.
    allowPhonePeerForSession(p.address);
    takeTrusted(std::move(p.socket), p.reassembler);
}

void NQSoundControllerX::alwaysAllowPeer()
{
    if (pending_.empty() || trusted_)
        return;
    // A failed write is only logged: the allowPeer call below still admits the phone for this
    // session, but the choice is not kept.
    if (!allowPhonePeerAlways(pending_.front().address))
        std::fprintf(stderr, "Phone link: could not write %s\n", phoneLinkPeersPath().c_str());
    allowPeer();
}

void NQSoundControllerX::refusePeer()
{
    if (!pending_.empty())
        dropWaitingPeer(pending_.front().socket.get()); // the server goes on listening
}

void NQSoundControllerX::showStatus()
{
    if (displayHeresoundName)
        ak::setStringValue(displayHeresoundName, iPhoneAutoReconnect.load() ? QStringLiteral("ON iPhone Auto Connection")
                                                                            : QStringLiteral("OFF iPhone Auto Connection"));
    // A status without a text leaves the previous line and the shared buffer unchanged.
    if (const char* text = phoneLinkStatusText(iPhoneConnect)) {
        if (displayHereConnectionName)
            ak::setStringValue(displayHereConnectionName, QString::fromLatin1(text));
        NSStringToCX2(text);
    }
}

void NQSoundControllerX::needsetIphoneAutoConnection()
{
    std::printf("needsetIphoneAutoConnection %d\n", iPhoneAutoReconnect.load());
    std::fflush(stdout);
    showStatus();
    // An unpublished server comes first, because the user then needs the address more than a name;
    // the name comes next, and the placeholder only when there is neither.
    if (displayHereHostName && unpublished())
        ak::setStringValue(displayHereHostName, addressHint());
    else if (displayHereHostName && !senderName.empty())
        ak::setStringValue(displayHereHostName, QString::fromStdString(senderName));
    else if (displayHereHostName)
        ak::setStringValue(displayHereHostName, QStringLiteral("(not published yet)"));
}

void NQSoundControllerX::NSStringToCX2(const char* text)
{
    std::lock_guard lock(bufferInputCXMutex);
    // snprintf cuts a text longer than the buffer and still terminates it; a null text empties the
    // buffer. The lock keeps readers that take it from seeing a half-written line.
    std::snprintf(bufferInputCX, sizeof bufferInputCX, "%s", text ? text : "");
}

void NQSoundControllerX::linkFailedToStart()
{
    retryPending_ = true;
    retryAtMs_ = nowMs() + retryDelayMs_;
    // Starting from 300 ms the waits run 300, 600, 1200 and so on up to 19200, then stay at 30000.
    // The deadline is set first, so the doubled value counts for the next failure.
    retryDelayMs_ = std::min(retryDelayMs_ * 2, 30000);
}

void NQSoundControllerX::timerUpdate()
{
    if (closed_)
        return;
    checkDeadlines();
    // Taken before setup() or publish() runs, as a failure inside them can set PeerDisconnected
    // again.
    const bool requested = PeerDisconnected != 0;
    if (!requested && retryPending_ && !unpublished() && _connection) {
        // A phone took the unpublished server: nothing to publish now; its
        // leaving restarts the link.
        retryPending_ = false;
        retryDelayMs_ = 300;
    } else if (requested || (retryPending_ && nowMs() >= retryAtMs_)) {
        // A server that is up but not published is only published again: a
        // phone given its address may be connected or asking meanwhile.
        const bool republish = !requested && unpublished();
        const bool alert = iPhoneAutoReconnect.load() == 0 && !startFailureAlerted_;
        const bool ok = republish ? publish(alert) : setup();
        // Cleared after the attempt on purpose: a failed setup() has just set it, and leaving it
        // would retry on every 300 ms tick instead of at the back-off time.
        PeerDisconnected = 0;
        if (ok) {
            retryPending_ = false;
            retryDelayMs_ = 300;
            // Lets the observer redraw the host line, which showed the address hint while the
            // server was unpublished.
            if (republish)
                post(needsetIphoneAutoConnectionNotification);
        } else {
            linkFailedToStart(); // retried with back-off instead of left down
        }
    }
    // The posted selections return to this controller through the observers for items 1..15
    // registered in setupIphoneConnection.
    if (SpeedControlX.load() != 0)
        mirrorDesktopSwitches([](int k) { post(phoneSelectNotification(k)); });
}

void NQSoundControllerX::showTheWindow(QWidget* w)
{
    if (!w)
        return;
    w->show();
    w->raise();
    w->activateWindow();
}

void NQSoundControllerX::closeTheWindow(QWidget* w)
{
    // The close event passes through CloseWatcher, so closing the window also runs
    // windowWillClose.
    if (w)
        w->close();
    std::printf("closeTheWindow\n");
    std::fflush(stdout);
}

void NQSoundControllerX::closeXWindow()
{
    if (displayHereConnectionName)
        ak::setStringValue(displayHereConnectionName, QStringLiteral("Peer Disconnected!!"));
    NSStringToCX2("Peer Disconnected!!");
    closeTheWindow(movieWindow);
}

void NQSoundControllerX::windowWillClose()
{
    if (closed_)
        return;
    // Set first, so that a second call, from the destructor or another close event, finds nothing
    // to do.
    closed_ = true;
    // Observers go before the sockets, so that no notification reaches a half-closed controller;
    // the timer and the tick listener are stopped next for the same reason.
    NotificationCenter::defaultCenter().removeObserversOf(this);
    if (timer)
        timer->stop();
    NQFFT::removeTickListener(tickListener_);
    tickListener_ = 0;
    releaseConnection();
    releaseServer();
}

void NQSoundControllerX::applicationWillTerminate()
{
    std::printf("applicationWillTerminate\n");
    std::fflush(stdout);
}

void NQSoundControllerX::_showAlert(const char* title)
{
    // Besides informing the user, this requests a restart, which timerUpdate carries out on a
    // later tick unless the failing attempt came from timerUpdate itself, which clears the flag.
    PeerDisconnected = 1;
    ak::showAlertPanel(QString::fromLatin1(title), QStringLiteral("Check your networking configuration."),
                       QStringLiteral("OK"), QStringLiteral("OK"), [](int id) { std::printf("AlertPanelID=%d\n", id); });
}

void NQSoundControllerX::_showAlertB()
{
    ak::showAlertPanel(QStringLiteral("Connection started!"), QStringLiteral(" "), QStringLiteral("OK"),
                       QStringLiteral("Continue"), [](int id) { std::printf("AlertPanelID=%d\n", id); });
}

void NQSoundControllerX::_showAlertC()
{
    PeerDisconnected = 1;
    ak::showAlertPanel(QStringLiteral("Peer Disconnected!!"), QStringLiteral(" "), QStringLiteral("OK"),
                       QStringLiteral("Continue"), [](int id) { std::printf("AlertPanelID=%d\n", id); });
}

void NQSoundControllerX::timerDataUpdataX()
{
    if (sendToIphoneX.load() != 0)
        post(needUpdateFFTPowerIphoneNotification);
}

void NQSoundControllerX::analysisTicked()
{
    // The frame is written on the controller's thread (a tick driven
    // elsewhere, as by a test, pushes nothing).
    if (sendToIphoneX.load() == 0 || QThread::currentThread() != thread())
        return;
    // A tick a little early still counts: ticks and pushes lie on one grid.
    const auto now = std::chrono::steady_clock::now();
    // Only an actual push moves lastPush_, so skipped ticks add up until the interval, less the
    // allowance, has passed.
    if (now - lastPush_ < std::chrono::milliseconds(kPushIntervalMs) - NQInputStream::kTickAllowance)
        return;
    lastPush_ = now;
    timerDataUpdataX();
}

void NQSoundControllerX::needUpdateFFTPowerIphone()
{
    // In other modes DataOut is not recomputed and the frame below repeats its present contents.
    if (PlaymodeX.load() == 1) {
        const NQFFT& fft = NQFFT::sharedNQFFT();
        // Each byte adds the x parts of two neighbouring bins, so 64 bins fill 32 bytes per
        // channel: channel 1 with j = 5 adds bins 10 and 11 and goes to byte 37.
        for (int c = 0; c < 2; ++c)
            for (int j = 0; j < 32; ++j)
                DataOut[size_t(32 * c + j)] = lowByte(fft.getcomplexDoubleFromBuffer(c, 2 * j).x +
                                                      fft.getcomplexDoubleFromBuffer(c, 2 * j + 1).x);
    }
    NewsendY(0xE0, 0, 0xFF, DataOut.data());
}

void NQSoundControllerX::needUpdateMIDIbandIphone()
{
    if (PlaymodeX.load() == 0) {
        for (size_t s = 0; s < 2; ++s)
            for (size_t b = 0; b < size_t(kRhythmBands); ++b) {
                const float note = gainNoteX[s].load() * bandOutX[b][s].load();
                // Each band fills four equal bytes, and s = 1 starts at byte 32: band 2 there
                // covers bytes 40 to 43, and gain 2 with level 50 writes 100. More than eight
                // bands would run past the 32 bytes of one s.
                std::memset(DataOut.data() + 32 * s + 4 * b, lowByte(static_cast<double>(note)), 4);
            }
    }
    NewsendY(0xE0, 0, 0xFF, DataOut.data());
}

void NQSoundControllerX::needSendMIDIbandIphone()
{
    setVolumeTimeSpeedControl(sendToIphoneY.load());
}

void NQSoundControllerX::NewsendY(uint8_t code, uint8_t value, uint8_t mark, const uint8_t* payload)
{
    const PhoneFrame frame = makePhoneFrame(code, value, mark, payload);
    // Nothing goes to a phone the user has not allowed; a frame that finds
    // the queue full is dropped whole, so the stream stays aligned.
    // A connection the peer has closed has no space, as a stream at its end.
    if (!_connection || !trusted_ || !_outReady || _connection->state() != QAbstractSocket::ConnectedState ||
        _connection->bytesToWrite() > kMaxQueuedBytes)
        return;
    // A write of -1 means that nothing was queued; the alert then also requests a restart of the
    // link, and the frame is not counted.
    if (_connection->write(reinterpret_cast<const char*>(frame.data()), qint64(frame.size())) == -1) {
        _showAlert("Failed sending data to peer");
        return;
    }
    // Written now, not when the event loop next flushes the socket.
    _connection->flush();
    ++framesWritten_;
}

} // namespace studio
