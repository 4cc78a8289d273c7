// Labels and time marks of the 3D waterfall: text writers on the GLUT
// bitmap fonts, band-axis and level labels, peak-line legends, the
// frequency label set, clock times and typed markers.
#include "studio/waterfall/NQ2DSpectrumDecorations.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "studio/analysis/NQFFT.h"
#include "studio/analysis/UsableGain.h"
#include "studio/glkit/ColourMapEditions.h"
#include "studio/glkit/MaterialPresets.h"
#include "studio/shell/SetDisplay.h"
#include "studio/waterfall/NQ2DSpectrum.h"
#include "studio/waterfall/NQ2DSpectrumAppController.h"
#include "studio/waterfall/NQ3DSpectrumLabels.h"
#include "studio/waterfall/SolidLists.h"
#include "studio/waterfall/TextPlaces.h"
#include "studio/waterfall/TypedMarkers.h"

#include <GL/freeglut_std.h>
#include <GL/freeglut_ext.h>
#include <GL/gl.h>

#include <array>
#include <cstdio>
#include <vector>

namespace studio {

float izz = 64.0f;
float fDisplayD = 4.0f;

void outputSZ(float x, float y, const char* text) { outputText(GLUT_BITMAP_TIMES_ROMAN_10, x, y, text); }
void outputSSSZ(float x, float y, const char* text) { outputText(GLUT_BITMAP_HELVETICA_12, x, y, text); }
void outputSSZ(float x, float y, const char* text) { outputText(labelFontZ(xsizeZ), x, y, text); }
void outputBig(float x, float y, const char* text) { outputText(GLUT_BITMAP_TIMES_ROMAN_24, x, y, text); }

void* labelFontZ(int width)
{
    if (width < 800)
        return GLUT_BITMAP_HELVETICA_10;
    return width < 1300 ? GLUT_BITMAP_HELVETICA_12 : GLUT_BITMAP_HELVETICA_18;
}

void powerNumberDrawZ(float x, float y, int channel, int index, int percent)
{
    char text[32];
    powerNumberText(channel, index, percent, text, sizeof text);
    if (!text[0])
        return;
    // Within a frame a level number is held back beside its level: it reaches
    // past its surface's end, where the other surface's axis begins.
    outputHeld(labelFontZ(xsizeZ), x, y, text, HeldText::Level);
}

namespace {

void digitsZ(float x, float y, const char* text) { outputText(GLUT_BITMAP_HELVETICA_18, x, y, text); }

constexpr int kNoBandZ = -1000;
// The row where the band of the label being drawn ends (the next label's
// row), while a label pass draws it.
int bandEndRowZ = kNoBandZ;

// A band name at its place on the axis, labelling its band from the label's
// row to the next label's. Within a frame it is held back and written after
// every other text, within its band, in its legend's short form where the
// whole name has no room.
void bandNameZ(float x, float y, float row, const char* name, const char* shortName)
{
    if (bandEndRowZ != kNoBandZ)
        spanNextText(x, row, x, static_cast<float>(bandEndRowZ), shortName);
    outputHeld(labelFontZ(xsizeZ), x, y, name, HeldText::BandName);
}

} // namespace

void labelfftBigZ(float x, float y, float, int label, int channel)
{
    glPushMatrix();
    glColor3f(0.0f, 0.0f, 0.0f);
    const bool band512 = fftp512Band.load() != 0;
    // Digits and their y offset, band name and its y offset (512-band / otherwise).
    static constexpr struct {
        const char* digits;
        float dy;
        const char* name;
        float ny512, ny;
        const char* shortName; // as the band legends write it
    } kBands[9] = {{"0", 0, "Eye", -3, 0, "E"},        {"2", -1, "Delta", -4, -2, "D"},
                   {"4", 0, "Theta", -4, -2.4f, "T"},  {"8", 0, "Alpha", -3, -1, "A"},
                   {"12", 1, "BetaL", -1, 0, "L"},     {"15", 1, "BetaM", -1, -1, "M"},
                   {"20", 1, "BetaH", -1, -4, "H"},    {"30", 1, "Gamma", -2, 0, "G"},
                   {"45", 1, "AC", -2, -4, "AC"}};
    if (label >= 0 && label <= 8) {
        const auto& b = kBands[label];
        digitsZ(x, y + b.dy, b.digits);
        bandNameZ(x - 3, y + (band512 ? b.ny512 : b.ny), y, b.name, b.shortName);
    } else if (label == 9) {
        if (band512)
            digitsZ(x, y + 1, "60");
        const bool low = !band512 && SampleSpeed.load() != 120;
        // The unit stands alone (not one of the axis's digits), at the axis's
        // end or on past it.
        spanNextText(x - 1, low ? y - 4 : y - 2, x - 1, (low ? y - 4 : y - 2) - 8.0f, nullptr);
        orBeforeFirstNextText(x - 1, 66.0f, x - 1, 74.0f);
        outputHeld(labelFontZ(xsizeZ), x - 1, low ? y - 4 : y - 2, "Hz", HeldText::BandName, false);
    } else if (label >= 10 && label <= 18) {
        const char digit[2] = {static_cast<char>('0' + label - 10), 0};
        digitsZ(x, y + 1, digit);
    } else if (label >= 20 && label <= 22) {
        powerNumberDrawZ(x - 1, y - 1, channel, label - 20, 0);
    } else if (label >= 30 && label <= 32) {
        powerNumberDrawZ(x - 1, y - 1, channel, label - 30, 1);
    } else if (label == 40 || label == 41) {
        outputSSSZ(x - 1, y - 1, label == 40 ? "Left brain" : " Right brain");
    } else if (label >= 50 && label <= 65) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", 60 * (label - 49));
        digitsZ(x, y, text);
    } else if (label == 66) {
        digitsZ(x, y, "90");
    }
    glPopMatrix();
}

const char* peakLegendText(int label, int channel, char* buf, int size)
{
    if (size <= 0)
        return buf;
    buf[0] = 0;
    const bool band512 = fftp512Band.load() != 0;
    static const char* const kFixed[] = {"Eye 0..1Hz",     "Delta 2..3Hz",   "Theta 4..7Hz",
                                         "Alpha 8..12 Hz", nullptr,          "BetaM 16..20Hz",
                                         nullptr,          "Gamma 29..40Hz", "ACnoise 50..60Hz"};
    static const char* const kTitles[] = {"CH 1 L <Real time> CH 2 R", "CH 3 L <Real time> CH 4 R",
                                          "CH 1 L <Relative> CH 2 R",  "CH 3 L <Relative> CH 4 R",
                                          "CH 1 L <Average> CH 2 R",   "CH 3 L <Average> CH 4 R",
                                          "CH 1 L <Average %> CH 2 R", "CH 3 L <Average %> CH 4 R"};
    const char* text = nullptr;
    if (label == 4)
        text = band512 ? "BetaL 13..19Hz" : "BetaL 13..15Hz";
    else if (label == 6)
        text = band512 ? "BetaH 20..28Hz" : "BetaH 21..28Hz";
    else if (label >= 0 && label <= 8)
        text = kFixed[label];
    else if (label == 12)
        text = "50 %";
    else if (label == 13)
        text = "100 %";
    else if (label >= 20 && label <= 27)
        text = kTitles[label - 20];
    if (text) {
        std::snprintf(buf, static_cast<size_t>(size), "%s", text);
    } else if (label == 10 || label == 11) {
        int value = label == 10 ? 1 : 10;
        if (LOGpowerONed.load() == 0) {
            const int ch = channel >= 0 && channel < 4 ? channel : 0;
            value = static_cast<int>((label == 10 ? 10.0 : 20.0) / usableGain(displayGainX[ch].load()));
        }
        std::snprintf(buf, static_cast<size_t>(size), "%d microV", value);
    }
    return buf;
}

// How far a band's legend may stand on out past its panel's end, along its
// line (in the panel's units, about a legend's width at the window's size).
constexpr float kLegendOut = 32.0f;
// And in over the end, short of the bars.
constexpr float kLegendIn = 8.0f;

void labelfftBigX(float x, float y, float, int label, int channel)
{
    char text[48];
    peakLegendText(label, channel, text, sizeof text);
    glPushMatrix();
    glColor3f(0.0f, 0.0f, 0.0f);
    // A band's legend where its whole text has no room: the band's letter,
    // as the band legends write it.
    static const char* const kShort[] = {"E", "D", "T", "A", "L", "M", "H", "G", "AC"};
    if (text[0] && label >= 0 && label <= 8)
        spanNextText(x, y + (y < 0 ? kLegendIn : -kLegendIn), x, y + (y < 0 ? -kLegendOut : kLegendOut),
                     kShort[label]);
    if (text[0])
        outputSZ(x, y, text);
    glPopMatrix();
}

void NQ2DSpectrum::drawCharInFFTZ(int label, int point, int textureMode, float PColor, float FColor,
                                  int startFrequency)
{
    int next = static_cast<int>(FColor) + 1;
    if (next > 5)
        next = 1;
    const float y = static_cast<float>(point);
    const bool lowLabel = label == 1 && startFrequency == 0 && SampleSpeed.load() == 120;
    if (!(y + fDisplayD <= izz || label == 9 || lowLabel))
        return;
    if (textureMode == 1)
        sirel_CtextureNXZ(colourLevel((64.0 - point) * 2.5 + ColorOffsetSliderX), colourLevel(PColor));
    else if (textureMode == 0)
        sirel_CBtextureNXZ(colourLevel((64.0 - point) * 1.67 * ColorGainSliderX), 100, next);
    labelfftBigZ(-3.0f, y, 0.0f, label, 0);
    izz = y;
}

void NQ2DSpectrum::drawFrequencyLabelZ(int, int band512, int textureMode, int PColor, int FColor, int startFrequency)
{
    const float perHz = rowsPerHz();
    fDisplayD = labelSpacing(selectXCHNXY.load(), xsizeZ);
    // Outside a frame the names of this set are placed among its own texts.
    const bool ownSet = !textPlacesOpen();
    if (ownSet)
        beginTextPlaces();
    setMaterial2D(2);
    AxisLabel labels[32];
    const int n = frequencyLabelRows(band512, startFrequency, perHz, 1.0f, labels);
    // The digits stand along the band axis; where they have no room the
    // middle ones take a second row, or are left out, the ends kept.
    beginTextSeries(0.0f, 1.0f, 0.0f, true, false, true);
    for (int i = 0; i < n; ++i) {
        // The last band runs on past the axis's end (its upper edge is off it).
        bandEndRowZ = i + 1 < n ? (labels[i + 1].label == 9 && band512 == 0 ? -6 : labels[i + 1].row) : -6;
        drawCharInFFTZ(labels[i].label, labels[i].row, textureMode, static_cast<float>(PColor),
                       static_cast<float>(FColor), startFrequency);
    }
    bandEndRowZ = kNoBandZ;
    endTextSeries();
    setMaterial2D(setMaterialX);
    izz = 64.0f + fDisplayD;
    if (ownSet)
        placeBandNames();
}

void NQ2DSpectrum::printTimeXRecZ(float x, float y, int i)
{
    const long v = i >= 0 && 8 * i <= 128 ? timeRecZ[8 * i] : 0;
    char text[48];
    outputSSZ(x, y, timeRecText(v, text, sizeof text));
}

int typedMarkerGlyph(int value) { return value == 0 ? -1 : markerCharacter(value); }

void NQ2DSpectrum::printTimeRecZ(float x, float y, int offset)
{
    // Before the first sample there is nothing to mark.
    const long at = static_cast<long>(ploop.load()) - offset;
    if (at < 0)
        return;
    const int c = typedMarkerGlyph(NQSerialPort::sharedNQSerialPort().getIntFromBuffer(0, at));
    if (c < 0)
        return;
    const char text[2] = {static_cast<char>(c), 0};
    outputBig(x, y, text);
}

} // namespace studio
