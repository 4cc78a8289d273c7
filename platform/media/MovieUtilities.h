// The small movie helpers the sound and movie windows share: whole-second
// duration, time scale, the auto-play flag and showing the frame at a time.
#pragma once

namespace platform::media {

class MediaPlayer;

// Duration in whole seconds (truncated); 0 for no movie or time scale 0.
long GetMovieDurationN(const MediaPlayer* movie);
// Units per second of the movie's times; 0 for no movie.
long GetMovieTimeScaleN(const MediaPlayer* movie);
// The 'play' user-data byte of the movie's file; 0 when missing.
int QTUtils_IsAutoPlayMovie(const MediaPlayer* movie);
// Moves the movie to time t (its time scale) and shows that frame: 0, or
// -50 for no movie or a time past the duration (the time then stays).
int QTUDrawVideoFrameAtTime(MediaPlayer* movie, long t);

inline constexpr int kParamErr = -50;

} // namespace platform::media
