// The brain-wave image behind "Brain Wave Image": an output-image provider
// made anew on every execution of the patch, filled with the image size, four
// colours, a graph mode and eleven values per side. Graph mode 2 draws the
// band bars, graph mode 3 the CH1 spectrum waterfall on a spring-mesh
// surface; the other modes draw nothing.
#pragma once

#include "platform/qc/QCImage.h"
#include "plugins/solid/EngineFeed.h"
#include "plugins/solid/MeshColour.h"
#include "plugins/solid/SpringMesh.h"

#include <QColorSpace>

#include <memory>

namespace velmimage {

// 1 until the first graph-mode-3 provider of the process has set up the
// surface's process-wide tables and sizes. Render thread only.
extern int firstTimeinitGL;

inline constexpr int kImageValues = 11; // nine bands, peak voltage, peak frequency

class GLImage final : public platform::qc::QCPlugInOutputImageProvider {
public:
    // Null when the colour space is invalid, a size is 0, or the top or
    // bottom colour is missing. The two side markers are not used.
    static std::shared_ptr<GLImage>
    create(const QColorSpace& colorSpace, unsigned pixelsWide, unsigned pixelsHigh,
           const velmsolid::Rgba* topColor, const velmsolid::Rgba* bottomColor,
           const velmsolid::Rgba* topLineColor, const velmsolid::Rgba* centerLineColor,
           unsigned graphMode, int putDataToGraph, const double left[kImageValues],
           int putDataToGraphR, const double right[kImageValues]);

    ~GLImage() override;

    // Side 0 stores the values as the left side's, 1 as the right side's.
    void putDataToGraphA(int side, const double values[kImageValues]);

    QRectF imageBounds() const override;
    QColorSpace imageColorSpace() const override { return _colorSpace; }
    bool canRenderWithCGLContext(platform::qc::CGLContextObj) const override { return true; }
    bool renderWithCGLContext(platform::qc::CGLContextObj ctx, const QRectF& bounds) override;
    // The bars depend on this provider's values only; the mesh of graph
    // mode 3 moves on at every render.
    bool rendersSameImageEachTime() const override { return _graphmode != 3; }
    // One bar row k of side s with value P, in pixel units of the image.
    void renderHolizontalBar(int k, int side, double P) { drawRow(k, side, P, true); }
    // Whether the rows above each row paint over its strip wholly, so that
    // leaving the strip out draws the same image: every value is a moderate
    // finite number and the current GL state makes the last draw of a pixel
    // its colour (no blending, depth, stencil or alpha test, culling, ...).
    bool rowsCoverStrips() const;

    unsigned graphMode() const { return _graphmode; }
    double value(int side, int k) const { return side == 0 ? left_[k] : right_[k]; }
    // The mesh of graph mode 3; null in the other modes.
    velmsolid::MeshSurface* surface() { return surf_.get(); }
    // The waterfall (history and row clock) that graph mode 3 feeds: the
    // patch hands every provider it makes its own one, so that the rows go
    // on from provider to provider. A provider given none has a fresh one.
    void useWaterfall(std::shared_ptr<velmsolid::OwnHistoryFeed> waterfall);
    const std::shared_ptr<velmsolid::OwnHistoryFeed>& waterfall();

    // The bundle's engine as the waterfall feed sees it.
    static velmsolid::FeedEngine& bundleEngine();

    // Surface settings of graph mode 3.
    double inputX = 0, inputY = 0, inputZ = 0;
    double inputRX = 0, inputRY = 0, inputRZ = 0;
    double inputScale = 0, inputDisplaySize = 0, inputDisplayMode = 0, inputColorMode = 0;
    double inputWaveMode = 0, inputWaveSpeed = 0, inputBrainCH = 0;
    char inputGo = 0;

private:
    GLImage() = default;

    // A bar row; the strip above it only with strip.
    void drawRow(int k, int side, double P, bool strip);
    void initPosition();
    void initGL();
    void wavednb();
    void _drawGL();

    QColorSpace _colorSpace;
    unsigned _width = 0, _height = 0;
    float _topColor[4] = {};
    float _bottomColor[4] = {};
    float _topLineColor[4] = {};
    float _centerLineColor[4] = {};
    unsigned _graphmode = 0;
    double left_[kImageValues] = {};
    double right_[kImageValues] = {};
    std::unique_ptr<velmsolid::MeshSurface> surf_;
    std::shared_ptr<velmsolid::OwnHistoryFeed> waterfall_;
};

// Scale step of the mesh image's draw entry for a display-size index.
float imageScaleStep(int displaySize);

} // namespace velmimage
