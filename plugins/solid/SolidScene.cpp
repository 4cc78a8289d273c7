/*
 * Runs the three-mesh brain surface of one patch, from start-up to the drawing of each frame.
 * Start-up clears meshes and history, then sets sizes, shading and the reset shape. In each frame
 * drawGL looks up the channel's plan, has the engine analyse its channels, lets wavednb move the
 * meshes and then draws them. The stored Image Output Mode decides whether that move is a spring
 * step or a waterfall row.
 */
#include "plugins/solid/SolidScene.h"

#include <GL/gl.h>

namespace velmsolid {

namespace {

// The translations add up, since the matrix is not popped between meshes. For channel 8, mesh A
// sits at (-30.45, 26.47), mesh B at (-30.45, -49.03) and mesh C at (-110.90, -14.03).
constexpr ChannelPlan kPlans[10] = {
    {1, {0, -1}, 0, {-30.45f, 0.0f, 0.0f}, 1, {0}, {}},
    {1, {1, -1}, 0, {-30.45f, 0.0f, 0.0f}, 1, {0}, {}},
    {1, {2, -1}, 0, {-30.45f, 0.0f, 0.0f}, 1, {0}, {}},
    {1, {3, -1}, 0, {-30.45f, 0.0f, 0.0f}, 1, {0}, {}},
    {2, {0, 1}, 0, {-30.45f, 26.47f, 0.0f}, 2, {0, 1}, {{0.0f, -75.5f, 0.0f}}},
    {2, {2, 3}, 0, {-30.45f, 26.47f, 0.0f}, 2, {0, 1}, {{0.0f, -75.5f, 0.0f}}},
    {2, {0, 1}, 1, {-30.45f, 0.0f, 0.0f}, 1, {2}, {}},
    {2, {2, 3}, 1, {-30.45f, 0.0f, 0.0f}, 1, {2}, {}},
    {2, {0, 1}, 0, {-30.45f, 26.47f, 0.0f}, 3, {0, 1, 2},
     {{0.0f, -75.5f, 0.0f}, {-80.45f, 35.0f, 0.0f}}},
    {2, {2, 3}, 0, {-30.45f, 26.47f, 0.0f}, 3, {0, 1, 2},
     {{0.0f, -75.5f, 0.0f}, {-80.45f, 35.0f, 0.0f}}},
};

} // namespace

const ChannelPlan* channelPlan(unsigned channel)
{
    return channel < 10 ? &kPlans[channel] : nullptr;
}

float solidScaleStep(int displaySize)
{
    switch (displaySize) {
    case 0: return 0.04f;
    case 1: return 0.03f;
    case 3: return 0.0075f;
    default: return 0.02f;
    }
}

// Builds the feed on first use and again when another engine is passed, which drops the old
// history and row clock and invalidates references handed out earlier.
OwnHistoryFeed& SolidScene::waterfall(FeedEngine& engine)
{
    if (!waterfall_ || &waterfall_->engine() != &engine)
        waterfall_ = std::make_unique<OwnHistoryFeed>(engine);
    return *waterfall_;
}

void SolidScene::initPosition(FeedEngine& engine)
{
    surface.clearMeshes();
    clearHistory(waterfall(engine));
}

void SolidScene::initGL(const SolidInputs& in)
{
    surface.envMapddb = 0;
    surface.drawFaceNormsdb = 0;
    surface.antialiasdb = 0;
    reInitColorXZNb();
    surface.setdSizedb(2);
    surface.setSpeeddnb(2);
    setDisplaydb(surface, static_cast<int>(in.wireFrame));
    surface.resetdnb(static_cast<int>(in.imageOutput));
}

void SolidScene::firstStart(FeedEngine& engine, const SolidInputs& in)
{
    inputDisplaySize = 3.0;
    initPosition(engine);
    initGL(in);
    surface.godnb();
    // The size goes from index 2 (42) to index 3 (64) here. Growing does not refill mesh A, so the
    // reset below has to follow. That reset also clears the waving flag godnb has set.
    surface.setdSizedb(3);
    surface.setSpeeddnb(2);
    setDisplaydb(surface, static_cast<int>(in.wireFrame));
    surface.resetdnb(static_cast<int>(in.imageOutput));
}

void SolidScene::imageOutputChanged(unsigned mode)
{
    if (mode == inputImageOutputX)
        return;
    inputImageOutputX = mode;
    if (mode <= 9)
        surface.resetdnb(static_cast<int>(mode));
}

void SolidScene::wavednb(FeedEngine& engine, int channel, const SolidInputs& in)
{
    surface.wavingdb = 1;
    if (static_cast<double>(inputImageOutputX) > 9.0) {
        FeedSettings fs;
        fs.rowSpacing = static_cast<int>(in.updateSpeed);
        fs.gain = in.outputGain;
        fs.ploopX = ploopX;
        // The scene's own history and clock: other patches of the bundle,
        // whatever channel they show, neither take its rows nor move them.
        getpositionBrain(surface, waterfall(engine), channel, fs);
    } else {
        surface.springStep();
    }
}

void SolidScene::drawGL(FeedEngine& engine, const SolidInputs& in)
{
    ploopX = engine.ploop();
    // The host restores its own GL state after every patch call, so the
    // shading set-up of the start would hold for one frame only.
    setDisplaydb(surface, static_cast<int>(in.wireFrame));
    const float s = solidScaleStep(static_cast<int>(inputDisplaySize));
    glPushMatrix();
    // GL applies the last call to a vertex first: offsets, then the rotations about z, y and x,
    // then the scale. The offsets are therefore scaled too: at scale 1 and size index 3, an offset
    // of 100 moves the surface by 0.75.
    const double k = s * in.scale;
    glScaled(k, k, k);
    glRotated(in.rx, 1.0, 0.0, 0.0);
    glRotated(in.ry, 0.0, 1.0, 0.0);
    glRotated(in.rz, 0.0, 0.0, 1.0);
    glTranslated(in.x, in.y, in.z);
    if (const ChannelPlan* plan = channelPlan(in.setBrainChannel)) {
        // The analysis comes first because the wave step takes its bins from the engine.
        for (int n = 0; n < plan->channelCount; ++n)
            engine.analyse(plan->channels[n], ploopX, plan->coherenceFlag);
        glTranslatef(plan->first[0], plan->first[1], plan->first[2]);
        wavednb(engine, static_cast<int>(in.setBrainChannel), in);
        DrawColours colours{in.color, in.powerColor1, in.frequencyColor1};
        for (int n = 0; n < plan->meshCount; ++n) {
            if (n > 0)
                glTranslatef(plan->between[n - 1][0], plan->between[n - 1][1],
                             plan->between[n - 1][2]);
            drawMeshMode(surface, plan->meshes[n], static_cast<int>(in.wireFrame),
                         static_cast<double>(in.colorMode), colours);
        }
    }
    glPopMatrix();
}

} // namespace velmsolid
