/*
 * Hands out framebuffers by exact size and takes them back, so that a caller needing the same size
 * again skips the allocation; a reused one still holds its old pixels, which the taker must clear.
 */
#include "host/FramebufferPool.h"

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <GL/gl.h>

#include <algorithm>

namespace velmhost {

void dropFramebuffer(std::unique_ptr<QOpenGLFramebufferObject> fbo)
{
    // release() gives up the object without running its destructor, which would make GL calls.
    if (fbo && !QOpenGLContext::currentContext()) (void)fbo.release();
}

FramebufferPool::FramebufferPool() = default;

FramebufferPool::~FramebufferPool()
{
    for (auto& fbo : spare_) dropFramebuffer(std::move(fbo));
}

std::unique_ptr<QOpenGLFramebufferObject> FramebufferPool::take(QSize size)
{
    auto it = std::find_if(spare_.begin(), spare_.end(), [&](const auto& f) { return f->size() == size; });
    if (it != spare_.end()) {
        std::unique_ptr<QOpenGLFramebufferObject> fbo = std::move(*it);
        spare_.erase(it);
        return fbo;
    }
    auto fbo = std::make_unique<QOpenGLFramebufferObject>(size, QOpenGLFramebufferObject::CombinedDepthStencil,
                                                          GL_TEXTURE_2D);
    if (!fbo->isValid()) return nullptr;
    return fbo;
}

void FramebufferPool::give(std::unique_ptr<QOpenGLFramebufferObject> fbo)
{
    if (!fbo) return;
    spare_.push_back(std::move(fbo));
    // Spares stand in order of return, so the front is the oldest: a fifth pushes out the first.
    if (spare_.size() > kMaxSpares) {
        dropFramebuffer(std::move(spare_.front()));
        spare_.erase(spare_.begin());
    }
}

}  // namespace velmhost
