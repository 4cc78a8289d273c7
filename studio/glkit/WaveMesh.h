// The wave mesh without GL: a square grid of heights joined by springs to
// their eight neighbours, its reset shapes, grid sizes, physics step, normals
// and texture coordinates. Each edition (the underwater floor, and the
// tunnel's and the plug-in's meshes as they move here) keeps a WaveMesh of
// its own; drawing is the edition's.
//
// Points (i, j) stand at x = i (row), y = j (column), z = height; only the
// first `grid` rows and columns are live. Integer divisions truncate.
#pragma once

#include "studio/glkit/MeshNormals.h"

namespace studio {

// Height of reset shape k (1..10, the table at WaveMesh::reset) at (i, j) on
// a g-sized grid; `current` for any other k.
float waveShapeHeight(int k, int i, int j, int g, float current);

struct WaveMesh {
    int grid = 15;      // live size: 15, 31, 42 or 63
    float dt = 0.004f;  // time step of the velocity update
    int shape = 0;      // current reset shape (0: none yet)
    bool waving = false;
    MeshHeights posit{};
    float veloc[kMeshSide][kMeshSide]{};
    float force[kMeshSide][kMeshSide]{};
    MeshFaceNormals faceNorms{};
    MeshVertexNormals vertNorms{};
    MeshTexCoords texCoords{};

    // One step while waving: forces from the eight springs of the centre
    // points 2..g-3 (diagonals divided by 1.414213562), then velocity +=
    // force × dt and height += velocity for every live point. No damping.
    void step();
    // Stops the wave; k != 0 becomes the current shape; every live point gets
    // velocity and force 0, the height of the current shape (1 flat, 2 spike
    // 1.5 g at g/2, 3 anti-diagonal ridge g/6, 4 edge line g/4 on row 1,
    // 5 frame g/4 with a hole, 6 middle block g/4, 7 corner wedge g/6, 8
    // corner block g/4, 9 one sine hump, 10 two sine periods; any other:
    // heights kept), and the border ring 0.
    void reset(int k);
    // Size 0..3: 15, 31, 42, 63 (others keep it); a smaller grid re-lays the
    // current shape; then the texture coordinates of the live size.
    void setSize(int s);
    void computeTexCoords() { meshTexCoords(grid, texCoords); }
    void computeFaceNormals() { meshFaceNormals(posit, grid, faceNorms); }
    void computeVertexNormals() { meshVertexNormals(faceNorms, grid, vertNorms); }
};

} // namespace studio
