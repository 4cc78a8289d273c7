// Client-side vertex arrays of a smooth-shaded BS mix surface, kept for the
// life of the process and refilled in place every frame: positions and
// material colours of a 64 x 64 mesh, and the index list of every row strip.
// A run of strips goes to GL in one call instead of vertex by vertex; where
// GL culls faces, the run goes as the strips' triangles less those it would
// surely cull, each with its corners in the order the driver sets up a
// strip's triangle, so what remains rasterises exactly as before. The
// per-vertex colours reach the front material parameters the colour-map
// lookups set (through GL_COLOR_MATERIAL), so the picture is the one the
// lookups draw. Used on the thread that draws.
#pragma once

#include "studio/glkit/MeshNormals.h"
#include "studio/waterfall/CulledTriangles.h"

#include <cstdint>

namespace studio {

class SmoothSurfaceArrays {
public:
    static SmoothSurfaceArrays& shared();

    // Point (i, j) of the mesh.
    float position[kMeshSide][kMeshSide][3]{};
    float colour[kMeshSide][kMeshSide][4]{};

    // Takes the current transform, viewport and culling for the positions as
    // filled; drawStrips leaves out what they surely cull until the next call.
    void readView();

    // Strips first..last-1 over `columns` columns: strip r runs (r, j) then
    // (r + 1, j), or the pair reversed for the back pass. With `colours` each
    // vertex takes its colour as the front ambient and diffuse material, as
    // the colour-map lookups set them; for that the colour material must be
    // off (it is left off, with the current colour as it was). When every
    // triangle is culled nothing is drawn, the state calls stay the same.
    void drawStrips(const MeshVertexNormals& normals, bool colours, bool reversed, int first, int last,
                    int columns);

    SmoothSurfaceArrays(const SmoothSurfaceArrays&) = delete;
    SmoothSurfaceArrays& operator=(const SmoothSurfaceArrays&) = delete;

private:
    SmoothSurfaceArrays();

    // The kept triangles of strips first..last-1, as draws: one per strip
    // that keeps any and has a point the driver may clip, one for each run
    // of the other strips; their index counts and starts; the number of draws.
    int keptTriangles(bool reversed, int first, int last, int columns, int* counts, const void** starts);

    // The triangles of strip 0 with their corners in the order the driver
    // gives them, three 16-bit indices to a word: [convention: 1 when the
    // first vertex provokes][reversed][triangle].
    std::uint64_t corners_[2][2][2 * kMeshSide]{};
    // Indices of strip r: [0] front, [1] reversed.
    unsigned short strips_[2][kMeshSide - 1][2 * kMeshSide]{};
    CulledTriangles culled_;
    bool culling_ = false;          // readView found a state it can predict
    bool firstVertexFirst_ = false; // odd strip triangles start at their first vertex
    unsigned short triangles_[3 * 2 * (kMeshSide - 1) * (kMeshSide - 1) + 3]{}; // one spare triangle
};

} // namespace studio
