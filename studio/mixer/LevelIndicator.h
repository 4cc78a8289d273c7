// A continuous level indicator: a bar from minValue to maxValue showing
// doubleValue, drawn in the warning colour once the value passes warningValue.
#pragma once

#include <QWidget>

namespace studio {

class LevelIndicator : public QWidget {
public:
    explicit LevelIndicator(QWidget* parent = nullptr);

    double minValue() const { return min_; }
    double maxValue() const { return max_; }
    double warningValue() const { return warning_; }
    double doubleValue() const { return value_; }
    void setMinValue(double v);
    void setMaxValue(double v);
    void setWarningValue(double v);
    void setDoubleValue(double v);

    QSize sizeHint() const override { return {120, 16}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void changed(double& field, double v);
    double min_ = 0.0, max_ = 64.0, warning_ = 0.0, value_ = 0.0;
};

} // namespace studio
