// The three brain surfaces of the "VELM4 QC 3D Out" patch and what the patch
// does with them: set-up at first start, the Image Output Mode reset, the wave
// step and the per-frame draw step. Kept apart from the plug-in class so that
// it can be driven and rendered without a host.
#pragma once

#include "plugins/solid/MeshDraw.h"
#include "plugins/solid/SpringMesh.h"
#include "plugins/solid/WaterfallFeed.h"

#include <memory>

namespace velmsolid {

// What one Set Brain Channel value analyses, where it moves and which meshes
// it draws. Channels are 0..3 for CH1..CH4.
struct ChannelPlan {
    int channelCount;
    int channels[2];
    int coherenceFlag;
    float first[3];      // translation before the wave step
    int meshCount;
    int meshes[3];       // 0, 1, 2 for mesh A, B, C
    float between[2][3]; // translation before the second and third mesh
};

// Plan of channel 0..9; nullptr (nothing analysed, moved or drawn) otherwise.
const ChannelPlan* channelPlan(unsigned channel);

// Scale step of the draw step for a display-size index.
float solidScaleStep(int displaySize);

// The input ports the surfaces read.
struct SolidInputs {
    Rgba color{{1.0f, 1.0f, 1.0f, 1.0f}};
    double x = -0.4, y = -0.4, z = -0.4;
    double rx = 0.0, ry = 0.0, rz = 0.0;
    double scale = 1.0;
    unsigned colorMode = 1;
    Rgba powerColor1{{1.0f, 1.0f, 1.0f, 1.0f}};
    Rgba frequencyColor1{{0.0f, 0.0f, 1.0f, 1.0f}};
    unsigned updateSpeed = 2;
    unsigned wireFrame = 3;
    double outputGain = 1.0;
    unsigned imageOutput = 10;
    unsigned setBrainChannel = 0;
};

class SolidScene {
public:
    SolidScene() : surface(MeshSurface::Edition::Solid, 3) {}

    // Zeroes meshes A, B, C and rows 0..63 of this scene's history grids.
    void initPosition(FeedEngine& engine);
    // GL set-up of the first start (colour tables, sizes, shading, shape).
    void initGL(const SolidInputs& in);
    // Steps 3..6 of the first start of the process.
    void firstStart(FeedEngine& engine, const SolidInputs& in);
    // A new Image Output Mode: stored; 0..9 resets mesh A to that shape.
    void imageOutputChanged(unsigned mode);
    // Spring step of mesh A, or the waterfall feed while the stored Image
    // Output Mode is the waterfall.
    void wavednb(FeedEngine& engine, int channel, const SolidInputs& in);
    // Per-frame draw step on the matrix the caller selected (pushed and popped).
    void drawGL(FeedEngine& engine, const SolidInputs& in);

    MeshSurface surface;
    unsigned inputImageOutputX = 0;
    double inputDisplaySize = 0.0;
    int ploopX = 0;

    // This scene's waterfall over `engine` (its history and row clock).
    OwnHistoryFeed& waterfall(FeedEngine& engine);

private:
    std::unique_ptr<OwnHistoryFeed> waterfall_;
};

} // namespace velmsolid
