// The underwater scene's sea floor: an edition of the wave mesh
// (studio/glkit/WaveMesh) in variables of its own, set up with 42 points a
// side, two sine periods and sphere mapping, and drawn once, textured.
//
// The scene steps and draws it on the main thread; the movement-command
// worker resets and restarts it. Every operation takes waveMeshWMutex(), so
// a reset never lands in the middle of a step or a drawing.
#pragma once

#include "studio/glkit/WaveMesh.h"

#include <mutex>

namespace studio {

// gridW 17, dtW 0.004, resetdnModeW 7 and stopped until the first set-up.
extern WaveMesh meshW;
extern float lightPositionW[4];  // 0, 0, 1, 1
extern int envMapdW;             // sphere mapping toggled by setOtherW 3
std::mutex& waveMeshWMutex();

// GL set-up in the current context and the starting state: g 42, dt 0.008,
// smooth shading with lighting, sphere mapping toggled, shape 10, stopped.
int mainNewaveW();
void setdSizeW(int s);
void setDisplayW(int mode);
// 3 toggles sphere mapping (decal and s, t generation on / modulate and off).
void setOtherW(int option);
void resetdW(int shape);
void godW();
void wavedW();
void getTexCoordsW();
void getFaceNormsW();
void getVertNormsW();
// One textured pass of triangle strips, row by row.
void drawTexturedW();

} // namespace studio
