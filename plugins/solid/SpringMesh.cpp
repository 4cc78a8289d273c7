#include "plugins/solid/SpringMesh.h"

#include "studio/glkit/MeshNormals.h"
#include "studio/glkit/WaveMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velmsolid {

int griddb = 64;
float dtdb = 0.004f;

void getFaceNormsdb(SpringMesh& m)
{
    studio::meshFaceNormals(m.positdb, griddb, m.faceNormsdb);
}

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
    // The wave-mesh table, numbered from 0 here.
    return studio::waveShapeHeight(shape + 1, i, j, g, current);
}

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
    if (edition_ == Edition::Solid || shape != 0)
        resetdnModedb = shape;
    // The image edition counts its shapes from 1.
    const int s = edition_ == Edition::Image ? resetdnModedb - 1 : resetdnModedb;
    const int g = griddb;
    SpringMesh& m = *meshes_[0];
    for (int i = 0; i < g; ++i)
        for (int j = 0; j < g; ++j) {
            m.forcedb[i][j] = 0.0f;
            m.velocdb[i][j] = 0.0f;
            m.positdb[i][j] = shapeHeight(s, i, j, g, m.positdb[i][j]);
        }
    for (int k = 0; k < g; ++k) {
        m.positdb[0][k] = 0.0f;
        m.positdb[g - 1][k] = 0.0f;
        m.positdb[k][0] = 0.0f;
        m.positdb[k][g - 1] = 0.0f;
    }
}

void MeshSurface::reversedb()
{
    const int g = griddb;
    SpringMesh& m = *meshes_[0];
    for (int i = 1; i < g - 1; ++i)
        for (int j = 1; j < g - 1; ++j)
            m.velocdb[i][j] = -m.velocdb[i][j];
    if (!wavingdb)
        godnb();
}

void MeshSurface::getforcedb()
{
    const int g = griddb;
    for (int n = 0; n < meshCount_; ++n)
        for (int i = 0; i < g; ++i)
            std::fill(meshes_[n]->forcedb[i], meshes_[n]->forcedb[i] + g, 0.0f);
    SpringMesh& m = *meshes_[0];
    auto& p = m.positdb;
    auto& f = m.forcedb;
    static constexpr int kDi[8] = {0, -1, 0, 1, 1, -1, 1, -1};
    static constexpr int kDj[8] = {-1, 0, 1, 0, 1, -1, -1, 1};
    for (int i = 2; i < g - 2; ++i)
        for (int j = 2; j < g - 2; ++j) {
            const float P = p[i][j];
            for (int k = 0; k < 8; ++k) {
                const int ni = i + kDi[k];
                const int nj = j + kDj[k];
                float d = P - p[ni][nj];
                if (k >= 4)
                    d = static_cast<float>(d / 1.414213562);
                f[i][j] -= d;
                f[ni][nj] += d;
            }
        }
}

void MeshSurface::getvelocditydb()
{
    const int g = griddb;
    for (int n = 0; n < meshCount_; ++n)
        for (int i = 0; i < g; ++i)
            for (int j = 0; j < g; ++j)
                meshes_[n]->velocdb[i][j] += meshes_[n]->forcedb[i][j] * dtdb;
}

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
    getvelocditydb();
    getpositdiondb();
}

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
