/*
 * Turns the picture files into mipmapped GL textures and holds their names for the scene. The
 * constructor fills in the default paths, load() reads whatever the path members hold when it is
 * called, and caustic() hands out the resulting names. A name of 0 stands for "no texture"
 * throughout, both for a picture that failed and after release(). load() and release() make GL
 * calls, so they need a current context.
 */
#include "studio/graphs/UnderwaterTextures.h"

#include "studio/graphs/SGIImage.h"
#include "studio/graphs/UnderwaterPictures.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdio>
#include <vector>

namespace studio {

namespace {

// A new linear-mipmapped 2D texture of tightly packed bytes, left bound.
GLuint mipmappedTexture(GLint components, size_t w, size_t h, GLenum format, const void* pixels)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // The rows are packed without padding. Under GL's default alignment of 4, a luminance row 5
    // pixels wide would be read as 8 bytes and the picture would shear.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gluBuild2DMipmaps(GL_TEXTURE_2D, components, static_cast<GLint>(w), static_cast<GLint>(h), format,
                      GL_UNSIGNED_BYTE, pixels);
    return name;
}

// One luminance texture from the first channel of an image; 0 when it
// cannot be read.
unsigned loadLuminance(const std::string& path)
{
    auto image = ImageOpen(path.c_str());
    if (!image)
        return 0;
    const size_t w = image->width, h = image->height;
    std::vector<uint8_t> pixels(w * h);
    // Only channel 0 is read. A failing row returns before any texture name is generated, so
    // nothing has to be cleaned up.
    for (unsigned y = 0; y < h; ++y)
        if (!ImageGetRow(*image, pixels.data() + y * w, y, 0))
            return 0;
    return mipmappedTexture(GL_LUMINANCE, w, h, GL_LUMINANCE, pixels.data());
}

} // namespace

UnderwaterTextures::UnderwaterTextures()
{
    for (int k = 0; k < kCausticFrames; ++k)
        causticPaths[k] = causticPicturePath(k);
    floorPath = sphereMapPath();
}

unsigned UnderwaterTextures::caustic(int frame) const
{
    return frame >= 0 && frame < kCausticFrames ? caustics_[frame] : 0;
}

void UnderwaterTextures::load()
{
    // A repeated load() first deletes the earlier names, which would otherwise be overwritten and
    // lost.
    release();
    for (const std::string& p : causticPaths)
        std::printf("filePath: %s\n", p.c_str());
    std::printf("filePath: %s\n", floorPath.c_str());
    std::printf("loading RGB textures: floor");
    std::fflush(stdout);
    unsigned w = 0, h = 0;
    const auto block = read_rgb_texture(floorPath.c_str(), &w, &h);
    std::printf(".\n");
    std::fflush(stdout);
    if (!block) {
        std::fprintf(stderr, "%s: could not load image file\n", floorPath.c_str());
    } else {
        // The environment belongs to the texture unit, not to the texture.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
        floor_ = mipmappedTexture(3, w, h, GL_RGB, block->data());
    }
    for (int k = 0; k < kCausticFrames; ++k)
        caustics_[k] = loadLuminance(causticPaths[k]);
    // mipmappedTexture() leaves its texture bound, so the binding is cleared for the drawing code
    // that follows.
    glBindTexture(GL_TEXTURE_2D, 0);
}

void UnderwaterTextures::release()
{
    if (floor_) {
        GLuint name = floor_;
        glDeleteTextures(1, &name);
        floor_ = 0;
    }
    // Setting each name back to 0 lets release() run twice without deleting a name GL has since
    // reused.
    for (unsigned& c : caustics_)
        if (c) {
            GLuint name = c;
            glDeleteTextures(1, &name);
            c = 0;
        }
}

} // namespace studio
