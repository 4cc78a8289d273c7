#include "studio/waterfall/NQ3DSpectrumOverlays.h"

#include "studio/analysis/BrainSwitchTable.h"
#include "studio/analysis/NQ3DSpectrum.h"
#include "studio/analysis/NQFFT.h"
#include "studio/analysis/UsableGain.h"
#include "studio/glkit/MaterialPresets.h"
#include "studio/shell/SetDisplay.h"
#include "studio/waterfall/NQ3DSpectrumGLView.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include <QRectF>

namespace studio {

namespace {

const QColor kTextColour = QColor::fromRgbF(1, 1, 1, 1);
const QColor kBoxColour = QColor::fromRgbF(0.5, 0.5, 0.5, 0.5);
const QColor kBorderColour = QColor::fromRgbF(0.8, 0.8, 0.8, 0.8);

// Helvetica 10, white (fontconfig gives the nearest sans).
const TextAttributes& stanStringAttrib()
{
    static const TextAttributes a{QStringLiteral("Helvetica"), 10.0, false, QColor(Qt::white)};
    return a;
}

const QChar kMicro(0x00B5);

void drawSlot(const NQ3DSpectrumOverlays::Slot& slot, float x, float y)
{
    if (slot)
        slot->drawAtPoint(x, y);
}

float frameHeight(const NQ3DSpectrumOverlays::Slot& slot)
{
    return slot ? static_cast<float>(slot->frameSize().height()) : 0.0f;
}

float frameWidth(const NQ3DSpectrumOverlays::Slot& slot)
{
    return slot ? static_cast<float>(slot->frameSize().width()) : 0.0f;
}

// The texts placed in the current pass, and the scene's texts under it.
std::vector<QRectF> placedTexts;
// The texts drawn in the current pass, where each was drawn.
std::vector<NQ3DSpectrumOverlays::LaidText> drawnTexts;

void noteDrawn(const NQ3DSpectrumOverlays::Slot& slot, const QRectF& r)
{
    if (slot)
        drawnTexts.push_back({r, slot->string().plainText()});
}
const std::vector<QRectF>* sceneTexts = nullptr;

// Offsets to try for a text that covers another, nearest first: along its
// line by parts of its width, and up or down a pixel at a time (a vertical
// pixel counts twice).
const std::vector<QPointF>& offsetsFor(float width)
{
    static std::vector<QPointF> offsets;
    static float madeFor = -1;
    if (madeFor != width) {
        madeFor = width;
        offsets.clear();
        for (int q = -8; q <= 8; ++q)
            for (int dy = -160; dy <= 160; dy += 2)
                offsets.emplace_back(0.25 * width * q, dy);
        std::stable_sort(offsets.begin(), offsets.end(), [](const QPointF& a, const QPointF& b) {
            return std::abs(a.x()) + 2 * std::abs(a.y()) < std::abs(b.x()) + 2 * std::abs(b.y());
        });
    }
    return offsets;
}

bool coversAText(const QRectF& r)
{
    // One pixel apart at least, so that two boxes never merge.
    const QRectF near = r.adjusted(-1, -1, 1, 1);
    const auto covers = [&](const QRectF& t) { return near.intersects(t); };
    return std::any_of(placedTexts.begin(), placedTexts.end(), covers) ||
           (sceneTexts && std::any_of(sceneTexts->begin(), sceneTexts->end(), covers));
}

// Where the rectangle r (a text or a column of texts) stands in a W x H
// view: where it is asked for when it covers no text there, else at the
// nearest place inside the view that covers none (the place asked for, moved
// inside the view, when there is none). The place is taken.
QRectF placeInView(QRectF r, float W, float H)
{
    r.moveLeft(std::max(2.0, std::min(r.x(), W - r.width() - 2.0)));
    r.moveTop(std::max(2.0, std::min(r.y(), H - r.height() - 2.0)));
    if (coversAText(r)) {
        for (const QPointF& d : offsetsFor(static_cast<float>(r.width()))) {
            const QRectF p = r.translated(d);
            if (p.left() >= 2 && p.right() <= W - 2 && p.top() >= 2 && p.bottom() <= H - 2 && !coversAText(p)) {
                r = p;
                break;
            }
        }
    }
    placedTexts.push_back(r);
    return r;
}

// A text wholly inside a view W x H, clear of the texts placed before it and
// of the scene's: a text wider than the view is drawn narrower to fit.
QRectF drawInView(const NQ3DSpectrumOverlays::Slot& slot, float x, float y, float W, float H)
{
    if (!slot)
        return {};
    const float w = frameWidth(slot), room = W - 4.0f;
    QRectF r(x, y, w, frameHeight(slot));
    if (w > room && room > 0)
        r = QRectF(2.0f, y, room, frameHeight(slot) * room / w);
    r = placeInView(r, W, H);
    noteDrawn(slot, r);
    if (r.width() < w)
        slot->drawWithBounds(static_cast<float>(r.x()), static_cast<float>(r.y()), static_cast<float>(r.width()),
                             static_cast<float>(r.height()));
    else
        drawSlot(slot, static_cast<float>(r.x()), static_cast<float>(r.y()));
    return r;
}

bool atHomePose(const NQ3DSpectrumGLView& v)
{
    return v.sphi >= 85 && v.sphi <= 95 && v.stheta >= 40.25f && v.stheta <= 50.25f && v.Xposition >= -5 &&
           v.Xposition <= 5 && v.Yposition >= -45 && v.Yposition <= -35;
}

} // namespace

const char* const kCaptionTexts[kCaptionCount] = {
    "Left", "Left CH 1", "Left CH 3", "Right", "Right CH 2", "Right CH 4", "Coherence",
    "Coherence CH 1 & CH 2", "Coherence CH 3 & CH 4", "Coherence CH 1 & CH 3", "Coherence CH 2 & CH 4",
    "Coherence CH 1 & CH 4", "Coherence CH 2 & CH 3", "G: Gamma:31..40Hz", "H: BetaHigh:21..30Hz",
    "M: BetaMiddle:16..20Hz", "L: BetaLow/SMR:13..15Hz", "A: Alpha:8..12Hz", "T: Theta:5..7Hz", "D: Delta:2..4Hz",
    "E: Eye:0..1Hz",
    ("E:Eye(0..1), D:Delta(2..4), T:Theta(5..7), A:Alpha(8..12), L:BetaLow/SMR(13..15), M:BetaMiddle(16..20), "
     "H:BetaHigh(21..30), G:Gamma(31..40) Hz")};

QString bsResultText(const BrainSwitchResultBlock& block, int s)
{
    const auto& m = block.marker[s];
    return QString::asprintf("BS%d 1:(%d, %2.3f), 2:(%d, %2.3f), 3:(%d, %2.3f)", s, static_cast<int>(m[0].value),
                             static_cast<double>(m[0].frequency), static_cast<int>(m[1].value),
                             static_cast<double>(m[1].frequency), static_cast<int>(m[2].value),
                             static_cast<double>(m[2].frequency));
}

QString bsDefinitionText(const BrainSwitchRecord& record, int k, bool coherence)
{
    if (k == 0)
        return coherence ? QStringLiteral("BS0  :(95.0, 100.0, 0.0, 60.0)") : QStringLiteral("BS0  :(0.7, 10.0, 0.0, 60.0)");
    if (k == 9)
        return coherence ? QStringLiteral("BS   :( L/H coherence,  L/H Hz)")
                         : QStringLiteral("BS   :( L/H ") + kMicro + QStringLiteral("V,      L/H Hz)");
    const double mult = coherence ? 10.0 : 1.0;
    return QString::asprintf("BS%d :(%2.1f, %2.1f, %2.1f, %2.1f)", k, record.PL(k) * mult, record.PH(k) * mult,
                             static_cast<double>(record.FL(k)), static_cast<double>(record.FH(k)));
}

QString peakLineText(int c)
{
    if (c < 0 || c > 3)
        return {};
    PeakMarker row[3];
    {
        std::lock_guard lock(NQFFT::resultsMutex());
        for (int j = 0; j < 3; ++j)
            row[j] = PeakfftPowerFV[c][0][j];
    }
    const double gain = usableGain(displayGainX[c].load());
    return QString::asprintf("CH %d peak power (", c + 1) + kMicro +
           QString::asprintf("V,Hz) 1:(%2.1f, %2.1f), 2:(%2.1f, %2.1f), 3:(%2.1f, %2.1f)", row[0].value / gain,
                             static_cast<double>(row[0].frequency), row[1].value / gain,
                             static_cast<double>(row[1].frequency), row[2].value / gain,
                             static_cast<double>(row[2].frequency));
}

void NQ3DSpectrumOverlays::setSlot(Slot& slot, const QString& text)
{
    if (!slot) {
        slot = std::make_unique<StringTexture>(text, stanStringAttrib(), kTextColour, kBoxColour, kBorderColour);
        return;
    }
    if (slot->string().plainText() != text)
        slot->setString(text, stanStringAttrib());
}

void NQ3DSpectrumOverlays::updateBSString(int m)
{
    const BrainSwitchResultBlock block = NQ3DSpectrum::resultBlock(m);
    for (int s = 0; s <= 8; ++s)
        setSlot(BS[static_cast<size_t>(s)], bsResultText(block, s));
    setSlot(BS[9], QStringLiteral("peak1:(count,Hz), peak2:(count,Hz), peak3:(count,Hz)"));
}

void NQ3DSpectrumOverlays::updateBSCString(int m) { updateBSString(m); }

void NQ3DSpectrumOverlays::updateBSNString(int m, int shapeChange)
{
    if (m < 0 || m > 9)
        return;
    const bool coherence = shapeChange >= 6 && shapeChange <= 11;
    for (int k = 0; k <= 9; ++k)
        setSlot(BSN[static_cast<size_t>(k)], bsDefinitionText(brainSWX[m], k, coherence));
}

void NQ3DSpectrumOverlays::updatePeak3String()
{
    for (int c = 0; c < 3; ++c)
        setSlot(peak[static_cast<size_t>(c)], peakLineText(c));
}

void NQ3DSpectrumOverlays::updatePeak4String()
{
    for (int c = 0; c < 4; ++c)
        setSlot(peak[static_cast<size_t>(c)], peakLineText(c));
}

void NQ3DSpectrumOverlays::updateBrainString()
{
    for (int i = 0; i < kCaptionCount; ++i)
        setSlot(captions[static_cast<size_t>(i)], QString::fromUtf8(kCaptionTexts[i]));
}

void NQ3DSpectrumOverlays::updateInfoString(int width, int height)
{
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    setSlot(infoStringTex, QString::asprintf("(%0.0f x %0.0f) \n%s \n%s", static_cast<double>(width),
                                             static_cast<double>(height), renderer ? renderer : "",
                                             version ? version : ""));
}

void NQ3DSpectrumOverlays::updateCameraString(const double viewPos[3], const double viewDir[3], double aperture)
{
    setSlot(camStringTex,
            QString::asprintf("Camera at (%0.1f, %0.1f, %0.1f) looking at (%0.1f, %0.1f, %0.1f) with %0.1f aperture",
                              viewPos[0], viewPos[1], viewPos[2], viewDir[0], viewDir[1], viewDir[2], aperture));
}

void NQ3DSpectrumOverlays::createHelpString()
{
    helpStringTex = std::make_unique<StringTexture>(
        QStringLiteral("Cmd-A: animate    Cmd-I: show info \n'h': toggle help    'c': toggle OpenGL caps"),
        stanStringAttrib(), QColor::fromRgbF(1, 1, 1, 1), QColor::fromRgbF(0, 0.5, 0, 0.5),
        QColor::fromRgbF(0.3, 0.8, 0.3, 0.8));
}

void NQ3DSpectrumOverlays::createMessageString()
{
    msgStringTex = std::make_unique<StringTexture>(QStringLiteral("No messages..."), stanStringAttrib(), kTextColour,
                                                   kBoxColour, kBorderColour);
}

void NQ3DSpectrumOverlays::drawInfo(const NQ3DSpectrumGLView& view, float W, float H)
{
    // The scale divides by both sides.
    if (W <= 0 || H <= 0)
        return;
    const GLboolean depth = glIsEnabled(GL_DEPTH_TEST);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    GLint matrixMode = GL_MODELVIEW;
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glScalef(2.0f / W, -2.0f / H, 1.0f);
    glTranslatef(-W / 2.0f, -H / 2.0f, 0.0f);
    glColor4f(1, 1, 1, 1);

    placedTexts.clear();
    drawnTexts.clear();
    sceneTexts = &view.sceneTexts;
    const int one = view.oneBrainwave.load(), two = view.towBrainwave.load(), shape = view.shapeChange.load();
    const bool single = one == 0 && two == 0 && shape >= 2 && shape <= 11;
    const float step = frameHeight(captions[kCoherence]) + 1.0f;
    // The heart display shows the band legend line and the bottom captions:
    // the line goes on the row above the captions, and the band column ends
    // above the line.
    const bool heart = one == 0 && two == 0 && shape == 0;
    float legendY = heart ? H - 20 - frameHeight(captions[kLeft]) - 2 : H - 20;
    const auto bandColumn = [&](float y) {
        if (heart)
            y = std::min(y, legendY - 8 * step - 2);
        // The column stands as a whole, its rows aligned.
        float widest = 0;
        for (int i = kGamma; i <= kEye; ++i)
            widest = std::max(widest, frameWidth(captions[static_cast<size_t>(i)]));
        const QRectF column = placeInView(QRectF(W - 133.0f, y, widest, 8 * step - 1), W, H);
        y = static_cast<float>(column.y());
        for (int i = kGamma; i <= kEye; ++i, y += step) {
            const auto& slot = captions[static_cast<size_t>(i)];
            noteDrawn(slot, QRectF(column.x(), y, frameWidth(slot), frameHeight(slot)));
            drawSlot(slot, static_cast<float>(column.x()), y);
        }
    };
    const auto bottomCaptions = [&] {
        drawInView(captions[kLeft], W / 4 - 20, H - 20, W, H);
        drawInView(captions[kRight], 3 * W / 4 - 20, H - 20, W, H);
        drawInView(captions[kCoherence], W / 2 - 20, H - 20, W, H);
    };

    // A: the switch columns of a single-source display. Each column stands
    // as a whole, its rows aligned, every row whole inside the view: the
    // results column moves left when its rows (as wide as the font makes
    // them) would run past the right edge.
    if (single && view.setshowBSinfoX != 0) {
        static const int kRows[10] = {0, 8, 7, 6, 5, 4, 3, 2, 1, 9};
        const float top = 55.0f * H / 594.0f;
        for (int column = 1; column >= 0; --column) {
            const auto& rows = column == 0 ? BS : BSN;
            float widest = 0, height = 0;
            for (int r : kRows) {
                widest = std::max(widest, frameWidth(rows[static_cast<size_t>(r)]));
                height += frameHeight(BS[static_cast<size_t>(r)]) + 2.0f;
            }
            if (widest <= 0)
                continue;
            const QRectF at = placeInView(
                QRectF(column == 0 ? W / 2 + 120.0f * W / 859.0f : 10.0f, top, widest, height - 2.0f), W, H);
            float y = static_cast<float>(at.y());
            for (int r : kRows) {
                const auto& slot = rows[static_cast<size_t>(r)];
                noteDrawn(slot, QRectF(at.x(), y, frameWidth(slot), frameHeight(slot)));
                drawSlot(slot, static_cast<float>(at.x()), y);
                y += frameHeight(BS[static_cast<size_t>(r)]) + 2.0f;
            }
        }
    }
    // B: band legend and the single channel's peak line.
    if (one == 0 && two == 0) {
        if (shape != 0 && !(shape >= 6 && shape <= 11))
            drawInView(peak[1], W - 400, 10, W, H);
        if (const QRectF legend = drawInView(captions[kAllBand], W / 4 - 100, legendY, W, H); !legend.isNull())
            legendY = static_cast<float>(legend.y());
    }
    // C: left-right displays.
    if (one == 1) {
        if (W > 800) {
            drawInView(peak[0], 10, 10, W, H);
            drawInView(peak[1], W - 400, 10, W, H);
            bandColumn(H / 2 + 30);
        }
        bottomCaptions();
    }
    // D: the two-set display.
    if (two == 1) {
        if (W > 800) {
            drawInView(peak[2], 10, 10, W, H);
            drawInView(peak[3], W - 400, 10, W, H);
            drawInView(peak[0], 10, 30, W, H);
            drawInView(peak[1], W - 400, 30, W, H);
            bandColumn(H / 2 + 100);
        }
        if (atHomePose(view)) {
            const float w = W / 10, h = H / 10;
            drawInView(captions[kLeft1], 4 * w - 30, 7 * h, W, H);
            drawInView(captions[kRight2], 6 * w - 20, 7 * h, W, H);
            drawInView(captions[kCoherence12], 5 * w - 60, H - 20, W, H);
            drawInView(captions[kCoherence14], 2.5f * w - 70, H - 20, W, H);
            drawInView(captions[kCoherence23], 7.5f * w - 50, H - 20, W, H);
            drawInView(captions[kLeft3], 4 * w - 20, h, W, H);
            drawInView(captions[kRight4], 6 * w - 20, h, W, H);
            drawInView(captions[kCoherence34], 5 * w - 60, 4.5f * h, W, H);
            drawInView(captions[kCoherence13], w - 60, 2.5f * h, W, H);
            drawInView(captions[kCoherence24], 9 * w - 60, 2.5f * h, W, H);
        }
    }
    // E: the heart display.
    if (two == 0 && one == 0 && shape == 0) {
        if (W > 800) {
            drawInView(peak[2], 10, 10, W, H);
            drawInView(peak[0], 10, 30, W, H);
            drawInView(peak[1], W - 400, 30, W, H);
            bandColumn(H / 2 + 100);
        }
        bottomCaptions();
    }

    sceneTexts = nullptr;
    laid = drawnTexts;
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(static_cast<GLenum>(matrixMode));
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    glDisable(GL_BLEND);
    if (depth)
        glEnable(GL_DEPTH_TEST);
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        std::fprintf(stderr, "Error: GL error 0x%x in the text overlays\n", error);
}

void drawBSMixOverlays(NQ3DSpectrumGLView& view)
{
    if (!view.overlays)
        view.overlays = std::make_shared<NQ3DSpectrumOverlays>();
    NQ3DSpectrumOverlays& o = *view.overlays;
    placedTexts.clear();
    const int one = view.oneBrainwave.load(), two = view.towBrainwave.load(), shape = view.shapeChange.load();
    setMaterial(8);
    if (one == 0) {
        if (view.setshowBSinfoX != 0 && shape >= 2 && shape <= 11) {
            o.updateBSString(shape - 2);
            o.updateBSNString(shape - 2, shape);
        }
        if (shape >= 2 && shape <= 5)
            o.updatePeak1String(shape - 2);
        // The captions and legend show from a single-source display's first frame too.
        if (shape >= 2 && shape <= 11)
            o.updateBrainString();
    }
    if (one == 1) {
        o.updatePeak0String(shape == 0 ? 0 : 2);
        o.updatePeak1String(shape == 0 ? 1 : 3);
        o.updateBrainString();
    }
    if (two == 0 && one == 0 && shape == 0) {
        o.updatePeak3String();
        o.updateBrainString();
    }
    if (two == 1) {
        o.updatePeak4String();
        o.updateBrainString();
    }
    // Once per frame, whatever the display: every translucent box blends once.
    view.drawText();
    o.drawInfo(view, static_cast<float>(view.viewWidth), static_cast<float>(view.viewHeight));
    setMaterial(setBSMaterialX);
}

} // namespace studio
