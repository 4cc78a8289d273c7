/*
 * Records the calling thread's current GL context and surface on construction; on destruction,
 * makes that context current again if a different one has taken over.
 */
#include "platform/appkit/KeepCurrentContext.h"

#include <QOpenGLContext>

namespace platform::appkit {

KeepCurrentContext::KeepCurrentContext()
    : context_(QOpenGLContext::currentContext())
    , surface_(context_ ? context_->surface() : nullptr)
{
}

KeepCurrentContext::~KeepCurrentContext()
{
    QOpenGLContext* now = QOpenGLContext::currentContext();
    if (now == context_.data())
        return;
    // If the recorded context is gone, whatever is current is released.
    if (context_ && surface_)
        context_->makeCurrent(surface_);
    else if (now)
        now->doneCurrent();
}

} // namespace platform::appkit
