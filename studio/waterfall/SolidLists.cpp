#include "studio/waterfall/SolidLists.h"

#include <QObject>
#include <QOpenGLContext>

#include <GL/freeglut_std.h>
#include <GL/gl.h>

#include <cstring>
#include <map>
#include <tuple>

namespace studio {

namespace {

// What a list records: a cube, a torus or the 256 glyphs of a font.
struct Shape {
    int kind;
    double a, b;
    int c, d;
    const void* font;
    bool operator<(const Shape& o) const
    {
        return std::tie(kind, a, b, c, d, font) < std::tie(o.kind, o.a, o.b, o.c, o.d, o.font);
    }
};

enum Kind { Cube, Torus, Glyphs };

void record(const Shape& s, GLuint list)
{
    switch (s.kind) {
    case Cube:
        glNewList(list, GL_COMPILE);
        glutSolidCube(s.a);
        glEndList();
        break;
    case Torus:
        glNewList(list, GL_COMPILE);
        glutSolidTorus(s.a, s.b, s.c, s.d);
        glEndList();
        break;
    case Glyphs:
        // glutBitmapCharacter sets its pixel unpacking (client state, run at
        // once) and then calls glBitmap, which is what each list keeps.
        for (int ch = 0; ch < 256; ++ch) {
            glNewList(list + static_cast<GLuint>(ch), GL_COMPILE);
            glutBitmapCharacter(const_cast<void*>(s.font), ch);
            glEndList();
        }
        break;
    }
}

// The first list of the shape in the current context, 0 when lists cannot be
// used here (no Qt context, or a list is being compiled by the caller).
GLuint listOf(const Shape& s)
{
    // Lists belong to one context (or its share group): each keeps its own.
    static std::map<QOpenGLContext*, std::map<Shape, GLuint>> lists;
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context)
        return 0;
    auto perContext = lists.find(context);
    if (perContext == lists.end()) {
        perContext = lists.emplace(context, std::map<Shape, GLuint>{}).first;
        QObject::connect(context, &QOpenGLContext::aboutToBeDestroyed, [context] { lists.erase(context); });
    }
    auto it = perContext->second.find(s);
    if (it != perContext->second.end())
        return it->second;
    GLint compiling = 0;
    glGetIntegerv(GL_LIST_INDEX, &compiling);
    if (compiling != 0)
        return 0;
    const GLsizei count = s.kind == Glyphs ? 256 : 1;
    const GLuint first = glGenLists(count);
    if (first == 0)
        return 0;
    record(s, first);
    perContext->second.emplace(s, first);
    return first;
}

} // namespace

void solidCube(double size)
{
    if (const GLuint list = listOf({Cube, size, 0, 0, 0, nullptr}))
        glCallList(list);
    else
        glutSolidCube(size);
}

void solidTorus(double inner, double outer, int sides, int rings)
{
    if (const GLuint list = listOf({Torus, inner, outer, sides, rings, nullptr}))
        glCallList(list);
    else
        glutSolidTorus(inner, outer, sides, rings);
}

void bitmapText(void* font, const char* text)
{
    if (!text || !*text)
        return;
    if (text[0] == ' ' && text[1] == '\0') {
        // The space glyph sets no pixel: only its advance of the raster
        // position is left to do (drawing it would cost a full pass).
        glBitmap(0, 0, 0.0f, 0.0f, static_cast<GLfloat>(glutBitmapWidth(font, ' ')), 0.0f, nullptr);
        return;
    }
    // Mesa draws each glyph list as a pass of its own, while freeglut's direct
    // glyphs of one text are gathered into a single (larger) pass: that pays
    // off on the drawing thread from about eight glyphs on.
    const size_t length = std::strlen(text);
    const GLuint base = length >= 8 ? 0 : listOf({Glyphs, 0, 0, 0, 0, font});
    if (base == 0) {
        for (const char* c = text; *c; ++c)
            glutBitmapCharacter(font, static_cast<unsigned char>(*c));
        return;
    }
    if (text[1] == '\0') {
        glCallList(base + static_cast<unsigned char>(text[0]));
        return;
    }
    glPushAttrib(GL_LIST_BIT);
    glListBase(base);
    glCallLists(static_cast<GLsizei>(length), GL_UNSIGNED_BYTE, text);
    glPopAttrib();
}

} // namespace studio
