// The underwater scene's textures in one GL context: the floor (the sphere
// map, RGB with mipmaps) and one luminance texture per caustic frame, read
// from the pictures with the SGI reader. Texture names come from the context
// (glGenTextures), so views that share a context never overwrite each
// other's textures.
#pragma once

#include <array>
#include <string>

namespace studio {

class UnderwaterTextures {
public:
    // In the current GL context: prints "filePath: %s\n" for each of the 33
    // pictures (caustics, then the floor), then loads them. A floor picture
    // that cannot be read is reported on standard error ("%s: could not load
    // image file\n") and leaves the floor untextured (name 0); a caustic
    // frame that cannot be read keeps name 0 as well.
    void load();
    // Deletes the names (in the context they were made in).
    void release();
    unsigned floor() const { return floor_; }
    unsigned caustic(int frame) const;

    // Where the pictures are read from; tests point them elsewhere.
    std::array<std::string, 32> causticPaths;
    std::string floorPath;
    UnderwaterTextures();

private:
    unsigned floor_ = 0;
    std::array<unsigned, 32> caustics_{};
};

} // namespace studio
