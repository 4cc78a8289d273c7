/*
 * Draws one cell of a shared image buffer under the sprite's own transform, with the cell chosen
 * by frame.
 */
#include "studio/glkit/GLSprite.h"

#include <cmath>

namespace studio {

bool GLSprite::Set(std::shared_ptr<GLBuffer> newBuffer, const SpriteImageInfo& spriteInfo)
{
    buffer = std::move(newBuffer);
    info = spriteInfo;
    if (buffer && (info.width <= 0 || info.height <= 0)) {
        info.width = buffer->imageWidth;
        info.height = buffer->imageHeight;
    }
    return true;
}

void GLSprite::cellRect(float& x, float& y) const
{
    const int columns = info.columns > 0 ? info.columns : 1;
    const int rows = info.rows > 0 ? info.rows : 1;
    // With 4 columns and 2 rows, frame 9.7 is cell 9: column 1, row 2 wrapped to 0.
    const int cell = static_cast<int>(std::trunc(frame));
    const int column = cell % columns;
    const int row = (cell / columns) % rows;
    x = info.originX + column * info.width;
    y = info.originY + row * info.height;
}

void GLSprite::Render()
{
    if (!buffer || !buffer->textureReady)
        return;
    // The buffer can be shared, so each draw sets its own sprite's filter.
    buffer->filterMode = info.textureMode;
    MatrixFrame frameScope;
    frameScope << transform;
    ImageRenderDef def = info.render;
    cellRect(def.x, def.y);
    def.width = info.width;
    def.height = info.height;
    buffer->Render(def, 0.0f, 0.0f);
}

} // namespace studio
