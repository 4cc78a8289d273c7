/*
 * Drives a movie view through its transport. Steps and the jump to the beginning save the playing
 * state and rate, move the view, then restore both; the saved pair lives in members, so each save
 * overwrites the last. The view pointer may be null, in which case the moves do nothing, while
 * rate and volume are still recorded and shown.
 */
#include "NQDrawerSound/MovieViewTransport.h"

#include "platform/appkit/Controls.h"
#include "platform/appkit/Nib.h"
#include "platform/media/MediaPlayer.h"
#include "platform/media/MovieView.h"

#include <QAbstractButton>
#include <QLabel>

namespace studio {

platform::media::MediaPlayer* MovieViewTransport::movie() const
{
    // Null can mean no view or a view without a movie, so callers test this one result for both.
    return movieViewObject ? movieViewObject->movie() : nullptr;
}

void MovieViewTransport::saveCurrentMoviePlayingState()
{
    gIsMoviePlaying = movieViewObject && movieViewObject->isPlaying();
    gMoviePlaybackRate = movieViewObject ? movieViewObject->rate() : 1.0f;
}

void MovieViewTransport::restoreMoviePlayingState()
{
    if (!movieViewObject)
        return;
    // Only starts, never stops: a view that wasn't playing just gets its rate back. The rate is
    // set after the start so that the saved value is the last one applied.
    if (gIsMoviePlaying)
        movieViewObject->start();
    movieViewObject->setRate(gMoviePlaybackRate);
}

void MovieViewTransport::goToBeginning()
{
    saveCurrentMoviePlayingState();
    if (movieViewObject)
        movieViewObject->gotoBeginning();
    restoreMoviePlayingState();
}

// Unlike the other moves, this one neither saves nor restores the playing state.
void MovieViewTransport::goToEnd()
{
    if (movieViewObject)
        movieViewObject->gotoEnd();
}

void MovieViewTransport::stepBack()
{
    saveCurrentMoviePlayingState();
    if (movieViewObject)
        movieViewObject->stepBackward();
    restoreMoviePlayingState();
}

void MovieViewTransport::stepForward()
{
    // Rewinds before the state is saved, so what gets restored is the state after the rewind. A
    // non-null movie implies a view, hence no separate check.
    if (platform::media::MediaPlayer* m = movie(); m && m->isDone())
        movieViewObject->gotoBeginning();
    saveCurrentMoviePlayingState();
    if (movieViewObject)
        movieViewObject->stepForward();
    restoreMoviePlayingState();
}

void MovieViewTransport::connectTransport(platform::appkit::NibConnections& c)
{
    c.outlet("movieViewObject", movieViewObject);
    c.outlet("playButton", playButton);
    c.outlet("goToBeginningButton", goToBeginningButton);
    c.outlet("goToEndButton", goToEndButton);
    c.outlet("stepBackButton", stepBackButton);
    c.outlet("stepForwardButton", stepForwardButton);
    c.outlet("displayHereRate", displayHereRate);
    c.outlet("displayHereploop", displayHereploop);
    // The actions capture this object, so it must outlive the connections.
    c.action("goToBeginning", [this](QObject*) { goToBeginning(); });
    c.action("goToEnd", [this](QObject*) { goToEnd(); });
    c.action("stepBack", [this](QObject*) { stepBack(); });
    c.action("stepForward", [this](QObject*) { stepForward(); });
}

void MovieViewTransport::startOrStop()
{
    if (platform::media::MediaPlayer* m = movie(); m && m->isDone())
        movieViewObject->gotoBeginning();
    if (!movieViewObject)
        return;
    // Asks whether the view moves, not whether it plays: a view held by a negative rate counts as
    // standing and is started.
    if (movieViewObject->isMoving())
        movieViewObject->stop();
    else
        movieViewObject->start();
}

bool MovieViewTransport::applyPlaymode(int tag)
{
    if (tag < 0 || tag > 3)
        return false;
    if (movieViewObject) {
        // Tags 0 and 1 touch only the loop mode, 2 and 3 only the selection mode, so the two
        // settings combine. A valid tag returns true even without a view.
        if (tag < 2)
            movieViewObject->setLoopMode(tag == 1);
        else
            movieViewObject->setPlaysSelectionOnly(tag == 2);
    }
    return true;
}

void MovieViewTransport::setRateShown(float rate)
{
    if (movieViewObject && movie()) {
        movieViewObject->setRate(rate);
        // Overwrites the parameter, so the member and the field below get the view's own rate;
        // without a movie they get the requested one.
        rate = movieViewObject->rate(); // what plays: 0 while a negative rate holds
        showPlayState(movieViewObject->isMoving());
    }
    currentRate = rate;
    platform::appkit::setStringValue(displayHereRate, QString::asprintf("%1.2f", rate));
}

void MovieViewTransport::setVolumeShown(int v)
{
    if (platform::media::MediaPlayer* m = movie())
        m->setVolume(v);
    // Stored as passed in, not read back from the player as the rate is.
    currentVolume = v;
    platform::appkit::setStringValue(displayHereploop, QString::number(v));
}

} // namespace studio
