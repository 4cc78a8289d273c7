// The BS mix model's two uncalled helpers, apart from the scene's
// decorations because the raw-wave arrays live with the analysis side.
#include "studio/waterfall/NQ3DSpectrumDecorations.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "platform/appkit/GLView.h"
#include "studio/analysis/NQFFT.h"
#include "studio/analysis/Rawwave.h"

#include <GL/freeglut_std.h>
#include <GL/gl.h>

#include <algorithm>
#include <mutex>

namespace studio {

void DrawWaveX(int channel)
{
    if (channel < 0 || channel > 3)
        return;
    std::lock_guard lock(rawwaveMutex());
    const long at = ploop.load();
    getARawwave(at);
    getBRawwave(at);
    getDRawwave(at);
    getERawwave(at);
    const int32_t* const waves[4] = {datarawA, datarawB, datarawD, datarawE};
    const int32_t* wave = waves[channel];
    const int n = std::clamp(fftp.load(), 2, static_cast<int>(engine::kMaxFFTPoints));
    glBegin(GL_LINES);
    for (int i = 0; i < n - 1; ++i) {
        glVertex3f(static_cast<float>(i), static_cast<float>(wave[i]), 0.0f);
        glVertex3f(static_cast<float>(i + 1), static_cast<float>(wave[i + 1]), 0.0f);
    }
    glEnd();
    // Two tetrahedra mark the ends.
    glPushMatrix();
    glutSolidTetrahedron();
    glTranslatef(static_cast<float>(n - 1), 0.0f, 0.0f);
    glutSolidTetrahedron();
    glPopMatrix();
}

void keyboardn()
{
    platform::appkit::postRedisplay();
}

} // namespace studio
