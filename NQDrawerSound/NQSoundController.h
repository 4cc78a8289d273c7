// A sound-player window: the sound files of one folder (or one file) in a
// table, one of them playing in a movie view, and settings that let the
// brain switches choose the next sound and drive its volume and rate. Ten
// window classes of one behaviour exist, "NQSoundController" and
// "NQSoundControllerA".."I"; each works in its own slot of the sound-slot
// table and keeps its own path list. A 10 ms timer runs the selection, rate
// and volume steps. Main thread only.
#pragma once

#include "NQDrawerSound/MovieViewTransport.h"
#include "studio/mediastate/SoundSlotTable.h"
#include "platform/appkit/Nib.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <random>
#include <set>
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
class MovieView;
class MediaPlayer;
} // namespace platform::media

namespace studio {


class NQSoundController : public QObject, public platform::appkit::NibObject, public MovieViewTransport {
public:
    // Window class 0..9 (slot 0..9); a controller made without a window is
    // the class's shared instance.
    explicit NQSoundController(int windowClass = 0, QObject* parent = nullptr);
    ~NQSoundController() override;

    static NQSoundController& sharedNQSoundController();
    // "NQSoundController", "NQSoundControllerA".."I"; "NQDrawerSound", "NQDrawerSoundA"..
    static QString className(int windowClass);
    static QString nibName(int windowClass);
    // Windows of a class now open, newest last.
    static std::vector<NQSoundController*> openWindows();

    // The table's reset and the browser's cycle.
    void initSoundNSStr();
    void ResetSoundBankIndex();

    void nibConnections(platform::appkit::NibConnections& c) override;
    void awakeFromNib() override;

    // Opening sounds.
    void movieOpenX(int row);
    void restoreMoviePlayCompleteCallBack();
    void setupMoviePlayingCompleteCallback();
    void moviePlayingComplete(); // the completion handler
    void setMoviePropertyWindowControlValues();
    void buildTrackMediaTypesArray();

    // Settings at wake.
    void setInitValue();
    void setNewValue();
    void setNewValueA();

    // Transport.
    void play(QObject* sender);
    void stop(QObject* sender);
    void resetPlayButtonForMovieStopState();
    void showPlayState(bool moving) override;
    void playX();
    void stopX();
    void movieProperties();
    void newWindow();
    void showTheWindow(QWidget* w);
    void windowWillClose();

    // List table.
    int numberOfRowsInTableView() const;
    // Name of a row; an empty text outside the rows.
    QString objectValueForRow(int row) const;
    void tableViewSelectionDidChange(int row);
    void tableViewDidClickTableColumn(int column);

    // Notifications.
    void setSoundPlayQ() { playX(); }
    void setSoundStopQ() { stopX(); }

    // The 10 ms step and its parts.
    void timerStep();
    void MovieSoundSelect();
    void MovieSoundBSrhythmControl();
    void MovieSoundSelectOpen();
    void MovieSpeedControl();
    void MovieSoundVolumeControl();

    // Pop-up setters (index of the item).
    void setSelectSoundNumber(int n);
    void setSoundBrainNumber(int n);
    void setSoundPFCNumber(int n);
    void setVolumeBrainNumber(int n);
    void setVolumePFCNumber(int n);
    void setTimeBrainNumber(int n);
    void setTimePFCNumber(int n);
    void setSpeedBrainNumber(int n);
    void setSpeedPFCNumber(int n);

    // Switch setters.
    void setRateON(int v);
    void setUseBSON(int v);
    void setVolumeTimeSpeedControl(int v);
    void setVolumeControl(int v);
    void setTimeControl(int v);
    void setSpeedControl(int v);
    void setOptionControl(int v);
    void setSWmethodBS(int v);
    void setUseBSc(int v);
    void setOnOffSWBS(int v);
    void setUseFBS(int v);
    void setSWBSOptionControl(int v);
    void setFrameChangeBS(int v);

    // Slider setters.
    void setRateSlider(float v);
    void setVolumeSlider(float v);
    void setTimeSlider(float v);
    void setSpeedSlider(float v);
    void setUseBSSlider(float v);
    void setOnOffSWBSSlider(float v);
    void setUseFBSSlider(float v);
    // Band 0..7: offset slider (selects and opens its row) and button.
    void setBandSlider(int band, float v);
    void setBandButton(int band, int v);
    void setBSrhythmStateAllOff();
    void setPlaymodeMatrix(int tag);

    // State, for the window's owner and tests.
    int windowClass() const { return class_; }
    int slot() const { return class_; }
    QWidget* window() const { return movieWindow; }
    platform::media::MovieView* movieView() const { return movieViewObject; }
    const std::vector<std::string>& soundPaths() const { return soundNameArray; }
    const std::string& currentFileName() const { return fileName; }
    QString playButtonTitle() const;
    bool playButtonPlays() const { return playButtonAction_ == 0; }

    int selectedRowX = 0;
    int RowsCountX = 0;
    int movieStop = 0;
    int BSpeakFrequencyZ = 0;
    int selectedColumnX = 0;

    // Window copies of the settings.
    int setSelectSoundNumberX = 0, setSoundBrainNumberX = 0, setSoundPFCNumberX = 0, setVolumeBrainNumberX = 0,
        setVolumePFCNumberX = 0, setTimeBrainNumberX = 0, setTimePFCNumberX = 0, setSpeedBrainNumberX = 0,
        setSpeedPFCNumberX = 0;
    QString setSelectSoundstr, setSoundBrainstr, setSoundPFCstr, setVolumeBrainstr, setVolumePFCstr, setTimeBrainstr,
        setTimePFCstr, setSpeedBrainstr, setSpeedPFCstr;
    float VolumeSlider_value = 2.0f, TimeSlider_value = 0.0f, SpeedSlider_value = 32.0f, UseBSSlider_value = 0.0f,
          OnOffSWBSSlider_value = 0.0f, UseFBSSlider_value = 0.0f;
    std::array<float, 8> bandOffset{0, 1, 2, 3, 4, 5, 6, 7}; // EyedeltaLSlider_value .. BetaHSlider_value
    int PlaymodeX = 1, RateONX = 0, UseBSONX = 0, VolumeTimeSpeedControlX = 0, SoundControlX = 0,
        FrameControlX = 0, SpeedControlX = 0, OptionControlX = 0, SWmethodBSX = 0, UseBScX = 0, OnOffSWBSX = 0,
        UseFBSX = 0, SWBSOptionControlX = 0, FrameChangeBSX = 0;
    std::array<int, 8> bandFlag{}; // FrameEyeBSX .. FrameGammaBSX

    // Seeds the random selection's generator (signed 16-bit values).
    void seedRandom(unsigned seed) { rng_.seed(seed); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void popupAction(int which, QObject* sender);
    void switchAction(int which, QObject* sender);
    void sliderAction(int which, QObject* sender);
    void bandButtonAction(int band, QObject* sender);
    void fillPopups();
    SoundBank bank() const;
    void openSoundFile(const std::string& path);
    void teardown();

    const int class_;
    bool torndown_ = false;
    bool hasWindow_ = false;

    // Outlets.
    QWidget *moviePropertiesWindow = nullptr, *movieWindow = nullptr;
    QTableWidget *movieTrackMediaTypes = nullptr, *soundName = nullptr;
    QLabel *ploopField_ = nullptr, *FPSField_ = nullptr, *displayHereFPS = nullptr, *RateField_ = nullptr,
           *displayHeresoundName = nullptr,
           *autoPlayEnabled = nullptr, *trackCount = nullptr, *movieTimeScale = nullptr, *movieDuration = nullptr,
           *movieFrame = nullptr;
    QSlider *setRateSliderC = nullptr, *setVolumeSliderC = nullptr, *setTimeSliderC = nullptr,
            *setSpeedSliderC = nullptr, *setUseBSSliderC = nullptr, *setOnOffSWBSSliderC = nullptr,
            *setUseFBSSliderC = nullptr;
    std::array<QSlider*, 8> bandSliders{};
    std::array<QComboBox*, 9> popups{};
    std::array<QAbstractButton*, 13> switches{};
    std::array<QAbstractButton*, 8> bandButtons{};
    QWidget* setPlaymodeMatrixC = nullptr;

    std::vector<std::string> movieTrackMediaTypesArray, soundNameArray, soundNameArray2;
    std::string fileName;
    std::set<std::string> refusedPaths_; // sound files whose refusal was shown
    QTimer* timer = nullptr;
    QObject* senderX = nullptr;
    int playButtonAction_ = 0; // 0 play:, 1 stop:
    std::minstd_rand rng_;
};

} // namespace studio
