/*
 * Turns another patch's output image into a texture. A lock renders the provider into a
 * framebuffer, taken from the pool if there is one; the texture can then be named and bound until
 * the unlock. The framebuffer outlives the unlock, so a further lock at the same size draws into
 * it again; it leaves the source on a change of size or in the destructor. Locking needs a current
 * GL context.
 */
#include "host/HostImageSource.h"

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <GL/gl.h>

#include <cmath>

namespace velmhost {

void renderProvider(platform::qc::QCPlugInOutputImageProvider& provider, const QRectF& bounds,
                    const QRect& target)
{
    // The attributes are pushed first and popped last, so the caller's matrix mode and viewport
    // come back too; the matrices are not attributes and need their own stacks.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glViewport(target.x(), target.y(), target.width(), target.height());
    provider.renderWithCGLContext(QOpenGLContext::currentContext(), bounds);
    // The provider may leave another matrix mode selected, so each pop names its stack again.
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}

HostImageSource::HostImageSource(platform::qc::OutputImage provider, std::shared_ptr<FramebufferPool> pool)
    : provider_(std::move(provider)), pool_(std::move(pool))
{
}

HostImageSource::~HostImageSource()
{
    if (pool_)
        pool_->give(std::move(fbo_));
    else
        dropFramebuffer(std::move(fbo_));
}

QColorSpace HostImageSource::imageColorSpace() const
{
    return provider_ ? provider_->imageColorSpace() : QColorSpace();
}

QRectF HostImageSource::imageBounds() const
{
    return provider_ ? provider_->imageBounds() : QRectF();
}

bool HostImageSource::lockTextureRepresentationWithColorSpace(const QColorSpace&, const QRectF& bounds)
{
    QOpenGLContext* ctx = QOpenGLContext::currentContext();
    if (!provider_ || !ctx || !provider_->canRenderWithCGLContext(ctx)) return false;
    // Invalid bounds (a side of zero or less) stand for the provider's whole image. Sides round
    // up: 100.2 by 50 gives a texture of 101 by 50 pixels, while the provider still gets the
    // unrounded bounds.
    const QRectF b = bounds.isValid() ? bounds : provider_->imageBounds();
    const int w = int(std::ceil(b.width())), h = int(std::ceil(b.height()));
    if (!(b.width() > 0) || !(b.height() > 0) || w > kMaxSide || h > kMaxSide) return false;

    // The lock may come in the middle of drawing to another framebuffer; fbo_->release() would
    // bind the default one instead of that.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    if (!fbo_ || fbo_->size() != QSize(w, h)) {
        if (pool_) pool_->give(std::move(fbo_));
        // A pool made on the spot has no spares, so this makes a new framebuffer.
        fbo_ = pool_ ? pool_->take(QSize(w, h)) : FramebufferPool().take(QSize(w, h));
        if (!fbo_) return false;
    }
    fbo_->bind();
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
    // With the stencil (unused) the depth buffer clears whole: sparing it makes
    // a software rasteriser clear pixel by pixel.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glPopAttrib();
    renderProvider(*provider_, b, QRect(0, 0, w, h));
    ctx->functions()->glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    locked_ = true;
    return true;
}

void HostImageSource::unlockTextureRepresentation()
{
    locked_ = false;
}

unsigned HostImageSource::textureName() const
{
    return locked_ && fbo_ ? fbo_->texture() : 0;
}

QImage HostImageSource::image() const
{
    return fbo_ && QOpenGLContext::currentContext() ? fbo_->toImage(false) : QImage();
}

unsigned HostImageSource::textureTarget() const
{
    return GL_TEXTURE_2D;
}

unsigned HostImageSource::texturePixelsWide() const
{
    return fbo_ ? unsigned(fbo_->width()) : 0;
}

unsigned HostImageSource::texturePixelsHigh() const
{
    return fbo_ ? unsigned(fbo_->height()) : 0;
}

void HostImageSource::bindTextureRepresentationToCGLContext(platform::qc::CGLContextObj ctx, unsigned unit, bool)
{
    if (!ctx || !locked_ || !fbo_) return;
    ctx->functions()->glActiveTexture(GL_TEXTURE0 + unit);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, fbo_->texture());
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

void HostImageSource::unbindTextureRepresentationFromCGLContext(platform::qc::CGLContextObj ctx, unsigned unit)
{
    // Unlike binding, this does not ask for a lock, so a texture unlocked first is still taken off
    // its unit.
    if (!ctx) return;
    ctx->functions()->glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    ctx->functions()->glActiveTexture(GL_TEXTURE0);
}

}  // namespace velmhost
