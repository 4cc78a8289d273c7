/*
 * Loads an image into a GLBuffer shared with the new sprite and remembers it through a weak
 * pointer, so live buffers can be counted without keeping them alive.
 */
#include "studio/glkit/GLBlitter.h"

#include <algorithm>

namespace studio {

std::unique_ptr<GLSprite> GLBlitter::CreateSprite(const std::string& path, const SpriteImageInfo& info)
{
    auto buffer = std::make_shared<GLBuffer>();
    if (!buffer->SetImage(path) || !buffer->LoadImage() || !buffer->CreateTexture(info.textureMode))
        return nullptr;
    // Dropping dead entries at each successful load keeps the list from growing without end.
    std::erase_if(buffers_, [](const std::weak_ptr<GLBuffer>& b) { return b.expired(); });
    buffers_.push_back(buffer);
    auto sprite = std::make_unique<GLSprite>();
    sprite->Set(std::move(buffer), info);
    return sprite;
}

int GLBlitter::liveBuffers() const
{
    return static_cast<int>(std::count_if(buffers_.begin(), buffers_.end(),
                                          [](const std::weak_ptr<GLBuffer>& b) { return !b.expired(); }));
}

} // namespace studio
