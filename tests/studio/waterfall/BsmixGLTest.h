// Offscreen context for the BS mix drawing tests, with a feedback recorder
// that counts what a draw call emits.
#pragma once

#include "tests/support/OffscreenGL.h"

#include <GL/gl.h>

#include <functional>
#include <utility>
#include <vector>

namespace bsmixtest {

// Primitives of one draw call as GL_FEEDBACK reports them (GL_3D).
struct Feedback {
    int polygons = 0, lines = 0, lineResets = 0, points = 0;
    std::vector<float> raw;
    // Window position (x, y) of every bitmap (text glyph) drawn.
    std::vector<std::pair<float, float>> bitmaps;
    // Vertices of each polygon: x, y, z (and RGBA with colours) per vertex.
    std::vector<std::vector<float>> polygonVertices;
};

class BsmixGLTest : public velm4test::OffscreenGLTest {
protected:
    // The whole frame shows this box of scene units, seen from above; no
    // culling unless a test turns it on.
    static void orthoView(double left, double right, double bottom, double top, double zNear, double zFar)
    {
        glViewport(0, 0, kSize, kSize);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(left, right, bottom, top, zNear, zFar);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_CULL_FACE);
    }
    // A view that shows the whole 64 x 64 mesh from above.
    static void topView()
    {
        orthoView(-1, 65, -1, 65, -200, 200);
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
    }
    // Unlit; scene units map to window pixels as x = (u + 10) * 2.56.
    static void labelView()
    {
        orthoView(-10, 90, -10, 90, -200, 200);
        glDisable(GL_LIGHTING);
    }

    // With colours each vertex carries RGBA after x, y, z.
    static Feedback record(const std::function<void()>& draw, bool colours = false)
    {
        const int perVertex = colours ? 7 : 3;
        std::vector<float> buffer(4 * 1024 * 1024);
        glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), colours ? GL_3D_COLOR : GL_3D, buffer.data());
        glRenderMode(GL_FEEDBACK);
        draw();
        const GLint n = glRenderMode(GL_RENDER);
        Feedback f;
        f.raw.assign(buffer.begin(), buffer.begin() + std::max(n, 0));
        for (GLint i = 0; i < n;) {
            const int token = static_cast<int>(buffer[i]);
            if (token == GL_POLYGON_TOKEN) {
                const int count = static_cast<int>(buffer[i + 1]);
                ++f.polygons;
                f.polygonVertices.emplace_back(buffer.begin() + i + 2, buffer.begin() + i + 2 + perVertex * count);
                i += 2 + perVertex * count;
            } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
                ++f.lines;
                f.lineResets += token == GL_LINE_RESET_TOKEN;
                i += 1 + 2 * perVertex;
            } else if (token == GL_BITMAP_TOKEN || token == GL_DRAW_PIXEL_TOKEN || token == GL_COPY_PIXEL_TOKEN) {
                if (token == GL_BITMAP_TOKEN)
                    f.bitmaps.emplace_back(buffer[i + 1], buffer[i + 2]);
                i += 1 + perVertex;
            } else if (token == GL_POINT_TOKEN) {
                ++f.points;
                i += 1 + perVertex;
            } else {
                i += token == GL_PASS_THROUGH_TOKEN ? 2 : 1;
            }
        }
        return f;
    }
};

} // namespace bsmixtest
