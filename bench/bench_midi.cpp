// WriteVNote to a JACK port must stay well inside the 1 ms tick of the note
// engines (aim: a tenth of it); the synthesiser must render 32 voices in a
// quarter of real time or less (the counter audio_seconds_per_second >= 4);
// a tick of the peak engine must take a quarter of its millisecond or less,
// a realtime tick of the rhythm engine's two easy-play setups a tenth.
#include "platform/midi/MidiClient.h"
#include "platform/midi/Synthesiser.h"
#include "studio/outputs/MidiOutput.h"
#include "studio/outputs/PeakMidiSetups.h"
#include "studio/outputs/RhythmMidiSetups.h"
#include "studio/outputs/SetMIDIband.h"
#include "studio/outputs/SetMIDI.h"
#include "tests/support/MidiTestKit.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// A JACK server of the benchmark's own and on it a destination in this
// process that drops what it receives; false (the benchmark skipped) when
// jackd does not start.
class JackSink {
public:
    explicit JackSink(benchmark::State& state)
    {
        if (!jack_.running()) {
            state.SkipWithError("jackd did not start");
            return;
        }
        sink_ = std::make_unique<platform::midi::MidiClient>(platform::midi::Backend::Jack, "bench sink");
        sink_->openVirtualDestination("sink");
    }
    explicit operator bool() const { return sink_ != nullptr; }

private:
    velmtest::JackServer jack_;
    std::unique_ptr<platform::midi::MidiClient> sink_;
};

// The share of a 1 ms tick one iteration takes.
benchmark::Counter tickFraction(const benchmark::State& state)
{
    return benchmark::Counter(double(state.iterations()) * 1e-3,
                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_WriteVNoteToJackPort(benchmark::State& state)
{
    const JackSink sink(state);
    if (!sink)
        return;
    studio::SetMIDI::sharedSetMIDI()->sendsetMIDIRestart();
    const auto names = studio::strMIDIport();
    const int n = studio::findPortCountE.load();
    const int port = int(std::find(names.begin(), names.begin() + n, "sink") - names.begin());
    if (port >= n) {
        state.SkipWithError("sink not listed");
        return;
    }
    int note = 0;
    for (auto _ : state) {
        studio::WriteVNote(note & 127, note & 1, 64, 0, 0, port, 0);
        ++note;
    }
    state.SetItemsProcessed(state.iterations());
    studio::disposeMidiClient();
}
BENCHMARK(BM_WriteVNoteToJackPort)->Unit(benchmark::kMicrosecond);

void BM_Synthesiser32Voices(benchmark::State& state)
{
    platform::midi::Synthesiser synth;
    if (synth.loadSoundFont() != 0) {
        state.SkipWithError("no SoundFont");
        return;
    }
    synth.programChange(0, 19); // organ: sustains while held
    for (int note = 36; synth.activeVoices() < 32 && note < 100; ++note) {
        synth.noteOn(0, note, 100);
        std::vector<float> l(64), r(64);
        synth.render(l.data(), r.data(), 64);
    }
    constexpr int kFrames = 512;
    std::vector<float> l(kFrames), r(kFrames);
    for (auto _ : state) {
        synth.render(l.data(), r.data(), kFrames);
        benchmark::DoNotOptimize(l.data());
    }
    state.counters["voices"] = synth.activeVoices();
    state.counters["audio_seconds_per_second"] = benchmark::Counter(
        double(state.iterations()) * kFrames / synth.sampleRate(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Synthesiser32Voices)->Unit(benchmark::kMicrosecond);

} // namespace

// One 1 ms tick of the peak engine with all 128 setups on, playing all,
// inputs steady (changed notes only): the budget is a quarter of the tick.
void BM_PeakEngineTick128Setups(benchmark::State& state)
{
    const JackSink sink(state);
    if (!sink)
        return;
    studio::SetMIDI& engine = *studio::SetMIDI::sharedSetMIDI();
    engine.setSetToDefault(2);
    engine.sendsetMIDIRestart();
    for (size_t s = 0; s < size_t(studio::kMidiSetups); ++s) {
        studio::MIDIportX[s] = 0;
        studio::PlayOnlyNoteChangedX[s] = 1;
        studio::MIDIoutONX[s] = 1;
    }
    studio::setSoloX = 1;
    engine.timerUpdate(); // the first notes go out once
    for (auto _ : state)
        engine.timerUpdate();
    state.counters["tick_fraction"] = tickFraction(state);
    for (auto& on : studio::MIDIoutONX)
        on = 0;
    studio::disposeMidiClient();
}
BENCHMARK(BM_PeakEngineTick128Setups)->Unit(benchmark::kMicrosecond);

// One realtime tick of the two easy-play rhythm setups (16 band queries at
// 256 FFT points, 16 notes): the budget is a tenth of the tick.
void BM_RhythmRealtimeTickEasyPlay(benchmark::State& state)
{
    const JackSink sink(state);
    if (!sink)
        return;
    studio::fftp = 256;
    studio::SetMIDIband band; // a tab instance: the tick runs here, not on a thread
    band.setSetToDefault(2);
    band.sendsetMIDIRestart();
    band.easyplaySetup(1);
    for (size_t s : {size_t(0), size_t(1)}) {
        studio::SendMIDItimingEX[s] = 0;
        studio::MIDIportEX[s] = 0;
    }
    for (auto _ : state)
        band.timerUpdate();
    state.counters["tick_fraction"] = tickFraction(state);
    studio::MIDIoutONEX[0] = 0;
    studio::MIDIoutONEX[1] = 0;
    studio::disposeMidiClient();
}
BENCHMARK(BM_RhythmRealtimeTickEasyPlay)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
