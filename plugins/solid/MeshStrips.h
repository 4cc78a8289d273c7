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

    // Whether the reversed strips, drawn after the forward ones, paint over
    // every pixel those painted, so that the forward strips change nothing:
    // the drawing order alone decides (no depth, stencil or alpha test, no
    // blending, culling, logic op, stipple, smoothing or clip plane; polygons
    // filled), every vertex lies inside the clip volume, and every grid cell
    // is convex on the screen, so both of its triangle pairs cover the same
    // pixels.
    bool reversedHidesForward() const;
};

} // namespace velmsolid
