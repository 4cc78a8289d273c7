#include "studio/graphs/NQtobellogoGLView.h"

#include "studio/graphs/LogoScene.h"

#include <GL/gl.h>

namespace studio {

NQtobellogoGLView::NQtobellogoGLView(QWidget* parent) : GLView(parent) {}

void NQtobellogoGLView::setColor(int index)
{
    if (index < 0 || index > 3)
        return;
    clear_rgba = rgba_colors[index];
    update();
}

void NQtobellogoGLView::initGL()
{
    glEnable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
    mainOpen();
}

void NQtobellogoGLView::drawRect()
{
    const qreal r = devicePixelRatioF();
    drawFrame(static_cast<int>(width() * r), static_cast<int>(height() * r));
}

void NQtobellogoGLView::drawFrame(int width, int height)
{
    if (processFunc) {
        processFunc = false;
        initGL();
    }
    if (width != wwa || height != hha) {
        wwa = width;
        hha = height;
        myReshapeXa(width, height);
    }
    // The view is opaque: a clear alpha of 0 would let the window's own
    // background show through the frame, so only the colour is taken.
    glClearColor(clear_rgba[0], clear_rgba[1], clear_rgba[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    displayUnX();
    do_displaya();
    Animatea();
    glFinish();
}

} // namespace studio
