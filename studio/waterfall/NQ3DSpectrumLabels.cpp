/*
 * Works out where the frequency axis's lines and labels stand and writes the axis, level, time and
 * source texts. The axis runs along y with low frequencies near row 64 and high ones near row 0. A
 * label pass builds a list of codes and rows from low to high frequency, drops labels too close to
 * the last one drawn, and turns each code into digits and a band letter. All text ends up in
 * outputHeld, which draws at once or holds the text until the frame's end. The passes share the
 * spacing in fDisplayDA and the last drawn row in izzz, so the order of calls matters.
 */
#include "studio/waterfall/NQ3DSpectrumLabels.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "studio/analysis/FrequencyConversions.h"
#include "studio/analysis/NQ3DSpectrum.h"
#include "studio/analysis/NQFFT.h"
#include "studio/analysis/UsableGain.h"
#include "studio/glkit/ColourMapEditions.h"
#include "studio/glkit/MaterialPresets.h"
#include "studio/shell/ClockText.h"
#include "studio/shell/SetDisplay.h"
#include "studio/waterfall/NQ3DSpectrumDecorations.h"
#include "studio/waterfall/SolidLists.h"
#include "studio/waterfall/TextPlaces.h"

#include <GL/freeglut_std.h>
#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <mutex>

namespace studio {

// Row of the last axis label drawn. drawCharInFFT compares against it and lowers it, and
// drawFrequencyLabel puts it back above the top for the next pass.
float izzz = 64.0f;
std::atomic<int> selectXCHNX{0};
std::atomic<int> xsize{0};

namespace {

void* digitFont() { return selectXCHNX.load() <= 1 ? GLUT_BITMAP_HELVETICA_10 : GLUT_BITMAP_HELVETICA_18; }

void digits(float x, float y, const char* text) { outputText(digitFont(), x, y, text); }

int samplesPerSecond()
{
    // A rate of zero or less becomes 1, since callers divide by it.
    const int s = SampleSpeed.load();
    return s > 0 ? s : 1;
}

struct Clock {
    int hours, minutes, seconds, millis;
};

Clock splitSamples(long v)
{
    // Splits a sample count with whole-number division, so fractions are cut, not rounded. At 512
    // samples per second, 1300 samples give 2 seconds with 276 left over, and 276 * 1000 / 512
    // gives 539 ms.
    const long rate = samplesPerSecond();
    const long seconds = v / rate;
    long millis = ((v - seconds * rate) * 1000) / rate;
    if (millis < 0)
        millis = 0;
    return {static_cast<int>(seconds / 3600), static_cast<int>((seconds % 3600) / 60), static_cast<int>(seconds % 60),
            static_cast<int>(millis)};
}

int timeRecEntry(int i)
{
    // The upper bound is inclusive: index kBrainGridSide is a valid entry. Any other index outside
    // the range reads as 0 instead of touching the array.
    if (i < 0 || i > kBrainGridSide)
        return 0;
    std::lock_guard lock(NQ3DSpectrum::surfacesMutex());
    return timeRec[i];
}

// Linear-mode row of frequency f: truncated product in single precision.
int linearRow(int startFrequency, float f, float perHz, int k)
{
    // The cast cuts f * perHz before the subtraction, so a fractional product lands on the higher
    // row: with k = 63 and start 0, a product of 7.5 gives row 56, not 55.
    return startFrequency - static_cast<int>(f * perHz) + k;
}

constexpr float kHighHz[] = {90, 120, 180, 240, 300, 360, 420, 480, 540, 600, 660, 720, 780, 840, 900, 960};

// Marks "no label pass running". It can't be mistaken for a real band end, which is a listed row
// of 0 or more, or -6.
constexpr int kNoBand = -1000;
// The row where the band of the label being drawn ends (the next label's
// row), while a label pass draws it.
int bandEndRow = kNoBand;

// A band's letter, which labels the rows from its label's row to the next.
void bandLetter(float x, float y, float row, const char* text)
{
    // The span applies to the next text, so it has to be set before outputHeld. Outside a label
    // pass the letter is written as plain text with no span.
    if (bandEndRow != kNoBand)
        spanNextText(x, row, x, static_cast<float>(bandEndRow), nullptr);
    outputHeld(GLUT_BITMAP_HELVETICA_12, x, y, text, bandEndRow != kNoBand ? HeldText::BandName : HeldText::Plain);
}

} // namespace

void outputHeld(void* font, float x, float y, const char* text, HeldText kind, bool inSeries)
{
    // OpenGL takes the raster colour from the current state at this call, so colour and material
    // must be set before a text is output.
    glRasterPos2f(x, y);
    // Within a frame the text is held back and written at the frame's end
    // where it labels what it labels; a blank one shows nothing there and
    // takes no place.
    const bool blank = std::strspn(text, " ") == std::strlen(text);
    // An empty string counts as blank as well. Only texts inside a frame are filtered; outside
    // one, a blank still goes to bitmapText.
    if (!textPlacesOpen())
        bitmapText(font, text);
    else if (!blank)
        holdText(font, text, kind, x, y, inSeries);
}

void outputText(void* font, float x, float y, const char* text) { outputHeld(font, x, y, text, HeldText::Plain); }

void outputSSSS(float x, float y, const char* text) { outputText(GLUT_BITMAP_TIMES_ROMAN_24, x, y, text); }
void outputSSS(float x, float y, const char* text) { outputText(GLUT_BITMAP_HELVETICA_12, x, y, text); }
void outputSS(float x, float y, const char* text) { outputText(GLUT_BITMAP_HELVETICA_12, x, y, text); }
void outputS(float x, float y, const char* text) { outputText(GLUT_BITMAP_TIMES_ROMAN_10, x, y, text); }

float rowsPerHz()
{
    // Rows per hertz on the linear axis: bins per row step over the band up to half the sample
    // rate, split in 64. With fftp 1024 at 512 samples per second this is 8 / (512 * 0.5 / 64) =
    // 2.
    const float bins = static_cast<float>(fftp.load() / 128);
    return bins / (static_cast<float>(SampleSpeed.load()) * 0.5f * 0.015625f);
}

float labelSpacing(int display, int width)
{
    // Smallest gap between drawn labels, in rows: 6 or 4 by display, doubled to 12 or 8 when the
    // width is under 700.
    const float d = display <= 1 ? 6.0f : 4.0f;
    return width < 700 ? 2.0f * d : d;
}

// Must run before a label pass, because drawCharInFFT reads the stored spacing for every label.
void updateLabelSpacing() { fDisplayDA = labelSpacing(selectXCHNX.load(), xsize.load()); }

int frequencyLineRows(int band512, int startFrequency, float perHz, int rows[32])
{
    // Fills rows with the axis lines and returns their count. The caller's 32 places are enough:
    // the 512 band writes 10 rows and the linear mode at most 27. Adding a frequency to either
    // list uses up that margin.
    int n = 0;
    rows[n++] = 64;
    if (band512 != 0) {
        for (const float f : {2.0f, 4.0f, 8.0f, 12.0f, 15.0f})
            rows[n++] = 63 - covFFT512BandFtoN(f);
        for (const float f : {20.0f, 30.0f, 40.0f, 60.0f})
            rows[n++] = 64 - covFFT512BandFtoN(f);
        return n;
    }
    // Linear rows outside 0..64 are left out, while the two end lines at 64 and 0 are always
    // there. With perHz 1 and start 0, 8 Hz gives row 55 and 12 Hz row 50, while 90 Hz falls below
    // 0 and is dropped.
    for (const float f : {2.0f, 4.0f, 8.0f, 12.0f, 15.0f, 20.0f, 30.0f, 40.0f, 60.0f}) {
        const int row = linearRow(startFrequency, f, perHz, f == 12.0f ? 62 : 63);
        if (row >= 0 && row <= 64)
            rows[n++] = row;
    }
    for (const float f : kHighHz) {
        const int row = static_cast<int>(64.0 + startFrequency - static_cast<double>(f * perHz));
        if (row >= 0 && row <= 64)
            rows[n++] = row;
    }
    rows[n++] = 0;
    return n;
}

int frequencyLabelRows(int band512, int startFrequency, float perHz, float firstHz, AxisLabel out[32])
{
    int n = 0;
    // Only rows below 0 are dropped here. A start frequency above 0 can push low labels past 64;
    // those stay in the list and are sorted out by the spacing test in drawCharInFFT.
    const auto add = [&](int label, int row) {
        if (row >= 0)
            out[n++] = {label, row};
    };
    if (band512 != 0) {
        add(0, 64);
        int label = 1;
        for (const float f : {2.0f, 4.0f, 8.0f, 12.0f, 15.0f, 20.0f, 30.0f, 40.0f, 60.0f})
            add(label++, 64 - covFFT512BandFtoN(f));
        return n;
    }
    // Entries must stay in order of rising frequency, because the spacing test only lets a label
    // through when its row lies far enough below the last one drawn.
    add(0, startFrequency + 64);
    const struct {
        float hz;
        int k;
    } low[] = {{firstHz, 63}, {4, 63}, {8, 63}, {12, 62}, {15, 63}, {20, 63}, {29, 63}, {40, 63}};
    int label = 1;
    for (const auto& l : low)
        add(label++, linearRow(startFrequency, l.hz, perHz, l.k));
    // Codes 50 to 65 stand for multiples of 60 Hz, from 60 to 960. 90 Hz is no multiple, so it has
    // its own code 66, placed between 60 and 120 to keep the order; the loop below skips it and
    // numbers on from 51 for 120 Hz.
    add(50, linearRow(startFrequency, 60.0f, perHz, 64));
    add(66, linearRow(startFrequency, 90.0f, perHz, 64));
    label = 51;
    for (const float f : kHighHz) {
        if (f == 90.0f)
            continue;
        add(label++, linearRow(startFrequency, f, perHz, 64));
    }
    // The unit label closes the linear list at row 0, whatever the start frequency.
    out[n++] = {9, 0};
    return n;
}

void drawFrequencyLine(int, int band512, int textureMode, int lineMode, float PColor, float FColor,
                       int startFrequency)
{
    const float perHz = rowsPerHz();
    updateLabelSpacing();
    setMaterial(8);
    if (lineMode != 0)
        drawFloorA(textureMode, -3.0f, 0.0f, 3.0f, 64.0f);
    else
        drawFloorA(textureMode, -1.0f, 0.0f, 1.0f, 64.0f);
    // Must name the same rectangle as the floor just drawn, so a change to either branch above
    // belongs here too.
    noteAxisPlace(lineMode != 0 ? -3.0f : -1.0f, 0.0f, lineMode != 0 ? 3.0f : 1.0f, 64.0f);
    setMaterial(2);
    int rows[32];
    const int n = frequencyLineRows(band512, startFrequency, perHz, rows);
    for (int i = 0; i < n; ++i)
        drawSolidSphereWithColor(rows[i], lineMode, textureMode, PColor, FColor);
    setMaterial(setBSMaterialX);
    izzzz = 64.0f + fDisplayDA;
}

void drawFrequencyLabel(int, int band512, int textureMode, float PColor, float FColor, int startFrequency)
{
    const float perHz = rowsPerHz();
    updateLabelSpacing();
    setMaterial(2);
    // Over image textures the labels keep the colours of the power ramp, lit
    // as in the smooth mode (an image sprite leaves the lighting off), rather
    // than the catalogue's black on a picture.
    const bool overImage = textureMode != 0 && textureMode != 1;
    // Lighting is switched on for the labels only; the matching glPopAttrib below tests the same
    // flag, so the attribute stack stays balanced.
    if (overImage) {
        glPushAttrib(GL_ENABLE_BIT);
        glEnable(GL_LIGHTING);
    }
    AxisLabel labels[32];
    const int n = frequencyLabelRows(band512, startFrequency, perHz, 2.0f, labels);
    // The digits stand along the band axis; a digit with no room on its row
    // may take the row past it on the band letters' side, never toward the
    // levels, where it would read as one.
    beginTextSeries(0.0f, 1.0f, 0.0f, true, false, true);
    // A band's letter reads only beside its digit ("4 T"): by another
    // band's digit it reads as that band's ("4 D").
    pairNamesWithDigits();
    for (int i = 0; i < n; ++i) {
        // The last band runs on past the axis's end (its upper edge is off it).
        bandEndRow = i + 1 < n ? (labels[i + 1].label == 9 && band512 == 0 ? -6 : labels[i + 1].row) : -6;
        drawCharInFFT(labels[i].label, labels[i].row, overImage ? 0 : textureMode, PColor, FColor);
    }
    // Cleared so that letters drawn by labelfftBig outside this pass get no span.
    bandEndRow = kNoBand;
    endTextSeries();
    if (overImage)
        glPopAttrib();
    setMaterial(setBSMaterialX);
    // Starting one spacing above the top lets a label on row 64 pass the next test and keeps out
    // rows above it.
    izzz = 64.0f + fDisplayDA;
}

void drawCharInFFT(int code, int row, int textureMode, float PColor, float FColor)
{
    // With spacing 4 and izzz at 68, rows 64, 61, 59, 55 go as follows: 64 is drawn, 61 is skipped
    // because 65 is above 64, then 59 and 55 are drawn. A skipped label leaves izzz alone. Code 9,
    // the unit, is exempt and always drawn.
    if (!(static_cast<float>(row) + fDisplayDA <= izzz || code == 9))
        return;
    colourAxisRow(row, textureMode, PColor, FColor);
    labelfftBig(-3.0f, static_cast<float>(row), 0.0f, code, 0);
    izzz = static_cast<float>(row);
}

// Writes the text of one label code at (x, y); a code with no branch draws nothing. Codes 0 to 9
// and 50 to 66 belong to the frequency axis, 10 to 18 are the digits 0 to 8, and 20 to 22 and 30
// to 32 are level ticks in microvolts and percent. The channel matters only for the level ticks.
void labelfftBig(float x, float y, float, int code, int channel)
{
    glPushMatrix();
    glColor3f(0.0f, 0.0f, 0.0f);
    const bool band512 = fftp512Band.load() != 0;
    static const char* const kLowDigits[] = {"0", "2", "4", "8"};
    static const char* const kLowLetters[] = {"E", "D", "T", "A"};
    if (code >= 0 && code <= 3) {
        digits(x, y, kLowDigits[code]);
        bandLetter(x - 1, band512 ? y - 4 : y - 2, y, kLowLetters[code]);
    } else if (code == 4 || code == 5) {
        digits(x, y + 1, code == 4 ? "13" : "16");
        bandLetter(x - 1, y - 2, y, code == 4 ? "L" : "M");
    } else if (code == 6) {
        digits(x, y + 1, "21");
        bandLetter(x - 1, band512 ? y - 2 : y - 4, y, "H");
    } else if (code == 7) {
        digits(x, y - 1, "30");
        bandLetter(x - 1, band512 ? y : y - 4, y, "G");
    } else if (code == 8) {
        digits(x, y + 1, "40");
        bandLetter(x - 1, band512 ? y - 2 : y - 14, y, "AC");
    } else if (code == 9) {
        // The unit stands alone (not one of the axis's digits), at the axis's
        // end or on past it.
        spanNextText(x, band512 ? y - 1 : y - 4, x, (band512 ? y - 1 : y - 4) - 8.0f, nullptr);
        // Second choice of place, just beyond the row 64 end of the axis.
        orBeforeFirstNextText(x, 66.0f, x, 74.0f);
        outputHeld(GLUT_BITMAP_HELVETICA_12, x, band512 ? y - 1 : y - 4, "Hz", HeldText::BandName, false);
    } else if (code >= 10 && code <= 18) {
        const char digit[2] = {static_cast<char>('0' + code - 10), 0};
        digits(x, y + 1, digit);
    } else if (code >= 20 && code <= 22) {
        powerNumberDraw(x - 1, y - 1, channel, code - 20, 0);
    } else if (code >= 30 && code <= 32) {
        powerNumberDraw(x - 1, y - 1, channel, code - 30, 1);
    } else if (code == 40) {
        outputSSS(x - 1, y - 1, "Left brain");
    } else if (code == 41) {
        outputSSS(x - 1, y - 1, " Right brain");
    } else if (code >= 50 && code <= 65) {
        // 60 * (code - 49): code 50 writes 60, code 65 writes 960.
        char text[16];
        std::snprintf(text, sizeof text, "%d", 60 * (code - 49));
        digits(x, y, text);
    } else if (code == 66) {
        digits(x, y, "90");
    } else if (code == 100) {
        outputSS(x - 1, y - 1, " ");
    }
    glPopMatrix();
}

// Writes a level tick's text into buf and returns buf. A tick outside 0..2 gives an empty text, an
// unknown channel uses channel 2's gain, and a size of 0 or less leaves buf untouched. Percent
// wins over the logarithmic scale.
const char* powerNumberText(int channel, int tick, int percent, char* buf, int size)
{
    if (size <= 0)
        return buf;
    buf[0] = 0;
    if (tick < 0 || tick > 2)
        return buf;
    if (channel < 0 || channel > 3)
        channel = 2;
    static const char* const kPercent[] = {"0 %", "50 %", "100 %"};
    static const char* const kLog[] = {"0.1 microV", "1 microV", "10 microV"};
    if (percent != 0) {
        std::snprintf(buf, static_cast<size_t>(size), "%s", kPercent[tick]);
    } else if (LOGpowerONed.load() != 0) {
        std::snprintf(buf, static_cast<size_t>(size), "%s", kLog[tick]);
    } else {
        const double gain = usableGain(displayGainX[channel].load());
        // The linear ticks stand for fixed heights, so their values shrink as the gain grows. They
        // are cut to whole microvolts: a gain of 1.5 gives 0, 6 and 13.
        const int value = tick == 0 ? 0 : static_cast<int>((tick == 1 ? 10.0 : 20.0) / gain);
        std::snprintf(buf, static_cast<size_t>(size), "%d microV", value);
    }
    return buf;
}

void powerNumberDraw(float x, float y, int channel, int tick, int percent)
{
    char text[32];
    powerNumberText(channel, tick, percent, text, sizeof text);
    if (text[0])
        outputHeld(GLUT_BITMAP_HELVETICA_12, x, y, text, HeldText::Level);
}

const char* timeRecText(long samples, char* buf, int size)
{
    return clockText(samples, samplesPerSecond(), buf, size);
}

const char* timeAgeText(long samples, char* buf, int size)
{
    // Negative ages count as 0 and read "00.000". At 512 samples per second, 256 samples give
    // "-0.500", 1300 give "-2.539" and 33280 give "-1:05.000".
    const Clock c = splitSamples(samples < 0 ? 0 : samples);
    // An age under a second keeps its minus sign as older ones have it
    // ("-0.500" between "00.000" and "-1.000").
    if (c.minutes == 0 && c.seconds == 0 && c.millis > 0)
        std::snprintf(buf, static_cast<size_t>(size), "-0.%03d", c.millis);
    else if (c.minutes == 0)
        std::snprintf(buf, static_cast<size_t>(size), "%02d.%03d", -c.seconds, c.millis);
    else
        std::snprintf(buf, static_cast<size_t>(size), "%02d:%02d.%03d", -c.minutes, c.seconds, c.millis);
    return buf;
}

void printTimeRec(float x, float y, int n)
{
    char text[48];
    // One time label covers 8 history rows, so n = 3 reads entry 24. An index past the history
    // prints the time of sample 0.
    outputSS(x, y, timeRecText(timeRecEntry(8 * n), text, sizeof text));
}

void printTimeXRec(float x, float y, int n)
{
    char text[48];
    // Age of row 8 * n against the newest entry compared here, entry 0: with 5120 and 4608 at 512
    // samples per second it prints "-1.000".
    outputSS(x, y, timeAgeText(static_cast<long>(timeRecEntry(0)) - timeRecEntry(8 * n), text, sizeof text));
}

const char* sourceTitle(int source)
{
    static const char* const kTitles[] = {"Left CH 1",
                                          "Right CH 2",
                                          "Left CH 3",
                                          "Right CH 4",
                                          "Coherence CH 1 & CH 2",
                                          "Coherence CH 3 & CH 4",
                                          "Coherence CH 1 & CH 3",
                                          "Coherence CH 2 & CH 4",
                                          "Coherence CH 1 & CH 4",
                                          "Coherence CH 2 & CH 3"};
    // Gives null outside 0..9, so callers must test the result before drawing it.
    return source >= 0 && source < 10 ? kTitles[source] : nullptr;
}

void labelSphereBig(float x, float y, float z, int source)
{
    // This move happens before glPushMatrix, so the pop doesn't undo it; the opposite glTranslatef
    // at the end does. Both must stay paired.
    glTranslatef(x, y, z);
    glPushMatrix();
    if (const char* title = sourceTitle(source)) {
        // The title and its shadow move as one.
        beginTextGroup();
        sirel_CtextureNX(0, 1);
        outputSSSS(0.0f, 0.0f, title);
        sirel_CtextureNX(150, 1);
        if (source == 4)
            outputSSSS(0.3f, 0.8f, title);
        else
            outputSSSS(0.1f, 0.5f, title);
        endTextGroup();
    }
    glPopMatrix();
    glTranslatef(-x, -y, -z);
}

} // namespace studio
