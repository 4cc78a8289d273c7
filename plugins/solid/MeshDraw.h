// Drawing the brain surface into the current OpenGL context (fixed-function,
// compatibility profile): shading set-up and the five draw modes.
#pragma once

#include "plugins/solid/MeshColour.h"
#include "plugins/solid/SpringMesh.h"

namespace velmsolid {

// Colours a draw mode uses. The image edition draws in fixed colours and
// ignores the ports; the solid edition draws in `color` and colours map 0 of
// the smooth-shaded mode from the two port colours.
struct DrawColours {
    Rgba color{{1.0f, 1.0f, 1.0f, 1.0f}};
    Rgba powerColor1{{1.0f, 1.0f, 1.0f, 1.0f}};
    Rgba frequencyColor1{{0.0f, 0.0f, 1.0f, 1.0f}};
};

// Smooth-shaded colouring chosen by a colour mode: 0..5 power colouring with
// map = mode, 6 and above frequency colouring with map = mode - 6.
struct SmoothColouring {
    int selector;
    float pColor;
    float fColor;
};
SmoothColouring smoothColouring(double colourMode);

// Shading set-up for draw mode 0..4 (stored in displayModedb).
void setDisplaydb(MeshSurface& surface, int mode);

// Texture names of the plain (1) and sphere-mapped (2) textured looks,
// process-wide per bundle; 0 until something gives them a texture.
extern unsigned texId1db;
extern unsigned texId2db;

// Option toggles of a surface: 1 face normals, 2 antialiased lines,
// 3 sphere-mapped texture on, 4 plain texture back; other values nothing.
void setOtherdb(MeshSurface& surface, int option);

void drawWireframedb(const MeshSurface& s, int mesh, const DrawColours& c);
void drawHiddenLinedb(const MeshSurface& s, int mesh, const DrawColours& c);
void drawFlatShadeddb(const MeshSurface& s, int mesh, const DrawColours& c);
void drawSmoothShadeddb(const MeshSurface& s, int mesh, int tmx, float pColor, float fColor,
                        const DrawColours& c);
void drawTextureddb(const MeshSurface& s, int mesh, const DrawColours& c);

// Recomputes the mesh's face and vertex normals, then draws it in `mode`
// (0 wireframe, 1 hidden line, 2 flat, 3 smooth, 4 textured; others nothing).
void drawMeshMode(MeshSurface& s, int mesh, int mode, double colourMode, const DrawColours& c);

} // namespace velmsolid
