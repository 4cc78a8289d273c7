/*
 * Passes a switch box's new rectangle to one process-wide handler, or drops it while none is set.
 */
#include "studio/analysis/BSrectangle.h"

namespace studio {

BSRectangleHandler& setBSrectangleHandler()
{
    static BSRectangleHandler handler;
    return handler;
}

void setBSrectangle(int box, float PL, float PH, float FL, float FH)
{
    if (const auto& h = setBSrectangleHandler())
        h(box, PL, PH, FL, FH);
}

} // namespace studio
