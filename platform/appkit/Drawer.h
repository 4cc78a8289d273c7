// A drawer: a side panel attached to one edge of its window. It follows the
// window when that moves or resizes and hides with it. Offsets shorten it
// from the two ends of its edge (leading: top or left); its content size is
// kept between a minimum and a maximum and may be vetted by a delegate.
// Opening and closing take one turn of the event loop.
//
// A drawer stays on the screen at the size of its contents: one that would
// stick out past its edge moves its window aside when window and open drawers
// then fit, else when window and this drawer do; else it opens on the
// opposite edge, or over its window's edge where the screen leaves no room
// beside the window (never narrowed to cut its contents). Contents longer
// than the drawer scroll, and the panel's outer edge is a handle that resizes
// the drawer as it is dragged.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class QScrollArea;

namespace platform::appkit {

class Drawer : public QObject {
public:
    enum Edge { Left, Right, Top, Bottom };

    // The drawer takes `content` into its panel.
    Drawer(QWidget* window, QWidget* content, Edge edge = Right);
    ~Drawer() override;

    enum State { Closed, Opening, Open, Closing };

    void open();
    void close();
    // Closes an opening or open drawer, opens a closed or closing one.
    void toggle();
    bool isOpen() const { return open_; }
    State state() const { return state_; }

    void setLeadingOffset(int v);
    void setTrailingOffset(int v);
    int leadingOffset() const { return leading_; }
    int trailingOffset() const { return trailing_; }

    // Content size: the area the contents get across the edge, width of a
    // side drawer, height of a top or bottom one (its depth, kept within
    // min .. max); the panel's margins, handle and scroll bar come on top.
    // Its length along the edge is the window's, less the offsets, whatever
    // min and max say across it. Unset, it is the contents' own size; set,
    // it grows to the contents' own when the drawer opens, within max.
    QSize contentSize() const { return content_; }
    // The contents' own size: a layout's size hint, or the rectangle that
    // controls placed by hand were laid out in.
    QSize naturalContentSize() const;
    // The content size the panel is made for now: the set one, or else the
    // contents' own, within min .. max.
    QSize shownContentSize() const;
    void setContentSize(QSize s);
    void setMinContentSize(QSize s);
    void setMaxContentSize(QSize s);
    QSize minContentSize() const { return min_; }
    QSize maxContentSize() const { return max_; }
    // Asks the delegate what size a requested content size may take, then
    // takes it (the delegate's drawerWillResizeContents:toSize:). Dragging
    // the panel's outer edge asks through here.
    void resizeContents(QSize requested);
    std::function<QSize(Drawer*, QSize)> willResizeContents;

    // The edge asked for; shownEdge() is where the open panel hangs now.
    Edge edge() const { return edge_; }
    Edge shownEdge() const { return shown_; }
    void setEdge(Edge e);
    QWidget* panel() const { return panel_; }
    // The handle on the panel's outer edge, named after the drawer + "Edge".
    QWidget* edgeHandle() const { return handle_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    // Takes the contents' own depth where it exceeds the set content size.
    void growToContents();
    // The panel's rectangle on edge `e`, in screen coordinates.
    QRect rectOn(Edge e) const;
    // Width (side) or height (top, bottom) the open panel takes beside the window.
    int extent() const;
    // Moves the window so that it and its open drawers fit on the screen, when they can.
    void fitWindow();
    void dragHandle(QEvent* event);

    QPointer<QWidget> window_;
    QPointer<QWidget> panel_;
    QScrollArea* scroll_ = nullptr;
    QWidget* handle_ = nullptr;
    Edge edge_, shown_;
    bool open_ = false;
    State state_ = Closed;
    int leading_ = 0, trailing_ = 0;
    QSize content_, min_{0, 0}, max_{QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    QPoint pressAt_;
    QSize pressSize_;
    bool dragging_ = false;
};

} // namespace platform::appkit
