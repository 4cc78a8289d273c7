/*
 * Turns a preset number into fixed-function material state through a constant table. Each valid
 * call first switches off colour tracking and blending, then loads the front-face material, and
 * for glowing rows hands over to applyMaterialGlow, which overrides part of what was just loaded.
 * The state stays in the GL context until something changes it. The edition functions forward to
 * these two routines or do nothing.
 */
#include "studio/glkit/MaterialPresets.h"

#include <GL/gl.h>

namespace studio {

namespace {

constexpr GLfloat kNoMaterial[] = {0.0f, 0.0f, 0.0f, 1.0f};
constexpr GLfloat kGreyAmbient[] = {0.7f, 0.7f, 0.7f, 1.0f};
constexpr GLfloat kColouredAmbient[] = {0.8f, 0.8f, 0.2f, 1.0f};
constexpr GLfloat kDiffuse[] = {0.1f, 0.5f, 0.8f, 1.0f};
constexpr GLfloat kSpecular[] = {1.0f, 1.0f, 1.0f, 1.0f};
// GL_SHININESS is a single number, so GL reads just the first float of the shininess arrays.
constexpr GLfloat kNoShininess[] = {0.0f, 0.0f, 0.0f, 1.0f};
constexpr GLfloat kLowShininess[] = {5.0f, 5.0f, 5.0f, 1.0f};
constexpr GLfloat kHighShininess[] = {100.0f, 100.0f, 100.0f, 1.0f};
constexpr GLfloat kEmission[] = {0.3f, 0.2f, 0.2f, 0.0f};
constexpr GLfloat kGlow[] = {0.1f, 0.1f, 0.1f, 1.0f};

// One table row; the diffuse colour is missing because every preset uses kDiffuse.
struct Preset {
    const GLfloat* ambient;
    const GLfloat* specular;
    const GLfloat* shininess;
    const GLfloat* emission;
    bool glow;
};

// Presets 1..12; 9 is 3 again.
constexpr Preset kPresets[12] = {
    {kNoMaterial, kNoMaterial, kNoShininess, kNoMaterial, false},
    {kNoMaterial, kSpecular, kLowShininess, kNoMaterial, false},
    {kNoMaterial, kSpecular, kHighShininess, kNoMaterial, false},
    {kNoMaterial, kNoMaterial, kNoShininess, kEmission, false},
    {kColouredAmbient, kNoMaterial, kNoShininess, kNoMaterial, true},
    {kColouredAmbient, kSpecular, kLowShininess, kNoMaterial, true},
    {kColouredAmbient, kSpecular, kHighShininess, kNoMaterial, true},
    {kColouredAmbient, kNoMaterial, kNoShininess, kEmission, true},
    {kNoMaterial, kSpecular, kHighShininess, kNoMaterial, false},
    {kGreyAmbient, kSpecular, kLowShininess, kNoMaterial, false},
    {kGreyAmbient, kSpecular, kHighShininess, kNoMaterial, false},
    {kGreyAmbient, kNoMaterial, kNoShininess, kEmission, false},
};

} // namespace

void applyMaterialGlow()
{
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, kGlow);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, kGlow);
    // The tracked property is chosen before tracking is enabled; with GL's default mode the
    // current colour would also overwrite the diffuse value set above.
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT);
    glEnable(GL_COLOR_MATERIAL);
    glBlendFunc(GL_ONE, GL_ONE);
    glEnable(GL_BLEND);
}

void applyMaterialPreset(int preset)
{
    if (preset < 1 || preset > 12)
        return;
    const Preset& p = kPresets[preset - 1];
    // Must precede the ambient call: while colour tracking is on, GL ignores glMaterialfv for the
    // tracked property.
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_BLEND);
    glMaterialfv(GL_FRONT, GL_AMBIENT, p.ambient);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, kDiffuse);
    glMaterialfv(GL_FRONT, GL_SPECULAR, p.specular);
    glMaterialfv(GL_FRONT, GL_SHININESS, p.shininess);
    glMaterialfv(GL_FRONT, GL_EMISSION, p.emission);
    // Comes last because it replaces values loaded above: preset 6 ends with specular 0.1 from
    // kGlow, not 1.0 from kSpecular.
    if (p.glow)
        applyMaterialGlow();
}

void setMaterial(int preset) { applyMaterialPreset(preset); }
void refraction_Bb() { applyMaterialGlow(); }
void cropMaterialinit() {}
void setMaterial2D(int preset) { applyMaterialPreset(preset); }
void refraction_Bb2D() { applyMaterialGlow(); }
void cropMaterialinit2D() {}
void setMaterialBrain(int preset) { applyMaterialPreset(preset); }
void refraction_Brain() { applyMaterialGlow(); }
void cropMaterialinitBrain() {}

} // namespace studio
