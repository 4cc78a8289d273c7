#pragma once
// The host's side of an image input: wraps the output image provider of
// another patch and renders it into a texture of the host's context when the
// consuming patch locks it.

#include "host/FramebufferPool.h"
#include "platform/qc/QCImage.h"

#include <QImage>

#include <memory>

class QOpenGLFramebufferObject;

namespace velmhost {

class HostImageSource final : public platform::qc::QCPlugInInputImageSource {
public:
    // With a pool, the texture's framebuffer comes from it and goes back to
    // it, so that wrapping a new image each frame allocates nothing.
    explicit HostImageSource(platform::qc::OutputImage provider,
                             std::shared_ptr<FramebufferPool> pool = nullptr);
    ~HostImageSource() override;

    const platform::qc::OutputImage& provider() const { return provider_; }

    bool shouldColorMatch() const override { return false; }
    QColorSpace imageColorSpace() const override;
    QRectF imageBounds() const override;
    bool lockTextureRepresentationWithColorSpace(const QColorSpace& colorSpace, const QRectF& bounds) override;
    void unlockTextureRepresentation() override;
    unsigned textureName() const override;
    unsigned textureTarget() const override;
    unsigned texturePixelsWide() const override;
    unsigned texturePixelsHigh() const override;
    void bindTextureRepresentationToCGLContext(platform::qc::CGLContextObj ctx, unsigned unit,
                                               bool normalizeCoordinates) override;
    void unbindTextureRepresentationFromCGLContext(platform::qc::CGLContextObj ctx, unsigned unit) override;

    // The pixels of the last lock (top row first); null before any lock.
    // Handy in tests of image providers; needs the host's context current.
    QImage image() const;

    // Largest side accepted for an image, in pixels.
    static constexpr int kMaxSide = 8192;

private:
    platform::qc::OutputImage provider_;
    std::shared_ptr<FramebufferPool> pool_;
    std::unique_ptr<QOpenGLFramebufferObject> fbo_;
    bool locked_ = false;
};

// Renders provider into the currently bound framebuffer's rectangle target
// (pixels), with the state the provider may expect: viewport on target,
// identity matrices, and the provider's changes to GL state undone after.
void renderProvider(platform::qc::QCPlugInOutputImageProvider& provider, const QRectF& bounds,
                    const QRect& target);

}  // namespace velmhost
