// One GL_TRIANGLE_STRIP per row pair of a height grid: strip i runs over the
// columns emitting (i, j) then (i + 1, j), or the pair reversed (opposite
// winding: with back faces culled the surface shows from below).
// vertex(i, row, j) emits what goes with the vertex of `row` in strip i.
#pragma once

#include <GL/gl.h>

namespace studio {

template <class Vertex>
void stripWalk(int strips, int columns, bool reversed, Vertex&& vertex)
{
    for (int i = 0; i < strips; ++i) {
        glBegin(GL_TRIANGLE_STRIP);
        for (int j = 0; j < columns; ++j) {
            vertex(i, reversed ? i + 1 : i, j);
            vertex(i, reversed ? i : i + 1, j);
        }
        glEnd();
    }
}

} // namespace studio
