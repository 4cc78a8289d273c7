/*
 * Wraps one FluidSynth instance and gives its sound two ways out: the audio driver's callback and
 * render(), each with its own limiter. Channel messages are clamped to MIDI ranges and passed to
 * that shared synth. The constructor makes the settings first, then the synth, then the limiters;
 * if it stops early, synth_ stays null, note calls do nothing, and loadSoundFont and startAudio
 * return -1. Both ways out advance the same synth, so frames taken by render() are not played by a
 * running output too.
 */
#include "platform/midi/Synthesiser.h"

#include "platform/midi/MidiBackend.h"

#include <alsa/asoundlib.h>
#include <fluidsynth.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace platform::midi {

namespace {

// While outputs are tried one after another their failures are expected:
// one line says what came of it all.
std::atomic<bool> tryingOutputs{false};

// Takes the place of ALSA's default handler, which prints to stderr.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

// FluidSynth's own errors become our one-time lines; its chatter is dropped.
void fluidLog(int level, const char* message, void*)
{
    // The message is part of the key too, so two different errors do not share one.
    if ((level == FLUID_PANIC || level == FLUID_ERR) && message && !tryingOutputs.load())
        logOnce(std::string("fluidsynth:") + message, std::string("synthesiser: ") + message);
}

void quietFluid()
{
    // The handlers belong to the whole process, so they are installed once however many
    // synthesisers are made.
    static std::once_flag once;
    std::call_once(once, [] {
        fluid_set_log_function(FLUID_PANIC, fluidLog, nullptr);
        fluid_set_log_function(FLUID_ERR, fluidLog, nullptr);
        fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
        fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
        fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
        snd_lib_error_set_handler(quietAlsa);
    });
}

int clamp7(int v) { return std::clamp(v, 0, 127); }

} // namespace

std::string Synthesiser::defaultSoundFont()
{
    for (const char* p : {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/default-GM.sf2"})
        if (std::filesystem::exists(p))
            return p;
    // With neither file present a path is still returned, so the failed load has a name to log.
    return "/usr/share/sounds/sf2/TimGM6mb.sf2";
}

Synthesiser::Synthesiser()
{
    // Comes before the first FluidSynth object, so errors while making it already reach fluidLog.
    quietFluid();
    settings_ = new_fluid_settings();
    if (!settings_) {
        logOnce("synth:settings", "synthesiser: no settings could be made");
        return;
    }
    // Incoming MIDI reaches us through our own calls, never a driver.
    fluid_settings_setint(settings_, "synth.polyphony", 256);
    synth_ = new_fluid_synth(settings_);
    if (!synth_) {
        logOnce("synth:new", "synthesiser: could not be created");
        return;
    }
    // The limiter's release depends on the rate: at 44100 the envelope is multiplied by
    // exp(-1/2205), about 0.99955, per frame.
    fluid_settings_getnum(settings_, "synth.sample-rate", &sampleRate_);
    limiter_ = PeakLimiter(static_cast<float>(sampleRate_));
    renderLimiter_ = limiter_;
}

Synthesiser::~Synthesiser()
{
    // The driver goes first because its callback uses synth_ and limiter_; the settings go last
    // because the synth was built on them.
    stopAudio();
    if (synth_)
        delete_fluid_synth(synth_);
    if (settings_)
        delete_fluid_settings(settings_);
}

int Synthesiser::loadSoundFont(const std::string& path)
{
    if (!synth_)
        return -1;
    const int id = fluid_synth_sfload(synth_, path.c_str(), 1);
    if (id == FLUID_FAILED) {
        logOnce("synth:sf:" + path, "synthesiser: SoundFont " + path + " could not be loaded");
        return -1;
    }
    // Set only on success, so a failed later load leaves hasSoundFont() true.
    soundFont_ = id;
    return 0;
}

int Synthesiser::audioCallback(void* data, int len, int nfx, float* fx[], int nout, float* out[])
{
    auto* self = static_cast<Synthesiser*>(data);
    int rc;
    if (nfx == 0 && nout >= 2) {
        // fluid_synth_process adds into its buffers. Pointing the reverb pair and the chorus pair
        // at the two outputs mixes the effects into the dry sound, ahead of the limiter; without
        // them the effects would be missing.
        float* fxb[4] = {out[0], out[1], out[0], out[1]};
        rc = fluid_synth_process(self->synth_, len, 4, fxb, nout, out);
    } else {
        rc = fluid_synth_process(self->synth_, len, nfx, fx, nout, out);
    }
    if (nout >= 2)
        self->limiter_.process(out[0], out[1], len);
    else if (nout == 1)
        self->limiter_.process(out[0], nullptr, len);
    return rc;
}

int Synthesiser::startAudio()
{
    if (!synth_)
        return -1;
    if (driver_)
        return 0;
    if (audioTried_)
        return -1;
    // stopAudio does not clear this, so outputs are tried once per object.
    audioTried_ = true;
    char* def = nullptr;
    fluid_settings_dupstr(settings_, "audio.driver", &def);
    // A default of "alsa" gives alsa, pulseaudio, pipewire; a default of "jack" gives pulseaudio,
    // pipewire, alsa.
    std::vector<std::string> drivers;
    if (def && std::string(def) != "jack")
        drivers.push_back(def);
    fluid_free(def);
    // Not JACK: its driver does not survive the server going away, and the
    // sound servers above reach a JACK desktop anyway.
    for (const char* d : {"pulseaudio", "pipewire", "alsa"})
        if (std::find(drivers.begin(), drivers.end(), d) == drivers.end())
            drivers.push_back(d);
    tryingOutputs = true;
    for (const auto& d : drivers) {
        if (fluid_settings_setstr(settings_, "audio.driver", d.c_str()) != FLUID_OK)
            continue;
        // The callback may run before this returns, so everything it uses must be ready by now.
        driver_ = new_fluid_audio_driver2(settings_, audioCallback, this);
        if (driver_)
            break;
    }
    tryingOutputs = false;
    if (driver_)
        return 0;
    logOnce("synth:audio", "synthesiser: no audio output could be opened; it plays silently");
    return -1;
}

void Synthesiser::stopAudio()
{
    if (driver_) {
        delete_fluid_audio_driver(driver_);
        driver_ = nullptr;
    }
}

void Synthesiser::noteOn(int channel, int note, int velocity)
{
    if (!synth_)
        return;
    const int c = std::clamp(channel, 0, 15);
    // Negative velocities also end the note.
    if (velocity <= 0)
        fluid_synth_noteoff(synth_, c, clamp7(note));
    else
        fluid_synth_noteon(synth_, c, clamp7(note), clamp7(velocity));
}

void Synthesiser::programChange(int channel, int program)
{
    if (synth_)
        fluid_synth_program_change(synth_, std::clamp(channel, 0, 15), clamp7(program));
}

void Synthesiser::controlChange(int channel, int controller, int value)
{
    if (synth_)
        fluid_synth_cc(synth_, std::clamp(channel, 0, 15), clamp7(controller), clamp7(value));
}

void Synthesiser::pitchBend(int channel, int value14)
{
    // 14-bit range with 8192 as the centre; 20000 becomes 16383.
    if (synth_)
        fluid_synth_pitch_bend(synth_, std::clamp(channel, 0, 15), std::clamp(value14, 0, 16383));
}

int Synthesiser::activeVoices() const { return synth_ ? fluid_synth_get_active_voice_count(synth_) : 0; }

void Synthesiser::render(float* left, float* right, int frames)
{
    // A negative count becomes an empty range; without a synth the caller gets silence.
    if (!synth_ || frames <= 0) {
        std::fill(left, left + std::max(frames, 0), 0.0f);
        std::fill(right, right + std::max(frames, 0), 0.0f);
        return;
    }
    fluid_synth_write_float(synth_, frames, left, 0, 1, right, 0, 1);
    renderLimiter_.process(left, right, frames);
}

} // namespace platform::midi
