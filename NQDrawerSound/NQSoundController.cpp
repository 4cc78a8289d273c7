#include "NQDrawerSound/NQSoundController.h"

#include "NQDrawerSound/MediaWindowControls.h"
#include "NQDrawerSound/SoundSelection.h"
#include "studio/mediastate/SoundWindowControlNames.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "platform/appkit/Alert.h"
#include "platform/appkit/Controls.h"
#include "platform/appkit/MainThread.h"
#include "platform/appkit/Window.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/media/MediaPlayer.h"
#include "platform/media/MovieUtilities.h"
#include "platform/media/MovieView.h"
#include "studio/analysis/NQ3DSpectrum.h"
#include "studio/shell/NQAppController.h"
#include "studio/waterfall/NQ3DSpectrumGLView.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QSlider>
#include <QTableWidget>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>

namespace studio {

using platform::appkit::NibConnections;
using platform::media::MediaPlayer;
using platform::media::MovieView;
namespace ak = platform::appkit;

namespace {

SlotInts* const kPopupSlots[9] = {&setSelectSoundNumberA, &setSoundBrainNumberA, &setSoundPFCNumberA,
                                  &setVolumeBrainNumberA, &setVolumePFCNumberA,  &setTimeBrainNumberA,
                                  &setTimePFCNumberA,     &setSpeedBrainNumberA, &setSpeedPFCNumberA};

std::vector<NQSoundController*>& windows()
{
    static std::vector<NQSoundController*> all;
    return all;
}

void trace(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// Runs a notification's work now on the main thread; from another thread
// it is queued, for this window only while it exists.
void onMainNow(NQSoundController* c, void (NQSoundController::*work)())
{
    if (ak::isMainThread()) {
        (c->*work)();
        return;
    }
    QPointer<NQSoundController> self(c);
    ak::runOnMainThread([self, work] {
        if (self)
            ((*self).*work)();
    });
}

} // namespace

NQSoundController::NQSoundController(int windowClass, QObject* parent)
    : QObject(parent)
    , class_(std::clamp(windowClass, 0, kSoundWindows - 1))
    , rng_(static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(this)))
{
    // Every instance, the shared one too, runs the 10 ms step; without a
    // window every switch is off and the step only shows the name.
    timer = new QTimer(this);
    timer->setInterval(10);
    connect(timer, &QTimer::timeout, this, [this] { timerStep(); });
    timer->start();
    auto& nc = platform::foundation::NotificationCenter::defaultCenter();
    nc.addObserver("NSApplicationWillTerminateNotification", [] { trace("applicationWillTerminate"); }, this);
}

NQSoundController::~NQSoundController() { teardown(); }

NQSoundController& NQSoundController::sharedNQSoundController()
{
    static NQSoundController* shared = new NQSoundController(0);
    return *shared;
}

QString NQSoundController::className(int windowClass)
{
    return windowClass <= 0 ? QStringLiteral("NQSoundController")
                            : QStringLiteral("NQSoundController") + QChar('A' + windowClass - 1);
}

QString NQSoundController::nibName(int windowClass)
{
    return windowClass <= 0 ? QStringLiteral("NQDrawerSound") : QStringLiteral("NQDrawerSound") + QChar('A' + windowClass - 1);
}

std::vector<NQSoundController*> NQSoundController::openWindows() { return windows(); }

void NQSoundController::initSoundNSStr() { initSoundSlotTable(); }

void NQSoundController::ResetSoundBankIndex() { openSound = 0; }

// ---------------------------------------------------------------------------
// Nib.

void NQSoundController::nibConnections(NibConnections& c)
{
    connectTransport(c);
    c.outlet("moviePropertiesWindow", moviePropertiesWindow);
    c.outlet("movieWindow", movieWindow);
    c.outlet("movieTrackMediaTypes", movieTrackMediaTypes);
    c.outlet("soundName", soundName);
    c.outlet("ploopField", ploopField_);
    c.outlet("FPSField", FPSField_);
    c.outlet("displayHereFPS", displayHereFPS);
    c.outlet("RateField", RateField_);
    c.outlet("displayHeresoundName", displayHeresoundName);
    c.outlet("autoPlayEnabled", autoPlayEnabled);
    c.outlet("trackCount", trackCount);
    c.outlet("movieTimeScale", movieTimeScale);
    c.outlet("movieDuration", movieDuration);
    c.outlet("movieFrame", movieFrame);
    QSlider** sliders[7] = {&setRateSliderC,  &setVolumeSliderC,    &setTimeSliderC, &setSpeedSliderC,
                            &setUseBSSliderC, &setOnOffSWBSSliderC, &setUseFBSSliderC};
    for (int i = 0; i < 7; ++i) {
        c.outlet(QStringLiteral("set") + kSoundSliderNames[i], *sliders[i]);
        c.action(kSoundSliderNames[i], [this, i](QObject* s) { sliderAction(i, s); });
    }
    for (int b = 0; b < 8; ++b) {
        c.outlet(QStringLiteral("set") + kBandSliderNames[b], bandSliders[b]);
        c.outlet(QStringLiteral("set") + kBandButtonNames[b], bandButtons[b]);
        c.action(kBandSliderNames[b], [this, b](QObject* s) {
            const float v = ak::floatValue(s);
            setBandSlider(b, v);
            (*bandOffsetArraysA[b])[slot()] = v;
        });
        c.action(kBandButtonNames[b], [this, b](QObject* s) { bandButtonAction(b, s); });
    }
    for (int i = 0; i < 9; ++i) {
        c.outlet(kSoundPopupNames[i], popups[i]);
        c.action(kSoundPopupActions[i], [this, i](QObject* s) { popupAction(i, s); });
    }
    for (int i = 0; i < 13; ++i) {
        c.outlet(QStringLiteral("set") + kSoundSwitchNames[i], switches[i]);
        c.action(kSoundSwitchNames[i], [this, i](QObject* s) { switchAction(i, s); });
    }
    c.outlet("setPlaymodeMatrix", setPlaymodeMatrixC);
    c.action("PlaymodeMatrix", [this](QObject* s) {
        const int tag = ak::selectedTag(s);
        setPlaymodeMatrix(tag);
        if (tag >= 0)
            PlaymodeA[slot()] = tag;
    });
    // The play button's action turns to stop: while it plays.
    c.action("play", [this](QObject* s) { playButtonAction_ == 0 ? play(s) : stop(s); });
    c.action("stop", [this](QObject* s) { stop(s); });
    c.action("movieProperties", [this](QObject*) { movieProperties(); });
    c.action("newWindow", [this](QObject*) { newWindow(); });
}

void NQSoundController::awakeFromNib()
{
    hasWindow_ = movieWindow != nullptr;
    // 1. Count the window; the first slot-0 window outside a document resets the table.
    ++SoundWindowOpenNumer;
    if (class_ == 0 && firsttimeNQSoundController == 0 && SoundOpenFromFile == 0) {
        initSoundNSStr();
        firsttimeNQSoundController = 1;
    }
    // 2. The menu's Start/Stop All Sound.
    auto& nc = platform::foundation::NotificationCenter::defaultCenter();
    nc.addObserver("SetSoundPlayNotification", [this] { onMainNow(this, &NQSoundController::setSoundPlayQ); }, this);
    nc.addObserver("SetSoundStopNotification", [this] { onMainNow(this, &NQSoundController::setSoundStopQ); }, this);
    // 3. Rows from the browser (or, below, from the slot).
    RowsCountX = clampedRowCount(LastRowsCount);
    if (!SoundOpenFromFile)
        RowsCountA[slot()] = RowsCountX;
    if (soundName)
        soundName->setAlternatingRowColors(true);
    SoundPathList& paths = *soundPathList(class_);
    // 4. Reopening from a document: the slot and the path list name the sounds.
    if (SoundOpenFromFile) {
        RowsCountX = clampedRowCount(RowsCountA[slot()]);
        soundNameArrayX.clear();
        soundNameArrayS.clear();
        for (int k = 0; k < RowsCountX; ++k) {
            soundNameArrayX.push_back(paths[k]);
            soundNameArrayS.push_back(lastComponent(paths[k]));
        }
        const std::string first = RowsCountX > 0 ? paths[0] : std::string();
        NSStringToCX(folderOf(first), outCHAR, kOutCharSize);
        NSStringToCX(lastComponent(first), outCHARs, kOutCharsSize);
        openFromSFolder = 1;
    }
    // 5.
    std::printf("outCHAR = %s\n", outCHAR);
    std::printf("outCHARs = %s\n", outCHARs);
    std::printf("RowsCountX = %d\n", RowsCountX);
    // 6. The list.
    std::string toLoad;
    if (openFromSFolder) {
        RowsCountX = std::min<int>(RowsCountX, static_cast<int>(std::min(soundNameArrayX.size(), soundNameArrayS.size())));
        for (int k = 0; k < RowsCountX; ++k) {
            soundNameArray.push_back(soundNameArrayX[k]);
            soundNameArray2.push_back(soundNameArrayS[k]);
            if (!SoundOpenFromFile)
                paths[k] = soundNameArrayX[k];
            std::printf("soundNameArray soundNameX=%s \n", soundNameArrayS[k].c_str());
        }
        if (RowsCountX > 0) {
            toLoad = soundNameArray[0];
            fileName = lastComponent(toLoad);
        }
    } else {
        toLoad = outCHAR;
        fileName = lastComponent(toLoad);
    }
    std::printf("fileName=%s \n", fileName.c_str());
    // 7. Title text.
    QString title = QString::fromUtf8(outCHARs);
    if (SoundOpenFromFile) {
        const std::string folder = lastComponent(folderOf(paths[0]));
        title = QString::fromStdString(folder);
        NSStringToCX(folder, outCHARs, kOutCharsSize);
        std::printf("folderName=%s \n", folder.c_str());
    }
    std::fflush(stdout);
    // 8.
    setInitValue();
    // 9. Load the sound; loop mode on.
    openSoundFile(toLoad);
    if (movieViewObject) {
        movieViewObject->setLoopMode(true);
        movieViewObject->setEditable(true);
    }
    if (soundName) {
        fillNameColumn(soundName, soundNameArray2);
        connect(soundName, &QTableWidget::itemSelectionChanged, this, [this] {
            const auto rows = soundName->selectionModel()->selectedRows();
            if (!rows.isEmpty())
                tableViewSelectionDidChange(rows.first().row());
        });
        connect(soundName->horizontalHeader(), &QHeaderView::sectionClicked, this,
                [this](int column) { tableViewDidClickTableColumn(column); });
    }
    // 10. Pop-ups.
    fillPopups();
    // 11. Title and window.
    if (movieWindow) {
        const QString t = openSound == 1 ? QStringLiteral("%1 (1 sounds bank)").arg(title)
                                         : QStringLiteral("%1 ( %2 sounds bank)").arg(title).arg(openSound);
        movieWindow->setWindowTitle(t);
        movieWindow->installEventFilter(this);
        setUpPropertiesPanel(moviePropertiesWindow, movieWindow, QStringLiteral("Sound Properties"));
        showTheWindow(movieWindow);
    }
    windows().push_back(this);
    // 12.
    setNewValueA();
}

bool NQSoundController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == movieWindow && event->type() == QEvent::Close)
        windowWillClose();
    return QObject::eventFilter(watched, event);
}

void NQSoundController::fillPopups()
{
    if (popups[0]) {
        ak::removeAllItems(popups[0]);
        for (const char* t : {"By Mouse click", "Auto Next", "Random select"})
            ak::addItemWithTitle(popups[0], QString::fromLatin1(t));
        ak::selectItemAtIndex(popups[0], setSelectSoundNumberX);
    }
    // The sound, speed and volume sources; the time source stays as the nib has it.
    fillSourcePopup(popups[1], setSoundBrainNumberX);
    fillSourcePopup(popups[7], setSpeedBrainNumberX);
    fillSourcePopup(popups[3], setVolumeBrainNumberX);
    fillSwitchPopup(popups[2], QStringLiteral("BS"), setSoundPFCNumberX);
    fillSwitchPopup(popups[4], QStringLiteral("BS"), setVolumePFCNumberX);
    fillSwitchPopup(popups[6], QStringLiteral("BS"), setTimePFCNumberX);
    fillSwitchPopup(popups[8], QStringLiteral("BS"), setSpeedPFCNumberX);
}

// ---------------------------------------------------------------------------
// Opening sounds.

void NQSoundController::openSoundFile(const std::string& path)
{
    auto player = std::make_unique<MediaPlayer>();
    if (!player->open(path)) {
        // The view stays without a movie. The selection step may ask for the
        // same file again and again: each refusal is told once per window.
        if (refusedPaths_.insert(path).second) {
            const std::string why = player->lastError();
            std::printf("can not open sound file %s: %s\n", path.c_str(), why.c_str());
            std::fflush(stdout);
            ak::showAlertPanel(QStringLiteral("Can not open sound file."),
                               QStringLiteral("Sound File Path: %1\n%2")
                                   .arg(QString::fromStdString(path), QString::fromStdString(why)),
                               QStringLiteral("OK"), QString(), {});
        }
        player.reset();
    }
    MediaPlayer* raw = player.get();
    if (movieViewObject) {
        movieViewObject->setMovie(std::move(player));
        movieViewObject->setCaption(QString::fromStdString(fileName));
    }
    if (raw) {
        // Bound to this window: a replaced sound takes its callback with it.
        QPointer<NQSoundController> self(this);
        raw->completion = [self] {
            if (self)
                self->moviePlayingComplete();
        };
        if (setTimeSliderC)
            setTimeSliderC->setMaximum(static_cast<int>(std::min<long>(raw->duration(), 1 << 30)));
    }
    setupMoviePlayingCompleteCallback();
    setMoviePropertyWindowControlValues();
}

void NQSoundController::movieOpenX(int row)
{
    std::string path;
    if (openFromSFolder == 1) {
        if (row < 0 || row >= static_cast<int>(soundNameArray.size()))
            return; // nothing opens from outside the list
        path = soundNameArray[static_cast<std::size_t>(row)];
        fileName = lastComponent(path);
    } else {
        path = outCHAR;
    }
    openSoundFile(path);
    setPlaymodeMatrix(PlaymodeX);
    if (movieViewObject)
        movieViewObject->setEditable(true);
}

void NQSoundController::setupMoviePlayingCompleteCallback() { movieStop = 1; }

void NQSoundController::restoreMoviePlayCompleteCallBack() { setupMoviePlayingCompleteCallback(); }

void NQSoundController::moviePlayingComplete()
{
    resetPlayButtonForMovieStopState();
    restoreMoviePlayCompleteCallBack();
}

void NQSoundController::setMoviePropertyWindowControlValues()
{
    if (openFromSFolder) {
        static const char* const modes[4] = {"select by mouse", "auto play", "random play", "by BS"};
        const int m = setSelectSoundNumberX >= 0 && setSelectSoundNumberX < 4 ? setSelectSoundNumberX : 0;
        ak::setStringValue(autoPlayEnabled, QString::fromLatin1(modes[m]));
        ak::setStringValue(trackCount, QString::fromStdString(fileName));
    } else {
        ak::setStringValue(autoPlayEnabled, QStringLiteral("single file"));
        ak::setStringValue(trackCount, QString::fromUtf8(outCHARs));
    }
    buildTrackMediaTypesArray();
    MediaPlayer* m = movie();
    // Duration in the duration field, time scale in the time-scale field.
    ak::setStringValue(movieDuration, QString::number(platform::media::GetMovieDurationN(m)));
    ak::setStringValue(movieTimeScale, QString::number(platform::media::GetMovieTimeScaleN(m)));
}

void NQSoundController::buildTrackMediaTypesArray()
{
    MediaPlayer* m = movie();
    if (!m)
        return;
    const auto types = m->trackMediaTypes();
    for (std::size_t i = 0; i < types.size(); ++i) {
        if (i < movieTrackMediaTypesArray.size())
            movieTrackMediaTypesArray.insert(movieTrackMediaTypesArray.begin() + static_cast<long>(i), types[i]);
        else
            movieTrackMediaTypesArray.push_back(types[i]);
    }
    if (movieTrackMediaTypes) {
        movieTrackMediaTypes->setColumnCount(1);
        movieTrackMediaTypes->setRowCount(static_cast<int>(movieTrackMediaTypesArray.size()));
        for (std::size_t r = 0; r < movieTrackMediaTypesArray.size(); ++r)
            movieTrackMediaTypes->setItem(static_cast<int>(r), 0,
                                          new QTableWidgetItem(QString::fromStdString(movieTrackMediaTypesArray[r])));
    }
}

// ---------------------------------------------------------------------------
// Settings at wake.

void NQSoundController::setInitValue()
{
    if (SoundOpenFromFile) {
        setNewValue();
        return;
    }
    const int maxOffset = RowsCountX / std::clamp(SoundBlockX, 1, kSoundBanksMax);
    for (QSlider* s : bandSliders)
        if (s)
            s->setRange(0, maxOffset);
    for (int b = 0; b < 8; ++b)
        bandOffset[static_cast<std::size_t>(b)] = static_cast<float>(b);
    VolumeSlider_value = 2.0f;
    SpeedSlider_value = 32.0f;
    ak::setFloatValue(setVolumeSliderC, VolumeSlider_value);
    ak::setFloatValue(setSpeedSliderC, SpeedSlider_value);
    PlaymodeX = 1;
    movieStop = 0;
    setSelectSoundNumberX = setSoundBrainNumberX = setSoundPFCNumberX = setVolumeBrainNumberX = setVolumePFCNumberX =
        setTimeBrainNumberX = setTimePFCNumberX = setSpeedBrainNumberX = setSpeedPFCNumberX = 0;
}

void NQSoundController::setNewValue()
{
    trace("start setNewValue");
    RowsCountX = std::min(clampedRowCount(RowsCountA[slot()]), RowsCountX > 0 ? RowsCountX : 128);
    const int maxOffset = RowsCountX / std::clamp(SoundBlockX, 1, kSoundBanksMax);
    for (QSlider* s : bandSliders)
        if (s)
            s->setRange(0, maxOffset);
    for (int b = 0; b < 8; ++b)
        setBandSlider(b, (*bandOffsetArraysA[b])[slot()]);
    setVolumeSlider(VolumeSlider_valueA[slot()]);
    setSpeedSlider(SpeedSlider_valueA[slot()]);
    trace("end of setNewValue");
}

void NQSoundController::setNewValueA()
{
    if (SoundOpenFromFile == 1) {
        trace("start setNewValueA");
        const int s = slot();
        setSelectSoundNumber(setSelectSoundNumberA[s]);
        setSoundBrainNumber(setSoundBrainNumberA[s]);
        setSoundPFCNumber(setSoundPFCNumberA[s]);
        setVolumeBrainNumber(setVolumeBrainNumberA[s]);
        setVolumePFCNumber(setVolumePFCNumberA[s]);
        setTimeBrainNumber(setTimeBrainNumberA[s]);
        setTimePFCNumber(setTimePFCNumberA[s]);
        setSpeedBrainNumber(setSpeedBrainNumberA[s]);
        setSpeedPFCNumber(setSpeedPFCNumberA[s]);
        movieStop = 0;
        setPlaymodeMatrix(PlaymodeA[s]);
        setUseBSON(UseBSONA[s]);
        setVolumeControl(SoundControlA[s]);
        setSpeedControl(SpeedControlA[s]);
        trace("end of setNewValueA");
    }
    playX();
}

// ---------------------------------------------------------------------------
// Transport.

QString NQSoundController::playButtonTitle() const { return playButton ? playButton->text() : QString(); }

void NQSoundController::play(QObject* sender)
{
    senderX = sender;
    startOrStop();
    if (auto* b = qobject_cast<QAbstractButton*>(sender)) {
        b->setText(QStringLiteral("||"));
        playButtonAction_ = 1;
    }
}

void NQSoundController::stop(QObject*)
{
    if (movieViewObject)
        movieViewObject->stop();
    resetPlayButtonForMovieStopState();
}

void NQSoundController::resetPlayButtonForMovieStopState()
{
    if (playButton)
        playButton->setText(QStringLiteral(">"));
    playButtonAction_ = 0;
}

void NQSoundController::showPlayState(bool moving)
{
    if (!moving) {
        resetPlayButtonForMovieStopState();
        return;
    }
    if (playButton)
        playButton->setText(QStringLiteral("||"));
    playButtonAction_ = 1;
}

void NQSoundController::playX()
{
    trace("playX");
    if (MediaPlayer* m = movie(); m && m->isDone())
        movieViewObject->gotoBeginning();
    if (movieViewObject)
        movieViewObject->start();
    if (playButton)
        playButton->setText(QStringLiteral("||"));
}

void NQSoundController::stopX()
{
    trace("stopX");
    if (MediaPlayer* m = movie(); m && m->isDone())
        movieViewObject->gotoBeginning();
    if (movieViewObject)
        movieViewObject->stop();
    resetPlayButtonForMovieStopState();
}

void NQSoundController::movieProperties() { showTheWindow(moviePropertiesWindow); }

void NQSoundController::newWindow() { showTheWindow(movieWindow); }

void NQSoundController::showTheWindow(QWidget* w) { ak::showWindow(w); }

void NQSoundController::windowWillClose()
{
    trace("windowWillClose");
    if (movieViewObject)
        movieViewObject->stop();
    teardown();
}

void NQSoundController::teardown()
{
    if (torndown_)
        return;
    torndown_ = true;
    platform::foundation::NotificationCenter::defaultCenter().removeObserversOf(this);
    if (timer)
        timer->stop();
    auto& all = windows();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    if (!hasWindow_)
        return;
    if (--SoundWindowOpenNumer <= 0) {
        SoundWindowOpenNumer = 0;
        openSound = 0;
    }
    // The movie goes with the window; its callback with it.
    if (MediaPlayer* m = movie())
        m->completion = nullptr;
}

// ---------------------------------------------------------------------------
// List table.

int NQSoundController::numberOfRowsInTableView() const { return static_cast<int>(soundNameArray2.size()); }

QString NQSoundController::objectValueForRow(int row) const
{
    if (row < 0 || row >= numberOfRowsInTableView())
        return {};
    return QString::fromStdString(soundNameArray2[static_cast<std::size_t>(row)]);
}

void NQSoundController::tableViewSelectionDidChange(int row)
{
    if (row < 0 || row >= numberOfRowsInTableView())
        return;
    selectedRowX = row;
    std::printf("%d \n", row);
    std::fflush(stdout);
    movieOpenX(row);
    startOrStop();
    // The clicked sound plays, also in an automatic mode.
    movieStop = 0;
}

void NQSoundController::tableViewDidClickTableColumn(int column)
{
    selectedColumnX = column;
    std::printf("%d : ", column);
    std::fflush(stdout);
}

// ---------------------------------------------------------------------------
// The 10 ms step.

SoundBank NQSoundController::bank() const { return soundBank(RowsCountX); }

void NQSoundController::timerStep()
{
    MovieSoundSelect();
    MovieSpeedControl();
    MovieSoundVolumeControl();
}

void NQSoundController::MovieSoundSelect()
{
    if (displayHeresoundName) {
        const QString name = QString::fromStdString(fileName);
        if (displayHeresoundName->text() != name)
            displayHeresoundName->setText(name);
    }
    if (movieStop == 0)
        return;
    const int m = setSelectSoundNumberX;
    if (m != 1 && m != 2 && UseBSONX != 1)
        return;
    if (m == 1) {
        selectedRowX = autoNextRow(selectedRowX, bank());
    } else if (m == 2) {
        const int r = static_cast<std::int16_t>(rng_() & 0xFFFF);
        selectedRowX = randomRow(selectedRowX, r, bank());
    } else {
        MovieSoundBSrhythmControl();
    }
    MovieSoundSelectOpen();
    movieStop = 0;
}

void NQSoundController::MovieSoundBSrhythmControl()
{
    if (UseBSONX == 0)
        return;
    NQ3DSpectrumGLView::sharedNQ3DSpectrumGLView().waven3DBSQC(setSoundBrainNumberX);
    const float f = NQ3DSpectrum::resultBlock(setSoundBrainNumberX).frequency(setSoundPFCNumberX);
    const int band = rhythmBandOfFrequency(f);
    if (band != BSpeakFrequencyZ) {
        trace("BSpeakFrequencyZ!=BSpeakFrequency");
        setBSrhythmStateAllOff();
        selectedRowX = bandRow(static_cast<float>(static_cast<int>(bandOffset[static_cast<std::size_t>(band)])), bank());
        setBandButton(band, 1);
    }
    BSpeakFrequencyZ = band;
}

void NQSoundController::MovieSoundSelectOpen()
{
    if (selectedRowX >= RowsCountX)
        selectedRowX = RowsCountX - 1;
    movieOpenX(selectedRowX);
    startOrStop();
    trace("MovieSoundSelectOpen");
}

void NQSoundController::MovieSpeedControl()
{
    if (!SpeedControlX)
        return;
    setRateShown(brainRateOf(setSpeedBrainNumberX, setSpeedPFCNumberX, SpeedSlider_value));
}

void NQSoundController::MovieSoundVolumeControl()
{
    if (!SoundControlX)
        return;
    setVolumeShown(brainVolumeOf(setVolumeBrainNumberX, setVolumePFCNumberX, VolumeSlider_value));
}

// ---------------------------------------------------------------------------
// Controls.

void NQSoundController::popupAction(int which, QObject* sender)
{
    const int index = ak::indexOfSelectedItem(sender);
    using Setter = void (NQSoundController::*)(int);
    static constexpr Setter setters[9] = {
        &NQSoundController::setSelectSoundNumber, &NQSoundController::setSoundBrainNumber,
        &NQSoundController::setSoundPFCNumber,    &NQSoundController::setVolumeBrainNumber,
        &NQSoundController::setVolumePFCNumber,   &NQSoundController::setTimeBrainNumber,
        &NQSoundController::setTimePFCNumber,     &NQSoundController::setSpeedBrainNumber,
        &NQSoundController::setSpeedPFCNumber};
    (this->*setters[which])(index);
    (*kPopupSlots[which])[slot()] = index;
    QString* texts[9] = {&setSelectSoundstr, &setSoundBrainstr, &setSoundPFCstr,  &setVolumeBrainstr, &setVolumePFCstr,
                         &setTimeBrainstr,   &setTimePFCstr,    &setSpeedBrainstr, &setSpeedPFCstr};
    if (auto* p = qobject_cast<QComboBox*>(sender))
        *texts[which] = p->currentText();
}

namespace {
void selectIn(QComboBox* p, int n) { ak::selectItemAtIndex(p, n); }
} // namespace

void NQSoundController::setSelectSoundNumber(int n)
{
    setSelectSoundNumberX = n;
    selectIn(popups[0], n);
    // Each chosen sound comes to an end in the automatic modes.
    if (n >= 1 && n <= 3)
        setPlaymodeMatrix(0);
}
void NQSoundController::setSoundBrainNumber(int n) { setSoundBrainNumberX = n; selectIn(popups[1], n); }
void NQSoundController::setSoundPFCNumber(int n) { setSoundPFCNumberX = n; selectIn(popups[2], n); }
void NQSoundController::setVolumeBrainNumber(int n) { setVolumeBrainNumberX = n; selectIn(popups[3], n); }
void NQSoundController::setVolumePFCNumber(int n) { setVolumePFCNumberX = n; selectIn(popups[4], n); }
void NQSoundController::setTimeBrainNumber(int n) { setTimeBrainNumberX = n; selectIn(popups[5], n); }
void NQSoundController::setTimePFCNumber(int n) { setTimePFCNumberX = n; selectIn(popups[6], n); }
void NQSoundController::setSpeedBrainNumber(int n) { setSpeedBrainNumberX = n; selectIn(popups[7], n); }
void NQSoundController::setSpeedPFCNumber(int n) { setSpeedPFCNumberX = n; selectIn(popups[8], n); }

void NQSoundController::switchAction(int which, QObject* sender)
{
    const int v = ak::integerValue(sender);
    switch (which) {
    case 0: setRateON(v); break;
    case 1:
        setUseBSON(v);
        UseBSONA[slot()] = v;
        if (v)
            setUseBSON(v); // its extra work again, as the action does
        break;
    case 2: setVolumeTimeSpeedControl(v); break;
    case 3: setVolumeControl(v); SoundControlA[slot()] = v; break;
    case 4: setTimeControl(v); break;
    case 5: setSpeedControl(v); SpeedControlA[slot()] = v; break;
    case 6: setOptionControl(v); break;
    case 7: setSWmethodBS(v); break;
    case 8: setUseBSc(v); break;
    case 9: setOnOffSWBS(v); break;
    case 10: setUseFBS(v); break;
    case 11: setSWBSOptionControl(v); break;
    case 12: setFrameChangeBS(v); break;
    default: break;
    }
}

void NQSoundController::setRateON(int v)
{
    setButtonState(switches[0], v);
    RateONX = v;
    if (!v) {
        setRateShown(1.0f);
        ak::setFloatValue(setRateSliderC, 1.0f);
    }
}

void NQSoundController::setUseBSON(int v)
{
    setButtonState(switches[1], v);
    UseBSONX = v;
    if (v) {
        setPlaymodeMatrix(0);
        setSelectSoundNumberX = 0;
        selectIn(popups[0], 0);
    }
}

void NQSoundController::setVolumeTimeSpeedControl(int v)
{
    setButtonState(switches[2], v);
    VolumeTimeSpeedControlX = v;
    if (!v) {
        setVolumeControl(0);
        setSpeedControl(0);
    }
}

void NQSoundController::setVolumeControl(int v)
{
    setButtonState(switches[3], v);
    SoundControlX = v;
    if (v)
        setVolumeTimeSpeedControl(1);
}

void NQSoundController::setTimeControl(int v) { setButtonState(switches[4], v); FrameControlX = v; }

void NQSoundController::setSpeedControl(int v)
{
    setButtonState(switches[5], v);
    SpeedControlX = v;
    if (v) {
        setVolumeTimeSpeedControl(1);
    } else {
        setRateShown(1.0f);
    }
}

void NQSoundController::setOptionControl(int v) { setButtonState(switches[6], v); OptionControlX = v; }
void NQSoundController::setSWmethodBS(int v) { setButtonState(switches[7], v); SWmethodBSX = v; }
void NQSoundController::setUseBSc(int v) { setButtonState(switches[8], v); UseBScX = v; }
void NQSoundController::setOnOffSWBS(int v) { setButtonState(switches[9], v); OnOffSWBSX = v; }
void NQSoundController::setUseFBS(int v) { setButtonState(switches[10], v); UseFBSX = v; }
void NQSoundController::setSWBSOptionControl(int v) { setButtonState(switches[11], v); SWBSOptionControlX = v; }
void NQSoundController::setFrameChangeBS(int v) { setButtonState(switches[12], v); FrameChangeBSX = v; }

void NQSoundController::sliderAction(int which, QObject* sender)
{
    const float v = ak::floatValue(sender);
    switch (which) {
    case 0: setRateSlider(v); break;
    case 1: setVolumeSlider(v); VolumeSlider_valueA[slot()] = v; break;
    case 2: setTimeSlider(v); break;
    case 3: setSpeedSlider(v); SpeedSlider_valueA[slot()] = v; break;
    case 4: setUseBSSlider(v); break;
    case 5: setOnOffSWBSSlider(v); break;
    case 6: setUseFBSSlider(v); break;
    default: break;
    }
}

void NQSoundController::setRateSlider(float v)
{
    if (v == 0.0f)
        v = 0.01f;
    SpeedSlider_value = v;
    if (RateONX)
        setRateShown(v);
}

void NQSoundController::setVolumeSlider(float v)
{
    VolumeSlider_value = v;
    ak::setFloatValue(setVolumeSliderC, v);
}

void NQSoundController::setTimeSlider(float v)
{
    TimeSlider_value = v;
    ak::setFloatValue(setTimeSliderC, v);
    platform::media::QTUDrawVideoFrameAtTime(movie(), static_cast<long>(v));
}

void NQSoundController::setSpeedSlider(float v)
{
    SpeedSlider_value = v;
    ak::setFloatValue(setSpeedSliderC, v);
}

void NQSoundController::setUseBSSlider(float v) { UseBSSlider_value = v; }
void NQSoundController::setOnOffSWBSSlider(float v) { OnOffSWBSSlider_value = v; ak::setFloatValue(setOnOffSWBSSliderC, v); }
void NQSoundController::setUseFBSSlider(float v) { UseFBSSlider_value = v; ak::setFloatValue(setUseFBSSliderC, v); }

void NQSoundController::setBandSlider(int band, float v)
{
    if (band < 0 || band > 7)
        return;
    bandOffset[static_cast<std::size_t>(band)] = v;
    ak::setFloatValue(bandSliders[static_cast<std::size_t>(band)], v);
    selectedRowX = bandRow(v, bank());
    MovieSoundSelectOpen();
    movieStop = 0;
}

void NQSoundController::setBandButton(int band, int v) { setBandLampAlone(bandButtons, bandFlag, band, v); }

void NQSoundController::bandButtonAction(int band, QObject* sender)
{
    setBandButton(band, ak::integerValue(sender));
    setBandSlider(band, bandOffset[static_cast<std::size_t>(band)]);
}

void NQSoundController::setBSrhythmStateAllOff() { clearBandLamps(bandButtons, bandFlag); }

void NQSoundController::setPlaymodeMatrix(int tag)
{
    ak::selectCellWithTag(setPlaymodeMatrixC, tag);
    if (applyPlaymode(tag))
        PlaymodeX = tag;
}

} // namespace studio
