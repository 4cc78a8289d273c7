#pragma once
// Images crossing ports. A patch publishes an output image provider that
// renders into the host's OpenGL context on request; a patch with an image
// input sees an input image source whose texture the host prepares.

#include "platform/qc/QCTypes.h"

#include <QColorSpace>
#include <QRectF>

class QOpenGLContext;

namespace platform::qc {

// The host's OpenGL context, current whenever a patch or provider is called.
using CGLContextObj = QOpenGLContext*;

// Made by a patch, kept by the host as long as the output port holds it.
// The host calls renderWithCGLContext with ctx current, the viewport covering
// bounds, identity modelview and projection matrices, and the target
// framebuffer bound; the provider draws in pixel units of bounds.
class QCPlugInOutputImageProvider {
public:
    virtual ~QCPlugInOutputImageProvider() = default;
    virtual QRectF imageBounds() const = 0;
    virtual QColorSpace imageColorSpace() const { return QColorSpace(QColorSpace::SRgb); }
    virtual bool canRenderWithCGLContext(CGLContextObj ctx) const = 0;
    virtual bool renderWithCGLContext(CGLContextObj ctx, const QRectF& bounds) = 0;
    // Whether every render draws the same pixels (nothing advances from one
    // render to the next), so that the host may keep what it drew instead of
    // rendering again. Providers that animate per render keep the default.
    virtual bool rendersSameImageEachTime() const { return false; }
};

// Given by the host to a patch's image input. Lock, then bind on a texture
// unit, draw, unbind, unlock; all with the host's context current.
class QCPlugInInputImageSource {
public:
    virtual ~QCPlugInInputImageSource() = default;
    virtual bool shouldColorMatch() const = 0;
    virtual QColorSpace imageColorSpace() const = 0;
    virtual QRectF imageBounds() const = 0;
    // Renders the image into a texture of the host's context; false when the
    // image cannot be rendered (its provider refused or has zero size).
    virtual bool lockTextureRepresentationWithColorSpace(const QColorSpace& colorSpace,
                                                         const QRectF& bounds) = 0;
    virtual void unlockTextureRepresentation() = 0;
    // The texture name (0 while unlocked) and target (GL_TEXTURE_2D).
    virtual unsigned textureName() const = 0;
    virtual unsigned textureTarget() const = 0;
    virtual unsigned texturePixelsWide() const = 0;
    virtual unsigned texturePixelsHigh() const = 0;
    // Binds the locked texture on GL_TEXTURE0 + unit and enables its target.
    // With normalizeCoordinates the texture is addressed 0..1 (always so here:
    // the texture is a GL_TEXTURE_2D).
    virtual void bindTextureRepresentationToCGLContext(CGLContextObj ctx, unsigned unit,
                                                       bool normalizeCoordinates) = 0;
    virtual void unbindTextureRepresentationFromCGLContext(CGLContextObj ctx, unsigned unit) = 0;
};

}  // namespace platform::qc
