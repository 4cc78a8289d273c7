// A peak limiter for the synthesiser's output: no sample leaves it above
// the ceiling; the gain falls at once on a peak and recovers over about
// 50 ms, so loud chords are held down without clicks.
#pragma once

namespace platform::midi {

class PeakLimiter {
public:
    explicit PeakLimiter(float sampleRate = 44100.0f, float ceiling = 0.98f);
    // Limits the stereo block in place; either channel may be null.
    void process(float* left, float* right, int frames);
    float ceiling() const { return ceiling_; }

private:
    float ceiling_;
    float release_;
    float envelope_ = 0.0f;
};

} // namespace platform::midi
