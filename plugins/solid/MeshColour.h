// Colour ramps and blend tables of the brain surfaces, and the per-vertex
// colourings that set the OpenGL material from them. One set per bundle: the
// tables are process-wide, zero (black) until reInitColorXZNb builds them.
#pragma once

namespace velmsolid {

inline constexpr int kLevels = 256;
inline constexpr int kAmplitudes = 101;

using Ramp = float[kLevels][4];
using BlendTable = float[kLevels][kAmplitudes][4];

// Ramps 0..5 (diffuse, alpha 1) and their ambient twins (alpha stays 0).
extern Ramp difmatAXN0b, difmatAXN1b, difmatAXN2b, difmatAXN3b, difmatAXN4b, difmatAXN5b;
extern Ramp difambAXN0b, difambAXN1b, difambAXN2b, difambAXN3b, difambAXN4b, difambAXN5b;
// Work ramp and its ambient twin.
extern Ramp difmatAXNb, difambAXNb;
// Blend tables 0..5, entry [level][amplitude], and the work table.
extern BlendTable difmatFAX0Nb, difmatFAX1Nb, difmatFAX2Nb, difmatFAX3Nb, difmatFAX4Nb, difmatFAX5Nb;
extern BlendTable difmatFAXNb;

// Table k (0..5) by number; nullptr outside.
Ramp* rampDiffuse(int k);
Ramp* rampAmbient(int k);
BlendTable* blendTable(int k);

// Palette colour (red, green, blue) of ramp k at level i; false outside 0..5.
bool rampColour(int k, int i, float rgb[3]);

void resetColorXZNb(int k); // work ramp <- ramp k, then resetBColorXNb(k)
void resetBColorXNb(int k); // work blend table <- blend table k
void reInitBColorXNb();     // builds every blend table
void reInitColorXZNb();     // builds every ramp and blend table

// A colour as red, green, blue, alpha; a colour given with fewer components
// (grey, grey + alpha, RGB) is widened, never read past its end.
struct Rgba {
    float c[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};
Rgba toRgba(const float* components, int count);

// What one colouring sets for the next vertex.
struct VertexColour {
    float colour[4];   // the vertex colour
    int components;    // 3: glColor3f, 4: glColor4f
    float diffuse[4];  // front and back material
    float ambient[4];
};

// Power colouring: level n (n + 1 clamped to 0..255), colour map c (clamped to
// 0..5). portColour, when given, replaces the vertex colour of map 0.
VertexColour powerColouring(int n, int c, const Rgba* portColour = nullptr);
// Frequency colouring: level n, amplitude m (clamped to 0..100), map c.
VertexColour frequencyColouring(int n, int m, int c, const Rgba* portColour = nullptr);

// The same colourings applied to the current OpenGL context.
void applyVertexColour(const VertexColour& v);
void sirel_CtextureNXNb(int level, int colourMap, const Rgba* portColour = nullptr);
void sirel_CBtextureNXNb(int level, int amplitude, int colourMap, const Rgba* portColour = nullptr);

} // namespace velmsolid
