// Normals of a square wave mesh of g x g points (g <= 64): point (i, j) lies
// at (i, j, h[i][j]); cell (i, j) is split along its diagonal from (i, j + 1)
// to (i + 1, j) into triangle 0 {(i, j), (i, j + 1), (i + 1, j)} and
// triangle 1 {(i, j + 1), (i + 1, j), (i + 1, j + 1)}. GL-free, shared by the
// BS mix meshes and the plug-in spring meshes.
#pragma once

namespace studio {

inline constexpr int kMeshSide = 64;

using MeshHeights = float[kMeshSide][kMeshSide];
using MeshFaceNormals = float[2][kMeshSide][kMeshSide][3];
using MeshFaceNormalSegments = float[2][2][kMeshSide][kMeshSide][3];
using MeshVertexNormals = float[kMeshSide][kMeshSide][3];
using MeshTexCoords = float[kMeshSide][kMeshSide][2];

// Unit normals of both triangles of every cell.
void meshFaceNormals(const MeshHeights& h, int g, MeshFaceNormals& faceNorms);
// Each point's normal: the normalised sum of the triangles that touch it.
void meshVertexNormals(const MeshFaceNormals& faceNorms, int g, MeshVertexNormals& vertNorms);
// Segment of each triangle's normal from its centroid: [t][0] the centroid,
// [t][1] the centroid plus the normal.
void meshFaceNormalSegments(const MeshHeights& h, const MeshFaceNormals& faceNorms, int g,
                            MeshFaceNormalSegments& segs);
// (s, t) = (column, row) / (g - 1).
void meshTexCoords(int g, MeshTexCoords& tex);

// The same cores over meshes of rows x cols points held in arrays of R rows
// and 64 columns (the 3D waterfall keeps 128 history rows).
template <int R> using MeshRows = float[R][kMeshSide];
template <int R> using MeshRowFaceNormals = float[2][R][kMeshSide][3];
template <int R> using MeshRowVertexNormals = float[R][kMeshSide][3];
template <int R> void meshFaceNormalsRows(const MeshRows<R>& h, int rows, int cols, MeshRowFaceNormals<R>& faceNorms);
template <int R>
void meshVertexNormalsRows(const MeshRowFaceNormals<R>& faceNorms, int rows, int cols, MeshRowVertexNormals<R>& vertNorms);

} // namespace studio
