// The two 1000-slot sprite tables and their entry points: shadow_app for the
// cubic-tunnel and underwater scenes, shadow_appAX for the BS mix scene. The
// media browser loads images into a table; a scene renders a slot, which
// leaves its texture bound for the surfaces drawn after it.
#pragma once

#include "studio/glkit/GLBlitter.h"

#include <array>
#include <memory>
#include <string>

namespace studio {

class ShadowApp {
public:
    static constexpr int kSlots = 1000;

    explicit ShadowApp(GLBlitter& blitter) : blitter_(blitter) {}
    virtual ~ShadowApp() = default;

    // Slot i from the browser's single choice (outCHAR) or from row i of its
    // multi-file choice (outCHARM). A failed load leaves the slot empty.
    bool InitAXS(int i);
    bool InitAXMX(int i);
    // Renders slot i, then lighting off; an empty slot draws nothing.
    bool RenderScene(int i);
    // Releases every sprite (and with it its buffer and texture).
    void Empty();

    GLSprite* sprite(int i) const;

private:
    bool load(int i, const std::string& path);

    GLBlitter& blitter_;
    std::array<std::unique_ptr<GLSprite>, kSlots> slots_;
};

class ShadowAppAX : public ShadowApp {
public:
    using ShadowApp::ShadowApp;
    bool RenderSceneAX(int i) { return RenderScene(i); }
};

extern GLBlitter& blitter;
extern GLBlitter& blitterAX;
extern ShadowApp& shadow_app;
extern ShadowAppAX& shadow_appAX;

// The GL state the sprite scenes start from.
void InitGL();
void InitGLAX();

void AppInit();
void AppInitAX();
void textureInitX();
void textureInitXAX();
void ImageInitMX(int i);
void ImageInitMXAX(int i);
void textureInitReadS();
void textureInitReadSAX();
void setRender(int i);
void setRenderAX(int i);

} // namespace studio
