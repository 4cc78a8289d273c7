/*
 * Draws one frame of the scene with fixed-function OpenGL, so displayUnn needs a current context.
 * It first takes a history row when due, then sets the camera, picks the frame's image or colour
 * ramp step, and draws each surface inside a placement that is undone before the next. Labels
 * follow only near the home view. The ramp values and the per-context record of the last rendered
 * image outlive the frame, while the image number travels in through the arguments and out as the
 * result.
 */
#include "studio/waterfall/NQ3DSpectrumScene.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "studio/analysis/NQ3DSpectrum.h"
#include "studio/glkit/MaterialPresets.h"
#include "studio/glkit/ShadowApp.h"
#include "studio/glkit/WaveMeshShading.h"
#include "studio/shell/SetDisplay.h"
#include "studio/waterfall/NQ3DSpectrumDecorations.h"
#include "studio/waterfall/NQ3DSpectrumGLView.h"
#include "studio/waterfall/NQ3DSpectrumLabels.h"
#include "studio/waterfall/NQ3DSpectrumMesh.h"
#include "studio/waterfall/NQ3DSpectrumSurface.h"

#include <QObject>
#include <QOpenGLContext>

#include <GL/gl.h>
#include <GL/glu.h>

#include <map>
#include <vector>

namespace studio {

namespace {

// Fills the table during static initialization. Column 11 starts at 1, so surfaces 20 and 21 are
// enabled until that toggle is cleared.
struct DefaultToggles {
    DefaultToggles(std::atomic<int> (&t)[12][12])
    {
        for (auto& row : t)
            for (int c = 0; c < 12; ++c)
                row[c].store(c == 0 || c == 1 || c == 5 || c == 9 || c == 11 ? 1 : 0);
    }
};

} // namespace

std::atomic<int> displayModeX[12][12];
static DefaultToggles defaultToggles(displayModeX);
std::atomic<int> rotateX{0};
std::atomic<int> imagePosition{0};
std::atomic<int> show4sphere{0};
float PColor_valueYM = 0.0f;
float FColor_valueYM = 0.0f;

// Returns a reference the caller writes through; -1 means no image is rendered yet, so the first
// valid number differs and gets rendered. Map references survive other insertions, but this one
// dies with its context.
int& ImageNZ()
{
    // A binding belongs to one context: each context remembers its own.
    static std::map<QOpenGLContext*, int> lastRendered;
    QOpenGLContext* context = QOpenGLContext::currentContext();
    auto it = lastRendered.find(context);
    if (it == lastRendered.end()) {
        it = lastRendered.emplace(context, -1).first;
        // Without this erase, a later context allocated at the same address would inherit a stale
        // number and skip its first render.
        if (context)
            QObject::connect(context, &QOpenGLContext::aboutToBeDestroyed, [context] { lastRendered.erase(context); });
    }
    return it->second;
}

void myReshapeXn(int w, int) { xsize.store(w); }

namespace {

// One placement step: a translation, or a turn about z.
struct Place {
    // When set, x holds the angle in degrees and y and z are unused.
    bool turn;
    float x, y, z;
};

// Steps multiply onto the current matrix in order, so a translation listed after a turn moves
// along the turned axes.
struct Placement {
    std::vector<Place> steps;

    void apply() const
    {
        for (const Place& p : steps) {
            if (p.turn)
                glRotatef(p.x, 0, 0, 1);
            else
                glTranslatef(p.x, p.y, p.z);
        }
    }
    // The inverse of a product is the inverses in reverse order, hence the backward walk. It
    // restores the matrix only if whatever was drawn in between left it as found.
    void undo() const
    {
        for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
            if (it->turn)
                glRotatef(-it->x, 0, 0, 1);
            else
                glTranslatef(-it->x, -it->y, -it->z);
        }
    }
};

Place T(float x, float y, float z) { return {false, x, y, z}; }
Place R(float a) { return {true, a, 0, 0}; }

struct Layout {
    float M, x0, z0, z2, x3, z3, z5, y6, z6;
};

// The values fill Layout by position, so reordering its fields would silently move surfaces. With
// TopNON set every height is 0 and the spacing M doubles, laying the surfaces out in one plane;
// otherwise they are stacked from z -55 to 110.
Layout layoutFor(const BSMixSceneArgs& a)
{
    if (a.TopNON != 0)
        return {2 * a.Viwe_Mode, -20, 0, 0, 60, 0, 0, 80, 0};
    return {a.Viwe_Mode, 0, 20, -55, 0, 110, 75, 60, 47};
}

// Surfaces 0/1, 3/4 and 6/7 are pairs turned opposite ways, and only the first of each gets a
// shift that depends on the angle. For surface 0 at A = 35, q is 35/3 + 0, about 11.67, so it
// moves by (35, -11.67) after its turn; at A = 0, q is -1.75.
Placement placementOf(int s, const BSMixSceneArgs& a, const Layout& L)
{
    const float A = a.displayUnn, A1 = a.Viwe_Angle1, A2 = a.Viwe_Angle2, M = L.M;
    const float q = A / 3.0f + (35.0f - A) / -20.0f;
    switch (s) {
    case 0: return {{T(L.x0, 32, L.z0), R(A), T(A, -q, 0)}};
    case 1: return {{T(L.x0, -32, L.z0), R(-A)}};
    case 2: return {{T(0, 0, L.z2), T(-2 * M, 0, 0)}};
    case 20: case 21: return {{T(0, 0, L.z2), T(-2 * M, 0, 0), T(0, s == 20 ? 70.0f : -70.0f, 0)}};
    case 8: case 9: return {{T(0, 0, L.z2), T(-2 * M, 0, 0), T(0, s == 8 ? 110.0f : -110.0f, 0)}};
    case 3: return {{T(0, 0, L.z3), T(L.x3, 32, 0), R(A1), T(A1 / 0.95f, A1 / -3.5f, 0), T(M, 0, 0)}};
    case 4: return {{T(0, 0, L.z3), T(L.x3, -32, 0), R(-A1), T(M, 0, 0)}};
    case 5: return {{T(0, 0, L.z5), T(2 * M, 0, 0)}};
    case 6: return {{T(0, 0, L.z6), T(0, L.y6, 0), R(A2), T(A2 / 0.95f + M, A2 / -3.5f + 45, 0)}};
    case 7: return {{T(0, 0, L.z6), T(0, -L.y6, 0), R(-A2), T(M, -45, 0)}};
    default: return {};
    }
}

bool imageMode(int texture) { return texture == 2 || texture == 3; }

// Renders image n of the BS mix table; with no image in that slot the
// surfaces go untextured.
void renderImage(int n)
{
    if (n >= 0 && shadow_appAX.sprite(n)) {
        setRenderAX(n);
    } else {
        glBindTexture(GL_TEXTURE_2D, 0);
    }
}

// Cycles through six values from 0: 4 becomes 5, then 5 becomes 6 and wraps to 0. Any texture
// other than 0 moves the second ramp, so callers check for 0 or 1 first.
void advanceRamp(int texture)
{
    float& v = texture == 0 ? PColor_valueYM : FColor_valueYM;
    v += 1.0f;
    if (v > 5.0f)
        v = 0.0f;
}

struct LabelGroup {
    int show;
    float mx, my, mz;
    struct Label {
        int source;
        float x, y, z;
        bool onlyAlone; // drawn only when show4sphere names this group alone
    };
    std::vector<Label> labels;
};

// With show4sphere at 5 all groups draw, and the onlyAlone entries drop out so each source from 0
// to 9 is labelled once. Group 3 alone draws 6, 0 and 2; among all groups it draws just 6.
const std::vector<LabelGroup>& labelGroups()
{
    static const std::vector<LabelGroup> groups = {
        {1, 25, 30, 0, {{4, -70, 30, 50, false}, {0, -70, 30, 120, false}, {1, -70, -10, 120, false},
                        {8, -70, 100, 20, false}, {9, -70, -40, 20, false}}},
        {2, 85, 30, 80, {{5, -70, 30, 20, false}, {2, -70, 60, 50, false}, {3, -70, -40, 50, false}}},
        {3, 65, 130, 60, {{6, -60, 30, 40, false}, {0, -60, -40, 20, true}, {2, -60, -30, 70, true}}},
        {4, 65, -70, 60, {{7, -60, 40, 40, false}, {1, -60, 60, 20, true}, {3, -60, 50, 70, true}}},
    };
    return groups;
}

// The camera distance is not tested, so zooming keeps the labels.
bool atHomeView(const BSMixSceneArgs& a)
{
    return a.sph >= 85 && a.sph <= 95 && a.sthet >= 40.25f && a.sthet <= 50.25f && a.Xposi >= -5 && a.Xposi <= 5 &&
           a.Yposi >= -45 && a.Yposi <= -35;
}

void homeLabels(const BSMixSceneArgs& a)
{
    if (atHomeView(a)) {
        const int show = show4sphere.load();
        for (const LabelGroup& g : labelGroups()) {
            if (show != g.show && show != 5)
                continue;
            glTranslatef(g.mx, g.my, g.mz);
            setMaterial(8);
            drawMark(ShowTextBSMix, 30.0f);
            setMaterial(2);
            for (const auto& l : g.labels)
                if (!l.onlyAlone || show == g.show)
                    labelSphereBig(l.x, l.y, l.z, l.source);
            glTranslatef(-g.mx, -g.my, -g.mz);
        }
    }
    // Runs even when no label was drawn, so the material is the same on both paths.
    setMaterial(setBSMaterialX);
}

} // namespace

int displayUnn(const BSMixSceneArgs& a)
{
    // 1. History row.
    takeRowWhenDue(a.oneBrain, a.towBrain, a.shapeC, a.startFrequency);

    // 2, 3. Projection and camera.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(64.0, 1.5, 1.0, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(a.Xposi, 0, 0);
    glTranslatef(0, a.Yposi, 0);
    glTranslatef(0, 0, -a.sdept);
    glRotatef(-a.sthet, 1, 0, 0);
    if (rotateX.load() != 0)
        glRotatef(a.sph, 0, 1, 0);
    else
        glRotatef(a.sph, 0, 0, 1);
    // Shifts the grid's middle to the origin so the turns above pivot about it: a grid of 65 gives
    // 66 / 2 - 1 = 32.
    const float c = static_cast<float>((grid + 1) / 2 - 1);
    glTranslatef(-c, -c, 0);

    // 4. Image or ramp of the frame.
    int n = a.ImageNX;
    const int texture = a.texture;
    // Is -1 when there are no images, which the clamp below passes on as "none".
    const int lastImage = a.maxImageNX - 1;
    if (a.RunTexture != 0) {
        ++n;
        if (imageMode(texture) && n > lastImage)
            n = 0;
        if (texture == 0 || texture == 1)
            advanceRamp(texture);
    } else {
        if (imageMode(texture)) {
            n = static_cast<int>(texture == 2 ? a.Color_Map : a.Dynamic_Texture);
            if (n > lastImage)
                n = lastImage;
        } else if (texture == 0) {
            PColor_valueYM = a.PColor;
        } else if (texture == 1) {
            FColor_valueYM = a.FColor;
        }
    }
    if (imageMode(texture)) {
        int& last = ImageNZ();
        if (a.maxImageNX <= 0) {
            renderImage(-1);
            // Forces a render once images become available.
            last = -1;
        } else if (n != last) {
            renderImage(n);
            last = n;
        }
    }

    // 5. One image (or ramp step) per main surface.
    const auto imageStep = [&] {
        // The step runs before its surface is drawn, so with imagePosition set the first surface
        // already shows the image after the frame's own.
        if (imagePosition.load() == 0)
            return;
        ++n;
        if (imageMode(texture)) {
            if (n > lastImage)
                n = 0;
            renderImage(a.maxImageNX > 0 ? n : -1);
        } else if (texture == 0 || texture == 1) {
            advanceRamp(texture);
        }
    };

    // 6. Surfaces.
    const Layout layout = layoutFor(a);
    const auto surface = [&](int s, int drawS, const Placement& place) {
        place.apply();
        drawSQ(s, drawS, a.displayMode, texture, a.towBrain, a.shapeC, static_cast<int>(PColor_valueYM),
               static_cast<int>(FColor_valueYM), a.drawM, a.startFrequency);
        place.undo();
        // Hand each surface to the renderer as soon as it is built: a
        // software renderer rasterises it while the next one is built,
        // instead of all of them after the last.
        glFlush();
    };
    const auto mainSurface = [&](int s) {
        imageStep();
        surface(s, a.drawS, placementOf(s, a, layout));
    };
    // A single source, 0 to 9, replaces the whole arrangement; its shift uses Viwe_Mode directly,
    // not the layout's doubled spacing.
    if (a.shapeC >= 2 && a.shapeC <= 11 && a.towBrain == 0) {
        imageStep();
        surface(gridOfSource(a.shapeC - 2), a.drawS, Placement{{T(-2 * a.Viwe_Mode, 0, 0)}});
    } else {
        mainSurface(0);
        mainSurface(1);
        mainSurface(2);
        if (a.oneBrain == 0 && a.towBrain == 1) {
            // The side surfaces skip the image step and so share the image or ramp value of
            // surface 2.
            surface(8, 1, placementOf(8, a, layout));
            surface(9, 1, placementOf(9, a, layout));
        } else if ((a.oneBrain != 0 || a.towBrain == 0) && displayModeX[0][11].load() != 0) {
            surface(20, 0, placementOf(20, a, layout));
            surface(21, 0, placementOf(21, a, layout));
        }
        if (a.oneBrain == 0) {
            for (int s : {3, 4, 5})
                mainSurface(s);
            if (a.towBrain != 0) {
                mainSurface(6);
                mainSurface(7);
            }
            // 7. Home-view labels.
            homeLabels(a);
        }
    }

    // 8. Camera offsets back.
    glTranslatef(0, -a.Yposi, 0);
    glTranslatef(-a.Xposi, 0, 0);

    // 9. Time of the frame.
    if (setPauseX.load() == 0)
        setupTimeNumber(ploop.load());

    // 11. Texture environment, from the next frame on.
    if (a.EnvModeC != 0)
        setWaveMeshSphereMap(a.Env != 0);
    // Includes the per-surface steps. With six images, ImageNX 0, RunTexture and imagePosition set
    // and all eight main surfaces drawn, the frame picks 1, the surfaces show 2, 3, 4, 5, 0, 1, 2,
    // 3, and 3 is returned.
    return n;
}

} // namespace studio
