// The Brain Note grid panel: snapping, showing, spacing and colour of the
// grid of the canvas in the main window, with a preview.
#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

class QCheckBox;
class QSlider;

namespace platform::appkit {
class ColorWell;
}

namespace studio {

class VELM4GraphicView;
class VELM4GridPanelController;

// The preview: the panel's grid inside a white bezel.
class VELM4GridView : public QWidget {
public:
    explicit VELM4GridView(VELM4GridPanelController* controller, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    VELM4GridPanelController* controller_;
};

class VELM4GridPanelController {
public:
    static VELM4GridPanelController& sharedGridPanelController();

    QWidget* window();
    void showWindow();
    void setMainWindow(QWidget* w);
    void setInspectedGraphicView(VELM4GraphicView* v);
    VELM4GraphicView* inspectedGraphicView() const { return inspecting_; }
    void updatePanel();

    // The inspected canvas's values, or NO, NO, 8 and light gray.
    bool snapsToGrid() const;
    bool showsGrid() const;
    float gridSpacing() const;
    QColor gridColor() const;

    void snapsToGridCheckboxAction(bool on);
    void showsGridCheckboxAction(bool on);
    void gridSpacingSliderAction(int spacing);
    void gridColorWellAction(const QColor& c);

    QCheckBox* snapsToGridCheckbox() const { return snaps_; }
    QCheckBox* showsGridCheckbox() const { return shows_; }
    QSlider* gridSpacingSlider() const { return spacing_; }
    platform::appkit::ColorWell* gridColorWell() const { return color_; }
    VELM4GridView* gridView() const { return gridView_; }

private:
    VELM4GridPanelController() = default;
    QPointer<QWidget> window_;
    QPointer<VELM4GraphicView> inspecting_;
    QCheckBox* snaps_ = nullptr;
    QCheckBox* shows_ = nullptr;
    QSlider* spacing_ = nullptr;
    platform::appkit::ColorWell* color_ = nullptr;
    VELM4GridView* gridView_ = nullptr;
};

} // namespace studio
