// The mesh's triangle strips from vertex arrays: the same strips, in the same
// order, as drawing row pairs between glBegin and glEnd, at a fraction of the
// driver's cost per vertex.
#pragma once

#include "plugins/solid/SpringMesh.h"

namespace velmsolid {

// Colours for every vertex, index i * kMaxGrid + j.
using VertexColours = float[kMaxGrid * kMaxGrid][4];

// Sets the vertex arrays of one mesh over griddb (positions (i, j, height),
// vertex normals, and the given colours and texture coordinates), and takes
// them down again when it goes. Render thread only: the positions live in one
// buffer per bundle.
class MeshStrips {
public:
    MeshStrips(const SpringMesh& m, const VertexColours* colours, bool texCoords);
    ~MeshStrips();
    MeshStrips(const MeshStrips&) = delete;
    MeshStrips& operator=(const MeshStrips&) = delete;

    // Strip i runs (i, 0), (i + 1, 0), (i, 1), (i + 1, 1), ...; reversed
    // swaps the two rows.
    void draw(bool reversed) const;
};

} // namespace velmsolid
