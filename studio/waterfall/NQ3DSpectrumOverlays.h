// The text overlays of a BS mix frame, drawn after the scene with the view's
// context current.
#pragma once

namespace studio {

class NQ3DSpectrumGLView;

void drawBSMixOverlays(NQ3DSpectrumGLView& view);

} // namespace studio
