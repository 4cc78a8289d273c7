/*
 * Draws a fixed set of brain-wave values with immediate-mode OpenGL, as two-sided bars or as a
 * mesh surface, depending on the graph mode. create() copies size, colours and values into a new
 * provider, which renderWithCGLContext() later turns into pixels. For bars it asks
 * rowsCoverStrips() what may be left out, then calls drawRow() for both sides of a value, from the
 * bottom row up. For the mesh it runs a setup guarded by the process-wide firstTimeinitGL, then
 * _drawGL(), where wavednb() moves the surface on before it is drawn. Hand over a shared waterfall
 * before the first render, or the provider makes its own.
 */
#include "plugins/image/GLImage.h"

#include "plugins/solid/MeshDraw.h"
#include "plugins/solid/WaterfallFeed.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velmimage {

int firstTimeinitGL = 1;

namespace {

// A null pointer gives four zeros, alpha included, so the two line colours may be left out;
// create() rejects null for the other two.
void copyColour(float out[4], const velmsolid::Rgba* c)
{
    if (c)
        std::memcpy(out, c->c, sizeof c->c);
    else
        std::fill(out, out + 4, 0.0f); // nothing drawn in a missing colour
}

void vertex(const float c[4], double x, double y)
{
    glColor4f(c[0], c[1], c[2], c[3]);
    glVertex2d(x, y);
}

} // namespace

// Index 2 shares the default with values outside 0 to 3. In graph mode 3 create() sets size 3, so
// _drawGL() gets 0.017 and multiplies it by an inputScale of 2.0, a factor of 0.034.
float imageScaleStep(int displaySize)
{
    switch (displaySize) {
    case 0: return 0.04f;
    case 1: return 0.03f;
    case 3: return 0.017f;
    default: return 0.02f;
    }
}

std::shared_ptr<GLImage>
GLImage::create(const QColorSpace& colorSpace, unsigned pixelsWide, unsigned pixelsHigh,
                const velmsolid::Rgba* topColor, const velmsolid::Rgba* bottomColor,
                const velmsolid::Rgba* topLineColor, const velmsolid::Rgba* centerLineColor,
                unsigned graphMode, int, const double left[kImageValues], int,
                const double right[kImageValues])
{
    if (!colorSpace.isValid() || pixelsWide == 0 || pixelsHigh == 0 || !topColor || !bottomColor)
        return nullptr;
    // The constructor is private, so make_shared could not reach it.
    std::shared_ptr<GLImage> img(new GLImage());
    img->_graphmode = graphMode;
    // A null array is skipped by putDataToGraphA() and leaves that side at its initial zeros.
    img->putDataToGraphA(0, left);
    img->putDataToGraphA(1, right);
    img->_colorSpace = colorSpace;
    img->_width = pixelsWide;
    img->_height = pixelsHigh;
    copyColour(img->_topColor, topColor);
    copyColour(img->_bottomColor, bottomColor);
    copyColour(img->_topLineColor, topLineColor);
    copyColour(img->_centerLineColor, centerLineColor);
    // Only graph mode 3 gets a surface. initPosition(), initGL(), wavednb() and _drawGL() use
    // surf_ without a test of their own and rely on the one in renderWithCGLContext().
    if (graphMode == 3) {
        img->inputScale = 2.0;
        img->inputDisplaySize = 3.0;
        img->inputDisplayMode = 3.0;
        img->inputColorMode = 1.0;
        img->inputWaveMode = 10.0;
        img->inputWaveSpeed = 2.0;
        img->inputGo = 1;
        img->inputBrainCH = 0.0;
        img->surf_ = std::make_unique<velmsolid::MeshSurface>(velmsolid::MeshSurface::Edition::Image, 1);
    }
    return img;
}

GLImage::~GLImage() = default;

velmsolid::FeedEngine& GLImage::bundleEngine()
{
    // Built on the first call; later calls return the same object, so the feeds of different
    // providers work on one engine.
    static velmsolid::EngineFeed engine;
    return engine;
}

void GLImage::useWaterfall(std::shared_ptr<velmsolid::OwnHistoryFeed> waterfall)
{
    waterfall_ = std::move(waterfall);
}

const std::shared_ptr<velmsolid::OwnHistoryFeed>& GLImage::waterfall()
{
    // Made on first use only, so a provider that is given a waterfall in time creates no spare
    // one.
    if (!waterfall_)
        waterfall_ = std::make_shared<velmsolid::OwnHistoryFeed>(bundleEngine());
    return waterfall_;
}

void GLImage::putDataToGraphA(int side, const double values[kImageValues])
{
    if (!values)
        return;
    if (side == 0)
        std::copy(values, values + kImageValues, left_);
    else if (side == 1)
        std::copy(values, values + kImageValues, right_);
}

QRectF GLImage::imageBounds() const
{
    return QRectF(0, 0, _width, _height);
}

// Draws into the context that is current and ignores the argument. The result is true also for
// modes that draw nothing. For bars only the projection is replaced; the host's modelview matrix
// still applies.
bool GLImage::renderWithCGLContext(platform::qc::CGLContextObj, const QRectF& bounds)
{
    GLint matrixMode = GL_MODELVIEW;
    if (_graphmode == 2) {
        glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        // Our own pixel projection, whatever the host left current.
        glLoadIdentity();
        glOrtho(bounds.x(), bounds.x() + bounds.width(), bounds.y(), bounds.y() + bounds.height(),
                -1.0, 1.0);
        // Only the last row's strip stays in sight when later rows paint
        // over the others: drawing them would cost most of the pixels.
        const bool covered = rowsCoverStrips();
        // Bottom row first: a row's strip reaches from its top to the image's top, so later rows
        // must paint over it. With a height of 256 a row is 23 high; row 0 fills 0 to 23, row 10
        // fills 230 to 253, and only 253 to 256 remains visible as strip.
        for (int k = 0; k < kImageValues; ++k) {
            const bool strip = !covered || k == kImageValues - 1;
            drawRow(k, 0, left_[k], strip);
            drawRow(k, 1, right_[k], strip);
        }
        glPopMatrix();
        glMatrixMode(static_cast<GLenum>(matrixMode));
    } else if (_graphmode == 3 && surf_) {
        if (firstTimeinitGL) {
            // initGL() puts in base values (size 2, speed 2, display mode 4), so the provider's
            // own settings have to follow it, and the reset comes last. The history is cleared
            // only on this first pass; later providers keep the rows collected so far.
            initPosition();
            initGL();
            surf_->godnb();
            surf_->setdSizedb(static_cast<int>(inputDisplaySize));
            surf_->setSpeeddnb(static_cast<int>(inputWaveSpeed));
            velmsolid::setDisplaydb(*surf_, static_cast<int>(inputDisplayMode));
            surf_->resetdnb(10);
            firstTimeinitGL = 0;
        } else {
            // Shading is context state, and the host restores its own state
            // after every render: set it for each provider.
            velmsolid::setDisplaydb(*surf_, static_cast<int>(inputDisplayMode));
        }
        glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        // The matrix mode stays on projection during _drawGL(), so its transforms build on this
        // identity and act after the modelview matrix.
        glLoadIdentity();
        _drawGL();
        glPopMatrix();
        glMatrixMode(static_cast<GLenum>(matrixMode));
    }
    return true;
}

// The limit is 2 to the power 24, up to which a float holds every whole number. The comparison is
// negated so that NaN, which fails any <=, also gives false and keeps the strips.
bool GLImage::rowsCoverStrips() const
{
    // Each row's bar and rest meet where the truncated and unsigned values
    // agree; coordinates stay exact in single precision.
    for (const double* side : {left_, right_})
        for (int k = 0; k < kImageValues; ++k)
            if (!(std::abs(side[k]) <= 16777216.0))
                return false;
    for (GLenum cap : {GL_BLEND, GL_COLOR_LOGIC_OP, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_ALPHA_TEST,
                       GL_CULL_FACE, GL_POLYGON_STIPPLE, GL_POLYGON_SMOOTH})
        if (glIsEnabled(cap))
            return false;
    GLint polygonMode[2] = {GL_FILL, GL_FILL};
    glGetIntegerv(GL_POLYGON_MODE, polygonMode);
    // Starts at 0 because a context that does not know the query leaves the variable untouched,
    // and then no shader program counts as active.
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    return polygonMode[0] == GL_FILL && polygonMode[1] == GL_FILL && program == 0;
}

void GLImage::drawRow(int k, int side, double P, bool strip)
{
    const int W = static_cast<int>(_width);
    const int H = static_cast<int>(_height);
    const int half = W / 2;
    // Whole-number division: a height of 256 gives rows of 23 and leaves 3 pixels over at the top.
    // Below a height of 11 the rows have no height.
    const int step = H / 11;
    const int yTop = (k + 1) * step;
    const int yBottom = k * step;
    const int L = static_cast<int>(P);
    // With W 256 and P 50.7 both L and U are 50: the left bar covers 78 to 128 and its rest 0 to
    // 78, the right bar 133 to 183 and its rest 183 to 256. A negative P or NaN gives U 0.
    const unsigned U = P > 0.0 ? static_cast<unsigned>(P) : 0u;
    const float dimTop[4] = {_bottomColor[0] / 3.0f, _bottomColor[1] / 3.0f,
                             _bottomColor[2] / 3.0f, _bottomColor[3] / 3.0f};
    const float dimBottom[4] = {_topColor[0] / 3.0f, _topColor[1] / 3.0f, _topColor[2] / 3.0f,
                                _topColor[3] / 3.0f};

    glBegin(GL_QUADS);
    // The bar, from the top colour at its upper edge to the bottom colour.
    double x0, x1;
    if (side == 0) {
        x0 = half - L <= 0 ? 0 : half - L;
        x1 = half;
    } else if (side == 1) {
        x0 = half + 5;
        x1 = static_cast<double>(half) + 5 + L;
    } else {
        x0 = 0;
        x1 = W;
    }
    vertex(_topColor, x0, yTop);
    vertex(_topColor, x1, yTop);
    vertex(_bottomColor, x1, yBottom);
    vertex(_bottomColor, x0, yBottom);

    // The rest of the row, dimmed and inverted.
    if (side == 0 || side == 1) {
        double r0, r1;
        if (side == 0) {
            // A bar longer than its half makes e negative, and the rest shrinks to the first pixel
            // column: half 128 with U 200 gives -72, hence 0 to 1.
            const double e = static_cast<double>(half) - U;
            r0 = 0;
            r1 = e < 0 ? 1 : e;
        } else {
            r0 = static_cast<double>(half) + 5 + U;
            r1 = W;
        }
        vertex(dimTop, r0, yTop);
        vertex(dimTop, r1, yTop);
        vertex(dimBottom, r1, yBottom);
        vertex(dimBottom, r0, yBottom);
    }

    // The strip above the row, then the centre line.
    if (strip) {
        vertex(_topLineColor, 0, yTop);
        vertex(_topLineColor, W, yTop);
        vertex(_topLineColor, W, H);
        vertex(_topLineColor, 0, H);
    }

    // Comes after the strip, which spans the full width and would hide it. The line is 5 wide, the
    // gap the right side's bars leave by starting at half + 5.
    vertex(_centerLineColor, half, 0);
    vertex(_centerLineColor, half + 5, 0);
    vertex(_centerLineColor, half + 5, H);
    vertex(_centerLineColor, half, H);
    glEnd();
}

void GLImage::initPosition()
{
    surf_->clearMeshes();
    velmsolid::clearHistory(*waterfall());
}

void GLImage::initGL()
{
    surf_->wavingdb = 0;
    surf_->drawFaceNormsdb = 0;
    surf_->antialiasdb = 0;
    surf_->envMapddb = 0;
    velmsolid::reInitColorXZNb();
    surf_->setdSizedb(2);
    surf_->setSpeeddnb(2);
    velmsolid::setDisplaydb(*surf_, 4);
    surf_->resetdnb(10);
}

void GLImage::wavednb()
{
    // create() sets the wave mode to 10 for graph mode 3, which selects the waterfall feed. The
    // other branch steps the springs, and only while wavingdb is set; initGL() clears it.
    if (inputWaveMode > 9.0) {
        velmsolid::OwnHistoryFeed& feed = *waterfall();
        const bool rowEntered = velmsolid::getpositionBrain(
            *surf_, feed, static_cast<int>(inputBrainCH),
            velmsolid::FeedSettings{static_cast<int>(inputWaveSpeed)});
        // The patch's providers share its row clock, so a new provider whose
        // frame brings no row still shows the history the earlier ones built.
        if (!rowEntered && static_cast<int>(inputBrainCH) == 0)
            velmsolid::showHistory(*surf_, feed, 0, 1.0);
    } else if (surf_->wavingdb) {
        surf_->springStep();
    }
}

void GLImage::_drawGL()
{
    const float s = imageScaleStep(static_cast<int>(inputDisplaySize));
    glPushMatrix();
    // OpenGL applies these to a vertex in reverse: scale first, then the rotations about z, y and
    // x, then the shifts. With identity matrices, -1, -1 puts the mesh origin in the lower left
    // corner of the view.
    glTranslated(-1.0, -1.0, 0.0);
    glTranslated(inputX, inputY, inputZ);
    glRotated(inputRX, 1.0, 0.0, 0.0);
    glRotated(inputRY, 0.0, 1.0, 0.0);
    glRotated(inputRZ, 0.0, 0.0, 1.0);
    const double k = static_cast<double>(s) * inputScale;
    glScaled(k, k, k);
    // Must precede the draw call, so that the mesh shows the row that came in with this frame.
    wavednb();
    velmsolid::drawMeshMode(*surf_, 0, static_cast<int>(inputDisplayMode), inputColorMode,
                            velmsolid::DrawColours{});
    glPopMatrix();
}

} // namespace velmimage
