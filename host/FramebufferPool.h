#pragma once
// Framebuffers of the host's context kept for reuse: a patch that publishes
// a new image every frame gets a new image source every frame, and each would
// otherwise allocate (and clear) image-sized buffers of its own.

#include <QSize>

#include <memory>
#include <vector>

class QOpenGLFramebufferObject;

namespace velmhost {

class FramebufferPool {
public:
    FramebufferPool();
    ~FramebufferPool();
    FramebufferPool(const FramebufferPool&) = delete;
    FramebufferPool& operator=(const FramebufferPool&) = delete;

    // A spare framebuffer of that size (colour texture, depth and stencil),
    // or a new one; null when GL cannot make it. Needs the host's context.
    std::unique_ptr<QOpenGLFramebufferObject> take(QSize size);
    // Keeps fbo for a later take; the oldest spare goes when too many wait.
    void give(std::unique_ptr<QOpenGLFramebufferObject> fbo);
    std::size_t spares() const { return spare_.size(); }

    static constexpr std::size_t kMaxSpares = 4;

private:
    std::vector<std::unique_ptr<QOpenGLFramebufferObject>> spare_;
};

// Frees fbo when a context is current; otherwise it can only be leaked, not
// freed in some other context.
void dropFramebuffer(std::unique_ptr<QOpenGLFramebufferObject> fbo);

}  // namespace velmhost
