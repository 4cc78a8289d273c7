// Views of the grab window: a box that folds to a second size and back
// (its siblings below follow), and a tab view that switches its pages with
// one of eight transitions. Animations run on the event loop, never blocking.
#pragma once

#include "platform/appkit/Nib.h"

#include <QGroupBox>
#include <QImage>
#include <QPointer>
#include <QTabWidget>
#include <QVariantAnimation>

namespace studio {

class CollapsibleBox;

class CollapsibleBoxDelegate {
public:
    virtual ~CollapsibleBoxDelegate() = default;
    // True: the box animates itself; false: the delegate did it.
    virtual bool collapsibleBoxShouldAnimateToFrame(CollapsibleBox* box, const QRect& frame, bool expanding) = 0;
};

class CollapsibleBox : public QGroupBox {
public:
    static constexpr int kAnimationMs = 250;

    explicit CollapsibleBox(QWidget* parent = nullptr);
    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded, bool animate = true);
    QSize otherFrameSize() const { return other_; }
    void setOtherFrameSize(QSize s) { other_ = s; }
    void setAnimationDelegate(CollapsibleBoxDelegate* d) { delegate_ = d; }
    // The frame with the new size, its top edge kept.
    QRect frameForNewSizePinnedToTopLeft(QSize size) const;
    void setFrameSize(QSize size, bool animate);

    // Moves the view to `target` and every sibling below it by the same height change.
    static void animateViewAndSiblings(QWidget* view, const QRect& target);

protected:
    void mousePressEvent(QMouseEvent* e) override;

private:
    bool expanded_ = true;
    QSize other_;
    CollapsibleBoxDelegate* delegate_ = nullptr;
};

// Clears a snapshot before a page is drawn into it.
void ClearBitmapImageRep(QImage& image);

class AnimatingTabView;

class TabViewAnimation : public QVariantAnimation {
public:
    TabViewAnimation(AnimatingTabView* view, int durationMs);
    float currentProgress() const { return progress_; }
    void setCurrentProgress(float p);

protected:
    void updateCurrentValue(const QVariant& value) override;

private:
    AnimatingTabView* view_;
    float progress_ = 0;
};

class AnimatingTabView : public QTabWidget {
public:
    explicit AnimatingTabView(QWidget* parent = nullptr);
    ~AnimatingTabView() override;

    int transitionStyle() const { return style_; }
    void setTransitionStyle(int s) { style_ = s; }
    // Switches with the transition (3 s after a shift-click, else 0.5 s).
    void selectTabViewItem(int index);
    bool slowMotionDemo() const { return slowMotion_; }
    void setSlowMotionDemo(bool v) { slowMotion_ = v; }
    TabViewAnimation* animation() const { return animation_; }
    // One frame of transition `style` from `from` to `to` at time t (0..1).
    static QImage transitionFrame(int style, const QImage& from, const QImage& to, double t);

    static const QImage& inputShadingImage(); // "restrictedshine"
    static const QImage& inputMaskImage();    // "transitionmask"

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finish();

    int style_ = 0;
    bool slowMotion_ = false;
    bool switching_ = false;
    QPointer<TabViewAnimation> animation_;
    QWidget* overlay_ = nullptr;
    QImage first_, second_;
    QRect imageRect_;
};

} // namespace studio
