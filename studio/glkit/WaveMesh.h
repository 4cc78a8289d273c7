// The wave mesh without GL: a square grid of heights joined by springs to
// their eight neighbours, its reset shapes, grid sizes, physics step, normals
// and texture coordinates. One core for every edition: the underwater floor
// keeps a WaveMesh of its own; the cubic tunnel, the BS mix scene and the
// plug-ins' spring meshes keep their own arrays, sizes and shape numbering
// and call the free functions below on them. Drawing is the edition's.
//
// Points (i, j) stand at x = i (row), y = j (column), z = height; only the
// first `grid` (g) rows and columns are live. Integer divisions truncate.
#pragma once

#include "studio/glkit/MeshNormals.h"

namespace studio {

// How a reset shape divides by the grid size: the tunnel, underwater and
// plug-in editions in integers (g / 6 == 2 for g 15), the BS mix edition in
// floats (2.5).
enum class ShapeDivision { Integer, Float };

// Height of reset shape k (1..10, the table at WaveMesh::reset) at (i, j) on
// a g-sized grid; `current` for any other k.
float waveShapeHeight(int k, int i, int j, int g, float current, ShapeDivision division = ShapeDivision::Integer);

// Lays out shape k over the live points: velocity and force 0, the shape's
// height, the border ring 0.
void waveMeshReset(MeshHeights& posit, MeshHeights& force, MeshHeights& veloc, int g, int k,
                   ShapeDivision division = ShapeDivision::Integer);
// Spring forces: zero over the live points, then every centre point
// (2 <= i, j <= g - 3) pulls on its eight neighbours and they on it; the four
// diagonal springs are divided by 1.414213562. The outer ring gets no force.
void waveMeshForces(const MeshHeights& posit, MeshHeights& force, int g);
// velocity += force × dt, then height += velocity, for every live point (no
// damping, no time factor on the height).
void waveMeshIntegrate(const MeshHeights& force, MeshHeights& veloc, MeshHeights& posit, int g, float dt);
// Forces, then integration.
void waveMeshStep(MeshHeights& posit, MeshHeights& force, MeshHeights& veloc, int g, float dt);
// Negates the velocities inside the border ring.
void waveMeshReverse(MeshHeights& veloc, int g);

struct WaveMesh {
    int grid = 15;      // live size: 15, 31, 42 or 63
    float dt = 0.004f;  // time step of the velocity update
    int shape = 0;      // current reset shape (0: none yet)
    bool waving = false;
    MeshHeights posit{};
    MeshHeights veloc{};
    MeshHeights force{};
    MeshFaceNormals faceNorms{};
    MeshVertexNormals vertNorms{};
    MeshTexCoords texCoords{};

    // One step (waveMeshStep) while waving.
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
