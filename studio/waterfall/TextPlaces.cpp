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
    HeldText kind;
    int group; // texts of one group move together
    bool layered; // and may lie over each other
    std::string name;
    float x, y, z;
    float colour[4];
    bool depthTest;
};

bool open = false;
std::vector<TextPlace> boards;
std::vector<HeldName> held;
std::vector<LaidText> laid;
int group = -1, nextGroup = 0;
bool layeredGroup = false;

// Room between two texts on one line, so that they read as two words.
constexpr float kGap = 4.0f;

// The ink box of a text of `font` whose baseline starts at (x, y): capitals
// and digits reach about 0.6 of the font's line height above the baseline,
// descenders 0.2 below it.
TextPlace boxAt(void* font, const char* text, float x, float y)
{
    const float w = static_cast<float>(glutBitmapLength(font, reinterpret_cast<const unsigned char*>(text)));
    const float h = static_cast<float>(glutBitmapHeight(font));
    const bool descends = std::strpbrk(text, "gjpqyQ(),;_") != nullptr;
    return {x, y - (descends ? std::round(0.2f * h) : 0.0f), x + w, y + std::round(0.6f * h)};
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
    boards.clear();
    held.clear();
    group = -1;
}

bool textPlacesOpen() { return open; }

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
    boards.push_back(box);
}

void beginTextGroup(bool layered)
{
    if (open) {
        group = nextGroup++;
        layeredGroup = layered;
    }
}

void endTextGroup() { group = -1; }

void holdText(void* font, const char* text, HeldText kind)
{
    float at[4];
    if (!open || !text || !*text || !rasterAt(at))
        return;
    HeldName n{font,  kind,  group >= 0 ? group : nextGroup++, group >= 0 && layeredGroup, text, at[0], at[1], at[2],
               {0, 0, 0, 1}, glIsEnabled(GL_DEPTH_TEST) == GL_TRUE};
    glGetFloatv(GL_CURRENT_RASTER_COLOR, n.colour);
    held.push_back(std::move(n));
}

std::optional<std::pair<float, float>> freeOffset(const std::vector<TextPlace>& wanted, float lineHeight,
                                                  const std::vector<TextPlace>& taken, const TextPlace& view,
                                                  int stepsPerLine)
{
    const auto free = [&](float dx, float dy) {
        return std::all_of(wanted.begin(), wanted.end(), [&](const TextPlace& w) {
            const TextPlace p{w.left + dx, w.bottom + dy, w.right + dx, w.top + dy};
            return p.left >= view.left && p.right <= view.right && p.bottom >= view.bottom && p.top <= view.top &&
                   std::none_of(taken.begin(), taken.end(), [&](const TextPlace& t) { return p.touches(t, kGap); });
        });
    };
    if (free(0.0f, 0.0f))
        return std::pair{0.0f, 0.0f};
    // Along the line first, in quarters of the widest text's width; then the
    // lines above (over the surface; window y grows upwards) before those
    // below, where the peak lines' boards and legends stand.
    float w = 0.0f;
    for (const TextPlace& t : wanted)
        w = std::max(w, t.right - t.left);
    const int steps = std::max(1, stepsPerLine);
    struct Step {
        int line, quarter;
        float cost;
    };
    // The steps in the order tried, nearest first.
    std::vector<Step> tried;
    for (int line = -4 * steps; line <= 4 * steps; ++line) {
        for (int quarter = -8; quarter <= 8; ++quarter) {
            const float dy = lineHeight * static_cast<float>(line) / static_cast<float>(steps);
            tried.push_back({line, quarter,
                             std::abs(0.25f * w * static_cast<float>(quarter)) + std::abs(dy) * (line > 0 ? 2.5f : 3.0f)});
        }
    }
    std::stable_sort(tried.begin(), tried.end(), [](const Step& a, const Step& b) { return a.cost < b.cost; });
    for (const Step& s : tried) {
        const float dx = 0.25f * w * static_cast<float>(s.quarter),
                    dy = lineHeight * static_cast<float>(s.line) / static_cast<float>(steps);
        if (free(dx, dy))
            return std::pair{dx, dy};
    }
    return std::nullopt;
}

TextPlace freePlace(const TextPlace& wanted, float lineHeight, const std::vector<TextPlace>& taken,
                    const TextPlace& view, int stepsPerLine)
{
    const auto [dx, dy] = freeOffset({wanted}, lineHeight, taken, view, stepsPerLine).value_or(std::pair{0.0f, 0.0f});
    return {wanted.left + dx, wanted.bottom + dy, wanted.right + dx, wanted.top + dy};
}

void placeBandNames() { (void)endTextPlaces(); }

std::vector<TextPlace> endTextPlaces()
{
    if (!open)
        return {};
    open = false;
    group = -1;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const TextPlace view{static_cast<float>(viewport[0]), static_cast<float>(viewport[1]),
                         static_cast<float>(viewport[0] + viewport[2]), static_cast<float>(viewport[1] + viewport[3])};
    // The plain texts keep clear of each other only: the peak lines'
    // legends stand on their boards.
    std::vector<TextPlace> taken;
    bool boardsTaken = false;
    laid.clear();
    glPushAttrib(GL_CURRENT_BIT | GL_ENABLE_BIT | GL_LIGHTING_BIT);
    glDisable(GL_TEXTURE_2D);
    std::stable_sort(held.begin(), held.end(), [](const HeldName& a, const HeldName& b) { return a.kind < b.kind; });
    for (size_t first = 0; first < held.size();) {
        size_t end = first + 1;
        while (end < held.size() && held[end].group == held[first].group)
            ++end;
        const HeldName& lead = held[first];
        if (lead.kind != HeldText::Plain && !boardsTaken) {
            taken.insert(taken.end(), boards.begin(), boards.end());
            boardsTaken = true;
        }
        std::vector<TextPlace> wanted;
        for (size_t i = first; i < end; ++i)
            wanted.push_back(boxAt(held[i].font, held[i].name.c_str(), held[i].x, held[i].y));
        // A group whose texts cover each other is placed text by text.
        if (!lead.layered && end - first > 1) {
            bool apart = true;
            for (size_t a = 0; a < wanted.size() && apart; ++a)
                for (size_t b = a + 1; b < wanted.size() && apart; ++b)
                    apart = !wanted[a].touches(wanted[b], 0.0f);
            if (!apart) {
                for (size_t i = first; i < end; ++i)
                    held[i].group = nextGroup++;
                wanted.resize(1);
                end = first + 1;
            }
        }
        // A level number keeps to its line: its set moves by parts of a line.
        const auto offset = freeOffset(wanted, static_cast<float>(glutBitmapHeight(lead.font)), taken, view,
                                       lead.kind == HeldText::Level ? 4 : 1);
        if (!offset) {
            first = end;
            continue;
        }
        const auto [dx, dy] = *offset;
        for (size_t i = first; i < end; ++i) {
            const HeldName& n = held[i];
            const TextPlace& w = wanted[i - first];
            taken.push_back({w.left + dx, w.bottom + dy, w.right + dx, w.top + dy});
            laid.push_back({taken.back(), n.name});
            // Each text is marked in a feedback record of the frame.
            glPassThrough(1.0f);
            // The raster colour as the text's place gave it; unlit, as a
            // window position is.
            glColor4fv(n.colour);
            // A text moved off its place stands in front of the scene.
            const bool moved = dx != 0.0f || dy != 0.0f;
            if (n.depthTest && !moved)
                glEnable(GL_DEPTH_TEST);
            else
                glDisable(GL_DEPTH_TEST);
            glWindowPos3f(n.x + dx, n.y + dy, n.z);
            bitmapText(n.font, n.name.c_str());
        }
        first = end;
    }
    glPopAttrib();
    if (!boardsTaken)
        taken.insert(taken.end(), boards.begin(), boards.end());
    boards.clear();
    held.clear();
    return taken;
}

const std::vector<LaidText>& lastTextLayout() { return laid; }

} // namespace studio
