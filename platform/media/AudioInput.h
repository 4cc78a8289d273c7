// The computer's sound input: a GStreamer source (the desktop's default
// capture, or any source description) converted to mono float samples at
// kSampleRate and kept in a ring the windows read from their own timers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::media {

class AudioInput {
public:
    static constexpr int kSampleRate = 44100;

    // VELM4_AUDIO_SOURCE when set (a source description, e.g.
    // "audiotestsrc freq=440 is-live=true"), else "autoaudiosrc".
    static std::string defaultSource();

    // playThrough also sends the input to the sound output (audioOutput()).
    explicit AudioInput(std::string source = defaultSource(), bool playThrough = false);
    ~AudioInput();
    AudioInput(const AudioInput&) = delete;
    AudioInput& operator=(const AudioInput&) = delete;

    // Builds and starts the pipeline; false with error() set when it cannot.
    bool start();
    void stop();
    const std::string& source() const { return source_; }

    // Takes the pipeline's messages (errors, end of stream); call on the
    // thread that reads error() and ended().
    void poll();
    // Blocks until the source ends or fails (at most timeoutMs); true at its end.
    bool waitForEnd(int timeoutMs);
    // "" while the input works; else why there is no sound.
    const std::string& error() const { return error_; }
    bool ended() const { return ended_; }

    // The last n samples, oldest first (fewer when fewer arrived).
    std::vector<float> latest(std::size_t n) const;
    // Samples received since start.
    std::uint64_t received() const;

    struct Impl;

private:
    void take(const void* message);
    std::string source_;
    bool playThrough_;
    std::string error_;
    bool ended_ = false;
    std::unique_ptr<Impl> impl_;
};

} // namespace platform::media

namespace platform::media {
// The GStreamer library the program runs on, e.g. "1.22.0"; "" without it.
std::string gstreamerVersion();
} // namespace platform::media
