// Process-wide variables the drawing shares with the canvas, the inspector
// and the graph windows. All are used on the main thread only.
#pragma once

#include <QColor>

#include <functional>

namespace studio {

// Canvas flags.
extern int moveByX;        // a graphic changed or moved since the last switch announcement
extern int isMovingObject; // a drag is moving selected graphics
extern int mouseDownX;     // the canvas is handling a mouse press
extern int numZ;           // box last announced as the selected brain switch (0..7)
extern int numX;           // data source a new canvas starts with (0 none, 1..10)

// Scripted graph-window boxes: which window a scripted box stands for
// (1 raw wave, 2 bar graph, 3 3D waterfall, 4 BS waterfall, 0 none) and the
// position and size last scripted, counted for the document's window set-up.
extern int graphicWindowClass;
extern int graphicWindowClassActive;
extern int fillColorChanged;
extern float setXPositionX, setYPositionX, setWidthX, setHeightX;
extern int windowSetupActive;

// A fill colour set on a scripted box addressing a waterfall window (3 the
// 3D waterfall, 4 the BS mix waterfall) goes to that window's controller,
// which fills this when it loads; unset, the request is dropped. The raw-wave
// and bar-graph windows are told directly.
struct SketchWindowLinks {
    std::function<void(int windowClass, const QColor&)> setWaterfallWindowColorValue;
};
SketchWindowLinks& sketchWindowLinks();

} // namespace studio
