/*
 * Converts between rectangles on a canvas and the threshold values of switches. In the forward
 * direction mapBounds leaves its results in the shared globals; setBrainSWrect then numbers the
 * box and may store it in the table, while setBrainSWrectA only returns values for display. The
 * setters write whatever the globals hold at that moment, so a mapping for another box in between
 * changes what is stored. In the other direction thresholds become a rectangle, which is written
 * into a script text at fixed character positions and run.
 */
#include "NQSketch/VELM4BrainSwitchBoxes.h"

#include "studio/analysis/BrainSwitchTable.h"
#include "studio/shell/AppleScript.h"

#include <QRect>

#include <algorithm>
#include <cstdio>

namespace studio {

float FL = 0.29f, FH = 1.667f, PL = 2.52f, PH = 15.05f, FTL = 0, FTH = 0, TL = 0, TH = 0;
std::array<int, kBoxPositions> BSCHXZ{};
std::array<int, kBoxPositions> BSCHXY{};
int BrainSWCH = 0;

namespace {

using R = BrainSwitchRecord;

// Pulls a slight overshoot onto the edge and turns a large one into a small negative mark that
// later tests can recognise: -0.3 becomes 0, -2 becomes -0.01.
void lowerSnap(float& v)
{
    if (v > -0.5f && v <= 0.0f)
        v = 0.0f;
    else if (v < -0.5f)
        v = -0.01f;
}

// Counterpart at the upper limit: with max 20, 20.3 becomes 20 and 21 becomes 20.01, which still
// fails a test for > 20.
void upperSnap(float& v, float max)
{
    if (v > max && v <= max + 0.5f)
        v = max;
    else if (v > max + 0.5f)
        v = max + 0.01f;
}

float zeroOutside(float v, float max) { return (v < 0.0f || v > max) ? 0.0f : v; }

// Removes the -0.01 marks from the lower bounds before they are stored. It changes the globals
// themselves, not copies.
void raiseNegatives()
{
    for (float* v : {&FL, &PL, &FTL, &TL})
        if (*v < 0.0f)
            *v = 0.0f;
}

// Each threshold has its own run of cells with one cell per switch, so k is added to the base of
// each run. Callers clamp k first, as nothing is checked here.
void writeThresholds(BrainSwitchRecord& r, int k)
{
    r.setFloatCell(R::kPLCell + k, PL);
    r.setFloatCell(R::kPHCell + k, PH);
    r.setFloatCell(R::kFLCell + k, FL);
    r.setFloatCell(R::kFHCell + k, FH);
    r.setFloatCell(R::kFTLCell + k, FTL);
    r.setFloatCell(R::kTLCell + k, TL);
    r.setFloatCell(R::kFTHCell + k, FTH);
    r.setFloatCell(R::kTHCell + k, TH);
}

bool validSource(int c) { return c >= 0 && c < kBrainSources; }

} // namespace

void setOffFlashBSrecord(int c)
{
    if (!validSource(c))
        return;
    for (int k = 0; k < kBrainSwitches; ++k)
        if (brainSWX[c].intCell(R::kShowCell + k) > 1)
            brainSWX[c].setIntCell(R::kShowCell + k, 1);
}

void VELM4BrainSwitchBoxes::resetMapping()
{
    AutoIncBSCHSW = 1;
    PL = 2.52f;
    PH = 15.05f;
    FL = 0.29f;
    FH = 1.667f;
    FTL = FTH = TL = TH = 0;
    BSCHXZ.fill(0);
    BSCHXY.fill(0);
    // Later edits through setSetBS start from this copy until setSetBSX replaces it with another
    // source's record.
    brainSWZ = brainSWX[0];
}

void VELM4BrainSwitchBoxes::mapBounds(const QRectF& r, int c, float& rawFL, float& rawFH)
{
    const float x = float(r.x()), y = float(r.y()), w = float(r.width()), h = float(r.height());
    // The canvas y grows downward, so the top edge gives the high power and the bottom edge the
    // low one. A box at x 40, y 132, 19 wide and 140 high gives about FL 0.29, FH 1.67, PL 2.52
    // and PH 15.14.
    FL = (x - kBoxFrequencyOrigin) * kBoxFrequencyScale;
    FH = (x + w - kBoxFrequencyOrigin) * kBoxFrequencyScale;
    PH = (kBoxPowerOrigin - y) * kBoxPowerScale;
    PL = (kBoxPowerOrigin - y - h) * kBoxPowerScale;
    // Taken before snapping, because the callers cut FTL and FTH differently: a raw 1000.3 snaps
    // to FL 1000, but setBrainSWrect sets FTL to 0.
    rawFL = FL;
    rawFH = FH;
    for (float* v : {&FL, &FH, &PL, &PH})
        lowerSnap(*v);
    upperSnap(FL, 1000.0f);
    upperSnap(FH, 1000.0f);
    const float maxPower = c <= 3 ? 20.0f : 10.0f;
    upperSnap(PL, maxPower);
    upperSnap(PH, maxPower);
    // Time has its own origin lower on the canvas. A box from y 400 to 450 gives TH 8.9 and TL
    // 5.7, while its power values are negative; a box above y 300 exceeds 12 and gets 0 for both.
    TH = (kBoxTimeOrigin - y) * kBoxTimeScale;
    TL = (kBoxTimeOrigin - y - h) * kBoxTimeScale;
    TH = zeroOutside(TH, 12.0f);
    TL = zeroOutside(TL, 12.0f);
}

void VELM4BrainSwitchBoxes::setBrainSWrect(const QRectF& r, int i, int c)
{
    // Positions beyond the arrays stay unmapped; the others keep their numbers.
    if (i < 0 || i >= kBoxPositions)
        return;
    // A pass starts at position 0: boxes deleted since the last pass must
    // not keep their places in the numbering.
    if (i == 0) {
        BSCHXZ.fill(0);
        BSCHXY.fill(0);
    }
    // Holds the position only briefly: numberBoxes below replaces it with the count.
    BSCHX = i;
    VELMCHX = c;
    float rawFL = 0, rawFH = 0;
    mapBounds(r, c, rawFL, rawFH);
    FTL = zeroOutside(rawFL, 1000.0f);
    FTH = zeroOutside(rawFH, 1000.0f);
    // The strict test also rejects an edge snapped to 0, so a box touching the origin of either
    // axis gets no switch.
    const bool valid = PL > 0 && PH > 0 && FL > 0 && FH > 0;
    BSCHXZ[std::size_t(i)] = valid ? 1 : 0;
    // Must run before BSCHXY is read, since the number of this box depends on the valid positions
    // below it.
    numberBoxes();
    if (valid && AutoIncBSCHSW != 0)
        setSetBSX(BSCHXY[std::size_t(i)], c);
}

// Numbers valid positions in ascending order: valid positions 0, 2 and 5 get 0, 1 and 2. The
// counter stops at 7, so the eighth valid box and those after it share number 7. Entries of
// invalid positions are not rewritten and must not be read as numbers.
void VELM4BrainSwitchBoxes::numberBoxes()
{
    int counter = 0;
    for (int j = 0; j < kBoxPositions; ++j) {
        if (BSCHXZ[std::size_t(j)] != 1)
            continue;
        BSCHXY[std::size_t(j)] = counter;
        if (++counter > 7)
            counter = 7;
    }
    BSCHX = counter;
}

void VELM4BrainSwitchBoxes::setSetBSX(int k, int c)
{
    if (!validSource(c))
        return;
    raiseNegatives();
    k = std::clamp(k, 0, kBrainSwitches - 1);
    // The edit copy starts from the source's own record, so the switches of
    // the source edited before do not travel into this one.
    brainSWZ = brainSWX[c];
    brainSWZ.setIntCell(R::kShowCell + k, 2);
    writeThresholds(brainSWZ, k);
    TargetBrainCH = c;
    brainSWZ.setIntCell(R::kSelectedSwitchCell, k);
    brainSWZ.setIntCell(R::kSourceCell, c);
    // The record is stored first and its flags lowered afterwards. setOffFlashBSrecord also lowers
    // switch k, which is why its flag is raised to 2 again, leaving k as the only one at 2.
    brainSWX[c] = brainSWZ;
    setOffFlashBSrecord(c);
    brainSWX[c].setIntCell(R::kShowCell + k, 2);
    if (selectTargetItem)
        selectTargetItem(c);
}

// Stores the values of the last mapping, whether it came from setBrainSWrect or setBrainSWrectA.
// The int argument is not used; source and switch come from TargetBrainCH and BrainSWCH.
void VELM4BrainSwitchBoxes::setSetBS(int)
{
    const int c = TargetBrainCH.load();
    if (!validSource(c))
        return;
    raiseNegatives();
    const int k = std::clamp(BrainSWCH, 0, kBrainSwitches - 1);
    brainSWZ.setIntCell(R::kSourceCell, c);
    brainSWZ.setIntCell(R::kSelectedSwitchCell, k);
    writeThresholds(brainSWZ, k);
    brainSWX[c] = brainSWZ;
}

// Leaves the numbering and the table alone, but does overwrite the shared threshold values, so a
// following setSetBS stores this box.
VELM4BrainSwitchBoxes::Display VELM4BrainSwitchBoxes::setBrainSWrectA(const QRectF& r, int i, int c)
{
    BSCHX = i;
    VELMCHX = c;
    float rawFL = 0, rawFH = 0;
    mapBounds(r, c, rawFL, rawFH);
    Display d;
    const float scale = c > 3 ? 10.0f : 1.0f;
    d.FL = FL;
    d.FH = FH;
    d.PL = PL * scale;
    d.PH = PH * scale;
    // The limits apply to the unscaled values, so for c > 3 a PL of 0.5 is tested against 10 and
    // shown as 5. These sources accept 0, the others need values above 0.
    if (c > 3)
        d.frequencyPowerEnabled = !(FL < 0 || FH < 0 || PL < 0 || PH < 0 || PL > 10 || PH > 10 || FL > 30 || FH > 30);
    else
        d.frequencyPowerEnabled = !(FL <= 0 || FH <= 0 || PL <= 0 || PH <= 0 || PL > 20 || PH > 20 || FL > 30 || FH > 30);
    FTL = zeroOutside(rawFL, 30.0f);
    FTH = zeroOutside(rawFH, 30.0f);
    d.FTL = FTL;
    d.TL = TL;
    d.FTH = FTH;
    d.TH = TH;
    d.timeEnabled = FTL > 0 && TL > 0 && FTH > 0 && TH > 0;
    return d;
}

QRect brainSwitchBoxFor(double pl, double ph, double fl, double fh)
{
    // Zero and negative inputs become a tiny positive number, which puts the top edge just above
    // the origin. Four zeros give x 36, y 299 and, after the minimum size below, a 1 by 1 box.
    auto floor5 = [](double v) { return float(v < 0.0001 ? 0.00001 : v); };
    const float PLf = floor5(pl), PHf = floor5(ph), FLf = floor5(fl), FHf = floor5(fh);
    const int x = int(FLf / kBoxFrequencyScale + kBoxFrequencyOrigin);
    const int y = int(PHf / (-kBoxPowerScale) + kBoxPowerOrigin);
    // Width and height are measured from the already truncated x and y. The start values PL 2.52,
    // PH 15.05, FL 0.29, FH 1.667 give x 40, y 132, width 19, height 140.
    int w = int(FHf / kBoxFrequencyScale - float(x) + kBoxFrequencyOrigin);
    int h = int(-((PLf / kBoxPowerScale - kBoxPowerOrigin) + float(y)));
    if (w <= 0)
        w = 1;
    if (h <= 0)
        h = 1;
    return QRect(x, y, w, h);
}

namespace {

// Writes the first `width` characters of v printed with "%<width>d" at pos.
void place(std::string& s, std::size_t pos, int v, int width)
{
    // Pads with spaces on the left, so 40 in width 4 replaces 0415 with two spaces and 40. The
    // text keeps its length, and the later offsets remain correct.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%*d", width, v);
    for (int j = 0; j < width && buf[j]; ++j)
        s[pos + std::size_t(j)] = buf[j];
}

void placeBox(std::string& s, const QRect& b, std::size_t px, std::size_t py, std::size_t pw, std::size_t ph)
{
    place(s, px, b.x(), 4);
    place(s, py, b.y(), 4);
    place(s, pw, b.width(), 4);
    place(s, ph, b.height(), 4);
}

} // namespace

std::string setBSrectangleScript(int n, double pl, double ph, double fl, double fh)
{
    std::string s = "tell application \"VELM4\"\nset the properties of box 2 of front document to {x position:0415, "
                    "y position:0189, width:0132, height:0100}\nend tell";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%1d", n);
    // Offset 51 is the digit after "box", and the offsets below point at the four-digit numbers.
    // Any change to the template's wording shifts them and they must be counted again.
    s[51] = buf[0];
    placeBox(s, brainSwitchBoxFor(pl, ph, fl, fh), 86, 103, 115, 128);
    return s;
}

std::string drawBSrectangleScript(int n, double pl, double ph, double fl, double fh)
{
    std::string s = "tell application \"VELM4\"\nmake new box at end of front document with properties {fill "
                    "color:{65535, 00000, 50400},x position:0415, y position:0189, width:0032, height:0005}\nend tell";
    // Indexed by switch number from 1, so entry 0 is filler. Switch 1 gets {65535, 0, 50400},
    // switch 2 {65535, 2909, 400}, and a number outside 1..7 gets green 65535.
    static const int kGreen[9] = {65535, 0, 2909, 15535, 25535, 35535, 45535, 55535, 65535};
    const int g = (n >= 1 && n <= 7) ? kGreen[n] : 65535;
    const int b = n == 1 ? 50400 : 400;
    place(s, 92, 65535, 5);
    place(s, 99, g, 5);
    place(s, 106, b, 5);
    placeBox(s, brainSwitchBoxFor(pl, ph, fl, fh), 124, 141, 153, 166);
    return s;
}

int setBSrectangle(int n, double pl, double ph, double fl, double fh)
{
    return SimpleRunAppleScript(setBSrectangleScript(n, pl, ph, fl, fh));
}

int drawBSrectangle(int n, double pl, double ph, double fl, double fh)
{
    return SimpleRunAppleScript(drawBSrectangleScript(n, pl, ph, fl, fh));
}

} // namespace studio
