// The GL shading state of the wave meshes' five draw modes: 0 and 1 flat and
// unlit (points, lines), 2 flat and lit, 3 and 4 smooth and lit. Other
// values leave the state alone.
#pragma once

namespace studio {

void setWaveMeshShading(int mode);

} // namespace studio
