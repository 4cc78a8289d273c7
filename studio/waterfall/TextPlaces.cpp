#include "studio/waterfall/TextPlaces.h"

#include "studio/waterfall/SolidLists.h"

#include <GL/freeglut_ext.h>
#include <GL/freeglut_std.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

namespace studio {

namespace {

struct HeldName {
    void* font;
    std::string name;
    float x, y, z;
    float colour[4];
    bool depthTest;
};

bool open = false;
std::vector<TextPlace> texts;
std::vector<HeldName> held;

// Room between two texts on one line, so that they read as two words.
constexpr float kGap = 4.0f;

// The ink box of a text of `font` whose baseline starts at (x, y): capitals
// and digits reach about 0.55 of the font's line height above the baseline,
// descenders 0.2 below it.
TextPlace boxAt(void* font, const char* text, float x, float y)
{
    const float w = static_cast<float>(glutBitmapLength(font, reinterpret_cast<const unsigned char*>(text)));
    const float h = static_cast<float>(glutBitmapHeight(font));
    const bool descends = std::strpbrk(text, "gjpqyQ(),;_") != nullptr;
    return {x, y - (descends ? std::round(0.2f * h) : 0.0f), x + w, y + std::round(0.55f * h)};
}

bool rasterAt(float at[4])
{
    GLboolean valid = GL_FALSE;
    glGetBooleanv(GL_CURRENT_RASTER_POSITION_VALID, &valid);
    if (!valid)
        return false;
    glGetFloatv(GL_CURRENT_RASTER_POSITION, at);
    return true;
}

} // namespace

void beginTextPlaces()
{
    open = true;
    texts.clear();
    held.clear();
}

bool textPlacesOpen() { return open; }

void noteTextPlace(void* font, const char* text)
{
    if (!open || !text || !*text)
        return;
    float at[4];
    if (rasterAt(at))
        texts.push_back(boxAt(font, text, at[0], at[1]));
}

void noteBoardPlace(float x, float y, float w, float h)
{
    if (!open)
        return;
    GLdouble model[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    TextPlace box{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (const auto& [cx, cy] : {std::pair{x, y}, std::pair{x + w, y}, std::pair{x, y + h}, std::pair{x + w, y + h}}) {
        GLdouble wx, wy, wz;
        if (gluProject(cx, cy, 0.0, model, projection, viewport, &wx, &wy, &wz) != GL_TRUE)
            return;
        box = {std::min(box.left, float(wx)), std::min(box.bottom, float(wy)), std::max(box.right, float(wx)),
               std::max(box.top, float(wy))};
    }
    texts.push_back(box);
}

void holdBandName(void* font, const char* name)
{
    float at[4];
    if (!open || !rasterAt(at))
        return;
    HeldName n{font, name, at[0], at[1], at[2], {0, 0, 0, 1}, glIsEnabled(GL_DEPTH_TEST) == GL_TRUE};
    glGetFloatv(GL_CURRENT_RASTER_COLOR, n.colour);
    held.push_back(std::move(n));
}

TextPlace freePlace(const TextPlace& wanted, float lineHeight, const std::vector<TextPlace>& taken,
                    const TextPlace& view)
{
    const auto free = [&](const TextPlace& p) {
        if (p.left < view.left || p.right > view.right || p.bottom < view.bottom || p.top > view.top)
            return false;
        return std::none_of(taken.begin(), taken.end(), [&](const TextPlace& t) { return p.touches(t, kGap); });
    };
    if (std::none_of(taken.begin(), taken.end(), [&](const TextPlace& t) { return wanted.touches(t, kGap); }))
        return wanted;
    // Along the line first, in quarters of the name's width; then the lines
    // above (over the surface) before those below, where the peak lines'
    // boards and legends stand.
    const float w = wanted.right - wanted.left;
    TextPlace best = wanted;
    float bestCost = INFINITY;
    for (int line = -4; line <= 4; ++line) {
        for (int quarter = -8; quarter <= 8; ++quarter) {
            const float dx = 0.25f * w * static_cast<float>(quarter), dy = lineHeight * static_cast<float>(line);
            const float cost = std::abs(dx) + std::abs(dy) * (line > 0 ? 3.0f : 2.5f);
            if (cost >= bestCost)
                continue;
            const TextPlace p{wanted.left + dx, wanted.bottom + dy, wanted.right + dx, wanted.top + dy};
            if (free(p)) {
                best = p;
                bestCost = cost;
            }
        }
    }
    return best;
}

void placeBandNames()
{
    if (!open)
        return;
    open = false;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const TextPlace view{static_cast<float>(viewport[0]), static_cast<float>(viewport[1]),
                         static_cast<float>(viewport[0] + viewport[2]), static_cast<float>(viewport[1] + viewport[3])};
    std::vector<TextPlace> taken = texts;
    glPushAttrib(GL_CURRENT_BIT | GL_ENABLE_BIT | GL_LIGHTING_BIT);
    glDisable(GL_TEXTURE_2D);
    for (const HeldName& n : held) {
        const TextPlace wanted = boxAt(n.font, n.name.c_str(), n.x, n.y);
        const TextPlace p = freePlace(wanted, static_cast<float>(glutBitmapHeight(n.font)), taken, view);
        taken.push_back(p);
        // The raster colour as the name's place gave it; unlit, as a window
        // position is.
        // Each name is marked in a feedback record of the frame.
        glPassThrough(1.0f);
        glColor4fv(n.colour);
        // A name moved off its place stands in front of the scene.
        const bool moved = p.left != wanted.left || p.bottom != wanted.bottom;
        if (n.depthTest && !moved)
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);
        glWindowPos3f(n.x + (p.left - wanted.left), n.y + (p.bottom - wanted.bottom), n.z);
        bitmapText(n.font, n.name.c_str());
    }
    glPopAttrib();
    texts.clear();
    held.clear();
}

} // namespace studio
