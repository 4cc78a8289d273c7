// A drawer: a side panel attached to one edge of its window. It follows the
// window when that moves or resizes and hides with it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace platform::appkit {

class Drawer : public QObject {
public:
    enum Edge { Left, Right, Top, Bottom };

    // The drawer takes `content` into its panel.
    Drawer(QWidget* window, QWidget* content, Edge edge = Right);
    ~Drawer() override;

    void open();
    void close();
    void toggle();
    bool isOpen() const { return open_; }

    Edge edge() const { return edge_; }
    void setEdge(Edge e);
    QWidget* panel() const { return panel_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QPointer<QWidget> window_;
    QPointer<QWidget> panel_;
    Edge edge_;
    bool open_ = false;
};

} // namespace platform::appkit
