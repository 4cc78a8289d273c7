#pragma once
// The host's window: the composition's OpenGL view beside a panel listing
// every patch's ports (inputs editable, outputs live) and the settings view
// of the selected patch.

#include <QElapsedTimer>
#include <QList>
#include <QMainWindow>
#include <QOpenGLWindow>

#include <functional>
#include <map>

class QLabel;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class QStackedWidget;
class QTimer;

namespace velmhost {

class CompositionRunner;
class PortTree;
struct PatchInstance;

// A native GL window of its own (in a container of the main window), so
// that showing a frame swaps just this surface and repainting the side panel
// composes nothing through GL.
class HostView : public QOpenGLWindow {
public:
    explicit HostView(CompositionRunner* runner);
    ~HostView() override;
    // A fixed frame size keeps the rendered frame at that size whatever the
    // view's size (the view scales it); otherwise the frame follows the view.
    void setFixedFrameSize(QSize s)
    {
        preferred_ = s;
        fixedFrame_ = true;
    }
    QSize preferredSize() const { return preferred_; }

protected:
    void resizeGL(int w, int h) override;
    void paintGL() override;

private:
    // Copies a frame of the view's own size into the window; false when it
    // cannot (the frame is then drawn as a texture).
    bool copyFrame(unsigned texture, QSize size);

    CompositionRunner* runner_;
    unsigned readFramebuffer_ = 0;  // of the view's context, for copying frames
    QSize preferred_{640, 480};
    bool fixedFrame_ = false;
};

class HostWindow : public QMainWindow {
public:
    HostWindow(CompositionRunner* runner, const QString& compositionPath, QWidget* parent = nullptr);
    HostView* view() const { return view_; }
    // The window as it looks, the view's frame in its place (a grab of the
    // widgets leaves the view, a window of its own, out).
    QImage picture();
    // Brings editors and output texts up to date with the patches.
    void refreshPorts();
    // After each frame of the runner: shows it when it changed, at most at
    // the display's refresh rate, and refreshes the ports.
    void frameRendered();
    // Menus owned elsewhere (velmhost's File menu, the patches'), in order.
    void addMenus(const QList<QMenu*>& menus);

private:
    void buildPortsPanel();
    void showSettings(QTreeWidgetItem* item);

    CompositionRunner* runner_;
    HostView* view_ = nullptr;
    QWidget* viewBox_ = nullptr;  // the view's place among the widgets
    PortTree* tree_ = nullptr;
    QStackedWidget* settings_ = nullptr;
    QLabel* patchStatus_ = nullptr;  // the patches' own state lines
    std::map<PatchInstance*, QWidget*> settingsPages_;
    std::vector<std::function<void()>> refreshers_;
    QElapsedTimer lastPresent_;
    bool presentPending_ = false;
};

}  // namespace velmhost
