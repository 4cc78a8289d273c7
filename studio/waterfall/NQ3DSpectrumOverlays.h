// The text overlays of a BS mix frame: the brain-switch results and
// definitions columns, the peak lines, captions and band legend, each text in
// a slot of its own (a StringTexture made on first build and updated in place,
// left alone when its text did not change), and the pass that draws them flat
// over the scene in window pixels.
#pragma once

#include "studio/glkit/StringTexture.h"

#include <QOpenGLContext>

#include <QPolygonF>
#include <QRectF>
#include <QSize>
#include <QString>

#include <array>
#include <memory>
#include <vector>

namespace studio {

class NQ3DSpectrumGLView;
struct BrainSwitchResultBlock;
class BrainSwitchRecord;

// ---- texts ----
// "BSs 1:(count, Hz), 2:(..), 3:(..)" of slot s (0..8) of a result block.
QString bsResultText(const BrainSwitchResultBlock& block, int s);
// "BS0  :(..)" for k 0, "BSk :(PL, PH, FL, FH)" for k 1..8 (powers x10 in a
// coherence display), the legend for k 9.
QString bsDefinitionText(const BrainSwitchRecord& record, int k, bool coherence);
// "CH n peak power (µV,Hz) ..." of channel c from row 0 of its peak history.
QString peakLineText(int c);

// Caption and band slots, in their build order.
enum BrainCaption : int {
    kLeft, kLeft1, kLeft3, kRight, kRight2, kRight4, kCoherence, kCoherence12, kCoherence34, kCoherence13,
    kCoherence24, kCoherence14, kCoherence23, kGamma, kBetaH, kBetaM, kSMR, kAlpha, kTheta, kDelta, kEye, kAllBand,
    kCaptionCount
};
extern const char* const kCaptionTexts[kCaptionCount];

class NQ3DSpectrumOverlays {
public:
    using Slot = std::unique_ptr<StringTexture>;

    void updateBSString(int m);
    void updateBSCString(int m);
    void updateBSNString(int m, int shapeChange);
    void updatePeak0String(int c) { setSlot(peak[0], peakLineText(c)); }
    void updatePeak1String(int c) { setSlot(peak[1], peakLineText(c)); }
    void updatePeak3String();
    void updatePeak4String();
    void updateBrainString();
    void updateInfoString(int width, int height);
    void updateCameraString(const double viewPos[3], const double viewDir[3], double aperture);
    void createHelpString();
    void createMessageString();

    // The pass, in a W x H view (nothing when either is 0).
    void drawInfo(const NQ3DSpectrumGLView& view, float W, float H);

    // The slot rule: create with the overlay colours, else update in place
    // when the text changed.
    void setSlot(Slot& slot, const QString& text);
    // The view's text attributes (Helvetica 10, white): every slot is set
    // with them, and the pass measures its texts in the face they give.
    TextAttributes textAttributes{QStringLiteral("Helvetica"), 10.0, false, QColor(Qt::white)};

    // The least view in which the switch columns stand side by side above
    // the band legend, in the face these attributes give.
    QSize leastSwitchView() const;

    // A text of the pass and where it stands: pixels from the view's
    // top-left corner.
    struct LaidText {
        QRectF box;
        QString text;
        StringTexture* slot = nullptr;
    };
    // Where the pass writes the texts of the view's display in a W x H view.
    std::vector<LaidText> plan(const NQ3DSpectrumGLView& view, float W, float H);
    // The texts of the last pass.
    std::vector<LaidText> laid;
    // Where the scene's digits and times stand in this frame (pixels from
    // the view's top-left corner): the captions and peak lines keep off them
    // where they can.
    std::vector<QRectF> sceneMarks;
    // The first and last digit of each frequency axis among them: the
    // captions, legend and peak lines move off them.
    std::vector<QRectF> sceneEnds;
    // The places the lowest and top level of each scale may take, and where
    // a top level standing over its lowest is placed past it: the band
    // legend moves off the latter to a place clear of the former.
    std::vector<QRectF> sceneScaleEnds, sceneStackedEnds;
    // Where the scene's frequency axes run: no caption stands on one.
    std::vector<QPolygonF> sceneAxes;

    std::array<Slot, 10> BS, BSN;
    std::array<Slot, 4> peak;
    std::array<Slot, kCaptionCount> captions;
    // The band legend a part per line, where the view is narrower than it.
    std::array<Slot, 4> legendLines;
    Slot infoStringTex, camStringTex, helpStringTex, msgStringTex;
};

// Step 4 of a frame: the builders of the view's display, then the pass.
void drawBSMixOverlays(NQ3DSpectrumGLView& view);
// The builders of the view's display, and where the pass will write their
// texts (the scene's texts keep off them).
std::vector<QRectF> planBSMixOverlays(NQ3DSpectrumGLView& view, std::vector<QRectF> sceneMarks = {},
                                      std::vector<QRectF> sceneEnds = {}, std::vector<QPolygonF> sceneAxes = {},
                                      std::vector<QRectF> sceneScaleEnds = {},
                                      std::vector<QRectF> sceneStackedEnds = {});

} // namespace studio
