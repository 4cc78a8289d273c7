// Which triangles of a 64 x 64 point grid GL will surely cull as back (or
// front) faces under the current transform, viewport and face culling, so
// a caller can leave them out of a draw without changing a pixel. Only a
// triangle whose three corners lie inside the view volume is judged (no
// clipping can cut it into pieces of their own facing), and only when its
// window area is on the culled side by more than the rounding of the
// driver's vertex math and sub-pixel snapping could move it; anything
// edge-on, clipped or doubtful counts as drawn.
#pragma once

#include "studio/glkit/MeshNormals.h"

#include <array>

namespace studio {

class CulledTriangles {
public:
    // Reads the current context's state. False (nothing counts as culled)
    // unless it renders into the framebuffer with polygons filled, culls
    // either back or front faces alone and clips with no plane of its own.
    bool readState();

    // The same from given values: the column-major product projection x
    // model-view, the viewport's width and height, whether back faces are the
    // culled ones and whether counter-clockwise triangles face front.
    void setState(const double modelViewProjection[16], int width, int height, bool cullBack, bool ccwFront);

    // Window positions of the grid points (row, column) of `points`.
    void project(const float (&points)[kMeshSide][kMeshSide][3]);

    // The triangles of the strip of rows `first` and `second` that runs
    // (first, 0), (second, 0), (first, 1), (second, 1), ...: flag t
    // (0 .. 2 x 64 - 3) is set when triangle t, strip points t, t + 1 and
    // t + 2 in the strip's winding, would be culled for sure.
    using StripFlags = std::array<unsigned char, 2 * kMeshSide>;
    StripFlags culledInStrip(int first, int second) const;

    // Whether the points 0..columns-1 of rows `first` and `second` all lie
    // inside the view volume with the margin above: then the driver clips
    // nothing that runs through them only.
    bool rowsInside(int first, int second, int columns) const;

private:
    // Window position relative to the viewport's centre, and the bound of
    // the driver's deviation from it in pixels (infinite where not judged).
    // One column beyond the grid, never judged, keeps the strip loop simple.
    float x_[kMeshSide][kMeshSide + 1]{};
    float y_[kMeshSide][kMeshSide + 1]{};
    float error_[kMeshSide][kMeshSide + 1]{};
    int insideColumns_[kMeshSide]{}; // the leading points of each row inside

    double mvp_[16]{};
    double magnitude_[16]{}; // sums of the magnitudes of each entry's terms
    double halfWidth_ = 0, halfHeight_ = 0;
    float culledSide_ = 0; // sign of the doubled area of a culled triangle
};

} // namespace studio
