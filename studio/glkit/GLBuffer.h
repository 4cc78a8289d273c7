// One image of the sprite kit: the file's bytes, a premultiplied ARGB pixel
// buffer of min(size squared, 512) per side with the image at natural size in
// its top-left corner, and the 2D texture made from it (mipmapped on demand).
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPointer>

#include <GL/gl.h>

#include <string>

class QOpenGLContextGroup;

namespace studio {

struct RGBA {
    float r, g, b, a;
};
// (0, 0, 0, 0), black, red, green, blue, yellow, cyan, magenta, white.
extern const RGBA rgba_specs[9];

struct ImageRenderDef {
    float x = 0, y = 0, width = 0, height = 0; // source rectangle in buffer pixels
    int centred = 0;
    float anchorX = 0, anchorY = 0;
    float quality = 1; // 1..8: anisotropic filtering level
    RGBA colour = rgba_specs[8];
};

class GLBuffer {
public:
    // Largest image side accepted from a file header; beyond it nothing is
    // allocated.
    static constexpr int kMaxImageSide = 16384;
    static constexpr int kMaxBufferSide = 512;

    GLBuffer() = default;
    virtual ~GLBuffer();
    GLBuffer(const GLBuffer&) = delete;
    GLBuffer& operator=(const GLBuffer&) = delete;

    // A path beginning with "/" names a file, any other the bundle resource
    // Images/<path>. Drops the held data (keeps the pixel buffer), then reads
    // the image's description and the file's bytes.
    bool SetImage(const std::string& path);
    bool GetImageInfo();
    bool LoadImageData();
    // Decodes the held bytes into the pixel buffer (cleared first).
    bool LoadImage();
    // Uploads the pixel buffer as a texture: mode 1 nearest, 2 linear, 3 and
    // above mipmapped down to 1 x 1.
    bool CreateTexture(int mode);
    // Draws the source rectangle as a quad at the point (or centred on it).
    void Render(const ImageRenderDef& def, float pointX, float pointY);

    // Deletes the texture in its share group when a context of it can be made
    // current; forgets it when the group is gone.
    void ReleaseTexture();
    void ReleaseImageData();
    void ReleaseImageBuffer();
    void ResetImage(bool all);

    // The bundle resource or file a path names.
    static QString resolvePath(const std::string& path);

    std::string file;
    QByteArray imageType; // the reader's format name ("jpeg", "png", ...)
    float imageWidth = 0, imageHeight = 0;
    int imageDepth = 0;
    qint64 dataSize = 0;
    float bufferWidth = 0, bufferHeight = 0;
    int bufferDepth = 0;
    qint64 bufferBytes = 0;
    QImage pixels;
    QByteArray data;
    bool dataHeld = false;
    int loaded = 0;

    GLuint textureName = 0;
    int textureReady = 0;
    int filterMode = 0;
    float sScale = 0, tScale = 0;
    int textureLevels = 0;

private:
    bool Create(int width, int height, int depth);
    void SetTexture(float quality);

    QPointer<QOpenGLContextGroup> textureGroup_;
};

} // namespace studio
