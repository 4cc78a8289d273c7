// The GL surface of a BS mix window: it owns the window's NQ3DSpectrumGLView,
// runs its frame on every paint and turns Qt's mouse, key and wheel events
// into the view's input (view coordinates with y up, virtual key codes, one
// wheel notch = 1).
#pragma once

#include "platform/appkit/GLView.h"
#include "platform/appkit/Nib.h"
#include "studio/waterfall/NQ3DSpectrumGLView.h"

namespace studio {

class NQ3DSpectrumGLWidget : public platform::appkit::GLView, public platform::appkit::NibObject {
public:
    explicit NQ3DSpectrumGLWidget(QWidget* parent = nullptr);

    NQ3DSpectrumGLView& view() { return view_; }

    void awakeFromNib() override;

protected:
    void drawRect() override;
    void drawBackground() override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;

private:
    NQ3DSpectrumGLView view_;
};

} // namespace studio
