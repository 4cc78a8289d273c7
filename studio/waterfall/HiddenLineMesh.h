// The waterfall surfaces' hidden-line look (the fill colour under a white
// mesh of every triangle edge) drawn in one pass: a small program colours
// white the fragments within half a pixel of a mesh edge, the rest in the
// current colour. The edges come from the vertices' own grid coordinates
// (x = row, y = column; the strips' diagonals run where row + column is whole),
// so no line primitive is drawn: the software rasteriser's unfilled-polygon
// stage cost several times the fill. Hidden by construction, and a culled
// triangle takes its edges with it as in the two-pass look.
#pragma once

#include "studio/glkit/WaveMeshShading.h"

namespace studio {

// Makes the one-pass program current for a grid of rows x columns points,
// with the fill colour and polygon offset of the two-pass look; false
// (nothing changed) where the current context is not a Qt one or cannot
// build the program.
bool beginHiddenLineMesh(int rows, int columns);
// Back to fixed function, leaving the state as drawHiddenLinePasses does.
void endHiddenLineMesh();

// `strips` (the forward strips of a rows x columns grid) in the hidden-line
// look, in one pass where it can, else in drawHiddenLinePasses' two.
template <class Strips>
void drawHiddenLineMesh(int rows, int columns, Strips&& strips)
{
    if (!beginHiddenLineMesh(rows, columns)) {
        drawHiddenLinePasses(strips);
        return;
    }
    strips();
    endHiddenLineMesh();
}

} // namespace studio
