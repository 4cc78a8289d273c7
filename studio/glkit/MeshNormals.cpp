/*
 * Computes lighting normals, normal segments and texture coordinates for height meshes held in
 * fixed-size arrays. The face pass comes first: vertex normals and segments both read its output,
 * which must come from the same heights and the same mesh size. The row templates do the work for
 * any row capacity instantiated below, and the square versions forward to them. Sizes above the
 * array capacity are cut down, and entries outside the requested mesh are not written.
 */
#include "studio/glkit/MeshNormals.h"

#include "studio/glkit/GlkitVec.h"

#include <algorithm>
#include <cmath>

namespace studio {

namespace {

// v / |v| with |v| = sqrtf((x x + y y) + z z), as norm() computes it; a zero
// vector stays zero (it is divided by 1 instead of left alone: the same).
inline void unit(float& x, float& y, float& z)
{
    const float len = std::sqrt((x * x + y * y) + z * z);
    const float d = len == 0.0f ? 1.0f : len;
    x /= d;
    y /= d;
    z /= d;
}

} // namespace

// Written out (cross products of the Part's vectors, then unit) without
// branches, so the compiler vectorises the rows; the results are those of
// cross() and norm().
template <int R> void meshFaceNormalsRows(const MeshRows<R>& h, int rows, int cols, MeshRowFaceNormals<R>& faceNorms)
{
    rows = std::min(rows, R);
    cols = std::min(cols, kMeshSide);
    for (int i = 0; i < rows - 1; ++i) {
        const float* r0 = h[i];
        const float* r1 = h[i + 1];
        float(*n0)[3] = faceNorms[0][i];
        float(*n1)[3] = faceNorms[1][i];
        for (int j = 0; j < cols - 1; ++j) {
            const float p00 = r0[j], p01 = r0[j + 1], p10 = r1[j], p11 = r1[j + 1];
            // vec0 = (0, 1, p01 - p00), vec1 = (-1, 1, p01 - p10), vec2 = (-1, 0, p01 - p11)
            const float a0 = p01 - p00, a1 = p01 - p10, a2 = p01 - p11;
            // The products are vec0 x vec1 and vec1 x vec2, which reduce to (a1 - a0, -a0, 1) and
            // (a2, a2 - a1, 1). Both z parts are 1 before scaling, so normals point to +z and have
            // no zero length. Heights p00 = p10 = 0 and p01 = p11 = 1 give (0, -1, 1) twice,
            // scaled to about (0, -0.707, 0.707).
            float x0 = 1.0f * a1 - a0 * 1.0f, y0 = a0 * -1.0f - 0.0f * a1, z0 = 0.0f * 1.0f - 1.0f * -1.0f;
            float x1 = 1.0f * a2 - a1 * 0.0f, y1 = a1 * -1.0f - -1.0f * a2, z1 = -1.0f * 0.0f - 1.0f * -1.0f;
            unit(x0, y0, z0);
            unit(x1, y1, z1);
            n0[j][0] = x0;
            n0[j][1] = y0;
            n0[j][2] = z0;
            n1[j][0] = x1;
            n1[j][1] = y1;
            n1[j][2] = z1;
        }
    }
}

// Sums the unit normals of the touching triangles with equal weight, whatever their area, and
// normalises the sum. Border points go through edge, which tests which neighbouring cells exist;
// inner points skip those tests.
template <int R>
void meshVertexNormalsRows(const MeshRowFaceNormals<R>& f, int rows, int cols, MeshRowVertexNormals<R>& vertNorms)
{
    rows = std::min(rows, R);
    cols = std::min(cols, kMeshSide);
    // Without this, the edge(i, 0) call below would write column 0 of a mesh that has no columns.
    if (cols <= 0)
        return;
    const auto store = [&](int i, int j, float (&s)[3]) {
        unit(s[0], s[1], s[2]);
        vertNorms[i][j][0] = s[0];
        vertNorms[i][j][1] = s[1];
        vertNorms[i][j][2] = s[2];
    };
    const auto edge = [&](int i, int j) {
        float s[3] = {0.0f, 0.0f, 0.0f};
        // Each flag says whether a cell exists on that side. Corner (0, 0) has only right and
        // down, so it takes just triangle 0 of cell (0, 0). In a mesh of one row or one column no
        // pair holds and the normal stays zero.
        const bool right = j < cols - 1, left = j > 0, down = i < rows - 1, up = i > 0;
        for (int c = 0; c < 3; ++c) {
            // Same order of sums as the six triangles are listed.
            float v = 0.0f;
            if (right && down)
                v += f[0][i][j][c];
            if (right && up) {
                v += f[0][i - 1][j][c];
                v += f[1][i - 1][j][c];
            }
            if (left && down) {
                v += f[0][i][j - 1][c];
                v += f[1][i][j - 1][c];
            }
            if (left && up)
                v += f[1][i - 1][j - 1][c];
            s[c] = v;
        }
        store(i, j, s);
    };
    for (int i = 0; i < rows; ++i) {
        if (i == 0 || i == rows - 1) {
            for (int j = 0; j < cols; ++j)
                edge(i, j);
            continue;
        }
        edge(i, 0);
        // Inside the mesh every vertex has all six triangles: the same sums
        // without the tests.
        for (int j = 1; j < cols - 1; ++j) {
            float s[3];
            for (int c = 0; c < 3; ++c) {
                float v = 0.0f;
                v += f[0][i][j][c];
                v += f[0][i - 1][j][c];
                v += f[1][i - 1][j][c];
                v += f[0][i][j - 1][c];
                v += f[1][i][j - 1][c];
                v += f[1][i - 1][j - 1][c];
                s[c] = v;
            }
            store(i, j, s);
        }
        // With a single column, edge(i, 0) has already handled the last point.
        if (cols > 1)
            edge(i, cols - 1);
    }
}

// The template bodies live in this .cpp, so another row capacity needs its own pair of
// instantiations here or its callers will not link.
template void meshFaceNormalsRows<kMeshSide>(const MeshRows<kMeshSide>&, int, int, MeshRowFaceNormals<kMeshSide>&);
template void meshFaceNormalsRows<128>(const MeshRows<128>&, int, int, MeshRowFaceNormals<128>&);
template void meshVertexNormalsRows<kMeshSide>(const MeshRowFaceNormals<kMeshSide>&, int, int,
                                               MeshRowVertexNormals<kMeshSide>&);
template void meshVertexNormalsRows<128>(const MeshRowFaceNormals<128>&, int, int, MeshRowVertexNormals<128>&);

void meshFaceNormals(const MeshHeights& h, int g, MeshFaceNormals& faceNorms)
{
    meshFaceNormalsRows<kMeshSide>(h, g, g, faceNorms);
}

void meshVertexNormals(const MeshFaceNormals& f, int g, MeshVertexNormals& vertNorms)
{
    meshVertexNormalsRows<kMeshSide>(f, g, g, vertNorms);
}

void meshFaceNormalSegments(const MeshHeights& h, const MeshFaceNormals& f, int g,
                            MeshFaceNormalSegments& segs)
{
    g = std::min(g, kMeshSide);
    for (int i = 0; i < g - 1; ++i)
        for (int j = 0; j < g - 1; ++j) {
            const float fi = static_cast<float>(i), fj = static_cast<float>(j);
            // Sums of the three corners, divided by 3 below. In cell (0, 0) the x and y sums are 1
            // and 1 for triangle 0 and 2 and 2 for triangle 1, so the centroids lie at 1/3 and 2/3
            // of the cell.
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
    // The last row and column land exactly on 1. With g = 5, point (1, 2) gets s = 2/4 = 0.5 and t
    // = 1/4 = 0.25.
    const float d = static_cast<float>(g - 1);
    for (int i = 0; i < g; ++i)
        for (int j = 0; j < g; ++j) {
            tex[i][j][0] = static_cast<float>(j) / d;
            tex[i][j][1] = static_cast<float>(i) / d;
        }
}

} // namespace studio
