// The GL shading state of the wave meshes' five draw modes: 0 and 1 flat and
// unlit (points, lines), 2 flat and lit, 3 and 4 smooth and lit. Other
// values leave the state alone.
#pragma once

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

} // namespace studio
