#include "studio/waterfall/HiddenLineMesh.h"

#include <QObject>
#include <QOpenGLContext>

#include <GL/gl.h>
#include <GL/glext.h>

#include <map>

namespace studio {

namespace {

constexpr const char* kVertex = R"(#version 120
varying vec3 edge;
void main()
{
    edge = vec3(gl_Vertex.xy, gl_Vertex.x + gl_Vertex.y);
    gl_FrontColor = gl_Color;
    gl_Position = ftransform();
}
)";

// An aliased 1-pixel line lights the pixel nearest it along the minor axis:
// the distance to the nearest whole value, in pixels along the axis it
// changes fastest on, below one half. The grid's outline has fill on one side
// only: there the pixel nearest inside takes the line, up to one pixel away.
constexpr const char* kFragment = R"(#version 120
uniform vec2 last;
varying vec3 edge;
void main()
{
    vec3 away = abs(fract(edge - 0.5) - 0.5);
    vec3 step = max(abs(dFdx(edge)), abs(dFdy(edge)));
    vec2 line = floor(edge.xy + 0.5);
    vec2 outline = vec2(equal(line, vec2(0.0))) + vec2(equal(line, last));
    vec3 reach = step * vec3(0.5 + 0.5 * min(outline, 1.0), 0.5);
    bool onEdge = any(lessThan(away, reach));
    gl_FragColor = onEdge ? vec4(1.0) : gl_Color;
}
)";

GLuint compiled(GLenum type, const char* source)
{
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint linked()
{
    const GLuint vertex = compiled(GL_VERTEX_SHADER, kVertex);
    const GLuint fragment = compiled(GL_FRAGMENT_SHADER, kFragment);
    GLuint program = 0;
    if (vertex && fragment) {
        program = glCreateProgram();
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        glLinkProgram(program);
        GLint ok = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (ok != GL_TRUE) {
            glDeleteProgram(program);
            program = 0;
        }
    }
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    return program;
}

// The current context's program, 0 where there is none.
GLuint program()
{
    // Programs belong to one context (or its share group): each builds its own
    // once, a failed build included.
    static std::map<QOpenGLContext*, GLuint> programs;
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context)
        return 0;
    auto it = programs.find(context);
    if (it == programs.end()) {
        it = programs.emplace(context, linked()).first;
        QObject::connect(context, &QOpenGLContext::aboutToBeDestroyed, [context] { programs.erase(context); });
    }
    return it->second;
}

} // namespace

bool beginHiddenLineMesh(int rows, int columns)
{
    const GLuint p = program();
    if (p == 0)
        return false;
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glColor3f(0.8f, 0.2f, 0.8f);
    glUseProgram(p);
    glUniform2f(glGetUniformLocation(p, "last"), static_cast<float>(rows - 1), static_cast<float>(columns - 1));
    return true;
}

void endHiddenLineMesh()
{
    glUseProgram(0);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glColor3f(1.0f, 1.0f, 1.0f);
}

} // namespace studio
