#include "NQDrawerSound/MovieViewTransport.h"

#include "platform/media/MediaPlayer.h"
#include "platform/media/MovieView.h"

namespace studio {

platform::media::MediaPlayer* MovieViewTransport::movie() const
{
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
    if (platform::media::MediaPlayer* m = movie(); m && m->isDone())
        movieViewObject->gotoBeginning();
    saveCurrentMoviePlayingState();
    if (movieViewObject)
        movieViewObject->stepForward();
    restoreMoviePlayingState();
}

} // namespace studio
