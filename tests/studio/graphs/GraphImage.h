// Painting a view's drawing into an image the way the widget does (y up) and
// reading it back in the drawing's coordinates.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <vector>

namespace studio::testkit {

inline QImage whiteImage(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::white);
    return img;
}

// A painter flipped so that y grows upwards from the bottom edge.
inline void flipUp(QPainter& p, int h)
{
    p.translate(0, h);
    p.scale(1, -1);
}

// The pixel whose centre lies nearest (x, y) in y-up coordinates.
inline QColor pixelUp(const QImage& img, double x, double y)
{
    const int col = static_cast<int>(std::floor(x));
    const int row = img.height() - 1 - static_cast<int>(std::floor(y));
    return img.pixelColor(col, row);
}

// What `draw` paints through a y-up painter into a white w x h image.
template <class Draw>
QImage paintedUp(int w, int h, Draw draw)
{
    QImage img = whiteImage(w, h);
    QPainter p(&img);
    flipUp(p, h);
    draw(p);
    p.end();
    return img;
}

// Opaque red into a colour setting; isRed tells it from white and the ramps'
// other colours.
inline void setRed(float (&rgba)[4])
{
    rgba[0] = rgba[3] = 1;
    rgba[1] = rgba[2] = 0;
}
inline bool isRed(const QColor& c) { return c.red() > 200 && c.green() < 200; }

inline bool isWhite(const QColor& c) { return c.red() > 250 && c.green() > 250 && c.blue() > 250; }

// Colour closeness within 2/255 per component.
inline bool near(const QColor& c, float r, float g, float b)
{
    auto ok = [](int v, float want) { return std::abs(v - want * 255.0f) <= 2.5f; };
    return ok(c.red(), r) && ok(c.green(), g) && ok(c.blue(), b);
}

// Runs of non-white pixels of column x, as (from, to) in y-up coordinates.
inline std::vector<std::pair<double, double>> runsUp(const QImage& img, double x)
{
    std::vector<std::pair<double, double>> runs;
    const int col = static_cast<int>(std::floor(x));
    bool in = false;
    for (int y = 0; y < img.height(); ++y) {
        const int row = img.height() - 1 - y;
        const bool ink = !isWhite(img.pixelColor(col, row));
        if (ink && !in)
            runs.push_back({y, y + 1});
        if (ink)
            runs.back().second = y + 1;
        in = ink;
    }
    return runs;
}

} // namespace studio::testkit
