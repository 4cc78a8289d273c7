// The logo window's OpenGL view: sets the scene up at its first frame, then
// draws one frame and takes one animation step per redraw.
#pragma once

#include "platform/appkit/GLView.h"
#include "platform/appkit/Nib.h"

namespace studio {

class NQtobellogoGLView : public platform::appkit::GLView, public platform::appkit::NibObject {
public:
    explicit NQtobellogoGLView(QWidget* parent = nullptr);

    // Background entry 0..3 (transparent black); other indexes are ignored.
    void setColor(int index);
    void initGL();
    // One frame in the current context at a size (the widget's drawRect).
    void drawFrame(int width, int height);

protected:
    void drawRect() override;

private:
    bool processFunc = true; // initGL at the next frame
};

} // namespace studio
