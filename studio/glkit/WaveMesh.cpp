#include "studio/glkit/WaveMesh.h"

#include <cmath>

namespace studio {

namespace {

constexpr int kSizes[4] = {15, 31, 42, 63};

} // namespace

float waveShapeHeight(int k, int i, int j, int g, float current)
{
    switch (k) {
    case 1: return 0.0f;
    case 2: return i == g / 2 && j == g / 2 ? 1.5f * static_cast<float>(g) : 0.0f;
    case 3: return i + j == g - 1 || i + j == g - 2 ? static_cast<float>(g / 6) : 0.0f;
    case 4: return i == 1 ? static_cast<float>(g / 4) : 0.0f;
    case 5: {
        const bool hole = g / 3 < i && i < 2 * g / 3 && g / 3 < j && j < 2 * g / 3;
        return hole ? 0.0f : static_cast<float>(g / 4);
    }
    case 6: {
        const bool inside = g / 3 < i && i < 2 * g / 3 && g / 3 < j && j < 2 * g / 3;
        return inside ? static_cast<float>(g / 4) : 0.0f;
    }
    case 7: return i + j >= g - 2 ? static_cast<float>(g / 6) : 0.0f;
    case 8: return i > 3 * g / 4 && j > 3 * g / 4 ? static_cast<float>(g / 4) : 0.0f;
    case 9:
    case 10: {
        // The quotients in single precision, the sines in double.
        const double periods = k == 9 ? M_PI : 2 * M_PI;
        const float qi = static_cast<float>(i) / static_cast<float>(g);
        const float qj = static_cast<float>(j) / static_cast<float>(g);
        return static_cast<float>((std::sin(periods * qi) + std::sin(periods * qj)) * g / 6.0);
    }
    default: return current;
    }
}

void WaveMesh::step()
{
    if (!waving)
        return;
    const int g = grid;
    for (int i = 0; i < g; ++i)
        for (int j = 0; j < g; ++j)
            force[i][j] = 0.0f;
    static constexpr int kNeighbours[8][2] = {{0, -1}, {-1, 0}, {0, 1}, {1, 0}, {1, 1}, {-1, -1}, {1, -1}, {-1, 1}};
    for (int i = 2; i <= g - 3; ++i)
        for (int j = 2; j <= g - 3; ++j)
            for (int n = 0; n < 8; ++n) {
                const int ni = i + kNeighbours[n][0], nj = j + kNeighbours[n][1];
                float d = posit[i][j] - posit[ni][nj];
                if (n >= 4)
                    d = static_cast<float>(d / 1.414213562);
                force[i][j] -= d;
                force[ni][nj] += d;
            }
    for (int i = 0; i < g; ++i)
        for (int j = 0; j < g; ++j)
            veloc[i][j] += force[i][j] * dt;
    for (int i = 0; i < g; ++i)
        for (int j = 0; j < g; ++j)
            posit[i][j] += veloc[i][j];
}

void WaveMesh::reset(int k)
{
    waving = false;
    if (k != 0)
        shape = k;
    const int g = grid;
    for (int i = 0; i < g; ++i)
        for (int j = 0; j < g; ++j) {
            veloc[i][j] = 0.0f;
            force[i][j] = 0.0f;
            posit[i][j] = waveShapeHeight(shape, i, j, g, posit[i][j]);
            if (i == 0 || j == 0 || i == g - 1 || j == g - 1)
                posit[i][j] = 0.0f;
        }
}

void WaveMesh::setSize(int s)
{
    if (s >= 0 && s < 4) {
        const int before = grid;
        grid = kSizes[s];
        if (grid < before)
            reset(shape);
    }
    computeTexCoords();
}

} // namespace studio
