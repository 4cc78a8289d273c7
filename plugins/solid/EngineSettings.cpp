/*
 * Compares each input with the value remembered from the last call and acts on the engine only
 * when they differ. A port opened by startEngine is remembered too, so a following
 * followPort(true) sees no edge.
 */
#include "plugins/solid/EngineSettings.h"

#include "engine/DeviceInput.h"
#include "engine/FFTCore.h"

namespace velmsolid {

void EngineSettings::startEngine(int& notStarted, bool portOn)
{
    if (notStarted == 0)
        return;
    engine::initbitrevAndFFT();
    if (portOn) {
        engine::setAutoPortON();
        inputPortONX = 1;
    }
    engine::startmainloop();
    notStarted = 0;
}

void EngineSettings::followPort(bool portOn)
{
    const char on = portOn ? 1 : 0;
    if (on == inputPortONX)
        return;
    inputPortONX = on;
    if (engine::openPort != 0 && !on)
        engine::CloseSerial();
    else if (engine::openPort == 0 && on)
        engine::setAutoPortON();
}

void EngineSettings::followFFT(unsigned windowing, unsigned point)
{
    if (windowing != inputFFTwindowingX) {
        inputFFTwindowingX = windowing;
        static constexpr char kWindows[5] = {'r', 't', 'm', 'n', 'b'};
        // An index of 5 or more keeps the previous window shape, but is still remembered and still
        // reruns the FFT set-up.
        if (windowing < 5)
            engine::windSape = kWindows[windowing];
        engine::initbitrevAndFFT();
    }
    if (point != inputFFTpointX) {
        inputFFTpointX = point;
        engine::setFFTpoint(static_cast<int>(point));
    }
}

} // namespace velmsolid
