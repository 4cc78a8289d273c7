/*
 * Builds the normals, normal segments and texture coordinates of one wave surface at a time, and
 * keeps the state that says how the mesh is sized, reset, lit and animated. A surface's heights
 * are first copied out of the model; face normals come from that copy, and vertex normals and
 * segments then come from the face normals, so the calls have to be made in that order. Resets and
 * reversals go the other way, changing the model through writeMesh. The free functions ending in
 * AX run the same steps over positAX at the full side kMeshSide, whatever grid is.
 */
#include "studio/waterfall/NQ3DSpectrumMesh.h"
#include "studio/glkit/WaveMeshShading.h"

#include "platform/appkit/GLView.h"
#include "studio/glkit/ColourMapEditions.h"
#include "studio/glkit/ShadowApp.h"
#include "studio/glkit/WaveMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace studio {

int grid = 64;
int drawFaceNorms = 0;
int antialias = 0;
int envMap = 0;
int waving = 0;
int editing = 0;
float dt = 0.004f;
GLuint texId1 = 0, texId2 = 0;
int resetnMode = 7;
float lightPosition[4] = {0.0f, 0.0f, 1.0f, 1.0f};

MeshFaceNormals faceNormsAX{};
MeshFaceNormalSegments faceNormSegsAX{};
MeshVertexNormals vertNormsAX{};

namespace {

// What glutPostRedisplay would do: the current view draws again. No GLUT
// window exists, so nothing reaches freeglut; idle-function requests have no
// view to go to and are dropped.
void redisplay()
{
    platform::appkit::postRedisplay();
}

void drawSegments(const MeshFaceNormalSegments& segs, int g)
{
    // White is left as the current colour afterwards. With g = 64 the loops draw 63 * 63 * 2 =
    // 7938 segments, two for each cell.
    glColor3f(1.0f, 1.0f, 1.0f);
    for (int i = 0; i < g - 1; ++i)
        for (int j = 0; j < g - 1; ++j)
            for (int t = 0; t < 2; ++t) {
                glBegin(GL_LINES);
                glVertex3fv(segs[t][0][i][j]);
                glVertex3fv(segs[t][1][i][j]);
                glEnd();
            }
}

void snapshotAX(MeshHeights& out)
{
    // The lock covers only the copy, so the slower normal building that follows does not hold up
    // threads writing the surfaces.
    std::lock_guard lock(NQ3DSpectrum::surfacesMutex());
    std::memcpy(out, positAX, sizeof(MeshHeights));
}

} // namespace

NQ3DSpectrumMesh& NQ3DSpectrumMesh::shared()
{
    static NQ3DSpectrumMesh* mesh = new NQ3DSpectrumMesh(); // lives for the process
    return *mesh;
}

bool NQ3DSpectrumMesh::surfaceSnapshot(int s, MeshHeights& out)
{
    NQ3DSpectrum& model = NQ3DSpectrum::sharedNQ3DSpectrum();
    if (s < 0)
        return false;
    // The number picks the bank and then the index in it: with ten grids, 3 is display grid 3, 13
    // is switch surface 3 and 25 the base grid.
    if (s < kBrainGrids)
        model.copyDisplaySurface(s, out);
    else if (s < 2 * kBrainGrids)
        model.copySwitchSurface(s - kBrainGrids, out);
    else
        model.copyBaseSurface(out);
    return true;
}

void NQ3DSpectrumMesh::getFaceNorms(int s)
{
    if (!surfaceSnapshot(s, heights))
        return;
    meshFaceNormals(heights, grid, faceNorms);
}

void NQ3DSpectrumMesh::getVertNorms()
{
    // Works on whatever faceNorms holds, so getFaceNorms must have run for the wanted surface at
    // the current grid size.
    meshVertexNormals(faceNorms, grid, vertNorms);
}

struct NQ3DSpectrumMesh::SurfaceNorms {
    // No size setSizen can choose equals -1, so a fresh entry fails the comparison in getNorms and
    // gets built.
    int g = -1;
    MeshHeights heights{};
    MeshFaceNormals faceNorms{};
    MeshVertexNormals vertNorms{};
};

namespace {

// The cells meshFaceNormals and meshVertexNormals write for grid size g.
void copyBuiltNormals(int g, const MeshFaceNormals& faceFrom, const MeshVertexNormals& vertFrom,
                      MeshFaceNormals& faceTo, MeshVertexNormals& vertTo)
{
    // A g-sized mesh has g - 1 cells a side but g vertices. For n of 0 or 1 the face loop does not
    // run, so the negative n - 1 never reaches the size_t cast.
    const int n = std::clamp(g, 0, kMeshSide);
    for (int t = 0; t < 2; ++t)
        for (int i = 0; i < n - 1; ++i)
            std::memcpy(faceTo[t][i], faceFrom[t][i], sizeof(float[3]) * static_cast<size_t>(n - 1));
    for (int i = 0; i < n; ++i)
        std::memcpy(vertTo[i], vertFrom[i], sizeof(float[3]) * static_cast<size_t>(n));
}

} // namespace

void NQ3DSpectrumMesh::getNorms(int s)
{
    // The face normals stay as they were here, but the vertex normals are still rebuilt from them.
    if (s < 0) {
        getFaceNorms(s);
        getVertNorms();
        return;
    }
    // Refreshed even when the stored normals are reused, so heights and the normal arrays describe
    // the same surface on return.
    surfaceSnapshot(s, heights);
    std::unique_ptr<SurfaceNorms>& built = builtNorms_[s];
    if (!built)
        built = std::make_unique<SurfaceNorms>();
    const int g = grid;
    // The whole array is compared byte by byte, including cells outside a smaller grid; a change
    // there only costs a rebuild.
    if (built->g == g && std::memcmp(built->heights, heights, sizeof(MeshHeights)) == 0) {
        copyBuiltNormals(g, built->faceNorms, built->vertNorms, faceNorms, vertNorms);
        return;
    }
    meshFaceNormals(heights, g, faceNorms);
    meshVertexNormals(faceNorms, g, vertNorms);
    copyBuiltNormals(g, faceNorms, vertNorms, built->faceNorms, built->vertNorms);
    std::memcpy(built->heights, heights, sizeof(MeshHeights));
    built->g = g;
}

void NQ3DSpectrumMesh::getFaceNormSegs(int s)
{
    if (!surfaceSnapshot(s, heights))
        return;
    // Pairs new heights with the existing faceNorms, so getFaceNorms(s) has to come first or the
    // segments mix two surfaces.
    meshFaceNormalSegments(heights, faceNorms, grid, faceNormSegs);
}

void NQ3DSpectrumMesh::drawFaceNormals() const
{
    drawSegments(faceNormSegs, grid);
}

void NQ3DSpectrumMesh::getTexCoords()
{
    meshTexCoords(grid, texCoords);
}

void NQ3DSpectrumMesh::setSizen(int n)
{
    static constexpr int kSizes[4] = {16, 32, 42, 64};
    const int old = grid;
    if (n >= 0 && n < 4)
        grid = kSizes[n];
    // Only shrinking restarts the shape: 64 to 32 resets, 32 to 64 keeps the heights. An n outside
    // 0..3 leaves the size alone but still rebuilds the coordinates and redraws.
    if (old > grid)
        resetn(resetnMode);
    getTexCoords();
    redisplay();
}

void NQ3DSpectrumMesh::gon()
{
    waving = 1;
    editing = 0;
}

void NQ3DSpectrumMesh::reverse()
{
    const int g = grid;
    NQ3DSpectrum::sharedNQ3DSpectrum().writeMesh([g](auto&, auto&, auto& veloc) { waveMeshReverse(veloc, g); });
    // A stopped mesh is started too, which also ends editing.
    if (!waving)
        gon();
}

float resetShapeHeight(int shape, int i, int j, int g, float current)
{
    return waveShapeHeight(shape, i, j, g, current, ShapeDivision::Float);
}

void NQ3DSpectrumMesh::resetn(int shape)
{
    if (waving)
        waving = 0;
    // Shape 0 repeats the remembered shape; another number is remembered, and a later shrink in
    // setSizen uses it again.
    if (shape != 0)
        resetnMode = shape;
    const int g = grid, mode = resetnMode;
    NQ3DSpectrum::sharedNQ3DSpectrum().writeMesh([g, mode](auto& posit, auto& force, auto& veloc) {
        waveMeshReset(posit, force, veloc, g, mode, ShapeDivision::Float);
    });
    redisplay();
}

void NQ3DSpectrumMesh::setMain(int n)
{
    switch (n) {
    case 1:
        waving = 0;
        editing = 1;
        break;
    case 2: gon(); break;
    case 3: waving = 0; break;
    case 4: reverse(); break;
    default: break;
    }
}

void NQ3DSpectrumMesh::mainNewave(bool keepImages)
{
    if (keepImages)
        InitGLAX();
    else
        AppInitAX();
    initWaveMeshScene();
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT, GL_DIFFUSE);
    // OpenGL transforms the position by the model-view matrix current at this call, so the matrix
    // set up before it matters.
    glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
    glEnable(GL_LIGHT0);
    reInitColorX();
    // Size 64 is the largest in the table, so this does not reset by itself; resetn(1) below fills
    // the mesh at that size and leaves 1 as the remembered shape.
    setSizen(3);
    dt = 0.004f;
    setDisplayn(3);
    resetn(1);
}

void setOther(int option)
{
    switch (option) {
    case 1: drawFaceNorms = drawFaceNorms == 0 ? 1 : 0; break;
    case 2:
        antialias = antialias == 0 ? 1 : 0;
        setWaveMeshAntialias(antialias != 0);
        break;
    case 3:
        envMap = envMap == 0 ? 1 : 0;
        // The texture and the sphere-map switch change together, so the bound image matches the
        // coordinate mode.
        glBindTexture(GL_TEXTURE_2D, envMap ? texId2 : texId1);
        setWaveMeshSphereMap(envMap != 0);
        break;
    default: break; // 0 would ask for full screen: there is no GLUT window
    }
    redisplay();
}

void setSpeedn(int n)
{
    static constexpr float kSteps[3] = {0.001f, 0.004f, 0.008f};
    // An n outside 0..2 keeps the current step.
    if (n >= 0 && n < 3)
        dt = kSteps[n];
}

void stopn()
{
    waving = 0;
}

void edit()
{
    waving = 0;
    editing = 1;
}

void setDisplayn(int m)
{
    setWaveMeshShading(m);
    redisplay();
}

void getFaceNormsAX()
{
    MeshHeights h;
    snapshotAX(h);
    meshFaceNormals(h, kMeshSide, faceNormsAX);
}

void getVertNormsAX()
{
    // Needs getFaceNormsAX to have run first, as does getFaceNormSegsAX.
    meshVertexNormals(faceNormsAX, kMeshSide, vertNormsAX);
}

void getFaceNormSegsAX()
{
    MeshHeights h;
    snapshotAX(h);
    meshFaceNormalSegments(h, faceNormsAX, kMeshSide, faceNormSegsAX);
}

void drawFaceNormalsAX()
{
    drawSegments(faceNormSegsAX, kMeshSide);
}

} // namespace studio
