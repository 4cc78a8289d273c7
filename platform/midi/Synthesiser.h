// The built-in General MIDI synthesiser: FluidSynth with a SoundFont, a
// peak limiter in the audio callback and the default audio output. Without
// an audio output it still plays into memory (render).
#pragma once

#include "platform/midi/PeakLimiter.h"

#include <string>

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;
typedef struct _fluid_audio_driver_t fluid_audio_driver_t;

namespace platform::midi {

class Synthesiser {
public:
    // The General MIDI SoundFont the system installs.
    static std::string defaultSoundFont();

    Synthesiser();
    ~Synthesiser();
    Synthesiser(const Synthesiser&) = delete;
    Synthesiser& operator=(const Synthesiser&) = delete;

    bool valid() const { return synth_ != nullptr; }
    // 0 on success; failures are logged once.
    int loadSoundFont(const std::string& path = defaultSoundFont());
    bool hasSoundFont() const { return soundFont_ >= 0; }
    // Opens the default audio output (other outputs are tried after it).
    int startAudio();
    bool audioRunning() const { return driver_ != nullptr; }
    // True once startAudio has tried (it does not try twice).
    bool audioTried() const { return audioTried_; }
    void stopAudio();

    // Channel messages; a note on with velocity 0 is a note off.
    void noteOn(int channel, int note, int velocity);
    void programChange(int channel, int program);
    void controlChange(int channel, int controller, int value);
    void pitchBend(int channel, int value14);
    int activeVoices() const;

    // Renders frames of stereo audio into memory (no audio output needed).
    void render(float* left, float* right, int frames);
    double sampleRate() const { return sampleRate_; }

private:
    static int audioCallback(void* data, int len, int nfx, float* fx[], int nout, float* out[]);

    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    fluid_audio_driver_t* driver_ = nullptr;
    int soundFont_ = -1;
    bool audioTried_ = false;
    double sampleRate_ = 44100.0;
    PeakLimiter limiter_;       // the audio callback's
    PeakLimiter renderLimiter_; // render()'s, on the caller's thread
};

} // namespace platform::midi
