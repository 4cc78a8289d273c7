// The flat furniture that frames a BS mix surface: base plate and posts,
// edge strips, row posts, power and channel labels, row times and the
// frequency axis. One element kind per call, drawn at (XPA, YPA, ZPA) in the
// surface's coordinates and coloured from the colour map by its height; the
// model-view matrix is left as found and the material is setBSMaterialX after.
#pragma once

namespace studio {

void drawSQflat(int kind, int NuA, int textureMode, float XPA, float YPA, float ZPA, float PColor_valueA,
                float FColor_valueA, int BrainCH, int startFrequency);

} // namespace studio
