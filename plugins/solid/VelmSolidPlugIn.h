// "VELM4 QC 3D Out": a consumer patch that analyses the EEG channels named by
// Set Brain Channel and draws up to three spring-mesh brain surfaces into the
// composition's OpenGL context on every frame.
#pragma once

#include "platform/qc/QCTextPlugIn.h"
#include "plugins/solid/DataStringInput.h"
#include "plugins/solid/EngineFeed.h"
#include "plugins/solid/EngineSettings.h"
#include "plugins/solid/SolidScene.h"

#include <QString>

#include <memory>

namespace velmsolid {

// 1 until the first patch of the process has started the engine and set up
// the meshes.
extern int firsttimestartmainloop;

class VelmSolidPlugIn final : public platform::qc::QCTextPlugIn {
public:
    VelmSolidPlugIn();
    ~VelmSolidPlugIn() override;

    platform::qc::PlugInAttributes attributes() const override;
    std::optional<platform::qc::PortAttributes>
    attributesForPropertyPortWithKey(const QString& key) const override;
    platform::qc::ExecutionMode executionMode() const override
    {
        return platform::qc::ExecutionMode::Consumer;
    }
    platform::qc::TimeMode timeMode() const override { return platform::qc::TimeMode::None; }

    bool startExecution(platform::qc::QCPlugInContext* context) override;
    bool execute(platform::qc::QCPlugInContext* context, double time,
                 const QVariantMap& arguments) override;
    void stopExecution(platform::qc::QCPlugInContext* context) override;

    // Hands a data string to the engine's record parser.
    void NSStringToCX2(const QString& s);
    void timerStamp(int) {}

    SolidScene& scene() { return *scene_; }

private:
    SolidInputs readInputs() const;

    EngineSettings settings_;
    bool sceneStarted_ = false;
    DataStringInput dataStringInput_;
    std::unique_ptr<SolidScene> scene_;
    EngineFeed engine_;
};

} // namespace velmsolid
