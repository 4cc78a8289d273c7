// The spring physics and start shapes of a square wave mesh, on top of the
// normal core (MeshNormals.h). Every edition (the cubic tunnel, the underwater
// scene, the BS mix scene, the plug-ins' spring meshes) keeps its own arrays,
// size, time step and shape numbering and calls these on them. GL-free.
//
// Point (i, j) is row i, column j; only the first g rows and columns are live.
#pragma once

#include "studio/glkit/MeshNormals.h"

namespace studio {

// How a start shape divides by the grid size: the tunnel, underwater and
// plug-in editions in integers (g / 6 == 2 for g 15), the BS mix edition in
// floats (2.5).
enum class ShapeDivision { Integer, Float };

// Height of start shape `shape` at (i, j) of a g-sized mesh; shapes 1..10:
//  1 flat, 2 single spike at (g/2, g/2), 3 anti-diagonal ridge, 4 edge line
//  along row 1, 5 frame with a hole, 6 middle block, 7 corner wedge, 8 corner
//  block, 9 one sine hump, 10 two sine periods. Any other shape keeps
//  `current`.
float waveShapeHeight(int shape, int i, int j, int g, float current, ShapeDivision division);

// Lays out a shape over the live points: velocity and force 0, the shape's
// height, the border ring 0.
void waveMeshReset(MeshHeights& posit, MeshHeights& force, MeshHeights& veloc, int g, int shape,
                   ShapeDivision division);

// Spring forces: zero over the live points, then every centre point
// (2 <= i, j <= g - 3) pulls on its eight neighbours and they on it; the four
// diagonal springs are weaker by sqrt 2. The outer ring never gets a force.
void waveMeshForces(const MeshHeights& posit, MeshHeights& force, int g);
// velocity += force * dt, then height += velocity (no damping).
void waveMeshIntegrate(const MeshHeights& force, MeshHeights& veloc, MeshHeights& posit, int g, float dt);
// One step: forces, then integration.
void waveMeshStep(MeshHeights& posit, MeshHeights& force, MeshHeights& veloc, int g, float dt);

// Negates the velocities inside the border ring.
void waveMeshReverse(MeshHeights& veloc, int g);

} // namespace studio
