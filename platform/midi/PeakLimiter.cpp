#include "platform/midi/PeakLimiter.h"

#include <algorithm>
#include <cmath>

namespace platform::midi {

PeakLimiter::PeakLimiter(float sampleRate, float ceiling)
    : ceiling_(ceiling), release_(std::exp(-1.0f / (0.05f * std::max(sampleRate, 1.0f))))
{
}

void PeakLimiter::process(float* left, float* right, int frames)
{
    for (int i = 0; i < frames; ++i) {
        // A broken sample (NaN, infinity) is silence, not a reason to reset.
        const float l = left && std::isfinite(left[i]) ? left[i] : 0.0f;
        const float r = right && std::isfinite(right[i]) ? right[i] : 0.0f;
        const float peak = std::max(std::fabs(l), std::fabs(r));
        // The envelope is never below the sample, so peak * gain <= ceiling.
        envelope_ = std::max(peak, envelope_ * release_);
        const float gain = envelope_ > ceiling_ ? ceiling_ / envelope_ : 1.0f;
        if (left)
            left[i] = l * gain;
        if (right)
            right[i] = r * gain;
    }
}

} // namespace platform::midi
