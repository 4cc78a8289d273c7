// Material presets 1..12 of the GL scenes: ambient, diffuse, specular,
// shininess and emission of the front face; presets 5..8 add the glow (the
// ambient follows the current colour, additive blending). Any other number
// makes no GL call. The three editions behave and look the same.
#pragma once

namespace studio {

// The one preset routine behind the editions.
void applyMaterialPreset(int preset);
// The glow on its own.
void applyMaterialGlow();

// BS mix waterfall.
void setMaterial(int preset);
void refraction_Bb();
void cropMaterialinit();
// 3D waterfall.
void setMaterial2D(int preset);
void refraction_Bb2D();
void cropMaterialinit2D();
// The brain edition, which nothing calls.
void setMaterialBrain(int preset);
void refraction_Brain();
void cropMaterialinitBrain();

} // namespace studio
