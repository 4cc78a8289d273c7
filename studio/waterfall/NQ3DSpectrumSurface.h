// The surface dispatch of the BS mix scene: one call draws one waterfall
// surface with everything that belongs to it (history surface, switch surface
// and its peak marks, the decorations its source's toggles switch on, the
// flash state, switch boxes and spectral peak marks), leaves the model-view
// matrix as found and ends on material setBSMaterialX.
#pragma once

namespace studio {

// Data source (0..9) that surface s stands for in the display given by
// shapeC and towBrain. The flat planes 20 and 21 take the sources of
// surfaces 0 and 1, so every table index stays in range.
int surfaceSource(int s, int towBrain, int shapeC);

// Colour ramp of the marks: textureMode 0 PColor + 1, 1 FColor + 1 (above 5
// back to 1), other modes 0.
int markRamp(int textureMode, int PColor, int FColor);

void drawSQ(int s, int drawS, int displayUnn, int textureMode, int towBrain, int shapeC, int PColor, int FColor,
            int drawM, int startFrequency);

} // namespace studio
