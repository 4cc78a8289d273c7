#pragma once
// The host's window: the composition's OpenGL view beside a panel listing
// every patch's ports (inputs editable, outputs live) and the settings view
// of the selected patch.

#include <QList>
#include <QMainWindow>
#include <QOpenGLWidget>

#include <functional>
#include <map>

class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class QStackedWidget;
class QTimer;

namespace velmhost {

class CompositionRunner;
struct PatchInstance;

class HostView : public QOpenGLWidget {
public:
    explicit HostView(CompositionRunner* runner, QWidget* parent = nullptr);
    QSize sizeHint() const override { return preferred_; }
    // A fixed frame size keeps the rendered frame at that size whatever the
    // view's size (the view scales it); otherwise the frame follows the view.
    void setFixedFrameSize(QSize s)
    {
        preferred_ = s;
        fixedFrame_ = true;
    }

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

private:
    CompositionRunner* runner_;
    QSize preferred_{640, 480};
    bool fixedFrame_ = false;
};

class HostWindow : public QMainWindow {
public:
    HostWindow(CompositionRunner* runner, const QString& compositionPath, QWidget* parent = nullptr);
    HostView* view() const { return view_; }
    // Brings editors and output texts up to date with the patches.
    void refreshPorts();
    // The patches' menus (owned elsewhere) after the window's own.
    void addMenus(const QList<QMenu*>& menus);

private:
    void buildPortsPanel();
    void showSettings(QTreeWidgetItem* item);
    void saveComposition();

    CompositionRunner* runner_;
    QString path_;
    HostView* view_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QStackedWidget* settings_ = nullptr;
    std::map<PatchInstance*, QWidget*> settingsPages_;
    std::vector<std::function<void()>> refreshers_;
};

}  // namespace velmhost
