/*
 * Wraps one shared wave mesh in free functions that each lock it for a single operation.
 * mainNewaveW() sets up GL state and the mesh, after which wavedW() advances it, the get functions
 * recompute its coordinates and normals, and drawTexturedW() draws the arrays as they then stand.
 * The GL calls need the scene's context to be current.
 */
#include "studio/graphs/UnderwaterWaveMesh.h"
#include "studio/glkit/WaveMeshShading.h"

#include <GL/gl.h>

namespace studio {

namespace {

WaveMesh startingMesh()
{
    WaveMesh m;
    m.grid = 17;
    m.dt = 0.004f;
    m.shape = 7;  // a reset of 0 before any other lays out the wedge
    return m;
}

} // namespace

WaveMesh meshW = startingMesh();
float lightPositionW[4] = {0.0f, 0.0f, 1.0f, 1.0f};
int envMapdW = 0;

std::mutex& waveMeshWMutex()
{
    // A function-local static is built on first use, so the mutex is ready whatever the order of
    // static initialisation.
    static std::mutex m;
    return m;
}

int mainNewaveW()
{
    initWaveMeshScene();
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT, GL_DIFFUSE);
    // GL transforms the position by the modelview matrix current at this call; the w of 1 makes
    // the light positional.
    glLightfv(GL_LIGHT0, GL_POSITION, lightPositionW);
    glEnable(GL_LIGHT0);
    setdSizeW(2);
    {
        // The mutex is not recursive and setdSizeW() and resetdW() lock it themselves, so this
        // lock must end before resetdW() is called.
        std::lock_guard lock(waveMeshWMutex());
        meshW.dt = 0.008f;
    }
    setDisplayW(4);
    // This toggles: envMapdW goes from 0 to 1 on the first set-up and back to 0 on the next.
    setOtherW(3);
    resetdW(10);
    return 0;
}

void setdSizeW(int s)
{
    std::lock_guard lock(waveMeshWMutex());
    meshW.setSize(s);
}

void setDisplayW(int mode)
{
    setWaveMeshShading(mode);
}

void setOtherW(int option)
{
    if (option != 3)
        return;
    envMapdW = 1 - envMapdW;
    glBindTexture(GL_TEXTURE_2D, 0);
    setWaveMeshSphereMap(envMapdW != 0);
}

void resetdW(int shape)
{
    std::lock_guard lock(waveMeshWMutex());
    meshW.reset(shape);
}

void godW()
{
    std::lock_guard lock(waveMeshWMutex());
    meshW.waving = true;
}

void wavedW()
{
    std::lock_guard lock(waveMeshWMutex());
    meshW.step();
}

void getTexCoordsW()
{
    std::lock_guard lock(waveMeshWMutex());
    meshW.computeTexCoords();
}

void getFaceNormsW()
{
    std::lock_guard lock(waveMeshWMutex());
    meshW.computeFaceNormals();
}

void getVertNormsW()
{
    std::lock_guard lock(waveMeshWMutex());
    meshW.computeVertexNormals();
}

void drawTexturedW()
{
    std::lock_guard lock(waveMeshWMutex());
    const int g = meshW.grid;
    glColor3f(1.0f, 1.0f, 1.0f);
    glEnable(GL_TEXTURE_2D);
    // Each strip zigzags between rows i and i + 1, so a grid of 42 gives 41 strips of 84 vertices.
    for (int i = 0; i < g - 1; ++i) {
        glBegin(GL_TRIANGLE_STRIP);
        for (int j = 0; j < g; ++j)
            for (int r = i; r <= i + 1; ++r) {
                // glVertex takes the normal and texture coordinate current at that moment, so both
                // must be set before it.
                glNormal3fv(meshW.vertNorms[r][j]);
                glTexCoord2fv(meshW.texCoords[r][j]);
                glVertex3f(static_cast<float>(r), static_cast<float>(j), meshW.posit[r][j]);
            }
        glEnd();
    }
    glDisable(GL_TEXTURE_2D);
}

} // namespace studio
