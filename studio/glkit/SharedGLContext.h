// Contexts of the views' share group for the kits' GL work outside a view's
// draw: SharedGLContext makes sure one is current for a scope (the current
// one, else Qt's global share context on an offscreen surface), so textures
// made inside are seen by every view; deleteTextureIn deletes a texture in
// the context (or group) that made it, never in whatever else is current.
#pragma once

#include <GL/gl.h>

class QOpenGLContext;

namespace studio {

class SharedGLContext {
public:
    SharedGLContext();
    ~SharedGLContext();
    SharedGLContext(const SharedGLContext&) = delete;
    SharedGLContext& operator=(const SharedGLContext&) = delete;

    // The context current in the scope, or null when none could be had.
    QOpenGLContext* context() const { return context_; }

private:
    QOpenGLContext* context_ = nullptr;
    bool madeCurrent_ = false;
};

// Deletes the texture in ctx (made current on an offscreen surface for the
// call when another context is current, which is restored after). Off the
// GUI thread, with another context current, nothing is deleted.
void deleteTextureIn(QOpenGLContext* ctx, GLuint name);

} // namespace studio
