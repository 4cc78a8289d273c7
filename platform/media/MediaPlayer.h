// A movie or sound opened by reference from its file and played on a
// GStreamer playbin. Times are milliseconds (time scale 1000). Video frames
// arrive through an appsink as QImages; sound goes to the layer's audio
// output. Bus messages and new frames reach the owner on the main thread
// through Qt's event loop, so every callback runs there.
#pragma once

#include <QImage>
#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::media {

// Where sound goes: the desktop's default output, a silent sink that keeps
// real time (machines without a sound device), or a fake sink (tests).
enum class AudioOutput { Default, Silent, Fake };
// Process-wide; taken by players opened afterwards. The first call of
// audioOutput() reads VELM4_AUDIO_OUTPUT ("default", "silent", "fake").
void setAudioOutput(AudioOutput out);
AudioOutput audioOutput();

// Initialises GStreamer once; false when it cannot.
bool initializeMedia();

class MediaPlayer : public QObject {
public:
    static constexpr long kTimeScale = 1000;

    explicit MediaPlayer(QObject* parent = nullptr);
    ~MediaPlayer() override;

    // Opens the file (an absolute or relative path, UTF-8) and waits until it
    // is ready to play, paused at the start. False when it cannot be played;
    // the player is then empty.
    bool open(const std::string& path);
    // Why the last open failed, in a sentence for the user; empty after a success.
    const std::string& lastError() const { return lastError_; }
    void close();
    bool isOpen() const;
    const std::string& path() const { return path_; }

    long duration() const; // ms
    long timeScale() const { return isOpen() ? kTimeScale : 0; }
    long currentTime() const; // ms
    // An accurate flushing seek; the play state stays as it was.
    void setCurrentTime(long ms);
    void goToBeginning();
    void goToEnd();
    bool isDone() const; // the position reached the end (or the selection's end)

    void start();
    void stop();
    bool isPlaying() const { return playing_; }

    // A seek from the current position at that rate; an unchanged rate is
    // not sent again and 0 is never sent. A negative rate holds the position
    // (rate() is then 0) until a positive rate plays on from there: the
    // pipelines here do not play backwards reliably (a reverse seek reports
    // success and then ends or runs forward). Neither starts nor stops.
    void setRate(float rate);
    float rate() const { return rate_; }

    // 8.8 fixed point: 256 is full volume.
    void setVolume(int volume88);
    int volume() const { return volume_; }

    // At the end: back to the start (loop), or the completion callback.
    void setLooping(bool loop);
    bool isLooping() const { return looping_; }
    void setPlaysSelectionOnly(bool only);
    bool playsSelectionOnly() const { return selectionOnly_; }
    // Selection in ms; a duration of 0 means all of the movie.
    void setSelection(long start, long length);
    long selectionStart() const { return selStart_; }
    long selectionDuration() const { return selLength_; }

    // One frame forward (one buffer) or back (an accurate seek one frame
    // earlier); without video, 100 ms.
    void stepForward();
    void stepBackward();
    long frameDuration() const; // ms, 100 without video

    bool hasVideo() const;
    QSize naturalSize() const;
    QImage currentFrame() const;
    // Count of decoded video buffers of the whole file (decodes it once).
    long countVideoFrames() const;
    // The same for a file not opened; safe off the main thread (no player is made).
    static long countVideoFramesIn(const std::string& path);

    int trackCount() const;
    // One codec description per stream ("MPEG-1 Layer 3 (MP3)", ...).
    std::vector<std::string> trackMediaTypes() const;

    // Main thread: the end of play-once playback; a new frame; an error.
    std::function<void()> completion;
    std::function<void(const QImage&)> frameChanged;
    std::function<void(const std::string&)> errorOccurred;

    struct Impl;

private:
    void handleEndOfStream();
    void seekTo(long ms, float rate, bool accurate);
    void boundedSeek();
    void waitForState();

    std::unique_ptr<Impl> d;
    std::string path_;
    std::string lastError_;
    bool playing_ = false;
    bool looping_ = false;
    bool selectionOnly_ = false;
    bool ended_ = false;
    bool held_ = false; // a negative rate asked for: paused in place
    float rate_ = 1.0f;
    int volume_ = 256;
    long selStart_ = 0, selLength_ = 0;
};

} // namespace platform::media
