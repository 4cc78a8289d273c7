// The live peak line of a channel beside its 3D waterfall surface: the band
// strip with the peak's band highlighted, 64 bars of the newest row in one
// of four line modes, band legends with level markers, scale and title.
#include "studio/waterfall/NQ2DSpectrumDecorations.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "studio/analysis/NQFFT.h"
#include "studio/glkit/ColourMapEditions.h"
#include "studio/glkit/MaterialPresets.h"
#include "studio/shell/SetDisplay.h"
#include "studio/waterfall/NQ2DSpectrum.h"
#include "studio/waterfall/TextPlaces.h"

#include <GL/gl.h>

#include <algorithm>
#include <mutex>

namespace studio {

namespace {

// Draws one channel's newest spectrum as 64 bars beside its surface, over a strip of band cells
// with the peak's band picked out. kCells maps a frequency to a band and its place on the strip,
// and kLegends ties the band legends to bar numbers. DrawHorizontalLine copies the peak under the
// results lock, paints the strip, then the bars, scale and title. The hit band is kept in peakFB
// for channels 0 and 2 and in peakFA for 1 and 3; the left panel's draw reads both. peakAmpLR lets
// a channel pair share one scale.
struct BandCell {
    float low, high, high512; // F in (low, high], 512-band: (low, high512]
    float x, w, x512, w512;   // w512 0: no cell in 512-band mode
};

// Eye .. Gamma, then AC; Eye is 0..1 Hz inclusive.
constexpr BandCell kCells[9] = {
    {0.0f, 1.0f, 1.0f, 0.0f, 0.75f, 0.0f, 3.0f},        {1.0f, 4.0f, 4.0f, 1.125f, 1.125f, 3.375f, 2.775f},
    {4.0f, 8.0f, 8.0f, 2.625f, 2.625f, 6.525f, 2.85f},   {8.0f, 12.5f, 12.5f, 5.625f, 3.15f, 9.825f, 3.3f},
    {12.5f, 15.0f, 18.0f, 9.375f, 1.875f, 13.5f, 1.65f}, {15.0f, 20.5f, -1.0f, 11.625f, 3.375f, 0.0f, 0.0f},
    {20.5f, 28.0f, 28.0f, 15.375f, 4.2f, 15.375f, 1.5f}, {28.0f, 40.0f, 40.0f, 20.25f, 1.5f, 17.25f, 3.0f},
    {45.0f, 65.0f, 65.0f, 22.5f, 0.75f, 22.5f, 0.75f}};

// A range excludes its low end and includes its high end, so 4.0 Hz falls in cell 1 and not in
// cell 2. In 512-band mode cell 5 is gone and 19 Hz lands in cell 6.
bool inCell(int i, float hz, bool band512)
{
    const BandCell& c = kCells[i];
    if (band512 && i == 5)
        return false;
    if (i == 0)
        return hz >= 0.0f && hz <= 1.0f;
    // 512-band Beta high starts where Beta low ends (above 18 Hz).
    const float low = band512 && i == 6 ? 18.0f : c.low;
    return hz > low && hz <= (band512 ? c.high512 : c.high);
}

// Label band, legend x, marker x (size 1 / size 0.5), standard then 512-band.
struct BandLegend {
    // The bar number at which the legend is drawn; -1 matches no bar, which drops that legend in
    // 512-band mode.
    int band, band512;
    float x, mark1, mark05, mark1_512, mark05_512;
};
constexpr BandLegend kLegends[9] = {
    {0, 3, 0, 0, 0, 0, 0},          {4, 13, -0.1f, 0, 0, 0, 0},        {11, 22, 0, 0, 0, 0, 0},
    {20, 33, 0, 0, 0, 0, 0},        {29, 42, 0, 0.4f, 0.2f, 0, 0},     {38, -1, 0, 0.5f, 0.3f, 0, 0},
    {50, 46, 0.2f, 0.5f, 0.4f, 0.5f, 0.4f}, {62, 56, -0.3f, 0, 0, 0, 0}, {63, 58, 1.5f, 1.6f, 1.5f, 1.6f, 1.5f}};

} // namespace

// Gives -1 for a frequency in no cell, such as 42 Hz, which lies in the gap between 40 and 45.
int peakBandIndex(float hz, bool band512)
{
    int index = -1;
    for (int i = 0; i < 9; ++i)
        if (inCell(i, hz, band512))
            index = i;
    return index;
}

// Scales the bar against the louder of the pair, so both panels compare directly. With v = 3 and
// levels 4 and 6, mode 1 gives 10 and mode 3 gives 20; other modes are just capped at 50. The
// larger level must not be zero, which the caller's 0.01 floor ensures.
float peakRatioBar(float v, int lineMode, float levelA, float levelB)
{
    const float level = std::max(levelA, levelB);
    if (lineMode == 1)
        v = v / level * 20.0f;
    else if (lineMode == 3)
        v = v / level * 40.0f;
    return std::min(v, 50.0f);
}

// Outside 512-band mode the rate and points must double together: 120 with 256, 240 with 512, and
// so on up to 1920 with 4096.
bool peakLineFits(int startBand, int band512, int rate, int points)
{
    if (startBand != 0)
        return false;
    if (band512 != 0)
        return true;
    for (int r = 120, p = 256; r <= 1920; r *= 2, p *= 2)
        if (rate == r && points == p)
            return true;
    return false;
}

void NQ2DSpectrum::DrawHorizontalLine(int n, int brainwaveMode, int textureMode, int PColor, int FColor)
{
    lightPosition[0] = -15.0f;
    lightPosition[1] = 25.0f;
    lightPosition[2] = 70.0f;
    lightPosition[3] = 1.0f;
    const bool left = n == 0 || n == 2;
    if (left) {
        // OpenGL transforms the position by the modelview matrix current now, so the light is
        // placed before the strip's translations.
        glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
        drawLightLocationA();
    }
    int c = textureMode == 1 ? PColor + 1 : (textureMode == 0 ? FColor + 1 : 0);
    if (c > 5)
        c = 1;
    if (brainwaveMode == 0 || ShowHorizontalLine == 0 || n < 0 || n > 3)
        return;

    PeakMarker peak;
    {
        std::lock_guard lock(NQFFT::resultsMutex());
        peak = PeakfftPower[n][0][0];
    }
    const float V = peak.value, F = peak.frequency, L = peak.level;
    const bool band512 = fftp512Band.load() != 0;

    // Band strip.
    const float cellY = left ? -4.5f : 7.5f, cellH = left ? 60.5f : 61.0f;
    const float eyeY = left ? -4.5f : 4.5f;
    glTranslatef(-31.0f, 0.0f, -0.2f);
    int index = -1;
    for (int i = 0; i < 8; ++i) {
        const BandCell& b = kCells[i];
        const bool hit = inCell(i, F, band512);
        setMaterial2D(hit ? 6 : 8);
        if (hit)
            index = i;
        if (band512 && b.w512 == 0.0f)
            continue;
        const float x = band512 ? b.x512 : b.x, w = band512 ? b.w512 : b.w;
        drawFloorAZ(0, x, i == 0 ? eyeY : cellY, w, i == 0 ? 64.0f : cellH);
        noteBoardPlace(x, i == 0 ? eyeY : cellY, w, i == 0 ? 64.0f : cellH);
    }
    {
        const bool hit = inCell(8, F, band512);
        setMaterial2D(hit ? 2 : 8);
        if (hit)
            index = 8;
        float y = -4.5f, h = 40.0f;
        if (n == 0) {
            // For channel 0 the cell grows up from -4.5, so V = 50 gives a height of 20. Channel 1
            // mirrors it: t = 20, y = 48, h = 20.5, and y + h stays at 68.5 for any V.
            h = V / 100.0f * 40.0f;
        } else if (n == 1) {
            const float t = V / 100.0f * -40.0f + 40.0f;
            y = t + 28.0f;
            h = 40.5f - t;
        } else if (n == 3) {
            y = 28.0f;
            h = 40.5f;
        }
        drawFloorAZ(0, 22.5f, y, 0.75f, h);
    }
    glTranslatef(31.0f, 0.0f, 0.2f);
    (left ? peakFB : peakFA) = index;

    // Bars.
    setMaterial2D(2);
    const int mode = setHorizontalLineModeX;
    const long sinceStart = static_cast<long>(ploop.load()) - ploopStart.load();
    const long fresh = 2L * fftp.load();
    // The averages restart until two transforms' worth of samples have arrived, 512 samples for
    // 256 points, and the clearing covers the rows of all channels.
    if ((mode == 2 || mode == 3) && sinceStart < fresh) {
        for (auto& row : countloop)
            std::fill(std::begin(row), std::end(row), 0);
        for (auto& row : peakAmpTotal)
            std::fill(std::begin(row), std::end(row), 0.0);
    }
    static constexpr int kSurfaceOf[4] = {0, 1, 3, 4};
    const WaterfallGrid& grid = band512 ? complexData2B[kSurfaceOf[n]] : complexData3B[kSurfaceOf[n]];
    const bool paused = setPauseX.load() != 0;
    // Not a plain read: in modes 2 and 3 a call also adds the value to the running mean. While
    // paused the mean is still returned but no longer grows.
    const auto barValue = [&](int i) {
        float v = static_cast<float>(grid[0][i] * 2.0);
        if (mode == 2 || mode == 3) {
            if (!paused && sinceStart > fresh) {
                peakAmpTotal[n][i] += v;
                ++countloop[n][i];
            }
            if (sinceStart > fresh && countloop[n][i] != 0)
                v = static_cast<float>(peakAmpTotal[n][i] / countloop[n][i]);
        }
        return v;
    };
    peakAmpLR[n] = L != 0.0f ? L : 0.01f;
    if (mode == 3) {
        peakAmpLR[n] = 0.01f;
        for (int i = 0; i < 64; ++i)
            peakAmpLR[n] = std::max(peakAmpLR[n], barValue(i));
    }
    for (float& a : peakAmpLR)
        if (a == 0.0f)
            a = 0.01f;
    const int a = n < 2 ? 0 : 2;
    for (int i = 0; i < 64; ++i) {
        // Mode 3 adds to the sums a second time here, as its first pass did.
        float v = barValue(i);
        v = peakRatioBar(v, mode, peakAmpLR[a], peakAmpLR[a + 1]);
        if (textureMode == 1)
            sirel_CtextureNXZ(colourLevel(2.0 * (64 - i) + ColorOffsetSliderX), c);
        else if (textureMode == 0)
            sirel_CBtextureNXZ(colourLevel(i * 1.67 * ColorGainSliderX), 100, c);
        const float dx = static_cast<float>(i) / 3.0f - 31.0f;
        glTranslatef(dx, 0.0f, 0.0f);
        // Left bars rise from -4.5; right bars hang down from 68.5, so the two panels face each
        // other.
        drawFloorAZ(0, 0.0f, left ? -4.5f : 68.5f - v, 0.5f, v);
        if (left) {
            for (int k = 0; k < 9; ++k) {
                const BandLegend& l = kLegends[k];
                if ((band512 ? l.band512 : l.band) != i)
                    continue;
                const float m1 = band512 ? l.mark1_512 : l.mark1, m05 = band512 ? l.mark05_512 : l.mark05;
                labelfftBigX(l.x, k == 0 ? -60.0f : (k == 8 ? -57.0f : -55.0f), 0.0f, k, 0);
                drawHorizontalLevelMark(1.0f, m1, -45.5f, peakFA == k ? 1 : 0);
                drawHorizontalLevelMark(0.5f, m05, -25.8f, 0);
                labelfftBigX(l.x, k == 0 || k == 8 ? 58.0f : 55.0f, 0.0f, k, 0);
                drawHorizontalLevelMark(1.0f, m1, 35.5f, peakFB == k ? 1 : 0);
                drawHorizontalLevelMark(0.5f, m05, 15.8f, 0);
            }
        }
        glTranslatef(-dx, 0.0f, 0.0f);
    }

    // Scale and title.
    glTranslatef(-30.3f, 0.0f, 0.0f);
    const bool ratio = mode == 1 || mode == 3;
    // The labels sit 1.5 past the bar lengths 20 and 40, the heights that mode 1 and mode 3 give
    // to a full level.
    labelfftBigX(-2.0f, left ? 17.0f : 50.0f, 0.0f, ratio ? 12 : 10, n);
    labelfftBigX(-2.0f, left ? 37.0f : 30.0f, 0.0f, ratio ? 13 : 11, n);
    if (left)
        labelfftBigX(-2.0f, 3.0f, 0.0f, 20 + 2 * std::clamp(mode, 0, 3) + (n == 2 ? 1 : 0), n);
    glTranslatef(30.3f, 0.0f, 0.0f);
}

} // namespace studio
