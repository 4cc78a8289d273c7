// 3-vector routines shared by the GL kits and the plug-in meshes.
#pragma once

namespace studio {

// Divides the three floats of v in place by d (as float); d == 0 leaves v.
void scalDiv(float v[3], double d);

// Normalises v in place through scalDiv; a zero vector is left as it is.
void norm(float v[3]);

} // namespace studio
