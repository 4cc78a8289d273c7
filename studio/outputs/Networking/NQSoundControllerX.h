// The phone-link window's controller, one per load of its nib
// ("NQDrawerSoundX", also loaded as "NQDrawerSoundXA"): it runs the TCP
// server and its advertised service, takes one phone at a time, asks the
// user before an unknown phone may drive the analyzer, decodes the phone's
// frames, pushes spectrum or band frames back, and shows the link status.
// Everything runs on the main thread.
#pragma once

#include "platform/appkit/Nib.h"
#include "studio/outputs/Networking/PhoneFrame.h"
#include "studio/outputs/Networking/TCPServer.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <string>

class QAbstractButton;
class QLabel;
class QTcpSocket;
class QTimer;
class QWidget;

namespace studio {

class NQSoundControllerX : public QObject, public platform::appkit::NibObject, public TCPServerDelegate {
public:
    explicit NQSoundControllerX(QWidget* parent = nullptr);
    ~NQSoundControllerX() override;

    // The nib class, the second nib name, and the reconnection switch's binding.
    static void registerNibClass();

    void nibConnections(platform::appkit::NibConnections& c) override;
    void awakeFromNib() override;

    // Life of the link.
    void initSoundNSStr();
    void setupIphoneConnection();
    bool setup(); // false when starting or advertising failed
    void openStreams();
    void presentPicker(const std::string& name);
    void destroyPicker() {}
    void needsetIphoneAutoConnection();
    void NSStringToCX2(const char* text);
    void timerUpdate();
    void showTheWindow(QWidget* window);
    void closeTheWindow(QWidget* window);
    void closeXWindow();
    void windowWillClose();
    void applicationWillTerminate();

    // Alert panels; shown without blocking, their effects applied at once.
    void _showAlert(const char* title);
    void _showAlertB();
    void _showAlertC();

    // The connection's events.
    void streamOpened();
    void bytesAvailable();
    void endOfStream();

    // TCPServerDelegate.
    void serverDidEnableBonjour(TCPServer* server, const std::string& name) override;
    void didAcceptConnectionForServer(TCPServer* server, std::unique_ptr<QTcpSocket>& connection) override;
    bool answersServerDidEnableBonjour() const override { return true; }

    // The phone's selections of items 1..15 (levels, switches and modes).
    void selectItem(int n);

    // Outgoing data.
    void timerDataUpdataX();
    void needUpdateFFTPowerIphone();
    void needUpdateMIDIbandIphone();
    void needSendMIDIbandIphone();
    void setVolumeTimeSpeedControl(int n);
    void NewsendY(uint8_t code, uint8_t value, uint8_t mark, const uint8_t* payload);

    // The prompt for a phone that is not on the allow-list.
    void allowPeer();
    void alwaysAllowPeer();
    void refusePeer();

    TCPServer* server() const { return _server.get(); }
    QTcpSocket* connection() const { return _connection.get(); }
    bool peerTrusted() const { return trusted_; }
    std::string promptedPeer() const { return promptAddress_; }
    QWidget* window() const { return movieWindow; }
    // Time before the next restart of a link whose start failed, ms (0: none pending).
    int retryDelayMs() const { return retryPending_ ? retryDelayMs_ : 0; }

    // Frames that find more than this many bytes still queued are dropped whole.
    static constexpr qint64 kMaxQueuedBytes = 32 * static_cast<qint64>(kPhoneFrameSize);

private:
    void releaseServer();
    void releaseConnection();
    void showStatus();
    void askAboutPeer();
    void hidePrompt();
    void linkFailedToStart();

    std::unique_ptr<TCPServer> _server;
    std::unique_ptr<QTcpSocket> _connection; // both directions of the phone's connection
    bool _inReady = false, _outReady = false;
    bool trusted_ = false;
    std::string promptAddress_;
    PhoneFrameReassembler reassembler_;

    QWidget* movieWindow = nullptr;
    QWidget* moviePropertiesWindow = nullptr;
    QObject* displayHereploop = nullptr;
    QObject* displayHereFPS = nullptr;
    QObject* displayHereRate = nullptr;
    QObject* displayHeresoundName = nullptr;
    QObject* displayHereHostName = nullptr;
    QObject* displayHereConnectionName = nullptr;
    QAbstractButton* setVolumeTimeSpeedControlC = nullptr;
    QWidget* peerPrompt = nullptr;
    QObject* peerPromptText = nullptr;

    QTimer* timer = nullptr;
    QTimer* timerDataUpdata = nullptr;
    bool closed_ = false;

    // Restart of a link whose start failed: 0.3 s, doubling up to 30 s.
    bool retryPending_ = false;
    int retryDelayMs_ = 300;
    qint64 retryAtMs_ = 0;
};

} // namespace studio
