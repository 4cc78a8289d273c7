#include "studio/waterfall/CulledTriangles.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace studio {

namespace {

// Relative error allowed for the driver's single-precision transform (the
// product matrix, four products and sums, the divide) and for this one's:
// a few hundred ulps.
constexpr float kRelative = 3e-5f;
// Sub-pixel snapping (1/256 pixel) and the viewport's own rounding, with room.
constexpr float kSnapPixels = 1.0f / 32.0f;
// Error of a corner that is not judged: no area is beyond it.
constexpr float kNotJudged = std::numeric_limits<float>::infinity();

} // namespace

bool CulledTriangles::readState()
{
    GLint mode = 0, cullMode = 0, frontFace = 0, planes = 0, polygonMode[2] = {0, 0}, viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_RENDER_MODE, &mode);
    if (mode != GL_RENDER || !glIsEnabled(GL_CULL_FACE))
        return false;
    glGetIntegerv(GL_CULL_FACE_MODE, &cullMode);
    glGetIntegerv(GL_POLYGON_MODE, polygonMode);
    if ((cullMode != GL_BACK && cullMode != GL_FRONT) || polygonMode[0] != GL_FILL || polygonMode[1] != GL_FILL)
        return false;
    glGetIntegerv(GL_MAX_CLIP_PLANES, &planes);
    for (GLint p = 0; p < planes; ++p)
        if (glIsEnabled(static_cast<GLenum>(GL_CLIP_PLANE0 + p)))
            return false;
    glGetIntegerv(GL_FRONT_FACE, &frontFace);
    glGetIntegerv(GL_VIEWPORT, viewport);
    double projection[16], modelView[16], product[16], magnitude[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double sum = 0, size = 0;
            for (int k = 0; k < 4; ++k) {
                sum += projection[k * 4 + r] * modelView[c * 4 + k];
                size += std::abs(projection[k * 4 + r] * modelView[c * 4 + k]);
            }
            product[c * 4 + r] = sum;
            magnitude[c * 4 + r] = size;
        }
    setState(product, viewport[2], viewport[3], cullMode == GL_BACK, frontFace == GL_CCW);
    // The driver forms the product in single precision: its error scales
    // with the terms' magnitudes, not with the (possibly cancelling) sum.
    std::copy(magnitude, magnitude + 16, magnitude_);
    return viewport[2] > 0 && viewport[3] > 0;
}

void CulledTriangles::setState(const double modelViewProjection[16], int width, int height, bool cullBack,
                               bool ccwFront)
{
    std::copy(modelViewProjection, modelViewProjection + 16, mvp_);
    for (int k = 0; k < 16; ++k)
        magnitude_[k] = std::abs(mvp_[k]);
    halfWidth_ = 0.5 * width;
    halfHeight_ = 0.5 * height;
    // Counter-clockwise means a positive doubled area in window coordinates.
    culledSide_ = cullBack == ccwFront ? -1.0f : 1.0f;
}

void CulledTriangles::project(const float (&points)[kMeshSide][kMeshSide][3])
{
    float m[16], n[16];
    for (int k = 0; k < 16; ++k) {
        m[k] = static_cast<float>(mvp_[k]);
        n[k] = static_cast<float>(magnitude_[k]);
    }
    const auto halfWidth = static_cast<float>(halfWidth_), halfHeight = static_cast<float>(halfHeight_);
    const float scale = std::max(halfWidth, halfHeight);
    // Row by row, column-wise in the loops so that they vectorise.
    for (int i = 0; i < kMeshSide; ++i) {
        float px[kMeshSide], py[kMeshSide], pz[kMeshSide], xs[kMeshSide], ys[kMeshSide], errors[kMeshSide];
        for (int j = 0; j < kMeshSide; ++j) {
            px[j] = points[i][j][0];
            py[j] = points[i][j][1];
            pz[j] = points[i][j][2];
        }
        for (int j = 0; j < kMeshSide; ++j) {
            // Each clip coordinate and the sum of its terms' magnitudes.
            const auto clip = [&](int r) { return m[r] * px[j] + m[4 + r] * py[j] + m[8 + r] * pz[j] + m[12 + r]; };
            const auto size = [&](int r) {
                return n[r] * std::abs(px[j]) + n[4 + r] * std::abs(py[j]) + n[8 + r] * std::abs(pz[j]) + n[12 + r];
            };
            const float cx = clip(0), cy = clip(1), cz = clip(2), w = clip(3);
            const float sx = size(0), sy = size(1), sz = size(2), sw = size(3);
            // Inside the view volume with margin; false for NaN and infinity. All
            // four tests are made, without branches.
            const bool inside = (int(w > 0.0f) & int(std::abs(cx) <= w - kRelative * (sx + sw)) &
                                 int(std::abs(cy) <= w - kRelative * (sy + sw)) &
                                 int(std::abs(cz) <= w - kRelative * (sz + sw))) != 0;
            const float x = cx / w, y = cy / w;
            const float spread = kRelative * (std::max(sx, sy) + std::max(std::abs(x), std::abs(y)) * sw) / w;
            // Positions written whatever the corner (a select of computed
            // values would not vectorise); outside, the error is infinite
            // (never NaN: max keeps its first argument then), so a triangle
            // with such a corner never counts as culled.
            xs[j] = x * halfWidth;
            ys[j] = y * halfHeight;
            errors[j] = std::max(inside ? 0.0f : kNotJudged, spread * scale + kSnapPixels);
        }
        std::copy(xs, xs + kMeshSide, x_[i]);
        std::copy(ys, ys + kMeshSide, y_[i]);
        std::copy(errors, errors + kMeshSide, error_[i]);
        insideColumns_[i] = static_cast<int>(std::find(errors, errors + kMeshSide, kNotJudged) - errors);
        x_[i][kMeshSide] = y_[i][kMeshSide] = 0.0f;
        error_[i][kMeshSide] = kNotJudged;
    }
}

namespace {

// Culled for sure: the doubled area on the culled side beyond what moving
// each corner by its error (e in x and y, edge components by 2e) can change.
inline bool culledBeyondError(float side, float ax, float ay, float ae, float bx, float by, float be, float cx,
                              float cy, float ce)
{
    const float ux = bx - ax, uy = by - ay, vx = cx - ax, vy = cy - ay;
    const float e = std::max(ae, std::max(be, ce));
    const float bound = 2.0f * (2.0f * e * (std::abs(ux) + std::abs(uy) + std::abs(vx) + std::abs(vy)) + 8.0f * e * e);
    return side * (ux * vy - uy * vx) > bound;
}

} // namespace

CulledTriangles::StripFlags CulledTriangles::culledInStrip(int first, int second) const
{
    const float *fx = x_[first], *fy = y_[first], *fe = error_[first];
    const float *sx = x_[second], *sy = y_[second], *se = error_[second];
    const float side = culledSide_;
    std::array<unsigned char, kMeshSide> even{}, odd{};
    for (int j = 0; j < kMeshSide; ++j) {
        // Strip points 2j, 2j + 1, 2j + 2 and 2j + 1, 2j + 2, 2j + 3 in the
        // strip's winding (the odd one turned to keep it).
        even[j] = culledBeyondError(side, fx[j], fy[j], fe[j], sx[j], sy[j], se[j], fx[j + 1], fy[j + 1], fe[j + 1]);
        odd[j] = culledBeyondError(side, fx[j + 1], fy[j + 1], fe[j + 1], sx[j], sy[j], se[j], sx[j + 1], sy[j + 1],
                                   se[j + 1]);
    }
    StripFlags flags{};
    for (int j = 0; j < kMeshSide; ++j) {
        flags[2 * j] = even[j];
        flags[2 * j + 1] = odd[j];
    }
    return flags;
}

bool CulledTriangles::rowsInside(int first, int second, int columns) const
{
    return std::min(insideColumns_[first], insideColumns_[second]) >= columns;
}

} // namespace studio
