// The transport steps of a movie view shared by the sound and movie windows:
// a jump or a step keeps the view playing (and at its rate) if it was.
#pragma once

namespace platform::media {
class MediaPlayer;
class MovieView;
} // namespace platform::media

namespace studio {

class MovieViewTransport {
public:
    platform::media::MovieView* movieViewObject = nullptr;

    platform::media::MediaPlayer* movie() const;
    void goToBeginning();
    void goToEnd();
    void stepBack();
    // From the end, a step starts again at the beginning.
    void stepForward();
    void saveCurrentMoviePlayingState();
    void restoreMoviePlayingState();

protected:
    bool gIsMoviePlaying = false;
    float gMoviePlaybackRate = 1.0f;
};

} // namespace studio
