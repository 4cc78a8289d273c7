// Client-side vertex arrays of a smooth-shaded BS mix surface, kept for the
// life of the process and refilled in place every frame: positions and
// material colours of a 64 x 64 mesh, and the index list of every row strip.
// A run of strips goes to GL in one call instead of vertex by vertex. The
// per-vertex colours reach the front material parameters the colour-map
// lookups set (through GL_COLOR_MATERIAL), so the picture is the one the
// lookups draw. Used on the thread that draws.
#pragma once

#include "studio/glkit/MeshNormals.h"

namespace studio {

class SmoothSurfaceArrays {
public:
    static SmoothSurfaceArrays& shared();

    // Point (i, j) of the mesh.
    float position[kMeshSide][kMeshSide][3]{};
    float colour[kMeshSide][kMeshSide][4]{};

    // Strips first..last-1 over `columns` columns: strip r runs (r, j) then
    // (r + 1, j), or the pair reversed for the back pass. With `colours` each
    // vertex takes its colour as the front ambient and diffuse material, as
    // the colour-map lookups set them; for that the colour material must be
    // off (it is left off, with the current colour as it was).
    void drawStrips(const MeshVertexNormals& normals, bool colours, bool reversed, int first, int last,
                    int columns) const;

    SmoothSurfaceArrays(const SmoothSurfaceArrays&) = delete;
    SmoothSurfaceArrays& operator=(const SmoothSurfaceArrays&) = delete;

private:
    SmoothSurfaceArrays();

    // Indices of strip r: [0] front, [1] reversed.
    unsigned short strips_[2][kMeshSide - 1][2 * kMeshSide]{};
};

} // namespace studio
