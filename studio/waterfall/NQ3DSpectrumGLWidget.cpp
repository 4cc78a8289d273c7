#include "studio/waterfall/NQ3DSpectrumGLWidget.h"

#include "platform/appkit/KeyCodes.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cstdio>

namespace studio {

NQ3DSpectrumGLWidget::NQ3DSpectrumGLWidget(QWidget* parent) : GLView(parent)
{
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

void NQ3DSpectrumGLWidget::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        view_.mouseDown(static_cast<float>(e->position().x()), static_cast<float>(height() - e->position().y()));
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
    view_.scrollWheel(static_cast<float>(d.x() + d.y()) / 120.0f);
}

void NQ3DSpectrumGLWidget::keyPressEvent(QKeyEvent* e)
{
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    if (shift)
        std::printf("NSShiftKeyMask = %d\n", 131072);
    view_.getKey(platform::appkit::macKeyCode(e), shift);
    update();
}

} // namespace studio
