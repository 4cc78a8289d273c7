/*
 * Steps one square mesh of heights and draws it as the four walls of a square tunnel with
 * fixed-function OpenGL. mainNewaved must run first in a current GL context; after that wavedn
 * moves the heights while wavingd is set, and displayUndn rebuilds the normals and draws the same
 * mesh once per wall. The mesh arrays belong to the single instance, but grid size, time step,
 * aspect ratio and image choice are globals, so a change to one of them shows up in the next step
 * or frame.
 */
#include "studio/graphs/NQnewave.h"
#include "studio/glkit/WaveMeshShading.h"

#include "studio/glkit/ColourMapEditions.h"
#include "studio/glkit/ShadowApp.h"
#include "studio/glkit/WaveMesh.h"

#include <GL/gl.h>
#include <GL/glu.h>

namespace studio {

int gridd = 17;
float dtd = 0.004f;
float aspectd = 1.25f;
float zNeard = 1.0f, zFard = 1000.0f;
float lightPositiond[4] = {0.0f, 0.0f, 1.0f, 1.0f};
int imagePositionN = 0;
int ImageNXZ = 0;

NQnewave& NQnewave::sharedNQnewave()
{
    static NQnewave* mesh = new NQnewave;
    return *mesh;
}

void NQnewave::mainNewaved()
{
    AppInit();
    initWaveMeshScene();
    // Tracking chosen before it is switched on: enabling it under the default
    // (ambient and diffuse) would copy the current colour into the ambient too.
    glColorMaterial(GL_FRONT, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glLightfv(GL_LIGHT0, GL_POSITION, lightPositiond);
    glEnable(GL_LIGHT0);
    reInitColorXZN();
    // At start this shrinks the grid from 17 to 15, which already resets the mesh; resetdn(1)
    // below then lays out shape 1 at the final size.
    setdSized(0);
    setSpeeddn(2);
    setDisplayd(4);
    resetdn(1);
}

void NQnewave::setdSized(int s)
{
    static constexpr int kSizes[4] = {15, 31, 42, 63};
    if (s >= 0 && s < 4) {
        const int old = gridd;
        gridd = kSizes[s];
        // Only a smaller grid lays the mesh out again and stops it: 63 to 31 resets, while 15 to
        // 31 keeps the current heights and motion.
        if (gridd < old)
            resetdn(resetdnModed);
    }
    // Texture coordinates depend on gridd and are not rebuilt while drawing, so they must follow
    // each size change here.
    getTexCoordsd();
}

void NQnewave::setSpeeddn(int s)
{
    static constexpr float kSteps[3] = {0.001f, 0.004f, 0.008f};
    if (s >= 0 && s < 3)
        dtd = kSteps[s];
}

void NQnewave::resetdn(int shape)
{
    if (wavingd)
        stopdn();
    // Shape 0 keeps the last non-zero shape, so a caller can restart the current one without
    // knowing it. The mesh is left stopped; godn has to follow if it should move.
    if (shape != 0)
        resetdnModed = shape;
    waveMeshReset(positd, forced, velocd, gridd, resetdnModed, ShapeDivision::Integer);
}

void NQnewave::reversed()
{
    waveMeshReverse(velocd, gridd);
    // A stopped mesh starts moving, so reversing also works as a start.
    if (!wavingd)
        godn();
}

void NQnewave::wavedn()
{
    if (wavingd)
        waveMeshStep(positd, forced, velocd, gridd, dtd);
}

void NQnewave::setDisplayd(int mode)
{
    // The mode sets the shading only and is not stored; drawWall picks the draw routine from its
    // own displayUnn argument.
    setWaveMeshShading(mode);
}

void NQnewave::setOtherd(int option)
{
    if (option == 1)
        drawFaceNormsd = !drawFaceNormsd;
}

void NQnewave::getTexCoordsd() { meshTexCoords(gridd, texCoordsd); }
// The vertex normals and the normal segments are both built from faceNormsd, so this has to run
// before either of them whenever the heights or the size change.
void NQnewave::getFaceNormsd() { meshFaceNormals(positd, gridd, faceNormsd); }
void NQnewave::getVertNormsd() { meshVertexNormals(faceNormsd, gridd, vertNormsd); }
void NQnewave::getFaceNormSegsd() { meshFaceNormalSegments(positd, faceNormsd, gridd, faceNormSegsd); }

void NQnewave::drawWireframed() const
{
    const int g = gridd;
    glColor3f(1.0f, 1.0f, 1.0f);
    // One line strip for each i, then one for each j, so the two sets cross at the mesh points.
    for (int i = 0; i < g; ++i) {
        glBegin(GL_LINE_STRIP);
        for (int j = 0; j < g; ++j)
            glVertex3f(static_cast<float>(i), static_cast<float>(j), positd[i][j]);
        glEnd();
    }
    for (int j = 0; j < g; ++j) {
        glBegin(GL_LINE_STRIP);
        for (int i = 0; i < g; ++i)
            glVertex3f(static_cast<float>(i), static_cast<float>(j), positd[i][j]);
        glEnd();
    }
}

namespace {

// The row strips of mode 1 and 2; `normals` adds the face normals of mode 2.
void rowStrips(const NQnewave& m, bool normals)
{
    const int g = gridd;
    // Each strip covers the cells between rows i and i + 1. With g = 15 there are 14 strips of 28
    // triangles, two per cell.
    for (int i = 0; i < g - 1; ++i) {
        const float fi = static_cast<float>(i);
        glBegin(GL_TRIANGLE_STRIP);
        glVertex3f(fi, 0.0f, m.positd[i][0]);
        glVertex3f(fi + 1, 0.0f, m.positd[i + 1][0]);
        for (int j = 1; j < g; ++j) {
            const float fj = static_cast<float>(j);
            // Flat shading takes a triangle's colour from its last vertex, so each normal is set
            // just before the vertex that completes its triangle. Moving it would light the
            // neighbouring triangle with it.
            if (normals)
                glNormal3fv(m.faceNormsd[0][i][j - 1]);
            glVertex3f(fi, fj, m.positd[i][j]);
            if (normals)
                glNormal3fv(m.faceNormsd[1][i][j - 1]);
            glVertex3f(fi + 1, fj, m.positd[i + 1][j]);
        }
        glEnd();
    }
}

// Vertex colour of the smooth mode by texture mode 0 (ramp) or 1 (blend).
void vertexColour(int textureMode, float h, int j, float PColor, float FColor)
{
    // Height 0 gives ramp index 50 and height 2 gives 70. In the blend, j = 5 with height 2 gives
    // 40 and 80. Other texture modes leave the current colour as it is.
    if (textureMode == 0)
        sirel_CtextureNXN(static_cast<int>(10 * h + 50), static_cast<int>(PColor));
    else if (textureMode == 1)
        sirel_CBtextureNXN(8 * j, 100 - static_cast<int>(10 * h), static_cast<int>(FColor));
}

// The two passes of modes 3 and 4: each row (i, j) then (i + 1, j), then the
// same rows with each pair reversed, so both sides of a wall show.
template <class Vertex>
void twoPasses(int g, Vertex&& vertex, bool textured)
{
    for (int pass = 0; pass < 2; ++pass) {
        if (textured) {
            glColor3f(1.0f, 1.0f, 1.0f);
            glEnable(GL_TEXTURE_2D);
        }
        for (int i = 0; i < g - 1; ++i) {
            glBegin(GL_TRIANGLE_STRIP);
            for (int j = 0; j < g; ++j) {
                if (pass == 0) {
                    vertex(i, j);
                    vertex(i + 1, j);
                } else {
                    // Swapping the pair reverses the winding of the triangles, so face culling
                    // keeps the side that the first pass dropped.
                    vertex(i + 1, j);
                    vertex(i, j);
                }
            }
            glEnd();
        }
        // Switched off again so that the face normals and the untextured modes draw without the
        // image.
        if (textured)
            glDisable(GL_TEXTURE_2D);
    }
}

} // namespace

void NQnewave::drawHiddenLined() const
{
    drawHiddenLinePasses([this] { rowStrips(*this, false); });
}

void NQnewave::drawFlatShadedd() const
{
    glEnable(GL_POLYGON_OFFSET_FILL);
    glColor3f(0.8f, 0.2f, 0.8f);
    rowStrips(*this, true);
    glDisable(GL_POLYGON_OFFSET_FILL);
}

void NQnewave::drawSmoothShadedd(int textureMode, float PColor, float FColor) const
{
    twoPasses(
        gridd,
        [&](int i, int j) {
            glNormal3fv(vertNormsd[i][j]);
            vertexColour(textureMode, positd[i][j], j, PColor, FColor);
            glVertex3f(static_cast<float>(i), static_cast<float>(j), positd[i][j]);
        },
        false);
}

void NQnewave::drawTexturedd() const
{
    twoPasses(
        gridd,
        [&](int i, int j) {
            glNormal3fv(vertNormsd[i][j]);
            glTexCoord2fv(texCoordsd[i][j]);
            glVertex3f(static_cast<float>(i), static_cast<float>(j), positd[i][j]);
        },
        true);
}

void NQnewave::drawFaceNormalsd() const
{
    const int g = gridd;
    glColor3f(1.0f, 1.0f, 1.0f);
    glBegin(GL_LINES);
    // Two triangles per cell, one line each: with g = 15 that makes 14 * 14 * 2 = 392 lines. The
    // segments must be rebuilt by getFaceNormSegsd first, as drawWall does.
    for (int i = 0; i < g - 1; ++i)
        for (int j = 0; j < g - 1; ++j)
            for (int t = 0; t < 2; ++t) {
                glVertex3fv(faceNormSegsd[t][0][i][j]);
                glVertex3fv(faceNormSegsd[t][1][i][j]);
            }
    glEnd();
}

void myReshapeXdn(int width, int height)
{
    // Only stored here; displayUndn applies it when it builds the next frame's projection.
    aspectd = static_cast<float>(width) / static_cast<float>(height);
    glViewport(0, 0, width, height);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

namespace {

// Renders image sprite `index` when it holds one: an empty slot (or an index
// outside the table) leaves the walls untextured and ImageNXZ as it was.
void renderImage(int index)
{
    GLSprite* sprite = index >= 0 && index < ShadowApp::kSlots ? shadow_app.sprite(index) : nullptr;
    if (!sprite || !sprite->buffer) {
        glBindTexture(GL_TEXTURE_2D, 0);
        return;
    }
    // setRender runs only when the index changes. For the same image the texture is just bound
    // again, and only once its buffer reports it ready.
    if (index != ImageNXZ) {
        setRender(index);
        ImageNXZ = index;
    } else if (sprite->buffer->textureReady) {
        glBindTexture(GL_TEXTURE_2D, sprite->buffer->textureName);
    }
}

} // namespace

void NQnewave::drawWall(int displayUnn, int texture, float PColor, float FColor)
{
    // Rebuilt from the current heights, so a wavedn step between frames needs no further call. The
    // draw routines are const and only read these arrays.
    getFaceNormsd();
    getVertNormsd();
    switch (displayUnn) {
    case 0: drawWireframed(); break;
    case 1: drawHiddenLined(); break;
    case 2: drawFlatShadedd(); break;
    case 3: drawSmoothShadedd(texture, PColor, FColor); break;
    case 4: drawTexturedd(); break;
    default: break;
    }
    if (drawFaceNormsd) {
        getFaceNormSegsd();
        drawFaceNormalsd();
    }
}

// The mouse anchor (DX, DY), the switch display flag (drawS) and the
// run-by-brain-switch flag do not change the frame.
int NQnewave::displayUndn(float sphi, float sthet, float Xposi, float Yposi, float sdept, int, int, int,
                          int displayUnn, int texture, int RunTexture, int, int Env, int EnvMode, int ImageNX,
                          int maxImageNX, float PColor, float FColor, float Color_Map, float Dynamic_Texture)
{
    const int g = gridd;
    // No images count as one, so the index never goes below 0.
    const int count = maxImageNX < 1 ? 1 : maxImageNX;
    const bool images = texture == 2 || texture == 3;

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(64.0, aspectd, zNeard, zFard);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // This size alone starts 22 units further back, on top of the sdept offset below.
    if (g == 31)
        glTranslatef(0.0f, 0.0f, -22.0f);
    glTranslatef(Xposi, 0.0f, 0.0f);
    glTranslatef(0.0f, Yposi, 0.0f);

    // Cycles through six values: from 0 up to 5, then back to 0.
    auto nextColour = [](float& c) {
        c += 1.0f;
        if (c > 5.0f)
            c = 0.0f;
    };
    // With three images the index runs 0, 1, 2, 0. ImageNX is a copy, so the return value is how
    // the caller learns where it ended.
    auto nextImage = [&] {
        if (++ImageNX > count - 1)
            ImageNX = 0;
    };
    if (RunTexture) {
        if (images)
            nextImage();
        else if (texture == 0)
            nextColour(PColor);
        else if (texture == 1)
            nextColour(FColor);
    } else if (images) {
        // The fraction is dropped and the result held to the last image: with 4 images, 2.7 picks
        // index 2 and 4.0 picks index 3.
        ImageNX = static_cast<int>(texture == 2 ? Color_Map : Dynamic_Texture);
        if (ImageNX > count - 1)
            ImageNX = count - 1;
    }
    if (images)
        renderImage(ImageNX);

    // OpenGL applies these to the mesh in reverse order: the shifts by h come first, then the half
    // turn, the view angles and the distance. Reordering them would make the tunnel turn about a
    // point off its axis.
    glTranslatef(0.0f, 0.0f, -sdept);
    glRotatef(-sthet, 1.0f, 0.0f, 0.0f);
    glRotatef(sphi, 0.0f, 0.0f, 1.0f);
    glRotatef(180.0f, 0.0f, 1.0f, 0.0f);
    // Half the mesh width, in whole cells: g = 15 gives 7, the middle of 0 to 14. The shift along
    // z by the same amount sets the wall that far from the tunnel's axis.
    const int h = (g + 1) / 2 - 1;
    glTranslatef(static_cast<float>(-h), static_cast<float>(-h), 0.0f);
    glTranslatef(0.0f, 0.0f, static_cast<float>(-h));

    for (int wall = 0; wall < 4; ++wall) {
        // The step comes before the first wall too: starting from index 0 with five images, the
        // walls show 1, 2, 3 and 4.
        if (imagePositionN != 0) {
            if (images) {
                nextImage();
                renderImage(ImageNX);
            } else if (texture == 0) {
                nextColour(PColor);
            } else if (texture == 1) {
                nextColour(FColor);
            }
        }
        // The matrix carries on from the wall before, with no push or pop. A quarter turn and a
        // shift of g - 1 cells make the new wall's j = g - 1 edge meet the previous wall's j = 0
        // edge, so four walls close the square.
        if (wall > 0) {
            glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
            glTranslatef(0.0f, static_cast<float>(-(g - 1)), 0.0f);
        }
        drawWall(displayUnn, texture, PColor, FColor);
    }

    // Set after the walls, so the frame just drawn keeps the earlier mapping.
    if (EnvMode)
        setWaveMeshSphereMap(Env != 0);
    return ImageNX;
}

} // namespace studio
