#include "plugins/solid/MeshColour.h"

#include <GL/gl.h>

#include <algorithm>

namespace velmsolid {

Ramp difmatAXN0b, difmatAXN1b, difmatAXN2b, difmatAXN3b, difmatAXN4b, difmatAXN5b;
Ramp difambAXN0b, difambAXN1b, difambAXN2b, difambAXN3b, difambAXN4b, difambAXN5b;
Ramp difmatAXNb, difambAXNb;
BlendTable difmatFAX0Nb, difmatFAX1Nb, difmatFAX2Nb, difmatFAX3Nb, difmatFAX4Nb, difmatFAX5Nb;
BlendTable difmatFAXNb;

namespace {

Ramp* const kDiffuse[6] = {&difmatAXN0b, &difmatAXN1b, &difmatAXN2b,
                           &difmatAXN3b, &difmatAXN4b, &difmatAXN5b};
Ramp* const kAmbient[6] = {&difambAXN0b, &difambAXN1b, &difambAXN2b,
                           &difambAXN3b, &difambAXN4b, &difambAXN5b};
BlendTable* const kBlend[6] = {&difmatFAX0Nb, &difmatFAX1Nb, &difmatFAX2Nb,
                               &difmatFAX3Nb, &difmatFAX4Nb, &difmatFAX5Nb};

// Palette of blend table 1, which no ramp shares.
void blendOnePalette(int i, float rgb[3])
{
    float r = 0, g = 0, b = 0;
    if (i <= 30) {
        b = i * 0.033333335f;
    } else if (i <= 65) {
        g = (i - 29) * 0.028571429f;
        b = (65 - i) * 0.028571429f;
    } else if (i <= 110) {
        r = (i - 64) * 0.022222223f;
        g = (110 - i) * 0.022222223f;
    } else if (i <= 165) {
        r = 1;
        g = (i - 109) * 0.018181818f;
    } else if (i <= 210) {
        r = 1;
        g = 0.5f;
        b = (i - 164) * 0.011111111f;
    } else if (i <= 251) {
        r = 0.5f;
        g = 0.5f;
        b = (i - 209) * 0.024390243f;
    } else {
        r = g = b = 0.5f;
    }
    rgb[0] = r;
    rgb[1] = g;
    rgb[2] = b;
}

int clampInt(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }

} // namespace

Ramp* rampDiffuse(int k) { return k >= 0 && k < 6 ? kDiffuse[k] : nullptr; }
Ramp* rampAmbient(int k) { return k >= 0 && k < 6 ? kAmbient[k] : nullptr; }
BlendTable* blendTable(int k) { return k >= 0 && k < 6 ? kBlend[k] : nullptr; }

bool rampColour(int k, int i, float rgb[3])
{
    float r = 0, g = 0, b = 0;
    switch (k) {
    case 0:
        r = g = b = 1;
        break;
    case 1:
    case 2:
        if (i <= 36) {
            b = i * 0.027777778f;
        } else if (i <= 93) {
            g = (i - 37) * 0.01754386f;
            b = (93 - i) * 0.01754386f;
        } else if (i <= 158) {
            r = (i - 94) * 0.015384615f;
            g = (158 - i) * 0.015384615f;
        } else if (i <= 210) {
            r = 1;
            g = (i - 159) * 0.015384615f;
        } else {
            r = 1;
            g = 1;
            b = (i - 211) * 0.01754386f;
        }
        // Ramp 2 is ramp 1 with red and blue exchanged below level 211.
        if (k == 2 && i <= 210)
            std::swap(r, b);
        break;
    case 3:
        if (i <= 36) {
            r = 0.5f;
            b = i * 0.027777778f;
        } else if (i <= 93) {
            r = 0.5f;
            g = (i - 37) * 0.01754386f;
            b = (93 - i) * 0.01754386f;
        } else if (i <= 158) {
            r = static_cast<float>((i - 94) * 0.0076923077f + 0.5);
            g = (158 - i) * 0.015384615f;
        } else if (i <= 225) {
            r = static_cast<float>((255 - i) * 0.0014925373f + 0.9);
            g = (i - 159) * 0.014925373f;
            b = g;
        } else {
            r = (255 - i) * 0.03f;
            g = 1;
            b = 1;
        }
        break;
    case 4:
        g = (255 - i) * 0.00390625f;
        b = (255 - i) * 0.003515625f;
        if (i >= 243)
            r = 1;
        else if (i >= 225)
            r = (i - 225) * 0.055555556f;
        break;
    case 5:
        r = 1;
        if (i <= 189) {
            g = static_cast<float>((189 - i) * 0.0015873016f + 0.7);
            b = i * 0.0013452915f;
        } else if (i <= 223) {
            g = (255 - i) * 0.010606061f;
            b = i * 0.0013452915f;
        } else {
            g = (255 - i) * 0.010606061f;
            b = static_cast<float>((i - 224) * 0.012280702f + 0.3);
        }
        break;
    default:
        return false;
    }
    rgb[0] = r;
    rgb[1] = g;
    rgb[2] = b;
    return true;
}

void resetBColorXNb(int k)
{
    if (k < 0 || k > 5)
        return;
    for (int i = 0; i < kLevels; ++i) {
        float pal[3];
        if (k == 1)
            blendOnePalette(i, pal);
        else if (k == 3 && i >= 252)
            pal[0] = pal[1] = pal[2] = 0.5f;
        else
            rampColour(k, i, pal);
        for (int a = 0; a < kAmplitudes; ++a) {
            float* e = difmatFAXNb[i][a];
            for (int n = 0; n < 3; ++n)
                e[n] = k == 0 ? 1.0f : static_cast<float>(static_cast<float>(a) * pal[n] / 50.0);
            e[3] = 1.0f;
        }
    }
}

void resetColorXZNb(int k)
{
    if (k < 0 || k > 5)
        return;
    for (int i = 0; i < kLevels; ++i) {
        float rgb[3];
        rampColour(k, i, rgb);
        for (int n = 0; n < 3; ++n) {
            difmatAXNb[i][n] = rgb[n];
            difambAXNb[i][n] = rgb[n];
        }
        difmatAXNb[i][3] = 1.0f;
    }
    resetBColorXNb(k);
}

void reInitBColorXNb()
{
    for (int k = 0; k < 6; ++k) {
        resetBColorXNb(k);
        BlendTable& t = *kBlend[k];
        for (int i = 0; i < kLevels; ++i)
            for (int a = 0; a < kAmplitudes; ++a) {
                for (int n = 0; n < 3; ++n)
                    t[i][a][n] = difmatFAXNb[i][a][n];
                t[i][a][3] = 1.0f;
            }
    }
}

void reInitColorXZNb()
{
    for (int k = 0; k < 6; ++k) {
        resetColorXZNb(k);
        Ramp& d = *kDiffuse[k];
        Ramp& am = *kAmbient[k];
        for (int i = 0; i < kLevels; ++i) {
            for (int n = 0; n < 3; ++n) {
                d[i][n] = difmatAXNb[i][n];
                am[i][n] = difambAXNb[i][n];
            }
            d[i][3] = 1.0f;
        }
    }
    reInitBColorXNb();
}

Rgba toRgba(const float* components, int count)
{
    Rgba out;
    if (!components || count <= 0)
        return out;
    if (count < 3) { // grey, optionally with alpha
        out.c[0] = out.c[1] = out.c[2] = components[0];
        if (count == 2)
            out.c[3] = components[1];
        return out;
    }
    for (int n = 0; n < std::min(count, 4); ++n)
        out.c[n] = components[n];
    return out;
}

VertexColour powerColouring(int n, int c, const Rgba* portColour)
{
    const int i = clampInt(n + 1, 0, kLevels - 1);
    const int k = clampInt(c, 0, 5);
    const float* d = (*kDiffuse[k])[i];
    const float* am = (*kAmbient[k])[i];
    VertexColour v{};
    std::copy(d, d + 4, v.diffuse);
    std::copy(am, am + 4, v.ambient);
    if (k == 0 && portColour) {
        std::copy(portColour->c, portColour->c + 4, v.colour);
        v.components = 4;
    } else {
        std::copy(d, d + 3, v.colour);
        v.colour[3] = 1.0f;
        v.components = 3;
    }
    return v;
}

VertexColour frequencyColouring(int n, int m, int c, const Rgba* portColour)
{
    const int i = clampInt(n + 1, 0, kLevels - 1);
    const int a = clampInt(m, 0, kAmplitudes - 1);
    const int k = clampInt(c, 0, 5);
    const float* e = (*kBlend[k])[i][a];
    VertexColour v{};
    std::copy(e, e + 4, v.diffuse);
    std::copy(e, e + 4, v.ambient);
    if (k == 0 && portColour) {
        std::copy(portColour->c, portColour->c + 4, v.colour);
        v.components = 4;
    } else {
        std::copy(e, e + 3, v.colour);
        v.colour[3] = 1.0f;
        v.components = 3;
    }
    return v;
}

void applyVertexColour(const VertexColour& v)
{
    if (v.components == 4)
        glColor4f(v.colour[0], v.colour[1], v.colour[2], v.colour[3]);
    else
        glColor3f(v.colour[0], v.colour[1], v.colour[2]);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, v.diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, v.ambient);
}

void sirel_CtextureNXNb(int level, int colourMap, const Rgba* portColour)
{
    applyVertexColour(powerColouring(level, colourMap, portColour));
}

void sirel_CBtextureNXNb(int level, int amplitude, int colourMap, const Rgba* portColour)
{
    applyVertexColour(frequencyColouring(level, amplitude, colourMap, portColour));
}

} // namespace velmsolid
