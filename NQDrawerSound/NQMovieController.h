// The movie window ("Movie Window", nib "NQDrawerMovie"): one movie opened
// by reference from the path in outCHAR (or beside the current Brain Note),
// its playback controls and properties, a 0.3 s step in which brain switches
// size it, set its rate and volume and jump it to eight band time points,
// and the synchronisation that makes it follow the transport's play
// position. The transport's notifications may come from the serial-read
// thread; their work is queued to the main thread.
#pragma once

#include "NQDrawerSound/MovieViewTransport.h"
#include "platform/appkit/Nib.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <atomic>
#include <string>
#include <vector>

class QAbstractButton;
class QComboBox;
class QLabel;
class QSlider;
class QTableWidget;
class QTimer;
class QWidget;

namespace platform::media {
class MediaPlayer;
class MovieView;
} // namespace platform::media

namespace studio {

// Movie window variables (OpenQT, ploopSyncX and NomalQTSizeR live with the
// transport; outCHAR with the menu controller).
extern std::atomic<int> OpenQTX;      // the readers restore the movie window
extern std::atomic<int> ShowQTWindow; // the movie window is shown
extern float SmallSizeR[4];           // frame of the small layout
extern std::atomic<float> WQTAlphaValue;
extern std::string documentNameX;     // path of the Brain Note whose window loaded last ("" unsaved)

class NQMovieController : public QObject, public platform::appkit::NibObject, public MovieViewTransport {
public:
    explicit NQMovieController(QObject* parent = nullptr);
    ~NQMovieController() override;

    static NQMovieController& sharedNQMovieController();
    static void registerNibClass();

    void nibConnections(platform::appkit::NibConnections& c) override;
    void awakeFromNib() override;

    void setWindowAlphaValue(float alpha);
    void setTheWindow(int sw);
    std::string getoutCHAR() const;
    void putoutCHAR(const char* text);
    void windowWillClose();

    // Playback.
    void play(QObject* sender);
    void stop(QObject* sender);
    void movieProperties();
    void newWindow();
    void setgoToBeginning();
    void setplay();
    void setPause();
    void setPauseAnyway();
    void resetPlayButtonForMovieStopState();
    void showPlayState(bool moving) override;
    void restoreMoviePlayCompleteCallBack() {}
    void setPlaymodeMatrix(int tag);

    // Properties window.
    void setMoviePropertyWindowControlValues();
    int numberOfRowsInTableView() const { return static_cast<int>(movieTrackMediaTypesArray.size()); }

    // The control step.
    void timerUpdate();
    void MovieSizeControl();
    void MovieSpeedControl();
    void MovieSoundVolumeControl();
    void MovieFrameControl();
    void setcurrentTimePointTextStrX();
    void setmovieDurationTimeTextStrX();

    void setMoviesizeNumber(int mode);
    void setSoundControl(int v);
    void setSpeedControl(int v);
    void setRateON(int v);
    void setOptionControl(int v);
    void setFrameChangeBS(int v);
    void setSoundFrameSpeedControl(int v);
    void setFrameControl(int v);
    void setRateSlider(float v) { RateSlider_value = v; }
    void setSoundSlider(float v) { SoundSlider_value = v; }
    void setFrameSlider(float v) { FrameSlider_value = v; }
    void setSpeedSlider(float v) { SpeedSlider_value = v; }
    void setBandSlider(int band, float t);
    void setBandButton(int band, int state);
    void setBSrhythmStateAllOff();

    // Synchronisation with the transport.
    void setPloopSync(int m);
    int getPloopSync() const;
    void ploopSyncQT(long p);
    void setMovieSpeedQT(int item);
    void setPlayQ();
    void setPauseQ();
    void setCurrentTimeQ();
    void setPauseAnywayQ();
    void setMovieSpeedQ();

    // State, for the owner and tests.
    QWidget* window() const { return movieWindow; }
    platform::media::MovieView* movieView() const { return movieViewObject; }
    QString playButtonTitle() const;
    QString durationText() const;
    QString currentTimeText() const;
    bool opened() const { return opened_; }
    double magnification() const;

    int setMoviesizeNumberX = 0, setSoundBrainNumberX = 0, setSoundPFCNumberX = 0, setFrameBrainNumberX = 0,
        setFramePFCNumberX = 0, setSpeedBrainNumberX = 0, setSpeedPFCNumberX = 0;
    float RateSlider_value = 0, SoundSlider_value = 2.0f, FrameSlider_value = 0, SpeedSlider_value = 32.0f;
    std::array<float, 8> bandTime{};
    int PlaymodeX = 0, RateONX = 0, SoundFrameSpeedControlX = 0, SoundControlX = 0, FrameControlX = 0,
        SpeedControlX = 0, OptionControlX = 0, FrameChangeBSX = 0;
    std::array<int, 8> bandLamp{};
    long MovieLength = 0;
    int BSpeakFrequencyZ = 0;
    std::string fileNameString;
    std::string refusal_; // why the player refused the movie at outCHAR

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool openMovie();
    void fail();
    void fillPopups();
    void popupAction(int which, QObject* sender);
    void applyMagnification(double m);
    void teardown();

    // Outlets.
    QWidget *movieWindow = nullptr, *moviePropertiesWindow = nullptr;
    QSlider* setVolumeSliderC = nullptr;
    QAbstractButton* setPloopSyncC = nullptr;
    std::array<QSlider*, 4> factorSliders{}; // rate, sound, frame, speed
    std::array<QSlider*, 8> bandSliders{};
    std::array<QComboBox*, 7> popups{};      // Moviesize, SoundBrain, SoundPFC, FrameBrain, FramePFC, SpeedBrain, SpeedPFC
    std::array<QAbstractButton*, 7> switches{}; // RateON, SoundFrameSpeedControl, SoundControl, FrameControl, SpeedControl, OptionControl, FrameChangeBS
    std::array<QAbstractButton*, 8> bandButtons{};
    QWidget* setPlaymodeMatrixC = nullptr;
    QLabel *movieDurationTime = nullptr,
           *movieCurrnetTime = nullptr, *movieCurrnetTimeA = nullptr, *autoPlayEnabled = nullptr,
           *trackCount = nullptr, *movieTimeScale = nullptr, *movieDuration = nullptr, *movieFileName = nullptr;
    QTableWidget* movieTrackMediaTypes = nullptr;

    std::vector<std::string> movieTrackMediaTypesArray;
    QTimer* timer = nullptr;
    bool opened_ = false;
    bool torndown_ = false;
    bool hasWindow_ = false;
};

} // namespace studio
