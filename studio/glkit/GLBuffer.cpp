/*
 * Takes an image from file bytes to a drawn quad in steps that depend on each other. SetImage
 * reads the bytes and the header, LoadImage decodes them into a pixel buffer, CreateTexture
 * uploads that buffer, and Render draws a rectangle of it. The flags dataHeld, loaded and
 * textureReady record how far an image has come; later steps test them and either redo the missing
 * read or refuse. Bytes, pixels and texture are released separately, so the earlier stages can be
 * dropped once the texture exists.
 */
#include "studio/glkit/GLBuffer.h"

#include "studio/glkit/GlkitLog.h"
#include "studio/glkit/SharedGLContext.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QOpenGLContext>

#include <algorithm>
#include <cmath>
#include <cstring>

#ifndef GL_TEXTURE_MAX_ANISOTROPY_EXT
// A platform gl.h may cover only early OpenGL, so later tokens are supplied when it lacks them.
#define GL_TEXTURE_MAX_ANISOTROPY_EXT 0x84FE
#define GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT 0x84FF
#endif
#ifndef GL_UNSIGNED_INT_8_8_8_8_REV
#define GL_UNSIGNED_INT_8_8_8_8_REV 0x8367
#endif
#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif

namespace studio {

const RGBA rgba_specs[9] = {
    {0, 0, 0, 0}, {0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1},
    {1, 1, 0, 1}, {0, 1, 1, 1}, {1, 0, 1, 1}, {1, 1, 1, 1},
};

namespace {

// Files above this are not images we show; reading stops there.
constexpr qint64 kMaxFileBytes = 256LL * 1024 * 1024;

// min(side squared, 512) in 64 bits: the square overflows 32 bits from 65,536.
int bufferSide(qint64 side)
{
    // Side 20 gives 400; from side 23 (529) upward the result is 512, so an image wider or taller
    // than 512 is cut.
    const qint64 square = side * side;
    return static_cast<int>(std::clamp<qint64>(square, 0, GLBuffer::kMaxBufferSide));
}

// A JPEG whose end-of-image marker is missing was cut short; the decoder would
// fill the rest with grey and call it a success.
bool jpegComplete(const QByteArray& bytes)
{
    // The marker is sought in the last 1024 bytes, not just the final two, so a file with a little
    // trailing data still passes.
    const qsizetype tail = std::min<qsizetype>(bytes.size(), 1024);
    return bytes.right(tail).contains(QByteArray("\xFF\xD9", 2));
}

// The 2 x 2 box average of a premultiplied image into w x h (a side of 1
// stays 1; an odd side drops its last row or column).
QImage halve(const QImage& src, int w, int h)
{
    QImage dst(w, h, QImage::Format_ARGB32_Premultiplied);
    const int sw = src.width(), sh = src.height();
    for (int y = 0; y < h; ++y) {
        // The clamp takes effect only when the source is one row high: both samples then read that
        // row.
        const auto* r0 = reinterpret_cast<const quint32*>(src.constScanLine(std::min(2 * y, sh - 1)));
        const auto* r1 = reinterpret_cast<const quint32*>(src.constScanLine(std::min(2 * y + 1, sh - 1)));
        auto* out = reinterpret_cast<quint32*>(dst.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int x0 = std::min(2 * x, sw - 1), x1 = std::min(2 * x + 1, sw - 1);
            const quint32 p[4] = {r0[x0], r0[x1], r1[x0], r1[x1]};
            quint32 v = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const quint32 sum = ((p[0] >> shift) & 0xFF) + ((p[1] >> shift) & 0xFF) +
                                    ((p[2] >> shift) & 0xFF) + ((p[3] >> shift) & 0xFF);
                // Adding 2 rounds to nearest: a sum of 2 gives 1, where plain division would give
                // 0. The largest sum, 1020, gives 255, so no channel carries into the next.
                v |= ((sum + 2) >> 2) << shift;
            }
            out[x] = v;
        }
    }
    return dst;
}

} // namespace

GLBuffer::~GLBuffer()
{
    ReleaseTexture();
}

QString GLBuffer::resolvePath(const std::string& path)
{
    const QString p = QString::fromStdString(path);
    if (p.startsWith(QLatin1Char('/')))
        return p;
    // The ":/" prefix selects Qt's resource system, so a relative path is not looked up in the
    // working directory.
    return QStringLiteral(":/velmstudio/Images/") + p;
}

bool GLBuffer::SetImage(const std::string& path)
{
    ResetImage(false);
    file = path;
    // A width of 0 marks the description as unread; LoadImage tests it and calls GetImageInfo
    // again.
    imageWidth = imageHeight = 0;
    imageDepth = 0;
    imageType.clear();
    // The bytes first: the description is read from them, so the file is
    // opened once.
    if (!LoadImageData())
        return false;
    return GetImageInfo();
}

bool GLBuffer::LoadImageData()
{
    QFile f(resolvePath(file));
    if (!f.open(QIODevice::ReadOnly)) {
        Util::log("cannot open image file %s", file.c_str());
        dataSize = -1;
        return false;
    }
    dataSize = f.size();
    // Tested before readAll, so an oversized file is not brought into memory.
    if (dataSize > kMaxFileBytes) {
        Util::log("image file too large: %s", file.c_str());
        return false;
    }
    data = f.readAll();
    // A short read counts as a failure, and the partial bytes are dropped so that they cannot be
    // decoded later.
    if (data.size() != dataSize || f.error() != QFileDevice::NoError) {
        Util::log("cannot read image file %s", file.c_str());
        data.clear();
        return false;
    }
    dataHeld = true;
    return true;
}

bool GLBuffer::GetImageInfo()
{
    if (!dataHeld && !LoadImageData())
        return false;
    // The device reads straight from data, so data must stay unchanged while the reader is in use.
    QBuffer device(&data);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device);
    // The size comes from the header without decoding, which lets the limits below act before
    // pixels are allocated. A format that reports no size is refused.
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid()) {
        Util::log("not an image: %s", file.c_str());
        return false;
    }
    if (size.width() <= 0 || size.height() <= 0 || size.width() > kMaxImageSide ||
        size.height() > kMaxImageSide) {
        Util::log("image size %d x %d refused: %s", size.width(), size.height(), file.c_str());
        return false;
    }
    imageType = reader.format();
    imageWidth = static_cast<float>(size.width());
    imageHeight = static_cast<float>(size.height());
    // When the reader cannot name its pixel format, 32 bits are assumed.
    imageDepth = reader.imageFormat() == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel();
    return true;
}

bool GLBuffer::Create(int width, int height, int depth)
{
    pixels = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    // QImage reports a failed allocation as a null image, so the buffer fields are set only after
    // this test.
    if (pixels.isNull()) {
        Util::log("no load buffer");
        return false;
    }
    bufferWidth = static_cast<float>(width);
    bufferHeight = static_cast<float>(height);
    bufferDepth = depth;
    bufferBytes = static_cast<qint64>(width) * (depth / 8) * height;
    return true;
}

bool GLBuffer::LoadImage()
{
    // Cleared first, so that after any failure below CreateTexture refuses to upload.
    loaded = 0;
    if (!dataHeld && !LoadImageData())
        return false;
    if (imageWidth <= 0 && !GetImageInfo())
        return false;
    const int w = bufferSide(static_cast<qint64>(imageWidth));
    const int h = bufferSide(static_cast<qint64>(imageHeight));
    // A buffer of the right size is reused, which is why SetImage leaves it in place.
    if (pixels.isNull() || pixels.width() != w || pixels.height() != h || bufferDepth != 32) {
        ReleaseImageBuffer();
        if (!Create(w, h, 32))
            return false;
    }
    // The image may cover only a corner: a 20 x 20 image sits in a 400 x 400 buffer, and the rest
    // must not show old or uninitialised pixels.
    pixels.fill(Qt::transparent);

    QBuffer device(&data);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device);
    // Only the part that fits the buffer is decoded.
    reader.setClipRect(QRect(0, 0, std::min(w, static_cast<int>(imageWidth)),
                             std::min(h, static_cast<int>(imageHeight))));
    QImage image;
    if (imageType == "jpeg" && !jpegComplete(data)) {
        Util::log("image data cut short: %s", file.c_str());
        return false;
    }
    if (!reader.read(&image)) {
        Util::log("cannot decode %s: %s", file.c_str(), qPrintable(reader.errorString()));
        return false;
    }
    // Natural size from the top-left corner, cut at the buffer's edges.
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    // Both limits use the decoded size as well as the buffer's. A 600 x 20 image has a 512 x 400
    // buffer and copies 20 rows of 2048 bytes. Rows are copied singly because the two images may
    // differ in line length.
    const int rows = std::min(h, image.height());
    const qsizetype rowBytes = static_cast<qsizetype>(std::min(w, image.width())) * 4;
    for (int y = 0; y < rows; ++y)
        std::memcpy(pixels.scanLine(y), image.constScanLine(y), rowBytes);
    loaded = 1;
    return true;
}

bool GLBuffer::CreateTexture(int mode)
{
    if (!loaded || pixels.isNull())
        return false;
    SharedGLContext scope;
    if (!scope.context()) {
        Util::log("no OpenGL context for texture of %s", file.c_str());
        return false;
    }
    // A texture name means something only within its share group. A name from another group is
    // released first, which zeroes it and makes the next step generate a new one.
    if (textureName && textureGroup_ != scope.context()->shareGroup())
        ReleaseTexture();
    if (textureName == 0)
        glGenTextures(1, &textureName);
    if (textureName == 0) {
        Util::log("no texture");
        return false;
    }
    textureGroup_ = scope.context()->shareGroup();

    // The unpack settings belong to the whole context, so they are saved here and restored by the
    // matching pop.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, textureName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    int w = pixels.width(), h = pixels.height();
    // BGRA with the reversed packed type reads each pixel as one native 32-bit ARGB word, which
    // matches QImage's layout on either byte order.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                 pixels.constBits());
    int level = 0;
    if (mode <= 2) {
        const GLint filter = mode == 2 ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    } else {
        // Each level is the 2 x 2 average of the one before: for even sides the
        // same box average as scaling level 0 down, at a fraction of the cost.
        QImage previous = pixels;
        // The sides halve independently until both are 1: 400 x 100 goes 200 x 50, 100 x 25, 50 x
        // 12, 25 x 6, 12 x 3, 6 x 1, 3 x 1, 1 x 1, so textureLevels ends at 9.
        while (w > 1 || h > 1) {
            if (w > 1)
                w /= 2;
            if (h > 1)
                h /= 2;
            ++level;
            previous = halve(previous, w, h);
            glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, w, h, 0, GL_BGRA,
                         GL_UNSIGNED_INT_8_8_8_8_REV, previous.constBits());
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, level);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glPopClientAttrib();
    textureLevels = level + 1;
    textureReady = 1;
    // Factors from buffer pixels to texture coordinates: in a buffer 400 wide, pixel 20 lies at
    // 0.05.
    sScale = 1.0f / bufferWidth;
    tScale = 1.0f / bufferHeight;
    return true;
}

void GLBuffer::SetTexture(float quality)
{
    // The texture stays bound on return, for the quad that Render draws next.
    glBindTexture(GL_TEXTURE_2D, textureName);
    QOpenGLContext* ctx = QOpenGLContext::currentContext();
    if (ctx && ctx->hasExtension(QByteArrayLiteral("GL_EXT_texture_filter_anisotropic"))) {
        GLfloat maxAniso = 1.0f;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAniso);
        // Quality 1 gives 1, meaning no anisotropy; with a maximum of 16, quality 4.5 gives 9.
        // Quality must not be below 1, since OpenGL rejects values under 1.
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                        1.0f + (quality - 1.0f) / 7.0f * maxAniso);
    }
    // Only the minifying filter changes, and 0 keeps the one set by CreateTexture. Value 3 needs a
    // texture made with mode 3 or above, as without its smaller levels the texture is incomplete.
    switch (filterMode) {
    case 1: glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST); break;
    case 2: glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR); break;
    case 3: glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR); break;
    default: break;
    }
}

// Texturing and blending are not switched on here, so the caller's OpenGL state decides whether
// the image and its alpha take effect. The bound texture and the current colour are left changed.
void GLBuffer::Render(const ImageRenderDef& def, float pointX, float pointY)
{
    if (def.colour.a == 0.0f || !textureReady)
        return;
    float px, py;
    if (def.centred) {
        // A width of 64 centred on x = 100 spans 68 to 132.
        px = pointX - def.width / 2;
        py = pointY - def.height / 2;
    } else {
        px = pointX - def.anchorX;
        py = pointY - def.anchorY;
    }
    SetTexture(def.quality);
    const float s0 = def.x * sScale, t0 = def.y * tScale;
    const float s1 = (def.x + def.width) * sScale, t1 = (def.y + def.height) * tScale;
    const RGBA& c = def.colour;
    glBegin(GL_QUADS);
    glTexCoord2f(s0, t0);
    glColor4f(c.r, c.g, c.b, c.a);
    // The casts drop the fraction, so corners land on whole units: 10.9 becomes 10.
    glVertex2i(static_cast<GLint>(px), static_cast<GLint>(py));
    glTexCoord2f(s0, t1);
    glColor4f(c.r, c.g, c.b, c.a);
    glVertex2i(static_cast<GLint>(px), static_cast<GLint>(py + def.height));
    glTexCoord2f(s1, t1);
    glColor4f(c.r, c.g, c.b, c.a);
    glVertex2i(static_cast<GLint>(px + def.width), static_cast<GLint>(py + def.height));
    glTexCoord2f(s1, t0);
    glColor4f(c.r, c.g, c.b, c.a);
    glVertex2i(static_cast<GLint>(px + def.width), static_cast<GLint>(py));
    glEnd();
}

void GLBuffer::ReleaseTexture()
{
    if (textureName == 0)
        return;
    // Any context of the group that made it will do; with the group gone the
    // texture went with it.
    if (textureGroup_ && !textureGroup_->shares().isEmpty()) {
        QOpenGLContext* current = QOpenGLContext::currentContext();
        QOpenGLContext* target = current && current->shareGroup() == textureGroup_
                                     ? current
                                     : textureGroup_->shares().first();
        deleteTextureIn(target, textureName);
    }
    // Cleared even when the group is gone, so Render stops drawing and CreateTexture generates a
    // new name.
    textureName = 0;
    textureReady = 0;
    textureGroup_.clear();
}

void GLBuffer::ReleaseImageData()
{
    // file is kept, so LoadImage and GetImageInfo can read the bytes again when needed.
    data.clear();
    dataHeld = false;
}

void GLBuffer::ReleaseImageBuffer()
{
    // The texture and its sScale and tScale are untouched, so Render still works once the pixels
    // are gone.
    pixels = QImage();
    bufferWidth = bufferHeight = 0;
    bufferDepth = 0;
    bufferBytes = 0;
    loaded = 0;
}

void GLBuffer::ResetImage(bool all)
{
    ReleaseImageData();
    if (all)
        ReleaseImageBuffer();
}

} // namespace studio
