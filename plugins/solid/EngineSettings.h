// The engine settings a patch drives from its inputs: the serial port and the
// FFT window and size. Shared by the velmsolid and velmimage patches, each of
// which binds to its own bundle's engine.
#pragma once

namespace velmsolid {

class EngineSettings {
public:
    // Starts the engine once per bundle: FFT tables, the port when portOn,
    // then the main loop; `notStarted` is the bundle's own flag (1 until then).
    void startEngine(int& notStarted, bool portOn);
    // Port ON acts on its edges only, so a port closed elsewhere stays closed.
    void followPort(bool portOn);
    // Window (rectangular, triangle, Hamming, Hanning, Blackman) and size
    // menu indexes, applied when they change.
    void followFFT(unsigned windowing, unsigned point);

private:
    char inputPortONX = 0;
    unsigned inputFFTwindowingX = 0;
    unsigned inputFFTpointX = 0;
};

} // namespace velmsolid
