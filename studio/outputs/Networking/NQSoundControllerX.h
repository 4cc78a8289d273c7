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

#include <array>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QAbstractButton;
class QAbstractSlider;
class QComboBox;
class QLabel;
class QTableWidget;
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

    // The phone's selections of items 1..15 (levels, switches and modes,
    // shown on the window's controls), its releases and its source.
    void selectItem(int n);
    void releaseItem(int n);
    void needUpdateselectChannel();

    // ---- The window's controls: each does what the phone's item does. ----
    // Transport: lights its button, stores and posts its command code
    // ("peak2LV") and shows it in the control pop-up.
    void goToBeginning();
    void goToEnd();
    void play();
    void stop();
    void stepBack();
    void stepForward();

    // Brain switches k = 1..8: slider (EyedeltaLSlider .. BetaHSlider) and box
    // (FrameEyeBS .. FrameGammaBS).
    void switchSliderAction(int k, float v); // box k alone on, item k, its level
    void setSwitchSlider(int k, float v);
    void switchBoxAction(int k, int state);
    void setSwitchBox(int k, int n);
    void setOffAllBSsw();

    enum Slider { RateSlider, VolumeSlider, TimeSlider, SpeedSlider, UseBSSlider, OnOffSWBSSlider, UseFBSSlider,
                  XSlider, YSlider, ZSlider, kSliders };
    // The action: X, Y, Z, speed and volume also store their item and post its level.
    void sliderAction(Slider which, float v);
    void setSlider(Slider which, float v);
    void setRateSlider(float v) { setSlider(RateSlider, v); }
    void setXSlider(float v) { setSlider(XSlider, v); }
    void setYSlider(float v) { setSlider(YSlider, v); }
    void setZSlider(float v) { setSlider(ZSlider, v); }
    void setSpeedSlider(float v) { setSlider(SpeedSlider, v); }
    void setVolumeSlider(float v) { setSlider(VolumeSlider, v); }

    // Switches, in the order of their names in the nib.
    enum Switch { RateON, UseBSON, VolumeTimeSpeedControl, VolumeControl, TimeControl, SpeedControl, OptionControl,
                  SWmethodBS, UseBSc, OnOffSWBS, UseFBS, SWBSOptionControl, FrameChangeBS, kSwitches };
    void setSwitch(Switch which, int n);
    void setRateON(int n) { setSwitch(RateON, n); }
    void setUseBSON(int n) { setSwitch(UseBSON, n); }
    void setVolumeTimeSpeedControl(int n) { setSwitch(VolumeTimeSpeedControl, n); }
    void setVolumeControl(int n) { setSwitch(VolumeControl, n); }
    void setSpeedControl(int n) { setSwitch(SpeedControl, n); }

    // Pop-ups (item index).
    enum Popup { SelectSound, SoundBrain, SoundPFC, VolumeBrain, VolumePFC, TimeBrain, TimePFC, SpeedBrain, SpeedPFC,
                 kPopups };
    void setPopupNumber(Popup which, int n);
    void setSelectSoundNumber(int n) { setPopupNumber(SelectSound, n); }
    void setSoundBrainNumber(int n) { setPopupNumber(SoundBrain, n); }
    void setSoundPFCNumber(int n) { setPopupNumber(SoundPFC, n); }
    void setVolumePFCNumber(int n) { setPopupNumber(VolumePFC, n); }
    void setSpeedPFCNumber(int n) { setPopupNumber(SpeedPFC, n); }
    // 0 band notes (and the brain-rhythm engine's easy play, once per
    // process), 1 spectrum; another tag only moves the selection.
    void setPlaymodeMatrix(int n);

    // The table over soundNameArray2 (empty: the window lists no sounds).
    // A row outside the list is refused with a message, never an abort.
    using TableRow = std::map<std::string, std::string>;
    int numberOfRowsInTableView() const { return static_cast<int>(soundNameArray2.size()); }
    const TableRow* objectValueForRow(int row) const; // nullptr when refused
    bool setObjectValue(const std::string& value, const std::string& column, int row);
    void tableViewDidClickTableColumn(int column);
    void tableViewSelectionDidChange();

    QObject* RateField() const { return displayHereRate; }

    // Values of the controls (all 0 in a new controller).
    std::array<int, kPopups> popupNumberX{};  // setSelectSoundNumberX .. setSpeedPFCNumberX
    std::array<float, kSliders> sliderValue{}; // VolumeSlider_value .., XSlider_value ..; the rate goes to SpeedSlider
    std::array<float, 8> switchSliderValue{};   // EyedeltaLSlider_value .. BetaHSlider_value
    std::array<int, kSwitches> switchX{};       // RateONX .. FrameChangeBSX as last set
    std::array<int, 8> frameBSX{};              // FrameEyeBSX .. FrameGammaBSX
    int selectedColumnX = 0, selectedRowX = 0;

    // Outgoing data.
    void timerDataUpdataX();
    // The push, on every analysis tick: sends the frame of that tick's
    // spectrum when kPushIntervalMs have passed since the last push.
    void analysisTicked();
    void needUpdateFFTPowerIphone();
    void needUpdateMIDIbandIphone();
    void needSendMIDIbandIphone();
    void NewsendY(uint8_t code, uint8_t value, uint8_t mark, const uint8_t* payload);

    // The prompt for a phone that is not on the allow-list.
    void allowPeer();
    void alwaysAllowPeer();
    void refusePeer();

    TCPServer* server() const { return _server.get(); }
    QTcpSocket* connection() const { return _connection.get(); }
    bool peerTrusted() const { return trusted_; }
    // The address the prompt asks about (empty while none is shown).
    std::string promptedPeer() const { return pending_.empty() ? std::string() : pending_.front().address; }
    // The port the link listens on for the life of the window (0 before its first start).
    uint16_t linkPort() const { return linkPort_; }
    // Unconfirmed connections waiting at the prompt, one per address.
    int waitingPeers() const { return static_cast<int>(pending_.size()); }
    static constexpr int kMaxWaitingPeers = 4;
    // How long a connection may wait at the prompt once it is asked about
    // (those behind it wait their turn first), or an allowed one may
    // stay silent before its first frame, before it is dropped (ms). The
    // setting "PhoneLinkPeerTimeout" (seconds) of the defaults file; 10 s.
    int peerTimeoutMs() const { return peerTimeoutMs_; }
    void setPeerTimeoutMs(int ms) { peerTimeoutMs_ = ms; }
    // Item 9's level goes out at most once per this many ms, the latest value last.
    static constexpr int kLevelIntervalMs = 100;
    // The push goes out at most once per this many ms.
    static constexpr int kPushIntervalMs = 100;
    // Frames written to the phone since the start (the benchmark counts them).
    long framesWritten() const { return framesWritten_; }
    QWidget* window() const { return movieWindow; }
    // Time before the next restart of a link whose start failed, ms (0: none pending).
    int retryDelayMs() const { return retryPending_ ? retryDelayMs_ : 0; }
    // The server listens but could not be published (no service-discovery
    // daemon): a phone reaches it only by address.
    bool unpublished() const;

    // Frames that find more than this many bytes still queued are dropped whole.
    static constexpr qint64 kMaxQueuedBytes = 32 * static_cast<qint64>(kPhoneFrameSize);

private:
    void releaseServer();
    void releaseConnection();
    void showStatus();
    struct WaitingPeer {
        std::unique_ptr<QTcpSocket> socket;
        std::string address;
        qint64 deadlineMs = 0; // 0 until it is asked about
        PhoneFrameReassembler reassembler; // their frames are dropped, their alignment kept
    };
    void takeTrusted(std::unique_ptr<QTcpSocket> connection, PhoneFrameReassembler reassembler);
    void dropWaitingPeer(QTcpSocket* socket);
    void dropWaitingPeers();
    void readWaitingPeer(QTcpSocket* socket);
    void checkDeadlines();
    void selectLevelItem9();
    void askAboutPeer();
    void hidePrompt();
    void linkFailedToStart();
    // Publishes the held server; on failure says so (an alert when `alert`).
    bool publish(bool alert);
    // "A, port P": where a phone reaches the link.
    QString linkAddress() const;
    // What the window shows while the server is not published.
    QString addressHint() const;
    void showAddress();
    void controlConnections(platform::appkit::NibConnections& c);
    void fillPopups();
    void transport(int button, int code, const char* trace);
    void showRate(float rate);

    std::unique_ptr<TCPServer> _server;
    std::unique_ptr<QTcpSocket> _connection; // both directions of the phone's connection
    bool _inReady = false, _outReady = false;
    bool trusted_ = false;
    PhoneFrameReassembler reassembler_;
    std::vector<WaitingPeer> pending_; // the front one is asked about
    int peerTimeoutMs_ = 10000;
    qint64 silentDeadlineMs_ = 0; // allowed link without a frame yet; 0: none
    bool startFailureAlerted_ = false;
    bool unpublished_ = false; // the held server's publishing failed
    uint16_t linkPort_ = 0;    // chosen by the system at the first start
    qint64 lastLevel9Ms_ = -kLevelIntervalMs;
    QTimer* level9Timer_ = nullptr; // sends the latest held-back value

    QWidget* movieWindow = nullptr;
    QWidget* moviePropertiesWindow = nullptr;
    QObject* displayHereploop = nullptr;
    QObject* displayHereFPS = nullptr;
    QObject* displayHereRate = nullptr;
    QObject* displayHeresoundName = nullptr;
    QObject* displayHereHostName = nullptr;
    QObject* displayHereConnectionName = nullptr;
    QObject* displayHereAddress = nullptr; // linkAddress()
    // The window's controls; the movie view stays unconnected (no movie here).
    std::array<QAbstractButton*, 5> transport_{}; // beginning, end, play, back, forward
    QObject* movieViewObject = nullptr;
    QTableWidget* soundName = nullptr;
    std::array<QAbstractSlider*, kSliders> sliders_{};
    std::array<QAbstractSlider*, 8> switchSliders_{};
    std::array<QAbstractButton*, 8> boxes_{};
    std::array<QAbstractButton*, kSwitches> switches_{};
    std::array<QComboBox*, kPopups> popups_{};
    QWidget* setPlaymodeMatrixC = nullptr;
    std::vector<TableRow> soundNameArray2;
    QWidget* peerPrompt = nullptr;
    QObject* peerPromptText = nullptr;

    QTimer* timer = nullptr;
    int tickListener_ = 0; // the analysis tick's push
    std::chrono::steady_clock::time_point lastPush_{};
    long framesWritten_ = 0;
    bool closed_ = false;

    // Restart of a link whose start failed: 0.3 s, doubling up to 30 s.
    bool retryPending_ = false;
    int retryDelayMs_ = 300;
    qint64 retryAtMs_ = 0;
};

} // namespace studio
