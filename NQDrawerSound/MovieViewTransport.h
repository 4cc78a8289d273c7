// The transport steps of a movie view shared by the sound and movie windows:
// a jump or a step keeps the view playing (and at its rate) if it was. The
// rate and volume the brain switches set are shown in the window's fields.
#pragma once

class QAbstractButton;
class QLabel;

namespace platform::appkit {
class NibConnections;
} // namespace platform::appkit

namespace platform::media {
class MediaPlayer;
class MovieView;
} // namespace platform::media

namespace studio {

class MovieViewTransport {
public:
    virtual ~MovieViewTransport() = default;
    platform::media::MovieView* movieViewObject = nullptr;
    float currentRate = 1.0f; // last rate shown
    int currentVolume = 256;  // last volume shown

    platform::media::MediaPlayer* movie() const;
    void goToBeginning();
    void goToEnd();
    void stepBack();
    // From the end, a step starts again at the beginning.
    void stepForward();
    void saveCurrentMoviePlayingState();
    void restoreMoviePlayingState();

protected:
    // The outlets of the view, the transport buttons and the rate and volume
    // fields, and the jump and step actions; play and stop are each window's
    // own.
    void connectTransport(platform::appkit::NibConnections& c);
    // Stops a moving view and starts one that stands (stopped, or held by a
    // negative rate); a finished movie starts again from the beginning.
    void startOrStop();
    // Play mode tags: 0 loop off, 1 loop on, 2 selection only, 3 all of it.
    // False (nothing done) for other tags.
    bool applyPlaymode(int tag);
    // Plays the view at `rate` and shows it.
    void setRateShown(float rate);
    // The play button shows whether the player moves (playing at a rate
    // above 0); each window has its own titles and click state.
    virtual void showPlayState(bool) {}
    // Sets the movie's volume and shows it.
    void setVolumeShown(int v);

    QAbstractButton *playButton = nullptr, *goToBeginningButton = nullptr, *goToEndButton = nullptr,
                    *stepBackButton = nullptr, *stepForwardButton = nullptr;
    QLabel *displayHereRate = nullptr, *displayHereploop = nullptr;
    bool gIsMoviePlaying = false;
    float gMoviePlaybackRate = 1.0f;
};

} // namespace studio
