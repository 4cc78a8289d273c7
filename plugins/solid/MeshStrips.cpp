#include "plugins/solid/MeshStrips.h"

#include <GL/gl.h>

namespace velmsolid {

namespace {

using StripIndices = GLushort[kMaxGrid - 1][2 * kMaxGrid];

// Strip i of any grid size is the start of the full grid's strip i.
struct Indices {
    StripIndices forward;
    StripIndices reversed;

    Indices()
    {
        for (int i = 0; i < kMaxGrid - 1; ++i)
            for (int j = 0; j < kMaxGrid; ++j) {
                const auto top = static_cast<GLushort>(i * kMaxGrid + j);
                const auto bottom = static_cast<GLushort>(top + kMaxGrid);
                forward[i][2 * j] = top;
                forward[i][2 * j + 1] = bottom;
                reversed[i][2 * j] = bottom;
                reversed[i][2 * j + 1] = top;
            }
    }
};

const Indices kIndices;

float positions[kMaxGrid * kMaxGrid][3];

} // namespace

MeshStrips::MeshStrips(const SpringMesh& m, const VertexColours* colours, bool texCoords)
{
    const int g = griddb;
    for (int i = 0; i < g; ++i)
        for (int j = 0; j < g; ++j) {
            float* p = positions[i * kMaxGrid + j];
            p[0] = static_cast<float>(i);
            p[1] = static_cast<float>(j);
            p[2] = m.positdb[i][j];
        }
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, positions);
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, 0, m.vertNormsdb);
    if (colours) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_FLOAT, 0, *colours);
    }
    if (texCoords) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, m.texCoordsdb);
    }
}

MeshStrips::~MeshStrips() { glPopClientAttrib(); }

void MeshStrips::draw(bool reversed) const
{
    const int g = griddb;
    const StripIndices& strips = reversed ? kIndices.reversed : kIndices.forward;
    for (int i = 0; i < g - 1; ++i)
        glDrawElements(GL_TRIANGLE_STRIP, 2 * g, GL_UNSIGNED_SHORT, strips[i]);
}

} // namespace velmsolid
