/*
 * Draws a mesh as a height field, with the grid indexes as x and y and the height as z.
 * drawMeshMode recomputes the normals and then hands over to the function for the mode; the
 * shading comes separately from setDisplaydb, whose stored mode the drawing does not consult.
 * Smooth and textured drawing use the vertex arrays of MeshStrips, smooth drawing only when one
 * colour per vertex can stand for the whole material. The colour buffer is shared by all surfaces,
 * so drawing must stay on one thread.
 */
#include "plugins/solid/MeshDraw.h"

#include "plugins/solid/MeshStrips.h"
#include "studio/glkit/WaveMeshShading.h"

#include <GL/gl.h>

#include <algorithm>

namespace velmsolid {

namespace {

bool isImage(const MeshSurface& s) { return s.edition() == MeshSurface::Edition::Image; }

// MeshStrips hands OpenGL a pointer to this buffer, so it must not be refilled until the strips
// using it have been drawn.
VertexColours vertexColours;

// Fills vertexColours with what each vertex's colouring puts into effect: its
// material when lighting is on, else its colour. Under lighting one colour
// can only stand for both materials when the ambient matches the diffuse
// (alpha aside: the lit alpha is the diffuse's), and the colour must not be
// tracked into the material already; false otherwise.
template <typename Colouring>
bool fillVertexColours(Colouring colouring)
{
    if (glIsEnabled(GL_COLOR_MATERIAL))
        return false;
    const bool lit = glIsEnabled(GL_LIGHTING);
    const int g = griddb;
    for (int i = 0; i < g; ++i)
        for (int j = 0; j < g; ++j) {
            const VertexColour v = colouring(i, j);
            float* out = vertexColours[i * kMaxGrid + j];
            if (lit) {
                // A single differing vertex rejects the whole mesh. The buffer is then partly
                // filled, and the caller must not draw from it.
                for (int n = 0; n < 3; ++n)
                    if (v.ambient[n] != v.diffuse[n])
                        return false;
                std::copy(v.diffuse, v.diffuse + 4, out);
            } else {
                std::copy(v.colour, v.colour + 4, out);
            }
        }
    return true;
}

void setColour(const Rgba& c) { glColor4f(c.c[0], c.c[1], c.c[2], c.c[3]); }

// The image edition draws a mode's fixed colour, the solid one the port's.
void surfaceColour(const MeshSurface& s, const DrawColours& c, float r, float g, float b)
{
    if (isImage(s))
        glColor3f(r, g, b);
    else
        setColour(c.color);
}

void vertex(const SpringMesh& m, int i, int j)
{
    glVertex3f(static_cast<float>(i), static_cast<float>(j), m.positdb[i][j]);
}

// Triangle strips row by row; `body` emits whatever precedes each vertex.
template <typename Body>
void strips(const SpringMesh& m, bool reversed, Body body)
{
    const int g = griddb;
    for (int i = 0; i < g - 1; ++i) {
        glBegin(GL_TRIANGLE_STRIP);
        for (int j = 0; j < g; ++j) {
            // Swapping the rows also changes the diagonal that splits each cell: forward strips
            // cut from (i + 1, j) to (i, j + 1), reversed ones from (i, j) to (i + 1, j + 1).
            const int first = reversed ? i + 1 : i;
            const int second = reversed ? i : i + 1;
            // The body must run before the vertex, because glVertex takes the colour, material and
            // normal current at that moment.
            body(first, j);
            vertex(m, first, j);
            body(second, j);
            vertex(m, second, j);
        }
        glEnd();
    }
}

} // namespace

SmoothColouring smoothColouring(double colourMode)
{
    // A fractional mode keeps its fraction here and loses it when the draw casts the map to int:
    // 7.5 gives selector 1 and map 1.5, drawn with map 1, while 5.9 is still power colouring with
    // map 5.
    if (colourMode >= 6.0) {
        const float p = static_cast<float>(colourMode) - 6.0f;
        return {1, p, p};
    }
    const float p = static_cast<float>(colourMode);
    return {0, p, p};
}

void setDisplaydb(MeshSurface& surface, int mode)
{
    surface.displayModedb = mode;
    studio::setWaveMeshShading(mode);
    if (mode >= 2 && mode <= 4) {
        // Lighting without a light leaves only the dim ambient term, and the
        // host's context brings none: light 0 shines from the viewer.
        static const GLfloat fromViewer[4] = {0.0f, 0.0f, 1.0f, 0.0f};
        // OpenGL transforms a light position by the modelview matrix current at the call, so the
        // identity is loaded for it to hold relative to the viewer. The fourth component of 0
        // makes it a direction rather than a point. The matrix and the matrix mode are put back
        // for whoever draws next.
        GLint matrixMode = GL_MODELVIEW;
        glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glLightfv(GL_LIGHT0, GL_POSITION, fromViewer);
        glPopMatrix();
        glMatrixMode(static_cast<GLenum>(matrixMode));
        glEnable(GL_LIGHT0);
    }
}

unsigned texId1db = 0;
unsigned texId2db = 0;

// Both patches draw their surfaces on every frame the host renders, so a
// changed option shows with the next frame.
void setOtherdb(MeshSurface& surface, int option)
{
    switch (option) {
    case 1: surface.drawFaceNormsdb = surface.drawFaceNormsdb ? 0 : 1; break;
    case 2:
        surface.antialiasdb = surface.antialiasdb ? 0 : 1;
        studio::setWaveMeshAntialias(surface.antialiasdb != 0);
        break;
    case 3:
        surface.envMapddb = 1;
        glBindTexture(GL_TEXTURE_2D, texId2db);
        studio::setWaveMeshSphereMap(true);
        break;
    case 4:
        surface.envMapddb = 0;
        glBindTexture(GL_TEXTURE_2D, texId1db);
        studio::setWaveMeshSphereMap(false);
        break;
    default: break;
    }
}

void drawWireframedb(const MeshSurface& s, int mesh, const DrawColours& c)
{
    const SpringMesh& m = s.mesh(mesh);
    const int g = griddb;
    surfaceColour(s, c, 1.0f, 1.0f, 1.0f);
    // Rows first and columns second, so each grid edge is drawn exactly once.
    for (int i = 0; i < g; ++i) {
        glBegin(GL_LINE_STRIP);
        for (int j = 0; j < g; ++j)
            vertex(m, i, j);
        glEnd();
    }
    for (int j = 0; j < g; ++j) {
        glBegin(GL_LINE_STRIP);
        for (int i = 0; i < g; ++i)
            vertex(m, i, j);
        glEnd();
    }
}

void drawHiddenLinedb(const MeshSurface& s, int mesh, const DrawColours& c)
{
    const SpringMesh& m = s.mesh(mesh);
    auto nothing = [](int, int) {};
    // The offset covers only the filled pass, so the lines drawn over the same triangles do not
    // compete with it at equal depth. Its amount is whatever glPolygonOffset was last given.
    glEnable(GL_POLYGON_OFFSET_FILL);
    surfaceColour(s, c, 0.8f, 0.2f, 0.8f);
    strips(m, false, nothing);
    glDisable(GL_POLYGON_OFFSET_FILL);
    // The solid edition has no second colour: its lines keep the port colour of the fill.
    if (isImage(s))
        glColor3f(1.0f, 1.0f, 1.0f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    strips(m, false, nothing);
    // The polygon mode is context state; left on lines, it would turn the next filled surface into
    // a wireframe.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

void drawFlatShadeddb(const MeshSurface& s, int mesh, const DrawColours& c)
{
    const SpringMesh& m = s.mesh(mesh);
    glEnable(GL_POLYGON_OFFSET_FILL);
    surfaceColour(s, c, 0.8f, 0.2f, 0.8f);
    const int g = griddb;
    for (int i = 0; i < g - 1; ++i) {
        glBegin(GL_TRIANGLE_STRIP);
        for (int j = 0; j < g; ++j) {
            // Under flat shading a triangle takes its last vertex's normal.
            if (j > 0)
                glNormal3fv(m.faceNormsdb[0][i][j - 1]);
            vertex(m, i, j);
            if (j > 0)
                glNormal3fv(m.faceNormsdb[1][i][j - 1]);
            vertex(m, i + 1, j);
        }
        glEnd();
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
}

void drawSmoothShadeddb(const MeshSurface& s, int mesh, int tmx, float pColor, float fColor,
                        const DrawColours& c)
{
    const SpringMesh& m = s.mesh(mesh);
    // Without a port colour, map 0 takes its vertex colour from the table like the other maps.
    const Rgba* power = isImage(s) ? nullptr : &c.powerColor1;
    const Rgba* freq = isImage(s) ? nullptr : &c.frequencyColor1;
    auto colouring = [&](int i, int j) {
        const double h = m.positdb[i][j];
        // A height of 1.5 becomes level 65, which powerColouring reads as entry 66; height -5 is
        // level 0, and lower heights are clamped.
        if (tmx == 0)
            return powerColouring(static_cast<int>(h * 10.0 + 50.0), static_cast<int>(pColor), power);
        // Here the column sets the level and the height lowers the amplitude: column 10 at height
        // 2.5 gives level 80 and amplitude 75. Heights of zero and below all end at amplitude 100.
        return frequencyColouring(8 * j, 100 - static_cast<int>(h * 10.0), static_cast<int>(fColor),
                                  freq);
    };
    const int g = griddb;
    // The grid needs two rows because the state set after the arrays is taken from row g - 2.
    if ((tmx == 0 || tmx == 1) && g > 1 && fillVertexColours(colouring)) {
        const bool lit = glIsEnabled(GL_LIGHTING);
        if (lit) {
            // The pushed lighting state includes both the materials and the colour tracking, so
            // one pop undoes everything the tracking writes. The tracked faces and parameters are
            // chosen before enabling, because enabling copies the current colour into them at
            // once.
            glPushAttrib(GL_LIGHTING_BIT);
            glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
            glEnable(GL_COLOR_MATERIAL);
        }
        {
            const MeshStrips arrays(m, &vertexColours, false);
            if (!arrays.reversedHidesForward())
                arrays.draw(false);
            arrays.draw(true);
        }
        if (lit)
            glPopAttrib();
        // The colour, material and normal the last vertex leaves behind.
        applyVertexColour(colouring(g - 2, g - 1));
        glNormal3fv(m.vertNormsdb[g - 2][g - 1]);
        return;
    }
    // Vertex by vertex for what the arrays cannot carry: an ambient that differs from the diffuse,
    // or colour tracking already on. A selector other than 0 or 1 also comes here and sets normals
    // only.
    auto body = [&](int i, int j) {
        if (tmx == 0 || tmx == 1)
            applyVertexColour(colouring(i, j));
        glNormal3fv(m.vertNormsdb[i][j]);
    };
    strips(m, false, body);
    strips(m, true, body);
}

void drawTextureddb(const MeshSurface& s, int mesh, const DrawColours& c)
{
    const SpringMesh& m = s.mesh(mesh);
    const int g = griddb;
    surfaceColour(s, c, 1.0f, 1.0f, 1.0f);
    // Below two rows there is no strip to draw, and the code at the end would index row g - 2
    // outside the mesh.
    if (g < 2)
        return;
    {
        const MeshStrips arrays(m, nullptr, true);
        glEnable(GL_TEXTURE_2D);
        if (!arrays.reversedHidesForward())
            arrays.draw(false);
        glDisable(GL_TEXTURE_2D);
        if (isImage(s))
            glColor3f(1.0f, 1.0f, 1.0f);
        glEnable(GL_TEXTURE_2D);
        arrays.draw(true);
        glDisable(GL_TEXTURE_2D);
    }
    // The normal and texture coordinate the last vertex leaves behind.
    glNormal3fv(m.vertNormsdb[g - 2][g - 1]);
    glTexCoord2fv(m.texCoordsdb[g - 2][g - 1]);
}

void drawMeshMode(MeshSurface& s, int mesh, int mode, double colourMode, const DrawColours& c)
{
    SpringMesh& m = s.mesh(mesh);
    // The normals are written into the mesh, so the surface cannot be const here. They are
    // refreshed for every mode, even those that draw without them.
    getFaceNormsdb(m);
    getVertNormsdb(m);
    switch (mode) {
    case 0:
        drawWireframedb(s, mesh, c);
        break;
    case 1:
        drawHiddenLinedb(s, mesh, c);
        break;
    case 2:
        drawFlatShadeddb(s, mesh, c);
        break;
    case 3: {
        const SmoothColouring sc = smoothColouring(colourMode);
        drawSmoothShadeddb(s, mesh, sc.selector, sc.pColor, sc.fColor, c);
        break;
    }
    case 4:
        drawTextureddb(s, mesh, c);
        break;
    default:
        break;
    }
}

} // namespace velmsolid
