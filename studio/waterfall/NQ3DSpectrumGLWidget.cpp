/*
 * Feeds one view from Qt. Paint calls run the view's frame at the widget's current size, and
 * mouse, wheel and key events are converted to the view's units before being handed on. Presses,
 * moves and key presses then ask for a repaint here; releases and the wheel leave that to the
 * view.
 */
#include "studio/waterfall/NQ3DSpectrumGLWidget.h"

#include "platform/appkit/KeyCodes.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cstdio>

namespace studio {

NQ3DSpectrumGLWidget::NQ3DSpectrumGLWidget(QWidget* parent) : GLView(parent)
{
    // The back pointer is what the view's requestRedisplay works through.
    view_.surface = this;
    setFocusPolicy(Qt::StrongFocus);
}

void NQ3DSpectrumGLWidget::awakeFromNib()
{
    view_.Viwe_Angle1_value = 35.0f;
    view_.Viwe_Angle2_value = 35.0f;
    setFocus();
}

void NQ3DSpectrumGLWidget::drawRect() { view_.drawRect(width(), height()); }
void NQ3DSpectrumGLWidget::drawBackground() { view_.clearToBackground(); }

namespace {

// The key handlers' modifier mask: the Super key stands for command.
int keyMaskOf(const QKeyEvent* e)
{
    const Qt::KeyboardModifiers m = e->modifiers();
    int mods = 0;
    if (m & Qt::MetaModifier) mods |= NSCommandKeyMask;
    if (m & Qt::ControlModifier) mods |= NSControlKeyMask;
    if (m & Qt::AltModifier) mods |= NSAlternateKeyMask;
    if (m & Qt::ShiftModifier) mods |= NSShiftKeyMask;
    return mods;
}

} // namespace

void NQ3DSpectrumGLWidget::mousePressEvent(QMouseEvent* e)
{
    // Qt measures y from the top, so it is flipped: 100 in a 600-high widget becomes 500.
    const float x = static_cast<float>(e->position().x()), y = static_cast<float>(height() - e->position().y());
    if (e->button() == Qt::LeftButton)
        view_.mouseDown(x, y);
    else if (e->button() == Qt::RightButton)
        view_.rightMouseDown(x, y);
    else
        view_.otherMouseDown(x, y);
    update();
}

void NQ3DSpectrumGLWidget::mouseMoveEvent(QMouseEvent* e)
{
    if (e->buttons() != Qt::NoButton)
        view_.mouseDragged(static_cast<float>(e->position().x()), static_cast<float>(height() - e->position().y()));
    update();
}

void NQ3DSpectrumGLWidget::mouseReleaseEvent(QMouseEvent*) { view_.mouseUp(); }

void NQ3DSpectrumGLWidget::wheelEvent(QWheelEvent* e)
{
    const QPoint d = e->angleDelta();
    // Qt reports 120 per notch; both axes are summed, so sideways scrolling counts too.
    view_.scrollWheel(static_cast<float>(d.x() + d.y()) / 120.0f);
}

void NQ3DSpectrumGLWidget::keyPressEvent(QKeyEvent* e)
{
    view_.keyDown(platform::appkit::macKeyCode(e), keyMaskOf(e));
    std::fflush(stdout);
    update();
}

void NQ3DSpectrumGLWidget::keyReleaseEvent(QKeyEvent* e)
{
    // A held key sends repeated releases; only the real one counts.
    if (e->isAutoRepeat())
        return;
    view_.keyUp(keyMaskOf(e));
    std::fflush(stdout);
}

} // namespace studio
