// 3-vector routines shared by the GL kits and the plug-in meshes. A vector is
// three floats x, y, z passed by pointer; nothing here keeps state.
#pragma once

namespace studio {

// dst = src.
void copy(float dst[3], const float src[3]);
// out = a - b and out = a + b; out may be a (each component is read first).
void sub(float out[3], const float a[3], const float b[3]);
void add(float out[3], const float a[3], const float b[3]);
// out = a x b in single precision; out must differ from both inputs.
void cross(float out[3], const float a[3], const float b[3]);
// v = (x, y, z).
void set(float v[3], float x, float y, float z);

// Divides the three floats of v in place by d (as float); d == 0 leaves v.
void scalDiv(float v[3], double d);

// Normalises v in place through scalDiv; a zero vector is left as it is.
void norm(float v[3]);

} // namespace studio
