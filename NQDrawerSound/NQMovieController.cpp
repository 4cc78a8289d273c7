/*
 * Drives one movie window: it opens the movie, binds the window's controls, and lets measured
 * brain values and the transport steer playback. nibConnections has to run before awakeFromNib,
 * which opens the movie, fills the controls, places the window and then subscribes to the
 * transport's notifications. From there control arrives by three routes: widget actions, a timer
 * step that turns stored popup and slider choices into size, rate, volume and jumps, and
 * notifications handed to the main thread. Closing the window or destroying the controller ends in
 * teardown, which does its work once. ploopSyncX, OpenQT, outCHAR and the frame arrays are
 * globals, not state of one controller.
 */
#include "NQDrawerSound/NQMovieController.h"

#include "NQDrawerSound/MediaWindowControls.h"
#include "NQDrawerSound/MovieControlRules.h"
#include "NQDrawerSound/SoundSelection.h"
#include "studio/mediastate/SoundWindowControlNames.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/TypeTextHere.h"
#include "platform/appkit/Alert.h"
#include "platform/appkit/Controls.h"
#include "platform/appkit/MainThread.h"
#include "platform/appkit/Window.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/media/MediaPlayer.h"
#include "platform/media/MovieUtilities.h"
#include "platform/media/MovieView.h"
#include "studio/analysis/NQ3DSpectrum.h"
#include "studio/analysis/NQFFT.h"
#include "studio/shell/NQAppController.h"
#include "studio/shell/SetDisplay.h"
#include "studio/waterfall/NQ3DSpectrumGLView.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSlider>
#include <QTableWidget>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace studio {

namespace ak = platform::appkit;
using platform::media::MediaPlayer;
using platform::media::MovieView;

std::atomic<int> OpenQTX{0};
std::atomic<int> ShowQTWindow{0};
float SmallSizeR[4] = {200, 100, 655, 552};
std::atomic<float> WQTAlphaValue{1.0f};
std::string documentNameX;

namespace {

// The position in these tables is the index used by popups, popupAction and the switch in
// nibConnections, so an entry can't move without changing those too. The strings are keys handed
// to outlet and action and must keep their exact spelling, selectFrameBain included.
constexpr const char* kPopupNames[7] = {"Moviesize", "SoundBrain", "SoundPFC", "FrameBrain",
                                        "FramePFC",  "SpeedBrain", "SpeedPFC"};
constexpr const char* kPopupActions[7] = {"selectMoviesize", "selectSoundBrain", "selectSoundPFC", "selectFrameBain",
                                          "selectFramePFC",  "selectSpeedBain",  "selectSpeedPFC"};
constexpr const char* kSwitchNames[7] = {"RateON",       "SoundFrameSpeedControl", "SoundControl", "FrameControl",
                                         "SpeedControl", "OptionControl",          "FrameChangeBS"};
constexpr const char* kFactorNames[4] = {"RateSlider", "SoundSlider", "FrameSlider", "SpeedSlider"};

// Runs a notification's work on the main thread, for this controller only
// while it exists.
void onMain(NQMovieController* c, void (NQMovieController::*work)())
{
    QPointer<NQMovieController> self(c);
    ak::runOnMainThread([self, work] {
        if (self)
            ((*self).*work)();
    });
}

} // namespace

NQMovieController::NQMovieController(QObject* parent)
    : QObject(parent)
{
    // With OpenQTX set, the frame already in NomalQTSizeR is one a reader restored. Resetting it
    // here would lose it before awakeFromNib places the window with setTheWindow(0).
    if (OpenQTX.load() == 0) {
        NomalQTSizeR[0] = 400;
        NomalQTSizeR[1] = 400;
        NomalQTSizeR[2] = 655;
        NomalQTSizeR[3] = 552;
    }
    SmallSizeR[0] = 200;
    SmallSizeR[1] = 100;
    SmallSizeR[2] = 655;
    SmallSizeR[3] = 552;
    // The timer runs from construction on, before a movie is open; timerUpdate returns early until
    // movie() gives a player.
    timer = new QTimer(this);
    timer->setInterval(300);
    connect(timer, &QTimer::timeout, this, [this] { timerUpdate(); });
    timer->start();
}

NQMovieController::~NQMovieController() { teardown(); }

NQMovieController& NQMovieController::sharedNQMovieController()
{
    // Created on the first call and not deleted here, so references handed out stay valid until
    // the process ends.
    static NQMovieController* shared = new NQMovieController;
    return *shared;
}

void NQMovieController::registerNibClass()
{
    ak::registerNibClass<NQMovieController>(QStringLiteral("NQMovieController"));
    // The display pane's transparency reaches the shared instance.
    auto& links = windowAlphaLinks();
    // A link that is already set is kept, so registering twice changes nothing. Calling movie
    // creates the shared controller if there is none yet, while movieAlpha reads just the global
    // and creates nothing.
    if (!links.movie)
        links.movie = [](float a) { NQMovieController::sharedNQMovieController().setWindowAlphaValue(a); };
    if (!links.movieAlpha)
        links.movieAlpha = [] { return WQTAlphaValue.load(); };
}

void NQMovieController::nibConnections(ak::NibConnections& c)
{
    connectTransport(c);
    c.outlet("movieWindow", movieWindow);
    c.outlet("moviePropertiesWindow", moviePropertiesWindow);
    c.outlet("setVolumeSlider", setVolumeSliderC);
    c.outlet("setPloopSync", setPloopSyncC);
    c.outlet("movieDurationTime", movieDurationTime);
    c.outlet("movieCurrnetTime", movieCurrnetTime);
    c.outlet("movieCurrnetTimeA", movieCurrnetTimeA);
    c.outlet("autoPlayEnabled", autoPlayEnabled);
    c.outlet("trackCount", trackCount);
    c.outlet("movieTimeScale", movieTimeScale);
    c.outlet("movieDuration", movieDuration);
    c.outlet("movieFileName", movieFileName);
    c.outlet("movieTrackMediaTypes", movieTrackMediaTypes);
    c.outlet("setPlaymodeMatrix", setPlaymodeMatrixC);
    // One pass binds popup i and switch i together because both tables have seven entries. The
    // lambdas capture i by value, so each keeps its own index after the loop has ended.
    for (int i = 0; i < 7; ++i) {
        c.outlet(kPopupNames[i], popups[static_cast<std::size_t>(i)]);
        c.action(kPopupActions[i], [this, i](QObject* s) { popupAction(i, s); });
        c.outlet(QStringLiteral("set") + kSwitchNames[i], switches[static_cast<std::size_t>(i)]);
        c.action(kSwitchNames[i], [this, i](QObject* s) {
            const int v = ak::integerValue(s);
            switch (i) {
            case 0: setRateON(v); break;
            case 1: setSoundFrameSpeedControl(v); break;
            case 2: setSoundControl(v); break;
            case 3: setFrameControl(v); break;
            case 4: setSpeedControl(v); break;
            case 5: setOptionControl(v); break;
            default: setFrameChangeBS(v); break;
            }
        });
    }
    for (int i = 0; i < 4; ++i) {
        c.outlet(QStringLiteral("set") + kFactorNames[i], factorSliders[static_cast<std::size_t>(i)]);
        c.action(kFactorNames[i], [this, i](QObject* s) {
            const float v = ak::floatValue(s);
            // The slider actions just store a factor. The picture, rate or volume changes when a
            // later control step reads it.
            float* fields[4] = {&RateSlider_value, &SoundSlider_value, &FrameSlider_value, &SpeedSlider_value};
            *fields[i] = v;
        });
    }
    for (int b = 0; b < 8; ++b) {
        c.outlet(QStringLiteral("set") + kBandSliderNames[b], bandSliders[static_cast<std::size_t>(b)]);
        c.outlet(QStringLiteral("set") + kBandButtonNames[b], bandButtons[static_cast<std::size_t>(b)]);
        c.action(kBandSliderNames[b], [this, b](QObject* s) { setBandSlider(b, ak::floatValue(s)); });
        c.action(kBandButtonNames[b], [this, b](QObject*) {
            // Lights this band's lamp alone and jumps to its time point.
            setBandButton(b, 1);
            platform::media::QTUDrawVideoFrameAtTime(movie(), static_cast<long>(bandTime[static_cast<std::size_t>(b)]));
        });
    }
    c.action("PlaymodeMatrix", [this](QObject* s) { setPlaymodeMatrix(ak::selectedTag(s)); });
    c.action("PloopSync", [this](QObject* s) { setPloopSync(ak::integerValue(s)); });
    // The same button both plays and stops. Its stopAction property, written by setPlayButton
    // together with the label, decides which, so a button showing || stops the movie.
    c.action("play", [this](QObject* s) {
        if (playButton && playButton->property("stopAction").toBool())
            stop(s);
        else
            play(s);
    });
    c.action("stop", [this](QObject* s) { stop(s); });
    c.action("movieProperties", [this](QObject*) { movieProperties(); });
    c.action("newWindow", [this](QObject*) { newWindow(); });
}

bool NQMovieController::openMovie()
{
    // Path 1: outCHAR; path 2: its name beside the current Brain Note.
    const std::string path1 = outCHAR;
    // The bare file name is kept for the properties window as well as for building the second
    // path. For example, /a/clip.mov in outCHAR and a note in /notes give /notes/clip.mov as the
    // second try.
    fileNameString = lastComponent(path1);
    const std::string path2 = documentNameX.empty() ? std::string() : folderOf(documentNameX) + "/" + fileNameString;
    std::printf("outCHAR in the movie= %s\n", outCHAR);
    std::fflush(stdout);
    auto player = std::make_unique<MediaPlayer>();
    if (!player->open(path1)) {
        // The reason is taken before the second try, so that fail() explains the path the user was
        // shown and not the fallback.
        refusal_ = player->lastError();
        if (path2.empty() || fileNameString.empty() || !player->open(path2))
            return false;
        // The fallback path replaces the one in outCHAR, so getoutCHAR and other readers of that
        // buffer get the file that really opened.
        NSStringToCX(path2, outCHAR, kOutCharSize);
    }
    MovieLength = player->duration();
    std::printf("MovieLength = %ld\n", MovieLength);
    std::fflush(stdout);
    QPointer<NQMovieController> self(this);
    // The player is handed to the view and may finish after this controller has gone. The QPointer
    // is then null and the callback does nothing.
    player->completion = [self] {
        if (self)
            self->resetPlayButtonForMovieStopState();
    };
    // Ownership of the player passes to the view. Without a view the player is destroyed on return
    // although the result is still true, which is why later steps test movie() or movieViewObject
    // again.
    if (movieViewObject)
        movieViewObject->setMovie(std::move(player));
    return true;
}

void NQMovieController::fail()
{
    std::printf("can not open movie file\n");
    std::fflush(stdout);
    // Why the file at the path shown was refused, on a line of its own.
    QString message = QStringLiteral("Movie File Path: %1").arg(QString::fromUtf8(outCHAR));
    if (!refusal_.empty())
        message += QLatin1Char('\n') + QString::fromStdString(refusal_);
    ak::runAlertPanel(QStringLiteral("Can not open movie file. Brain Note file only open."), message);
    OpenQT = 0;
    ploopSyncX = 0;
    // A failed open leaves nothing behind: window, timer and controller go.
    if (timer)
        timer->stop();
    if (movieWindow) {
        movieWindow->setAttribute(Qt::WA_DontShowOnScreen); // an opener's show() shows nothing
        movieWindow->hide();
        // Deletion waits for the event loop because this runs inside awakeFromNib, whose caller
        // may still touch the window after the return.
        movieWindow->deleteLater();
    }
}

void NQMovieController::awakeFromNib()
{
    // Remembered for teardown, which leaves the shared synchronisation flag alone for a controller
    // that was never given a window.
    hasWindow_ = movieWindow != nullptr;
    OpenQT = OpenQT.load() + 1;
    std::printf("OpenQT=%d\n", OpenQT.load());
    SoundSlider_value = 2.0f;
    SpeedSlider_value = 32.0f;
    setMoviesizeNumberX = setSoundBrainNumberX = setSoundPFCNumberX = setFrameBrainNumberX = setFramePFCNumberX =
        setSpeedBrainNumberX = setSpeedPFCNumberX = 0;
    BSpeakFrequencyZ = 0;
    // Returning here leaves opened_ false, and neither the event filter nor the notification
    // observers are installed, so a refused movie gets no transport commands.
    if (!openMovie()) {
        fail();
        return;
    }
    opened_ = true;
    // Band k at k/8 of the length.
    bandTime = movieBandTimePoints(MovieLength);
    // Signals are blocked while range and value are set, as a connected slider action would end in
    // setBandSlider, rewriting bandTime and jumping the movie. The range is cut at 1 << 30
    // (1073741824) because a slider holds int while MovieLength is long.
    for (std::size_t k = 0; k < 8; ++k)
        if (QSlider* s = bandSliders[k]) {
            const bool blocked = s->blockSignals(true);
            s->setRange(0, static_cast<int>(std::min<long>(MovieLength, 1 << 30)));
            s->setValue(static_cast<int>(bandTime[k]));
            s->blockSignals(blocked);
        }
    if (setVolumeSliderC && movie())
        ak::setIntegerValue(setVolumeSliderC, movie()->volume());
    setMoviePropertyWindowControlValues();
    if (movieViewObject) {
        movieViewObject->setLoopMode(true);
        movieViewObject->setEditable(true);
    }
    std::printf("NSQTMovieLoopingPlayback \n");
    fillPopups();
    std::printf("before showTheWindow \n");
    std::fflush(stdout);
    if (movieWindow) {
        movieWindow->setWindowTitle(QStringLiteral("Movie Window"));
        setUpPropertiesPanel(moviePropertiesWindow, movieWindow, QStringLiteral("Movie Properties"));
        ak::showWindow(movieWindow);
        ak::setWindowAlpha(movieWindow, WQTAlphaValue.load());
        if (showQTFront != 0)
            ak::setStatusLevel(movieWindow, true);
    }
    std::printf("ploopSyncX in the movie = %d \n", ploopSyncX.load());
    // Passes the flag's current value through the setter so that the button, the visibility of the
    // transport buttons, the play mode and OpenQT all agree with it. This also replaces the count
    // raised at the top with 1 or 0.
    setPloopSync(ploopSyncX.load());
    setTheWindow(0);
    // Moves and resizes are the user's from here on; the window's own first
    // layout would overwrite the frame a Brain Note restored.
    if (movieWindow)
        movieWindow->installEventFilter(this);
    std::printf("setTheWindow \n");
    // The handlers may be called on the posting thread, so they do no work there and just queue it
    // through onMain. They hold a plain this; the last argument is the key by which teardown
    // removes them before the object goes.
    auto& nc = platform::foundation::NotificationCenter::defaultCenter();
    nc.addObserver("setPlayMovieNotification", [this] { onMain(this, &NQMovieController::setPlayQ); }, this);
    nc.addObserver("setPauseMovieNotification", [this] { onMain(this, &NQMovieController::setPauseQ); }, this);
    nc.addObserver("setCurrentTimeMovieNotification", [this] { onMain(this, &NQMovieController::setCurrentTimeQ); },
                   this);
    nc.addObserver("setPauseAnywayMovieNotification", [this] { onMain(this, &NQMovieController::setPauseAnywayQ); },
                   this);
    nc.addObserver("setMovieSpeedNotification", [this] { onMain(this, &NQMovieController::setMovieSpeedQ); }, this);
    ShowQTWindow = 1;
    std::printf("ShowQTWindow=%d\n", ShowQTWindow.load());
    std::fflush(stdout);
}

void NQMovieController::fillPopups()
{
    // The item order is the mode number that setMoviesizeNumber switches on: "Double Size" is 3
    // and "by peak frequency" is 5.
    if (QComboBox* p = popups[0]) {
        ak::removeAllItems(p);
        for (const char* t : {"Size to fit window", "Normal Size", "Half Size", "Double Size", "by peak power",
                              "by peak frequency"})
            ak::addItemWithTitle(p, QString::fromLatin1(t));
        ak::selectItemAtIndex(p, 0);
    }
    // Indices 1, 3 and 5 are the source popups for sound, frame and speed, and the popup right
    // after each one picks the value within that source. That gives the pairs 1-2, 3-4 and 5-6.
    for (std::size_t i : {1u, 3u, 5u}) {
        fillSourcePopup(popups[i], 0);
        fillSwitchPopup(popups[i + 1], QStringLiteral("BS "), 0);
    }
}

void NQMovieController::popupAction(int which, QObject* sender)
{
    // Just the size popup acts at once. The other choices are stored and take effect at the next
    // control step whose switch is on.
    const int index = ak::indexOfSelectedItem(sender);
    switch (which) {
    case 0: setMoviesizeNumber(index); break;
    case 1: setSoundBrainNumberX = index; break;
    case 2: setSoundPFCNumberX = index; break;
    case 3: setFrameBrainNumberX = index; break;
    case 4: setFramePFCNumberX = index; break;
    case 5: setSpeedBrainNumberX = index; break;
    default: setSpeedPFCNumberX = index; break;
    }
}

// The value goes into a global and not into a member, so a window that another controller opens
// later starts with it too, through awakeFromNib.
void NQMovieController::setWindowAlphaValue(float alpha)
{
    WQTAlphaValue = alpha;
    std::printf("WQTAlphaValue in setWindowAlphaValue =%f\n", alpha);
    std::fflush(stdout);
}

void NQMovieController::setTheWindow(int sw)
{
    if (!movieWindow)
        return;
    // Both arrays hold x, y, width and height in that order, matching what eventFilter writes
    // back.
    const float* r = sw ? SmallSizeR : NomalQTSizeR;
    ak::setFrame(movieWindow, ak::Rect{r[0], r[1], r[2], r[3]});
    std::printf("W state=%d \n", sw);
    std::fflush(stdout);
}

std::string NQMovieController::getoutCHAR() const { return outCHAR; }

void NQMovieController::putoutCHAR(const char* text)
{
    // Null leaves the current path as it was. The size argument gives the copy the limit of the
    // outCHAR buffer.
    if (text)
        NSStringToCX(text, outCHAR, kOutCharSize);
}

bool NQMovieController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == movieWindow) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize: {
            // Keeps the global frame in step with the window, so setTheWindow(0) puts it back
            // where it was last left.
            const ak::Rect r = ak::frameOf(movieWindow);
            NomalQTSizeR[0] = r.x;
            NomalQTSizeR[1] = r.y;
            NomalQTSizeR[2] = r.width;
            NomalQTSizeR[3] = r.height;
            break;
        }
        // A filter sees the event before the window does, so playback stops and the observers are
        // gone before the window handles its own close.
        case QEvent::Close:
            windowWillClose();
            break;
        default:
            break;
        }
    }
    // Passing the event on lets the window still process it; this filter just watches.
    return QObject::eventFilter(watched, event);
}

void NQMovieController::windowWillClose()
{
    // A second close event must not lower OpenQT again or repeat the shutdown.
    if (torndown_)
        return;
    if (movieViewObject)
        movieViewObject->stop();
    if (moviePropertiesWindow)
        moviePropertiesWindow->close();
    ShowQTWindow = 0;
    // Never below 0: a window opened without synchronisation already left it at 0.
    OpenQT = std::max(0, OpenQT.load() - 1);
    std::printf("windowWillClose OpenQT=%d\n", OpenQT.load());
    std::fflush(stdout);
    teardown();
}

void NQMovieController::teardown()
{
    if (torndown_)
        return;
    // Set before the work starts, so the destructor running after a close, or a nested call, finds
    // it done and returns.
    torndown_ = true;
    // This comes before the hasWindow_ test because the observers hold a plain this, and none may
    // remain once the object is destroyed.
    platform::foundation::NotificationCenter::defaultCenter().removeObserversOf(this);
    // ploopSyncX is global. A controller without a window, such as one created just for the shared
    // instance, must not switch off synchronisation for the controller that has one.
    if (!hasWindow_)
        return;
    if (MediaPlayer* m = movie())
        m->completion = nullptr;
    std::printf("dealloc DisposeCallBack\n");
    ploopSyncX = 0;
    if (timer)
        timer->stop();
    std::printf("dealloc timer\n");
    std::printf("dealloc window\n");
    std::fflush(stdout);
}

// ---------------------------------------------------------------------------
// Playback.

QString NQMovieController::playButtonTitle() const { return playButton ? playButton->text() : QString(); }

namespace {
// Label and stopAction are changed together here, because the play action trusts the property and
// the user sees the label. A missing button is ignored.
void setPlayButton(QAbstractButton* b, bool playing)
{
    if (!b)
        return;
    b->setText(playing ? QStringLiteral("||") : QStringLiteral(">"));
    b->setProperty("stopAction", playing);
}
} // namespace

void NQMovieController::play(QObject* sender)
{
    startOrStop();
    // A sender that is a button gets the new label itself; for another kind of sender, or null,
    // the window's own play button is used.
    setPlayButton(qobject_cast<QAbstractButton*>(sender) ? qobject_cast<QAbstractButton*>(sender) : playButton, true);
}

void NQMovieController::stop(QObject*)
{
    if (movieViewObject)
        movieViewObject->stop();
    resetPlayButtonForMovieStopState();
}

void NQMovieController::resetPlayButtonForMovieStopState() { setPlayButton(playButton, false); }

void NQMovieController::showPlayState(bool moving) { setPlayButton(playButton, moving); }

void NQMovieController::movieProperties() { ak::showWindow(moviePropertiesWindow); }

void NQMovieController::newWindow() { ak::showWindow(movieWindow); }

void NQMovieController::setgoToBeginning() { goToBeginning(); }

void NQMovieController::setplay()
{
    // A movie that has reached its end is rewound first, so that start has something to play.
    // Using the view unchecked here relies on movie() being null when there is no view.
    if (MediaPlayer* m = movie(); m && m->isDone())
        movieViewObject->gotoBeginning();
    if (movieViewObject)
        movieViewObject->start();
    setPlayButton(playButton, true);
}

// This is a toggle: a playing movie stops and a stopped one starts. A finished movie is rewound
// first and, as it isn't playing, starts again from the beginning.
void NQMovieController::setPause()
{
    if (MediaPlayer* m = movie(); m && m->isDone())
        movieViewObject->gotoBeginning();
    if (!movieViewObject)
        return;
    if (movieViewObject->isPlaying()) {
        movieViewObject->stop();
        setPlayButton(playButton, false);
    } else {
        movieViewObject->start();
        setPlayButton(playButton, true);
    }
}

// Unlike setPause, this can't start a movie: one that is already stopped stays as it is, so
// repeated calls do no harm.
void NQMovieController::setPauseAnyway()
{
    if (movieViewObject && movieViewObject->isPlaying()) {
        movieViewObject->stop();
        setPlayButton(playButton, false);
    }
}

void NQMovieController::setPlaymodeMatrix(int tag)
{
    ak::selectCellWithTag(setPlaymodeMatrixC, tag);
    // PlaymodeX changes just when applyPlaymode accepts the tag, so it keeps the last mode really
    // in force.
    if (applyPlaymode(tag))
        PlaymodeX = tag;
}

// ---------------------------------------------------------------------------
// Properties.

void NQMovieController::setMoviePropertyWindowControlValues()
{
    MediaPlayer* m = movie();
    ak::setStringValue(autoPlayEnabled,
                       platform::media::QTUtils_IsAutoPlayMovie(m) ? QStringLiteral("Yes") : QStringLiteral("No"));
    ak::setStringValue(trackCount, QString::number(m ? m->trackCount() : 0));
    movieTrackMediaTypesArray.clear();
    if (m)
        movieTrackMediaTypesArray = m->trackMediaTypes();
    fillNameColumn(movieTrackMediaTypes, movieTrackMediaTypesArray);
    // Duration in the duration field, time scale in the time-scale field.
    ak::setStringValue(movieDuration, QString::number(platform::media::GetMovieDurationN(m)));
    ak::setStringValue(movieTimeScale, QString::number(platform::media::GetMovieTimeScaleN(m)));
    ak::setStringValue(movieFileName, QString::fromStdString(fileNameString));
}

// ---------------------------------------------------------------------------
// The control step.

void NQMovieController::timerUpdate()
{
    // The timer also runs before a movie is open and for controllers without one; both end here.
    if (!movie())
        return;
    // The four controls run before the two time texts, so a jump made by MovieFrameControl shows
    // in the time label within the same step.
    MovieSizeControl();
    MovieSpeedControl();
    MovieSoundVolumeControl();
    MovieFrameControl();
    setcurrentTimePointTextStrX();
    setmovieDurationTimeTextStrX();
}

double NQMovieController::magnification() const { return movieViewObject ? movieViewObject->magnification() : 1.0; }

void NQMovieController::applyMagnification(double m)
{
    if (!movieViewObject)
        return;
    MediaPlayer* p = movie();
    const QSize natural = p ? p->naturalSize() : QSize();
    // What the window holds around the picture.
    const QSize extra = movieWindow ? movieWindow->size() - movieViewObject->size() : QSize();
    QSize free(1920, 1080);
    // The window's own screen is preferred to the primary one. The 1920 by 1080 set above stays in
    // use just when neither exists.
    if (QScreen* s = movieWindow && movieWindow->screen() ? movieWindow->screen() : QGuiApplication::primaryScreen())
        free = s->availableGeometry().size();
    if (!natural.isEmpty()) {
        // Between a tenth of the natural size and what the screen has free
        // once the window's own controls are counted.
        const double most =
            std::min(double(free.width() - std::max(0, extra.width())) / natural.width(),
                     double(free.height() - std::max(0, extra.height()) - MovieView::kBarHeight) / natural.height());
        // m != m is true just for NaN, which clamp would hand straight through, so it becomes 0.1.
        // The inner max keeps the upper limit from falling below the lower one on a tiny screen,
        // as clamp requires.
        m = std::clamp(m != m ? 0.1 : m, 0.1, std::max(0.1, most));
    }
    movieViewObject->setFitsWindow(false);
    movieViewObject->setMagnification(m);
    if (movieWindow && !natural.isEmpty()) {
        // sizeHint is read after the new magnification is set, so it describes the enlarged or
        // reduced picture. Adding extra leaves room for the controls around it.
        const QSize want = movieViewObject->sizeHint() + extra;
        movieWindow->resize(std::min(want.width(), free.width()), std::min(want.height(), free.height()));
    }
}

void NQMovieController::setMoviesizeNumber(int mode)
{
    // The mode is stored and shown even without a view. A number outside 0 to 5, such as -1 for no
    // selection, leaves the picture untouched.
    setMoviesizeNumberX = mode;
    ak::selectItemAtIndex(popups[0], mode);
    if (!movieViewObject)
        return;
    switch (mode) {
    case 0:
        movieViewObject->setControllerVisible(true);
        movieViewObject->setMagnification(1.0);
        movieViewObject->setFitsWindow(true);
        break;
    case 1:
    case 2:
    case 3:
        movieViewObject->setControllerVisible(true);
        applyMagnification(mode == 1 ? 1.0 : mode == 2 ? 0.5 : 2.0);
        break;
    case 4:
    case 5:
        movieViewObject->setControllerVisible(false);
        // Sizes the picture at once instead of waiting up to 0.3 s for the next timer step.
        MovieSizeControl();
        break;
    default:
        break;
    }
}

void NQMovieController::MovieSizeControl()
{
    if (setMoviesizeNumberX != 4 && setMoviesizeNumberX != 5)
        return;
    PeakPair peak{};
    {
        // The peak is copied under the lock and the lock is released before the window is resized,
        // so the slow window work doesn't hold up the analysis results.
        std::lock_guard lock(NQFFT::resultsMutex());
        peak = peakFFTA[0];
    }
    applyMagnification(movieMagnification(setMoviesizeNumberX, peak.value, peak.frequency, FrameSlider_value,
                                          RateSlider_value, OptionControlX != 0, RateONX != 0));
}

void NQMovieController::MovieSpeedControl()
{
    // With the switch off the rate is left alone, so the user can set it by hand; setSpeedControl
    // puts it back to 1.0 once when switching off.
    if (!SpeedControlX)
        return;
    setRateShown(brainRateOf(setSpeedBrainNumberX, setSpeedPFCNumberX, SpeedSlider_value));
}

void NQMovieController::MovieSoundVolumeControl()
{
    // The same pattern as for the speed: the volume is driven just while the switch is on, and
    // setSoundControl puts back 100 once when it goes off.
    if (!SoundControlX)
        return;
    setVolumeShown(brainVolumeOf(setSoundBrainNumberX, setSoundPFCNumberX, SoundSlider_value));
}

void NQMovieController::MovieFrameControl()
{
    if (!FrameChangeBSX)
        return;
    NQ3DSpectrumGLView::sharedNQ3DSpectrumGLView().waven3DBSQC(setFrameBrainNumberX);
    const float f = NQ3DSpectrum::resultBlock(setFrameBrainNumberX).frequency(setFramePFCNumberX);
    // The band is used as an index into bandTime, so it has to lie within 0 to 7.
    const int b = rhythmBandOfFrequency(f);
    // Jumps happen on a change of band. If the last band was 2 and the next steps give 2, 2 and 5,
    // the first two leave the movie playing and the third jumps to bandTime[5]; without this test
    // the picture would be pulled back at each step.
    if (b == BSpeakFrequencyZ)
        return;
    setBSrhythmStateAllOff();
    platform::media::QTUDrawVideoFrameAtTime(movie(), static_cast<long>(bandTime[static_cast<std::size_t>(b)]));
    setBandButton(b, 1);
    BSpeakFrequencyZ = b;
}

QString NQMovieController::durationText() const { return movieDurationTime ? movieDurationTime->text() : QString(); }
QString NQMovieController::currentTimeText() const { return movieCurrnetTime ? movieCurrnetTime->text() : QString(); }

void NQMovieController::setcurrentTimePointTextStrX()
{
    // Also called straight from ploopSyncQT, so the label follows the transport without waiting
    // for the timer. Without a movie the time counts as 0.
    MediaPlayer* m = movie();
    const QString t = QString::fromStdString(
        movieCurrentTimeText(m ? m->currentTime() : 0, platform::media::GetMovieTimeScaleN(m)));
    ak::setStringValue(movieCurrnetTime, t);
    ak::setStringValue(movieCurrnetTimeA, t);
}

void NQMovieController::setmovieDurationTimeTextStrX()
{
    MediaPlayer* m = movie();
    ak::setStringValue(movieDurationTime, QString::fromStdString(movieDurationText(
                                              m ? m->duration() : 0, platform::media::GetMovieTimeScaleN(m))));
}

void NQMovieController::setSoundControl(int v)
{
    setButtonState(switches[2], v);
    SoundControlX = v;
    // Done once on switching off, because the control step no longer touches the volume and would
    // leave the last brain-driven value standing.
    if (!v)
        setVolumeShown(100);
}

void NQMovieController::setSpeedControl(int v)
{
    setButtonState(switches[4], v);
    SpeedControlX = v;
    if (!v)
        setRateShown(1.0f);
}

// These setters push the state to the button as well as storing it, so a call from code, not just
// a click, shows in the window.
void NQMovieController::setRateON(int v) { setButtonState(switches[0], v); RateONX = v; }
void NQMovieController::setSoundFrameSpeedControl(int v) { setButtonState(switches[1], v); SoundFrameSpeedControlX = v; }
void NQMovieController::setFrameControl(int v) { setButtonState(switches[3], v); FrameControlX = v; }
void NQMovieController::setOptionControl(int v) { setButtonState(switches[5], v); OptionControlX = v; }
void NQMovieController::setFrameChangeBS(int v) { setButtonState(switches[6], v); FrameChangeBSX = v; }

void NQMovieController::setBandSlider(int band, float t)
{
    if (band < 0 || band > 7)
        return;
    // The new time is kept, so the band's button and MovieFrameControl go to it from now on. The
    // jump itself drops the fraction: 1234.7 is drawn at 1234.
    bandTime[static_cast<std::size_t>(band)] = t;
    platform::media::QTUDrawVideoFrameAtTime(movie(), static_cast<long>(t));
}

void NQMovieController::setBandButton(int band, int state) { setBandLampAlone(bandButtons, bandLamp, band, state); }

void NQMovieController::setBSrhythmStateAllOff() { clearBandLamps(bandButtons, bandLamp); }

// ---------------------------------------------------------------------------
// Synchronisation.

void NQMovieController::setPloopSync(int m)
{
    setButtonState(setPloopSyncC, m);
    ploopSyncX = m;
    std::printf("setPloopSync mode = %d\n", m);
    std::fflush(stdout);
    // Synchronised, the window follows the transport, so its own buttons are hidden and play mode
    // 0 is chosen. Switched off, the buttons come back with play mode 1, and OpenQT goes to 0.
    OpenQT = m ? 1 : 0;
    for (QAbstractButton* b : {goToBeginningButton, goToEndButton, playButton, stepBackButton, stepForwardButton})
        if (b)
            b->setVisible(m == 0);
    setPlaymodeMatrix(m ? 0 : 1);
}

int NQMovieController::getPloopSync() const { return ploopSyncX.load(); }

void NQMovieController::ploopSyncQT(long p)
{
    MediaPlayer* m = movie();
    if (!m || !ploopSyncX.load())
        return;
    // Turns the transport's play position into movie time units using the sample speed and the
    // movie's time scale; the loop flag is passed along for positions beyond the movie's length.
    const long t = movieTimeOfPlayPosition(p, SampleSpeed.load(), m->duration(), m->timeScale(),
                                           setLoopModeX.load() != 0);
    platform::media::QTUDrawVideoFrameAtTime(m, t); // past the end: refused, the picture stays
    setcurrentTimePointTextStrX();
}

void NQMovieController::setMovieSpeedQT(int item)
{
    if (!ploopSyncX.load())
        return;
    const float rate = movieRateOfSpeedItem(item);
    if (movie() && movieViewObject) {
        // The rate is set before the position is brought into line below, so the movie continues
        // from the transport's place at the new speed.
        movieViewObject->setRate(rate);
        currentRate = rate;
    }
    // A local copy is clamped; the transport's ploop is not written here.
    long p = ploop.load();
    p = std::min<long>(p, maxploop.load());
    ploopSyncQT(p);
}

void NQMovieController::setPlayQ()
{
    // A transport play command starts the movie from the beginning, not from where it was left.
    setgoToBeginning();
    setplay();
}

void NQMovieController::setPauseQ() { setPause(); }

void NQMovieController::setCurrentTimeQ()
{
    long p = ploop.load();
    // Keeps the position from running past maxploop; there is no lower limit here.
    p = std::min<long>(p, maxploop.load());
    ploopSyncQT(p);
}

void NQMovieController::setPauseAnywayQ() { setPauseAnyway(); }

void NQMovieController::setMovieSpeedQ() { setMovieSpeedQT(tlongE.load()); }

} // namespace studio
