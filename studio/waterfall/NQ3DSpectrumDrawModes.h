// The five draw modes of the BS mix surfaces: smooth shaded (coloured per
// vertex through the X colour map), wireframe, flat shaded, hidden line and
// textured. Surface numbers: 0..9 the display grids, 10..19 the brain-switch
// surfaces, 20..27 flat maps (smooth mode only) coloured from display grid
// s - 20, 30 the smooth mode's empty preparation strip. Heights are read from
// a snapshot taken under NQ3DSpectrum::surfacesMutex(); normals and texture
// coordinates from NQ3DSpectrumMesh::shared(), which the surface dispatch
// fills for the same surface just before. A negative number draws nothing.
#pragma once

namespace studio {

void drawSmoothShaded(int s, int textureMode, int towBrain, int shapeC, float PColor, float FColor);
void drawWireframe(int s);
void drawFlatShaded(int s);
void drawHiddenLine(int s);
void drawTextured(int s);

// Blend-table percentage of the smooth mode's textureMode 1 for height H.
int smoothShadedPercent(int s, int towBrain, int shapeC, float H);

} // namespace studio
