// Keeps the caller's GL context current across widget work: showing or
// resizing a window with a GL view paints it at once, which leaves the view's
// context current. A host that called in with its own context current (and
// its state pushed there) gets it back when the scope ends.
#pragma once

#include <QPointer>

class QOpenGLContext;
class QSurface;

namespace platform::appkit {

class KeepCurrentContext {
public:
    KeepCurrentContext();
    ~KeepCurrentContext();
    KeepCurrentContext(const KeepCurrentContext&) = delete;
    KeepCurrentContext& operator=(const KeepCurrentContext&) = delete;

private:
    QPointer<QOpenGLContext> context_;
    QSurface* surface_ = nullptr;
};

} // namespace platform::appkit
