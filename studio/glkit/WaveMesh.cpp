/*
 * Simulates a wave on a square grid of heights whose border a reset sets to 0. A reset writes a
 * starting shape and stops the motion; each step then works out forces from the heights, adds them
 * to the velocities and moves the heights, in that order. These passes share the three arrays and
 * use only their first g rows and columns.
 */
#include "studio/glkit/WaveMesh.h"

#include <algorithm>
#include <cmath>

namespace studio {

float waveShapeHeight(int shape, int i, int j, int g, float current, ShapeDivision division)
{
    const bool ints = division == ShapeDivision::Integer;
    const float fg = static_cast<float>(g);
    // Integer division rounds down first: for g = 15, a sixth is 2 rather than 2.5 and a quarter 3
    // rather than 3.75.
    const float sixth = ints ? static_cast<float>(g / 6) : fg / 6.0f;
    const float quarter = ints ? static_cast<float>(g / 4) : 0.25f * fg;
    const bool inBox = g / 3 < i && i < 2 * g / 3 && g / 3 < j && j < 2 * g / 3;
    switch (shape) {
    case 1: return 0.0f;
    case 2: return i == g / 2 && j == g / 2 ? static_cast<float>(1.5 * g) : 0.0f;
    case 3: return i + j == g - 1 || i + j == g - 2 ? sixth : 0.0f;
    case 4: return i == 1 ? quarter : 0.0f;
    case 5: return inBox ? 0.0f : quarter;
    case 6: return inBox ? quarter : 0.0f;
    case 7: return i + j >= g - 2 ? sixth : 0.0f;
    case 8: return i > 3 * g / 4 && j > 3 * g / 4 ? quarter : 0.0f;
    case 9:
    case 10: {
        const double k = shape == 9 ? M_PI : 2.0 * M_PI;
        const double fi = static_cast<float>(i) / fg;
        const double fj = static_cast<float>(j) / fg;
        return static_cast<float>((std::sin(k * fi) + std::sin(k * fj)) * g / 6.0);
    }
    // An unknown shape keeps the height it had, so such a reset only stops the mesh and flattens
    // its border.
    default: return current;
    }
}

void waveMeshReset(MeshHeights& posit, MeshHeights& force, MeshHeights& veloc, int g, int shape,
                   ShapeDivision division)
{
    g = std::min(g, kMeshSide);
    for (int i = 0; i < g; ++i)
        for (int j = 0; j < g; ++j) {
            force[i][j] = 0.0f;
            veloc[i][j] = 0.0f;
            posit[i][j] = waveShapeHeight(shape, i, j, g, posit[i][j], division);
            if (i == 0 || j == 0 || i == g - 1 || j == g - 1)
                posit[i][j] = 0.0f;
        }
}

void waveMeshForces(const MeshHeights& p, MeshHeights& f, int g)
{
    g = std::min(g, kMeshSide);
    for (int i = 0; i < g; ++i)
        std::fill(f[i], f[i] + g, 0.0f);
    static constexpr int kDi[8] = {0, -1, 0, 1, 1, -1, 1, -1};
    static constexpr int kDj[8] = {-1, 0, 1, 0, 1, -1, -1, 1};
    // Starting two cells in keeps the neighbours off the border, so the border gets no force.
    for (int i = 2; i < g - 2; ++i)
        for (int j = 2; j < g - 2; ++j) {
            const float P = p[i][j];
            for (int k = 0; k < 8; ++k) {
                const int ni = i + kDi[k];
                const int nj = j + kDj[k];
                float d = P - p[ni][nj];
                if (k >= 4)
                    d = static_cast<float>(d / 1.414213562);
                // The pair gets equal and opposite pushes. A lone height of 1 well inside gets 4 +
                // 4 / 1.414 = 6.83 downwards here, and as much again when its neighbours are
                // visited.
                f[i][j] -= d;
                f[ni][nj] += d;
            }
        }
}

void waveMeshIntegrate(const MeshHeights& force, MeshHeights& veloc, MeshHeights& posit, int g, float dt)
{
    g = std::min(g, kMeshSide);
    for (int i = 0; i < g; ++i)
        for (int j = 0; j < g; ++j)
            veloc[i][j] += force[i][j] * dt;
    for (int i = 0; i < g; ++i)
        for (int j = 0; j < g; ++j)
            posit[i][j] += veloc[i][j];
}

void waveMeshStep(MeshHeights& posit, MeshHeights& force, MeshHeights& veloc, int g, float dt)
{
    waveMeshForces(posit, force, g);
    waveMeshIntegrate(force, veloc, posit, g, dt);
}

void waveMeshReverse(MeshHeights& veloc, int g)
{
    g = std::min(g, kMeshSide);
    for (int i = 1; i < g - 1; ++i)
        for (int j = 1; j < g - 1; ++j)
            veloc[i][j] = -veloc[i][j];
}

void WaveMesh::step()
{
    if (waving)
        waveMeshStep(posit, force, veloc, grid, dt);
}

void WaveMesh::reset(int k)
{
    waving = false;
    if (k != 0)
        shape = k;
    waveMeshReset(posit, force, veloc, grid, shape);
}

void WaveMesh::setSize(int s)
{
    static constexpr int kSizes[4] = {15, 31, 42, 63};
    if (s >= 0 && s < 4) {
        const int before = grid;
        grid = kSizes[s];
        // A smaller grid puts its border across the old wave, at heights no force would bring back
        // to 0; the reset clears them and stops the motion.
        if (grid < before)
            reset(shape);
    }
    computeTexCoords();
}

} // namespace studio
