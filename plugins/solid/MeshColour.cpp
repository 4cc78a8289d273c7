/*
 * Builds colour lookup tables from the studio palettes and turns a level, an amplitude and a map
 * number into a vertex's colour and material. reInitColorXZNb fills the tables one map at a time
 * through shared work tables; after that the colourings only read them. The colourings compute in
 * plain memory, while the functions that apply them need a current OpenGL context.
 */
#include "plugins/solid/MeshColour.h"

#include "studio/glkit/ColourPalette.h"

#include <GL/gl.h>

#include <algorithm>

namespace velmsolid {

Ramp difmatAXN0b, difmatAXN1b, difmatAXN2b, difmatAXN3b, difmatAXN4b, difmatAXN5b;
Ramp difambAXN0b, difambAXN1b, difambAXN2b, difambAXN3b, difambAXN4b, difambAXN5b;
Ramp difmatAXNb, difambAXNb;
BlendTable difmatFAX0Nb, difmatFAX1Nb, difmatFAX2Nb, difmatFAX3Nb, difmatFAX4Nb, difmatFAX5Nb;
BlendTable difmatFAXNb;

namespace {

// The position in these three arrays is the map number, so they must keep the same order, or a map
// would take its diffuse from one ramp and its ambient from another.
Ramp* const kDiffuse[6] = {&difmatAXN0b, &difmatAXN1b, &difmatAXN2b,
                           &difmatAXN3b, &difmatAXN4b, &difmatAXN5b};
Ramp* const kAmbient[6] = {&difambAXN0b, &difambAXN1b, &difambAXN2b,
                           &difambAXN3b, &difambAXN4b, &difambAXN5b};
BlendTable* const kBlend[6] = {&difmatFAX0Nb, &difmatFAX1Nb, &difmatFAX2Nb,
                               &difmatFAX3Nb, &difmatFAX4Nb, &difmatFAX5Nb};

int clampInt(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }

// A vertex's material from the looked-up diffuse and ambient; its plain
// colour is the port's colour on ramp 0 when the port has one, else the
// opaque diffuse.
inline VertexColour vertexColour(const float* diffuse, const float* ambient, int k, const Rgba* portColour)
{
    VertexColour v{};
    std::copy(diffuse, diffuse + 4, v.diffuse);
    std::copy(ambient, ambient + 4, v.ambient);
    // Only the plain colour comes from the port, alpha included; the material keeps the looked-up
    // values, so the port's colour does not enter diffuse or ambient.
    if (k == 0 && portColour) {
        std::copy(portColour->c, portColour->c + 4, v.colour);
        v.components = 4;
    } else {
        std::copy(diffuse, diffuse + 3, v.colour);
        v.colour[3] = 1.0f;
        v.components = 3;
    }
    return v;
}

} // namespace

Ramp* rampDiffuse(int k) { return k >= 0 && k < 6 ? kDiffuse[k] : nullptr; }
Ramp* rampAmbient(int k) { return k >= 0 && k < 6 ? kAmbient[k] : nullptr; }
BlendTable* blendTable(int k) { return k >= 0 && k < 6 ? kBlend[k] : nullptr; }

bool rampColour(int k, int i, float rgb[3])
{
    if (k < 0 || k > 5)
        return false;
    studio::paletteColour(*studio::colourPalettesN.ramps[k], i, rgb);
    return true;
}

void resetBColorXNb(int k)
{
    if (k < 0 || k > 5)
        return;
    const studio::Palette& p = *studio::colourPalettesN.tables[k];
    for (int i = 0; i < kLevels; ++i) {
        float pal[3];
        // The palette colour depends on the level alone, so it is looked up once and then blended
        // for each of the 101 amplitudes.
        studio::paletteColour(p, i, pal);
        for (int a = 0; a < kAmplitudes; ++a) {
            float* e = difmatFAXNb[i][a];
            studio::blendColour(p, pal, a, e);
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
    // Keeps both work tables on the same map, so neither is left describing the previous one.
    resetBColorXNb(k);
}

void reInitBColorXNb()
{
    for (int k = 0; k < 6; ++k) {
        // Each map passes through the single work table and is copied out before the next
        // overwrites it; afterwards the work table still holds map 5.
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
    // The loop above has already blended every map, but only into the work table, where each
    // overwrote the last. This call blends them again and copies each one to its own table.
    reInitBColorXNb();
}

Rgba toRgba(const float* components, int count)
{
    Rgba out;
    // Null or empty input gives the default, opaque black.
    if (!components || count <= 0)
        return out;
    if (count < 3) { // grey, optionally with alpha
        out.c[0] = out.c[1] = out.c[2] = components[0];
        if (count == 2)
            out.c[3] = components[1];
        return out;
    }
    // With three components alpha keeps its default of 1; components past the fourth are ignored.
    for (int n = 0; n < std::min(count, 4); ++n)
        out.c[n] = components[n];
    return out;
}

VertexColour powerColouring(int n, int c, const Rgba* portColour)
{
    // The level is shifted by one: n = -1 reads entry 0, n = 254 reads entry 255, and larger
    // levels stay at 255.
    const int i = clampInt(n + 1, 0, kLevels - 1);
    const int k = clampInt(c, 0, 5);
    return vertexColour((*kDiffuse[k])[i], (*kAmbient[k])[i], k, portColour);
}

VertexColour frequencyColouring(int n, int m, int c, const Rgba* portColour)
{
    const int i = clampInt(n + 1, 0, kLevels - 1);
    const int a = clampInt(m, 0, kAmplitudes - 1);
    const int k = clampInt(c, 0, 5);
    const float* e = (*kBlend[k])[i][a];
    // The blend entry serves as both diffuse and ambient, so the two agree for every vertex
    // coloured this way.
    return vertexColour(e, e, k, portColour);
}

void applyVertexColour(const VertexColour& v)
{
    // glColor3f sets alpha to 1, the same value colour[3] holds in the three-component case.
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
