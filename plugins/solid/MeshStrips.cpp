/*
 * Draws the mesh's strips with indexed vertex arrays. Constructing a MeshStrips copies the
 * positions into a shared buffer and points OpenGL at the arrays, draw picks one of two index
 * orders built once at load, and destruction restores the client state. reversedHidesForward
 * projects the same positions, so its answer holds only for the matrices and state current at that
 * call. Since the buffers are shared, a second object must not be constructed while the first is
 * still drawing.
 */
#include "plugins/solid/MeshStrips.h"

#include <GL/gl.h>

#include <cmath>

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
                // Rows are always kMaxGrid apart, also for a smaller griddb, to match the layout
                // of the positions and colours. The largest index, kMaxGrid * kMaxGrid - 1, has to
                // fit in a GLushort, which allows a kMaxGrid of up to 256.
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
double windowPositions[kMaxGrid * kMaxGrid][2];

// How far a cell's corner must stand off the line of the other two, in
// pixels, for the cell to count as convex: far beyond the rasteriser's
// sub-pixel snapping.
constexpr double kConvexMargin = 1.0 / 16.0;

// Whether c stands clear of the line a -> b, at least kConvexMargin to the
// side `left` names.
bool clearSide(const double* a, const double* b, const double* c, bool left)
{
    const double ex = b[0] - a[0], ey = b[1] - a[1];
    const double cross = ex * (c[1] - a[1]) - ey * (c[0] - a[0]); // distance x length
    // Comparing squares avoids a square root. With an edge 10 pixels long and c 0.05 pixels off
    // it, cross is 0.5 and its square 0.25, below the required 100 / 256 = 0.39, so the corner is
    // refused.
    return (cross > 0.0) == left && cross * cross >= kConvexMargin * kConvexMargin * (ex * ex + ey * ey);
}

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
    // Saves the caller's array set-up before anything is changed; the destructor's pop must match
    // it, which is why the class cannot be copied.
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    // With client arrays OpenGL keeps the pointer and reads the data only when drawing, so the
    // mesh and the colours must outlive this object.
    glVertexPointer(3, GL_FLOAT, 0, positions);
    glEnableClientState(GL_NORMAL_ARRAY);
    // A stride of 0 means tightly packed, so the normals need rows of kMaxGrid entries for the
    // shared indices to fit.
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

// A false answer costs only the extra forward pass, so every doubtful case returns false.
bool MeshStrips::reversedHidesForward() const
{
    static const GLenum kOff[] = {GL_DEPTH_TEST, GL_STENCIL_TEST, GL_ALPHA_TEST, GL_BLEND, GL_CULL_FACE,
                                  GL_COLOR_LOGIC_OP, GL_POLYGON_STIPPLE, GL_POLYGON_SMOOTH, GL_CLIP_PLANE0,
                                  GL_CLIP_PLANE1, GL_CLIP_PLANE2, GL_CLIP_PLANE3, GL_CLIP_PLANE4, GL_CLIP_PLANE5};
    for (GLenum cap : kOff)
        if (glIsEnabled(cap))
            return false;
    GLint polygonMode[2] = {0, 0};
    glGetIntegerv(GL_POLYGON_MODE, polygonMode);
    if (polygonMode[0] != GL_FILL || polygonMode[1] != GL_FILL)
        return false;
    GLdouble modelview[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    double m[16]; // projection x modelview, column-major
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += projection[k * 4 + r] * modelview[c * 4 + k];
            m[c * 4 + r] = sum;
        }
    const int g = griddb;
    for (int i = 0; i < g; ++i)
        for (int j = 0; j < g; ++j) {
            const float* p = positions[i * kMaxGrid + j];
            double clip[4];
            for (int r = 0; r < 4; ++r)
                clip[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
            const double w = clip[3];
            // Points exactly on a clip plane count as outside. The negated comparison also turns
            // away a w that is NaN.
            if (!(w > 0.0) || std::abs(clip[0]) >= w || std::abs(clip[1]) >= w || std::abs(clip[2]) >= w)
                return false;
            double* out = windowPositions[i * kMaxGrid + j];
            // Maps -1..1 onto the viewport: with origin 0 and width 800, a ratio of 0.5 lands at
            // pixel 600.
            out[0] = viewport[0] + (clip[0] / w + 1.0) * 0.5 * viewport[2];
            out[1] = viewport[1] + (clip[1] / w + 1.0) * 0.5 * viewport[3];
        }
    for (int i = 0; i < g - 1; ++i)
        for (int j = 0; j < g - 1; ++j) {
            // The cell's corners in order around it.
            const double* corner[4] = {windowPositions[i * kMaxGrid + j], windowPositions[(i + 1) * kMaxGrid + j],
                                       windowPositions[(i + 1) * kMaxGrid + j + 1],
                                       windowPositions[i * kMaxGrid + j + 1]};
            // Convex: every corner on the same side of the edge before it.
            const double e0x = corner[1][0] - corner[0][0], e0y = corner[1][1] - corner[0][1];
            // The first three corners decide which way round the cell runs on the screen, and all
            // four edges must then agree, so a mesh seen mirrored or from behind can pass too.
            const bool left = e0x * (corner[2][1] - corner[0][1]) - e0y * (corner[2][0] - corner[0][0]) > 0.0;
            for (int k = 0; k < 4; ++k)
                if (!clearSide(corner[k], corner[(k + 1) % 4], corner[(k + 2) % 4], left))
                    return false;
        }
    return true;
}

void MeshStrips::draw(bool reversed) const
{
    const int g = griddb;
    const StripIndices& strips = reversed ? kIndices.reversed : kIndices.forward;
    // A strip has two indices per column: griddb 4 draws 3 strips of 8. griddb is read afresh
    // here, so it must not grow after construction, or positions never filled for this mesh would
    // be drawn.
    for (int i = 0; i < g - 1; ++i)
        glDrawElements(GL_TRIANGLE_STRIP, 2 * g, GL_UNSIGNED_SHORT, strips[i]);
}

} // namespace velmsolid
