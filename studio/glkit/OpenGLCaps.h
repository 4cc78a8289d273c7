// The OpenGL capabilities of each display as an overlay text: one string
// texture per display record listing memory, texture limits and features;
// drawn in the top-right corner of a view for the renderer in use. The
// records come from fillOpenGLCaps (screens and the current context).
#pragma once

#include "studio/glkit/StringTexture.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace studio {

inline constexpr int kOpenGLCapsFlags = 89;

struct OpenGLCapsRecord {
    std::uint32_t displayID = 0;
    std::uint32_t displayMask = 0;
    std::int32_t width = 0, height = 0, originX = 0, originY = 0;
    std::int16_t depth = 0;
    std::int16_t refresh = 0;
    std::int32_t videoMemory = 0;   // bytes
    std::int32_t textureMemory = 0; // bytes, shown as free
    std::int32_t rendererID = 0;
    std::int32_t textureUnits = 0;
    std::int32_t maxTextureSize = 0;
    std::int32_t max3DTextureSize = 0;
    std::int32_t maxCubeMapTextureSize = 0;
    std::int32_t maxRectTextureSize = 0;
    std::array<std::int32_t, kOpenGLCapsFlags> features{};
};

// The feature labels in flag order; the one flag without a line is null.
extern const char* const kOpenGLCapsLabels[kOpenGLCapsFlags];

// One string texture per record, rebuilt by initCapsTexture.
extern std::vector<std::unique_ptr<StringTexture>> capsTextures;

void initCapsTexture(const OpenGLCapsRecord* records, std::uint32_t count);
// Draws the list of the first record with the renderer at
// (viewWidth - 10 - frame width, 10); nothing without a match.
void drawCaps(const OpenGLCapsRecord* records, std::uint32_t count, std::int32_t rendererID,
              float viewWidth);
// True when the records no longer describe the live screens and renderer.
bool HaveOpenGLCapsChanged(const OpenGLCapsRecord* records, std::uint32_t count);
void CheckOpenGLCaps();

// Records for the live screens, with the limits and extensions of the
// current context (renderer and video memory through GLX_MESA_query_renderer
// when it answers).
std::vector<OpenGLCapsRecord> fillOpenGLCaps();

} // namespace studio
