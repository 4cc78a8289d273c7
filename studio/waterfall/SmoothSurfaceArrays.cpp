#define GL_GLEXT_PROTOTYPES 1
#include "studio/waterfall/SmoothSurfaceArrays.h"

#include <GL/gl.h>

namespace studio {

SmoothSurfaceArrays& SmoothSurfaceArrays::shared()
{
    static SmoothSurfaceArrays* arrays = new SmoothSurfaceArrays(); // lives for the process
    return *arrays;
}

SmoothSurfaceArrays::SmoothSurfaceArrays()
{
    for (int r = 0; r < kMeshSide - 1; ++r)
        for (int j = 0; j < kMeshSide; ++j) {
            const auto low = static_cast<unsigned short>(r * kMeshSide + j);
            const auto high = static_cast<unsigned short>(low + kMeshSide);
            strips_[0][r][2 * j] = low;
            strips_[0][r][2 * j + 1] = high;
            strips_[1][r][2 * j] = high;
            strips_[1][r][2 * j + 1] = low;
        }
}

void SmoothSurfaceArrays::drawStrips(const MeshVertexNormals& normals, bool colours, bool reversed, int first,
                                     int last, int columns) const
{
    const int n = last - first;
    if (n <= 0 || columns <= 0)
        return;
    GLsizei counts[kMeshSide - 1];
    const void* starts[kMeshSide - 1];
    for (int k = 0; k < n; ++k) {
        counts[k] = 2 * columns;
        starts[k] = strips_[reversed ? 1 : 0][first + k];
    }

    // Client arrays: no buffer object may be bound while they are read.
    GLint arrayBuffer = 0, elementBuffer = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
    if (arrayBuffer != 0)
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (elementBuffer != 0)
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, position);
    glNormalPointer(GL_FLOAT, 0, normals);

    // The colours go to the front ambient and diffuse through the colour
    // material; its setting, the current colour (undefined after a colour
    // array) and those two parameters come back after.
    GLint face = GL_FRONT_AND_BACK, parameter = GL_AMBIENT_AND_DIFFUSE;
    GLfloat current[4], ambient[4], diffuse[4];
    if (colours) {
        glGetIntegerv(GL_COLOR_MATERIAL_FACE, &face);
        glGetIntegerv(GL_COLOR_MATERIAL_PARAMETER, &parameter);
        glGetFloatv(GL_CURRENT_COLOR, current);
        glGetMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
        glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
        glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
        glEnable(GL_COLOR_MATERIAL);
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_FLOAT, 0, colour);
    }

    glMultiDrawElements(GL_TRIANGLE_STRIP, counts, GL_UNSIGNED_SHORT, starts, n);

    glPopClientAttrib();
    if (colours) {
        glDisable(GL_COLOR_MATERIAL);
        glColor4fv(current);
        glColorMaterial(static_cast<GLenum>(face), static_cast<GLenum>(parameter));
        glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
        glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    }
    if (arrayBuffer != 0)
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
    if (elementBuffer != 0)
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(elementBuffer));
}

} // namespace studio
