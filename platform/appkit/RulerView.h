// Rulers of a scroll area: a horizontal and a vertical scale in points that
// follow the scrolled content, with room reserved for markers and an
// accessory, markers, and temporary lines that echo a moving area.
#pragma once

#include <QScrollArea>
#include <QWidget>

#include <vector>

namespace platform::appkit {

class RulerView : public QWidget {
public:
    RulerView(Qt::Orientation orientation, QWidget* parent = nullptr);

    Qt::Orientation orientation() const { return orientation_; }
    void setReservedThicknessForMarkers(double t);
    void setReservedThicknessForAccessoryView(double t);
    double reservedThicknessForMarkers() const { return markers_; }
    double reservedThicknessForAccessoryView() const { return accessory_; }
    // The ruler's whole thickness: scale plus the reserved room.
    int ruleThickness() const;

    // Content coordinate shown at the ruler's start (the scroll offset).
    void setOriginOffset(double offset);
    double originOffset() const { return offset_; }

    void addMarker(double location) { markerLocations_.push_back(location); update(); }
    void clearMarkers();
    const std::vector<double>& markers() const { return markerLocations_; }

    // Moves a temporary line from one location to another (content
    // coordinates); -1 as `from` adds one, -1 as `to` removes it.
    void moveRulerline(double from, double to);
    const std::vector<double>& rulerlines() const { return lines_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Qt::Orientation orientation_;
    double markers_ = 0, accessory_ = 0, offset_ = 0;
    std::vector<double> markerLocations_, lines_;
};

// A scroll area whose rulers can be shown and hidden. The rulers count in
// the coordinates of the scrolled widget.
class RulerScrollArea : public QScrollArea {
public:
    explicit RulerScrollArea(QWidget* parent = nullptr);

    bool rulersVisible() const { return visible_; }
    void setRulersVisible(bool on);
    RulerView* horizontalRuler() const { return horizontal_; }
    RulerView* verticalRuler() const { return vertical_; }
    // Lays the rulers out again (after their reserved room changed).
    void layoutRulers();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    RulerView* horizontal_;
    RulerView* vertical_;
    bool visible_ = false;
};

} // namespace platform::appkit
