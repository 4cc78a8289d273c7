// The audio monitors of the Window menu: the computer's sound input played
// through with its level, as a raw wave, as a bar graph and as a waterfall
// of its spectrum. The spectrum is the analysis engine's real FFT of the
// last kSoundFFTPoints samples through a Hann window.
#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QLabel;

namespace platform::media {
class AudioInput;
}

namespace studio {

inline constexpr int kSoundFFTPoints = 8192;

struct SoundSpectrum {
    std::vector<double> magnitude; // kSoundFFTPoints / 2 bins
    double binHz = 0.0;
    double peakHz = 0.0;           // interpolated between bins
    double levelDb = -120.0;       // RMS of the samples, dB full scale
};

// Empty magnitudes when fewer than kSoundFFTPoints samples are given.
SoundSpectrum analyseSound(const std::vector<float>& samples, int sampleRate);

enum class SoundMonitorKind { PlayThrough, RawWave, BarGraph, Waterfall };

class SoundMonitorWindow : public QWidget {
public:
    SoundMonitorWindow(SoundMonitorKind kind, const std::string& source, QWidget* parent = nullptr);
    ~SoundMonitorWindow() override;

    // One update from the input (the window's timer runs it 30 times a second).
    void refresh();
    SoundMonitorKind kind() const { return kind_; }
    const SoundSpectrum& spectrum() const { return spectrum_; }
    const std::vector<float>& wave() const { return wave_; }
    // The line above the graph: source, level and peak, or why there is no sound.
    QString statusText() const;
    platform::media::AudioInput& input() { return *input_; }

private:
    class View;
    SoundMonitorKind kind_;
    std::unique_ptr<platform::media::AudioInput> input_;
    SoundSpectrum spectrum_;
    std::vector<float> wave_;
    QString message_;
    View* view_ = nullptr;
    QLabel* status_ = nullptr;
};

// The nib each kind opens as ("PlayThroughNQ" ..) and its window title.
const char* soundMonitorNib(SoundMonitorKind kind);

// Registers the four monitors' openers with the shell.
void wireSoundMonitors();

} // namespace studio
