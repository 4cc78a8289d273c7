// The logo window (nib "NQtobellogo"): a 0.01 s timer that redraws the view,
// and the restart button. The timer stops when the window closes.
#pragma once

#include "platform/appkit/Nib.h"
#include "platform/appkit/Window.h"

class QTimer;

namespace studio {

class NQtobellogoGLView;

class NQtobellogoAppController : public platform::appkit::WindowControllerBase, public platform::appkit::NibObject {
public:
    explicit NQtobellogoAppController(QObject* parent = nullptr);
    ~NQtobellogoAppController() override;

    void nibConnections(platform::appkit::NibConnections& c) override;
    void awakeFromNib() override;
    void timerUpdate();
    void button(QObject* sender);
    void windowWillClose(QWidget* window) override;
    bool timerRunning() const;
    NQtobellogoGLView* view() const { return _glView; }

private:
    NQtobellogoGLView* _glView = nullptr;
    QWidget* Window = nullptr;
    QTimer* timer = nullptr;
};

// Makes the logo window's classes known to the nib loader.
void registerLogoNibClasses();

} // namespace studio
