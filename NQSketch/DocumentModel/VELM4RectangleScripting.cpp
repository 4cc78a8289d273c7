/*
 * Answers script properties and commands on boxes: rhythm, channel, view, orientation and
 * rotation. Rhythm and channel are not stored but read back from a box's position and size.
 * Channel and view requests act on the graph window addressed by the shared graphicWindowClass,
 * looking up that window's number in a table and sending it to the window's view. An accepted
 * channel request on a plain box, or an accepted view request, sets graphicWindowClass back to 0,
 * so it must be set anew before each one. Codes are checked before anything is changed.
 */
#include "NQSketch/DocumentModel/VELM4RectangleScripting.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/PortSettings.h"
#include "NQSketch/DocumentModel/SketchVariables.h"
#include "NQSketch/DocumentModel/VELM4LiveWindowBoxes.h"
#include "NQSketch/DocumentModel/VELM4Rectangle.h"
#include "studio/graphs/NQ2DBarGraphView.h"
#include "studio/graphs/NQRawwaveGraphView.h"
#include "studio/shell/AppleScript.h"
#include "studio/shell/NQAppController.h"
#include "studio/shell/SetFFTController.h"
#include "studio/waterfall/NQ2DSpectrumGLView.h"
#include "studio/waterfall/NQ3DSpectrumGLView.h"

#include <cmath>

namespace studio::boxscripting {

namespace {

struct Band {
    uint32_t code;
    const char* script;
};

// Adjacent string literals are joined at compile time, so each argument must be a quoted literal.
// Position y and height are the same for all bands; only the word, colour, x and width differ.
#define VELM4_BAND_SCRIPT(word, colour, x, w)                                                                         \
    "tell application \"VELM4\"\nmake new " word " at end of document 1 with properties {fill color:{" colour         \
    "},x position:" x ", y position:78, width:" w ", height:177}\nend tell"

// Each x and width here lies inside the row of the same code in brainRhythm(), so a box made by
// its script reads back as that rhythm. Alpha, for example, has x 151 and width 52, within 150 to
// 204 and below 53. Change the two tables together.
const Band kBands[] = {
    {kEye, VELM4_BAND_SCRIPT("box", "65535, 65535, 400", "40", "19")},
    {kDelta, VELM4_BAND_SCRIPT("rectangle", "65535, 55535, 400", "63", "40")},
    {kTheta, VELM4_BAND_SCRIPT("box", "65535, 45535, 400", "105", "44")},
    {kAlpha, VELM4_BAND_SCRIPT("box", "65535, 35535, 400", "151", "52")},
    {kBeta, VELM4_BAND_SCRIPT("box", "65535, 35535, 400", "205", "239")},
    {kBetaL, VELM4_BAND_SCRIPT("box", "65535, 25535, 400", "205", "47")},
    {kBetaM, VELM4_BAND_SCRIPT("box", "65535, 15535, 400", "255", "56")},
    {kBetaH, VELM4_BAND_SCRIPT("box", "65535, 05535, 400", "313", "99")},
    {kGamma, VELM4_BAND_SCRIPT("box", "65535, 0, 50400", "415", "32")},
};
#undef VELM4_BAND_SCRIPT

// Per code, the number for the raw wave, bar graph, 3D waterfall and BS mix waterfall.
struct CodeNumbers {
    uint32_t code;
    int n[4];
};

// The columns follow the window classes 1 to 4: kCh34 sends 1 to the raw wave but 2 to the bar
// graph.
const CodeNumbers kChannelNumbers[] = {
    {kCh12, {0, 0, 0, 0}}, {kCh34, {1, 2, 1, 1}}, {kCh1, {2, 4, 2, 2}},   {kCh2, {3, 5, 3, 3}},
    {kCh3, {4, 6, 4, 4}},  {kCh4, {5, 7, 5, 5}},  {kChC12, {6, 1, 6, 6}}, {kChC34, {7, 3, 7, 7}},
};

// Some views have one number for all windows, others differ by window: kViewTop is 7, 3, 0 or 1
// for classes 1 to 4.
const CodeNumbers kViewNumbers[] = {
    {kViewNormal, {10, 10, 10, 10}},   {kViewFull, {11, 11, 11, 11}},     {kViewAlphaMax, {12, 12, 12, 12}},
    {kViewAlphaHigh, {13, 13, 13, 13}}, {kViewAlphaMid, {14, 14, 14, 14}}, {kViewAlphaLow, {16, 16, 16, 16}},
    {kViewAlphaAnime, {17, 17, 17, 17}}, {kViewFront, {7, 3, 1, 0}},       {kViewLeft, {7, 3, 3, 3}},
    {kViewRight, {7, 3, 2, 2}},         {kViewTop, {7, 3, 0, 1}},
};

std::optional<int> lookUp(const CodeNumbers* table, size_t count, uint32_t code, int windowClass)
{
    // Window classes count from 1 and the array from 0, hence the - 1 below. Any other class, such
    // as the 0 left after a request, gives no number instead of reading outside the row.
    if (windowClass < 1 || windowClass > 4)
        return std::nullopt;
    for (size_t i = 0; i < count; ++i)
        if (table[i].code == code)
            return table[i].n[windowClass - 1];
    return std::nullopt;
}

// Each row has a number for all four classes, so looking up class 1 is enough to tell whether the
// code is in the table.
bool isCode(const CodeNumbers* table, size_t count, uint32_t code)
{
    return lookUp(table, count, code, 1).has_value();
}

bool isLiveWindowBox(const VELM4Graphic& g)
{
    return dynamic_cast<const VELM4LiveWindowBox*>(&g) != nullptr;
}

// Sends a demo number to the shared view of the addressed window. The 3D
// waterfall's view has no shared instance in this build; its request is dropped.
void sendDemoNumber(int windowClass, int n, bool viewNumber)
{
    // Channel numbers go to the A call of a view and view numbers to the B call, so the two
    // requests stay apart.
    switch (windowClass) {
    case 1:
        viewNumber ? NQRawwaveGraphView::sharedNQRawwaveGraphView().setDemoNumberB(n)
                   : NQRawwaveGraphView::sharedNQRawwaveGraphView().setDemoNumberA(n);
        break;
    case 2:
        viewNumber ? NQ2DBarGraphView::sharedNQ2DBarGraphView().setDemoNumberB(n)
                   : NQ2DBarGraphView::sharedNQ2DBarGraphView().setDemoNumberA(n);
        break;
    case 3:
        viewNumber ? NQ2DSpectrumGLView::sharedNQ2DSpectrumGLView().setDemoNumberB(n)
                   : NQ2DSpectrumGLView::setDemoNumberA(n);
        break;
    case 4:
        viewNumber ? NQ3DSpectrumGLView::sharedNQ3DSpectrumGLView().setDemoNumberB(n)
                   : NQ3DSpectrumGLView::sharedNQ3DSpectrumGLView().queueDemoNumberA(n);
        break;
    default: break;
    }
}

// The analyzer codes; false for codes that are not among them.
bool runAnalyzerCode(uint32_t code, bool act)
{
    // The first switch only recognises the code and picks its setting; the second one acts. A new
    // code must be added to the first, or it is refused before it reaches the second.
    int sampling = 0, fft = 0;
    switch (code) {
    case kPortON:
    case kPortOFF:
    case kRecord:
    case kPlay:
    case kPause:
    case kBegin: break;
    case kSampling120: sampling = 4; break;
    case kSampling240: sampling = 5; break;
    case kSampling480: sampling = 6; break;
    case kFFT256: fft = 1; break;
    case kFFT512: fft = 2; break;
    case kFFT1024: fft = 3; break;
    default: return false;
    }
    // With act false this is a dry run, which lets setBrainChannel() refuse an unknown code before
    // anything happens.
    if (!act)
        return true;
    auto& app = NQAppController::sharedNQAppController();
    switch (code) {
    case kPortON: PortSettings::sharedPortSettings().setAutoPortON(); break;
    case kPortOFF: PortSettings::sharedPortSettings().offPortByManualy(); break;
    case kRecord: app.setRecMode(); break;
    case kPlay: app.setPlayMode(); break;
    // The transport toggles the stored flag, so 0 leaves it paused.
    case kPause: app.setPause(0); break;
    case kBegin: ploop = 0; break;
    default:
        // Only sampling and FFT codes get here, and exactly one of the two numbers is set:
        // kSampling240 passes 5, kFFT512 passes 2.
        if (sampling)
            PortSettings::sharedPortSettings().setsamplingF(sampling);
        if (fft) {
            // Without a controller the FFT request has no effect, yet the code still counts as
            // known.
            if (SetFFTController* c = SetFFTController::sharedSetFFTController())
                c->setFFTpoint(fft);
        }
        break;
    }
    return true;
}

} // namespace

// An unknown code gives an empty string, never null, so setBrainRhythm() can test the first
// character.
const char* bandScript(uint32_t rhythm)
{
    for (const Band& b : kBands)
        if (b.code == rhythm)
            return b.script;
    return "";
}

std::optional<int> channelDemoNumber(uint32_t code, int windowClass)
{
    return lookUp(kChannelNumbers, std::size(kChannelNumbers), code, windowClass);
}

std::optional<int> viewDemoNumber(uint32_t code, int windowClass)
{
    return lookUp(kViewNumbers, std::size(kViewNumbers), code, windowClass);
}

uint32_t brainRhythm(const VELM4Graphic& box)
{
    struct Row {
        uint32_t code;
        float xLow, xHigh, wBelow;
    };
    // kBeta spans the ranges of kBetaL, kBetaM and kBetaH, so it has to come after them. At x 205
    // a width of 47 matches kBetaL, while 239 is too wide for that row and falls through to kBeta.
    static const Row rows[] = {
        {kEye, 39, 62, 20},     {kDelta, 62, 104, 41},  {kTheta, 104, 150, 46}, {kAlpha, 150, 204, 53},
        {kBetaL, 204, 254, 48}, {kBetaM, 254, 312, 57}, {kBetaH, 312, 414, 100}, {kGamma, 414, 445, 33},
        {kBeta, 204, 445, 243},
    };
    const float x = box.xPosition(), y = box.yPosition(), w = box.width(), h = box.height();
    // All limits are exclusive, and height and y are tested once because they are the same for
    // every row.
    if (y > 70 && y < 260 && h < 211)
        for (const Row& r : rows)
            if (x > r.xLow && x < r.xHigh && w < r.wBelow)
                return r.code;
    // Also the answer for a box that fits no row, so kGamma does not prove that the box lies in
    // the gamma range.
    return kGamma;
}

// The box itself is not touched: the script makes a new box at the end of document 1.
ScriptReply setBrainRhythm(VELM4Graphic&, uint32_t code)
{
    const char* script = bandScript(code);
    if (!*script)
        return ScriptReply::error(kScriptUnknownCode);
    SimpleRunAppleScript(script); // its status is not looked at
    return {};
}

// Just two answers are possible. A box at x 200, 20 wide and 200 high gives kCh1; at 21 wide it
// gives kChC34.
uint32_t brainChannel(const VELM4Graphic& box)
{
    const float x = box.xPosition();
    return x > 151 && x < 419 && box.width() < 21 && box.height() < 201 ? kCh1 : kChC34;
}

ScriptReply setBrainChannel(VELM4Graphic& box, uint32_t code)
{
    const bool channel = isCode(kChannelNumbers, std::size(kChannelNumbers), code);
    // A live window box accepts channel codes without acting on them and refuses analyzer codes.
    // It returns before graphicWindowClass is read or reset.
    if (isLiveWindowBox(box))
        return channel ? ScriptReply{} : ScriptReply::error(kScriptUnknownCode);
    if (!channel && !runAnalyzerCode(code, false))
        return ScriptReply::error(kScriptUnknownCode);
    const int windowClass = graphicWindowClass;
    // With no window addressed a valid code is still answered as a success, but nothing is sent or
    // run.
    if (windowClass >= 1 && windowClass <= 4) {
        if (channel)
            sendDemoNumber(windowClass, *channelDemoNumber(code, windowClass), false);
        else
            runAnalyzerCode(code, true);
    }
    // The address serves one request only. A refused code returns earlier and leaves it standing.
    graphicWindowClass = 0;
    return {};
}

ScriptReply setView(VELM4Graphic&, uint32_t code)
{
    if (!isCode(kViewNumbers, std::size(kViewNumbers), code))
        return ScriptReply::error(kScriptUnknownCode);
    const int windowClass = graphicWindowClass;
    // Empty when no window is addressed; the request then succeeds without sending anything.
    if (auto n = viewDemoNumber(code, windowClass))
        sendDemoNumber(windowClass, *n, true);
    graphicWindowClass = 0;
    return {};
}

uint32_t orientation(const VELM4Graphic& box)
{
    const float w = box.width(), h = box.height();
    return h > w ? kPortrait : h == w ? kSquare : kLandscape;
}

ScriptReply setOrientation(VELM4Graphic& box, uint32_t code)
{
    if (code != kPortrait && code != kSquare && code != kLandscape)
        return ScriptReply::error(kScriptUnknownCode);
    const uint32_t now = orientation(box);
    // A box is not made square on request, since that would not say which side to keep. Only one
    // that is square already succeeds.
    if (code == kSquare)
        return now == kSquare ? ScriptReply{} : ScriptReply::error(kScriptNotSquare);
    // Turning a square box changes nothing, so both other codes succeed on it at once.
    if (now == kSquare || now == code)
        return {};
    // Both sides are read before either is set, or the second call would get the new width. A box
    // 40 x 177 becomes 177 x 40.
    const float w = box.width(), h = box.height();
    box.setWidth(h);
    box.setHeight(w);
    return {};
}

ScriptReply rotate(VELM4Graphic& box, std::optional<double> byDegrees)
{
    // A missing, infinite or NaN angle counts as no rotation, not as an error.
    if (!byDegrees || !std::isfinite(*byDegrees))
        return {};
    // The fraction is cut off before the test: 90.7 counts as 90 and passes, while 45 is refused.
    const long long d = static_cast<long long>(*byDegrees);
    if (d % 90 != 0)
        return ScriptReply::error(kScriptCommandFailed);
    // Brings the quarter turns into 0 to 3, also for negative angles, where % keeps the sign: -90
    // gives -1, then -1 + 4 = 3. Turns of 0 and 2 leave an upright box as it was.
    const long long q = (((d / 90) % 4) + 4) % 4;
    if (q == 1 || q == 3) {
        // All four values are read before the first change. The shift keeps the centre in place:
        // 40 x 20 at 100, 100 becomes 20 x 40 at 110, 90, with its centre still at 120, 110.
        const float x = box.xPosition(), y = box.yPosition(), w = box.width(), h = box.height();
        box.setWidth(h);
        box.setHeight(w);
        box.setXPosition(x + (w - h) / 2);
        box.setYPosition(y + (h - w) / 2);
    }
    return {};
}

} // namespace studio::boxscripting
