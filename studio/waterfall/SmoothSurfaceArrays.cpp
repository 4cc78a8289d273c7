#include "studio/waterfall/SmoothSurfaceArrays.h"

#include <GL/gl.h>

#include <bit>
#include <cstdio>
#include <cstring>

namespace studio {

namespace {

// The provoking-vertex convention, which decides the corner order the driver
// gives the odd triangles of a strip; false when the context cannot say.
bool provokingVertex(bool& first)
{
    int major = 0, minor = 0;
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!version || std::sscanf(version, "%d.%d", &major, &minor) != 2 || major * 10 + minor < 32)
        return false;
    GLint convention = GL_LAST_VERTEX_CONVENTION;
    glGetIntegerv(GL_PROVOKING_VERTEX, &convention);
    first = convention == GL_FIRST_VERTEX_CONVENTION;
    return true;
}

// One added to each of a triangle's three packed indices; the packing is
// written out as indices in memory order.
constexpr std::uint64_t kEachCorner = 1 | 1ull << 16 | 1ull << 32;
static_assert(std::endian::native == std::endian::little);

} // namespace

SmoothSurfaceArrays& SmoothSurfaceArrays::shared()
{
    static SmoothSurfaceArrays* arrays = new SmoothSurfaceArrays(); // lives for the process
    return *arrays;
}

SmoothSurfaceArrays::SmoothSurfaceArrays()
{
    for (int convention = 0; convention < 2; ++convention)
        for (int reversed = 0; reversed < 2; ++reversed)
            for (int t = 0; t + 2 < 2 * kMeshSide; ++t) {
                // Strip 0 split as the driver splits it: odd triangles swap
                // two corners to keep the winding, which two depends on the
                // provoking-vertex convention (1: first vertex).
                const auto point = [reversed](int k) {
                    return static_cast<std::uint64_t>(k / 2 + ((k % 2 == 1) != (reversed == 1) ? kMeshSide : 0));
                };
                const bool odd = (t & 1) != 0, firstVertex = convention == 1;
                const std::uint64_t a = odd && !firstVertex ? point(t + 1) : point(t);
                const std::uint64_t b = !odd ? point(t + 1) : firstVertex ? point(t + 2) : point(t);
                const std::uint64_t c = odd && firstVertex ? point(t + 1) : point(t + 2);
                corners_[convention][reversed][t] = a | b << 16 | c << 32;
            }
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

void SmoothSurfaceArrays::readView()
{
    culling_ = culled_.readState() && provokingVertex(firstVertexFirst_);
    if (culling_)
        culled_.project(position);
}

int SmoothSurfaceArrays::keptTriangles(bool reversed, int first, int last, int columns, int* counts,
                                       const void** starts)
{
    int draws = 0, n = 0;
    bool joinable = false; // the last draw holds inside strips only
    const std::uint64_t* corners = corners_[firstVertexFirst_ ? 1 : 0][reversed ? 1 : 0];
    for (int r = first; r < last; ++r) {
        const CulledTriangles::StripFlags culled = culled_.culledInStrip(reversed ? r + 1 : r, reversed ? r : r + 1);
        // Strip r's points are strip 0's moved on by r rows, in each corner.
        const std::uint64_t along = static_cast<std::uint64_t>(r * kMeshSide) * kEachCorner;
        const int start = n;
        for (int t = 0; t + 2 < 2 * columns; ++t) {
            // Four indices written, three kept: the fourth is the next
            // triangle's first (or the spare).
            const std::uint64_t triangle = corners[t] + along;
            std::memcpy(triangles_ + n, &triangle, sizeof triangle);
            n += culled[static_cast<size_t>(t)] ? 0 : 3;
        }
        // The driver decides per draw (per batch of vertices) whether it runs
        // its clipping pipeline, which also culls by its own arithmetic: a
        // strip with a point it may clip goes alone, as the strips went. The
        // others join one draw, which nothing in it makes the driver clip;
        // their vertices are then shaded once instead of once per strip.
        if (n > start) {
            const bool inside = culled_.rowsInside(r, r + 1, columns);
            if (inside && joinable) {
                counts[draws - 1] += n - start;
            } else {
                counts[draws] = n - start;
                starts[draws++] = triangles_ + start;
            }
            joinable = inside;
        }
    }
    return draws;
}

void SmoothSurfaceArrays::drawStrips(const MeshVertexNormals& normals, bool colours, bool reversed, int first,
                                     int last, int columns)
{
    if (last <= first || columns <= 0)
        return;
    GLsizei counts[kMeshSide - 1];
    const void* starts[kMeshSide - 1];
    int draws = 0;
    if (culling_) {
        draws = keptTriangles(reversed, first, last, columns, counts, starts);
    } else {
        for (int r = first; r < last; ++r) {
            counts[draws] = 2 * columns;
            starts[draws++] = strips_[reversed ? 1 : 0][r];
        }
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

    if (draws > 0)
        glMultiDrawElements(culling_ ? GL_TRIANGLES : GL_TRIANGLE_STRIP, counts, GL_UNSIGNED_SHORT, starts, draws);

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
