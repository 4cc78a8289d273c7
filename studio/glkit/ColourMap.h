// One edition of the colour map: a working diffuse/ambient ramp pair and a
// working blend table (level x amplitude percent), built copies for its maps,
// and the per-vertex lookups that set the OpenGL front material from them.
// The editions differ only in data: their schemes, their map range and the
// calls a lookup makes. All work runs on the thread that draws.
#pragma once

#include "studio/glkit/ColourPalette.h"

#include <algorithm>

namespace studio {

class ColourMap {
public:
    using Ramp = float[kColourLevels][4];
    using Table = float[kColourLevels][kColourAmplitudes][4];

    enum class Calls {
        DiffuseOnly,       // plain lookups set the diffuse material only
        DiffuseAmbient,    // every lookup sets diffuse, then ambient
        ColourThenMaterial // glColor3f first, then diffuse and ambient
    };

    constexpr ColourMap(const ColourEditionPalettes& palettes, Calls calls)
        : palettes_(&palettes), calls_(calls)
    {
    }
    ColourMap(const ColourMap&) = delete;
    ColourMap& operator=(const ColourMap&) = delete;

    // Copies the working diffuse ramp, alpha included, over the working ambient.
    void setColor();
    // Material of row clamp(level + 1) of the working ramps.
    void texture(int level) const;
    // Material of row clamp(level + 1) of the ramp pair of the map.
    void rampTexture(int level, int map) const;
    // Material of entry [clamp(level + 1)][clamp(amplitude, 0, 100)] of the
    // blend table of the map.
    void blendTexture(int level, int amplitude, int map) const;
    // The diffuse RGBA a ramp or blend lookup sets. The ambient it sets has
    // the same red, green and blue, so a colour array under GL_COLOR_MATERIAL
    // (GL_AMBIENT_AND_DIFFUSE) lights exactly like the per-vertex lookups.
    const float* rampEntry(int level, int map) const;
    const float* blendEntry(int level, int amplitude, int map) const;

    // Working ramps (and working table) <- scheme n; other n change nothing.
    void resetColor(int n);
    // Working table <- scheme n; other n change nothing.
    void resetBColor(int n);
    // Builds every ramp copy, then every table copy; the working set ends on 5.
    void reInitColor();
    void reInitBColor();

    // The arrays a map reads (map clamped as the lookups clamp it).
    const Ramp& diffuse(int map) const;
    const Ramp& ambient(int map) const;
    const Table& table(int map) const;
    const Ramp& workingDiffuse() const { return workDiffuse_; }
    const Ramp& workingAmbient() const { return workAmbient_; }
    const Table& workingTable() const { return workTable_; }
    int firstMap() const { return palettes_->firstMap; }

private:
    // Map number to copy index, or -1 for the working set.
    int slot(int map) const;
    // Ramp row of a level: clamp(level + 1).
    static int row(int level);
    void material(const float* diffuse, const float* ambient) const;

    const ColourEditionPalettes* palettes_;
    Calls calls_;
    Ramp workDiffuse_{};
    Ramp workAmbient_{};
    Table workTable_{};
    Ramp diffuse_[6]{};
    Ramp ambient_[6]{};
    Table tables_[6]{};
};

// The lookups below run for every vertex of a surface: kept inline.
inline int ColourMap::row(int level) { return std::clamp(level + 1, 0, kColourLevels - 1); }

inline int ColourMap::slot(int map) const
{
    const int m = std::clamp(map, 0, 5);
    return m < palettes_->firstMap ? -1 : m;
}

inline const ColourMap::Ramp& ColourMap::diffuse(int map) const
{
    const int s = slot(map);
    return s < 0 ? workDiffuse_ : diffuse_[s];
}

inline const ColourMap::Ramp& ColourMap::ambient(int map) const
{
    const int s = slot(map);
    return s < 0 ? workAmbient_ : ambient_[s];
}

inline const ColourMap::Table& ColourMap::table(int map) const
{
    const int s = slot(map);
    return s < 0 ? workTable_ : tables_[s];
}

inline const float* ColourMap::rampEntry(int level, int map) const { return diffuse(map)[row(level)]; }

inline const float* ColourMap::blendEntry(int level, int amplitude, int map) const
{
    return table(map)[row(level)][std::clamp(amplitude, 0, kColourAmplitudes - 1)];
}

} // namespace studio
