#pragma once
// What a patch gets from the host on every call: the OpenGL context (current
// during startExecution, execute and rendering), the colour space of the
// composition and the size of the destination.

#include <QColorSpace>
#include <QRectF>
#include <QVariantMap>

class QOpenGLContext;

namespace platform::qc {

class QCPlugInContext {
public:
    QCPlugInContext() = default;
    QCPlugInContext(QOpenGLContext* gl, QRectF bounds) : gl_(gl), bounds_(bounds) {}

    // The host's OpenGL context; null when the host has none (a patch that
    // needs GL refuses to start then).
    QOpenGLContext* CGLContextObj() const { return gl_; }
    QColorSpace colorSpace() const { return colorSpace_; }
    // The destination rectangle in pixels (the view or offscreen buffer).
    QRectF bounds() const { return bounds_; }
    // Free-form storage the host keeps for the composition's lifetime.
    QVariantMap& userInfo() { return userInfo_; }

    void setCGLContextObj(QOpenGLContext* gl) { gl_ = gl; }
    void setBounds(QRectF b) { bounds_ = b; }
    void setColorSpace(const QColorSpace& cs) { colorSpace_ = cs; }

private:
    QOpenGLContext* gl_ = nullptr;
    QRectF bounds_;
    QColorSpace colorSpace_{QColorSpace::SRgb};
    QVariantMap userInfo_;
};

}  // namespace platform::qc
