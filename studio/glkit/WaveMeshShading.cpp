/*
 * Switches the fixed-function OpenGL state the wave meshes are drawn under; it draws nothing
 * itself. Each function acts on the current GL context and its settings stay until changed, so the
 * two on/off switches have to be called with false before plain drawing resumes.
 */
#include "studio/glkit/WaveMeshShading.h"

#include <GL/gl.h>

namespace studio {

void setWaveMeshShading(int mode)
{
    switch (mode) {
    case 0:
    case 1:
        glShadeModel(GL_FLAT);
        glDisable(GL_LIGHTING);
        break;
    case 2:
        glShadeModel(GL_FLAT);
        glEnable(GL_LIGHTING);
        break;
    case 3:
    case 4:
        glShadeModel(GL_SMOOTH);
        glEnable(GL_LIGHTING);
        break;
    default: break;
    }
}

void initWaveMeshScene()
{
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    // Only sets the amount; it takes effect while GL_POLYGON_OFFSET_FILL is enabled, as in
    // drawHiddenLinePasses.
    glPolygonOffset(1.0f, 1.0f);
    glEnable(GL_CULL_FACE);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
}

void setWaveMeshSphereMap(bool on)
{
    if (on) {
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
    } else {
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
    }
}

void setWaveMeshAntialias(bool on)
{
    if (on) {
        // Smoothed lines carry their edge coverage in alpha, so without blending they would look
        // jagged.
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_LINE_SMOOTH);
        glLineWidth(1.5f);
    } else {
        glDisable(GL_BLEND);
        glDisable(GL_LINE_SMOOTH);
        glLineWidth(1.0f);
    }
}

} // namespace studio
