// "VELM4 QC Out": a processor patch that reads the EEG device (Port ON) or the
// raw device text of another patch, analyses one pair of channels on every
// execution and publishes nine rhythm-band values and the first spectral peak
// per side, the battery, the sample clock, the raw text and a brain-wave image.
#pragma once

#include "platform/qc/QCTextPlugIn.h"
#include "plugins/solid/DataStringInput.h"
#include "plugins/solid/EngineSettings.h"
#include "plugins/solid/WaterfallFeed.h"

#include "engine/RawTextStream.h"

#include <QString>

#include <memory>

namespace velmimage {

// 1 until the first patch of the process has started the engine.
extern int firsttimestartmainloop;

inline constexpr int kBands = 9; // eye, delta, theta, alpha, low beta, mid beta, high beta, gamma, AC

// Steps 7 and 8 of the band values of one side: values below 1e-6 become 0,
// then mode 2 scales delta..gamma by their largest (eye and AC 0) and mode 3
// all nine by their largest, when that largest exceeds 1e-6.
void relativeBands(double v[kBands], unsigned mode);

// " HH:MM:SS.mmm" of sample index n at `rate` samples per second.
QString timeText(int n, int rate);

class VelmImagePlugIn final : public platform::qc::QCTextPlugIn {
public:
    VelmImagePlugIn();
    ~VelmImagePlugIn() override;

    platform::qc::PlugInAttributes attributes() const override;
    std::optional<platform::qc::PortAttributes>
    attributesForPropertyPortWithKey(const QString& key) const override;
    platform::qc::ExecutionMode executionMode() const override
    {
        return platform::qc::ExecutionMode::Processor;
    }
    platform::qc::TimeMode timeMode() const override { return platform::qc::TimeMode::None; }

    bool startExecution(platform::qc::QCPlugInContext* context) override;
    bool execute(platform::qc::QCPlugInContext* context, double time,
                 const QVariantMap& arguments) override;

    void timerStamp(int n);
    // Hands a data string to the engine's record parser.
    void NSStringToCX2(const QString& s);

    // Last published values, left and right: the nine bands (after the
    // Output Gain), then peak voltage and peak frequency.
    double leftValues[11] = {};
    double rightValues[11] = {};

private:
    velmsolid::EngineSettings settings_;
    velmsolid::DataStringInput dataStringInput_;
    // Every batch the port reads goes out once, in order.
    engine::DataStringPublisher publisher_;
    bool publishedDeviceText_ = false;
    // The history and row clock of this patch's brain-wave images.
    std::shared_ptr<velmsolid::OwnHistoryFeed> waterfall_;
};

} // namespace velmimage
