/*
 * Holds the drawing's shared variables, all starting at 0, and one set of window links created on
 * first use.
 */
#include "NQSketch/DocumentModel/SketchVariables.h"

namespace studio {

int moveByX = 0, isMovingObject = 0, mouseDownX = 0, numZ = 0, numX = 0;
int graphicWindowClass = 0, graphicWindowClassActive = 0, fillColorChanged = 0;
float setXPositionX = 0, setYPositionX = 0, setWidthX = 0, setHeightX = 0;
int windowSetupActive = 0;

SketchWindowLinks& sketchWindowLinks()
{
    static SketchWindowLinks links;
    return links;
}

} // namespace studio
