// A colour well: a button showing a colour that opens the colour chooser.
// colorChanged is sent only for a colour the user picked.
#pragma once

#include <QColor>
#include <QPushButton>

namespace platform::appkit {

class ColorWell : public QPushButton {
    Q_OBJECT
    // A nib gives a well the colour it starts with.
    Q_PROPERTY(QColor color READ color WRITE setColor)
public:
    explicit ColorWell(QWidget* parent = nullptr);

    QColor color() const { return color_; }
    void setColor(const QColor& c);
    // Takes a colour as the panel's choice would: the well shows it and
    // tells its action.
    Q_INVOKABLE void chooseColor(const QColor& c);

signals:
    void colorChanged(const QColor& c);

private:
    void choose();
    QColor color_{Qt::white};
};

} // namespace platform::appkit
