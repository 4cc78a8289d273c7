/*
 * Fills the colour ramps and blend tables from palette schemes and sends single entries to OpenGL
 * as the front material. Rebuilding goes through the working arrays: a reset writes one scheme
 * there, and the reInit methods copy each result into the slot of its map. Lookups read zeros
 * until a rebuild has run.
 */
#include "studio/glkit/ColourMap.h"

#include <GL/gl.h>

#include <algorithm>

namespace studio {

void ColourMap::material(const float* diffuse, const float* ambient) const
{
    if (calls_ == Calls::ColourThenMaterial)
        glColor3f(diffuse[0], diffuse[1], diffuse[2]);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
}

void ColourMap::setColor()
{
    std::copy(&workDiffuse_[0][0], &workDiffuse_[0][0] + kColourLevels * 4, &workAmbient_[0][0]);
}

void ColourMap::texture(int level) const
{
    const int e = row(level);
    // DiffuseOnly leaves the ambient material as an earlier call set it; the ramp and blend
    // lookups set both even in that mode.
    if (calls_ == Calls::DiffuseOnly)
        glMaterialfv(GL_FRONT, GL_DIFFUSE, workDiffuse_[e]);
    else
        material(workDiffuse_[e], workAmbient_[e]);
}

void ColourMap::rampTexture(int level, int map) const
{
    const int e = row(level);
    material(diffuse(map)[e], ambient(map)[e]);
}

void ColourMap::blendTexture(int level, int amplitude, int map) const
{
    // Level -1 with amplitude 150 reads row 0, column 100. One entry serves as both diffuse and
    // ambient.
    const float* entry = blendEntry(level, amplitude, map);
    material(entry, entry);
}

void ColourMap::resetColor(int n)
{
    if (n < palettes_->firstMap || n > 5)
        return;
    const Palette& p = *palettes_->ramps[n];
    for (int i = 0; i < kColourLevels; ++i) {
        float rgb[3];
        paletteColour(p, i, rgb);
        std::copy(rgb, rgb + 3, workDiffuse_[i]);
        // Ambient alpha is not written here, so it stays 0 until setColor copies the diffuse alpha
        // over it.
        std::copy(rgb, rgb + 3, workAmbient_[i]);
        workDiffuse_[i][3] = 1.0f;
    }
    resetBColor(n);
}

void ColourMap::resetBColor(int n)
{
    if (n < palettes_->firstMap || n > 5)
        return;
    const Palette& p = *palettes_->tables[n];
    for (int i = 0; i < kColourLevels; ++i) {
        float rgb[3];
        paletteColour(p, i, rgb);
        for (int a = 0; a < kColourAmplitudes; ++a) {
            float* e = workTable_[i][a];
            blendColour(p, rgb, a, e);
            e[3] = 1.0f;
        }
    }
}

void ColourMap::reInitColor()
{
    for (int k = palettes_->firstMap; k <= 5; ++k) {
        resetColor(k);
        for (int i = 0; i < kColourLevels; ++i) {
            std::copy(workDiffuse_[i], workDiffuse_[i] + 3, diffuse_[k][i]);
            diffuse_[k][i][3] = 1.0f;
            std::copy(workDiffuse_[i], workDiffuse_[i] + 3, ambient_[k][i]);
        }
    }
    reInitBColor();
}

// Called alone, this moves the working table to scheme 5 while the working ramps keep the scheme
// they had.
void ColourMap::reInitBColor()
{
    for (int k = palettes_->firstMap; k <= 5; ++k) {
        resetBColor(k);
        // The working table's alpha is 1 throughout, so a whole copy is the
        // red, green and blue with alpha 1.
        std::copy(&workTable_[0][0][0], &workTable_[0][0][0] + kColourLevels * kColourAmplitudes * 4,
                  &tables_[k][0][0][0]);
    }
}

} // namespace studio
