// Freeglut solids and bitmap glyphs recorded once per GL context into display
// lists and replayed. Each list holds exactly what freeglut draws for that
// size (its own vertices, normals and winding), so the picture is the same as
// calling freeglut every time, without rebuilding and re-sending the geometry
// for every one of the scene's many small cubes.
#pragma once

namespace studio {

// glutSolidCube(size), from the current context's list for that size.
void solidCube(double size);
// glutSolidTorus(inner, outer, sides, rings), likewise.
void solidTorus(double inner, double outer, int sides, int rings);
// glutBitmapCharacter for each character of text: short texts from the
// current context's glyph lists of that font, long ones straight from
// freeglut; a lone space only moves the raster position.
void bitmapText(void* font, const char* text);

} // namespace studio
