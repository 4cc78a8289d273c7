/*
 * Helpers that accept a null movie; times pass in the movie's own units, and the auto-play flag is
 * read from the file on disk, not from the player.
 */
#include "platform/media/MovieUtilities.h"

#include "platform/media/MediaPlayer.h"
#include "platform/media/MovieAtoms.h"

namespace platform::media {

long GetMovieDurationN(const MediaPlayer* movie)
{
    const long scale = GetMovieTimeScaleN(movie);
    // A null movie reads as scale 0, so this test covers it too.
    return scale > 0 ? movie->duration() / scale : 0;
}

long GetMovieTimeScaleN(const MediaPlayer* movie) { return movie ? movie->timeScale() : 0; }

int QTUtils_IsAutoPlayMovie(const MediaPlayer* movie)
{
    if (!movie || movie->path().empty())
        return 0;
    const auto b = autoPlayByteOfFile(movie->path());
    return b ? *b : 0;
}

int QTUDrawVideoFrameAtTime(MediaPlayer* movie, long t)
{
    if (!movie || !movie->isOpen() || movie->duration() < t)
        return kParamErr;
    if (t == 0)
        movie->goToBeginning();
    else
        movie->setCurrentTime(t);
    return 0;
}

} // namespace platform::media
