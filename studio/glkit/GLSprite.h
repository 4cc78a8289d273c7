// A sprite: a counted image buffer drawn as a coloured, textured quad under
// its own rotation, position and scale; a sprite sheet draws one cell of a
// columns x rows grid chosen by its frame.
#pragma once

#include "studio/glkit/GLBuffer.h"
#include "studio/glkit/GlkitQuat.h"

#include <memory>

namespace studio {

struct SpriteImageInfo {
    ImageRenderDef render;
    int textureMode;    // 1 nearest, 2 linear, 3 mipmapped
    float originX = 0, originY = 0;
    float width, height; // one cell; 0 takes the image size
    int columns = 1, rows = 1;
    SpriteImageInfo(int mode, int w, int h)
        : textureMode(mode), width(static_cast<float>(w)), height(static_cast<float>(h))
    {
    }
};

class GLSprite {
public:
    GLSprite() = default;
    virtual ~GLSprite() = default;
    virtual void Process() {}
    // Draws the current cell; nothing without a ready texture.
    virtual void Render();

    bool Set(std::shared_ptr<GLBuffer> buffer, const SpriteImageInfo& spriteInfo);

    // The source rectangle of the current frame's cell, in buffer pixels.
    void cellRect(float& x, float& y) const;

    std::shared_ptr<GLBuffer> buffer;
    QMatrix transform;
    SpriteImageInfo info{0, 0, 0};
    float frame = 0;
};

} // namespace studio
