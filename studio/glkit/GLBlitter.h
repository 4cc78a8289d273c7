// Makes sprites from image files and keeps track of the buffers it made
// (weakly: a buffer lives as long as a sprite holds it).
#pragma once

#include "studio/glkit/GLSprite.h"

#include <memory>
#include <string>
#include <vector>

namespace studio {

class GLBlitter {
public:
    // Reads, decodes and uploads the image; null (with a "Log: " line) when
    // any step fails, so a failed load stores no sprite.
    std::unique_ptr<GLSprite> CreateSprite(const std::string& path, const SpriteImageInfo& info);

    // Buffers still alive.
    int liveBuffers() const;

private:
    mutable std::vector<std::weak_ptr<GLBuffer>> buffers_;
};

} // namespace studio
