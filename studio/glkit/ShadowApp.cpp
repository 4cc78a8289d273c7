/*
 * Fills sprite slots from the image paths chosen in the media browser and draws them one slot at a
 * time. The free functions come in pairs, one for each table, and pass straight on to the two
 * shared objects, which have a blitter each. Both load routes end in load, which replaces a slot's
 * sprite; a render then only looks the slot up. AppInit and AppInitAX issue GL calls, so they need
 * a current context.
 */
#include "studio/glkit/ShadowApp.h"

#include "studio/mediastate/MediaBrowserPaths.h"
#include "studio/glkit/GlkitLog.h"

#include <GL/gl.h>

namespace studio {

// Never destroyed: their textures must not be released after the
// application and its contexts are gone.
GLBlitter& blitter = *new GLBlitter();
GLBlitter& blitterAX = *new GLBlitter();
ShadowApp& shadow_app = *new ShadowApp(blitter);
ShadowAppAX& shadow_appAX = *new ShadowAppAX(blitterAX);

bool ShadowApp::load(int i, const std::string& path)
{
    if (i < 0 || i >= kSlots) {
        Util::log("image slot %d outside 0..%d", i, kSlots - 1);
        return false;
    }
    // The old sprite goes first, so a failed load leaves the slot empty.
    slots_[i].reset();
    std::unique_ptr<GLSprite> sprite = blitter_.CreateSprite(path, SpriteImageInfo(3, 0, 0));
    if (!sprite)
        return false;
    sprite->info.render.centred = 1;
    sprite->info.render.quality = 8;
    slots_[i] = std::move(sprite);
    return true;
}

bool ShadowApp::InitAXS(int i)
{
    return load(i, outCHAR);
}

bool ShadowApp::InitAXMX(int i)
{
    // The row is checked before outCHARM is indexed, because load checks only the slot number.
    if (i < 0 || i >= kOutCHARMRows) {
        Util::log("no chosen image in row %d", i);
        // A row without an image still clears a valid slot, so a later render cannot show the
        // picture loaded there before.
        if (i >= 0 && i < kSlots)
            slots_[i].reset();
        return false;
    }
    return load(i, outCHARM[i]);
}

bool ShadowApp::RenderScene(int i)
{
    // Null stands for both an empty slot and a number outside the table, so one test covers them.
    GLSprite* s = sprite(i);
    if (!s)
        return false;
    s->Render();
    glDisable(GL_LIGHTING);
    return true;
}

void ShadowApp::Empty()
{
    for (auto& slot : slots_)
        slot.reset();
}

GLSprite* ShadowApp::sprite(int i) const
{
    return i >= 0 && i < kSlots ? slots_[i].get() : nullptr;
}

void InitGL()
{
    static const GLfloat white[4] = {1, 1, 1, 1};
    glShadeModel(GL_SMOOTH);
    glDisable(GL_DITHER);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    glLightfv(GL_LIGHT0, GL_AMBIENT, white);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    // The light has no effect while GL_LIGHTING is off; a scene that turns lighting on finds it
    // ready.
    glEnable(GL_LIGHT0);
    glDisable(GL_LIGHTING);
    glEnable(GL_NORMALIZE);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glClearColor(0, 0, 0, 0);
}

void InitGLAX() { InitGL(); }

void AppInit()
{
    InitGL();
    shadow_app.Empty();
}

void AppInitAX()
{
    InitGLAX();
    shadow_appAX.Empty();
}

void textureInitX() { shadow_app.Empty(); }
void textureInitXAX() { shadow_appAX.Empty(); }
void ImageInitMX(int i) { shadow_app.InitAXMX(i); }
void ImageInitMXAX(int i) { shadow_appAX.InitAXMX(i); }

void textureInitReadS()
{
    if (shadow_app.InitAXS(0))
        shadow_app.RenderScene(0);
}

void textureInitReadSAX()
{
    if (shadow_appAX.InitAXS(0))
        shadow_appAX.RenderSceneAX(0);
}

void setRender(int i) { shadow_app.RenderScene(i); }
void setRenderAX(int i) { shadow_appAX.RenderSceneAX(i); }

} // namespace studio
