/*
 * Holds the height-grid meshes and moves them in time: forces change velocities, and velocities
 * change heights. Reset shapes, spring forces and normals are computed by the shared studio
 * functions. Grid size and time step are process-wide, so a change made through one surface also
 * alters how the others are stepped. Resets, reversal and spring forces act on mesh A alone.
 */
#include "plugins/solid/SpringMesh.h"

#include "studio/glkit/MeshNormals.h"
#include "studio/glkit/WaveMesh.h"

#include <algorithm>
#include <cstring>

namespace velmsolid {

int griddb = 64;
float dtdb = 0.004f;

void getFaceNormsdb(SpringMesh& m)
{
    studio::meshFaceNormals(m.positdb, griddb, m.faceNormsdb);
}

// Reads the face normals, so getFaceNormsdb has to run first whenever heights have changed.
void getVertNormsdb(SpringMesh& m)
{
    studio::meshVertexNormals(m.faceNormsdb, griddb, m.vertNormsdb);
}

void getFaceNormSegsdb(SpringMesh& m)
{
    studio::meshFaceNormalSegments(m.positdb, m.faceNormsdb, griddb, m.faceNormSegsdb);
}

float shapeHeight(int shape, int i, int j, int g, float current)
{
    // The core numbers the shapes from 1.
    return studio::waveShapeHeight(shape + 1, i, j, g, current, studio::ShapeDivision::Integer);
}

// The clamp guarantees mesh 0, which the reset and force code uses unchecked. Slots past the count
// stay null.
MeshSurface::MeshSurface(Edition edition, int meshCount)
    : edition_(edition), meshCount_(std::clamp(meshCount, 1, 3))
{
    for (int n = 0; n < meshCount_; ++n) {
        meshes_[n] = new SpringMesh;
        std::memset(meshes_[n], 0, sizeof(SpringMesh));
    }
}

MeshSurface::~MeshSurface()
{
    for (SpringMesh* m : meshes_)
        delete m;
}

void MeshSurface::setdSizedb(int index)
{
    static constexpr int kSizes[4] = {16, 32, 42, 64};
    if (index >= 0 && index < 4) {
        const int old = griddb;
        griddb = kSizes[index];
        // Going from 64 to 42 refills mesh A with the stored shape; going from 42 to 64 leaves its
        // heights as they are.
        if (griddb < old)
            resetdnb(resetdnModedb);
    }
    getTexCoordsdb();
}

void MeshSurface::setSpeeddnb(int index)
{
    static constexpr float kSteps[3] = {0.001f, 0.004f, 0.008f};
    if (index >= 0 && index < 3)
        dtdb = kSteps[index];
}

void MeshSurface::getTexCoordsdb()
{
    for (int n = 0; n < meshCount_; ++n)
        studio::meshTexCoords(griddb, meshes_[n]->texCoordsdb);
}

void MeshSurface::resetdnb(int shape)
{
    if (wavingdb)
        stopdnb();
    // For the image edition 0 means the stored shape: after a reset to 4, a call with 0 resets to
    // 4 again. In the solid edition 9 is stored and becomes core shape 10.
    if (edition_ == Edition::Solid || shape != 0)
        resetdnModedb = shape;
    // The image edition counts its shapes from 1 like the core, the solid one from 0.
    const int s = edition_ == Edition::Image ? resetdnModedb : resetdnModedb + 1;
    SpringMesh& m = *meshes_[0];
    studio::waveMeshReset(m.positdb, m.forcedb, m.velocdb, griddb, s, studio::ShapeDivision::Integer);
}

void MeshSurface::reversedb()
{
    studio::waveMeshReverse(meshes_[0]->velocdb, griddb);
    if (!wavingdb)
        godnb();
}

// Meshes B and C get zero force, so getvelocditydb leaves their velocity unchanged.
void MeshSurface::getforcedb()
{
    const int g = griddb;
    for (int n = 1; n < meshCount_; ++n)
        for (int i = 0; i < g; ++i)
            std::fill(meshes_[n]->forcedb[i], meshes_[n]->forcedb[i] + g, 0.0f);
    studio::waveMeshForces(meshes_[0]->positdb, meshes_[0]->forcedb, g);
}

void MeshSurface::getvelocditydb()
{
    const int g = griddb;
    for (int n = 0; n < meshCount_; ++n)
        for (int i = 0; i < g; ++i)
            for (int j = 0; j < g; ++j)
                meshes_[n]->velocdb[i][j] += meshes_[n]->forcedb[i][j] * dtdb;
}

// Adds the velocity without dtdb; the time step has already gone in with the force.
void MeshSurface::getpositdiondb()
{
    const int g = griddb;
    for (int n = 0; n < meshCount_; ++n)
        for (int i = 0; i < g; ++i)
            for (int j = 0; j < g; ++j)
                meshes_[n]->positdb[i][j] += meshes_[n]->velocdb[i][j];
}

void MeshSurface::springStep()
{
    getforcedb();
    for (int n = 0; n < meshCount_; ++n)
        studio::waveMeshIntegrate(meshes_[n]->forcedb, meshes_[n]->velocdb, meshes_[n]->positdb, griddb, dtdb);
}

// Cells outside the current grid keep their values and come back into use if the grid grows.
void MeshSurface::clearMeshes()
{
    const int g = griddb;
    for (int n = 0; n < meshCount_; ++n)
        for (int i = 0; i < g; ++i) {
            std::fill(meshes_[n]->forcedb[i], meshes_[n]->forcedb[i] + g, 0.0f);
            std::fill(meshes_[n]->velocdb[i], meshes_[n]->velocdb[i] + g, 0.0f);
            std::fill(meshes_[n]->positdb[i], meshes_[n]->positdb[i] + g, 0.0f);
        }
}

} // namespace velmsolid
