// The GL shading state of the wave meshes' five draw modes: 0 and 1 flat and
// unlit (points, lines), 2 flat and lit, 3 and 4 smooth and lit. Other
// values leave the state alone.
#pragma once

#include <GL/gl.h>

namespace studio {

void setWaveMeshShading(int mode);

// The depth test, culling, polygon offset, black clear colour and best-quality
// hints every wave-mesh scene starts with.
void initWaveMeshScene();

// Sphere-mapped decal texturing (the mirror look) on, or modulated texturing
// with no generated coordinates back.
void setWaveMeshSphereMap(bool on);

// Blended, smoothed 1.5-pixel lines on, or plain 1-pixel lines back.
void setWaveMeshAntialias(bool on);

// The hidden-line look: the surface filled in magenta, pushed back by the
// polygon offset, then its edges in white over it. `strips` draws the
// surface's triangle strips; it runs once per pass.
template <class Strips>
void drawHiddenLinePasses(Strips&& strips)
{
    glEnable(GL_POLYGON_OFFSET_FILL);
    glColor3f(0.8f, 0.2f, 0.8f);
    strips();
    glDisable(GL_POLYGON_OFFSET_FILL);
    glColor3f(1.0f, 1.0f, 1.0f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    strips();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

// Runs `draw` with lighting off and restores it: the wireframe and
// hidden-line looks show their lines and fill in their own colours whatever
// lighting the rest of the frame uses.
template <class Draw>
void drawUnlit(Draw&& draw)
{
    const GLboolean lit = glIsEnabled(GL_LIGHTING);
    glDisable(GL_LIGHTING);
    draw();
    if (lit)
        glEnable(GL_LIGHTING);
}

} // namespace studio
