#include "studio/glkit/MeshNormals.h"

#include "studio/glkit/GlkitVec.h"

#include <algorithm>

namespace studio {

void meshFaceNormals(const MeshHeights& h, int g, MeshFaceNormals& faceNorms)
{
    g = std::min(g, kMeshSide);
    for (int i = 0; i < g - 1; ++i)
        for (int j = 0; j < g - 1; ++j) {
            const float p00 = h[i][j], p01 = h[i][j + 1], p10 = h[i + 1][j], p11 = h[i + 1][j + 1];
            // Vectors from (i, j), (i + 1, j) and (i + 1, j + 1) to (i, j + 1).
            const float vec0[3] = {0.0f, 1.0f, p01 - p00};
            const float vec1[3] = {-1.0f, 1.0f, p01 - p10};
            const float vec2[3] = {-1.0f, 0.0f, p01 - p11};
            cross(faceNorms[0][i][j], vec0, vec1);
            norm(faceNorms[0][i][j]);
            cross(faceNorms[1][i][j], vec1, vec2);
            norm(faceNorms[1][i][j]);
        }
}

void meshVertexNormals(const MeshFaceNormals& f, int g, MeshVertexNormals& vertNorms)
{
    g = std::min(g, kMeshSide);
    for (int i = 0; i < g; ++i)
        for (int j = 0; j < g; ++j) {
            float s[3] = {0.0f, 0.0f, 0.0f};
            if (j < g - 1 && i < g - 1)
                add(s, s, f[0][i][j]);
            if (j < g - 1 && i > 0) {
                add(s, s, f[0][i - 1][j]);
                add(s, s, f[1][i - 1][j]);
            }
            if (j > 0 && i < g - 1) {
                add(s, s, f[0][i][j - 1]);
                add(s, s, f[1][i][j - 1]);
            }
            if (j > 0 && i > 0)
                add(s, s, f[1][i - 1][j - 1]);
            norm(s);
            copy(vertNorms[i][j], s);
        }
}

void meshFaceNormalSegments(const MeshHeights& h, const MeshFaceNormals& f, int g,
                            MeshFaceNormalSegments& segs)
{
    g = std::min(g, kMeshSide);
    for (int i = 0; i < g - 1; ++i)
        for (int j = 0; j < g - 1; ++j) {
            const float fi = static_cast<float>(i), fj = static_cast<float>(j);
            float c0[3] = {fi + fi + (fi + 1), fj + (fj + 1) + fj, h[i][j] + h[i][j + 1] + h[i + 1][j]};
            float c1[3] = {(fi + 1) + fi + (fi + 1), (fj + 1) + fj + (fj + 1),
                           h[i + 1][j] + h[i][j + 1] + h[i + 1][j + 1]};
            scalDiv(c0, 3.0);
            scalDiv(c1, 3.0);
            copy(segs[0][0][i][j], c0);
            copy(segs[1][0][i][j], c1);
            add(segs[0][1][i][j], c0, f[0][i][j]);
            add(segs[1][1][i][j], c1, f[1][i][j]);
        }
}

void meshTexCoords(int g, MeshTexCoords& tex)
{
    g = std::min(g, kMeshSide);
    const float d = static_cast<float>(g - 1);
    for (int i = 0; i < g; ++i)
        for (int j = 0; j < g; ++j) {
            tex[i][j][0] = static_cast<float>(j) / d;
            tex[i][j][1] = static_cast<float>(i) / d;
        }
}

} // namespace studio
