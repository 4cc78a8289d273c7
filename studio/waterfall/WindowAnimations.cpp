#include "studio/waterfall/WindowAnimations.h"

#include "NQSerialFFT/TypeTextHere.h"
#include "platform/appkit/Window.h"
#include "platform/foundation/NotificationCenter.h"
#include "studio/analysis/NQFFT.h"
#include "studio/shell/SetFFTController.h"

namespace studio {

void stepAlphaAnimation(int mode, QWidget* window, std::atomic<float>& alpha, float& delta)
{
    if (mode < 1 || mode > 3)
        return;
    static constexpr float kBounds[3][2] = {{1.0f, 0.0f}, {1.0f, 0.2f}, {0.8f, 0.4f}};
    platform::appkit::setWindowAlpha(window, alpha);
    const float v = alpha + delta;
    alpha = v;
    if (v > kBounds[mode - 1][0])
        delta = -0.01f;
    if (v < kBounds[mode - 1][1])
        delta = 0.01f;
}

void stepColorAnimation(const ColorAnimation& a, int mode, float& v, std::atomic<int>& up)
{
    if (mode == 1 || mode == 2) {
        v += a.runStep;
        if (v > (mode == 1 ? a.top1 : a.top2))
            v = a.floor;
        return;
    }
    if (mode != 3 && mode != 4)
        return;
    const float hi = mode == 3 ? a.top1 : a.top2;
    if (up.load() == 1) {
        v += a.bounceStep;
        if (v > hi) {
            v = hi;
            up = 0;
        }
    } else {
        v -= a.bounceStep;
        if (v < a.low) {
            v = a.low;
            up = 1;
        }
    }
}

void postMovieSpeed()
{
    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    if (ploopSyncX.load() != 0 && OpenQT.load() > 0)
        center.postNotificationName("setMovieSpeedNotification");
    center.postNotificationName("setTimeSliderNowNotification");
}

void setLargeGridBand(int v)
{
    fftp512Band = v != 0 ? 1 : 0;
    if (SetFFTController* fft = SetFFTController::sharedSetFFTController())
        fft->setFFTpoint(v != 0 ? 2 : 1);
}

} // namespace studio
