#include "studio/waterfall/NQ3DSpectrumOverlays.h"

#include "studio/glkit/MaterialPresets.h"
#include "studio/shell/SetDisplay.h"
#include "studio/waterfall/NQ3DSpectrumGLView.h"

namespace studio {

void drawBSMixOverlays(NQ3DSpectrumGLView& view)
{
    setMaterial(8);
    view.drawText();
    setMaterial(setBSMaterialX);
}

} // namespace studio
